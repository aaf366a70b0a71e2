/*
 * Filters and measures captured blocks, queues them and gives them out from a data thread.
 * CaptureBlock and GetAudio are the producing side, DoGetData the consuming one; the bytes travel
 * through FDataThread while FSegments keeps the format, GUID and size of each block in the same
 * order. SetActive opens or closes the device or the WAV file through DoSetActive, and Reset does
 * both in turn so that a changed setting takes effect.
 */
#include <vidpack/devices/MZVAudioFuncs.h>
#include <vidpack/devices/MZVCustomMic.h>

#include <cmath>

namespace vidpack {

TCustomZVMicrophone::TCustomZVMicrophone(TComponent* owner)
    : TZVAudioSourceWithOutput(owner), TZVSoundProcessingProperties({.NoiseReduction = true}) {
  FDataThread.OnGetData = [this](TObject*, TMemoryStream& stream, int sourceSize) {
    DoGetData(stream, sourceSize);
  };
}

TCustomZVMicrophone::~TCustomZVMicrophone() { BeginDestroy(); }

void TCustomZVMicrophone::StopThreads() {
  // Each derived class has closed its device; what is pending goes nowhere now.
  FDataThread.Abort();
  FDataThread.WaitFinish(true);
  TZVAudioSourceWithOutput::StopThreads();
}

void TCustomZVMicrophone::SetActive(bool value) {
  SilenceCount = 0;
  // While designing or loading, the value goes to the base alone; Loaded opens the source later if
  // it is active by then.
  if (IsDesigning() || IsLoading() || value == Active()) {
    TZVAudioSourceWithOutput::SetActive(value);
    return;
  }
  DoSetActive(value);
}

void TCustomZVMicrophone::Loaded() {
  TZVAudioSourceWithOutput::Loaded();
  if (Active()) DoSetActive(true);
}

void TCustomZVMicrophone::DoSetActive(bool value) {
  if (IsDesigning()) return;
  if (value) {
    const bool opened = SourceType() == zvsstMicrophone ? InitMicrophone() : OpenWavFile();
    // A source that failed to open leaves the component inactive, and the data thread is not
    // started for it.
    TZVAudioSourceWithOutput::SetActive(opened);
    if (opened) FDataThread.Run();
    return;
  }
  // Cleared first, so that what the device gives back while it stops goes nowhere.
  TZVAudioSourceWithOutput::SetActive(false);
  if (SourceType() == zvsstMicrophone) {
    DeinitMicrophone();
  } else {
    CloseWavFile();
  }
}

void TCustomZVMicrophone::Reset() {
  if (!Active()) return;
  SetActive(false);
  SetActive(true);
}

void TCustomZVMicrophone::SetAudioInputDeviceIndex(int value) {
  // With three devices a request for 7 becomes 2; with none the limit is -1, which selects the
  // default device.
  const int index = std::min(value, GetAudioInputDeviceCount() - 1);
  FAudioInputDeviceIndex = index < 0 ? -1 : index;
  Reset();
}

void TCustomZVMicrophone::SetAudioBufferSize(int value) {
  if (value == FAudioBufferSize) return;
  FAudioBufferSize = std::max(value, 0);
  if (Active() && SourceType() == zvsstWav) Reset();
}

void TCustomZVMicrophone::FilterBlock(TMemoryStream& block, const TZVSoundProcessing& processing,
                                      TZVBitsPerSample bits, int channels, int rate) {
  if (processing.NoiseReduction) {
    vidpack::NoiseReduction(block, bits, channels, rate, processing.NoiseReductionLevel);
  }
  // With both limits at 0 the test is off: Silence is not called, and each block counts as sound.
  const bool isSound = (SoundMinLevel() == 0 && SoundIgnoreInterval() == 0) ||
                       !Silence(block, SoundMinLevel(), SoundIgnoreInterval(), bits, channels);
  SilenceCount = isSound ? 0 : SilenceCount + 1;
}

void TCustomZVMicrophone::CaptureBlock(TByteView bytes) {
  if (!Active() || IsDestroying()) return;
  // One copy serves the whole block, so a setting changed meanwhile applies from the next block
  // on.
  const TZVSoundProcessing processing = SoundProcessing();
  if (processing.Mute) return;
  const TZVBitsPerSample bits = BitsPerSample();
  const int rate = GetSamplesPerSec(SamplesPerSec());
  constexpr int kChannels = 1;
  TMemoryStream block(bytes);
  FilterBlock(block, processing, bits, kChannels, rate);
  // Measured after the noise gate but before pitch and gain, and also for blocks held back below,
  // so the level still follows the input during silence.
  SetLevel(GetSoundLevel(block.Memory(), bits) + kSilenceLevel);
  // The two silent blocks after sound still go, so that it fades out whole.
  if (SilenceCount >= 3) return;
  if (processing.Pitch != 0) VoiceChange(block, processing.Pitch, bits, kChannels);
  if (processing.VolumeMultiplier > 1.0) {
    MulAmplitude(block, processing.VolumeMultiplier, bits, kChannels);
  }
  GetAudio(block, TGUID(), kChannels, bits, rate);
}

void TCustomZVMicrophone::GetAudio(TMemoryStream& block, const TGUID& guid, int channels,
                                   TZVBitsPerSample bits, int rate) {
  // Held over both steps, so that segments and bytes are queued in the same order even with
  // several callers.
  const TLockGuard lock(FSegmentMutex);
  FSegments.push_back({{rate, bits, channels}, guid, block.Size()});
  FDataThread.CopyFromBuffer(block.Memory());
}

// The bytes of several blocks come at once; each run of one format goes out as one block.
void TCustomZVMicrophone::DoGetData(TMemoryStream& stream, int sourceSize) {
  int64_t offset = 0;
  while (offset < sourceSize) {
    TSegment run;
    {
      const TLockGuard lock(FSegmentMutex);
      if (FSegments.empty()) return;
      run = FSegments.front();
      run.Size = 0;
      // Two queued blocks of 800 bytes in one format, with a sourceSize of 1000, give a run of 800
      // + 200; the first segment is popped and the second keeps 600 for the next call.
      while (!FSegments.empty() && offset + run.Size < sourceSize &&
             FSegments.front().Format == run.Format && FSegments.front().GUID == run.GUID) {
        TSegment& front = FSegments.front();
        const int64_t taken = std::min(front.Size, sourceSize - offset - run.Size);
        run.Size += taken;
        front.Size -= taken;
        if (front.Size == 0) FSegments.pop_front();
      }
    }
    // Copied and delivered outside the lock, so a slow consumer does not hold up GetAudio.
    TMemoryStream block(TByteView(stream.Memory())
                            .subspan(static_cast<size_t>(offset), static_cast<size_t>(run.Size)));
    offset += run.Size;
    int size = static_cast<int>(run.Size);
    OutputSound(block, size, run.GUID, run.Format.SamplesPerSec, run.Format.BitsPerSample,
                run.Format.Channels);
  }
}

}  // namespace vidpack
