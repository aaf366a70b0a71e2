/*
 * Tests web cameras without hardware: a fake takes the place of the capture system calls and sends
 * a picture that is red above and blue below. Most tests install a fake, build a watched camera on
 * it, start the stream and compare the frames and events that arrive with what the fake was told
 * to do. The fake goes in before the camera, which would otherwise look for devices without it.
 * Events are collected while the test pumps the message loop, so checks on them mostly wait
 * instead of looking once. Others drive the device object or a filter graph directly.
 */
#include <vidpack/camera/MZVCamera.h>
#include <vidpack/devices/MZVWebCamera.h>
#include <vidpack/imaging/MZVImg.h>
#include <vidpack/platform/Streams.h>

#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include "tests/devices/FakeCamera.h"
#include "tests/devices/WatchedWebCam.h"
#include "tests/support/Quitting.h"
#include "tests/support/Wait.h"

namespace vidpack::test {
namespace {

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;

bool Near(uint32_t a, uint32_t b) {
  // Compares the four bytes of a pixel one by one and allows 12 in each, since colour conversion
  // and JPEG do not return exact values. 0xFFF50000 is near red, being 10 off in one byte;
  // 0xFFF20000 is 13 off and is not.
  for (int shift = 0; shift < 32; shift += 8) {
    if (std::abs(int(a >> shift & 255) - int(b >> shift & 255)) > 12) return false;
  }
  return true;
}

// The picture that the fake sends: red above, blue below, seen away from the edges.
bool IsUpright(const TZVMBitmap& frame) {
  const int w = frame.Width(), h = frame.Height();
  // At 320 by 240 this looks at rows 30 and 209 in the middle column and at row 60 two pixels from
  // the right edge. An upside-down frame fails on the first two, and swapped red and blue fail as
  // well.
  return Near(frame.ScanLine(h / 8)[w / 2], kRed) &&
         Near(frame.ScanLine(h - 1 - h / 8)[w / 2], kBlue) &&
         Near(frame.ScanLine(h / 4)[w - 2], kRed);
}

std::string RedOverBlueJpeg(int width, int height) {
  TZVMBitmap picture;
  picture.SetSize(width, height);
  picture.FillRect(TRect(0, 0, width, height / 2), 0x0000FF);  // a TColor is blue-green-red
  picture.FillRect(TRect(0, height / 2, width, height), 0xFF0000);
  TZVImageWrapper wrapper;
  TMemoryStream stream;
  // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
  // value.
  EXPECT_TRUE(wrapper.SaveToStream(stream, picture, 95));
  return {stream.Memory().begin(), stream.Memory().end()};
}

// A web camera source that also counts the frames that are not the fake's picture upright.
struct TWatched : TWatchedWebCam {
  explicit TWatched(TZVVideoResolution resolution = zvDefault, double rate = 25)
      : TWatchedWebCam(resolution, rate, IsUpright) {}
};

// The order counts: tests refer to these sizes by index, 0 to 2, and modes of a second format
// follow from 3.
const std::vector<TFakeSize> kThreeSizes = {{320, 240}, {640, 480}, {1280, 720}};

struct FakeWebCam : testing::Test {
  // Runs after the test body has returned, so the camera declared there is gone before the fake is
  // taken away.
  ~FakeWebCam() override { SetCaptureSystemCalls(nullptr); }
};

TEST_F(FakeWebCam, ListsModesAndChoosesTheLargestThatFits) {
  const auto fake =
      TFakeCamera::Install({{FourCC("YUYV"), kThreeSizes}, {FourCC("MJPG"), {{640, 480}}}});
  // Of the listed sizes 1280x720 is too wide for 1024x768, which leaves 640x480 as the largest
  // that fits.
  TWatched watched(zv1024_768, 30);
  TZVCamera& camera = watched.Camera;
  EXPECT_EQ(camera.GetVideoDeviceCount(), 1);
  EXPECT_EQ(camera.GetVideoDeviceList(0), "Fake Camera");
  EXPECT_EQ(camera.GetVideoDeviceIdList(0), "/dev/v4l/by-id/fake-camera");
  EXPECT_EQ(camera.GetVideoDeviceList(1), "");
  // Modes are counted per format and size: three for YUYV and one for MJPG, which gets index 3.
  ASSERT_EQ(camera.GetCamVideoModeCount(), 4);
  TZVCamVideoMode mode;
  ASSERT_TRUE(camera.GetCamVideoMode(3, mode));
  EXPECT_EQ(mode.VideoFormat, "MJPEG");
  EXPECT_EQ(mode.ColorDepth, 24);
  // The first field of the id is the format code read as a little-endian number: 4D, 4A, 50 and 47
  // are the letters M, J, P and G.
  EXPECT_EQ(GUIDToString(mode.subtype), "{47504A4D-0000-0010-8000-00AA00389B71}");

  ASSERT_TRUE(camera.GetCamCurrentVideoMode(mode));
  EXPECT_EQ(mode.Width, 640);
  EXPECT_EQ(mode.Height, 480);
  EXPECT_EQ(mode.VideoFormat, "YUY2");
  // 640x480 is listed twice, as 1 in YUYV and as 3 in MJPG, and the earlier one is taken.
  EXPECT_EQ(camera.GetCamVideoModeIndex(), 1);
  EXPECT_EQ(fake->Width, 640);
  // The frame time goes to the device in units of 1 / 10,000,000 second: a rate of 30 gives 333333
  // after rounding.
  EXPECT_EQ(fake->IntervalNumerator, 333333u);
  EXPECT_EQ(fake->IntervalDenominator, 10'000'000u);
}

TEST_F(FakeWebCam, TheModeHelpersAnswerForTheListedModes) {
  const auto fake =
      TFakeCamera::Install({{FourCC("YUYV"), kThreeSizes}, {FourCC("MJPG"), {{800, 600}}}});
  TWatched watched(zv640_480);
  auto& webCam = dynamic_cast<TZVWebCam&>(*watched.Camera.WebCamDevice());
  ASSERT_EQ(webCam.GetCamVideoModeCount(), 4);
  // The last entry is the 800x600 mode, which answers with the default because its size matches
  // none of the named resolutions.
  const TZVVideoResolution resolutions[] = {zv320_240, zv640_480, zv1280_720, zvDefault};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(webCam.GetVideoResolutionByIndex(i), resolutions[i]) << i;
    EXPECT_EQ(webCam.GetRealVideoModeIndex(i), i);
  }
  // Index 4 is one past the end and gives a neutral answer instead of an exception.
  EXPECT_EQ(webCam.GetVideoResolutionByIndex(4), zvDefault);
  EXPECT_EQ(webCam.GetRealVideoModeIndex(4), -1);
  EXPECT_EQ(webCam.GetIndexByVideoResolutionOnStart(zv1024_768), 3);  // 800x600 fits closest
  EXPECT_EQ(webCam.GetIndexByVideoResolutionOnStart(zvDefault), -1);

