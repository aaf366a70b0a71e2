// The writing half of TZVMFFMPEG: one file with its encoders.
#include <vidpack/engines/MZVFFMPEGObject.h>
#include <vidpack/engines/MZVFFmpegFailure.h>
#include <vidpack/engines/Mzvffmpegfuncs.h>
#include <vidpack/engines/internal/MZVFFMPEGCore.h>
#include <vidpack/engines/internal/MZVFFmpegConvert.h>
#include <vidpack/engines/internal/MzvffmpegEntries.h>

namespace vidpack {
namespace {

// The frame size for encoders that take any number of samples, as PCM does. At 44100 Hz, 10000
// samples last about 227 ms.
constexpr int kVariableFrameSamples = 10000;
constexpr int kRoundUp = 3;
constexpr int kRateDistortionDecision = 2;

// FFmpeg reports failure as a negative number. Zero and above pass, so this also suits calls that
// return a count.
void Check(int result, TZVFFMError code) {
  if (result < 0) throw EFFmpegFailure{code, {av::av_err2str(result)}};
}

// The name goes first, and one that FFmpeg does not know falls back to the id without an error.
// The type is checked because a name can belong to an encoder of the other kind, such as a sound
// encoder given for the picture.
const AVCodec* FindEncoder(TAVMediaType type, const std::string& name, int id) {
  const AVCodec* codec = name.empty() ? nullptr : av::avcodec_find_encoder_by_name(name.c_str());
  if (!codec) codec = av::avcodec_find_encoder(id);
  if (!codec) throw EFFmpegFailure{zvffeNoEncoder, {av::avcodec_get_name(id)}};
  if (VIDPACK_AV(codec, type) != type) throw EFFmpegFailure{zvffeWrongCodecType};
  return codec;
}

}  // namespace

// Every step throws EFFmpegFailure when it fails.
class TFFmpegOutput {
 public:
  explicit TFFmpegOutput(TZVMFFMPEGCore& core) : FCore(core), FMedia(core.Media) {}
  ~TFFmpegOutput();

  // --- Opening, in this order
  const AVOutputFormat* ChooseFormat(const std::string& fileName, const char* fallback);
  void AddVideo(int codecId);
  void AddSound(const std::string& codecName, int codecId);
  void PreparePulling();
  void OpenAVFileForEncoding(const std::string& fileName);

  void WritePicture();
  // Encodes what OnNextAudioFragment has ready.
  void PullSound(bool allowIncomplete);
  // Converts into planes of its own; false when that fails.
  bool ConvertSound(TByteView input, const TSoundFormat& format, TZVAudioBufferArray& planes,
                    int& size);
  // The planes of the encoder's next frame, and encoding what was put there.
  TZVAudioBufferArray SoundPlanes();
  void WriteSound(int sampleCount);
  const TSoundFormat& SoundFormat() const { return FSoundFormat; }
  // Where this file's stamps stand.
  TZVMFFMPEGCore::TStamps& Stamps() { return FStamps; }

  // --- Closing
  void FinishVideo() { Encode(*FVideo, nullptr); }
  void FinishSound();
  void CloseFile();

 private:
  // Needs FFile, so it can be used only once ChooseFormat has succeeded.
  bool HasFlag(int flag) const { return VIDPACK_AV(VIDPACK_AV(FFile, oformat), flags) & flag; }
  std::unique_ptr<TStreamCodec> AddStream(const AVCodec* codec, int ticksPerSecond, int bitrate);
  void NegotiateSound(const AVCodec* codec);
  void ConvertPicture(const TZVMBitmap& picture);
  void Resample(const uint8_t* const* source, int count);
  void Encode(TStreamCodec& encoder, const AVFrame* frame);

  TZVMFFMPEGCore& FCore;
  TZVMFFMPEG& FMedia;
  // Owned, and freed by the destructor together with its streams.
  AVFormatContext* FFile = nullptr;
  // ChooseFormat checks that this allocation worked.
  TAVOwner<AVPacket> FPacket = AllocPacket();
  TZVMFFMPEGCore::TStamps FStamps;

  std::unique_ptr<TStreamCodec> FVideo;
  TAVOwner<AVFrame> FVideoFrame;
  std::optional<TZVMBitmap> FPicture;  // what FVideoFrame shows
  TScaler FScaler{zvffBicubic};

