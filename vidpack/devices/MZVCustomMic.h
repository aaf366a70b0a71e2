// The microphone component: PCM captured from a device, or read from a WAV file, runs through a
// fixed chain (noise gate, silence test, level, pitch, gain) and goes out to the source's
// consumers and its AudioOutput from a data thread of its own.
#pragma once

#include <vidpack/devices/MZVAudioFuncs.h>
#include <vidpack/devices/MZVAudioSourceEx.h>
#include <vidpack/foundation/MZVDataThread.h>
#include <vidpack/platform/Export.h>

#include <deque>
#include <memory>

namespace vidpack {

class VIDPACK_EXPORT TCustomZVMicrophone : public TZVAudioSourceWithOutput,
                                           public TZVSoundProcessingProperties {
 public:
  explicit TCustomZVMicrophone(TComponent* owner = nullptr);
  ~TCustomZVMicrophone() override;

  void SetActive(bool value) override;
  void Loaded() override;

  // Each change below reopens an active source.
  TZVSoundSourceType SourceType() const { return FSourceType; }
  void SetSourceType(TZVSoundSourceType value) { Change(FSourceType, value); }
  TZVSamplesPerSec SamplesPerSec() const { return FSamplesPerSec; }
  void SetSamplesPerSec(TZVSamplesPerSec value) { Change(FSamplesPerSec, value); }
  TZVBitsPerSample BitsPerSample() const { return FBitsPerSample; }
  void SetBitsPerSample(TZVBitsPerSample value) { Change(FBitsPerSample, value); }
  // Milliseconds of sound that a capture block is made from; at least 1.
  uint16_t BufferDuration() const { return FBufferDuration; }
  void SetBufferDuration(uint16_t value) { Change(FBufferDuration, std::max<uint16_t>(value, 1)); }
  // -1 for the default device; beyond the list it becomes the last device.
  int AudioInputDeviceIndex() const { return FAudioInputDeviceIndex; }
  void SetAudioInputDeviceIndex(int value);
  int AudioInputDeviceCount() const { return GetAudioInputDeviceCount(); }
  std::string AudioInputDeviceList(int index) const { return GetAudioInputDeviceList(index); }

  // The sound processing; each of its fields is also a property of its own. Mute captures on and
  // gives nothing out.
  void Assign(const TCustomZVMicrophone& source) { SetSoundProcessing(source.SoundProcessing()); }

  // Blocks whose average stays below this level, and whose samples stay this close to the
  // average, are silent; after two silent blocks no more go out until sound returns.
  uint8_t SoundMinLevel() const { return FSoundMinLevel; }
  void SetSoundMinLevel(uint8_t value) { FSoundMinLevel = value; }
  uint8_t SoundIgnoreInterval() const { return FSoundIgnoreInterval; }
  void SetSoundIgnoreInterval(uint8_t value) { FSoundIgnoreInterval = value; }

  // --- The WAV source, on a main-thread timer: one block per tick, paced by its length.
  const std::string& WavFileName() const { return FWavFileName; }
  void SetWavFileName(const std::string& value) { FWavFileName = value; }
  // Runs the gate, the silence test, pitch and gain on the file's sound, in blocks of a power
  // of two frames.
  bool WavUseOptions() const { return FWavUseOptions; }
  void SetWavUseOptions(bool value) { FWavUseOptions = value; }
  // Bytes read ahead; at least a second, at most the file; 0 for the whole file.
  int AudioBufferSize() const { return FAudioBufferSize; }
  void SetAudioBufferSize(int value);
  // Folds the channels into one.
  bool WavUseMonoChanneles() const { return FWavUseMonoChanneles; }
  void SetWavUseMonoChanneles(bool value) { FWavUseMonoChanneles = value; }
  bool WavRepeat() const { return FWavRepeat; }
  void SetWavRepeat(bool value) { FWavRepeat = value; }
  // Main thread.
  TZVOpenWavFileEvent OnOpenWavFile;
  TZVReadWavFileEvent OnReadWavFile;
  TZVCloseWavFileEvent OnCloseWavFile;

 protected:
  void StopThreads() override;
  // The device; the base has none.
  virtual bool InitMicrophone() { return false; }
  virtual void DeinitMicrophone() {}
  virtual void StartTimer(int /*intervalMs*/) {}
  virtual void StopTimer() {}
  virtual int GetAudioInputDeviceCount() const { return 0; }
  virtual std::string GetAudioInputDeviceList(int /*index*/) const { return {}; }

  void Reset();
  void DoSetActive(bool value);
  // One captured block, on the capture's thread.
  void CaptureBlock(TByteView bytes);
  // The noise gate, and the silence test that counts SilenceCount.
  void FilterBlock(TMemoryStream& block, const TZVSoundProcessing& processing,
                   TZVBitsPerSample bits, int channels, int rate);
  void GetAudio(TMemoryStream& block, const TGUID& guid, int channels, TZVBitsPerSample bits,
                int rate);

  // Read by the capture thread.
  std::atomic<int> SilenceCount = 0;

  // --- The WAV source
  bool OpenWavFile();
  void ReadWavFile();
  void CloseWavFile();

 private:
  template <class TField, class T>
  void Change(TField& field, T value) {
    if (field == value) return;
    field = value;
    Reset();
  }
  void ReadWavSamples(int count);
  void DoGetData(TMemoryStream& stream, int sourceSize);

  std::atomic<TZVSoundSourceType> FSourceType = zvsstMicrophone;
  std::atomic<TZVSamplesPerSec> FSamplesPerSec = zvsps8000;
  std::atomic<TZVBitsPerSample> FBitsPerSample = zvbps8;
  std::atomic<uint16_t> FBufferDuration = 1000;
  std::atomic<int> FAudioBufferSize = 81920;
  std::atomic<uint8_t> FSoundMinLevel = 10;
  std::atomic<uint8_t> FSoundIgnoreInterval = 5;
  std::atomic<int> FAudioInputDeviceIndex = -1;

  // The format goes with the bytes to the data thread, which may deliver after a restart.
  struct TSegment {
    TZVAudioInfo Format;
    TGUID GUID;
    int64_t Size = 0;
  };
  TMutex FSegmentMutex;
  std::deque<TSegment> FSegments VIDPACK_GUARDED_BY(FSegmentMutex);
  TZVDataThread FDataThread;

  // The WAV source; main thread.
  std::string FWavFileName;
  bool FWavUseOptions = false;
  bool FWavUseMonoChanneles = false;
  bool FWavRepeat = false;
  int WavSampleCount = 0;
  int WavSamplesPerSec = 0;
  int CurSample = 0;
  int16_t WavBitsPerSample = 0;
  int16_t WavChanneles = 0;
  std::unique_ptr<TFileStream> WavFile;
  int64_t WavFirstSample = 0;  // where the samples begin in the file
  TBytes WavData;
  bool WavOpen = false;
  int WavSampleSize = 0;
  int WavBufferSample = 0;
  int WavAccessSampleCount = 0;
  int WavReadSample = 0;
  int64_t WavNextTick = 0;  // when the next block is due
};

}  // namespace vidpack