  // Asked of the device, which took another size than the one chosen.
  {
    const std::lock_guard lock(fake->Mutex);
    // Written behind the camera's back, so the parameters read next can come only from the device
    // and not from the remembered choice.
    fake->Width = 1280;
    fake->Height = 720;
  }
  TZVCamVideoMode mode;
  ASSERT_TRUE(webCam.GetVideoParams(mode));
  EXPECT_EQ(TSize(mode.Width, mode.Height), TSize(1280, 720));
  EXPECT_EQ(mode.VideoFormat, "YUY2");
  // The index follows from the size that the device reported: 1280x720 is the third mode.
  EXPECT_EQ(mode.Index, 2);
  EXPECT_EQ(ConvertMediaFormatTypeString(mode.formattype), "VideoInfo");
  EXPECT_EQ(ConvertMediaFormatTypeString(kFormatVideoInfo2), "VideoInfo2");
  EXPECT_EQ(ConvertMediaFormatTypeString(kMediaTypeVideo), "Other");
}

TEST_F(FakeWebCam, NoDeviceGivesAnEmptyList) {
  const auto fake = TFakeCamera::Install({{FourCC("YUYV"), kThreeSizes}});
  // Set before the camera is built, so the camera does not find the device at any point.
  fake->Unplugged = true;
  TWatched watched;
  EXPECT_EQ(watched.Camera.GetVideoDeviceCount(), 0);
  EXPECT_EQ(watched.Camera.GetCamVideoModeCount(), 0);
}

struct TLayout {
  uint32_t PixelFormat;
  int Padding;
};

TEST_F(FakeWebCam, EveryLayoutComesUprightInItsColoursAndBadSamplesAreDropped) {
  const TLayout layouts[] = {{FourCC("YUYV"), 0},  {FourCC("YUYV"), 8}, {FourCC("BGR3"), 0},
                             {FourCC("BGR3"), 4},  {FourCC("XR24"), 0}, {FourCC("YU12"), 0},
                             {FourCC("YU12"), 16}, {FourCC("MJPG"), 0}, {FourCC("MJPG"), 256},
                             {FourCC("AR12"), 0},  {FourCC("VUYA"), 0}};
  // A new fake and a new camera for each layout, so that counts and events start from zero.
  for (const TLayout& layout : layouts) {
    SCOPED_TRACE(testing::Message()
                 << std::hex << layout.PixelFormat << " padding " << layout.Padding);
    const auto fake = TFakeCamera::Install({{layout.PixelFormat, {{320, 240}}}});
    fake->Padding = layout.Padding;
    fake->Jpeg = RedOverBlueJpeg(320, 240);
    // Two samples that are too short and two that are damaged must be left out without ending the
    // stream or reaching the frame handler.
    fake->ShortSamples = 2;
    fake->DamagedSamples = 2;
    TWatched watched;
    watched.Camera.PlayVideoStream();
    ASSERT_TRUE(watched.WaitForFrames(3));
    EXPECT_EQ(watched.LastSize(), TSize(320, 240));
    EXPECT_EQ(watched.BadFrames, 0);
    // If a bad sample had become a frame, the distance between samples sent and frames would be
    // less than 2 + 2 = 4.
    EXPECT_GE(fake->SamplesSent, watched.Frames + 4);  // the four bad ones gave nothing
    EXPECT_EQ(watched.Starts, 1);
    watched.Camera.Abort();
    // A stop that was asked for reports exactly one end, with status 0.
    EXPECT_EQ(watched.Ends, std::vector<int>{0});
  }
}

TEST_F(FakeWebCam, ALayoutWithoutAConverterGivesNoFramesNamedOrNot) {
  const struct {
    uint32_t PixelFormat;
    const char* Name;
    int Depth;
    // One format without a name and one with a known name and depth. Being named in the mode list
    // does not mean that frames can be made from it.
    TZVColorModel ColorModel;
  } layouts[] = {{FourCC("GREY"), "Other", 0, zvcmOther}, {FourCC("Y41P"), "Y41P", 12, zvcmYV}};
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.Name);
    const auto fake = TFakeCamera::Install({{layout.PixelFormat, {{320, 240}}}});
    TWatched watched;
    TZVCamVideoMode mode;
    ASSERT_TRUE(watched.Camera.GetCamVideoMode(0, mode));
    EXPECT_EQ(mode.VideoFormat, layout.Name);
    EXPECT_EQ(mode.ColorDepth, layout.Depth);
    EXPECT_EQ(mode.ColorModel, layout.ColorModel);
    watched.Camera.PlayVideoStream();
    // Waits for samples that were really sent; otherwise zero frames could just mean that the
    // stream had not started.
    ASSERT_TRUE(PumpUntil([&] { return fake->SamplesSent >= 5; }));
    EXPECT_EQ(watched.Frames, 0);
  }
}

