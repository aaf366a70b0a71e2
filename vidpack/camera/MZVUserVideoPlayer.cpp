#include <vidpack/camera/MZVUserVideoPlayer.h>
#include <vidpack/foundation/Mzvformatinfo.h>
#include <vidpack/imaging/MZVGraphicFuncs.h>

namespace vidpack {

bool TZVUserVideoPlayer::SetVideoResolution(TZVVideoResolution value) {
  FVideoResolution = value;
  return true;
}

void TZVUserVideoPlayer::NextFrame() {
  if (!FOnNewImage) return;
  TSize size;
  GetSizeFromResolution(FVideoResolution, size.Width, size.Height);
  FFrame.SetSize(size.Width, size.Height);
  FOnNewImage(FCamera.AsSender(), FFrame);
  if (FFrame.Modified) FFrame.Update();

  // A control that was never set changes nothing.
  constexpr int kUnchanged = 128;
  const int brightness = Brightness() == kFirstBrightness ? kUnchanged : Brightness();
  const int contrast = Contrast() == kFirstContrast ? kUnchanged : Contrast();
  TZVMBitmap corrected = FFrame;
  if (brightness != kUnchanged || contrast != kUnchanged)
    BrightnessContrast(corrected, brightness, contrast);
  Deliver(corrected);
}

}  // namespace vidpack
