// What a TZVMFFMPEG keeps for itself: the state of a run, the pacing of its frames and the file
// that it writes. The playing and the writing are handed it, and reach the object's settings
// through Media.
#pragma once

#include <vidpack/engines/MZVFFMPEGObject.h>
#include <vidpack/platform/WaitEvent.h>

#include <atomic>
#include <functional>
#include <memory>

namespace vidpack {

class TFFmpegOutput;

struct TZVMFFMPEGCore {
  explicit TZVMFFMPEGCore(TZVMFFMPEG& media) : Media(media) {}

  // The stamps of the next picture and sound, in the streams' own ticks.
  struct TStamps {
    int64_t LastVideoPts = 0;
    int64_t NextAudioPts = 0;
  };

  struct TVideoTimer {
    double LastPts = 0;
    double LastDelay = 0;
    double Timer = 0;  // when the last frame was due; 0 before the first
  };

  void SetState(TZVFFMState state);
  void ShowErrorEx(int code, const TStrings& arguments = {});
  // Runs `step`, and reports the EFFmpegFailure that it throws. False when it did.
  bool Attempt(const std::function<void()>& step);
  std::string MakeURL(const std::string& fileName);
  bool OpenOutput(const std::function<void(TFFmpegOutput&)>& open);

  // The work of the object's calls of the same names.
  void PlayVideo(const std::string& fileName);
  void Abort();
  double ComputeVideoFrameDelay(double pts);
  bool VideoEncodeFile(const std::string& fileName);
  void EncodeVideoFrameAndAudio();
  void VideoEncodeDeinit();
  bool AudioEncodeInit(const std::string& fileName, int bitrate, int sampleRate, int channels,
                       TZVSampleFormat sampleFormat, int codecId, const std::string& codecName);
  bool ConvertAudioStream(TByteView input, TZVAudioBufferArray& outBuffers, int& outSize,
                          TAVSampleFormat inSampleFormat, int inSampleRate,
                          uint64_t inChannelLayout, int inChannels);
  TZVAudioBufferArray AudioEncodeGetOutputBuffers();
  bool AudioEncodeFrame(int bufferSize);

  TZVMFFMPEG& Media;
  std::atomic<TZVFFMState> State = zvffmsNone;
  std::atomic<bool> Terminated = false;
  std::atomic<bool> PacedByArrival = false;
  std::atomic<int64_t> InputBytes = 0;
  TWaitEvent Aborted{TWaitEvent::ManualReset};
  TWaitEvent QueueChanged;
  TVideoTimer VideoTimer;
  std::atomic<int> AudioCorrectionMs = 0;  // how far the sound lags

  TZVCriticalSection Section;
  std::shared_ptr<TFFmpegOutput> Output VIDPACK_GUARDED_BY(Section);
  // They run on from one file to the next: the open file counts on from these, and hands its
  // count back when it closes.
  TStamps Stamps VIDPACK_GUARDED_BY(Section);
};

}  // namespace vidpack
