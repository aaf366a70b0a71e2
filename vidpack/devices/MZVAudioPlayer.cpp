/*
 * Runs a playback engine behind the audio output and, on request, an encoder beside it. Each block
 * passes the host's event, the sound processing, the encoder and then the engine, in that order;
 * the engine exists only while the player is active. FEngineMutex covers both the use of these
 * objects and their exchange: new ones are built before it is taken, then put in place under it.
 * Buffer length and device index reach the engine when it is created, so their setters reopen an
 * active device.
 */
#include <vidpack/devices/MZVAudioFuncs.h>
#include <vidpack/devices/MZVAudioPlayer.h>
#include <vidpack/devices/Mzvwavfile.h>
#include <vidpack/engines/MZVFFMPEGObject.h>
#include <vidpack/engines/Mzvffmpegfuncs.h>
#include <vidpack/engines/Mzvffmpeglists.h>
#include <vidpack/engines/internal/MZVFFmpegSW.h>

#include <cmath>

namespace vidpack {

// --- TCustomZVAudioPlayer

TCustomZVAudioPlayer::~TCustomZVAudioPlayer() {
  BeginDestroy();
  // Virtual calls made from here stop at this class, so a descendant's DeinitDevice is not
  // reached. Descendants have to deactivate in their own destructors, as TZVAudioPlayer does.
  TCustomZVAudioPlayer::SetActive(false);
}

void TCustomZVAudioPlayer::SetActive(bool value) {
  // While loading, the value is stored without touching the device; Loaded opens it afterwards if
  // the flag is set.
  if (!IsDesigning() && !IsLoading() && value != Active()) DoSetActive(value);
  TCustomZVAudioOutput::SetActive(value);
}

void TCustomZVAudioPlayer::DoSetActive(bool value) {
  if (IsDesigning()) return;
  if (value) {
    InitDevice();
    return;
  }
  TCustomZVAudioOutput::SetActive(false);
  DeinitDevice();
}

void TCustomZVAudioPlayer::Loaded() {
  TCustomZVAudioOutput::Loaded();
  if (Active()) DoSetActive(true);
}

void TCustomZVAudioPlayer::Reset() {
  if (!Active()) return;
  SetActive(false);
  SetActive(true);
}

void TCustomZVAudioPlayer::SetBufferDuration(uint16_t value) {
  if (value == FBufferDuration) return;
  FBufferDuration = std::max<uint16_t>(value, 1);
  Reset();
}

void TCustomZVAudioPlayer::SetAudioOutputDeviceIndex(int value) {
  // With 3 devices, 7 becomes 2. With none, the bound is -1, which selects the default device.
  const int index = std::min(value, AudioOutputDeviceCount() - 1);
  FAudioOutputDeviceIndex = index < 0 ? -1 : index;
  Reset();
}

void TCustomZVAudioPlayer::SetLevel(int value) {
  AudioViewers().ForEach([&](IAudioViewer& viewer) {
    if (viewer.IsFullScreen()) viewer.GetViewerAudio(this, static_cast<uint16_t>(value));
  });
}

// --- TZVAudioPlayer

TZVAudioPlayer::TZVAudioPlayer(TComponent* owner) : TCustomZVAudioPlayer(owner) {}

TZVAudioPlayer::~TZVAudioPlayer() {
  BeginDestroy();
  SetActive(false);
  // Called directly rather than through Stop, so destruction does not raise OnStopRecording.
  DeinitAudioEncoding();
}

int TZVAudioPlayer::AudioOutputDeviceCount() const {
  return FAudioDeviceCollection.GetAudioDeviceCount();
}

std::string TZVAudioPlayer::AudioOutputDeviceList(int index) const {
  return FAudioDeviceCollection.GetAudioDeviceList(index);
}

bool TZVAudioPlayer::SetOutputVolume(uint16_t value) {
  return FAudioDeviceCollection.SetVolume(AudioOutputDeviceIndex(), value);
}

bool TZVAudioPlayer::GetOutputVolume(uint16_t& value) {
  return FAudioDeviceCollection.GetVolume(AudioOutputDeviceIndex(), value);
}

void TZVAudioPlayer::InitDevice() {
  auto engine = std::make_unique<TZVPlaySound>();
  engine->SetBufferDuration(FBufferDuration);
  engine->SetAudioDeviceId(GetAudioDeviceId(AudioOutputDeviceIndex()));
  // Sound of a local source is played soon after it was made, and never re-anchored.
  engine->SetAudioLatency(100);
  const TLockGuard lock(FEngineMutex);
  FAudioPlayer = std::move(engine);
}

void TZVAudioPlayer::DeinitDevice() {
  // Declared outside the locked scope, so that the engine is destroyed after the mutex is released
  // and its shutdown does not hold up blocks or queries.
  std::unique_ptr<TZVPlaySound> engine;
  {
    const TLockGuard lock(FEngineMutex);
    engine = std::move(FAudioPlayer);
  }
}

int64_t TZVAudioPlayer::GetPosition(const TGUID& guid, uint16_t audioIndex) const {
  const TLockGuard lock(FEngineMutex);
  return FAudioPlayer ? FAudioPlayer->GetPosition(guid, audioIndex) : -1;
}

void TZVAudioPlayer::ClearBuffer(const TGUID& guid) {
  const TLockGuard lock(FEngineMutex);
  if (FAudioPlayer) FAudioPlayer->ClearBuffer(guid);
}

void TZVAudioPlayer::DeleteGUID(const TGUID& guid, uint16_t audioIndex) {
  const TLockGuard lock(FEngineMutex);
  if (FAudioPlayer) FAudioPlayer->DeleteGUID(guid, audioIndex);
}

void TZVAudioPlayer::PlayAudio(TMemoryStream& stream, int& dataSize, const TGUID& guid,
                               uint16_t audioIndex, int64_t& startTime, uint32_t& duration,
                               int& samplesPerSec, TZVBitsPerSample& bitsPerSample, int& channels,
                               bool allowUpdateTime, bool allowDrop) {
  // The host's handler runs first and without the mutex; whatever it changes in the block or its
  // format is what the steps below work on.
  TCustomZVAudioOutput::PlayAudio(stream, dataSize, guid, audioIndex, startTime, duration,
                                  samplesPerSec, bitsPerSample, channels, allowUpdateTime,
                                  allowDrop);
  const TZVSoundProcessing processing = SoundProcessing();
  // A muted block ends here: the handler has seen it, but it is neither recorded nor played.
  if (processing.Mute) return;
  if (processing.NoiseReduction) {
    vidpack::NoiseReduction(stream, bitsPerSample, channels, samplesPerSec,
                            processing.NoiseReductionLevel);
  }
  if (processing.Pitch != 0) VoiceChange(stream, processing.Pitch, bitsPerSample, channels);
  if (processing.VolumeMultiplier > 1.0) {
    MulAmplitude(stream, processing.VolumeMultiplier, bitsPerSample, channels);
  }

  const TLockGuard lock(FEngineMutex);
  if (FFMpeg) EncodeBlock(stream, dataSize, samplesPerSec, bitsPerSample, channels);
  if (FAudioPlayer) {
    FAudioPlayer->PlayAudio(guid, audioIndex, stream, dataSize, startTime, duration, samplesPerSec,
                            bitsPerSample, channels, false, allowDrop);
  }
}

void TZVAudioPlayer::EncodeBlock(const TMemoryStream& stream, int dataSize, int samplesPerSec,
                                 TZVBitsPerSample bitsPerSample, int channels) {
  if (channels < 1 || samplesPerSec < 1) return;
  TZVMFFMPEG& media = *FFMpeg;
  const int frame = channels * GetBitsPerSample(bitsPerSample) / 8;
  int64_t size = std::clamp<int64_t>(dataSize, 0, stream.Size());
  // Cuts to whole frames: 16-bit stereo has 4 bytes a frame, so 1023 bytes become 1020.
  size -= size % frame;
  media.Lock();
  TZVAudioBufferArray planes{};
  int converted = 0;
  if (media.ConvertAudioStream(TByteView(stream.Memory()).first(static_cast<size_t>(size)), planes,
                               converted, GetFFmpegSampleFormat(bitsPerSample), samplesPerSec,
                               ChannelsToChannelLayout(channels), channels) &&
      converted > 0) {
    // FTrack is put in place under the same lock as FFMpeg, so it exists here. It gathers
    // converted samples until a full encoder buffer can be taken: with buffers of 1024, 2500
    // samples give two encoded frames, and 452 wait for the next block or for DeinitAudioEncoding.
    FTrack->AddAllDataFromBuffers(planes, converted);
    while (media.OutAudioBufferSizeForWriting > 0 &&
           FTrack->ExtractDataToBuffers(media.AudioEncodeGetOutputBuffers(),
                                        media.OutAudioBufferSizeForWriting)) {
      media.AudioEncodeFrame(0);
    }
  }
  media.Unlock();
}

bool TZVAudioPlayer::IsRecording() const {
  const TLockGuard lock(FEngineMutex);
  return FRecording && FFMpeg && !FFMpeg->ErrInit;
}

void TZVAudioPlayer::SetRecording(bool value) {
  if (value == FRecording) return;
  FRecording = value;
  UpdateFileInfo();
  // A start that leaves no working encoder is taken back at once. The WAV file made without FFmpeg
  // goes this way too, which is when its header is written. The nested call goes no deeper, since
  // FRecording is false by then.
  if (FRecording && !IsRecording()) SetRecording(false);
}

void TZVAudioPlayer::UpdateFileInfo() {
  if (IsDesigning()) return;
  DeinitAudioEncoding();
  if (FRecording) InitAudioEncoding();
}

void TZVAudioPlayer::Stop() {
  if (IsDesigning()) return;
  DeinitAudioEncoding();
  if (!FRecording) return;
  // Cleared before the event, so the handler already sees recording as off. SetRecording(false)
  // ends a recording without raising it.
  FRecording = false;
  OnStopRecording(this);
}

void TZVAudioPlayer::InitAudioEncoding() {
  SampleCount = 0;
  if (FUseFFMpeg && IsSupportedFFmpeg()) {
    auto media = std::make_unique<TZVMFFMPEG>(this);
    // The reduced number is stored, so EncodeChannels reports it from then on.
    FEncodeChannels = std::min(FEncodeChannels, zvFFMPEG == zvffmpeg_Ver1 ? 4 : 8);
    media->AudioEncodeInit(
        FOutputFileName, FEncodeBitrate, FEncodeSampleRate, FEncodeChannels, FEncodeSampleFormat,
        GetFFmpegAudioCodecID(FEncodeAudioCodec, FEncodeSampleFormat), FEncodeAudioCodecName);
    auto track = std::make_unique<TZVMTrack>(media->AudioEncodeGetOutputBufferCount());
    const TLockGuard lock(FEngineMutex);
    FFMpeg = std::move(media);
    FTrack = std::move(track);
    return;
  }
  if (FEncodeAudioCodec != zvacWAV) return;
  try {
    auto file = std::make_unique<TFileStream>(FOutputFileName, fmCreate);
    // Leaves room for the header, which DeinitAudioEncoding writes once the length is known.
    file->SetPosition(kWaveHeaderBytes);
    const TLockGuard lock(FEngineMutex);
    wF = std::move(file);
  } catch (const EStreamError&) {
  }
}

void TZVAudioPlayer::DeinitAudioEncoding() {
  std::unique_ptr<TZVMFFMPEG> media;
  std::unique_ptr<TZVMTrack> track;
  std::unique_ptr<TFileStream> file;
  {
    // Once these are moved out, PlayAudio finds no encoder, so the flush below can run without the
    // mutex.
    const TLockGuard lock(FEngineMutex);
    media = std::move(FFMpeg);
    track = std::move(FTrack);
    file = std::move(wF);
  }
  if (media) {
    media->Lock();
    // Samples short of a full buffer are still encoded. After a failed start this is skipped, but
    // AudioEncodeDeinit is called all the same.
    if (track && !media->ErrInit) {
      const int rest = track->DataSize();
      if (rest > 0 && track->ExtractDataToBuffers(media->AudioEncodeGetOutputBuffers(), rest)) {
        media->AudioEncodeFrame(rest);
      }
    }
    media->AudioEncodeDeinit();
    media->Unlock();
  }
  if (file && FEncodeAudioCodec == zvacWAV) {
    const int bits = GetBitsPerSample(FEncodeSampleFormat);
    const int64_t frameBits = int64_t{bits} * std::max(FEncodeChannels, 1);
    // Counts frames, not single samples: 16000 bytes of 16-bit stereo are 128000 bits, divided by
    // 32, so 4000.
    SampleCount = static_cast<int>((file->Position() - kWaveHeaderBytes) * 8 / frameBits);
    TWaveHeader header;
    TDataHeader data;
    try {
      CreateWaveHeader(SampleCount, FEncodeSampleRate, static_cast<int16_t>(bits),
                       static_cast<int16_t>(FEncodeChannels), header, data);
      file->SetPosition(0);
      WriteWaveHeader(*file, header, data);
    } catch (const Exception&) {
    }
  }
}

void TZVAudioPlayer::GetSampleRateList(TStrings& list) const {
  if (!IsSupportedFFmpeg()) return;
  TZVListItems rates;
  GetListOfAvailableSampleRates(FEncodeAudioCodec, FEncodeSampleFormat, rates);
  // The caller's entries are replaced, not extended, by the rates for the current codec and sample
  // format.
  list.clear();
  for (const TZVListItem& rate : rates) list.push_back(rate.Text);
}

}  // namespace vidpack
