// A web camera that exists only behind the capture system calls: the modes, the controls and the
// faults that the kernel's virtual camera does not have.
#pragma once

#include <vidpack/platform/CaptureDevice.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace vidpack::test {

struct TFakeSize {
  int Width;
  int Height;
};

struct TFakeFormat {
  uint32_t PixelFormat;
  std::vector<TFakeSize> Sizes;
};

struct TFakeControl {
  uint32_t Id;
  int Min, Max, Step, Default, Value;
};

// Installs itself; the real calls come back when it goes.
class TFakeCamera : public TCaptureSystemCalls, public std::enable_shared_from_this<TFakeCamera> {
 public:
  static std::shared_ptr<TFakeCamera> Install(std::vector<TFakeFormat> formats);
  ~TFakeCamera() override;

  // --- What the test sets, at any time
  std::mutex Mutex;
  std::vector<TFakeFormat> Formats;
  std::vector<TFakeControl> Controls;
  int Padding = 0;            // bytes after each row, or zeros after an MJPG picture
  bool Busy = false;          // streaming is refused with EBUSY
  bool StopFails = false;     // stopping the stream is refused with EIO
  bool Unplugged = false;     // the device has gone
  int ShortSamples = 0;       // this many samples come with half their bytes
  int DamagedSamples = 0;     // this many come flagged as damaged, or as bad JPEG
  std::string Jpeg;           // the sample of an MJPG mode
  int SampleIntervalMs = 10;  // 0 sends them as fast as they are taken

  // --- What the device was told
  uint32_t PixelFormat = 0;
  int Width = 0;
  int Height = 0;
  uint32_t IntervalNumerator = 0;
  uint32_t IntervalDenominator = 0;
  std::atomic<int> SamplesSent = 0;
  bool Streaming = false;

  // Top half red, bottom half blue, in the current format.
  std::vector<uint8_t> Picture();

  std::vector<std::string> DeviceNodes() override { return {"/dev/video0"}; }
  std::string StableId(const std::string&) override { return "/dev/v4l/by-id/fake-camera"; }
  int Open(const std::string& path) override;
  int Close(int) override { return 0; }
  int Ioctl(int fd, unsigned long request, void* argument) override;
  void* Map(size_t length, int fd, int64_t offset) override;
  int Unmap(void*, size_t) override { return 0; }
  int Wait(int fd, int wakeFd, int timeoutMs) override;

 private:
  int Fail(int error);
  int BytesPerLine() const;
  uint32_t SizeImage() const;

  std::vector<uint8_t> FPicture;
  std::tuple<uint32_t, int, int, int> FPictureFor{};
  std::vector<std::vector<uint8_t>> FBuffers;
  std::vector<bool> FQueued;
};

}  // namespace vidpack::test
