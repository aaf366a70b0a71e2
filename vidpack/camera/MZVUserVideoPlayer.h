// A camera's source whose frames the host paints itself.
#pragma once

#include <vidpack/foundation/MZVCustomBase.h>
#include <vidpack/platform/Export.h>

namespace vidpack {

class VIDPACK_EXPORT TZVUserVideoPlayer : public TZVCustomBase {
 public:
  // `onNewImage` is the camera's event, and outlives the player.
  TZVUserVideoPlayer(IDeviceOwner& camera, const TZVImageEvent& onNewImage)
      : TZVCustomBase(camera), FOnNewImage(onNewImage) {}
  ~TZVUserVideoPlayer() override { StopAndWait(); }

  bool SetVideoResolution(TZVVideoResolution value) override;
  int GetVideoDeviceCount() override { return 1; }
  std::string GetVideoDeviceList(int /*index*/) override { return "User mode"; }

 private:
  void NextFrame() override;

  const TZVImageEvent& FOnNewImage;
  std::atomic<TZVVideoResolution> FVideoResolution = zv160_120;
  TZVMBitmap FFrame;  // keeps its picture from one frame to the next
};

}  // namespace vidpack
