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
  FPending.With([&](TBytes& pending) {
    if (!Terminated()) pending.insert(pending.end(), bytes.begin(), bytes.end());
  });
  Event.SetEvent();
}

void TZVDataThread::Clear() {
  FPending.With([](TBytes& pending) { pending.clear(); });
  const TSafeLock lock(FAccessSection);
  FData.Clear();
}

bool TZVDataThread::IsCheckData() {
  constexpr size_t kMostPending = 0x80000;
  WaitUntil([this] {
    return IsState == zvtsNotInit || IsFinished() ||
           FPending.With([](const TBytes& pending) { return pending.size(); }) <= kMostPending;
  });
  return false;
}

int64_t TZVDataThread::GetDataSize() {
  const TSafeLock lock(FAccessSection);
  return FData.Position();
}

void TZVDataThread::Execute() {
  while (Event.WaitFor() && !Terminated()) {
    const std::lock_guard lock(FAccessSection);
    FPending.With([this](TBytes& pending) { pending.swap(FData.Memory()); });
    if (FData.Size() > 0) {
      CallAndReport([this] { OnGetData(this, FData, static_cast<int>(FData.Size())); });
    }
    FData.Clear();
  }
}

}  // namespace vidpack