  std::unique_ptr<TStreamCodec> FSound;
  TSoundFormat FSoundFormat;
  TAVOwner<AVFrame> FSoundFrame;
  int FFilled = 0;  // samples in FSoundFrame
  TResampler FResampler;
  TBytes FFragment;  // empty unless the sound is pulled
  // Samples per channel that one pull asks for, counted at the input's rate and not at the
  // encoder's.
  int FFragmentSamples = 0;
  // Output of ConvertSound. It is replaced only when a conversion needs more room.
  TAVOwner<AVFrame> FConverted;
};

// The encoders go first, as they were made for streams that avformat_free_context frees. After
// CloseFile, pb is null and avio_close does nothing, so the file is not closed twice. A file whose
// opening failed halfway is closed here too.
TFFmpegOutput::~TFFmpegOutput() {
  FVideo.reset();
  FSound.reset();
  if (FFile && !HasFlag(kAVFormatNoFile)) av::avio_close(VIDPACK_AV(FFile, pb));
  av::avformat_free_context(FFile);
}

// FFmpeg guesses the container from the file name. Only when that fails is the fallback tried, and
// without one an unknown extension is an error.
const AVOutputFormat* TFFmpegOutput::ChooseFormat(const std::string& fileName,
                                                  const char* fallback) {
  const char* name = fileName.c_str();
  av::avformat_alloc_output_context2(&FFile, nullptr, nullptr, name);
  if (!FFile && fallback) av::avformat_alloc_output_context2(&FFile, nullptr, fallback, name);
  if (!FFile || !FPacket) throw EFFmpegFailure{zvffeAllocContext};
  if (!VIDPACK_AV(FFile, oformat)) throw EFFmpegFailure{zvffeOutputFormat};
  return VIDPACK_AV(FFile, oformat);
}

std::unique_ptr<TStreamCodec> TFFmpegOutput::AddStream(const AVCodec* codec, int ticksPerSecond,
                                                       int bitrate) {
  AVStream* stream = av::avformat_new_stream(FFile, codec);
  if (!stream) throw EFFmpegFailure{zvffeNewStream};
  VIDPACK_AV(stream, id) = VIDPACK_AV(stream, index);
  auto encoder = std::make_unique<TStreamCodec>(stream, codec);
  AVCodecContext* context = encoder->Context();
  if (!context) throw EFFmpegFailure{zvffeAllocContext};
  VIDPACK_AV(context, codec_id) = VIDPACK_AV(codec, id);
  VIDPACK_AV(context, bit_rate) = bitrate;
  // One tick is one picture or one sample: 25 pictures per second give 1/25, so stamps simply
  // count. For the stream this is only a wish, which the muxer may change when it writes the
  // header; Encode therefore rescales.
  VIDPACK_AV(context, time_base) = VIDPACK_AV(stream, time_base) = {1, ticksPerSecond};
  // Such containers, MP4 among them, keep the codec's setup data in the file's header. The encoder
  // has to know this before it is opened.
  if (HasFlag(kAVFormatGlobalHeader)) VIDPACK_AV(context, flags) |= kAVCodecGlobalHeader;
  return encoder;
}

void TFFmpegOutput::AddVideo(int codecId) {
  const AVCodec* codec = FindEncoder(avmtVideo, FMedia.VideoCodecName, codecId);
  const auto is = [&](TZVVideoCodec kind) {
    return VIDPACK_AV(codec, id) == GetFFmpegVideoCodecID(kind);
  };
  if (is(zvvcMJPEG) && FMedia.OutVideoPixelFormat == GetAV_PIX_FMT_YUV420P()) {
    FMedia.OutVideoPixelFormat = GetAV_PIX_FMT_YUVJ420P();  // JPEG takes only the full range
  }
  // Taken after the change above, so that the encoder and the frame agree on the pixel format.
  const TPictureFormat format = {FMedia.OutVideoWidth, FMedia.OutVideoHeight,
                                 FMedia.OutVideoPixelFormat};
  FVideo = AddStream(codec, FMedia.OutVideoFramePerSec, FMedia.OutVideoBitrate);
  AVCodecContext* context = FVideo->Context();
  VIDPACK_AV(context, width) = format.Width;
  VIDPACK_AV(context, height) = format.Height;
  VIDPACK_AV(context, pix_fmt) = format.PixelFormat;
  VIDPACK_AV(context, gop_size) = FMedia.OutGoPSize;
  // A negative count leaves the encoder's own default in place, here and in the next line.
  if (FMedia.ReferenceFrameCount >= 0) VIDPACK_AV(context, refs) = FMedia.ReferenceFrameCount;
  if (FMedia.MaxBFrameCount >= 0) VIDPACK_AV(context, max_b_frames) = FMedia.MaxBFrameCount;
  if (is(zvvcMPEG1)) VIDPACK_AV(context, mb_decision) = kRateDistortionDecision;
  // What is set on the context has to be set before this call.
  Check(FVideo->OpenEncoder(), zvffeOpenVideoEncoder);
  FVideoFrame = AllocFrame();
  if (!FVideoFrame) throw EFFmpegFailure{zvffeAllocPicture};
  if (!AllocBuffers(FVideoFrame.get(), format)) {
    FVideoFrame.reset();
    FCore.ShowErrorEx(zvffeAllocSamples);  // its buffers, and then the picture as a whole
    throw EFFmpegFailure{zvffeAllocPicture};
  }
}

// Replaces only the values that the encoder does not take, and writes them back to the settings,
// so that the host can read there what the file really uses.
void TFFmpegOutput::NegotiateSound(const AVCodec* codec) {
  const auto settle = [&](auto& value, auto isTaken, auto nearest) {
    if (!isTaken(codec, value)) value = nearest(codec, value);
  };
  settle(FMedia.OutAudioSampleFormat, CheckSampleFormat, GetSimilarSampleFormat);
  settle(FMedia.OutAudioChannelLayout, CheckChannelLayout, GetSimilarChannelLayout);
  settle(FMedia.OutAudioSampleRate, CheckSampleRate, GetSimilarSampleRate);
  settle(FMedia.OutAudioBitrate, CheckBitrate, GetSimilarBitrate);
  // Counted after the layout is settled, as it may have changed: layout 3 has two bits and gives 2
  // channels.
  FMedia.OutAudioChannels = std::popcount(FMedia.OutAudioChannelLayout);
  FSoundFormat = {FMedia.OutAudioSampleFormat, FMedia.OutAudioSampleRate, FMedia.OutAudioChannels,
                  FMedia.OutAudioChannelLayout};
}

void TFFmpegOutput::AddSound(const std::string& codecName, int codecId) {
  const AVCodec* codec = FindEncoder(avmtAudio, codecName, codecId);
  NegotiateSound(codec);
  FSound = AddStream(codec, FSoundFormat.SampleRate, FMedia.OutAudioBitrate);
  AVCodecContext* context = FSound->Context();
  VIDPACK_AV(context, sample_fmt) = FSoundFormat.SampleFormat;
  VIDPACK_AV(context, sample_rate) = FSoundFormat.SampleRate;
  VIDPACK_AV(context, channels) = FSoundFormat.Channels;
  VIDPACK_AV(context, channel_layout) = FSoundFormat.Layout;
  Check(FSound->OpenEncoder(), zvffeOpenAudioEncoder);

  const bool takesAnySize = VIDPACK_AV(codec, capabilities) & kAVCodecVariableFrameSize;
  // An encoder with a fixed size, such as 1024 samples for AAC, fills in frame_size only when it
  // is opened, so this cannot move up.
  FMedia.OutNbSamples = takesAnySize ? kVariableFrameSamples : VIDPACK_AV(context, frame_size);
  // FFmpeg puts further planes in extended_data alone, and SoundPlanes hands out only data.
  if (FSoundFormat.PlaneCount() > kAVMaxPlanes) throw EFFmpegFailure{zvffeAllocSamples};
  FSoundFrame = AllocFrame();
  if (!FSoundFrame) throw EFFmpegFailure{zvffeAllocAudioFrame};
  if (!AllocBuffers(FSoundFrame.get(), FSoundFormat, FMedia.OutNbSamples)) {
    FSoundFrame.reset();
    throw EFFmpegFailure{zvffeAllocSamples};
  }
  FMedia.OutAudioPlanarFormat = FSoundFormat.IsPlanar();
  // The size of one plane. With 1024 samples, stereo in avsfS16 takes 4096 bytes, and in avsfS16P
  // 2048 bytes for each of its two planes.
  FMedia.OutAudioBufferSize = FMedia.OutNbSamples * FSoundFormat.BytesPerStep();
  FMedia.OutAudioBufferSizeForWriting = FMedia.OutAudioBufferSize;
}

// Has to follow AddSound, which settles FSoundFormat and OutNbSamples.
void TFFmpegOutput::PreparePulling() {
  if (!av::swr_alloc) throw EFFmpegFailure{zvffeNoResampler};
  const TSoundFormat input = {FMedia.InAudioSampleFormat, FMedia.InAudioSampleRate,
                              FMedia.InAudioChannels,
                              ChannelsToChannelLayout(FMedia.InAudioChannels)};
  // The handler fills a single buffer, so planar input with several channels is refused.
  if (input.PlaneCount() != 1 || !FResampler.Prepare(input, FSoundFormat)) {
    throw EFFmpegFailure{zvffeInitResampler};
  }
  // The input that makes up one encoder frame, rounded up. For 1024 samples at 44100 Hz from a
  // 48000 Hz source, that is 1024 * 48000 / 44100 = 1114.56, so 1115.
  const int64_t samples =
      av::av_rescale_rnd(FMedia.OutNbSamples, input.SampleRate, FSoundFormat.SampleRate, kRoundUp);
  // Checked in 64 bits, before the count and the size become ints.
  if (samples * input.BytesPerStep() > INT32_MAX) throw EFFmpegFailure{zvffeAllocSamples};
  FFragmentSamples = static_cast<int>(samples);
  FMedia.InAudioBufferSize = FFragmentSamples * input.BytesPerStep();
  // A fragment that is no longer empty also marks the sound as pulled: PullSound, FinishSound and
  // Encode go by it.
  FFragment.resize(FMedia.InAudioBufferSize);
}

void TFFmpegOutput::OpenAVFileForEncoding(const std::string& fileName) {
  // FFmpeg would say the same, but only after it has emptied the file.
  if (!FVideo && !FSound) Check(kAVErrorInvalid, zvffeWriteHeader);
  if (!HasFlag(kAVFormatNoFile)) {
    const int result = av::avio_open(&VIDPACK_AV(FFile, pb), fileName.c_str(), kAVOpenForWriting);
    if (result < 0) throw EFFmpegFailure{zvffeOpenFile, {fileName, av::av_err2str(result)}};
  }
  // The header describes the streams, so they all have to exist, with their encoders open, by now.
  Check(av::avformat_write_header(FFile, nullptr), zvffeWriteHeader);
  // The Has... flags hold until the file is closed, while an Encode... flag also goes off when its
  // stream fails.
  FMedia.EncodeVideo = FMedia.HasVideoStream = FVideo != nullptr;
  FMedia.EncodeAudio = FMedia.HasAudioStream = FSound != nullptr;
}

// The handler receives the picture that was written last, so one that leaves it alone repeats it.
// FPicture keeps its pixels alive, so no other bitmap can turn up at their address and be mistaken
// for it.
void TFFmpegOutput::WritePicture() {
  TZVMBitmap picture = FPicture ? *FPicture : TZVMBitmap();
  FMedia.OnNextVideoFrame(picture);
  // Shared pixels never change, so the same address is the same picture.
  if (!FPicture || picture.ConstData().data() != FPicture->ConstData().data()) {
    ConvertPicture(picture);
    FPicture = std::move(picture);
  }
  // Counts on for a repeated picture too, so each call adds one frame's time to the film.
  VIDPACK_AV(FVideoFrame.get(), pts) = ++FStamps.LastVideoPts;
  Encode(*FVideo, FVideoFrame.get());
}

// Pictures are never scaled to the output size. A smaller one is drawn into the top left corner of
// a bitmap of the right size, with which the function calls itself just once more; a larger one is
// cropped by ToFrame.
void TFFmpegOutput::ConvertPicture(const TZVMBitmap& picture) {
  const TPictureFormat format = TPictureFormat::Of(FVideoFrame.get());
  if (picture.Width() < format.Width || picture.Height() < format.Height) {
    TZVMBitmap filledUp(format.Width, format.Height);
    filledUp.Draw(0, 0, picture);
    return ConvertPicture(filledUp);
  }
  // The encoder may still hold on to the buffers of the previous frame. In that case this gives
  // the frame new ones, instead of changing a picture that waits to be encoded.
  Check(av::av_frame_make_writable(FVideoFrame.get()), zvffeNotWritable);
  if (!FScaler.ToFrame(picture, FVideoFrame.get())) throw EFFmpegFailure{zvffeScaler};
}

void TFFmpegOutput::PullSound(bool allowIncomplete) {
  const uint8_t* const planes[] = {FFragment.data()};
  // Asks again until the handler sets the count to 0, so one call takes in everything that is
  // ready. TZVFFMpegEncode::NextAudioFragment answers 0 when less than a full fragment is there,
  // unless allowIncomplete lets it hand out the rest.
  while (!FFragment.empty() && FMedia.OnNextAudioFragment) {
    int count = FFragmentSamples;
    FMedia.OnNextAudioFragment(FFragment.data(), count, allowIncomplete);
    if (count <= 0) return;
    // The handler sets the count, so it is held to what the fragment has room for.
    Resample(planes, std::min(count, FFragmentSamples));
  }
}

// The resampler's output does not come in frames, but the encoder takes nothing else.
void TFFmpegOutput::Resample(const uint8_t* const* source, int count) {
  // With 900 of 1024 samples filled and 1115 coming out, the first round takes 124 and writes the
  // frame, and the second takes 991. As that is less than its room of 1024, the resampler has no
  // more to give and the loop ends, leaving FFilled at 991.
  while (true) {
    // Asked for anew in each round, since the planes may move once the encoder holds the frame.
    TZVAudioBufferArray target = SoundPlanes();
    for (uint8_t*& plane : target) {
      if (plane) plane += FFilled * FSoundFormat.BytesPerStep();
    }
    const int room = FMedia.OutNbSamples - FFilled;
    // The input goes in once. Later rounds pass a count of 0 and only fetch what the resampler
    // kept for lack of room.
    const int written = FResampler.Convert(target.data(), room, source, std::exchange(count, 0));
    Check(written, zvffeResample);
    FFilled += written;
    if (written < room) return;
    WriteSound(std::exchange(FFilled, 0));
  }
}

bool TFFmpegOutput::ConvertSound(TByteView input, const TSoundFormat& format,
                                 TZVAudioBufferArray& planes, int& size) {
  // Preparing for a new input format drops the samples that the resampler still held for the old
  // one.
  if (format.PlaneCount() != 1 || !FResampler.Prepare(format, FSoundFormat)) return false;
  Assert(input.size() % format.BytesPerStep() == 0);
  const int count = static_cast<int>(input.size() / format.BytesPerStep());
  const int room = FResampler.MostOutput(count);
  if (!FConverted || VIDPACK_AV(FConverted.get(), nb_samples) < room) {
    FConverted = AllocFrame(FSoundFormat, room);
    if (!FConverted) return false;
    FMedia.InAudioBufferSize = room * FSoundFormat.BytesPerStep();
  }
  // The caller gets pointers into FConverted, which hold only until the next conversion.
  planes = std::to_array(VIDPACK_AV(FConverted.get(), data));
  const uint8_t* const source[] = {input.data()};
  // An empty view may have a null pointer, which the resampler would take as the end of the sound,
  // so it is not called at all.
  const int written = count == 0 ? 0 : FResampler.Convert(planes.data(), room, source, count);
  if (written < 0) return false;
  // Bytes in one plane, not in all of them together.
  size = written * FSoundFormat.BytesPerStep();
  return true;
}

TZVAudioBufferArray TFFmpegOutput::SoundPlanes() {
  AVFrame* frame = FSoundFrame.get();
  // The full count has to be back before the next call, because av_frame_make_writable allocates
  // and copies only nb_samples. After a short frame the new planes would be too small.
  VIDPACK_AV(frame, nb_samples) = FMedia.OutNbSamples;
  Check(av::av_frame_make_writable(frame), zvffeNotWritable);
  return std::to_array(VIDPACK_AV(frame, data));
}

void TFFmpegOutput::WriteSound(int sampleCount) {
  AVFrame* frame = FSoundFrame.get();
  VIDPACK_AV(frame, nb_samples) = sampleCount;
  // The time base is one sample, so frames of 1024 samples are stamped 1024 apart.
  VIDPACK_AV(frame, pts) = FStamps.NextAudioPts;
  FStamps.NextAudioPts += sampleCount;
  Encode(*FSound, frame);
}

// The order matters: first the handler's last, incomplete fragment, then what the resampler holds,
// then the partly filled frame, and at the end a null frame, which makes the encoder give out its
// delayed packets. Pushed sound needs only the last step.
void TFFmpegOutput::FinishSound() {
  if (!FFragment.empty()) {
    PullSound(true);
    Resample(nullptr, 0);
    if (FFilled > 0) WriteSound(FFilled);
  }
  Encode(*FSound, nullptr);
}

void TFFmpegOutput::Encode(TStreamCodec& encoder, const AVFrame* frame) {
  // Sound that is pulled beside a picture reports its codes the other way round; sound that the
  // caller pushes reports both as a failed write.
  struct TCodes {
    TZVFFMError Write, OlderEncode;
  };
  const TCodes codes = &encoder == FVideo.get() ? TCodes{zvffeWrite, zvffeEncode}
                       : FFragment.empty()      ? TCodes{zvffeWrite, zvffeWrite}
                                                : TCodes{zvffeEncode, zvffeWrite};
  AVPacket* packet = FPacket.get();
  const int result = encoder.Encode(frame, packet, [&] {
    // Without a length, MP4 cuts the last picture off.
    if (&encoder == FVideo.get()) VIDPACK_AV(packet, duration) = 1;
    // From the encoder's ticks to those the muxer settled on: with 1/25 and 1/12800, stamp 3
    // becomes 1536 and the duration of 1 becomes 512. The duration therefore has to be set before
    // this.
    av::av_packet_rescale_ts(packet, VIDPACK_AV(encoder.Context(), time_base),
                             VIDPACK_AV(encoder.Stream(), time_base));
    VIDPACK_AV(packet, stream_index) = VIDPACK_AV(encoder.Stream(), index);
    const int written = av::av_interleaved_write_frame(FFile, packet);
    // Emptied before the result is checked, as Check may throw.
    UnrefPacket(packet);
    Check(written, codes.Write);
  });
  Check(result, TStreamCodec::UsesOlderCalls() ? codes.OlderEncode : zvffeSendFrame);
}

// The trailer needs the file still open. If it fails, the destructor does the closing.
void TFFmpegOutput::CloseFile() {
  Check(av::av_write_trailer(FFile), zvffeWrite);
  if (HasFlag(kAVFormatNoFile)) return;
  // Closing writes out what is still buffered, so a full disk may show only here. The pointer is
  // cleared first, which keeps the destructor from closing the file again even if this throws.
  Check(av::avio_close(std::exchange(VIDPACK_AV(FFile, pb), nullptr)), zvffeWrite);
}

// --- The object's writing calls. A handler may close the file under a running call, so each holds
// on to it.

bool TZVMFFMPEGCore::OpenOutput(const std::function<void(TFFmpegOutput&)>& open) {
  const TSafeLock lock(Section);
  // Closes the previous file first, which also brings Stamps up to date for the copy below. It
  // takes the same lock again, so the lock has to let its own thread in twice.
  VideoEncodeDeinit();
  if (!IsSupportedFFmpeg()) return false;
  auto output = std::make_shared<TFFmpegOutput>(*this);
  output->Stamps() = Stamps;
  // When a step fails, the local pointer was the only owner, so the half-open file goes with it
  // and Output stays null.
  if (!Attempt([&] { open(*output); })) return false;
  Output = std::move(output);
  Media.ErrInit = false;
  return true;
}

bool TZVMFFMPEGCore::VideoEncodeFile(const std::string& fileName) {
  return OpenOutput([&](TFFmpegOutput& output) {
    const AVOutputFormat* format = output.ChooseFormat(fileName, "mpeg");
    // An id set by the host goes before the one the container suggests.
    const auto chosen = [](int id, int usual) { return id != kAVCodecNone ? id : usual; };
    const int videoId = chosen(Media.OutVideoCodecID, VIDPACK_AV(format, video_codec));
    const int audioId = chosen(Media.OutAudioCodecID, VIDPACK_AV(format, audio_codec));
    // A codec name is enough without an id. If neither stream is added, OpenAVFileForEncoding
    // reports it before it touches the file.
    if (Media.UseVideo && (videoId != kAVCodecNone || !Media.VideoCodecName.empty()))
      output.AddVideo(videoId);
    if (Media.UseAudio && (audioId != kAVCodecNone || !Media.AudioCodecName.empty())) {
      output.AddSound(Media.AudioCodecName, audioId);
      output.PreparePulling();
    }
    output.OpenAVFileForEncoding(fileName);
  });
}

void TZVMFFMPEGCore::EncodeVideoFrameAndAudio() {
  const TSafeLock lock(Section);
  const auto output = Output;
  try {
    if (Media.EncodeVideo && !Attempt([&] { output->WritePicture(); })) Media.EncodeVideo = false;
  } catch (const std::exception&) {  // the sound goes on without the picture
    Media.EncodeVideo = false;
  }
  // EncodeAudio is read only now because the picture's handler may have closed the file, which
  // turns the flag off.
  if (Media.EncodeAudio && !Attempt([&] { output->PullSound(false); })) Media.EncodeAudio = false;
}

void TZVMFFMPEGCore::VideoEncodeDeinit() {
  const TSafeLock lock(Section);
  // Output is cleared before anything is finished, so a handler that closes the file again from in
  // here finds nothing to do.
  const auto output = std::exchange(Output, nullptr);
  if (!output) return;
  Media.ErrInit = true;
  Media.HasVideoStream = Media.HasAudioStream = false;
  // Only a stream that was still running is finished; one that failed earlier is left out. Each
  // step has its own Attempt, so a failure in one does not keep the file from being closed.
  const bool videoRuns = Media.EncodeVideo.exchange(false);
  const bool soundRuns = Media.EncodeAudio.exchange(false);
  if (videoRuns) Attempt([&] { output->FinishVideo(); });
  if (soundRuns) Attempt([&] { output->FinishSound(); });
  Attempt([&] { output->CloseFile(); });
  // Read last, as FinishSound can still move the sound's stamp.
  Stamps = output->Stamps();
  Media.InAudioBufferSize = 0;
}

bool TZVMFFMPEGCore::AudioEncodeInit(const std::string& fileName, int bitrate, int sampleRate,
                                     int channels, TZVSampleFormat sampleFormat, int codecId,
                                     const std::string& codecName) {
  return OpenOutput([&](TFFmpegOutput& output) {
    // Set in here, and so after the previous file is closed. AddSound may then replace what the
    // encoder does not take.
    Media.OutAudioBitrate = bitrate;
    Media.OutAudioSampleRate = sampleRate;
    Media.OutAudioChannelLayout = ChannelsToChannelLayout(channels);
    Media.OutAudioSampleFormat = GetFFmpegSampleFormat(sampleFormat);
    output.ChooseFormat(fileName, nullptr);
    output.AddSound(codecName, codecId);
    // Without PreparePulling the fragment stays empty, so the caller pushes the sound with
    // AudioEncodeGetOutputBuffers and AudioEncodeFrame.
    output.OpenAVFileForEncoding(fileName);
  });
}

bool TZVMFFMPEGCore::ConvertAudioStream(TByteView input, TZVAudioBufferArray& outBuffers,
                                        int& outSize, TAVSampleFormat inSampleFormat,
                                        int inSampleRate, uint64_t inChannelLayout,
                                        int inChannels) {
  const TSafeLock lock(Section);
  // Under the lock, this flag also tells that Output is not null.
  if (!Media.HasAudioStream) return false;
  const TSoundFormat format = {inSampleFormat, inSampleRate, inChannels, inChannelLayout};
  return Output->ConvertSound(input, format, outBuffers, outSize);
}

TZVAudioBufferArray TZVMFFMPEGCore::AudioEncodeGetOutputBuffers() {
  const TSafeLock lock(Section);
  TZVAudioBufferArray planes{};
  if (!Media.HasAudioStream) return planes;
  TFFmpegOutput& output = *Output;
  // The caller fills these planes and then calls AudioEncodeFrame. They have to be fetched anew
  // for each frame, as they may move; without sound, or on failure, they are all null.
  Attempt([&] { planes = output.SoundPlanes(); });
  return planes;
}

bool TZVMFFMPEGCore::AudioEncodeFrame(int bufferSize) {
  const TSafeLock lock(Section);
  if (!Media.EncodeAudio) return false;
  TFFmpegOutput& output = *Output;
  const int step = output.SoundFormat().BytesPerStep();
  Assert(bufferSize >= 0 && bufferSize <= Media.OutAudioBufferSize && bufferSize % step == 0);
  // The size counts the bytes of one plane, and 0 stands for a full frame. For stereo in avsfS16 a
  // step is 4 bytes, so 4096 bytes are 1024 samples.
  const int count = bufferSize == 0 ? Media.OutNbSamples : bufferSize / step;
  if (!Attempt([&] { output.WriteSound(count); })) Media.EncodeAudio = false;
  return false;
}

}  // namespace vidpack
