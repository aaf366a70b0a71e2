#include <vidpack/foundation/Mzvformatinfo.h>
#include <vidpack/platform/Geometry.h>
#include <vidpack/platform/internal/Math.h>

#include <algorithm>

namespace vidpack {
namespace {

struct TCodec {
  const char* Name = "?";
  const char* Extensions = "?";
};

struct TSampleFormat {
  const char* Name = "?";
  int Bits = 8;
};

// Each table is in the order of its enumeration.
constexpr TCodec kVideoCodecs[] = {
    {"?", "?"},
    {"MPEG-1", "mpeg"},
    {"MPEG-2", "mpeg"},
    {"MPEG-4", "mp4 3gp"},
    {"H.263+", "avi"},
    {"H.264", "mp4 avi mov"},
    {"MJPEG", "mjpeg"},
    {"Windows Media Video 7", "avi"},
    {"Windows Media Video 8", "avi"},
    {"FLV (Sorenson Spark)", "flv"},
    {"RV10 (RealVideo 1)", "rm"},
    {"RV20 (RealVideo 2)", "rm"},
    {"H.265 (High Efficiency Video Coding)", "mp4 mkv"},
};

constexpr TCodec kAudioCodecs[] = {
    {"?", "?"},
    {"WAV (Waveform Audio)", "wav"},
    {"MP2 (MPEG-1 Audio Layer II)", "mp2"},
    {"MP3 (MPEG-1 Audio Layer III)", "mp3"},
    {"AC3 (Dolby Audio Codec 3)", "ac3"},
    {"Vorbis", "ogg"},
    {"FLAC (Free Lossless Audio Codec)", "flac"},
    {"Opus", "opus"},
    {"WMA (Windows Media Audio) v.1", "wma"},
    {"WMA (Windows Media Audio) v.2", "wma"},
    {"AAC (Advanced Audio Coding)", "m4a"},
    {"RealAudio 1", "ra"},
    {"G.723.1", "wav"},
    {"Speex", "spx"},
    {"WavPack", "wv"},
    {"ALAC (Apple Lossless Audio Codec)", "m4a"},
    {"AMR (Adaptive Multi-Rate audio codec)", "amr"},
};

constexpr TSampleFormat kSampleFormats[] = {
    {"8 bits", 8}, {"16 bits", 16}, {"32 bits", 32}, {"float", 32}, {"double float", 64},
};

constexpr int kRates[] = {8000, 11025, 22050, 44100, 48000, 96000, 192000};

constexpr TSize kResolutions[] = {{0, 0},      {160, 120},  {320, 240},  {640, 480},
                                  {1024, 768}, {1280, 720}, {1900, 1280}};

template <class TRow, size_t kCount>
TRow RowOf(const TRow (&table)[kCount], size_t ordinal, TRow outside = {}) {
  return ordinal < kCount ? table[ordinal] : outside;
}

int64_t Duration(uint32_t size, int samplesPerSec, int bits, int channels) {
  if (samplesPerSec < 1 || channels < 1) return 0;
  const double bytesPerSecond = static_cast<double>(samplesPerSec) * channels * bits / 8;
  return RoundHalfEven<int64_t>(size * 1000.0 / bytesPerSecond);
}

}  // namespace

std::string GetVideoCodecName(TZVVideoCodec codec) { return RowOf(kVideoCodecs, codec).Name; }

std::string GetVideoCodecFileExts(TZVVideoCodec codec) {
  return RowOf(kVideoCodecs, codec).Extensions;
}

std::string GetAudioCodecName(TZVAudioCodec codec) { return RowOf(kAudioCodecs, codec).Name; }

std::string GetAudioCodecFileExt(TZVAudioCodec codec) {
  return RowOf(kAudioCodecs, codec).Extensions;
}

std::string GetSampleFormatName(TZVSampleFormat format) {
  return RowOf(kSampleFormats, format).Name;
}

int GetBitsPerSample(TZVSampleFormat format) { return RowOf(kSampleFormats, format).Bits; }

int GetSamplesPerSec(TZVSamplesPerSec rate) { return RowOf(kRates, rate, 44100); }

TZVSamplesPerSec ConvertSamplesPerSec(int rate) {
  const int* found = std::ranges::find(kRates, rate);
  if (found != std::end(kRates)) return static_cast<TZVSamplesPerSec>(found - kRates);
  return rate < kRates[0] ? zvsps8000 : zvsps192000;
}

void GetSizeFromResolution(TZVVideoResolution resolution, int& width, int& height) {
  const TSize size = RowOf(kResolutions, resolution);
  width = size.Width;
  height = size.Height;
}

int64_t GetTrackMSec(uint32_t size, int samplesPerSec, TZVBitsPerSample bits, int channels) {
  return Duration(size, samplesPerSec, GetBitsPerSample(bits), channels);
}

int64_t GetTrackMSec(uint32_t size, int samplesPerSec, TZVSampleFormat format, int channels) {
  return Duration(size, samplesPerSec, GetBitsPerSample(format), channels);
}

}  // namespace vidpack
