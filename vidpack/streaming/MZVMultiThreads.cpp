#include <vidpack/platform/Application.h>
#include <vidpack/streaming/internal/MZVMultiThreads.h>

namespace vidpack {
namespace {

// For the unfinished frames and the reference pictures of all streams together.
constexpr size_t kMostStreamBytes = size_t{1} << 30;

size_t HeldBytes(TZVDataList& streams) {
  size_t held = 0;
  for (const auto& sender : streams.List()) {
    for (const auto& stream : sender->List) {
      held += stream->Data.Size();
      const auto* video = dynamic_cast<const TZVVideoDataItem*>(stream.get());
      if (video && video->LastImg) held += video->LastImg->GetSize();
    }
  }
  return held;
}

}  // namespace

TZVBacklog::THold TZVBacklog::Hold(size_t size) {
  *FSize += size;
  return {FSize.get(), [total = FSize, size](const void*) {
            if (total->fetch_sub(size) > kLimit) WakeWaiters();
          }};
}

void TZVStreamStage::CopyFrom(const TZVHeaderPack& pack, const TZVPacket& packet,
                              TZVBacklog::THold hold) {
  const std::lock_guard lock(FInput);
  FInput.AddBufGUID(pack, packet.Payload, packet.Header.DataType, packet.Header.Info);
  FHolds.push_back(std::move(hold));
  Event.SetEvent();
}

void TZVStreamStage::ConsumeStreams() {
  std::unique_lock lock(FInput);
  const TZVDataList::TItems arrived = std::exchange(FInput.List(), {});
  const auto holds = std::exchange(FHolds, {});
  lock.unlock();
  for (const auto& sender : arrived) {
    for (const auto& stream : sender->List) {
      if (Terminated()) return;
      CallAndReport([&] { ConsumeStream(*sender, *stream); });
      while (HeldBytes(FStreams) > kMostStreamBytes) DropOldestSender();
    }
  }
}

void TZVStreamStage::ConsumeStream(const TZVDataItem& sender, TZVBaseDataItem& arrived) {
  TZVBaseDataItem* stream = FStreams.AddDataGUIDByItem(sender.HeaderPack, sender.Key, arrived);
  if (!stream) return;
  TBytes held = std::exchange(stream->Data.Memory(), {});  // bytes that throw are gone
  TByteView rest = held;
  Consume(sender.HeaderPack, *stream, rest, held.size() - arrived.Data.Size());
  stream->Data = rest.size() == held.size() ? TMemoryStream(std::move(held)) : TMemoryStream(rest);
}

void TZVStreamStage::DropOldestSender() {
  for (const auto& stream : FStreams.List().front()->List) Dropping(*stream);
  FStreams.DeleteIndex(0);
}

void TZVStreamStage::DropAllStreams() {
  while (!FStreams.List().empty()) DropOldestSender();
}

void TZVMultiGetData::Execute() {
  while (Event.WaitFor() && !Terminated()) ConsumeStreams();
  DropAllStreams();
}

void TZVMultiGetData::Consume(const TZVHeaderPack& pack, TZVBaseDataItem& stream, TByteView& bytes,
                              size_t seen) {
  const TZVInfo info = stream.Info();
  for (const TZVSoundBlock& sound : TakeSoundBlocks(bytes, seen)) {
    if (Terminated()) return;
    CallAndReport([&] {
      FOwner.HandOutAudio({sound.Samples, info.AudioInfo, pack.GUIDFrom, info.MediaIndex,
                           sound.StartTime, sound.Duration});
    });
  }
}

void TZVMultiGetData::Dropping(const TZVBaseDataItem& stream) {
  FOwner.EndAudioStream(stream.Owner.HeaderPack.GUIDFrom, stream.MediaIndex);
}

}  // namespace vidpack
