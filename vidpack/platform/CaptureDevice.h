// Web cameras through the kernel's video capture interface. A device is opened by its id, which
// stays the same when other cameras come and go; its samples arrive on a thread of its own.
//
// All system calls go through TCaptureSystemCalls, so that tests can stand a fake device behind
// them for what no real driver here offers (compressed modes, pan and tilt, a busy or unplugged
// device).
#pragma once

#include <vidpack/platform/Export.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace vidpack {

// The codes of the kernel's pixel formats: four characters, the first in the lowest byte.
constexpr uint32_t FourCC(const char (&code)[5]) {
  return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 |
         uint32_t(uint8_t(code[2])) << 16 | uint32_t(uint8_t(code[3])) << 24;
}

struct VIDPACK_EXPORT TCaptureDeviceInfo {
  std::string Name;  // the card's name
  std::string Id;    // the /dev/v4l/by-id link, else the node's path
  std::string Path;  // the node, such as /dev/video0
};

struct VIDPACK_EXPORT TCaptureFormat {
  uint32_t PixelFormat = 0;
  int Width = 0;
  int Height = 0;
  int BytesPerLine = 0;  // 0 for compressed formats
  uint32_t SizeImage = 0;
};

struct VIDPACK_EXPORT TCaptureMode {
  uint32_t PixelFormat = 0;
  int Width = 0;
  int Height = 0;
  int64_t Interval100ns = 0;  // the device's first frame interval; 0 when it names none
};

// In the order of the web camera's properties; Roll has no control here.
enum TCaptureControl : uint8_t {
  ccPan,
  ccTilt,
  ccRoll,
  ccZoom,
  ccExposure,
  ccIris,
  ccFocus,
  ccBrightness,
  ccContrast,
  ccHue,
  ccSaturation,
  ccSharpness,
  ccGamma,
  ccColorEnable,
  ccWhiteBalance,
  ccBacklightCompensation,
  ccGain,
};

struct VIDPACK_EXPORT TCaptureControlRange {
  int Min = 0;
  int Max = 0;
  int Step = 1;
  int Default = 0;
  int ControlMode = 2;  // 1 automatic possible, 2 manual possible
};

// What a capture device does to the system. The default is the real one.
class VIDPACK_EXPORT TCaptureSystemCalls {
 public:
  virtual ~TCaptureSystemCalls() = default;
  // The nodes to look at, in order.
  virtual std::vector<std::string> DeviceNodes();
  // The stable name of a node; empty when it has none.
  virtual std::string StableId(const std::string& path);
  // These answer as the system calls of the same names do, with errno set on failure.
  virtual int Open(const std::string& path);
  virtual int Close(int fd);
  virtual int Ioctl(int fd, unsigned long request, void* argument);
  virtual void* Map(size_t length, int fd, int64_t offset);
  virtual int Unmap(void* address, size_t length);
  // Waits until the device has a sample or `wakeFd` is readable: 1 device, 2 wake, 0 time-out,
  // -1 error (errno); a device that has gone answers 4.
  virtual int Wait(int fd, int wakeFd, int timeoutMs);
};

// Tests: replaces the system calls of devices opened from now on; null restores the real ones.
VIDPACK_EXPORT void SetCaptureSystemCalls(std::shared_ptr<TCaptureSystemCalls> calls);

// One device. Calls other than the handlers' come from one thread at a time.
class VIDPACK_EXPORT TCaptureDevice {
 public:
  // The bytes of one whole sample, good only during the call; on the capture thread.
  using TSampleHandler = std::function<void(std::span<const uint8_t>, const TCaptureFormat&)>;
  // The device stopped by itself, with the error that stopped it; on the capture thread.
  using TStopHandler = std::function<void(int error)>;

  TCaptureDevice();
  ~TCaptureDevice();
  TCaptureDevice(const TCaptureDevice&) = delete;
  TCaptureDevice& operator=(const TCaptureDevice&) = delete;

  // The devices that capture video and stream it; metadata nodes are left out.
  static std::vector<TCaptureDeviceInfo> List();

  // By id or path. 0, or the error.
  int Open(const std::string& id);
  void Close();
  bool IsOpen() const { return FFd >= 0; }

  std::vector<TCaptureMode> Modes();
  std::optional<TCaptureFormat> Format();
  // Stops a running capture first. What the device took, which may differ from what was asked.
  std::optional<TCaptureFormat> SetFormat(uint32_t pixelFormat, int width, int height);
  // A device that cannot set its rate is no failure: false only for a real error.
  bool SetInterval(int64_t interval100ns);

  // 0, or the error (EBUSY when another program has the device).
  int Start(TSampleHandler onSample, TStopHandler onStopped = {});
  // Waits for the capture thread; from inside a handler it only asks it to end. False when the
  // device would not stop streaming.
  bool Stop();
  bool IsRunning() const { return FRunning; }

  std::optional<TCaptureControlRange> ControlRange(TCaptureControl control);
  std::optional<int> Control(TCaptureControl control);
  bool SetControl(TCaptureControl control, int value);
  // Only for controls that have an automatic mode.
  std::optional<bool> AutoControl(TCaptureControl control);
  bool SetAutoControl(TCaptureControl control, bool automatic);

 private:
  struct TBuffer {
    void* Address = nullptr;
    size_t Length = 0;
  };

  void Capture();
  bool Dequeue();
  // False when the device would not stop streaming.
  bool ReleaseBuffers();

  std::shared_ptr<TCaptureSystemCalls> FCalls;
  int FFd = -1;
  int FWakeFd = -1;
  std::vector<TBuffer> FBuffers;
  TCaptureFormat FFormat;
  std::vector<uint8_t> FPacked;
  TSampleHandler FOnSample;
  TStopHandler FOnStopped;
  std::thread FThread;
  std::atomic<bool> FRunning = false;
  std::atomic<bool> FStopping = false;
};

}  // namespace vidpack
