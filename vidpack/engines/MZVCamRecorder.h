// Records the video of one source and the sound of another, or of the same, into a file. The
// extension of OutputFileName chooses the container. Without FFmpeg it stays inactive.
//
// A start writes nothing until the first picture's size and the first sound's format are known,
// so the file begins with them. A restart makes the file anew, and OnFirstFrame comes again. It
// follows Reset, a change of source, a new frame size under VideoAutoSize, and a new sound format.
#pragma once

#include <vidpack/foundation/MZVMediaSource.h>
#include <vidpack/platform/Export.h>

namespace vidpack {

class TZVFFMpegEncode;

// They count from the next start.
class VIDPACK_EXPORT TZVVideoEncodingParameters : public TPersistent {
 public:
  void Assign(const TZVVideoEncodingParameters& source);

  int GroupOfPicturesSize() const { return FGroupOfPicturesSize; }
  void SetGroupOfPicturesSize(int value) { FGroupOfPicturesSize = value; }
  // For both, -1 keeps the encoder's own.
  int MaxBFrameCount() const { return FMaxBFrameCount; }
  void SetMaxBFrameCount(int value) { FMaxBFrameCount = value; }
  int ReferenceFrameCount() const { return FReferenceFrameCount; }
  void SetReferenceFrameCount(int value) { FReferenceFrameCount = value; }

 private:
  std::atomic<int> FGroupOfPicturesSize = 12;
  std::atomic<int> FMaxBFrameCount = -1;
  std::atomic<int> FReferenceFrameCount = -1;
};

class VIDPACK_EXPORT TZVCamRecorder : public TComponent, public IMediaRecorder {
 public:
  explicit TZVCamRecorder(TComponent* owner = nullptr);
  ~TZVCamRecorder() override;

  // Falls back to false when the file cannot be started. It is complete when false has been set.
  bool Active() const { return FActive; }
  void SetActive(bool value);
  // The file is open.
  bool IsRecording() const;
  // Starts the file again.
  void Reset();

  // The paused time is left out of the file. Pausing while not recording throws EZVMediaError.
  bool Paused() const;
  void SetPaused(bool value);

  // Main thread. When a source is destroyed the recording ends, and the file is kept.
  TZVMediaSource* VideoSource() const { return FVideoSource; }
  void SetVideoSource(TZVMediaSource* value);
  TZVMediaSource* AudioSource() const { return FAudioSource; }
  void SetAudioSource(TZVMediaSource* value);

  // --- These count from the next start

  bool UseVideo() const { return Get(&TSettings::UseVideo); }
  void SetUseVideo(bool value) { Store(&TSettings::UseVideo, value); }
  bool UseAudio() const { return Get(&TSettings::UseAudio); }
  void SetUseAudio(bool value) { Store(&TSettings::UseAudio, value); }
  TZVVideoEncodingParameters& VideoEncodingParameters() { return FVideoEncodingParameters; }
  void SetVideoEncodingParameters(const TZVVideoEncodingParameters& value) {
    FVideoEncodingParameters.Assign(value);
  }

  // --- Which stream of a source with several. A GUID is in braces and upper case; empty for any.

  std::string SourceVideoGUID() const { return Get(&TSettings::SourceVideoGUID); }
  void SetSourceVideoGUID(const std::string& value) { Store(&TSettings::SourceVideoGUID, value); }
  std::string SourceAudioGUID() const { return Get(&TSettings::SourceAudioGUID); }
  void SetSourceAudioGUID(const std::string& value) { Store(&TSettings::SourceAudioGUID, value); }
  uint16_t SourceVideoIndex() const { return Get(&TSettings::SourceVideoIndex); }
  void SetSourceVideoIndex(uint16_t value) { Store(&TSettings::SourceVideoIndex, value); }
  uint16_t SourceAudioIndex() const { return Get(&TSettings::SourceAudioIndex); }
  void SetSourceAudioIndex(uint16_t value) { Store(&TSettings::SourceAudioIndex, value); }

  // --- Changing one of these ends a recording

  std::string OutputFileName() const { return Get(&TSettings::OutputFileName); }
  void SetOutputFileName(const std::string& value) { Change(&TSettings::OutputFileName, value); }

