#include <vidpack/engines/MZVFFMPEGObject.h>
#include <vidpack/engines/Mzvffmpegfuncs.h>
#include <vidpack/engines/Mzvffmpeglists.h>
#include <vidpack/engines/internal/MZVFFmpegSW.h>
#include <vidpack/engines/internal/MzvffmpegEntries.h>
#include <vidpack/platform/System.h>

#include <algorithm>
#include <filesystem>

#include "tests/engines/FFmpegVersions.h"

namespace vidpack::test {
namespace {

TEST(FFmpegBinding, WithoutLibrariesNothingRaises) {
  const TTempDir empty;
  FFMpegDirectory = empty.Path();
  EXPECT_FALSE(IsSupportedFFmpeg());
  EXPECT_EQ(libFFMPEG_dynamic_dll_error, "");
  EXPECT_FALSE(IsCodecAvailable(zvvcH264));
  TStrings names = {"stale"};
  EXPECT_FALSE(GetListOfVideoDecoders(names));
  EXPECT_TRUE(names.empty());
  {
    TZVMFFMPEG media(nullptr);
    media.PlayVideo("a.mp4");
    EXPECT_FALSE(media.VideoEncodeFile(empty.File("a.mp4")));
    EXPECT_EQ(media.State(), zvffmsNone);
  }

  WriteFile(empty.File("libavformat.so.57"), "");
  LoadFFMpegLibraries(empty.Path());
  EXPECT_FALSE(IsSupportedFFmpeg());
  EXPECT_EQ(libFFMPEG_dynamic_dll_error, "Vidpack was built without the headers of libavformat 57");

  LoadFFMpegLibraries("");
  EXPECT_TRUE(IsSupportedFFmpeg());
}

TEST(FFmpegBinding, PassesOverASetThatIsIncompleteOrMislabelled) {
  if (!std::filesystem::exists(OlderFFmpegFolder())) GTEST_SKIP();
  LoadOlderCodecs();
  const TTempDir dir;
  const auto link = [&](const std::string& library, const std::string& name) {
    std::filesystem::create_symlink(OlderFFmpegFolder() + "/" + library, dir.File(name));
  };
  for (const auto& [library, older, newer] : {std::tuple{"libavutil.so.", "56", "57"},
                                              {"libswresample.so.", "3", "4"},
                                              {"libswscale.so.", "5", "6"},
                                              {"libavcodec.so.", "58", "59"}}) {
    link(std::string(library) + older, std::string(library) + older);
    link(std::string(library) + older, std::string(library) + newer);
  }
  link("libavformat.so.58", "libavformat.so.59");
  link("libavformat.so.58", "libavformat-ffmpeg.so.58");

  LoadFFMpegLibraries(dir.Path());
  ASSERT_TRUE(IsSupportedFFmpeg());
  EXPECT_EQ(zvFFMPEG, zvffmpeg_Ver4);
  EXPECT_EQ(dll_av_codec, dir.File("libavcodec.so.58"));
  EXPECT_EQ(dll_av_format, dir.File("libavformat-ffmpeg.so.58"));
}

using FFmpegFormats = TOnEachFFmpeg;
VIDPACK_ON_EACH_FFMPEG(FFmpegFormats);

TEST_P(FFmpegFormats, OurNumbersNameTheRightCodecs) {
  std::string names;
  for (int codec = zvvcMPEG1; codec <= zvvcHEVC; ++codec) {
    names += av::avcodec_get_name(GetFFmpegVideoCodecID(TZVVideoCodec(codec))) + std::string(" ");
  }
  for (int codec = zvacWAV; codec <= zvacAMR; ++codec) {
    names += av::avcodec_get_name(GetFFmpegAudioCodecID(TZVAudioCodec(codec))) + std::string(" ");
  }
  EXPECT_EQ(names,
            "mpeg1video mpeg2video mpeg4 h263p h264 mjpeg wmv1 wmv2 flv1 rv10 rv20 hevc pcm_u8 mp2 "
            "mp3 ac3 vorbis flac opus wmav1 wmav2 aac ra_144 g723_1 speex wavpack alac amr_nb ");
}

TEST_P(FFmpegFormats, ListsWhatTheEncodersTake) {
  TStrings names, descriptions;
  GetListOfAvailableFFmpegFileFormats(names);
  EXPECT_EQ(names, (TStrings{"MP4", "AVI", "MPEG", "3GP", "FLV", "MKV", "MOV", "RM", "MJPEG"}));
  ASSERT_TRUE(GetListOfAudioEncoders(names, &descriptions));
  EXPECT_EQ(names.size(), descriptions.size());
  EXPECT_EQ(std::ranges::count(names, "flac"), 1);
  EXPECT_EQ(std::ranges::count(names, "h264"), 0);

  TZVListItems items;
  const auto values = [&] {
    std::vector<int> all;
    for (const TZVListItem& item : items) all.push_back(item.Value);
    return all;
  };
  GetListOfAvailableFFmpegVideoCodecs(items, "Default", true);
  EXPECT_EQ(items.at(0), (TZVListItem{"Default", zvvcDefault}));
  EXPECT_TRUE(items.at(zvvcH264).Text.ends_with("]"));
  GetListOfAvailableSampleFormats(zvacMP3, items);
  EXPECT_EQ(values(), (std::vector<int>{zvsf16, zvsf32, zvsfFloat}));
  GetListOfAvailableSampleFormats(zvacWAV, items);
  EXPECT_EQ(values(), (std::vector<int>{zvsf8, zvsf16, zvsf32}));
  GetListOfAvailableSampleRates(zvacAC3, zvsfFloat, items);
  EXPECT_TRUE(items.empty() || values() == (std::vector{48000, 44100, 32000}));

  const auto encoder = [](TZVAudioCodec codec) {
    return av::avcodec_find_encoder(GetFFmpegAudioCodecID(codec));
  };
  EXPECT_EQ(GetSimilarSampleRate(encoder(zvacMP2), 40000), 44100);
  EXPECT_EQ(GetSimilarSampleRate(encoder(zvacVorbis), 8000), 15000);
  EXPECT_EQ(GetSimilarSampleRate(encoder(zvacWMAv2), 96000), 48000);
  EXPECT_EQ(GetSimilarBitrate(encoder(zvacG723_1), 64000), 6300);
  EXPECT_EQ(GetBestSampleFormat(encoder(zvacFLAC)), avsfS32);
  EXPECT_EQ(GetBestChannelLayout(encoder(zvacMP2)), kAVLayoutStereo);
}

TEST(FFmpegOptions, AreWrittenAsFFmpegReadsThem) {
  ASSERT_TRUE(IsSupportedFFmpeg());
  AVDictionary* dict = nullptr;
  SetDictRTSPTransport(dict, {zvpeUDPMulticast, zvpeTCP});
  SetDictRTSPFlags(dict, {});
  SetDictAllowedMediaTypes(dict, false, true);
  SetDictHTTPProxy(dict, "proxy", 0);
  SetDictProbeSize(dict, 10);
  EXPECT_FALSE(SetDictProperties(dict, {"no value", "user_agent=a=b"}));

  int (*print)(const AVDictionary*, char**, char, char) = nullptr;
  ASSERT_TRUE(BindEntry(ZVMLoadLibrary(dll_av_util), "av_dict_get_string", print));
  char* text = nullptr;
  print(dict, &text, '>', ' ');
  EXPECT_STREQ(text,
               "rtsp_transport>tcp+udp_multicast rtsp_flags>none allowed_media_types>audio "
               "http_proxy>http://proxy probesize>32 user_agent>a=b");
  av::av_free(text);
  av::av_dict_free(&dict);
}

}  // namespace
}  // namespace vidpack::test