TEST_F(FakeWebCam, AModeChangeWhilePlayingGoesOnAtTheNewSize) {
  const auto fake = TFakeCamera::Install({{FourCC("YUYV"), kThreeSizes}});
  TWatched watched(zv320_240);
  TZVCamera& camera = watched.Camera;
  camera.PlayVideoStream();
  ASSERT_TRUE(watched.WaitForFrames(2));
  EXPECT_EQ(watched.LastSize(), TSize(320, 240));

  EXPECT_TRUE(camera.SetCamVideoMode(2));
  // Waits for the size instead of checking it at once, since frames of the old size may still
  // arrive after the change.
  ASSERT_TRUE(PumpUntil([&] { return watched.LastSize() == TSize(1280, 720); }));
  // An index outside the list throws, and the frames that follow must still come at the size
  // chosen before.
  EXPECT_THROW(camera.SetCamVideoMode(99), EListError);
  ASSERT_TRUE(watched.WaitForFrames(2));
  EXPECT_EQ(watched.LastSize(), TSize(1280, 720));

  camera.SetVideoResolution(zv640_480);
  ASSERT_TRUE(PumpUntil([&] { return watched.LastSize() == TSize(640, 480); }));
  EXPECT_EQ(camera.VideoResolution(), zv640_480);
  camera.SetFramePerSec(15);
  ASSERT_TRUE(watched.WaitForFrames(2));
  // 10,000,000 / 15 is 666666.67, so the value is rounded to the nearest and not cut off.
  EXPECT_EQ(fake->IntervalNumerator, 666667u);
  EXPECT_EQ(watched.BadFrames, 0);
  // Changes of mode, resolution and rate restart the device without reporting an end to the owner.
  EXPECT_TRUE(watched.Ends.empty());
}

