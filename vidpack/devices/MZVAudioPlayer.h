// Plays the blocks of any number of sources on one output device, after an optional noise gate,
// pitch change and gain, and can record what it plays.
#pragma once

#include <vidpack/devices/MZVAudioFuncs.h>
#include <vidpack/devices/MZVAudioOutput.h>
#include <vidpack/devices/MZVSound.h>
#include <vidpack/foundation/MZVTrack.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/Text.h>

namespace vidpack {

class TZVMFFMPEG;

class VIDPACK_EXPORT TCustomZVAudioPlayer : public TCustomZVAudioOutput,
                                            public TZVSoundProcessingProperties {
 public:
  explicit TCustomZVAudioPlayer(TComponent* owner = nullptr) : TCustomZVAudioOutput(owner) {}
  ~TCustomZVAudioPlayer() override;

  void SetActive(bool value) override;
  void Loaded() override;
  // Opens the device again, when active.
  void Reset();

  // The sound processing; each of its fields is also a property of its own.
  void Assign(const TCustomZVAudioPlayer& source) { SetSoundProcessing(source.SoundProcessing()); }

  // Milliseconds in each piece handed to the device; at least 1.
  uint16_t BufferDuration() const { return FBufferDuration; }
  void SetBufferDuration(uint16_t value);
  // -1 for the default device; beyond the list it becomes the last device.
  int AudioOutputDeviceIndex() const { return FAudioOutputDeviceIndex; }
  void SetAudioOutputDeviceIndex(int value);
  virtual int AudioOutputDeviceCount() const { return 0; }
  virtual std::string AudioOutputDeviceList(int /*index*/) const { return {}; }

 protected:
  virtual void DoSetActive(bool value);
  virtual void InitDevice() {}
  virtual void DeinitDevice() {}
  virtual uint16_t GetAudioDeviceId(int audioDeviceIndex) const = 0;
  // Reaches the meters that are shown full screen.
  void SetLevel(int value);

  std::atomic<uint16_t> FBufferDuration = 1000;
  std::atomic<int> FAudioOutputDeviceIndex = -1;
};

class VIDPACK_EXPORT TZVAudioPlayer : public TCustomZVAudioPlayer {
 public:
  explicit TZVAudioPlayer(TComponent* owner = nullptr);
  ~TZVAudioPlayer() override;

  int AudioOutputDeviceCount() const override;
  std::string AudioOutputDeviceList(int index) const override;

  void PlayAudio(TMemoryStream& stream, int& dataSize, const TGUID& guid, uint16_t audioIndex,
                 int64_t& startTime, uint32_t& duration, int& samplesPerSec,
                 TZVBitsPerSample& bitsPerSample, int& channels, bool allowUpdateTime,
                 bool allowDrop) override;
  void ClearBuffer(const TGUID& guid) override;
  void DeleteGUID(const TGUID& guid, uint16_t audioIndex) override;
  // Frames that the source's device has played; -1 when inactive or unknown.
  int64_t GetPosition(const TGUID& guid, uint16_t audioIndex) const;

  // Recording what it plays: through FFmpeg into any format it knows, or, without it, an empty
  // WAV file. Each setter below ends a running recording when its value changes.
  bool Recording() const { return FRecording; }
  void SetRecording(bool value);
  bool IsRecording() const;
  // Ends the recording and raises OnStopRecording when one was on.
  void Stop();
  const std::string& OutputFileName() const { return FOutputFileName; }
  void SetOutputFileName(const std::string& value) { Change(FOutputFileName, value); }
  bool UseFFMpeg() const { return FUseFFMpeg; }
  void SetUseFFMpeg(bool value) { Change(FUseFFMpeg, value); }
  int EncodeBitrate() const { return FEncodeBitrate; }
  void SetEncodeBitrate(int value) { Change(FEncodeBitrate, value); }
  int EncodeSampleRate() const { return FEncodeSampleRate; }
  void SetEncodeSampleRate(int value) { Change(FEncodeSampleRate, value); }
  int EncodeChannels() const { return FEncodeChannels; }
  void SetEncodeChannels(int value) { Change(FEncodeChannels, value); }
  TZVAudioCodec EncodeAudioCodec() const { return FEncodeAudioCodec; }
  void SetEncodeAudioCodec(TZVAudioCodec value) { Change(FEncodeAudioCodec, value); }
  const std::string& EncodeAudioCodecName() const { return FEncodeAudioCodecName; }
  void SetEncodeAudioCodecName(const std::string& value) { Change(FEncodeAudioCodecName, value); }
  TZVSampleFormat EncodeSampleFormat() const { return FEncodeSampleFormat; }
  void SetEncodeSampleFormat(TZVSampleFormat value) { Change(FEncodeSampleFormat, value); }
  // The rates that the encoder takes; left as it is without FFmpeg.
  void GetSampleRateList(TStrings& list) const;

  // Main thread.
  TNotifyEvent OnStopRecording;

 protected:
  void InitDevice() override;
  void DeinitDevice() override;
  uint16_t GetAudioDeviceId(int audioDeviceIndex) const override {
    return TZVAudioDeviceCollection::GetAudioDeviceIdForAPI(audioDeviceIndex);
  }
  bool SetOutputVolume(uint16_t value) override;
  bool GetOutputVolume(uint16_t& value) override;

 private:
  template <class T>
  void Change(T& field, const T& value) {
    if (field == value) return;
    field = value;
    Stop();
  }
  void UpdateFileInfo();
  void InitAudioEncoding();
  void DeinitAudioEncoding();
  void EncodeBlock(const TMemoryStream& stream, int dataSize, int samplesPerSec,
                   TZVBitsPerSample bitsPerSample, int channels) VIDPACK_REQUIRES(FEngineMutex);

  TZVAudioDeviceCollection FAudioDeviceCollection{afRender};

  // Guards the engine and the encoder against being freed while a block uses them.
  mutable TMutex FEngineMutex;
  std::unique_ptr<TZVPlaySound> FAudioPlayer VIDPACK_GUARDED_BY(FEngineMutex);
  std::unique_ptr<TZVMFFMPEG> FFMpeg VIDPACK_GUARDED_BY(FEngineMutex);
  std::unique_ptr<TZVMTrack> FTrack VIDPACK_GUARDED_BY(FEngineMutex);
  std::unique_ptr<TFileStream> wF VIDPACK_GUARDED_BY(FEngineMutex);

  std::string FOutputFileName;
  bool FUseFFMpeg = true;
  std::atomic<bool> FRecording = false;
  int FEncodeBitrate = 64000;
  int FEncodeSampleRate = 8000;
  int FEncodeChannels = 1;
  TZVAudioCodec FEncodeAudioCodec = zvacWAV;
  std::string FEncodeAudioCodecName;
  TZVSampleFormat FEncodeSampleFormat = zvsf8;
  int SampleCount = 0;
};

}  // namespace vidpack
