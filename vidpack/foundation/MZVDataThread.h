// Lets a device callback hand its bytes over and return at once, while a slower handler takes
// whatever has gathered.
#pragma once

#include <vidpack/foundation/MZVBaseThread.h>
#include <vidpack/foundation/MZVType.h>
#include <vidpack/platform/Export.h>

namespace vidpack {

class VIDPACK_EXPORT TZVDataThread : public TZVBaseThread {
 public:
  ~TZVDataThread() override { StopAndWait(); }

  void Run() { StartThread(*this); }
  void Abort() override;

  // Any thread; ignored after Abort. A `sourceSize` of 0 takes the whole stream, any other at most
  // that many bytes from its position.
  void CopyFrom(TStream& source, int sourceSize);
  void CopyFromBuffer(TByteView bytes);

  // Drops what is pending, and waits for a delivery in progress.
  void Clear();
  // Waits while more than 512 KiB are pending and the thread runs. Always false.
  bool IsCheckData();
  // Any thread, without waiting for a delivery: the size of the one in progress, else 0.
  int64_t GetDataSize();

  // On this thread, with all the bytes since the last delivery.
  TZVOnGetData OnGetData;

 private:
  void Execute() override;

  struct TPending {
    TBytes Bytes;
    int64_t Delivering = 0;
  };

  TGuarded<TPending> FPending;
  TZVCriticalSection FAccessSection;  // held for a whole delivery
  TMemoryStream FData;
};

}  // namespace vidpack
