#include <vidpack/camera/internal/MZVJpegScanner.h>
#include <vidpack/camera/internal/MZVStageInput.h>
#include <vidpack/platform/MainThread.h>

#include <utility>

namespace vidpack {
namespace {

constexpr uint8_t kStartOfImage[] = {0xFF, 0xD8};

// The last start marker at or after `from`, or `last` when there is none.
size_t LastStart(TByteView bytes, size_t from, size_t last) {
  for (size_t at = from; (at = FindBytes(bytes, kStartOfImage, at)) != kNotFound; ++at) last = at;
  return last;
}

}  // namespace

void TStageInput::Put(TByteView bytes, std::optional<TRawFormat> raw) {
  const TLockGuard lock(FMutex);
  MakeRoom(raw);
  Append(bytes);
}

void TStageInput::Put(TStageData& data) {
  const TLockGuard lock(FMutex);
  if (data.Epoch == FWaiting.Epoch) {
    MakeRoom(data.Raw);
    // What waits here came before the gap.
    if (data.IsCut) Cut(FWaiting.Bytes.size());
    if (FWaiting.Bytes.empty()) {
      FWaiting.Bytes.swap(data.Bytes);
      Append({});
    } else {
      Append(data.Bytes);
    }
  }
  data.Bytes.clear();
}

void TStageInput::MakeRoom(std::optional<TRawFormat> raw) {
  if (raw || FWaiting.Raw) {
    FWaiting.Bytes.clear();
    FSearched = 0;
    FLastStart = kNotFound;
  }
  FWaiting.Raw = raw;
}

// The bound matters when the stage is held up, as by a main thread that does not answer.
void TStageInput::Append(TByteView bytes) {
  TStageBytes& waiting = FWaiting.Bytes;
  if (!FWaiting.Raw && waiting.size() + bytes.size() > kMostContinuing) {
    FLastStart = LastStart(waiting, FSearched, FLastStart);
    FSearched = waiting.size();
    const size_t startInBytes = LastStart(bytes, 0, kNotFound);
    if (startInBytes != kNotFound) {
      Cut(waiting.size());
      waiting.Assign(bytes.subspan(startInBytes));
      FLastStart = 0;
      return;
    }
    if (FLastStart == kNotFound ||
        waiting.size() + bytes.size() - FLastStart > TJpegScanner::kLargestPicture) {
      Cut(waiting.size());
      return;
    }
    if (FLastStart > 0) Cut(FLastStart);
  }
  waiting.Append(bytes);
}

// Into a buffer of its own size, so that the memory of what was dropped goes back.
void TStageInput::Cut(size_t keptFrom) {
  TStageBytes& waiting = FWaiting.Bytes;
  TStageBytes kept(TByteView(waiting).subspan(keptFrom));
  waiting.swap(kept);
  FSearched = keptFrom < FSearched ? FSearched - keptFrom : 0;
  FLastStart = waiting.empty() ? kNotFound : 0;
  FWaiting.IsCut = true;
}

bool TStageInput::Take(TStageData& data) {
  const TLockGuard lock(FMutex);
  data.Bytes.clear();
  if (data.Bytes.capacity() > kKeptCapacity) data.Bytes = {};
  data.Bytes.swap(FWaiting.Bytes);
  data.Raw = FWaiting.Raw;
  data.Epoch = FWaiting.Epoch;
  FIsBusy = !data.Bytes.empty();
  // A cut with nothing after it yet goes with the bytes that come next.
  data.IsCut = FIsBusy && std::exchange(FWaiting.IsCut, false);
  FSearched = 0;
  FLastStart = kNotFound;
  return FIsBusy;
}

void TStageInput::Done() {
  {
    const TLockGuard lock(FMutex);
    FIsBusy = false;
  }
  WakeWaiters();
}

void TStageInput::Clear(TEpoch epoch) {
  const TLockGuard lock(FMutex);
  FWaiting = {.Epoch = epoch};
  FSearched = 0;
  FLastStart = kNotFound;
}

size_t TStageInput::Size() const {
  const TLockGuard lock(FMutex);
  return FWaiting.Bytes.size();
}

bool TStageInput::IsIdle() const {
  const TLockGuard lock(FMutex);
  return !FIsBusy && FWaiting.Bytes.empty();
}

}  // namespace vidpack
