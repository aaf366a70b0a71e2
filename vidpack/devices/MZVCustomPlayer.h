// What a camera and a host can ask of a file player, whatever engine plays the file. The camera
// makes a TZVPlayer for a camera whose source is a file, and hands it out as this.
#pragma once

#include <vidpack/foundation/MZVDeviceThread.h>
#include <vidpack/platform/Export.h>

#include <atomic>

namespace vidpack {

// Main thread, unless a member says otherwise.
class VIDPACK_EXPORT TZVCustomPlayer : public TZVDeviceThread {
 public:
  // Opens the file's device ahead of the first play, and closes it.
  virtual void CreateVideoDevice() = 0;
  virtual void DestroyVideoDevice() = 0;

  // Any thread: asks the player's thread to play the file, or to stop and end.
  void RunVideo();
  void StopVideo();

  // From the first frame on; 0 before.
  virtual int VideoWidth() const = 0;
  virtual int VideoHeight() const = 0;

  // Seconds, and 1 for normal speed; -1 when the engine does not tell.
  virtual double GetVideoLength() const = 0;
  virtual double GetVideoPosition() const = 0;
  virtual double GetVideoSpeed() const = 0;
  virtual void SetVideoPosition(double seconds) = 0;
  virtual void SetVideoSpeed(double rate) = 0;

  // 0 to 100.
  virtual int GetVolume() = 0;
  virtual void SetVolume(int volume) = 0;
  // 0 full left, 100 (and above) the centre.
  virtual int GetBalance() const = 0;
  virtual void SetBalance(int balance) = 0;

  // A file plays as it was recorded: these change nothing, and the flips are never on.
  virtual bool GetFlipHorizontally() { return false; }
  virtual bool GetFlipVertically() { return false; }
  virtual void SetFlipHorizontally(bool /*value*/) {}
  virtual void SetFlipVertically(bool /*value*/) {}
  virtual void SetQuality(int /*value*/) {}
  virtual void SetBrightness(int /*value*/) {}
  virtual void SetContrast(int /*value*/) {}
  virtual void GetVideoProperty() {}

 protected:
  // The player's thread: whether RunVideo or StopVideo asked since the last call.
  bool TakeRunRequest() { return FRunRequest.exchange(false); }
  bool TakeStopRequest() { return FStopRequest.exchange(false); }

 private:
  std::atomic<bool> FRunRequest = false;
  std::atomic<bool> FStopRequest = false;
};

}  // namespace vidpack
