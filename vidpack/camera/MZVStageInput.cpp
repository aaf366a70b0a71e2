#include <vidpack/camera/internal/MZVJpegScanner.h>
#include <vidpack/camera/internal/MZVStageInput.h>
#include <vidpack/platform/MainThread.h>

namespace vidpack {

void TStageInput::Put(TByteView bytes, std::optional<TRawFormat> raw) {
  const TLockGuard lock(FMutex);
  MakeRoom(raw);
  FWaiting.Bytes.insert(FWaiting.Bytes.end(), bytes.begin(), bytes.end());
}

void TStageInput::Put(TStageData& data) {
  const TLockGuard lock(FMutex);
  if (data.Epoch == FWaiting.Epoch) {
    MakeRoom(data.Raw);
    if (FWaiting.Bytes.empty()) FWaiting.Bytes.swap(data.Bytes);
    FWaiting.Bytes.insert(FWaiting.Bytes.end(), data.Bytes.begin(), data.Bytes.end());
  }
  data.Bytes.clear();
}

void TStageInput::MakeRoom(std::optional<TRawFormat> raw) {
  // The bound matters when the stage is held up, as by a main thread that does not answer.
  if (raw || FWaiting.Raw || FWaiting.Bytes.size() > TJpegScanner::kLargestPicture)
    FWaiting.Bytes.clear();
  FWaiting.Raw = raw;
}

bool TStageInput::Take(TStageData& data) {
  const TLockGuard lock(FMutex);
  data.Bytes.clear();
  data.Bytes.swap(FWaiting.Bytes);
  data.Raw = FWaiting.Raw;
  data.Epoch = FWaiting.Epoch;
  FIsBusy = !data.Bytes.empty();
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
