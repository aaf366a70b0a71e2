// Runs a suite on the installed FFmpeg and on 4.3, which takes the library through the older calls.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/Files.h"

namespace vidpack::test {

enum TFFmpegVersion { Installed, Older };

// Where scripts/fetch-ffmpeg4 puts its libraries.
std::string OlderFFmpegFolder();
// Loads what those need, which the system's search would not find.
void LoadOlderCodecs();

class TOnEachFFmpeg : public testing::TestWithParam<TFFmpegVersion> {
 protected:
  void SetUp() override;

  const TTempDir FDir;
};

}  // namespace vidpack::test

#define VIDPACK_ON_EACH_FFMPEG(suite)                                                         \
  INSTANTIATE_TEST_SUITE_P(, suite, testing::Values(Installed, Older), [](const auto& test) { \
    return test.param == Older ? "Older" : "Installed";                                       \
  })
