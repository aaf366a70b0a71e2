// The recorder's thread. A file has a fixed frame rate and a source has none, so this thread keeps
// the time: at every tick it encodes the latest picture, new or not, and the sound gathered so far.
#pragma once

#include <vidpack/engines/MZVFFMPEGObject.h>
#include <vidpack/foundation/MZVBaseThread.h>

namespace vidpack {

class TZVFFMpegEncode : public TZVBaseThread {
 public:
  TZVFFMpegEncode(std::string outputFileName, int framePerSec);
  ~TZVFFMpegEncode() override;

  // Set it up before Run.
  TZVMFFMPEG FFMpeg{this};
  // While it is set nothing is taken and nothing is written, so the file has no gap.
  std::atomic<bool> Paused = false;

  // Opens the file and starts. FFMpeg.ErrInit tells whether that failed.
  void Run();

  // Any thread. Sound is whole, interleaved samples in FFMpeg's input format.
  void AddFrame(const TZVMBitmap& frame);
  void AddTrackData(TByteView pcm);

  // Completes the file, on the calling thread.
  void Abort() override;
  void Clear();
  void StopMedia();

 private:
  void Execute() override;
  // Encodes the latest picture, if there is one yet, and the sound gathered.
  void WriteTick();
  void NextAudioFragment(uint8_t* buffer, int& sampleCount, bool allowIncomplete);

  const std::string FOutputFileName;
  const int FFramePerSec;
  std::atomic<bool> FFirstFrameReceived = false;
  // A picture went into the file; until then the end writes the one received, so that a
  // recording stopped between its first picture and the next tick still shows it.
  std::atomic<bool> FPictureWritten = false;
  TGuarded<TZVMBitmap> FLastFrame;
  TGuarded<TZVMTrack> FTracks;
};

}  // namespace vidpack
