#include <vidpack/platform/Application.h>
#include <vidpack/streaming/internal/MZVMultiThreads.h>

namespace vidpack {
namespace {

// For the unfinished frames and the reference pictures of all streams together.
constexpr int64_t kMostStreamBytes = int64_t{1} << 30;

size_t HeldBytes(const TZVBaseDataItem& stream) {
  const auto* video = dynamic_cast<const TZVVideoDataItem*>(&stream);
  return stream.Data.Size() + (video && video->LastImg ? video->LastImg->GetSize() : 0);
}

size_t HeldBytes(const TZVDataList::TItems& streams) {
  size_t held = 0;
  for (const auto& sender : streams) {
    for (const auto& stream : sender->List) held += HeldBytes(*stream);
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
  if (packet.Payload.empty()) return;
  const uint16_t key = packet.Header.DataType;
  const TZVInfo& info = packet.Header.Info;
  const int64_t now = TickCount();
  bool wakes = MayFinish(key, info, packet.Payload);
  {
    const TLockGuard lock(FInputMutex);
    const auto [last, isNew] = FLastArrivals.try_emplace({pack.GUIDFrom, key, info.MediaIndex});
    if (!isNew && CompareInfo(key, FInput[last->second].Info, info)) {
      TArrival& arrival = FInput[last->second];
      arrival.Bytes.insert(arrival.Bytes.end(), packet.Payload.begin(), packet.Payload.end());
      arrival.Time = now;
    } else {
      last->second = FInput.size();
      TBytes bytes;
      if (!FSpareInputs.empty()) {
        bytes = std::move(FSpareInputs.back());
        FSpareInputs.pop_back();
      }
      bytes.assign(packet.Payload.begin(), packet.Payload.end());
      FInput.push_back({pack, key, info, std::move(bytes), now});
    }
    FHolds.push_back(std::move(hold));
    FUnreadBytes += packet.Payload.size();
    wakes = wakes || FWakesForAny || FUnreadBytes > kMostUnreadBytes;
    if (wakes) FWakesForAny = false;
  }
  if (wakes) Event.SetEvent();
}

bool TZVStreamStage::AwaitBytes() {
  int64_t waitMs = kInfinite;
  if (FPartialDueAt) {
    waitMs = std::max<int64_t>(*FPartialDueAt - TickCount(), 0);
  } else {
    const TLockGuard lock(FInputMutex);
    // Bytes that came during the last pass may not have woken it.
    if (!FInput.empty()) waitMs = 0;
    FWakesForAny = FInput.empty();
  }
  if (waitMs != 0) Event.WaitFor(waitMs);
  return !Terminated();
}

void TZVStreamStage::ConsumeStreams() {
  TUniqueLock lock(FInputMutex);
  std::vector<TArrival> arrived = std::exchange(FInput, {});
  const auto holds = std::exchange(FHolds, {});
  FLastArrivals.clear();
  FUnreadBytes = 0;
  lock.unlock();
  if (arrived.empty() && !FPartialDueAt) return;
  // Counted once a pass, and kept up to date from what each arrival changes. The count may run
  // high, when older streams make way for a new one, but never low; it is taken again before it
  // costs a sender its streams.
  auto held = static_cast<int64_t>(HeldBytes(Streams()));
  for (TArrival& arrival : arrived) {
    if (Terminated()) return;
    CallAndReport([&] { held += ConsumeArrival(arrival); });
    if (held <= kMostStreamBytes) continue;
    while ((held = static_cast<int64_t>(HeldBytes(Streams()))) > kMostStreamBytes) {
      DropOldestSender();
    }
  }
  DropPartialBytes();
  lock.lock();
  for (TArrival& arrival : arrived) {
    if (FSpareInputs.size() == kSpareInputs) break;
    if (arrival.Bytes.capacity() > kLargestSpareInput) continue;
    arrival.Bytes.clear();
    FSpareInputs.push_back(std::move(arrival.Bytes));
  }
}

int64_t TZVStreamStage::ConsumeArrival(TArrival& arrival) {
  // A change of format leaves behind only bytes that can never become whole.
  TZVBaseDataItem* stream =
      FStreams.AddBufGUID(arrival.Pack, arrival.Bytes, arrival.Key, arrival.Info);
  if (!stream) return 0;
  const int64_t before =
      static_cast<int64_t>(HeldBytes(*stream)) - static_cast<int64_t>(arrival.Bytes.size());
  auto& senders = Streams();
  const auto sender =
      std::ranges::find(senders, &stream->Owner, &std::unique_ptr<TZVDataItem>::get);
  if (sender != senders.end()) std::rotate(sender, sender + 1, senders.end());
  stream->FedTime = arrival.Time;
  TBytes held = std::exchange(stream->Data.Memory(), {});  // bytes that throw are gone
  TByteView rest = held;
  const size_t seen = held.size() - std::min(held.size(), arrival.Bytes.size());
  Consume(arrival.Pack, *stream, rest, seen);
  stream->Data = rest.size() == held.size() ? TMemoryStream(std::move(held)) : TMemoryStream(rest);
  return static_cast<int64_t>(HeldBytes(*stream)) - before;
}

// The oldest go first: bytes that a peer leaves unfinished cost the others nothing.
void TZVStreamStage::DropPartialBytes() {
  const int64_t staleBefore = TickCount() - kPartialLifeMs;
  size_t partial = 0;
  for (const auto& sender : Streams()) {
    for (const auto& stream : sender->List) partial += stream->Data.Size();
  }
  for (const auto& sender : Streams()) {
    for (const auto& stream : sender->List) {
      if (stream->Data.Size() == 0 ||
          (partial <= FMostPartialBytes && stream->FedTime >= staleBefore)) {
        continue;
      }
      partial -= stream->Data.Size();
      stream->Data = {};
    }
  }
  FPartialDueAt.reset();
  for (const auto& sender : Streams()) {
    for (const auto& stream : sender->List) {
      if (stream->Data.Size() == 0) continue;
      const int64_t dueAt = stream->FedTime + kPartialLifeMs + 1;
      FPartialDueAt = std::min(FPartialDueAt.value_or(dueAt), dueAt);
    }
  }
}

void TZVStreamStage::DropOldestSender() {
  for (const auto& stream : Streams().front()->List) Dropping(*stream);
  Streams().erase(Streams().begin());
}

void TZVStreamStage::DropAllStreams() {
  while (!Streams().empty()) DropOldestSender();
}

TZVMultiGetData::TZVMultiGetData(TZVCustomReceiverCore& owner)
    : TZVStreamStage(kMostPartialSoundBytes), FOwner(owner) {}

void TZVMultiGetData::Execute() {
  while (AwaitBytes()) ConsumeStreams();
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

bool TZVMultiGetData::MayFinish(uint16_t /*key*/, const TZVInfo& /*info*/, TByteView bytes) const {
  return MayEndSoundBlock(bytes);
}

void TZVMultiGetData::Dropping(const TZVBaseDataItem& stream) {
  FOwner.EndAudioStream(stream.Owner.HeaderPack.GUIDFrom, stream.MediaIndex);
}

}  // namespace vidpack