  TZVVideoCodec VideoCodec() const { return Get(&TSettings::VideoCodec); }
  void SetVideoCodec(TZVVideoCodec value) { Change(&TSettings::VideoCodec, value); }
  // An encoder of FFmpeg, such as "libx264"; it wins over VideoCodec.
  std::string VideoCodecName() const { return Get(&TSettings::VideoCodecName); }
  void SetVideoCodecName(const std::string& value) { Change(&TSettings::VideoCodecName, value); }
  int VideoBitrate() const { return Get(&TSettings::VideoBitrate); }
  void SetVideoBitrate(int value) { Change(&TSettings::VideoBitrate, value); }
  // Rounded down to even.
  int VideoWidth() const { return Get(&TSettings::VideoWidth); }
  void SetVideoWidth(int value) { Change(&TSettings::VideoWidth, EvenSide(value)); }
  int VideoHeight() const { return Get(&TSettings::VideoHeight); }
  void SetVideoHeight(int value) { Change(&TSettings::VideoHeight, EvenSide(value)); }
  // Below 1 no recording starts.
  int VideoFramePerSec() const { return Get(&TSettings::VideoFramePerSec); }
  void SetVideoFramePerSec(int value) { Change(&TSettings::VideoFramePerSec, value); }
  // The file takes the size of the frames; otherwise they are stretched to its size.
  bool VideoAutoSize() const { return Get(&TSettings::VideoAutoSize); }
  void SetVideoAutoSize(bool value) { Change(&TSettings::VideoAutoSize, value); }

  TZVAudioCodec AudioCodec() const { return Get(&TSettings::AudioCodec); }
  void SetAudioCodec(TZVAudioCodec value) { Change(&TSettings::AudioCodec, value); }
  std::string AudioCodecName() const { return Get(&TSettings::AudioCodecName); }
  void SetAudioCodecName(const std::string& value) { Change(&TSettings::AudioCodecName, value); }
  // For these four, an encoder that lacks the value takes the nearest that it has.
  TZVSampleFormat AudioSampleFormat() const { return Get(&TSettings::AudioSampleFormat); }
  void SetAudioSampleFormat(TZVSampleFormat value) { Change(&TSettings::AudioSampleFormat, value); }
  int AudioBitrate() const { return Get(&TSettings::AudioBitrate); }
  void SetAudioBitrate(int value) { Change(&TSettings::AudioBitrate, value); }
  int AudioSampleRate() const { return Get(&TSettings::AudioSampleRate); }
  void SetAudioSampleRate(int value) { Change(&TSettings::AudioSampleRate, value); }
  int AudioChannels() const { return Get(&TSettings::AudioChannels); }
  void SetAudioChannels(int value) { Change(&TSettings::AudioChannels, value); }

  // --- Events, on the thread that delivers the frames

  // With the first picture recorded after each start and restart.
  TNotifyEvent OnFirstFrame;
  // The recorder's own copy of a frame; what the handler draws is recorded.
  TZVImageEvent OnGetImage;

  // --- For the sources

  void RecorderGetImage(TObject* sender, const TZVMBitmap& frame, const TGUID& guid,
                        uint16_t videoIndex) override;
  void RecorderGetAudio(TObject* sender, const TZVAudioBlock& block) override;

  void Loaded() override;

 protected:
  void StopThreads() override;
  void Notification(TComponent* component) override;

 private:
  struct TSettings {
    bool UseVideo = true;
    bool UseAudio = true;
    std::string SourceVideoGUID;
    std::string SourceAudioGUID;
    uint16_t SourceVideoIndex = 0;
    uint16_t SourceAudioIndex = 0;
    std::string OutputFileName;
    TZVVideoCodec VideoCodec = zvvcDefault;
    std::string VideoCodecName;
    int VideoBitrate = 800000;
    int VideoWidth = 720;
    int VideoHeight = 576;
    int VideoFramePerSec = 25;
    bool VideoAutoSize = true;
    TZVAudioCodec AudioCodec = zvacDefault;
    std::string AudioCodecName;
    TZVSampleFormat AudioSampleFormat = zvsfFloat;
    int AudioBitrate = 64000;
    int AudioSampleRate = 44100;
    int AudioChannels = 1;
  };

