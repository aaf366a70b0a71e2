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

size_t HeldBytes(const TZVDataItem& sender) {
  size_t held = 0;
  for (const auto& stream : sender.List) held += HeldBytes(*stream);
  return held;
}

size_t StreamsOf(const TZVDataItem& sender) { return std::max<size_t>(sender.List.size(), 1); }

}  // namespace

TZVStreamList::TKey TZVStreamList::KeyOf(const TZVHeaderPack& pack, uint16_t key) {
  // User data, files and commands are kept apart by whom they are for, as their events say.
  const bool isAddressed = key == kDataUser || key == kDataFile || key == kDataCommand;
  return isAddressed ? TKey{pack.GUIDFrom, pack.GUIDTo, pack.GUIDGroup, key}
                     : TKey{pack.GUIDFrom, {}, {}, key};
}

size_t TZVStreamList::TKeyHash::operator()(const TKey& key) const {
  const TGUIDHash hash;
  return hash(key.From) ^ (hash(key.To) * 3) ^ (hash(key.Group) * 5) ^ key.Type;
}

TZVDataItem& TZVStreamList::Touch(const TZVHeaderPack& pack, uint16_t key) {
  const auto [found, isNew] = FIndex.try_emplace(KeyOf(pack, key));
  if (isNew) {
    FSenders.push_back(std::make_unique<TZVDataItem>(key, pack));
    found->second = std::prev(FSenders.end());
    ++FStreamCount;
  } else {
    FSenders.splice(FSenders.end(), FSenders, found->second);
  }
  return *FSenders.back();
}

void TZVStreamList::Recount(const TZVDataItem& item, size_t before) {
  FStreamCount = FStreamCount - std::max<size_t>(before, 1) + StreamsOf(item);
}

void TZVStreamList::EraseFront() {
  const TZVDataItem& front = *FSenders.front();
  FStreamCount -= StreamsOf(front);
  FIndex.erase(KeyOf(front.HeaderPack, static_cast<uint16_t>(front.Key)));
  FSenders.pop_front();
}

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
  for (TArrival& arrival : arrived) {
    if (Terminated()) return;
    CallAndReport([&] { ConsumeArrival(arrival); });
    if (FHeldBytes <= kMostStreamBytes) continue;
    for (CountHeldBytes(); FHeldBytes > kMostStreamBytes; CountHeldBytes()) DropOldestSender();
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

void TZVStreamStage::CountHeldBytes() {
  FHeldBytes = 0;
  for (const auto& sender : FStreams.Senders()) FHeldBytes += HeldBytes(*sender);
}

// The counts may run high, when a change of format or a new media index drops bytes unseen, but
// never low; they are taken again before they cost a sender its streams.
void TZVStreamStage::ConsumeArrival(TArrival& arrival) {
  TZVDataItem& sender = FStreams.Touch(arrival.Pack, arrival.Key);
  const size_t streams = sender.List.size();
  const TZVBaseDataItem* known = sender.GetDataByMediaIndex(arrival.Info.MediaIndex, false);
  const int64_t partialBefore = known ? known->Data.Size() : 0;
  // A change of format leaves behind only bytes that can never become whole.
  TZVBaseDataItem* stream = sender.AddDataBuffer(arrival.Bytes, arrival.Info);
  FStreams.Recount(sender, streams);
  const int64_t before =
      static_cast<int64_t>(HeldBytes(*stream)) - static_cast<int64_t>(arrival.Bytes.size());
  stream->FedTime = arrival.Time;
  TBytes held = std::exchange(stream->Data.Memory(), {});  // bytes that throw are gone
  TByteView rest = held;
  const size_t seen = held.size() - std::min(held.size(), arrival.Bytes.size());
  const auto count = [&] {
    FHeldBytes += static_cast<int64_t>(HeldBytes(*stream)) - before;
    FPartialBytes += stream->Data.Size() - partialBefore;
    if (stream->Data.Size() == 0) return;
    const int64_t dueAt = stream->FedTime + kPartialLifeMs + 1;
    FPartialDueAt = std::min(FPartialDueAt.value_or(dueAt), dueAt);
  };
  try {
    Consume(arrival.Pack, *stream, rest, seen);
  } catch (...) {
    count();
    throw;
  }
  stream->Data = rest.size() == held.size() ? TMemoryStream(std::move(held)) : TMemoryStream(rest);
  count();
  // Beyond the bound the least recently fed senders make way.
  while (FStreams.StreamCount() > kMostStreams && FStreams.Senders().front().get() != &sender) {
    DropOldestSender();
  }
}

// The oldest go first: bytes that a peer leaves unfinished cost the others nothing.
void TZVStreamStage::DropPartialBytes() {
  const int64_t now = TickCount();
  const bool isDue = FPartialDueAt && now >= *FPartialDueAt;
  if (!isDue && FPartialBytes <= static_cast<int64_t>(FMostPartialBytes)) return;
  const int64_t staleBefore = now - kPartialLifeMs;
  size_t partial = 0;
  for (const auto& sender : FStreams.Senders()) {
    for (const auto& stream : sender->List) partial += stream->Data.Size();
  }
  for (const auto& sender : FStreams.Senders()) {
    for (const auto& stream : sender->List) {
      if (stream->Data.Size() == 0 ||
          (partial <= FMostPartialBytes && stream->FedTime >= staleBefore)) {
        continue;
      }
      partial -= stream->Data.Size();
      FHeldBytes -= stream->Data.Size();
      stream->Data = {};
    }
  }
  FPartialBytes = static_cast<int64_t>(partial);
  FPartialDueAt.reset();
  for (const auto& sender : FStreams.Senders()) {
    for (const auto& stream : sender->List) {
      if (stream->Data.Size() == 0) continue;
      const int64_t dueAt = stream->FedTime + kPartialLifeMs + 1;
      FPartialDueAt = std::min(FPartialDueAt.value_or(dueAt), dueAt);
    }
  }
}

void TZVStreamStage::DropOldestSender() {
  const TZVDataItem& oldest = *FStreams.Senders().front();
  for (const auto& stream : oldest.List) {
    Dropping(*stream);
    FPartialBytes -= stream->Data.Size();
  }
  FHeldBytes -= static_cast<int64_t>(HeldBytes(oldest));
  FStreams.EraseFront();
}

void TZVStreamStage::DropAllStreams() {
  while (!FStreams.IsEmpty()) DropOldestSender();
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
