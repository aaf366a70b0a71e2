// A camera plays from one device at a time: the desktop, painted frames, a web camera, a file or
// GStreamer. These two interfaces are all that the two sides know of each other.
#pragma once

#include <vidpack/foundation/MZVBaseThread.h>
#include <vidpack/foundation/MZVBitmap.h>
#include <vidpack/foundation/MZVType.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/Text.h>

#include <optional>

namespace vidpack {

// The camera, as its device sees it. It outlives the device.
class VIDPACK_EXPORT IDeviceOwner {
 public:
  // The sender of the events.
  virtual TObject* AsSender() = 0;

  // Any thread: a finished frame.
  virtual void CamDrawImage(const TZVMBitmap& frame) = 0;
  // Around a web camera's CamDrawImage, on the same thread.
  virtual void BeforeCamDrawImageFromWebCam() = 0;
  virtual void AfterCamDrawImageFromWebCam() = 0;
  // Any thread; the debug-data hook is raised on it.
  virtual void ReportDataRead(int64_t size, const std::string& text) = 0;

  // These raise the camera's events, and tell its views and senders, on the main thread. A worker
  // that calls one waits for it.
  virtual void DoOnVideoStart() = 0;
  virtual void DoOnStartVideoStream() = 0;
  virtual void DoOnEndVideoStream(int status) = 0;
  virtual void CallBeginVideoStream() = 0;
  virtual void CallDoneVideoStream(int status) = 0;
  virtual void CallClearLastFrame() = 0;

 protected:
  ~IDeviceOwner() = default;
};

struct VIDPACK_EXPORT TZVControlRange {
  int MinValue = 0;
  int MaxValue = 0;
  int DefValue = 0;
  int Step = 1;
};

// The camera calls it on the main thread. What a device lacks, it leaves as it is here.
class VIDPACK_EXPORT TZVDeviceThread : public TZVBaseThread {
 public:
  virtual void PlayVideoStream() = 0;
  // The thread stays, so that it can play again.
  virtual void Stop() = 0;
  virtual bool IsVideoPlaying() const = 0;

  virtual void SetFramePerSec(double /*value*/) {}
  // True when the device now has that resolution.
  virtual bool SetVideoResolution(TZVVideoResolution /*value*/) { return false; }
  virtual int GetColorControlProperty(TZVColorControlProperty /*control*/) { return 0; }
  virtual void SetColorControlProperty(TZVColorControlProperty /*control*/, int /*value*/) {}
  virtual std::optional<TZVControlRange> ColorControlRange(TZVColorControlProperty /*control*/) {
    return std::nullopt;
  }
  virtual bool SetFlipHorizontallyFlipVertically(bool /*horizontally*/, bool /*vertically*/) {
    return false;
  }
};

// A device that is one of several to choose from: monitors, web cameras.
class VIDPACK_EXPORT IVideoDeviceChoice {
 public:
  virtual int GetVideoDeviceCount() = 0;
  // The display name; empty outside the list.
  virtual std::string GetVideoDeviceList(int index) = 0;
  virtual void FillVideoDeviceList(TStrings& list) = 0;
  virtual int GetVideoDeviceIndex() const = 0;
  virtual void SetVideoDeviceIndex(int index) = 0;
  virtual void SetVideoDevice(int index) = 0;

 protected:
  ~IVideoDeviceChoice() = default;
};

}  // namespace vidpack
