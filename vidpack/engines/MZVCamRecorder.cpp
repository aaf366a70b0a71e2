/*
 * Feeds what media sources deliver into an FFmpeg encoder that writes it to a file. The host's
 * calls set FActive, the settings and the two source links; StartMedia builds an encoder from them
 * and DeinitMedia ends it. RecorderGetImage and RecorderGetAudio filter what arrives, and while
 * the encoder is held they use it to learn the size and format, until ReleaseWhenSettled lets
 * writing begin. The encoder and the hold flags are shared under FEncodeCriticalSection, which
 * nested calls enter again.
 */
#include <vidpack/engines/MZVCamRecorder.h>
#include <vidpack/engines/Mzvffmpegfuncs.h>
#include <vidpack/engines/internal/MZVFFMpegThreads.h>
#include <vidpack/engines/internal/MZVFFmpegSW.h>
#include <vidpack/foundation/Mzvformatinfo.h>
#include <vidpack/foundation/Mzvstr.h>
#include <vidpack/platform/MainThread.h>

namespace vidpack {
namespace {

// An empty `wanted` accepts any stream. Otherwise the text must equal GUIDToStringA's exactly, so
// another case or missing braces match nothing.
bool Matches(const std::string& wanted, const TGUID& guid) {
  return wanted.empty() || wanted == GUIDToStringA(guid);
}

// How long a start waits for the other medium once one has delivered.
constexpr int64_t kSettleMs = 1000;

}  // namespace

void TZVVideoEncodingParameters::Assign(const TZVVideoEncodingParameters& source) {
  FGroupOfPicturesSize = source.GroupOfPicturesSize();
  FMaxBFrameCount = source.MaxBFrameCount();
  FReferenceFrameCount = source.ReferenceFrameCount();
}

TZVCamRecorder::TZVCamRecorder(TComponent* owner) : TComponent(owner) {}

TZVCamRecorder::~TZVCamRecorder() { BeginDestroy(); }

// Going inactive first keeps the Restart inside SetSource from opening a new file. If one source
// gives both media, the first SetSource leaves it registered because the other link still points
// to it; the second finds that link null and unregisters it.
void TZVCamRecorder::StopThreads() {
  SetActive(false);
  SetSource(FVideoSource, FAudioSource, nullptr);
  SetSource(FAudioSource, FVideoSource, nullptr);
}

void TZVCamRecorder::SetVideoSource(TZVMediaSource* value) {
  AssertMainThread();
  SetSource(FVideoSource, FAudioSource, value);
}

void TZVCamRecorder::SetAudioSource(TZVMediaSource* value) {
  AssertMainThread();
  SetSource(FAudioSource, FVideoSource, value);
}

void TZVCamRecorder::Notification(TComponent* component) {
  if (component != FVideoSource && component != FAudioSource) return;
  SetActive(false);  // a restart would wipe what has been recorded
  if (component == FVideoSource) SetSource(FVideoSource, FAudioSource, nullptr);
  if (component == FAudioSource) SetSource(FAudioSource, FVideoSource, nullptr);
}

// Both registration calls stay outside FEncodeCriticalSection, because a source's display lock has
// to be taken before it. The new source is linked before it is registered, so its first delivery
// already passes the sender check.
void TZVCamRecorder::SetSource(TZVMediaSource*& link, TZVMediaSource* other,
                               TZVMediaSource* value) {
  if (link == value) return;
  // A source hands over all that it has, so one that gives both media is registered with once.
  if (link && link != other) link->UnRegisterCamRecorder(this);
  {
    const TSafeLock lock(FEncodeCriticalSection);
    Relink(link, value);
    Unsettle();
    Restart();
  }
  if (value && value != other) value->RegisterCamRecorder(this);
}

// --- Starting and stopping

void TZVCamRecorder::SetActive(bool value) {
  const TSafeLock lock(FEncodeCriticalSection);
  // FActive changes before StartMedia, which does nothing while it is false. If the file cannot be
  // opened, StartMedia calls back here with false, and that call frees the failed encoder.
  if (FActive.exchange(value) == value) return;
  if (value) {
    Unsettle();
    StartMedia();
  } else {
    DeinitMedia();
  }
}

void TZVCamRecorder::Loaded() {
  TComponent::Loaded();
  const TSafeLock lock(FEncodeCriticalSection);
  Unsettle();
  StartMedia();
}

void TZVCamRecorder::Reset() {
  const TSafeLock lock(FEncodeCriticalSection);
  DeinitMedia();
  Unsettle();
  StartMedia();
}

void TZVCamRecorder::Restart() {
  // Read before DeinitMedia, as Paused() is false once there is no encoder.
  const bool paused = Paused();
  DeinitMedia();
  StartMedia(paused);
}

void TZVCamRecorder::StartMedia(bool paused) {
  if (FEnding) FEnding->StopMedia();  // we run inside its wait, and may want the same file
  if (!FActive || FEncode || IsLoading() || IsDesigning()) return;
  if (IsSupportedFFmpeg()) {
    InitMedia();
    FHeld = !FSettled && NeedsFirstData();
    FPausedWhileHeld = paused;
    FEncode->Paused = paused || FHeld;
    FEncode->Run();
  }
  if (!IsRecording()) SetActive(false);
}

void TZVCamRecorder::Unsettle() {
  FSettled = FVideoKnown = FAudioKnown = false;
  FFirstDataTick = 0;
}

// Needs an encoder, since it asks what this file uses: a medium without a source is switched off
// there and not waited for. With a fixed size the first picture has nothing to tell.
bool TZVCamRecorder::NeedsFirstData() const {
  const TZVMFFMPEG& media = FEncode->FFMpeg;
  return (media.UseVideo && VideoAutoSize() && !FVideoKnown) || (media.UseAudio && !FAudioKnown);
}

// Runs only when data arrives; no timer ends the hold. If sound comes first at tick 5000 and the
// picture's size stays unknown, blocks are turned away up to tick 5999, and the first at 6000 or
// later starts the file without it.
bool TZVCamRecorder::ReleaseWhenSettled() {
  if (FFirstDataTick == 0) FFirstDataTick = TickCount();
  if (NeedsFirstData() && TickCount() - FFirstDataTick < kSettleMs) return false;
  const bool paused = FPausedWhileHeld;
  // Has to be true before StartMedia, or the new encoder could be held again.
  FSettled = true;
  FHeld = false;
  if (FOpenedSize != TSize{VideoWidth(), VideoHeight()} || FOpenedAudio != FInAudio) {
    DeinitMedia();
    StartMedia(paused);
  } else {
    FEncode->Paused = paused;
  }
  return IsEncoding();
}

void TZVCamRecorder::InitMedia() {
  const TSettings settings = FSettings.Get();
  FIsFirstFrameReceived = false;
  FEncode = std::make_unique<TZVFFMpegEncode>(settings.OutputFileName, settings.VideoFramePerSec);
  TZVMFFMPEG& media = FEncode->FFMpeg;

  media.UseVideo = settings.UseVideo && FVideoSource;
  media.OutVideoCodecID = GetFFmpegVideoCodecID(settings.VideoCodec);
  media.VideoCodecName = settings.VideoCodecName;
  media.OutVideoBitrate = settings.VideoBitrate;
  media.OutVideoWidth = settings.VideoWidth;
  media.OutVideoHeight = settings.VideoHeight;
  media.OutVideoFramePerSec = settings.VideoFramePerSec;
  media.OutGoPSize = FVideoEncodingParameters.GroupOfPicturesSize();
  media.MaxBFrameCount = FVideoEncodingParameters.MaxBFrameCount();
  media.ReferenceFrameCount = FVideoEncodingParameters.ReferenceFrameCount();

  media.UseAudio = settings.UseAudio && FAudioSource;
  media.OutAudioCodecID = GetFFmpegAudioCodecID(settings.AudioCodec, settings.AudioSampleFormat);
  media.AudioCodecName = settings.AudioCodecName;
  media.OutAudioSampleFormat = GetFFmpegSampleFormat(settings.AudioSampleFormat);
  media.OutAudioBitrate = settings.AudioBitrate;
  media.OutAudioSampleRate = settings.AudioSampleRate;
  media.OutAudioChannelLayout = ChannelsToChannelLayout(settings.AudioChannels);
  media.InAudioSampleFormat = GetFFmpegSampleFormat(FInAudio.BitsPerSample);
  media.InAudioSampleRate = FInAudio.SamplesPerSec;
  media.InAudioChannels = FInAudio.Channels;
  FOpenedSize = {settings.VideoWidth, settings.VideoHeight};
  FOpenedAudio = FInAudio;
}

// On the main thread the waits run synchronised calls, which may stop or start us again.
void TZVCamRecorder::DeinitMedia() {
  // Moved out before the wait, so that a nested stop finds nothing to end and a nested start can
  // put a new encoder in its place.
  std::unique_ptr<TZVFFMpegEncode> encode = std::move(FEncode);
  if (!encode) return;
  TZVFFMpegEncode* const outer = std::exchange(FEnding, encode.get());
  encode->StopMedia();
  FEnding = outer;
  ZVMFreeThread(encode);
}

bool TZVCamRecorder::IsRecording() const {
  const TSafeLock lock(FEncodeCriticalSection);
  return FEncode && !FEncode->FFMpeg.ErrInit;
}

bool TZVCamRecorder::Paused() const {
  const TSafeLock lock(FEncodeCriticalSection);
  // During the hold the encoder's own flag is set in any case, so the host's wish is kept and
  // reported separately.
  return FEncode && (FHeld ? FPausedWhileHeld : FEncode->Paused.load());
}

void TZVCamRecorder::SetPaused(bool value) {
  const TSafeLock lock(FEncodeCriticalSection);
  // Comes before the check for a recording, so SetPaused(false) on an idle recorder is accepted
  // and only true throws.
  if (value == Paused()) return;
  if (!IsRecording()) throw EZVMediaError(mzvmsgErrorCannotPauseBecauseNotRecording);
  if (FHeld) {
    FPausedWhileHeld = value;
  } else {
    FEncode->Paused = value;
  }
}

// --- What the sources deliver

bool TZVCamRecorder::IsEncoding() const { return FEncode && !FEncode->IsFinished(); }

// A source hands all it has to its recorders, so the sound of the video source and the pictures
// of the sound source come here too.
void TZVCamRecorder::RecorderGetImage(TObject* sender, const TZVMBitmap& frame, const TGUID& guid,
                                      uint16_t videoIndex) {
  if (!FActive || videoIndex != SourceVideoIndex() || !Matches(SourceVideoGUID(), guid)) return;
  // A frame of 641 by 481 counts as 640 by 480, and one with a side of 1 is ignored as 0.
  const int width = EvenSide(frame.Width());
  const int height = EvenSide(frame.Height());
  const TSafeLock lock(FEncodeCriticalSection);
  if (sender != FVideoSource || !IsEncoding() || !FEncode->FFMpeg.UseVideo || width == 0 ||
      height == 0) {
    return;
  }

  if (FHeld) {
    FVideoKnown = true;
    if (VideoAutoSize()) {
      // Store, not the public setter, whose Change would end the recording.
      Store(&TSettings::VideoWidth, width);
      Store(&TSettings::VideoHeight, height);
    }
    if (!ReleaseWhenSettled()) return;
  }

  TZVMBitmap picture = frame;
  if (width != VideoWidth() || height != VideoHeight()) {
    // This frame only brings about the restart; recording goes on with the next one.
    if (VideoAutoSize()) return AdoptSize(width, height);
    picture.Overwrite(VideoWidth(), VideoHeight());
    picture.StretchDraw(picture.ClientRect(), frame);
  }
  if (OnGetImage) {
    OnGetImage(this, picture);
    picture.Update();
    if (!IsEncoding()) return;  // the handler has stopped us
  }
  FEncode->AddFrame(picture);
  if (!std::exchange(FIsFirstFrameReceived, true)) OnFirstFrame(this);
}

void TZVCamRecorder::AdoptSize(int width, int height) {
  Store(&TSettings::VideoWidth, width);
  Store(&TSettings::VideoHeight, height);
  Restart();
}

void TZVCamRecorder::RecorderGetAudio(TObject* sender, const TZVAudioBlock& block) {
  if (!FActive || block.AudioIndex != SourceAudioIndex()) return;
  if (!Matches(SourceAudioGUID(), block.GUID)) return;
  const TZVAudioInfo& format = block.Format;
  const TSafeLock lock(FEncodeCriticalSection);
  if (sender != FAudioSource || !IsEncoding() || format.Channels < 1 || format.SamplesPerSec < 1) {
    return;
  }

  const bool changed = std::exchange(FInAudio, format) != format;
  if (FHeld) {
    FAudioKnown = true;
    if (!ReleaseWhenSettled()) return;
  } else if (changed && FEncode->FFMpeg.HasAudioStream) {
    Restart();
  }
  // Half a sample would turn all that follows it into noise.
  const size_t sampleSize =
      size_t{1} * format.Channels * GetBitsPerSample(format.BitsPerSample) / 8;
  // With two channels of 16 bits a sample takes 4 bytes, so a block of 4099 is cut to 1024 * 4 =
  // 4096. FEncode is tested again because the restart may have failed.
  if (FEncode) FEncode->AddTrackData(block.Data.first(block.Data.size() / sampleSize * sampleSize));
}

}  // namespace vidpack