  static constexpr int EvenSide(int value) { return value < 0 ? 0 : value / 2 * 2; }

  template <class T>
  T Get(T TSettings::*setting) const {
    return FSettings.With([&](const TSettings& all) { return all.*setting; });
  }
  // True when the value is a new one.
  template <class T>
  bool Store(T TSettings::*setting, const T& value) {
    return FSettings.With(
        [&](TSettings& all) { return std::exchange(all.*setting, value) != value; });
  }
  template <class T>
  void Change(T TSettings::*setting, const T& value) {
    const TSafeLock lock(FEncodeCriticalSection);
    if (Store(setting, value) && !IsLoading() && !IsDesigning()) SetActive(false);
  }

  void SetSource(TZVMediaSource*& link, TZVMediaSource* other, TZVMediaSource* value);

  void InitMedia() VIDPACK_REQUIRES(FEncodeCriticalSection);
  void DeinitMedia() VIDPACK_REQUIRES(FEncodeCriticalSection);
  void StartMedia(bool paused = false) VIDPACK_REQUIRES(FEncodeCriticalSection);
  void Restart() VIDPACK_REQUIRES(FEncodeCriticalSection);
  bool IsEncoding() const VIDPACK_REQUIRES(FEncodeCriticalSection);
  void AdoptSize(int width, int height) VIDPACK_REQUIRES(FEncodeCriticalSection);
  // A start that follows the host's own waits for the first picture and sound.
  void Unsettle() VIDPACK_REQUIRES(FEncodeCriticalSection);
  bool NeedsFirstData() const VIDPACK_REQUIRES(FEncodeCriticalSection);
  // False while it still waits.
  bool ReleaseWhenSettled() VIDPACK_REQUIRES(FEncodeCriticalSection);

  TGuarded<TSettings> FSettings;
  TZVVideoEncodingParameters FVideoEncodingParameters;
  std::atomic<bool> FActive = false;

  // Taken after a source's display lock, and before the encoder's.
  mutable TZVCriticalSection FEncodeCriticalSection;
  // The main thread changes them under the lock and reads them without it; workers read them
  // under it. Not marked: the analysis knows no rule that lets one thread read without the lock.
  TZVMediaSource* FVideoSource = nullptr;
  TZVMediaSource* FAudioSource = nullptr;
  std::unique_ptr<TZVFFMpegEncode> FEncode VIDPACK_GUARDED_BY(FEncodeCriticalSection);
  // While DeinitMedia waits for it.
  TZVFFMpegEncode* FEnding VIDPACK_GUARDED_BY(FEncodeCriticalSection) = nullptr;
  TZVAudioInfo FInAudio VIDPACK_GUARDED_BY(FEncodeCriticalSection) = {44100, zvbps16, 1};
  bool FIsFirstFrameReceived VIDPACK_GUARDED_BY(FEncodeCriticalSection) = false;

  // Until the first picture has told its size (under VideoAutoSize) and the first sound its
  // format, the encoder is held and writes nothing; the file is then begun once more, still empty,
  // if they differ from what it was opened with.
  bool FSettled VIDPACK_GUARDED_BY(FEncodeCriticalSection) = false;
  bool FHeld VIDPACK_GUARDED_BY(FEncodeCriticalSection) = false;
  bool FPausedWhileHeld VIDPACK_GUARDED_BY(FEncodeCriticalSection) = false;
  bool FVideoKnown VIDPACK_GUARDED_BY(FEncodeCriticalSection) = false;
  bool FAudioKnown VIDPACK_GUARDED_BY(FEncodeCriticalSection) = false;
  int64_t FFirstDataTick VIDPACK_GUARDED_BY(FEncodeCriticalSection) = 0;
  TSize FOpenedSize VIDPACK_GUARDED_BY(FEncodeCriticalSection);
  TZVAudioInfo FOpenedAudio VIDPACK_GUARDED_BY(FEncodeCriticalSection);
};

}  // namespace vidpack
