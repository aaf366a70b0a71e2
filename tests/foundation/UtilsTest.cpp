/*
 * Pins down the exact results of the foundation helpers: type conversions, mode choice, frame
 * counting, number and path texts, colours, rectangles and translations. Most cases sit on a
 * boundary, where one pixel, digit or letter changes the answer. Tests that depend on time or the
 * environment freeze the clock or compare with the value read beforehand.
 */
#include <gtest/gtest.h>
#include <vidpack/foundation/MZVBufferOptions.h>
#include <vidpack/foundation/MZVCore.h>
#include <vidpack/foundation/MZVCoreCanvas.h>
#include <vidpack/foundation/MZVLocalize.h>
#include <vidpack/foundation/MZVMediaSource.h>
#include <vidpack/foundation/MZVUtils.h>
#include <vidpack/foundation/MZVVideoDevices.h>
#include <vidpack/platform/System.h>

#include "tests/support/Files.h"

namespace vidpack::test {
namespace {

TEST(Types, TheFlagWordAndTheSetSwapCommandsAndFiles) {
  // The same word gives different answers: as a set it means command data, as a single type video.
  // A word with no known flag, such as 3, gives an empty set.
  EXPECT_EQ(ConvertToMediaTypes(0x108), TZVMediaTypes{zvmtCmdData});
  EXPECT_EQ(ConvertToMediaType(0x108), zvmtVideo);
  EXPECT_TRUE(ConvertToMediaTypes(3).IsEmpty());
  // The text follows a fixed order, not the order in which the set was written.
  EXPECT_EQ(ConvertMediaTypesToStr({zvmtVideo, zvmtFileData, zvmtCmdData}),
            "Video / CmdData / FileData");
  EXPECT_EQ(zvcp_Parameters, 99);
  EXPECT_EQ(TZVBufferOptions().GetStreamType(kDataFile), zvstFile);
  EXPECT_EQ(TZVBufferOptions().GetMaxBufferSize(kDataCommand), 819200U);
  EXPECT_THROW(TZVBufferOptions().GetMaxBufferSize(3), EZVMediaError);
}

TEST(Types, SizesFindTheirResolutionAndMode) {
  // A class is left only when both sides exceed it. 1280x720 is wider than 1024 but not higher
  // than 768, so it stays in zv1024_768; 1025x769 exceeds both and moves on. 160x480 stays in the
  // smallest class for its width alone.
  const std::pair<TSize, TZVVideoResolution> classes[] = {{{1280, 720}, zv1024_768},
                                                          {{1281, 721}, zv1900_1280},
                                                          {{1025, 769}, zv1280_720},
                                                          {{161, 121}, zv320_240},
                                                          {{160, 480}, zv160_120}};
  for (const auto& [size, expected] : classes)
    EXPECT_EQ(TZVVideoSource::GetOptimalVideoResolution(size.Width, size.Height), expected);

  const auto device = VideoDevices().AddVideoDevice("name", "id");
  // The same name and id return the device that is already there, not a second one.
  EXPECT_EQ(VideoDevices().AddVideoDevice("name", "id"), device);
  EXPECT_EQ(device->FindMostAppropriateVideoMode(1, 1), -1);
  // Modes are numbered in the order they are added: 640x480 is 0, 320x240 is 1 and 1280x720 is 2.
  for (const TSize size : {TSize{640, 480}, {320, 240}, {1280, 720}})
    device->AddVideoMode({0, size.Width, size.Height});
  // The largest mode that fits inside the request wins, not the nearest: 1280 is wider than 1270,
  // so 640x480 is chosen. When none fits, as for 160x120, the smallest is taken.
  EXPECT_EQ(device->FindMostAppropriateVideoMode(1270, 720), 0);
  EXPECT_EQ(device->FindMostAppropriateVideoMode(160, 120), 1);
  EXPECT_EQ(device->FindMostAppropriateVideoMode(1920, 1080), 2);
}

TEST(Utils, TheFrameCounterGivesTheLastWholeWindow) {
  // Time stands still until AdvanceClock, so all 30 calls fall into one window, however slow the
  // machine is.
  const TFrozenClock clock;
  TZVFPS counter;
  ZVInitFPS(counter);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(ZVRecalcFPS(1, counter), 0);
  AdvanceClock(1100);
  // The call that closes the window is not counted in it. Until then the answer is 0, since no
  // window is complete.
  EXPECT_EQ(ZVRecalcFPS(1, counter), 30);
  EXPECT_EQ(ZVRecalcFPS(-50, counter), 0);
}

TEST(Utils, TextsPathsAndMakers) {
  // Each character keeps only its low byte: U+00E9 becomes E9 and U+0416 becomes 16.
  EXPECT_EQ(ZVStringToAnsiString7("éЖ"), "\xE9\x16");
  // The exponent form starts at 1E15 and below 0.0001; fifteen digits are still written out. 0.1
  // is a double here, and its rounding error must not show in the text.
  const std::pair<long double, const char*> numbers[] = {{0.1, "0.1"},
                                                         {1e-5, "1E-5"},
                                                         {0.0001, "0.0001"},
                                                         {-2.5e-12, "-2.5E-12"},
                                                         {1e20, "1E20"},
                                                         {1e15, "1E15"},
                                                         {123456789012345, "123456789012345"}};
  for (const auto& [number, text] : numbers) EXPECT_EQ(ZVFloatToStr(number), text);
  EXPECT_EQ(ConvertDeviceNameToCameraTypes(" my axis, not D-Link"), TZVCameraTypes{zvctAxis});
  const std::string path = GetEnvironmentVariable("PATH");
  // The trailing slash is dropped, so the second folder is a repeat and adds nothing. Case
  // matters, so the third is new and goes in front; the empty one is skipped.
  for (const char* folder : {"/a b/", "/a b", "/A b", ""}) ZVMAddToPathEnvironmentVar(folder);
  EXPECT_EQ(GetEnvironmentVariable("PATH"), "/A b:/a b:" + path);
}

TEST(Utils, FileSizesOfFilesFoldersAndPatterns) {
  const TTempDir folder;
  WriteFile(folder.File("seven.bin"), "1234567");
  EXPECT_EQ(GetFileSize(folder.File("seven.bin")), 7);
  // A pattern gives the size of the file it matches. A folder gives 0, which keeps it apart from
  // the -1 for nothing found.
  EXPECT_EQ(GetFileSize(folder.File("se*.bin")), 7);
  EXPECT_EQ(GetFileSize(folder.Path()), 0);
  EXPECT_EQ(GetFileSize(folder.File("none*")), -1);
}

TEST(Utils, SystemColoursStayUntilTheCanvasDrawsAndAClearBrushFillsNothing) {
  EXPECT_EQ(MZVGetSysColor(clBtnFace), clBtnFace);
  EXPECT_EQ(MZVGetSysColor(0x123456), 0x123456U);
  // A system colour has no channels to change, so it is resolved to RGB first.
  EXPECT_EQ(ZVMChangeColorLuminance(clBtnFace, 1),
            ZVMChangeColorLuminance(ColorToRGB(clBtnFace), 1));
  TBitmap bitmap(4, 4);
  TCanvas& canvas = bitmap.Canvas();
  ZVMSetBrushColor(canvas, clRed);
  ZVMFillRect(canvas, {0, 0, 4, 4});
  ZVMSetBrushColor(canvas, clBtnFace);
  // The fill with this style must leave the red alone. The brush keeps its colour meanwhile, and
  // the later solid fill resolves it when it draws.
  ZVMSetBrushStyle(canvas, zvmbsNone);
  ZVMFillRect(canvas, {0, 0, 4, 4});
  EXPECT_EQ(canvas.GetPixel(1, 1), clRed);
  ZVMSetBrushStyle(canvas, zvmbsSolid);
  ZVMFillRect(canvas, {0, 0, 4, 4});
  EXPECT_EQ(canvas.GetPixel(1, 1), ColorToRGB(clBtnFace));
}

TEST(Utils, ColoursAndRectangles) {
  // Factors below 1 darken and those above 1 move towards white: half of 255 gives 0x80, while 1.5
  // leaves the full channel at FF and raises the others about halfway.
  EXPECT_EQ(ZVMChangeColorLuminance(0x0000FF, 0.5), 0x000080U);
  EXPECT_EQ(ZVMChangeColorLuminance(0x0000FF, 1.5), 0x8081FFU);
  EXPECT_EQ(ZVMChangeColorLuminance(0x646464, 1), 0x646464U);
  EXPECT_EQ(MixerColors(clWhite, clBlack, 1), 0xFEFEFEU);
  // Sharing an edge counts as meeting; sharing only the corner at 10,10 does not.
  EXPECT_TRUE(ZVMIntersectRectEx2({0, 0, 10, 10}, {10, 0, 20, 10}));
  EXPECT_FALSE(ZVMIntersectRectEx2({0, 0, 10, 10}, {10, 10, 20, 20}));
  // The whole rectangle is scaled from the origin, so its left and top move too: 10 becomes 15 and
  // 20.
  EXPECT_EQ(ZVMScaleRect({10, 10, 30, 20}, 1.5, 2), (TRect{15, 20, 45, 40}));
}

TEST(Texts, EveryTranslationKeepsItsPlaceholderAndShortcut) {
  for (int language = zvmlEnglish; language <= zvmlChineseTraditional; ++language) {
    for (int id = 0; id <= zvmm_ld_Password; ++id) {
      const std::string english = ZVMGetMessage(zvmlEnglish, static_cast<TZVMMessageId>(id));
      const std::string text =
          ZVMGetMessage(static_cast<TZVMLanguage>(language), static_cast<TZVMMessageId>(id));
      EXPECT_FALSE(text.empty());
      for (const char* mark : {"%s", "&"})
        EXPECT_EQ(text.find(mark) == text.npos, english.find(mark) == text.npos) << text;
    }
  }
  EXPECT_EQ(ZVMGetMessage(zvmlGerman, zvmmNativeLanguageName), "Deutsch");
}

}  // namespace
}  // namespace vidpack::test
