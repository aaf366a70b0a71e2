// Plays a video file for a camera whose source is a file: on its own thread, from start to end,
// each frame at its time, handed to the camera as it comes. The camera makes one for each play.
#pragma once

#include <vidpack/engines/MZVFFMPEGObject.h>
#include <vidpack/foundation/MZVDeviceThread.h>

#include <memory>

namespace vidpack {

// Main thread, unless a member says otherwise. Frames come on the player's thread (or the FFmpeg
// object's queue thread when the file has sound); the notices on the main thread.
class TZVPlayer : public TZVDeviceThread {
 public:
  // `engine` is an FFmpeg object with the camera's settings; without one nothing can play, and a
  // play ends at once with 1.
  TZVPlayer(IDeviceOwner& camera, std::string fileName, std::unique_ptr<TZVMFFMPEG> engine);
  ~TZVPlayer() override;

  // Plays the file once. Its end comes with 0 at the end of the file and after Abort, else 1.
  void PlayVideoStream() override;
  // Ends the play at once; the thread ends with it.
  void Stop() override { Abort(); }
  void Abort() override;
  bool IsVideoPlaying() const override { return FPlaying; }

  const std::string& FileName() const { return FFileName; }
  // The file's name without its folder.
  const std::string& Alias() const { return FAlias; }
  // From the first frame on; 0 before.
  int VideoWidth() const;
  int VideoHeight() const;

  // Seconds; -1 for what the engine cannot tell.
  double GetVideoLength() const { return -1.0; }
  double GetVideoPosition() const { return -1.0; }
  double GetVideoSpeed() const { return -1.0; }
  void SetVideoPosition(double) {}
  void SetVideoSpeed(double) {}

  // 0 to 100. FFmpeg's sound goes to the camera's sound component, which has its own volume.
  int GetVolume() const { return 0; }
  void SetVolume(int) {}
  // 0 full left, 100 the centre.
  int GetBalance() const { return 100; }
  void SetBalance(int) {}
  int GetSoundStreamsCount() const { return 0; }
  int GetIndexSoundChannal() const { return FIndexSoundChannal; }
  // Clamped to the count; -1 plays every stream.
  void SetIndexSoundChannal(int index);

  // Only the brightness and contrast that the camera reports; the picture is not changed.
  int GetColorControlProperty(TZVColorControlProperty control) override;
  void SetColorControlProperty(TZVColorControlProperty, int) override {}

 private:
  void Execute() override;
  void Play();

  IDeviceOwner& FCamera;
  const std::string FFileName;
  const std::string FAlias;
  const std::unique_ptr<TZVMFFMPEG> FEngine;
  std::atomic<bool> FRun = false;
  std::atomic<bool> FPlaying = false;
  std::atomic<bool> FAborting = false;
  std::atomic<int> FIndexSoundChannal = 0;
};

}  // namespace vidpack