TEST_F(FakeWebCam, ABusyOrUnpluggedDeviceEndsTheStream) {
  const auto fake = TFakeCamera::Install({{FourCC("YUYV"), kThreeSizes}});
  fake->Busy = true;
  TWatched watched;
  watched.Camera.PlayVideoStream();
  // Checked without pumping: a start that fails is reported before the play call returns.
  EXPECT_EQ(watched.Ends, std::vector<int>{kWebCamStartFailed});
  EXPECT_FALSE(watched.Camera.IsVideoPlaying());

  fake->Busy = false;
  // Clears the first failure so that the wait below ends on the new event and not on the old one.
  watched.Ends.clear();
  watched.Camera.PlayVideoStream();
  ASSERT_TRUE(watched.WaitForFrames(1));
  {
    // The stream is running now, so the flag is changed under the fake's mutex.
    const std::lock_guard lock(fake->Mutex);
    fake->Unplugged = true;
  }
  ASSERT_TRUE(PumpUntil([&] { return !watched.Ends.empty(); }));
  EXPECT_EQ(watched.Ends, std::vector<int>{kStatusFailure});
  EXPECT_FALSE(watched.Camera.IsVideoPlaying());
}

TEST_F(FakeWebCam, AStopThatTheDeviceRefusesEndsWith1014) {
  const auto fake = TFakeCamera::Install({{FourCC("YUYV"), kThreeSizes}});
  TWatched watched;
  watched.Camera.PlayVideoStream();
  ASSERT_TRUE(watched.WaitForFrames(1));
  {
    const std::lock_guard lock(fake->Mutex);
    fake->StopFails = true;
  }
  watched.Camera.Abort();
  // The stream ends even though the device refused to stop, and the event carries that failure
  // instead of 0. The device object keeps the same code for later questions.
  EXPECT_EQ(watched.Ends, std::vector<int>{kWebCamStopFailed});
  EXPECT_EQ(dynamic_cast<TZVWebCam&>(*watched.Camera.WebCamDevice()).ErrCode(), kWebCamStopFailed);
}

TEST_F(FakeWebCam, AQuittingProgramGetsNoMoreFrames) {
  const auto fake = TFakeCamera::Install({{FourCC("YUYV"), kThreeSizes}});
  TWatched watched;
  watched.Camera.PlayVideoStream();
  ASSERT_TRUE(watched.WaitForFrames(1));
  {
    const TQuitting quitting;
    const int frames = watched.Frames;
    const int sent = fake->SamplesSent;
    // Five more samples show that the device is still sending, so the missing frames are held back
    // on the receiving side.
    ASSERT_TRUE(PumpUntil([&] { return fake->SamplesSent >= sent + 5; }));
    EXPECT_LE(watched.Frames, frames + 1);  // one may have been on its way
  }
  // Frames return as soon as the quitting state ends, without another play call.
  EXPECT_TRUE(watched.WaitForFrames(2));
  watched.Camera.Abort();
}

