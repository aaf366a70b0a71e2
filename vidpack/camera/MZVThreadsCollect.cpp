#include <vidpack/camera/internal/MZVThreads.h>

namespace vidpack {

void TZVGetData::Run() {
  StartThread(Decode.Paint);
  StartThread(Decode);
  StartThread(*this);
}

void TZVGetData::Put(TByteView bytes, std::optional<TRawFormat> raw) {
  if (bytes.empty() || Terminated()) return;
  FInput.Put(bytes, raw);
  Event.SetEvent();
}

void TZVGetData::Clear() {
  const TEpoch epoch = ++FEpoch;
  FInput.Clear(epoch);
  Decode.Clear(epoch);
}

bool TZVGetData::IsBacklogged() const {
  constexpr size_t kMostWaiting = 512 << 10;
  return FInput.Size() > kMostWaiting || Decode.Input.Size() > kMostWaiting;
}

// In the order in which data flow, so that nothing slips between two looks.
bool TZVGetData::IsIdle() {
  return FInput.IsIdle() && Decode.Input.IsIdle() && Decode.Paint.IsIdle();
}

void TZVGetData::Execute() {
  TStageData data;
  while (Event.WaitFor() && !Terminated()) {
    if (FInput.Take(data)) Decode.CopyFrom(data);
    FInput.Done();
  }
}

}  // namespace vidpack
