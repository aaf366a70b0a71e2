/*
 * Fills lists of the codecs, file formats, sample formats and sample rates that the loaded FFmpeg
 * offers. StartList comes first in each of them: it empties the list and loads FFmpeg if need be,
 * so without FFmpeg the caller gets an empty list and no old entries. Codecs known to this package
 * are tested one by one, while ListCoders walks through everything FFmpeg itself has.
 */
#include <vidpack/engines/Mzvffmpegfuncs.h>
#include <vidpack/engines/Mzvffmpeglists.h>
#include <vidpack/engines/internal/MZVFFmpegSW.h>
#include <vidpack/engines/internal/MzvffmpegEntries.h>
#include <vidpack/foundation/Mzvformatinfo.h>

namespace vidpack {
namespace {

// False when it is to stay empty.
template <class TList>
bool StartList(TList& list) {
  list.clear();
  return IsSupportedFFmpeg();
}

bool ListCoders(TAVMediaType type, bool encoders, TStrings& names, TStrings* descriptions) {
  if (descriptions) descriptions->clear();
  // Older versions of FFmpeg have no av_codec_iterate; the result is then false and the lists are
  // empty.
  if (!StartList(names) || !av::av_codec_iterate) return false;
  const auto isWanted = encoders ? av::av_codec_is_encoder : av::av_codec_is_decoder;
  // FFmpeg keeps its place in here; null starts from the beginning.
  void* position = nullptr;
  while (const AVCodec* codec = av::av_codec_iterate(&position)) {
    const int id = VIDPACK_AV(codec, id);
    if (av::avcodec_get_type(id) != type || !isWanted(codec)) continue;
    // This is the name of the codec, not of the coder, so two H.264 encoders give "h264" twice.
    names.push_back(av::avcodec_get_name(id));
    if (!descriptions) continue;
    const AVCodecDescriptor* descriptor = av::avcodec_descriptor_get(id);
    const char* longName = descriptor ? VIDPACK_AV(descriptor, long_name) : nullptr;
    // An empty text is added where there is no description, so that both lists keep the same
    // indexes.
    descriptions->push_back(longName ? longName : "");
  }
  // True means that the walk took place, even if nothing matched.
  return true;
}

}  // namespace

void GetListOfAvailableFFmpegVideoCodecs(TZVListItems& list, const std::string& firstItem,
                                         bool withExts) {
  if (!StartList(list)) return;
  // Added before any codec is tested, so it is there even when none is available.
  if (!firstItem.empty()) list.push_back({firstItem, zvvcDefault});
  for (const TZVVideoCodec codec : TSet<TZVVideoCodec>::Range(zvvcMPEG1, zvvcHEVC).Members()) {
    if (!IsCodecAvailable(codec)) continue;
    const std::string extensions = withExts ? " [" + GetVideoCodecFileExts(codec) + "]" : "";
    list.push_back({GetVideoCodecName(codec) + extensions, codec});
  }
}

void GetListOfAvailableFFmpegAudioCodecs(TZVListItems& list, const std::string& firstItem) {
  if (!StartList(list)) return;
  if (!firstItem.empty()) list.push_back({firstItem, zvacDefault});
  for (const TZVAudioCodec codec : TSet<TZVAudioCodec>::Range(zvacWAV, zvacAMR).Members()) {
    // Asks for a single id, where IsCodecAvailable wants an encoder for each of three sample
    // formats.
    if (!IsFFmpegCodecAvailable(GetFFmpegAudioCodecID(codec))) continue;
    list.push_back({GetAudioCodecName(codec), codec});
  }
}

void GetListOfAvailableFFmpegFileFormats(TStrings& list) {
  if (!StartList(list)) return;
  for (const char* name : {"MP4", "AVI", "MPEG", "3GP", "FLV", "MKV", "MOV", "RM", "MJPEG"}) {
    const std::string fileName = std::string("a.") + name;  // MKV is only an extension
    // FFmpeg matches the short name or the extension, in either case of letters, so one of the two
    // is enough.
    if (av::av_guess_format(name, fileName.c_str(), nullptr)) list.push_back(name);
  }
}

void GetListOfAvailableSampleFormats(TZVAudioCodec codec, TZVListItems& list) {
  if (!StartList(list)) return;
  const TZVSampleFormat last = codec == zvacWAV ? zvsf32 : zvsfDouble;
  for (const TZVSampleFormat format : TSet<TZVSampleFormat>::Range(zvsf8, last).Members()) {
    // The id can depend on the format, since FFmpeg has a separate PCM codec for each, so the
    // encoder is looked up anew every time.
    const AVCodec* encoder = av::avcodec_find_encoder(GetFFmpegAudioCodecID(codec, format));
    const TAVSampleFormat packed = GetFFmpegSampleFormat(format);
    // Planar formats follow the packed ones in the same order: avsfS16 is 1 and avsfS16P is 1 + 5
    // = 6.
    const auto planar = static_cast<TAVSampleFormat>(packed + avsfU8P);
    // Either form will do. An encoder that publishes no formats passes this check for every one.
    if (encoder && (CheckSampleFormat(encoder, packed) || CheckSampleFormat(encoder, planar))) {
      list.push_back({GetSampleFormatName(format), format});
    }
  }
}

void GetListOfAvailableSampleRates(TZVAudioCodec codec, TZVSampleFormat format,
                                   TZVListItems& list) {
  if (!StartList(list)) return;
  // Answered without asking for an encoder, so 8000 is listed even if there is none.
  if (codec == zvacAMR) return list.push_back({"8000", 8000});
  const AVCodec* encoder = av::avcodec_find_encoder(GetFFmpegAudioCodecID(codec, format));
  if (!encoder) return;
  // An encoder that publishes no rates leaves the list empty, which does not mean that it accepts
  // none.
  for (const int rate : GetSampleRates(encoder)) list.push_back({std::to_string(rate), rate});
}

// Pass null for descriptions when only the names are wanted.
bool GetListOfVideoDecoders(TStrings& names, TStrings* descriptions) {
  return ListCoders(avmtVideo, false, names, descriptions);
}

bool GetListOfAudioDecoders(TStrings& names, TStrings* descriptions) {
  return ListCoders(avmtAudio, false, names, descriptions);
}

bool GetListOfVideoEncoders(TStrings& names, TStrings* descriptions) {
  return ListCoders(avmtVideo, true, names, descriptions);
}

bool GetListOfAudioEncoders(TStrings& names, TStrings* descriptions) {
  return ListCoders(avmtAudio, true, names, descriptions);
}

}  // namespace vidpack
