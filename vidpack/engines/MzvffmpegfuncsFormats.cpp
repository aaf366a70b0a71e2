/*
 * Tells which sample formats, channel layouts, sample rates and bitrates an encoder accepts,
 * mostly from the lists in its AVCodec. Check looks a value up, Best takes the largest and Similar
 * the nearest. An encoder may publish no list, so each question has its own answer for that case.
 * The last functions ask whether an encoder exists at all, and load FFmpeg first.
 */
#include <vidpack/engines/Mzvffmpegfuncs.h>
#include <vidpack/engines/internal/MZVFFmpegSW.h>
#include <vidpack/engines/internal/MzvffmpegEntries.h>
#include <vidpack/foundation/Mzvstr.h>

#include <algorithm>

namespace vidpack {
namespace {

constexpr int kG723Bitrate = 6300;

// One of FFmpeg's lists, without the value that ends it.
template <class T>
std::span<const T> Listed(const T* list, T end) {
  // A null list gives an empty span, just like one that holds nothing but its end.
  size_t count = 0;
  while (list && list[count] != end) ++count;
  return {list, count};
}

auto Formats(const AVCodec* codec) {
  return Listed(VIDPACK_AV(codec, sample_fmts), static_cast<TAVSampleFormat>(-1));
}
auto Layouts(const AVCodec* codec) { return Listed(VIDPACK_AV(codec, channel_layouts), {}); }
auto Rates(const AVCodec* codec) { return Listed(VIDPACK_AV(codec, supported_samplerates), 0); }

template <class T>
bool Contains(std::span<const T> list, T value) {
  return std::ranges::find(list, value) != list.end();
}

template <class T, class TMeasure>
T Nearest(std::span<const T> list, T wanted, TMeasure measure) {
  // The list must not be empty. With 44100 and 48000 listed, 46000 is 1900 and 2000 away, so 44100
  // wins. The 64-bit difference cannot overflow.
  return std::ranges::min(
      list, {}, [&](T value) { return std::abs(int64_t{measure(value)} - measure(wanted)); });
}

// A layout has one bit for each speaker, so stereo, 3, counts as 2.
int ChannelCount(uint64_t layout) { return std::popcount(layout); }

bool Is(const AVCodec* codec, TZVAudioCodec kind) {
  return VIDPACK_AV(codec, id) == GetFFmpegAudioCodecID(kind);
}

bool IsWMA(const AVCodec* codec) { return Is(codec, zvacWMAv1) || Is(codec, zvacWMAv2); }

}  // namespace

bool ConvertFFmpegSampleFormat(TAVSampleFormat format, TZVSampleFormat& sampleFormat) {
  if (format < avsfS16 || format > avsfDBL) return false;
  sampleFormat = static_cast<TZVSampleFormat>(format);
  return true;
}

uint64_t ChannelsToChannelLayout(int channels) {
  // Entry n - 1 has n bits set: 11 is binary 1011, three channels. 0 channels is clamped to the
  // first entry and 12 to the last.
  constexpr uint64_t kLayouts[] = {kAVLayoutMono, kAVLayoutStereo, 11, 15, 271, 1551, 1807, 1599};
  return kLayouts[std::clamp<int>(channels, 1, std::size(kLayouts)) - 1];
}

int GetFFmpegSampleSize(TAVSampleFormat format) {
  if (format > avsfDBLP) throw EZVMediaError(mzvmsgErrorUnsupportedAudioFormat);
  // Indexed by rank: avsfS16P is 6, 6 % 5 + 1 is rank 2, hence 2 bytes. A format below avsfU8 has
  // rank 0 and counts as 4.
  constexpr int kSizeOfRank[] = {4, 1, 2, 4, 4, 8};
  return kSizeOfRank[SampleFormatRank(format)];
}

int SampleFormatRank(TAVSampleFormat format) {
  return format < avsfU8 || format > avsfDBLP ? 0 : format % avsfU8P + 1;
}

bool CheckSampleFormat(const AVCodec* codec, TAVSampleFormat format) {
  // An encoder without a list is taken to accept every format.
  return Formats(codec).empty() || Contains(Formats(codec), format);
}

TAVSampleFormat GetBestSampleFormat(const AVCodec* codec) {
  return Formats(codec).empty() ? avsfU8 : std::ranges::max(Formats(codec), {}, SampleFormatRank);
}

TAVSampleFormat GetSimilarSampleFormat(const AVCodec* codec, TAVSampleFormat format) {
  // Compares ranks, so packed and planar count as equal: avsfS16 against a list of avsfFLTP and
  // avsfS16P gives avsfS16P.
  return Formats(codec).empty() ? avsfU8 : Nearest(Formats(codec), format, SampleFormatRank);
}

bool CheckChannelLayout(const AVCodec* codec, uint64_t layout) {
  if (!Layouts(codec).empty()) return Contains(Layouts(codec), layout);
  return !Is(codec, zvacAMR) || layout == kAVLayoutMono;
}

uint64_t GetBestChannelLayout(const AVCodec* codec) {
  if (Layouts(codec).empty()) return kAVLayoutStereo;
  return std::ranges::max(Layouts(codec), {}, ChannelCount);
}

uint64_t GetSimilarChannelLayout(const AVCodec* codec, uint64_t layout) {
  // Only the number of channels counts: six wanted from mono and stereo gives stereo.
  if (!Layouts(codec).empty()) return Nearest(Layouts(codec), layout, ChannelCount);
  return Is(codec, zvacAMR) ? kAVLayoutMono : layout;
}

std::vector<int> GetSampleRates(const AVCodec* codec) {
  const auto rates = Rates(codec);
  return {rates.begin(), rates.end()};
}

bool CheckSampleRate(const AVCodec* codec, int rate) {
  // Needed for WMA, where GetSimilarSampleRate only caps the rate: 4000 would come back unchanged
  // and pass.
  if (Rates(codec).empty() && rate < 8000) return false;
  return GetSimilarSampleRate(codec, rate) == rate;
}

int GetBestSampleRate(const AVCodec* codec) {
  return Rates(codec).empty() ? 44100 : std::ranges::max(Rates(codec));
}

int GetSimilarSampleRate(const AVCodec* codec, int rate) {
  if (!Rates(codec).empty()) return Nearest(Rates(codec), rate, std::identity());
  if (Is(codec, zvacVorbis)) return std::max(rate, 15000);
  if (Is(codec, zvacAMR)) return 8000;
  // Without a list, WMA turns 96000 into 48000, while other codecs keep it and raise 4000 to 8000.
  return IsWMA(codec) ? std::min(rate, 48000) : std::max(rate, 8000);
}

bool CheckBitrate(const AVCodec* codec, int bitrate) {
  return GetSimilarBitrate(codec, bitrate) == bitrate;
}

int GetSimilarBitrate(const AVCodec* codec, int bitrate) {
  return Is(codec, zvacG723_1) ? kG723Bitrate : bitrate;
}

bool IsFFmpegCodecAvailable(int codecId) {
  // The load must come first, as the pointer is null until then.
  return IsSupportedFFmpeg() && av::avcodec_find_encoder(codecId) != nullptr;
}

// The numbers depend on the version, so these two load it before they ask for one.
bool IsCodecAvailable(TZVAudioCodec codec) {
  constexpr TZVSampleFormat kPcmFormats[] = {zvsf8, zvsf16, zvsf32};
  // All three sample formats must have an encoder; one that is missing makes the codec
  // unavailable.
  return IsSupportedFFmpeg() && std::ranges::all_of(kPcmFormats, [&](TZVSampleFormat format) {
           return IsFFmpegCodecAvailable(GetFFmpegAudioCodecID(codec, format));
         });
}

bool IsCodecAvailable(TZVVideoCodec codec) {
  return IsSupportedFFmpeg() && IsFFmpegCodecAvailable(GetFFmpegVideoCodecID(codec));
}

}  // namespace vidpack
