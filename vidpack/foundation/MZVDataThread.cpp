#include <vidpack/foundation/MZVDataThread.h>
#include <vidpack/platform/Application.h>

#include <algorithm>

namespace vidpack {

void TZVDataThread::Abort() {
  TZVBaseThread::Abort();
  Clear();
}

void TZVDataThread::CopyFrom(TStream& source, int sourceSize) {
  if (Terminated()) return;
  if (sourceSize == 0) source.SetPosition(0);
  const int64_t size = source.Size();
  CopyFromBuffer(source.ReadBytes(sourceSize == 0 ? size : std::min<int64_t>(sourceSize, size)));
}

void TZVDataThread::CopyFromBuffer(TByteView bytes) {
  FPending.With([&](TPending& pending) {
    if (!Terminated()) pending.Bytes.insert(pending.Bytes.end(), bytes.begin(), bytes.end());
  });
  Event.SetEvent();
}

void TZVDataThread::Clear() {
  FPending.With([](TPending& pending) { pending.Bytes.clear(); });
  const TSafeLock lock(FAccessSection);
  FData.Clear();
}

bool TZVDataThread::IsCheckData() {
  constexpr size_t kMostPending = 0x80000;
  WaitUntil([this] {
    return IsState == zvtsNotInit || IsFinished() || FPending.With([](const TPending& pending) {
      return pending.Bytes.size();
    }) <= kMostPending;
  });
  return false;
}

int64_t TZVDataThread::GetDataSize() {
  return FPending.With([](const TPending& pending) { return pending.Delivering; });
}

void TZVDataThread::Execute() {
  while (Event.WaitFor() && !Terminated()) {
    const TLockGuard lock(FAccessSection);
    FPending.With([this](TPending& pending) {
      pending.Bytes.swap(FData.Memory());
      pending.Delivering = FData.Size();
    });
    if (FData.Size() > 0) {
      CallAndReport([this] { OnGetData(this, FData, static_cast<int>(FData.Size())); });
    }
    FData.Clear();
    FPending.With([](TPending& pending) { pending.Delivering = 0; });
  }
}

}  // namespace vidpack
