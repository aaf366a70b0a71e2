// Plays a video file for a camera whose source is a file: on its own thread, from start to end,
// each frame at its time, handed to the camera as it comes. The camera makes one for each play;
// with GStreamer's graph a player of one's own plays its file again at each PlayVideoStream.
#pragma once

#include <vidpack/devices/MZVCustomPlayer.h>
#include <vidpack/engines/MZVFFMPEGObject.h>
#include <vidpack/engines/MZVFileGraph.h>
#include <vidpack/platform/Export.h>

#include <memory>

namespace vidpack {

// Main thread, unless a member says otherwise. Frames come on the player's thread (or the FFmpeg
// object's queue thread when the file has sound, or the graph's streaming thread); the notices on
// the main thread.
class VIDPACK_EXPORT TZVPlayer : public TZVCustomPlayer {
 public:
  // `engine` is an FFmpeg object with the camera's settings; without one the file plays through
  // `graph`, and without either a play ends at once with 1.
  TZVPlayer(IDeviceOwner& camera, std::string fileName, std::unique_ptr<TZVMFFMPEG> engine,
            std::unique_ptr<TZVFileGraph> graph = nullptr);
  ~TZVPlayer() override;

  // Opens the file in the graph, paused at its first frame, so that the controls below answer
  // and keep what they are given until the player goes. A play opens it when this was not called
  // or failed. Not while the file plays.
  void CreateVideoDevice() override;
  // Closes the graph; the player's thread must have ended.
  void DestroyVideoDevice() override;

  // Plays the file once: RunVideo, unless the player is stopping. StopVideo ends the play and the
  // thread. Its end comes with 0 at the end of the file and after Abort, else 1.
  // With the graph the thread then waits for the next play, which starts from where the last
  // one left the file: the start again after its end, or the position set meanwhile.
  void PlayVideoStream() override;
  // Ends the play at once; the thread ends with it.
  void Stop() override { Abort(); }
  void Abort() override;
  bool IsVideoPlaying() const override { return FPlaying; }

  const std::string& FileName() const { return FFileName; }
  // The file's name without its folder.
  const std::string& Alias() const { return FAlias; }
  // From the first frame on; 0 before.
  int VideoWidth() const override;
  int VideoHeight() const override;

  // The rest is the graph's, from CreateVideoDevice (or the first play) until the player goes;
  // FFmpeg tells none of it. A volume and a balance set before the graph is open are kept for it.

  // Seconds; -1 when not known.
  double GetVideoLength() const override;
  double GetVideoPosition() const override;
  // 1 is normal speed, -1 when not known.
  double GetVideoSpeed() const override;
  void SetVideoPosition(double seconds) override;
  void SetVideoSpeed(double rate) override;

  // 0 to 100 (0 also without sound). FFmpeg's sound goes to the camera's sound component, which
  // has its own volume.
  int GetVolume() override;
  void SetVolume(int volume) override;
  // 0 full left, 100 (and above) the centre.
  int GetBalance() const override;
  void SetBalance(int balance) override;

  // Sound streams; volumes in hundredths of a decibel, -10000 (silence) to 0.
  int GetSoundStreamsCount() const;
  int GetVolumeSoundStream(int index) const;
  // Stream `index` plays at the volume, the others are silent.
  void SetSoundStream(int index);
  void EnabledSoundStream(int index, bool enabled);
  void EnabledAllSoundStream(bool enabled);
  int GetIndexSoundChannal() const { return FIndexSoundChannal; }
  // Clamped to the count; -1 plays every stream.
  void SetIndexSoundChannal(int index);
  bool AllSound() const { return FAllSound; }
  void SetAllSound(bool value);

  // Only the brightness and contrast that the camera reports; the picture is not changed.
  int GetColorControlProperty(TZVColorControlProperty control) override;
  void SetColorControlProperty(TZVColorControlProperty, int) override {}

 private:
  void Execute() override;
  void Play();
  int PlayGraph();
  void DeliverFrame(const TZVMBitmap& frame);
  // FVolume on the scale of 0 to 100.
  int GetVolumeScale() const;
  // The graph, while it is open.
  TZVFileGraph* OpenGraph() const;
  // The graph, opened now when it is not yet, with the volume and balance given before.
  TZVFileGraph* EnsureGraph();

  IDeviceOwner& FCamera;
  const std::string FFileName;
  const std::string FAlias;
  const std::unique_ptr<TZVMFFMPEG> FEngine;
  const std::unique_ptr<TZVFileGraph> FGraph;
  std::atomic<bool> FPlaying = false;
  std::atomic<bool> FShown = false;  // a picture of this play was handed out
  std::atomic<bool> FAborting = false;
  std::atomic<int> FIndexSoundChannal = 0;
  std::atomic<int> FVolume = 0;  // hundredths of a decibel
  std::atomic<bool> FAllSound = false;
  std::atomic<bool> FVolumeSet = false;  // for a graph that opens later
  std::atomic<int> FBalance = 100;
  std::atomic<bool> FBalanceSet = false;
  std::atomic<bool> FRewind = false;  // the last play reached the end, and nobody sought since
  TMutex FOpenMutex;                  // one opening at a time
};

}  // namespace vidpack