// The requests go to the device's own thread; the camera's wait ends once a stop is done.
TEST_F(FakeWebCam, PlaysAndStopsOnRequestWithTheStopHooks) {
  const auto fake = TFakeCamera::Install({{FourCC("YUYV"), kThreeSizes}});
  TWatched watched;
  TZVCustomWebCam& webCam = *watched.Camera.WebCamDevice();
  std::atomic<int> stopping = 0;
  std::atomic<int> stopped = 0;
  // The camera has put its own handlers on these hooks. The test saves and calls them, because
  // replacing them would cut the camera off from its device's stops.
  const auto cameraStopping = webCam.OnStoppingDevice;
  webCam.OnStoppingDevice = [&, cameraStopping](TObject* sender) {
    EXPECT_EQ(sender, &webCam);
    ++stopping;
    cameraStopping(sender);
  };
  const auto cameraHook = webCam.OnStopDevice;
  webCam.OnStopDevice = [&, cameraHook](TObject* sender) {
    // By the time of this hook the camera must already count as stopped.
    EXPECT_FALSE(watched.Camera.IsVideoPlaying());
    ++stopped;
    cameraHook(sender);
  };
  webCam.RunVideo();
  ASSERT_TRUE(watched.WaitForFrames(3));
  EXPECT_EQ(watched.Starts, 1);
  webCam.StopVideo();
  // The first hook has run by the time StopVideo returns; the second is certain only after the
  // wait below.
  EXPECT_EQ(stopping, 1);
  watched.Camera.WaitForVideoStream();
  EXPECT_EQ(stopped, 1);
  EXPECT_FALSE(fake->Streaming);
  // The end event reaches the owner through the message loop, so it needs pumping even though the
  // stop is done.
  EXPECT_TRUE(PumpUntil([&] { return watched.Ends == std::vector<int>{kStatusSuccess}; }));

  // A play and a stop asked together: the play goes first.
  webCam.RunVideo();
  webCam.StopVideo();
  ASSERT_TRUE(PumpUntil([&] { return stopped == 2; }));
  // A second start proves that the play was carried out and not cancelled by the stop right behind
  // it.
  EXPECT_EQ(watched.Starts, 2);
  EXPECT_FALSE(watched.Camera.IsVideoPlaying());
}

TEST_F(FakeWebCam, AGraphOpensItsDeviceByTheStoredIdAndHandsItsSamplesToTheGrabber) {
  const auto fake = TFakeCamera::Install({{FourCC("YUYV"), kThreeSizes}});
  TZVFilterGraph graph;
  TZVFilter filter;
  filter.BaseFilter().SetDeviceId("/dev/video0");
  TZVSampleGrabber grabber;
  std::atomic<int> samples = 0;
  std::atomic<int> width = 0;
  grabber.OnSample = [&](TZVSampleGrabber* sender, double, TByteView,
                         const TCaptureFormat& format) {
    // Returns 0 after noting the width, which shows later that the mode set through the media type
    // took effect.
    EXPECT_EQ(sender, &grabber);
    width = format.Width;
    ++samples;
    return 0;
  };
  filter.SetFilterGraph(&graph);
  grabber.SetFilterGraph(&graph);
  EXPECT_EQ(filter.GetFilter(), nullptr);  // only listed while the graph is inactive
  // Without an active graph there is no opened device, so playing is refused.
  EXPECT_FALSE(graph.Play());

  graph.SetActive(true);
  ASSERT_NE(filter.GetFilter(), nullptr);
  dshow::TZVMediaType& type = grabber.MediaType();
  type.MajorType = kMediaTypeVideo;
  type.SubType = MediaSubtypeGUID(FourCC("YUYV"));
  type.FormatType = kFormatVideoInfo;
  // 88 is a 48-byte video header followed by a 40-byte bitmap header. In the latter the width
  // stands at offset 4 and the height at 8.
  const std::span<uint8_t> format = type.AllocFormatBuffer(88);
  // Zeroed first, so that the fields not written below have a known value. 640 is 0x0280 and is
  // stored as 80 02; 480 is 0x01E0 and is stored as E0 01.
  std::ranges::fill(format, 0);
  format[48 + 4] = 640 & 255;  // biWidth and biHeight, little-endian
  format[48 + 5] = 640 >> 8;
  format[48 + 8] = 480 & 255;
  format[48 + 9] = 480 >> 8;
  // Must come after the format is filled in and before Play, which starts the device in that mode.
  EXPECT_EQ(grabber.UpdateMediaType(), 0);

  ASSERT_TRUE(graph.Play());
  EXPECT_EQ(graph.State(), zvfsRunning);
  ASSERT_TRUE(PumpUntil([&] { return samples >= 3; }));
  EXPECT_EQ(width, 640);
  EXPECT_TRUE(graph.Pause());
  EXPECT_EQ(graph.State(), zvfsPaused);
  // A pause really stops the device from streaming, and the next Play has to start it again.
  EXPECT_FALSE(fake->Streaming);
  const int paused = samples;
  ASSERT_TRUE(graph.Play());
  ASSERT_TRUE(PumpUntil([&] { return samples >= paused + 3; }));
  // Clearing stops a running graph by itself, without a pause or stop beforehand.
  graph.ClearGraph();
  EXPECT_EQ(graph.State(), zvfsStopped);
  EXPECT_FALSE(fake->Streaming);

  graph.SetActive(false);
  EXPECT_EQ(filter.GetFilter(), nullptr);
  // An id that names no device gives the graph nothing to play.
  filter.BaseFilter().SetDeviceId("/dev/video9");
  // The stored id is looked up on activation, so the new one takes effect here and finds no
  // device.
  graph.SetActive(true);
  EXPECT_EQ(filter.GetFilter(), nullptr);
  EXPECT_FALSE(graph.Play());
  // 1 means that the type could not be applied, here because the graph has no device; with one the
  // same call gave 0.
  EXPECT_EQ(grabber.UpdateMediaType(), 1);
}

