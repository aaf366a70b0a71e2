// One run of TZVMFFMPEG::PlayVideo: open, log in, decode, deliver.
#include <vidpack/engines/MZVFFmpegFailure.h>
#include <vidpack/engines/Mzvffmpegfuncs.h>
#include <vidpack/engines/internal/MZVFFMPEGCore.h>
#include <vidpack/engines/internal/MZVFFmpegQueues.h>
#include <vidpack/engines/internal/MZVFFmpegSoundDecoder.h>
#include <vidpack/engines/internal/MZVH264Headers.h>
#include <vidpack/engines/internal/MzvffmpegEntries.h>
#include <vidpack/imaging/MZV_libJPEG_IO.h>
#include <vidpack/imaging/PixelLimits.h>
#include <vidpack/netclient/MZVInetTypes.h>
#include <vidpack/netclient/Mzvinetutils.h>
#include <vidpack/platform/Bytes.h>
#include <vidpack/platform/DebugText.h>
#include <vidpack/platform/internal/Math.h>

#include <algorithm>
#include <array>

namespace vidpack {
namespace {

constexpr int64_t kSilenceLimitMs = 20000;
constexpr int64_t kFullQueueStepMs = 10;
// FFmpeg keeps what it reads of a picture until the picture ends, and more than once: a camera
// that sends one that never ends would cost gigabytes. No real picture comes near this.
constexpr int64_t kMostBytesForAPacket = 32 << 20;
constexpr int64_t kDefaultProbeSize = 5'000'000;

AVDictionary* MakeOptions(const TZVMFFMPEG& media) {
  // A camera has a picture, its sound and perhaps a few more. Each stream that a session
  // description announces costs memory and, over RTSP, a SETUP.
  constexpr int kMostStreams = 16;
  AVDictionary* dict = nullptr;
  SetDictProperty(dict, "max_streams", std::to_string(kMostStreams));
  if (!media.UseFFMpegProperty) return dict;
  if (media.ProxyMode != zvmNoProxy) SetDictHTTPProxy(dict, media.ProxyHost, media.ProxyPort);
  SetDictRTSPTransport(dict, media.RTSPTransport);
  SetDictRTSPFlags(dict, media.RTSPFlags);
  SetDictAllowedMediaTypes(dict, media.IsVideo, media.IsAudio);
  SetDictMaxDelay(dict, media.MaxDelay);
  SetDictSTimeout(dict, media.STimeout);
  SetDictBufferSize(dict, media.UdpFifoBufferSize);
  if (media.TimeOut != -1) SetDictTimeout(dict, media.TimeOut);
  SetDictThreads(dict, media.CountThreads);
  SetDictRecvBufferSize(dict, media.RecvBufferSize);
  SetDictTcpNodelay(dict, media.IsTcpNodelay);
  SetDictBitrate(dict, media.BitrateValue);
  SetDictBurstBits(dict, media.BitsValue);
  SetDictPktSize(dict, media.PktSize);
  SetDictOverrunNonfatal(dict, media.IsOverrunNonfatal);
  SetDictProbeSize(dict, media.ProbeSize);
  SetDictProperties(dict, media.CustomProperties);
  return dict;
}

constexpr int kAVDictDontOverwrite = 16;

// A source that makes its pictures while they are watched. Its frames are shown as they arrive:
// paced by their timestamps, the frames that the stream probe gathered would stay a backlog for
// good, and every picture would be that much late.
bool IsLiveURL(const std::string& url) {
  constexpr std::array kLiveSchemes = {"rtsp://", "rtsps://", "rtp://", "udp://", "srt://"};
  return std::ranges::any_of(kLiveSchemes,
                             [&](const char* scheme) { return StartsText(url, scheme); });
}

// The probe of a live source ends once every stream has its parameters, rather than after it has
// also timed a second of pictures. A host's own option wins.
void SetLiveProbe(AVDictionary*& dict) {
  av::av_dict_set(&dict, "fpsprobesize", "0", kAVDictDontOverwrite);
}

bool HostSetsOption(const TZVMFFMPEG& media, std::string_view name) {
  return media.UseFFMpegProperty &&
         std::ranges::any_of(media.CustomProperties, [&](const std::string& line) {
           return line.starts_with(name) && line.size() > name.size() && line[name.size()] == '=';
         });
}

// When an RTSP session's description named the codec of every stream, it gave their parameters
// too, and the first packets give the rest; FFmpeg would otherwise decode seven pictures of H.264
// to guess its delay. A session that carries its streams inside a transport stream has none at
// this point, and other live sources (MPEG-TS over UDP) learn their sound's format only from the
// data: both keep the usual probe.
void ShortenLiveProbe(AVFormatContext* input, const std::string& url, const TZVMFFMPEG& media) {
  constexpr int64_t kProbeMicroseconds = 1;
  const int count = VIDPACK_AV(input, nb_streams);
  const bool isRTSP = StartsText(url, "rtsp://") || StartsText(url, "rtsps://");
  if (!isRTSP || count == 0 || HostSetsOption(media, "analyzeduration")) return;
  for (int i = 0; i < count; ++i) {
    const AVStream* stream = VIDPACK_AV(input, streams)[i];
    if (VIDPACK_AV(VIDPACK_AV(stream, codecpar), codec_id) == kAVCodecNone) return;
  }
  av::av_opt_set_int(input, "analyzeduration", kProbeMicroseconds, 0);
}

// A stream from the network that has no timestamps of its own (MJPEG over HTTP) is shown as it
// arrives too: the pace that FFmpeg makes up for it would fall behind a faster camera for good.
bool HasNoTimestamps(const AVFormatContext* input) {
  const AVInputFormat* format = VIDPACK_AV(input, iformat);
  return format && (VIDPACK_AV(format, flags) & kAVFormatNoTimestamps);
}

bool IsJpegStream(const AVStream* stream) {
  return VIDPACK_AV(VIDPACK_AV(stream, codecpar), codec_id) == GetFFmpegVideoCodecID(zvvcMJPEG);
}

// Whether a format's header told every stream's codec, and all of them are MJPEG, which is
// decoded here without the probe's help. The probe would decode the first picture with FFmpeg's own
// decoder, unbounded.
bool NeedsNoProbe(const AVFormatContext* input) {
  const int count = VIDPACK_AV(input, nb_streams);
  for (int i = 0; i < count; ++i) {
    if (!IsJpegStream(VIDPACK_AV(input, streams)[i])) return false;
  }
  return count > 0;
}

// Many cameras take their password in the query.
std::string URLForLog(const std::string& url) {
  const std::string shown = DeleteUserFromURL(url);
  return shown.substr(0, shown.find('?'));
}

std::unique_ptr<TStreamCodec> FindDecoder(AVStream* stream, TAVMediaType type,
                                          const std::string& name) {
  auto decoder = TStreamCodec::FindDecoder(stream, name);
  if (decoder && VIDPACK_AV(decoder->Codec(), type) != type) {
    throw EFFmpegFailure{zvffeWrongCodecType};
  }
  return decoder;
}

// The parameter sets of a description (RTSP's) are read before the probe's decoders see them: those
// size their tables by it before they look at the limit.
bool ClaimsTooMuch(AVFormatContext* input, int64_t maxPixels) {
  for (int i = 0; i < VIDPACK_AV(input, nb_streams); ++i) {
    const AVCodecParameters* parameters = VIDPACK_AV(VIDPACK_AV(input, streams)[i], codecpar);
    const uint8_t* extra = VIDPACK_AV(parameters, extradata);
    const int size = VIDPACK_AV(parameters, extradata_size);
    if (VIDPACK_AV(parameters, codec_id) == kAVCodecH264 && extra && size > 0 &&
        ClaimedH264Pixels({extra, static_cast<size_t>(size)}) > maxPixels) {
      return true;
    }
  }
  return false;
}

}  // namespace

class TFFmpegPlayback {
 public:
  explicit TFFmpegPlayback(TZVMFFMPEGCore& core)
      : FCore(core), FMedia(core.Media), FScaler(FMedia.VideoFilter) {}
  ~TFFmpegPlayback();

