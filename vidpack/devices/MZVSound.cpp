/*
 * Keeps one play item for each pair of source GUID and audio index and feeds it timestamped blocks
 * of sound. TZVPlaySound is the entry from outside: it takes the lock in TCore and passes the call
 * to TZVPlayList, which finds, makes or evicts items. A block goes from PlayAudio, which throws
 * out an item of another format, to PlayGUID, which hands it to AddToBuffer.
 */
#include <vidpack/devices/MZVSound.h>

#include <algorithm>
#include <limits>

namespace vidpack {

namespace {

// A template so that the const lookup and the erasing one share it: the iterator is const or not
// as the list is, and equals end() when nothing matches.
template <class TItems>
auto Matching(TItems& items, const TGUID& guid, uint16_t audioIndex) {
  return std::ranges::find_if(items, [&](const auto& item) {
    return item->GUIDMy == guid && item->AudioIndex == audioIndex;
  });
}

}  // namespace

struct TZVPlaySound::TCore {
  mutable TMutex Mutex;
  TZVPlayList Items VIDPACK_GUARDED_BY(Mutex);
  std::atomic<bool> Mute = false;
  std::atomic<uint16_t> BufferDuration = 1000;
  TZVAudioDeviceCollection AudioDeviceCollection{afRender};
};

TZVPlayItem* TZVPlayList::GetGUID(const TGUID& guid, uint16_t audioIndex) const {
  const auto found = Matching(FItems, guid, audioIndex);
  return found == FItems.end() ? nullptr : found->get();
}

TZVPlayItem* TZVPlayList::PlayGUID(const TGUID& guid, uint16_t audioIndex,
                                   const TMemoryStream& stream, int dataSize,
                                   uint16_t bufferDuration, int64_t startTime, uint32_t duration,
                                   const TZVAudioInfo& format, bool allowUpdateTime,
                                   bool allowDrop) {
  TZVPlayItem* item = GetGUID(guid, audioIndex);
  int64_t played = 0;
  // A silent item is replaced, not fed again. Its position goes to the successor: one that stood
  // at 48000 hands on 48000, and the -1 of an item without a device becomes 0.
  if (item && item->IsSilent()) {
    played = std::max<int64_t>(item->GetPosition(), 0);
    DeleteGUID(guid, audioIndex);
    item = nullptr;
  }
  if (!item) {
    // Items still playing get the largest possible key, so any silent one sorts before them. With
    // silent items last fed at 500 and 900, the one of 500 goes. If the winner is not silent, none
    // is, and the new source is refused.
    if (Count() >= kMostItems) {
      // The one silent the longest makes room.
      const auto oldest = std::ranges::min_element(FItems, {}, [](const auto& old) {
        return old->IsSilent() ? old->FedTime() : std::numeric_limits<int64_t>::max();
      });
      if (!(*oldest)->IsSilent()) return nullptr;
      FItems.erase(oldest);
    }
    FItems.push_back(std::make_unique<TZVPlayItem>(guid, audioIndex, AudioDeviceId, bufferDuration,
                                                   format, allowDrop));
    item = FItems.back().get();
    item->CountOnFrom(played);
    item->SetAudioLatency(FAudioLatency);
  }
  item->AddToBuffer(stream, dataSize, startTime, duration, allowUpdateTime);
  return item;
}

void TZVPlayList::Stop() {
  for (const auto& item : FItems) item->Stop();
}

void TZVPlayList::StopGUID(const TGUID& guid, uint16_t audioIndex) {
  if (TZVPlayItem* item = GetGUID(guid, audioIndex)) item->Stop();
}

void TZVPlayList::DeleteGUID(const TGUID& guid, uint16_t audioIndex) {
  if (const auto found = Matching(FItems, guid, audioIndex); found != FItems.end()) {
    FItems.erase(found);
  }
}

void TZVPlayList::ClearBufferAtAudioIndex(const TGUID& guid, uint16_t audioIndex) {
  for (const auto& item : FItems) {
    if (item->GUIDMy == guid && item->AudioIndex == audioIndex) item->ClearBuffer();
  }
}

void TZVPlayList::ClearBuffer(const TGUID& guid) {
  for (const auto& item : FItems) {
    if (item->GUIDMy == guid) item->ClearBuffer();
  }
}

// The value is kept as well as passed on, because PlayGUID gives it to items made later.
void TZVPlayList::SetAudioLatency(uint16_t value) {
  FAudioLatency = value;
  for (const auto& item : FItems) item->SetAudioLatency(value);
}

TZVPlaySound::TZVPlaySound() : FCore(std::make_unique<TCore>()) {}
TZVPlaySound::~TZVPlaySound() = default;

// Mute is read by PlayAudio alone, so it turns away new blocks and leaves the items as they are.
bool TZVPlaySound::Mute() const { return FCore->Mute; }
void TZVPlaySound::SetMute(bool value) { FCore->Mute = value; }
uint16_t TZVPlaySound::BufferDuration() const { return FCore->BufferDuration; }
TZVAudioDeviceCollection& TZVPlaySound::AudioDeviceCollection() {
  return FCore->AudioDeviceCollection;
}

// The handle holds the lock for as long as it lives, which the analysis cannot follow.
TZVPlaySound::TItems::TItems(TCore& core) VIDPACK_NO_THREAD_SAFETY_ANALYSIS : FLock(core.Mutex),
                                                                              FList(core.Items) {}

// An item gets its duration when it is made, so all are dropped and the next block of each source
// makes a new one. PlayAudio reads the duration under the same lock, so no item of the old
// duration can slip in after the deletion.
void TZVPlaySound::SetBufferDuration(uint16_t value) {
  const TLockGuard lock(FCore->Mutex);
  FCore->BufferDuration = value;
  FCore->Items.DeleteAll();
}

void TZVPlaySound::SetAudioLatency(uint16_t value) {
  const TLockGuard lock(FCore->Mutex);
  FCore->Items.SetAudioLatency(value);
}

// Items that exist keep their device; the id counts from the next item made.
void TZVPlaySound::SetAudioDeviceId(uint16_t value) {
  const TLockGuard lock(FCore->Mutex);
  FCore->Items.AudioDeviceId = value;
}

bool TZVPlaySound::PlayAudio(const TGUID& guid, uint16_t audioIndex, const TMemoryStream& stream,
                             int dataSize, int64_t startTime, uint32_t duration, int samplesPerSec,
                             TZVBitsPerSample bitsPerSample, int channels, bool allowUpdateTime,
                             bool allowDrop) {
  // A peer's format that no device could play makes no item.
  if (FCore->Mute || samplesPerSec < 1 || channels < 1) return false;
  const TZVAudioInfo format{samplesPerSec, bitsPerSample, channels};
  const TLockGuard lock(FCore->Mutex);
  // With the old item gone, PlayGUID finds none to take a position from, so after a change from
  // 44100 to 48000 samples per second the source counts from 0 again.
  if (const TZVPlayItem* item = FCore->Items.GetGUID(guid, audioIndex);
      item && !(item->Format == format)) {
    FCore->Items.DeleteGUID(guid, audioIndex);
  }
  return FCore->Items.PlayGUID(guid, audioIndex, stream, dataSize, FCore->BufferDuration, startTime,
                               duration, format, allowUpdateTime, allowDrop) != nullptr;
}

int64_t TZVPlaySound::GetPosition(const TGUID& guid, uint16_t audioIndex) const {
  const TLockGuard lock(FCore->Mutex);
  const TZVPlayItem* item = FCore->Items.GetGUID(guid, audioIndex);
  return item ? item->GetPosition() : -1;
}

void TZVPlaySound::ClearBuffer(const TGUID& guid) {
  const TLockGuard lock(FCore->Mutex);
  FCore->Items.ClearBuffer(guid);
}

void TZVPlaySound::DeleteGUID(const TGUID& guid, uint16_t audioIndex) {
  const TLockGuard lock(FCore->Mutex);
  FCore->Items.DeleteGUID(guid, audioIndex);
}

void TZVPlaySound::Stop() {
  const TLockGuard lock(FCore->Mutex);
  FCore->Items.Stop();
}

int TZVPlaySound::ItemCount() const {
  const TLockGuard lock(FCore->Mutex);
  return FCore->Items.Count();
}

}  // namespace vidpack
