/*
 * Draws simple pictures in memory, feeds them to the motion detector and checks which regions,
 * masks and settings come out. The detector tests paint white blocks on a black frame with Scene,
 * then either compare two pictures directly through DetectChanges or pass frames one after another
 * through Next, where the detector remembers what it saw before. The property tests look at how
 * settings reach the detectors kept for different senders, first step by step and then while
 * another thread is detecting.
 */
#include <gtest/gtest.h>
#include <vidpack/imaging/MZVFuncImg.h>

#include <thread>

#include "tests/imaging/Pictures.h"

namespace vidpack {

// GoogleTest finds this by argument-dependent lookup, so it stands in vidpack and outside the
// unnamed namespace. A failed comparison then prints the four edges of a region.
void PrintTo(const TRect& r, std::ostream* out) {
  *out << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom;
}

namespace test {
namespace {

using TRects = std::vector<TRect>;

constexpr TZVMotionSettings kFullSize = {.ChangedAreaProcessingMode = zvcapmOriginalSize};

TZVMBitmap Scene(const TRects& blocks, TColor color = clWhite, TSize size = {640, 480}) {
  TZVMBitmap frame = Plain(size.Width, size.Height, clBlack);
  for (const TRect& block : blocks) frame.FillRect(block, color);
  return frame;
}

// Regions are read right after the frame is processed, so the order of calls to Next on one
// detector is part of each test.
TRects Next(TZVMotionDetector& detector, const TZVMBitmap& frame) {
  detector.ProcessFrame(frame);
  return detector.Regions();
}

// Eight spots to a row, 60 pixels apart, so that even after growing to 25 pixels they stay
// separate. Spot 30 lands at column 6, row 3, which is (380, 200), well within 640 by 480.
TRects Spots(int count) {
  TRects spots;
  for (int i = 0; i < count; ++i) spots.push_back(Bounds(20 + i % 8 * 60, 20 + i / 8 * 60, 8, 8));
  return spots;
}

TEST(Motion, PiecesAreDroppedGrownAndMerged) {
  const struct {
    const char* What;
    // Regions are given as left, top, right, bottom. Small pieces grow to 25 by 25 about their
    // middle: 100 to 110 becomes 92 to 117. In the corner, 624 to 649 is cut to 640. Pieces with
    // one free column between them join, and those with two stay apart.
    TRects Blocks, Regions;
  } cases[] = {
      {"grown", {Bounds(100, 100, 10, 10)}, {{92, 92, 117, 117}}},
      {"tiny", {Bounds(100, 100, 3, 3)}, {}},
      {"a pixel apart", {{10, 10, 40, 40}, {41, 10, 71, 40}}, {{10, 10, 71, 40}}},
      {"two apart", {{10, 10, 40, 40}, {42, 10, 72, 40}}, {{10, 10, 40, 40}, {42, 10, 72, 40}}},
      {"tiny pieces that touch",
       {{101, 100, 103, 103}, {100, 103, 103, 105}},
       {{89, 90, 114, 115}}},
      {"in the corner", {{634, 474, 640, 480}}, {{624, 464, 640, 480}}},
      {"too many", Spots(31), {{0, 0, 640, 480}}},
  };
  for (const auto& c : cases) {
    TZVMotionDetector detector(kFullSize);
    detector.DetectChanges(Scene(c.Blocks), Scene({}));
    EXPECT_EQ(detector.Regions(), c.Regions) << c.What;
  }
  // Thirty regions are still reported one by one; the 31 of the last case collapse into the whole
  // frame.
  EXPECT_EQ(TZVMotionDetector(kFullSize).DetectChanges(Scene(Spots(30)), Scene({})), 30);

  // With an empty picture to compare against, the whole frame counts as changed.
  TZVMotionDetector blind(kFullSize);
  blind.DetectChanges(Scene({}), TZVMBitmap());
  EXPECT_EQ(blind.Regions(), TRects({{0, 0, 640, 480}}));
}

TEST(Motion, ARegionLingersForOneFrame) {
  // The same block gives 25 by 25 pixels at original size and 50 by 50 with the default settings,
  // so both sets of expected edges are needed.
  const std::pair<TZVMotionSettings, TRect> modes[] = {{kFullSize, {92, 92, 117, 117}},
                                                       {{}, {80, 80, 130, 130}}};
  for (const auto& [settings, region] : modes) {
    TZVMotionDetector detector(settings);
    const TZVMBitmap moved = Scene({Bounds(100, 100, 10, 10)});
    // The first frame has nothing before it and so shows no motion. The second differs from it,
    // the third equals the second yet keeps the region, and the fourth drops it.
    EXPECT_EQ(Next(detector, Scene({})), TRects());
    EXPECT_EQ(Next(detector, moved), TRects{region});
    EXPECT_EQ(Next(detector, moved), TRects{region});
    EXPECT_EQ(Next(detector, moved), TRects());
  }
}

TEST(Motion, ANewSizeIsNoMotion) {
  for (const TZVMotionSettings& settings : {kFullSize, TZVMotionSettings()}) {
    TZVMotionDetector detector(settings);
    // One detector meets all the sizes in turn, so each first picture follows one of another size.
    // The last size is empty and must give no region even for the lit frame.
    for (const TSize size : {TSize{640, 480}, {320, 240}, {1920, 1080}, {2000, 2}, {0, 0}}) {
      EXPECT_EQ(Next(detector, Scene({}, clWhite, size)), TRects()) << size.Width;
      const TZVMBitmap lit = Scene({{0, 0, 200, 200}}, clWhite, size);
      // The comparison with a bool asks for exactly one region when the frame has pixels, and none
      // otherwise.
      EXPECT_EQ(Next(detector, lit).size(), size.Width > 0) << size.Width;
    }
  }
}

TEST(Motion, EachThresholdTestsItsOwnColour) {
  const auto sees = [](TZVMotionSettings settings, TColor color) {
    const TZVMBitmap frame = Scene({{0, 0, 5, 2}}, color, {8, 8});
    // The bounds reach beyond the 8 by 8 picture on every side and must be cut to it. The painted
    // block has 5 times 2, or 10, pixels, which is why a minimum area of 11 hides it below.
    return TZVMotionDetector(settings).CompareImage(-5, -5, INT32_MAX, 99, frame,
                                                    Plain(8, 8, clBlack));
  };
  // The differences add up to 26 here and to 27 on the next line, which is where the default
  // settings begin to see a change.
  EXPECT_FALSE(sees({}, RGB(8, 9, 9)));
  EXPECT_TRUE(sees({}, RGB(27, 0, 0)));
  EXPECT_FALSE(sees({.MinChangeAreaSize = 11}, clWhite));
  // A PixelColorThreshold of -1 hands the decision to the three separate thresholds. A difference
  // equal to its threshold is no change; one level more in a single colour is enough.
  const TZVMotionSettings byColour = {.PixelColorThreshold = -1,
                                      .PixelColorThresholdR = 50,
                                      .PixelColorThresholdG = 100,
                                      .PixelColorThresholdB = 150};
  EXPECT_FALSE(sees(byColour, RGB(50, 100, 150)));
  for (const TColor color : {RGB(51, 0, 0), RGB(0, 101, 0), RGB(0, 0, 151)}) {
    EXPECT_TRUE(sees(byColour, color));
  }
}

TEST(Motion, TestModesPaintAMask) {
  const TZVMBitmap before = Plain(640, 480, RGB(30, 30, 30));
  TZVMBitmap after = before;
  after.FillRect(Bounds(100, 100, 10, 10), RGB(90, 90, 90));
  const struct {
    TZVMotionSettings Settings;
    // Expected pixels inside the block and far away from it. The blue byte 0x3C is 60, the
    // difference between 90 and 30, and 0x1E is the 30 of the earlier picture.
    uint32_t Changed, Unchanged;
  } cases[] = {{{.TestMode = zvstmChangedFragments}, 0xFFCCCC3C, 0xFF000000},
               {{.TestMode = zvstmRectangles}, 0xFF1E1E1E, 0xFF1E1E1E},
               {{.PixelColorThreshold = -1, .TestMode = zvstmRectangles}, 0xFF1E1E1E, 0xFF000000}};
  for (const auto& c : cases) {
    std::optional<TZVMBitmap> mask;
    EXPECT_EQ(TZVMotionDetector(c.Settings).DetectChanges(after, before, mask), 1);
    ASSERT_EQ(mask.value().ClientRect(), after.ClientRect());
    EXPECT_EQ(mask->ScanLine(104)[104], c.Changed);
    EXPECT_EQ(mask->ScanLine(300)[300], c.Unchanged);
    // Row 80 is the top edge of the region found around the block, drawn in red in every mode.
    EXPECT_EQ(mask->ScanLine(80)[104], 0xFFFF0000);
  }

  TZVMBitmap mask = Scene({{1, 0, 2, 1}}, clNavy, {3, 1});
  // Only columns from 1 on are recoloured: the first pixel stays black, the navy one turns white
  // and the black one after it turns pink. The bounds outside the picture are cut off.
  TZVMotionDetector().ColorizeMask(1, -4, 99, 99, mask);
  EXPECT_TRUE(std::ranges::equal(mask.Data(), std::array{0xFF000000, 0xFFFFFFFF, 0xFFFFCCCC}));
}

TEST(MotionProperties, ASendersItemOverridesTheGlobalSettings) {
  const TGUID door = StringToGUIDA("{AAAAAAAA-0000-0000-0000-000000000001}");
  const TGUID yard = StringToGUIDA("{AAAAAAAA-0000-0000-0000-000000000002}");
  const TZVMBitmap frame = Plain(16, 16, clBlack);
  TZVMultiMotionDetectorProperties properties;
  std::string events;
  properties.Items().OnAdd = [&](TObject*) { events += "a"; };
  properties.Items().OnModify = [&](TObject*) { events += "m"; };
  properties.Items().OnRemove = [&](TObject*) { events += "r"; };
  const TZVMotionDetectorPtr detector = properties.GetMotionDetector(door);
  EXPECT_EQ(properties.GetMotionDetectorByStr(LowerCase(GUIDToStringA(door))), detector);

  TZVDetectionRegionItem& item = properties.Items().Add();
  item.SetGUIDFrom(GUIDToStringA(door));
  item.SetSearchRegion(true);
  // While the global settings are in use, the item's own search flag has no effect and nothing is
  // detected.
  EXPECT_FALSE(properties.DetectMotion(frame, door));
  properties.SetUseGlobalParams(false);
  properties.SetMinChangeAreaSize(20);
  item.SetMinChangeAreaSize(70);
  EXPECT_EQ(properties.DetectMotion(frame, door), detector);
  // No item names this sender, so the common settings apply, and they do not ask for a search.
  EXPECT_FALSE(properties.DetectMotion(frame, yard));
  EXPECT_EQ(detector->Settings().MinChangeAreaSize, 70);
  EXPECT_EQ(properties.GetMotionDetector(yard)->Settings().MinChangeAreaSize, 20);

  TZVMultiMotionDetectorProperties copy;
  copy.Assign(properties);
  EXPECT_EQ(copy.GetMotionDetector(door)->Settings(), item.Settings());
  EXPECT_TRUE(copy.GetProperty(door)->SearchRegion());

  properties.Items().Delete(0);
  // The detector obtained at the start follows each change: 70 from the item, then 20 from the
  // common settings once the item is gone.
  EXPECT_EQ(detector->Settings().MinChangeAreaSize, 20);
  // One addition, then one change for each of the three setters called on the item, then the
  // removal.
  EXPECT_EQ(events, "ammmr");
  properties.ReleaseMotionDetector(door);
  EXPECT_NE(properties.GetMotionDetector(door), detector);
}

TEST(MotionProperties, MayChangeWhileFramesAreDetected) {
  TZVGlobalMotionDetectorProperties camera;
  TZVMultiMotionDetectorProperties receiver, other;
  other.SetSearchRegion(true);
  other.SetUseGlobalParams(false);
  other.Items().Add();
  std::atomic<int> frames = 0;
  // Declared after the objects its loop uses, so it is destroyed first: the destructor asks for a
  // stop and joins while they still exist.
  std::jthread drawStage([&](std::stop_token stop) {
    for (; !stop.stop_requested(); ++frames) {
      const TZVMBitmap frame = Scene({Bounds(frames % 300, 5, 20, 20)}, clWhite, {400, 40});
      camera.DetectMotion(frame)->Regions();
      // The receiver returns no detector until the main thread has assigned it settings that ask
      // for a search, so the result is tested before use.
      if (const auto detector = receiver.DetectMotion(frame, {})) detector->Regions();
    }
  });
  // Settings keep changing until 200 frames have been through, so the two threads overlap however
  // slow the machine is.
  for (int i = 0; frames < 200; ++i) {
    camera.SetChangedAreaProcessingMode(TZVChangedAreaProcessingMode(i % 2));
    camera.SetTestMode(TZVBoundsTestMode(i % 3));
    receiver.Assign(other);
    std::this_thread::yield();
  }
  EXPECT_EQ(camera.GetMotionDetector()->Settings(), camera.Settings());
}

}  // namespace
}  // namespace test
}  // namespace vidpack