TEST_F(FakeWebCam, PansStepByStepAndRefusesWhatItLacks) {
  const auto fake = TFakeCamera::Install({{FourCC("YUYV"), kThreeSizes}});
  fake->Controls = {{V4L2_CID_PAN_ABSOLUTE, -100, 100, 10, 0, 0},
                    {V4L2_CID_BRIGHTNESS, 0, 255, 1, 128, 128},
                    {V4L2_CID_AUTOBRIGHTNESS, 0, 1, 1, 1, 1},
                    {V4L2_CID_FOCUS_ABSOLUTE, 0, 250, 5, 0, 0}};
  TWatched watched;
  TZVCamera& camera = watched.Camera;
  TZVCustomWebCam& webCam = *camera.WebCamDevice();
  // Automatic brightness is not a property of its own but the automatic mode of brightness, so
  // four controls give three properties.
  EXPECT_EQ(webCam.GetAvailableProperties(),
            TZVWebCamProperties({zvwcpPan, zvwcpBrightness, zvwcpFocus}));
  camera.SetFocusDistance(50);
  EXPECT_EQ(camera.GetFocusDistance(), 50);
  camera.PlayVideoStream();
  std::vector<int> pans;
  // Each move takes one step of 10, so from 0 the end at -100 is reached after ten moves. Then
  // CanMove turns false and ends the loop.
  while (camera.CanMove(zvdLeft)) {
    ASSERT_TRUE(camera.Move(zvdLeft));
    pans.push_back(webCam.GetPropertyValue(zvwcpPan));
  }
  EXPECT_EQ(pans, (std::vector<int>{-10, -20, -30, -40, -50, -60, -70, -80, -90, -100}));
  EXPECT_TRUE(camera.Move(zvdLeft));  // at the end it stays
  EXPECT_EQ(webCam.GetPropertyValue(zvwcpPan), -100);
  EXPECT_FALSE(camera.CanMove(zvdUp));  // no tilt
  EXPECT_TRUE(camera.Move(zvdHome));
  // Home returns to the control's default, which is 0 here.
  EXPECT_EQ(webCam.GetPropertyValue(zvwcpPan), 0);

  EXPECT_EQ(webCam.GetPropertyRange(zvwcpBrightness).ControlMode, 3);
  EXPECT_TRUE(webCam.GetPropertyAutoMode(zvwcpBrightness));
  camera.SetBrightness(200);
  EXPECT_EQ(camera.GetBrightness(), 200);
  // Setting a value by hand has switched the automatic mode off. The reset below brings back both,
  // the default 128 and automatic.
  EXPECT_FALSE(webCam.GetPropertyAutoMode(zvwcpBrightness));
  EXPECT_TRUE(camera.ResetImageSetting());
  EXPECT_EQ(camera.GetBrightness(), 128);
  EXPECT_TRUE(webCam.GetPropertyAutoMode(zvwcpBrightness));
  EXPECT_EQ(camera.GetContrast(), 0);  // not there, and nothing asked

  try {
    webCam.GetPropertyValue(zvwcpZoom);
    // Reached only if the read did not throw. The try block is there because the exact message is
    // checked, not just the type.
    ADD_FAILURE() << "an absent property was read";
  } catch (const EZVMediaError& error) {
    EXPECT_STREQ(error.what(), "The selected web camera does not support the specified property");
  }
  // 1000 lies far outside the pan range of -100 to 100.
  EXPECT_THROW(webCam.SetPropertyValue(zvwcpPan, 1000), EZVMediaError);  // refused by the device
}

}  // namespace
}  // namespace vidpack::test
