#include "tests/engines/FFmpegVersions.h"

#include <vidpack/engines/Mzvffmpeg.h>
#include <vidpack/platform/System.h>

#include <filesystem>

namespace vidpack::test {

std::string OlderFFmpegFolder() { return SourceFile("build/ffmpeg4/lib"); }

void LoadOlderCodecs() {
  for (const auto& file : std::filesystem::directory_iterator(OlderFFmpegFolder())) {
    const std::string name = file.path().filename();
    if (!name.starts_with("libav") && !name.starts_with("libsw")) ZVMLoadLibrary(file.path());
  }
}

void TOnEachFFmpeg::SetUp() {
  if (GetParam() == Older) {
    if (!std::filesystem::exists(OlderFFmpegFolder()) && GetEnvironmentVariable("CI").empty()) {
      GTEST_SKIP() << "Run scripts/fetch-ffmpeg4 and configure again";
    }
    LoadOlderCodecs();
  }
  LoadFFMpegLibraries(GetParam() == Older ? OlderFFmpegFolder() : "");
  ASSERT_TRUE(IsSupportedFFmpeg()) << libFFMPEG_dynamic_dll_error;
  ASSERT_TRUE(GetParam() != Older || zvFFMPEG == zvffmpeg_Ver4);
}

}  // namespace vidpack::test
