#include <vidpack/engines/internal/MZVFFMpegThreads.h>
#include <vidpack/foundation/Mzvstr.h>

namespace vidpack {

TZVFFMpegEncode::TZVFFMpegEncode(std::string outputFileName, int framePerSec)
    : FOutputFileName(std::move(outputFileName)), FFramePerSec(framePerSec) {
  FFMpeg.OnNextVideoFrame = [this](TZVMBitmap& picture) { picture = FLastFrame.Get(); };
  FFMpeg.OnNextAudioFragment = std::bind_front(&TZVFFMpegEncode::NextAudioFragment, this);
}

TZVFFMpegEncode::~TZVFFMpegEncode() {
  StopAndWait();
  FFMpeg.VideoEncodeDeinit();
}

void TZVFFMpegEncode::Run() {
  if (FFramePerSec >= 1 && FFMpeg.VideoEncodeFile(FOutputFileName)) StartThread(*this);
}

void TZVFFMpegEncode::AddFrame(const TZVMBitmap& frame) {
  if (Paused) return;
  FLastFrame.Set(frame);
  FFirstFrameReceived = true;
}

void TZVFFMpegEncode::AddTrackData(TByteView pcm) {
  // Sound that nobody will take would pile up for as long as the recording lasts.
  if (Paused || !FFMpeg.EncodeAudio) return;
  FTracks.With([&](TZVMTrack& track) { track.AddData(pcm); });
}

void TZVFFMpegEncode::Abort() {
  TZVBaseThread::Abort();  // first, or a thread that is behind would keep the lock to itself
  if (FFirstFrameReceived && !FPictureWritten && !Paused) WriteTick();
  FFMpeg.VideoEncodeDeinit();
}

void TZVFFMpegEncode::WriteTick() {
  const bool picture = FFirstFrameReceived;
  FFMpeg.EncodeVideoFrameAndAudio();
  if (picture) FPictureWritten = true;
}

void TZVFFMpegEncode::Clear() {
  FTracks.With([](TZVMTrack& track) { track.Clear(); });
}

void TZVFFMpegEncode::StopMedia() {
  Abort();
  Clear();
}

void TZVFFMpegEncode::Execute() {
  RaisePriority();  // a recording that falls behind loses pictures for good
  // A thread that is late does not pause, so the number of frames follows the time that passed.
  const int64_t start = TickCount();
  for (int64_t tick = 0; Pause(start + tick * 1000 / FFramePerSec - TickCount()); ++tick) {
    if (!Paused && (FFirstFrameReceived || FFMpeg.UseAudio)) WriteTick();
  }
}

void TZVFFMpegEncode::NextAudioFragment(uint8_t* buffer, int& sampleCount, bool allowIncomplete) {
  const int sampleSize = FFMpeg.GetInAudioSampleSize() * FFMpeg.InAudioChannels;
  if (sampleCount * sampleSize > FFMpeg.InAudioBufferSize) {
    throw EZVMediaError(mzvmsgErrorTooSmallInputBufferForAudioRecording);
  }
  FTracks.With([&](TZVMTrack& track) {
    const int held = track.DataSize() / sampleSize;
    if (held < sampleCount) sampleCount = allowIncomplete ? held : 0;
    track.ExtractData({buffer, static_cast<size_t>(sampleCount * sampleSize)});
  });
}

}  // namespace vidpack
