// The bases of all sources. Frames and sound reach their consumers by registration: a consumer
// registers when its source property is set, and unregisters when that is cleared or either goes.
#pragma once

#include <vidpack/foundation/MZVConsumerList.h>
#include <vidpack/foundation/MZVConsumers.h>
#include <vidpack/foundation/MZVProxyProperty.h>
#include <vidpack/platform/Component.h>
#include <vidpack/platform/Export.h>

namespace vidpack {

// Registering appends, without looking for duplicates. Unregistering one that is not registered is
// an assertion failure; once it returns, no further call reaches the consumer.
class VIDPACK_EXPORT TZVMediaSource : public TComponent {
 public:
  using TComponent::TComponent;
  ~TZVMediaSource() override { BeginDestroy(); }

  void RegisterCamRecorder(IMediaRecorder* recorder) { FCamRecorders.Add(recorder); }
  void UnRegisterCamRecorder(IMediaRecorder* recorder) { FCamRecorders.Remove(recorder); }
  const TConsumerList<IMediaRecorder>& CamRecorders() const { return FCamRecorders; }

  // Held while a frame or a block is handed out, and while the lists change.
  TZVCriticalSection& DisplayLock() const { return FDisplayLock; }

 private:
  mutable TZVCriticalSection FDisplayLock;
  TConsumerList<IMediaRecorder> FCamRecorders{FDisplayLock};
};

class VIDPACK_EXPORT TZVVideoSource : public TZVMediaSource, public IProxyProperty {
 public:
  using TZVMediaSource::TZVMediaSource;
  ~TZVVideoSource() override { BeginDestroy(); }

  virtual void RegisterCamView(IVideoViewer* view) { FCamViews.Add(view); }
  virtual void UnRegisterCamView(IVideoViewer* view) { FCamViews.Remove(view); }
  virtual void RegisterCamSender(IMediaSender* sender) { FCamSenders.Add(sender); }
  virtual void UnRegisterCamSender(IMediaSender* sender) { FCamSenders.Remove(sender); }
  const TConsumerList<IVideoViewer>& CamViews() const { return FCamViews; }
  const TConsumerList<IMediaSender>& CamSenders() const { return FCamSenders; }

  // Stops the source.
  virtual void Abort() = 0;
  // Any thread: a stop is in progress.
  bool IsAborting() const { return FAborting; }
  // Any thread: pending network work is to be abandoned.
  bool IsAborted() const { return FAbort; }

  // 25 at first, and never below 0.0001.
  double FramePerSec() const { return FFramePerSec; }
  virtual void SetFramePerSec(double value);
  // Rounded, and at least 1.
  int FramePerSecInt() const;
  // Whether the rate differs from the default, and so is worth storing.
  bool StoredFramePerSec() const;

  // The stamp of the last frame handed out.
  virtual int FrameIndex() const { return 0; }
  virtual int64_t LastFrameTickCount() const { return 0; }

  virtual ICameraControl* CameraControl() const { return nullptr; }
  virtual void SetCameraControl(ICameraControl* /*value*/) {}

  void UpdateProxy() override {}

  // The class above the largest one that the size exceeds both ways.
  static TZVVideoResolution GetOptimalVideoResolution(int width, int height);

 protected:
  std::atomic<bool> FAborting = false;
  std::atomic<bool> FAbort = false;

 private:
  static constexpr double kDefaultFramePerSec = 25;

  std::atomic<double> FFramePerSec = kDefaultFramePerSec;
  TConsumerList<IVideoViewer> FCamViews{DisplayLock()};
  TConsumerList<IMediaSender> FCamSenders{DisplayLock()};
};

// The lowest frame rate; it keeps frame intervals finite.
inline constexpr double kLowestFramePerSec = 0.0001;

// The milliseconds from one frame to the next.
VIDPACK_EXPORT int FrameInterval(double framePerSec);

class VIDPACK_EXPORT TZVAudioSource : public TZVMediaSource {
 public:
  using TZVMediaSource::TZVMediaSource;
  ~TZVAudioSource() override { BeginDestroy(); }

  void RegisterCamSender(IMediaSender* sender) { FCamSenders.Add(sender); }
  void UnRegisterCamSender(IMediaSender* sender) { FCamSenders.Remove(sender); }
  void RegisterAudioViewer(IAudioViewer* viewer) { FAudioViewers.Add(viewer); }
  void UnRegisterAudioViewer(IAudioViewer* viewer) { FAudioViewers.Remove(viewer); }

  bool Active() const { return FActive; }
  virtual void SetActive(bool value) { FActive = value; }

  // 0 to 65535; 0 when the source has no volume.
  uint16_t Volume();
  void SetVolume(uint16_t value) { SetMicrophoneVolume(value); }

  // Shows a level on the meters.
  void SetLevel(int value);
  void SetLevelNoSound();

  // Hands the first `dataSize` bytes of `stream` to OnGetAudio, then to the senders, then to the
  // recorders, on the calling thread.
  virtual void OutputSound(TMemoryStream& stream, int& dataSize, const TGUID& guid,
                           int& samplesPerSec, TZVBitsPerSample& bitsPerSample, int& channels);

  // On the thread that delivers the sound. What it changes is what the consumers get.
  TZVAudioEvent OnGetAudio;

 protected:
  virtual void SetMicrophoneVolume(uint16_t /*value*/) {}
  virtual bool GetMicrophoneVolume(uint16_t& /*value*/) { return false; }

 private:
  TConsumerList<IMediaSender> FCamSenders{DisplayLock()};
  TConsumerList<IAudioViewer> FAudioViewers{DisplayLock()};
  std::atomic<bool> FActive = false;
};

// The base of the network sender, as far as the traffic meter needs it.
class VIDPACK_EXPORT TCustomZVSender : public TComponent {
 public:
  using TComponent::TComponent;
  ~TCustomZVSender() override { BeginDestroy(); }

  // Told of each block of bytes sent. It has one owner at a time.
  const TZVDataReadDebugEvent& DebugDataSend() const { return FDebugDataSend; }
  virtual void SetDebugDataSend(const TZVDataReadDebugEvent& value) { FDebugDataSend = value; }

 private:
  TZVDataReadDebugEvent FDebugDataSend;
};

}  // namespace vidpack
