// What a camera's GStreamer settings reach of the camera's source: its player, and the device that
// switching GStreamer on or off makes or destroys. Main thread.
#pragma once

#include <vidpack/foundation/MZVTypeEnums.h>

namespace vidpack {

class TZVCamera;
class TZVMGstreamer;

class IGStreamerHost {
 public:
  virtual TZVCamera& Camera() const = 0;
  // Null unless the camera plays through GStreamer.
  virtual TZVMGstreamer* GStreamerPlayer() const = 0;
  // Makes the device of a source anew, after what plays has stopped.
  virtual void InitDevice(TZVDeviceType deviceType, TZVVideoFormat videoFormat) = 0;
  virtual void DestroyDevice() = 0;

 protected:
  ~IGStreamerHost() = default;
};

}  // namespace vidpack
