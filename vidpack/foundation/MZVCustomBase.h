// The base of the sources that make their frames on a clock: the desktop and painted frames.
#pragma once

#include <vidpack/foundation/MZVDeviceThread.h>
#include <vidpack/platform/Export.h>

namespace vidpack {

// While it plays, its thread calls NextFrame once in each interval. Otherwise it sleeps.
class VIDPACK_EXPORT TZVCustomBase : public TZVDeviceThread, public IVideoDeviceChoice {
 public:
  // Tells the camera of the start, also when it plays already, and runs.
  void PlayVideoStream() override;
  // No frame comes after it has returned. Tells the camera of the end, if it was playing.
  void Stop() override;
  bool IsVideoPlaying() const override { return FIsStarted; }

  // Frames without the notices; the first comes at once.
  void RunVideo();
  // Ends the thread for good.
  void StopVideo();

  void SetFramePerSec(double value) override;
  int Interval() const { return FInterval; }

  // A value outside 1 to 10000 is ignored.
  void SetZoomPercent(int value);
  int ZoomPercent() const { return FZoomPercent; }
  static constexpr bool IsValidZoom(int percent) { return percent >= 1 && percent <= 10000; }

  int Brightness() const { return FBrightness; }
  void SetBrightness(int value) { FBrightness = value; }
  int Contrast() const { return FContrast; }
  void SetContrast(int value) { FContrast = value; }
  int GetColorControlProperty(TZVColorControlProperty control) override;
  void SetColorControlProperty(TZVColorControlProperty control, int value) override;

  // --- Inert: only stored, for hosts that read them back; no frame is flipped.
  bool GetFlipHorizontally() const { return FFlipHorizontally; }
  void SetFlipHorizontally(bool value) { FFlipHorizontally = value; }
  bool GetFlipVertically() const { return FFlipVertically; }
  void SetFlipVertically(bool value) { FFlipVertically = value; }
  bool SetFlipHorizontallyFlipVertically(bool horizontally, bool vertically) override;

  // Reads the names that FillVideoDeviceList gives.
  void CreateVideoDeviceList();
  void FillVideoDeviceList(TStrings& list) override { list = FVideoDeviceList; }
  int GetVideoDeviceIndex() const override { return FVideoDeviceIndex; }
  // An index outside the list is ignored.
  void SetVideoDeviceIndex(int index) override;
  void SetVideoDevice(int index) override { SetVideoDeviceIndex(index); }

 protected:
  static constexpr int kFirstBrightness = 96;
  static constexpr int kFirstContrast = 4;

  // Its frames are made here, not read from a host, so the camera's debug-data hook (the traffic
  // meter) hears nothing of them.
  explicit TZVCustomBase(IDeviceOwner& camera) : FCamera(camera) {}

  // What it throws is reported, and the next frame comes all the same.
  virtual void NextFrame() = 0;
  // Hands a finished frame to the camera.
  void Deliver(const TZVMBitmap& frame);
  // From NextFrame, when no frame can come any more: the camera hears of an end in failure.
  void EndWithFailure();

  IDeviceOwner& FCamera;

 private:
  void Execute() override;

  TStrings FVideoDeviceList;
  TZVCriticalSection FFrameSection;  // held while a frame is made
  std::atomic<bool> FIsStarted = false;
  std::atomic<bool> FPlay = false;
  std::atomic<int> FInterval = 1000;  // milliseconds
  std::atomic<int> FZoomPercent = 100;
  std::atomic<int> FBrightness = kFirstBrightness;
  std::atomic<int> FContrast = kFirstContrast;
  std::atomic<int> FVideoDeviceIndex = 0;
  bool FFlipHorizontally = false;
  bool FFlipVertically = false;
  bool FAborting = false;
};

}  // namespace vidpack
