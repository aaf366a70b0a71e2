// The screen as a camera's source: all of it, one monitor, a rectangle or a window.
#pragma once

#include <vidpack/foundation/MZVCustomBase.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/Screen.h>

namespace vidpack {

// Device 0 is the whole desktop and device n is monitor n. Brightness and contrast start at 128,
// which changes nothing.
class VIDPACK_EXPORT TZVDesktop : public TZVCustomBase {
 public:
  explicit TZVDesktop(IDeviceOwner& camera);
  ~TZVDesktop() override { StopAndWait(); }

  void PlayVideoStream() override;
  int GetVideoDeviceCount() override;
  std::string GetVideoDeviceList(int index) override;

  void SetMode(TZVDesktopMode value);
  TRect SourceRect() const { return FSourceRect.Get(); }
  void SetSourceRect(const TRect& value) { FSourceRect.Set(value); }
  // 0 is the host's main window. When the window has gone, the device is captured in its place.
  TWindowHandle WindowHandle() const { return FWindowHandle; }
  void SetWindowHandle(TWindowHandle value);
  // What is captured now.
  TRect VideoRect();

  // The display modes of the primary monitor.
  int GetDesktopVideoModeCount();
  // -1 when none matches.
  int GetDesktopVideoModeIndex();
  bool GetDesktopVideoMode(int index, TZVDesktopVideoMode& mode);
  bool SetDesktopVideoMode(int index);

 private:
  void NextFrame() override;
  bool Capture(TZVMBitmap& frame);
  std::optional<TRect> DeviceRect(int index);
  void FindMainWindow();

  TScreen FScreen;
  std::atomic<TZVDesktopMode> FMode = zvdmFull;
  TGuarded<TRect> FSourceRect;
  std::atomic<TWindowHandle> FWindowHandle = 0;
  std::atomic<TWindowHandle> FMainWindow = 0;  // only the main thread can ask for it
};

}  // namespace vidpack
