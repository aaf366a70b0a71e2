// The sender's video and sound: their settings, and what it does on its sources' threads.
#include <vidpack/foundation/Mzvformatinfo.h>
#include <vidpack/platform/internal/ScopeExit.h>
#include <vidpack/streaming/internal/MZVSenderEncoder.h>

namespace vidpack {
namespace {

// After a longer pause a frame's DiffTime is 0.
constexpr int64_t kLongestDiffTime = 2000;

using TLinks = std::vector<TZVMediaSourceLink>;

// Gives 0 for an unknown source too, so a result of 0 does not prove that the source is linked.
// Callers use the result as an index straight away, which needs a list of at least one link.
template <class TSource>
int IndexOf(const TLinks& links, TSource* TZVMediaSourceLink::*member, const TObject* source) {
  const auto found = std::ranges::find_if(
      links, [&](const TZVMediaSourceLink& link) { return link.*member == source; });
  return found == links.end() ? 0 : static_cast<int>(found - links.begin());
}

// An empty SourceGUID admits every GUID. Otherwise the texts are compared, so it has to be written
// just as GUIDToStringA writes it.
bool Admits(const TZVMediaSourceLink& link, const TGUID& guid) {
  return link.SourceGUID.empty() || link.SourceGUID == GUIDToStringA(guid);
}

// Guards against a size set by an event handler: for a stream of 10 bytes, 12 gives 10 and -1
// gives 0. The result points into the stream, which must outlive it.
TByteView FirstBytes(const TMemoryStream& stream, int count) {
  return TByteView(stream.Memory()).first(std::clamp<int64_t>(count, 0, stream.Size()));
}

TZVMotionSettings Motion(const TZVSenderCore& core) { return core.Encoder.Get().Motion; }

template <class T>
void StoreMotion(TZVSenderCore& core, T TZVMotionSettings::*setting, T value) {
  // Stored before the full frame is requested; the other way round, a frame coded in between could
  // use up the request with the old settings.
  core.Encoder.With([&](TZVEncoderSettings& settings) { settings.Motion.*setting = value; });
  core.Sender.NeedSendFullFrame();
}

}  // namespace

int TZVCamSender::FindVideoIndex(const TObject* source) const {
  return IndexOf(FCore->Sources.Get(), &TZVMediaSourceLink::VideoSource, source);
}

int TZVCamSender::FindAudioIndex(const TObject* source) const {
  return IndexOf(FCore->Sources.Get(), &TZVMediaSourceLink::AudioSource, source);
}

void TZVCamSender::SenderGetImage(TObject* sender, TZVMBitmap& frame, const TGUID& guid,
                                  uint16_t videoIndex) {
  if (IsDesigning() || !FCore->Sends(zvmtVideo) || frame.IsEmpty()) return;
  // One copy serves the whole call, so the index and the link it finds belong to the same list
  // even if the sources change meanwhile.
  const TLinks links = FCore->Sources.Get();
  const int index = IndexOf(links, &TZVMediaSourceLink::VideoSource, sender);
  if (!Admits(links[index], guid) || links[index].SourceVideoIndex != videoIndex) return;

  const int64_t now = GetTickCountSinceStart();
  // The sender has one LastVideoTime for all its sources, so with several of them this is the time
  // since the last frame of any. A pause of 40 ms is passed on as 40, one of 2500 ms as 0.
  const int64_t pause = now - FCore->LastVideoTime.exchange(now);
  TZVMBitmap picture =
      ScaleToResolution(frame, links[0].VideoSource ? VideoResolution() : zvDefault);
  TZVFrameTimes times = {now, pause > kLongestDiffTime ? 0 : std::max<int64_t>(pause, 0)};
  TZVWaitingFrames::TSlot& slot = FCore->WaitingFrames->For(index);
  // Held to the end, also while this thread codes, so the send thread cannot take a frame from
  // this slot at the same time.
  const TLockGuard lock(slot.Mutex);
  if (const auto transport = FCore->Transport.Get();
      slot.IsSendThreadCoding || (transport && !transport->CanTake(kDataVideo, index))) {
    // The send thread codes it when it is free, unless a newer frame comes first.
    if (slot.Frame) times.DiffTime = 0;
    // The consumers get the scaled picture here as well, though not blurred, since it has not been
    // coded yet.
    if (picture.ClientRect() != frame.ClientRect()) frame = picture;
    // At most one frame waits per slot. One that pushes out an older frame has its DiffTime set to
    // 0, because the frame it was measured from is never sent.
    slot.Frame = {std::move(picture), times};
    return;
  }
  // A frame still waiting is older than this one and would otherwise go out after it.
  slot.Frame.reset();
  // The consumers after this one get the picture scaled and blurred as it was sent.
  frame = FCore->EncodeVideo(index, std::move(picture), times);
}

TZVMBitmap TZVSenderCore::EncodeVideo(uint16_t mediaIndex, TZVMBitmap picture,
                                      const TZVFrameTimes& times) {
  TZVSendItem item = MakeItem(kDataVideo, mediaIndex);
  // Lets OnEncodeVideo change the coded bytes. They are moved into a stream and back rather than
  // copied, and cut to the size the handler leaves, as far as the stream reaches.
  const auto rewrite = [&](TBytes& image, uint8_t imageType) {
    if (!Sender.OnEncodeVideo) return;
    TMemoryStream stream(std::move(image));
    int size = static_cast<int>(stream.Size());
    Sender.OnEncodeVideo(&Sender, stream, size, mediaIndex, imageType);
    stream.SetSize(std::ssize(FirstBytes(stream, size)));
    image = std::move(stream.Memory());
  };
  // Moves the item away, so it works once per job; Encode sends at most one payload for a frame.
  const auto send = [&](TBytes payload, TZVEncodingType encoding) {
    item.Payload = std::move(payload);
    item.Info.VideoInfo.Encoding = encoding;
    return HandOver(std::move(item));
  };
  // Takes a copy of the settings, so a setter called meanwhile affects the next frame, not this
  // one.
  TZVEncodeJob job = {std::move(picture), Encoder.Get(), times, rewrite, send};
  ImageInfos->GetImageInfo(item.GUIDFrom, mediaIndex)->Encode(job);
  return std::move(job.Frame);
}

// The source's thread is not held up meanwhile: what it hands over waits for the next turn.
void TZVSenderCore::SendWaitingFrame(uint16_t mediaIndex) {
  TZVWaitingFrames::TSlot& slot = WaitingFrames->For(mediaIndex);
  TUniqueLock lock(slot.Mutex);
  // Nothing to do, or another call is already coding for this slot.
  if (!slot.Frame || slot.IsSendThreadCoding) return;
  TZVWaitingFrames::TFrame waiting = std::move(*slot.Frame);
  // Moving the frame out does not empty the optional; without the reset the slot would still seem
  // to hold one.
  slot.Frame.reset();
  if (Sender.IsDesigning() || !Sends(zvmtVideo)) return;
  // Set before the lock is released, so SenderGetImage sees it and leaves its frame in the slot
  // instead of coding alongside.
  slot.IsSendThreadCoding = true;
  lock.unlock();
  // Clears the mark even if coding throws; otherwise each later frame of this slot would wait for
  // good. It takes the lock itself, so it must run with the lock released.
  const TScopeExit done([&slot] {
    const TLockGuard relock(slot.Mutex);
    slot.IsSendThreadCoding = false;
  });
  EncodeVideo(mediaIndex, std::move(waiting.Picture), waiting.Times);
}

void TZVCamSender::SenderGetAudio(TObject* sender, const TZVAudioBlock& block) {
  if (IsDesigning() || !FCore->Sends(zvmtAudio)) return;
  const TLinks links = FCore->Sources.Get();
  const int index = IndexOf(links, &TZVMediaSourceLink::AudioSource, sender);
  if (!Admits(links[index], block.GUID) || links[index].SourceAudioIndex != block.AudioIndex)
    return;

  TZVSendItem item = FCore->MakeItem(kDataAudio, index);
  // These names refer to the fields inside the item, so a format changed by the OnEncodeAudio
  // handler is the one that gets sent.
  auto& [rate, bits, channels] = item.Info.AudioInfo = block.Format;
  TZVSoundBlock sound = {
      block.StartTime, static_cast<uint32_t>(GetTrackMSec(block.Data.size(), rate, bits, channels)),
      block.Data};
  // Declared outside the branch because Samples points into it until MakeSoundBlock has run.
  TMemoryStream rewritten;
  if (OnEncodeAudio) {
    rewritten.Append(block.Data);
    int size = static_cast<int>(rewritten.Size());
    OnEncodeAudio(this, rewritten, size, index, sound.StartTime, sound.Duration, rate, bits,
                  channels);
    sound.Samples = FirstBytes(rewritten, size);
  }
  item.Payload = MakeSoundBlock(sound);
  // The result is not looked at: a sound block that is refused is not tried again.
  FCore->HandOver(std::move(item));
}

TZVVideoResolution TZVCamSender::VideoResolution() const { return FCore->VideoResolution; }
void TZVCamSender::SetVideoResolution(TZVVideoResolution value) { FCore->VideoResolution = value; }

void TZVCamSender::NeedSendFullFrame() { FCore->ImageInfos->SetNeedSendFullFrame(); }

// Reaches only the encoders whose stored GUID equals this one; NeedSendFullFrame reaches them all.
void TZVCamSender::NeedSendFullFrameByGUID(const std::string& guid) {
  FCore->ImageInfos->SetNeedSendFullFrame(StringToGUIDA(guid));
}

TZVEncodingType TZVCamSender::Encoding() const { return FCore->Encoder.Get().Encoding; }
int TZVCamSender::CompressionQuality() const { return FCore->Encoder.Get().CompressionQuality; }
uint32_t TZVCamSender::FullFrameInterval() const { return FCore->Encoder.Get().FullFrameInterval; }
uint16_t TZVCamSender::FrameDifferenceInterval() const {
  return FCore->Encoder.Get().FrameDifferenceInterval;
}
bool TZVCamSender::FilterBlur() const { return FCore->Encoder.Get().FilterBlur; }

void TZVCamSender::SetEncoding(TZVEncodingType value) {
  FCore->Encoder.With([&](TZVEncoderSettings& settings) { settings.Encoding = value; });
  NeedSendFullFrame();
}

// Needs no full frame, since each coded image can have its own quality. It applies from the next
// frame on.
void TZVCamSender::SetCompressionQuality(int value) {
  FCore->Encoder.With([&](TZVEncoderSettings& settings) { settings.CompressionQuality = value; });
}

void TZVCamSender::SetFullFrameInterval(uint32_t value) {
  FCore->Encoder.With([&](TZVEncoderSettings& settings) { settings.FullFrameInterval = value; });
}

void TZVCamSender::SetFrameDifferenceInterval(uint16_t value) {
  FCore->Encoder.With(
      [&](TZVEncoderSettings& settings) { settings.FrameDifferenceInterval = value; });
  // FRealSendBt is kept up to date block by block only while differences are on, so after a switch
  // a key frame has to fill it before a difference can build on it.
  NeedSendFullFrame();
}

// Takes effect with the next frame, and only for the change encodings, since Encode does not blur
// for the others.
void TZVCamSender::SetFilterBlur(bool value) {
  FCore->Encoder.With([&](TZVEncoderSettings& settings) { settings.FilterBlur = value; });
}

void TZVCamSender::SetMinChangeAreaSize(int value) {
  StoreMotion(*FCore, &TZVMotionSettings::MinChangeAreaSize, value);
}

void TZVCamSender::SetMaxChangeAreaCount(int value) {
  StoreMotion(*FCore, &TZVMotionSettings::MaxChangeAreaCount, value);
}

int TZVCamSender::MinChangeAreaSize() const { return Motion(*FCore).MinChangeAreaSize; }
int TZVCamSender::MaxChangeAreaCount() const { return Motion(*FCore).MaxChangeAreaCount; }
int TZVCamSender::PixelColorThreshold() const { return Motion(*FCore).PixelColorThreshold; }
int TZVCamSender::PixelColorThresholdR() const { return Motion(*FCore).PixelColorThresholdR; }
int TZVCamSender::PixelColorThresholdG() const { return Motion(*FCore).PixelColorThresholdG; }
int TZVCamSender::PixelColorThresholdB() const { return Motion(*FCore).PixelColorThresholdB; }
TZVBoundsTestMode TZVCamSender::TestMode() const { return Motion(*FCore).TestMode; }

TZVChangedAreaProcessingMode TZVCamSender::ChangedAreaProcessingMode() const {
  return Motion(*FCore).ChangedAreaProcessingMode;
}

void TZVCamSender::SetChangedAreaProcessingMode(TZVChangedAreaProcessingMode value) {
  // Setting the same value again costs nothing here, while the other motion setters request a full
  // frame each time.
  if (value == ChangedAreaProcessingMode()) return;
  StoreMotion(*FCore, &TZVMotionSettings::ChangedAreaProcessingMode, value);
}

void TZVCamSender::SetPixelColorThreshold(int value) {
  StoreMotion(*FCore, &TZVMotionSettings::PixelColorThreshold, value);
}

void TZVCamSender::SetPixelColorThresholdR(int value) {
  StoreMotion(*FCore, &TZVMotionSettings::PixelColorThresholdR, value);
}

void TZVCamSender::SetPixelColorThresholdG(int value) {
  StoreMotion(*FCore, &TZVMotionSettings::PixelColorThresholdG, value);
}

void TZVCamSender::SetPixelColorThresholdB(int value) {
  StoreMotion(*FCore, &TZVMotionSettings::PixelColorThresholdB, value);
}

// The full frame requested here waits as long as a test mode is on. After the return to zvstmNone
// it replaces the mask that receivers were shown.
void TZVCamSender::SetTestMode(TZVBoundsTestMode value) {
  StoreMotion(*FCore, &TZVMotionSettings::TestMode, value);
}

}  // namespace vidpack
