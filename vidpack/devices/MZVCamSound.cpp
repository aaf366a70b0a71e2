/*
 * Feeds the sound decoded by a camera's FFmpeg objects into the audio source under one GUID, and
 * reports the play position back to them. InitFFmpegObject installs callbacks that capture this
 * object, so SetCamera stops the old camera and waits for its stream before it unlinks. The same
 * GUID labels the blocks that go out, removes them from the output after an abort and looks up the
 * position.
 */
#include <vidpack/devices/MZVAudioFuncs.h>
#include <vidpack/devices/MZVAudioPlayer.h>
#include <vidpack/devices/MZVCamSound.h>
#include <vidpack/engines/MZVFFMPEGObject.h>

namespace vidpack {

TZVCamSound::TZVCamSound(TComponent* owner)
    : TZVAudioSourceWithOutput(owner), FGUIDValue(CreateGUID()) {}

TZVCamSound::~TZVCamSound() {
  BeginDestroy();
  SetCamera(nullptr);
}

std::string TZVCamSound::GUID() const { return GUIDToStringA(FGUIDValue); }

void TZVCamSound::SetGUID(const std::string& value) { FGUIDValue = StringToGUIDA(value); }

void TZVCamSound::SetCamera(ICamSoundHost* value) {
  if (value == FCamera) return;
  if (ICamSoundHost* old = FCamera) {
    RemoveFreeNotification(&old->CamSoundHostComponent());
    old->Abort();
    old->WaitForVideoStream();
    old->SetCamSound(nullptr);
    FCamera = nullptr;
  }
  SetLevelNoSound();
  if (!value) return;
  // This throws when the camera already has another sound. FCamera is set only afterwards, so a
  // refused camera leaves this object unlinked.
  value->SetCamSound(this);
  FCamera = value;
  FreeNotification(&value->CamSoundHostComponent());
}

void TZVCamSound::Notification(TComponent* component) {
  TZVAudioSourceWithOutput::Notification(component);
  // A camera that goes has stopped its threads, and forgets this sound itself.
  if (FCamera && component == &FCamera->CamSoundHostComponent()) FCamera = nullptr;
}

void TZVCamSound::SetAudioOutput(TCustomZVAudioOutput* value) {
  // Without an old output there is none to drain, so a first output can be linked while the camera
  // runs.
  if (AudioOutput() && FCamera) {
    FCamera->Abort();
    FCamera->WaitForVideoStream();
  }
  TZVAudioSourceWithOutput::SetAudioOutput(value);
}

void TZVCamSound::InitFFmpegObject(TZVMFFMPEG& media) {
  media.OnGetAudioStreamIndex = OnGetAudioStreamIndex;
  media.OnGetAudio = [this](TObject*, TMemoryStream& stream, int& dataSize, uint16_t, int64_t&,
                            uint32_t&, int& samplesPerSec, TZVBitsPerSample& bitsPerSample,
                            int& channels) {
    DoGetAudio(stream, dataSize, samplesPerSec, bitsPerSample, channels);
  };
  media.OnAborted = [this](TObject*) { DoAborted(); };
  media.OnGetAudioPlayPositon = [this](TObject*, int64_t& position) { position = GetPosition(); };
}

void TZVCamSound::DoGetAudio(TMemoryStream& stream, int& dataSize, int& samplesPerSec,
                             TZVBitsPerSample& bitsPerSample, int& channels) {
  // Bounds the measured part to what the stream holds: a dataSize of 5000 over 4096 bytes measures
  // 4096, a negative one measures nothing.
  const size_t size = std::clamp<int64_t>(dataSize, 0, stream.Size());
  SetLevel(GetSoundLevel(TByteView(stream.Memory()).first(size), bitsPerSample) + kSilenceLevel);
  OutputSound(stream, dataSize, FGUIDValue, samplesPerSec, bitsPerSample, channels);
}

void TZVCamSound::DoAborted() {
  if (TCustomZVAudioOutput* output = AudioOutput()) output->DeleteGUID(FGUIDValue, 0);
}

int64_t TZVCamSound::GetPosition() const {
  const auto* player = dynamic_cast<const TZVAudioPlayer*>(AudioOutput());
  return player ? player->GetPosition(FGUIDValue, 0) : -1;
}

}  // namespace vidpack
