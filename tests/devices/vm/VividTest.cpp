// Runs inside the virtual machine, against the kernel's virtual web camera.
#include <vidpack/camera/MZVCamera.h>
#include <vidpack/devices/MZVWebCamera.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "tests/devices/WatchedWebCam.h"
#include "tests/support/Wait.h"

namespace vidpack::test {
namespace {

struct TRGB {
  int R, G, B;
};

// Reads one pixel three quarters of the way down the frame and unpacks it as 0xRRGGBB. In a 640 x
// 480 frame, 1/16 gives row 360, column 40. The fraction must stay below 1, since 1 would index
// just past the row's last pixel.
TRGB At(const TZVMBitmap& frame, double xFraction) {
  const uint32_t pixel = frame.ScanLine(frame.Height() * 3 / 4)[int(frame.Width() * xFraction)];
  return {int(pixel >> 16 & 255), int(pixel >> 8 & 255), int(pixel & 255)};
}

struct Vivid : testing::Test, TWatchedWebCam {
  Vivid() : TWatchedWebCam(zv640_480, 30) {}

  // Walks the device's mode list until GetCamVideoMode returns false and gives the index of the
  // first match, whatever else differs between modes of one layout and size. -1 means that the
  // list has no such mode.
  int ModeOf(const std::string& format, int width, int height) {
    TZVCamVideoMode mode;
    for (int i = 0; Camera.GetCamVideoMode(i, mode); ++i) {
      if (mode.VideoFormat == format && mode.Width == width && mode.Height == height) return i;
    }
    return -1;
  }
};

TEST_F(Vivid, PlaysEveryLayoutInItsColoursAndChangesModeWhilePlaying) {
  ASSERT_EQ(Camera.GetVideoDeviceCount(), 1);
  EXPECT_NE(Camera.GetVideoDeviceList(0).find("vivid"), std::string::npos);
  TZVCamVideoMode mode;
  ASSERT_TRUE(Camera.GetCamCurrentVideoMode(mode));
  EXPECT_EQ(TSize(mode.Width, mode.Height), TSize(640, 480));

  Camera.PlayVideoStream();
  ASSERT_TRUE(WaitForFrames(3));
  EXPECT_EQ(LastSize(), TSize(640, 480));
  // The colour bars: white at the left, then yellow, cyan, green, magenta, red, blue, black.
  for (const std::string format : {"YUY2", "UYVY", "YVYU", "I420", "YV12", "NV12", "RGB24", "RGB32",
                                   "RGB555", "ARGB1555", "ARGB4444", "ARGB32", "AYUV"}) {
    SCOPED_TRACE(format);
    const int index = ModeOf(format, 640, 480);
    // A missing layout fails the test, but the loop goes on, so one run reports on the other
    // layouts too.
    if (index < 0) {
      ADD_FAILURE() << "no such mode";
      continue;
    }
    // The stream is not stopped first: the mode changes while frames are coming.
    ASSERT_TRUE(Camera.SetCamVideoMode(index));
    ASSERT_TRUE(WaitForFrames(3));
    const TZVMBitmap frame = Last.Get();
    // The eight bars are each an eighth of the width, so odd sixteenths fall on their middles: at
    // 640 wide, column 40 is in white, 440 in red and 520 in blue.
    const TRGB white = At(frame, 1 / 16.0), red = At(frame, 11 / 16.0), blue = At(frame, 13 / 16.0);
    EXPECT_GT(std::min({white.R, white.G, white.B}), 150);
    // Comparing channels with a margin, not exact values, leaves room for conversion loss, yet a
    // layout read with red and blue swapped fails here.
    EXPECT_GT(red.R, red.G + 80);
    EXPECT_GT(red.R, red.B + 80);
    EXPECT_GT(blue.B, blue.R + 80);
    EXPECT_GT(blue.B, blue.G + 80);
  }
  ASSERT_TRUE(Camera.SetCamVideoMode(ModeOf("YUY2", 1280, 720)));
  // Waits for the size itself, not for a number of frames.
  ASSERT_TRUE(PumpUntil([&] { return LastSize() == TSize(1280, 720); }));
  EXPECT_TRUE(Ends.empty());
  Camera.Abort();
  // Nothing is pumped after Abort, so the single end, with code 0, must be recorded by the time it
  // returns.
  EXPECT_EQ(Ends, std::vector<int>{0});
}

// Each layout with a name of its own has its depth and colour model; the device's other layouts
// (greys, Bayer patterns and the like) stay "Other".
TEST_F(Vivid, NamesItsModesWithTheirDepths) {
  std::map<std::string, std::pair<int, TZVColorModel>> named;
  int others = 0;
  TZVCamVideoMode mode;
  for (int i = 0; Camera.GetCamVideoMode(i, mode); ++i) {
    if (mode.VideoFormat == "Other") {
      ++others;
      EXPECT_EQ(mode.ColorDepth, 0);
      continue;
    }
    // try_emplace keeps the first depth and model seen for a name, so each later mode of that
    // name, such as YUY2 at another size, is compared with the first.
    const auto [it, added] = named.try_emplace(mode.VideoFormat, mode.ColorDepth, mode.ColorModel);
    EXPECT_EQ(it->second, std::pair(int(mode.ColorDepth), mode.ColorModel)) << mode.VideoFormat;
  }
  std::string listed;
  for (const auto& [name, kind] : named) listed += name + "/" + std::to_string(kind.first) + " ";
  std::printf("named: %s; other modes: %d\n", listed.c_str(), others);
  // These names must be there; other names the device lists, such as UYVY, do not fail the test.
  // I420 has 12 bits: 8 of luma for each pixel, and two colour planes at a quarter of the size,
  // adding 2 each.
  const std::map<std::string, std::pair<int, TZVColorModel>> expected = {
      {"YUY2", {16, zvcmYV}},     {"I420", {12, zvcmYV}},       {"RGB24", {24, zvcmRGB}},
      {"RGB32", {32, zvcmRGB}},   {"RGB565", {16, zvcmRGB}},    {"RGB555", {16, zvcmRGB}},
      {"ARGB32", {32, zvcmARGB}}, {"ARGB1555", {16, zvcmARGB}}, {"ARGB4444", {16, zvcmARGB}},
      {"AYUV", {32, zvcmYV}}};
  for (const auto& [name, kind] : expected) {
    const auto found = named.find(name);
    // Stops the test before a missing name's end iterator is dereferenced.
    ASSERT_NE(found, named.end()) << name;
    EXPECT_EQ(found->second, kind) << name;
  }
}

TEST_F(Vivid, SetsItsImageControls) {
  TZVCustomWebCam& webCam = *Camera.WebCamDevice();
  const TZVWebCamProperties available = webCam.GetAvailableProperties();
  for (const auto property : {zvwcpBrightness, zvwcpContrast, zvwcpSaturation, zvwcpHue, zvwcpGain})
    EXPECT_TRUE(available.Contains(property)) << int(property);
  EXPECT_FALSE(available.Contains(zvwcpPan));
  EXPECT_FALSE(Camera.CanMove(zvdLeft));

  int minValue, maxValue, defValue, step;
  // The four values are uninitialised until this call fills them, so a failure must end the test
  // here.
  ASSERT_TRUE(
      Camera.GetColorControlPropertyRange(zvccpBrightness, minValue, maxValue, defValue, step));
  // One step above the minimum is on the control's own grid, so the same number is expected back
  // without rounding.
  Camera.SetBrightness(minValue + step);
  EXPECT_EQ(Camera.GetBrightness(), minValue + step);
  EXPECT_TRUE(Camera.ResetImageSetting());
  EXPECT_EQ(Camera.GetBrightness(), defValue);

  EXPECT_EQ(webCam.GetPropertyRange(zvwcpGain).ControlMode, 3);
  webCam.SetPropertyAutoMode(zvwcpGain, true);
  EXPECT_TRUE(webCam.GetPropertyAutoMode(zvwcpGain));
  // Automatic gain is switched off before a value is written, and the last check shows that the
  // write did not switch it on again.
  webCam.SetPropertyAutoMode(zvwcpGain, false);
  webCam.SetPropertyValue(zvwcpGain, webCam.GetPropertyRange(zvwcpGain).MinValue);
  EXPECT_FALSE(webCam.GetPropertyAutoMode(zvwcpGain));
}

}  // namespace
}  // namespace vidpack::test