  void Run(const std::string& fileName);

  // FFmpeg polls this inside every blocking call, on the playing thread.
  static int Interrupt(void* playback) {
    return static_cast<const TFFmpegPlayback*>(playback)->IsInterrupted();
  }

 private:
  AVFormatContext* MakeFormatContext();
  bool IsInterrupted() const;
  int64_t BytesRead() const;
  bool OpenWithLogin(std::string& url);
  int OpenInput(const std::string& url);
  void OpenDecoders(const std::string& url);
  bool IsRunning() const;
  void ShowQueuedPictures();
  void ReadPacket();
  void DecodeVideo(const AVPacket* packet);
  void DecodeSound(const AVPacket* packet);
  void Decode(TStreamCodec& decoder, const AVPacket* packet, const std::function<void()>& take);
  void TakePicture();
  void DecodeJpeg(const AVPacket* packet);
  void Deliver(double pts, TSize size, const std::function<void()>& convert);
  double AdvanceVideoClock(int64_t timestamp, double length);
  void ChooseOutputSize(TSize input);
  void Scale();

  TZVMFFMPEGCore& FCore;
  TZVMFFMPEG& FMedia;
  AVFormatContext* FInput = nullptr;
  std::unique_ptr<TStreamCodec> FVideo;
  std::unique_ptr<TFFmpegSoundDecoder> FSound;
  std::unique_ptr<TZVFFmpegBitmapQueueThread> FQueue;  // only with FSound
  TAVOwner<AVPacket> FPacket = AllocPacket();
  TAVOwner<AVFrame> FFrame = AllocFrame();
  TScaler FScaler;
  TZVMBitmap FImage;
  // An MJPEG stream's pictures are decoded by the library's own JPEG reader, as the camera's own
  // reader decodes them: refused by their frame header, with their scans bounded, each at its own
  // size, and without a conversion pass.
  bool FOwnJpeg = false;
  TZVMBitmap FJpegPicture;
  TStreamPixelLimit FPixelLimit;
  TSize FInputSize;
  bool FHasReadBudget = false;  // for a network address
  int64_t FReadBudget = 0;      // what may come until the next packet
  int64_t FBytesAtPacket = 0;
  double FVideoClock = 0;  // the time of a frame that brings none
  bool FHasPacket = false;
  bool FHasPicture = false;
  bool FEnded = false;
};

AVFormatContext* TFFmpegPlayback::MakeFormatContext() {
  AVFormatContext* context = av::avformat_alloc_context();
  if (!context) return nullptr;
  VIDPACK_AV(context, interrupt_callback) = Interrupt;
  VIDPACK_AV(context, interrupt_opaque) = this;
  return context;
}

bool TFFmpegPlayback::IsInterrupted() const {
  if (FMedia.Terminated() || TickCount() - FMedia.DecCurTime > kSilenceLimitMs) return true;
  return FHasReadBudget && BytesRead() - FBytesAtPacket > FReadBudget;
}

int64_t TFFmpegPlayback::BytesRead() const {
  const AVIOContext* io = FInput ? VIDPACK_AV(FInput, pb) : nullptr;
  return io ? VIDPACK_AV(io, bytes_read) : 0;
}

TFFmpegPlayback::~TFFmpegPlayback() {
  FQueue.reset();
  FSound.reset();
  FVideo.reset();
  FMedia.DecCurTime = TickCount();
  av::avformat_close_input(&FInput);
}

void TFFmpegPlayback::Run(const std::string& fileName) {
  std::string url = FCore.MakeURL(fileName);
  FCore.PacedByArrival = IsLiveURL(url);
  FCore.InputBytes = 0;
  if (!OpenWithLogin(url)) return;
  if (FHasReadBudget && HasNoTimestamps(FInput)) FCore.PacedByArrival = true;
  OpenDecoders(url);
  FCore.InputBytes = BytesRead();
  FCore.SetState(zvffmsPlaying);
  FMedia.OnStartPlay(FMedia.Owner);

  while (IsRunning()) {
    if (FQueue && FQueue->IsFull()) {
      FCore.QueueChanged.WaitFor(kFullQueueStepMs);
    } else {
      ReadPacket();
    }
  }
  ShowQueuedPictures();
  if (FMedia.Terminated()) FMedia.Err = kAVErrorExit;
  if (FMedia.Err == kAVErrorEOF && !FHasPacket) FMedia.Err = kAVErrorEmptyStream;
}

bool TFFmpegPlayback::OpenWithLogin(std::string& url) {
  const std::string bareURL = DeleteUserFromURL(url);
  int result = OpenInput(url);
  for (int attempt = 1; result == kAVErrorUnauthorized && attempt < glLoginAttemptCount;
       ++attempt) {
    bool proceed = false;
    FMedia.OnLogin(FMedia.Owner, bareURL, FMedia.UserName, FMedia.UserPassword, proceed);
    if (!proceed) break;
    url = FCore.MakeURL(bareURL);
    result = OpenInput(url);
  }
  if (result >= 0) return true;
  if (result != kAVErrorExit) {
    // A query may carry a password too.
    DebugText("engines", "FFmpeg: cannot open " + bareURL.substr(0, bareURL.find('?')) + ": " +
                             av::av_err2str(result));
  }
  FCore.ShowErrorEx(zvffeOpenInput);
  if (result == kAVErrorUnauthorized) FMedia.OnLoginFailed(FMedia.Owner, bareURL);
  return false;
}

int TFFmpegPlayback::OpenInput(const std::string& url) {
  if (FMedia.Terminated()) return kAVErrorExit;
  FInput = MakeFormatContext();
  if (!FInput) return kAVErrorInvalid;
  // The opening also reads the pictures that tell the streams apart.
  FHasReadBudget = url.find("://") != url.npos && !url.starts_with("file:");
  FReadBudget = kMostBytesForAPacket + std::max(FMedia.ProbeSize, kDefaultProbeSize);
  FBytesAtPacket = 0;
  AVDictionary* options = MakeOptions(FMedia);
  if (FCore.PacedByArrival) SetLiveProbe(options);
  FMedia.DecCurTime = TickCount();
  const int result = av::avformat_open_input(&FInput, url.c_str(), nullptr, &options);
  av::av_dict_free(&options);
  return result;
}

// A few forged bytes of a stream's parameters (an H.264 SPS) can claim a picture of gigabytes, for
// which a decoder would allocate every frame it keeps. What comes from a network is held to the
// network limit, in the decoders that the probe opens as in the one that plays, and a stream whose
// parameters claim more is not opened.
void TFFmpegPlayback::OpenDecoders(const std::string& url) {
  if (FCore.PacedByArrival) ShortenLiveProbe(FInput, url, FMedia);
  FMedia.DecCurTime = TickCount();
  const int64_t maxPixels = FHasReadBudget ? kMaxUntrustedPixels : 0;
  if (maxPixels > 0 && ClaimsTooMuch(FInput, maxPixels)) throw EFFmpegFailure{zvffeOpenDecoder};
  const bool decodesJpeg = InitDone() && FMedia.VideoCodecName.empty();
  if (!(decodesJpeg && FCore.PacedByArrival && NeedsNoProbe(FInput))) {
    std::vector<AVDictionary*> limits(FHasReadBudget ? VIDPACK_AV(FInput, nb_streams) : 0);
    for (AVDictionary*& limit : limits)
      av::av_dict_set(&limit, "max_pixels", std::to_string(maxPixels).c_str(), 0);
    const int probed =
        av::avformat_find_stream_info(FInput, limits.empty() ? nullptr : limits.data());
    for (AVDictionary*& limit : limits) av::av_dict_free(&limit);
    if (probed < 0) throw EFFmpegFailure{zvffeStreamInfo};
  }
  if (av::av_dump_format) av::av_dump_format(FInput, 0, URLForLog(url).c_str(), 0);

  AVStream* video =
      GetFormatContextMediaStream(FInput, avmtVideo, FMedia.Owner, FMedia.OnGetVideoStreamIndex);
  if (!video) throw EFFmpegFailure{zvffeNoVideoStream};
  // The library's own JPEG decoding refuses picture by picture.
  FOwnJpeg = decodesJpeg && IsJpegStream(video);
  if (const AVCodecParameters* parameters = VIDPACK_AV(video, codecpar);
      !FOwnJpeg && maxPixels > 0 &&
      int64_t{VIDPACK_AV(parameters, width)} * VIDPACK_AV(parameters, height) > maxPixels) {
    throw EFFmpegFailure{zvffeOpenDecoder};
  }
  AVStream* audio = nullptr;
  if (FMedia.IsAudio && FMedia.OnGetAudio) {
    audio =
        GetFormatContextMediaStream(FInput, avmtAudio, FMedia.Owner, FMedia.OnGetAudioStreamIndex);
  }

  FVideo = FindDecoder(video, avmtVideo, FMedia.VideoCodecName);
  auto soundDecoder = audio ? FindDecoder(audio, avmtAudio, FMedia.AudioCodecName) : nullptr;
  if (!FVideo || (!FOwnJpeg && FVideo->OpenDecoder(maxPixels) < 0))
    throw EFFmpegFailure{zvffeOpenDecoder};
  if (!FFrame || !FPacket) throw EFFmpegFailure{zvffeAllocFrame};
  if (!soundDecoder) return;

  FSound = std::make_unique<TFFmpegSoundDecoder>(FMedia, std::move(soundDecoder));
  if (!FSound->Open()) return FSound.reset();
  FQueue = std::make_unique<TZVFFmpegBitmapQueueThread>(FMedia, FCore.QueueChanged);
  StartThread(*FQueue);
}

bool TFFmpegPlayback::IsRunning() const {
  // The queue's thread ends early only when a handler has thrown.
  return !FEnded && !FMedia.Terminated() && !(FQueue && FQueue->IsFinished());
}

// The pictures that wait for their time when the stream ends are part of it; an abort drops them.
void TFFmpegPlayback::ShowQueuedPictures() {
  if (!FQueue) return;
  while (!FMedia.Terminated() && !FQueue->IsFinished() && !FQueue->IsIdle()) {
    FCore.QueueChanged.WaitFor(kFullQueueStepMs);
  }
}

void TFFmpegPlayback::ReadPacket() {
  AVPacket* packet = FPacket.get();
  UnrefPacket(packet);
  FMedia.DecCurTime = TickCount();
  FBytesAtPacket = BytesRead();
  FReadBudget = kMostBytesForAPacket;
  const int result = av::av_read_frame(FInput, packet);
  FCore.InputBytes = BytesRead();
  if (result < 0) {
    FMedia.Err = result;
    if (result != kAVErrorExit) {  // the decoders still hold the last frames
      DecodeVideo(nullptr);
      if (FSound) DecodeSound(nullptr);
    }
    FEnded = true;
    return;
  }
  FHasPacket = true;
  const AVStream* stream = VIDPACK_AV(FInput, streams)[VIDPACK_AV(packet, stream_index)];
  if (stream == FVideo->Stream()) DecodeVideo(packet);
  if (FSound && stream == FSound->Decoder().Stream()) DecodeSound(packet);
}

void TFFmpegPlayback::DecodeVideo(const AVPacket* packet) {
  if (!FOwnJpeg) return Decode(*FVideo, packet, [this] { TakePicture(); });
  if (packet && IsRunning()) DecodeJpeg(packet);
}

void TFFmpegPlayback::DecodeSound(const AVPacket* packet) {
  if (!FMedia.OnGetAudio) FEnded = true;
  Decode(FSound->Decoder(), packet, [this] {
    FSound->Deliver(FFrame.get());
    if (const std::optional<int> lag = FSound->MeasureLag()) FCore.AudioCorrectionMs = *lag;
  });
}

void TFFmpegPlayback::Decode(TStreamCodec& decoder, const AVPacket* packet,
                             const std::function<void()>& take) {
  if (!IsRunning()) return;
  const bool accepted = decoder.Decode(packet, FFrame.get(), [&] {
    take();
    return IsRunning();
  });
  if (!accepted && packet) throw EFFmpegFailure{zvffeSendPacket};
}

void TFFmpegPlayback::TakePicture() {
  const AVFrame* frame = FFrame.get();
  const double tick = av::av_q2d(VIDPACK_AV(FVideo->Context(), time_base));
  const double pts = AdvanceVideoClock(VIDPACK_AV(frame, best_effort_timestamp),
                                       tick + VIDPACK_AV(frame, repeat_pict) * tick / 2);
  const TPictureFormat input = TPictureFormat::Of(frame);
  if (input.Width <= 0 || input.Height <= 0 || input.PixelFormat == GetAV_PIX_FMT_NONE()) {
    throw EFFmpegFailure{zvffeOpenDecoder};
  }
  Deliver(pts, {input.Width, input.Height}, [this] { Scale(); });
}

void TFFmpegPlayback::DecodeJpeg(const AVPacket* packet) {
  const double timeBase = av::av_q2d(VIDPACK_AV(FVideo->Stream(), time_base));
  const double pts = AdvanceVideoClock(
      VIDPACK_AV(packet, pts), static_cast<double>(VIDPACK_AV(packet, duration)) * timeBase);
  // Some cameras put a line break before the picture.
  const TByteView bytes(VIDPACK_AV(packet, data), std::max(VIDPACK_AV(packet, size), 0));
  constexpr uint8_t kStartOfImage[] = {0xFF, 0xD8};
  const size_t start = std::min(FindBytes(bytes, kStartOfImage), bytes.size());
  TJpegReadResult result = jrRefused;
  try {
    result = ReadJpegFrame(bytes.subspan(start), FJpegPicture, FPixelLimit.MaxPixels(),
                           [this] { return FMedia.Terminated(); });
  } catch (const EZVMediaError&) {  // not a picture that can be shown; the next may be
  }
  if (result < jrDamaged) return FPixelLimit.Refused();
  const TSize size = FJpegPicture.ClientRect().Size();
  FPixelLimit.Shown(size.Width, size.Height);
  Deliver(pts, size, [this] {
    if (FJpegPicture.Width() == FMedia.ScaledVideoWidth &&
        FJpegPicture.Height() == FMedia.ScaledVideoHeight) {
      FImage = FJpegPicture;
    } else if (!FScaler.ToBitmap(FJpegPicture, FMedia.ScaledVideoWidth, FMedia.ScaledVideoHeight,
                                 FImage)) {
      throw EFFmpegFailure{zvffeScaler};
    }
  });
}

// A picture of another size than the last sets the output anew.
void TFFmpegPlayback::Deliver(double pts, TSize size, const std::function<void()>& convert) {
  const bool isFirst = !std::exchange(FHasPicture, true);
  if (isFirst || size != FInputSize) ChooseOutputSize(size);
  if (FQueue) {
    convert();
    return FQueue->AddBitmap(FImage, pts);
  }
  const std::optional<int> wait = ScheduleFrame(FMedia, pts, isFirst);
  if (!wait || FCore.Aborted.WaitFor(*wait)) return;
  convert();
  if (FMedia.OnNewImage && !FMedia.OnNewImage(FMedia.Owner, FImage)) FEnded = true;
}

// Gives the time of the frame in seconds.
double TFFmpegPlayback::AdvanceVideoClock(int64_t timestamp, double length) {
  if (timestamp != kAVNoTimestamp && timestamp != 0) {
    FVideoClock =
        static_cast<double>(timestamp) * av::av_q2d(VIDPACK_AV(FVideo->Stream(), time_base));
  }
  return std::exchange(FVideoClock, FVideoClock + length);
}

void TFFmpegPlayback::ChooseOutputSize(TSize input) {
  FInputSize = input;
  int width = FMedia.UseVideoScale ? FMedia.VideoWidth : 0;
  int height = FMedia.UseVideoScale ? FMedia.VideoHeight : 0;
  if (width < 1 && height < 1) {
    width = input.Width;
    height = input.Height;
  }
  if (width < 1) width = RoundHalfEven(static_cast<double>(input.Width) * height / input.Height);
  if (height < 1) height = RoundHalfEven(static_cast<double>(input.Height) * width / input.Width);
  FMedia.InVideoWidth = input.Width;
  FMedia.InVideoHeight = input.Height;
  FMedia.ScaledVideoWidth = width;
  FMedia.ScaledVideoHeight = height;
}

void TFFmpegPlayback::Scale() {
  if (!FScaler.ToBitmap(FFrame.get(), FMedia.ScaledVideoWidth, FMedia.ScaledVideoHeight, FImage)) {
    throw EFFmpegFailure{zvffeScaler};
  }
}

void TZVMFFMPEGCore::PlayVideo(const std::string& fileName) {
  if (State != zvffmsInit || !IsSupportedFFmpeg()) return;
  Media.Err = 0;
  VideoTimer = {};
  AudioCorrectionMs = 0;
  PacedByArrival = false;
  try {
    SetState(zvffmsStarting);
    Attempt([&] { TFFmpegPlayback(*this).Run(fileName); });
    if (State == zvffmsPlaying) SetState(zvffmsStopping);
    if (Terminated) Media.OnAborted(Media.Owner);
  } catch (...) {  // from a handler
    State = zvffmsInit;
    throw;
  }
  SetState(zvffmsInit);
}

}  // namespace vidpack
