#include <gtest/gtest.h>
#include <vidpack/display/MZVTrafficMeter.h>
#include <vidpack/platform/Clock.h>

#include <QWidget>

#include "tests/camera/FakeCamera.h"
#include "tests/display/ViewFixture.h"
#include "tests/support/Display.h"

namespace vidpack::test {
namespace {

TEST(TrafficMeter, CountsIntervalsAndWritesTheTotal) {
  TFrozenClock clock;
  AdvanceClock(10000);
  TZVTraficInfo info;
  TZVTrafficMeter::Clear(info);
  info.Caption = "Camera received from host: ";
  EXPECT_TRUE(TZVTrafficMeter::ProcData(204800, info, zvmlEnglish)) << "the first one opens";
  AdvanceClock(1000);
  EXPECT_FALSE(TZVTrafficMeter::ProcData(0, info, zvmlEnglish));
  AdvanceClock(1000);
  EXPECT_TRUE(TZVTrafficMeter::ProcData(0, info, zvmlEnglish));
  EXPECT_EQ(info.BPS, 100) << "204800 bytes in 2 seconds";
  EXPECT_EQ(info.ChartSize, 2);

  const struct {
    int64_t Total;
    const char* Shown;
  } totals[] = {{1048576, "1024 Kb"}, {1048577, "1 Mb"}, {int64_t{5} << 32, "20480 Mb"}};
  for (const auto& t : totals) {
    TZVTrafficMeter::Clear(info);
    TZVTrafficMeter::ProcData(t.Total, info, zvmlEnglish);
    EXPECT_TRUE(info.Text.ends_with(std::string("total: ") + t.Shown)) << info.Text;
    EXPECT_EQ(info.DataSize[info.ChartIndex], t.Total) << "no 32-bit overflow";
  }

  // The ring wraps after 1000 intervals.
  TZVTrafficMeter::Clear(info);
  for (int n = 0; n < 1001; ++n) {
    AdvanceClock(2000);
    TZVTrafficMeter::ProcData(n, info, zvmlEnglish);
  }
  EXPECT_EQ(info.ChartSize, 1000);
  EXPECT_EQ(info.DataSize[info.ChartIndex], 1000);
}

// A burst of reports from another thread is counted report by report, and the chart shows them.
TEST(TrafficMeter, CountsEveryReportOfACamera) {
  TFakeCamera fake;
  TZVCamera camera;
  fake.Aim(camera);
  camera.SetURL("http://127.0.0.1:" + std::to_string(fake.Port()) + "/videostream.cgi");
  camera.FFMpegProperty().SetUseFFMpeg(false);
  TZVTrafficMeter meter;
  meter.SetCamera(&camera);
  meter.SetBounds(0, 0, 360, 160);
  meter.Widget()->show();
  ASSERT_TRUE(PumpUntil([&] { return meter.HandleAllocated(); }));

  std::thread burst([&] {
    for (const int size : {1000, 2000, 3000}) camera.DebugDataRead()(&camera, size, "");
  });
  burst.join();
  ASSERT_TRUE(PumpUntil([&] { return meter.CameraTotalSize() == 6000; }));
  EXPECT_EQ(meter.CameraInfo().Text, "Camera received from host: 0 Kb/sec, total: 5 Kb");

  camera.PlayVideoStream();
  ASSERT_TRUE(PumpUntil([&] { return meter.CameraTotalSize() > 20000; }));
  EXPECT_TRUE(meter.CameraInfo().Visible);
  EXPECT_FALSE(meter.SenderInfo().Visible);
  EXPECT_EQ(meter.CameraInfo().ChartRect.Bottom, 160) << "one chart fills the rest";
  SaveScreenshot("traffic-meter");
  camera.Abort();
  camera.WaitForVideo();
  meter.SetCamera(nullptr);
  EXPECT_FALSE(camera.DebugDataRead());
}

// The meter counts what a camera reads from its host on every road, and nothing for frames that no
// host sends.
TEST(TrafficMeter, CountsTheBytesOfEachRoadAndNothingOfPaintedFrames) {
  TFakeCamera fake;
  for (const bool ffmpeg : {true, false}) {
    SCOPED_TRACE(ffmpeg ? "FFmpeg" : "own reader");
    TZVCamera camera;
    fake.Aim(camera);
    camera.SetURL("http://127.0.0.1:" + std::to_string(fake.Port()) + "/videostream.cgi");
    camera.FFMpegProperty().SetUseFFMpeg(ffmpeg);
    std::atomic<int> frames = 0;
    camera.OnGetImage = [&](TObject*, TZVMBitmap&) { ++frames; };
    TZVTrafficMeter meter;
    meter.SetCamera(&camera);
    camera.PlayVideoStream();
    ASSERT_TRUE(PumpUntil([&] { return frames >= 10 && meter.CameraTotalSize() > 20000; }))
        << frames << " frames, " << meter.CameraTotalSize() << " bytes";
    camera.Abort();
    camera.WaitForVideo();
  }

  TZVCamera painted;
  painted.SetDeviceType(zvdtUserData);
  painted.SetVideoResolution(zv320_240);
  std::atomic<int> frames = 0;
  painted.OnNewImage = [&](TObject*, TZVMBitmap&) { ++frames; };
  TZVTrafficMeter meter;
  meter.SetCamera(&painted);
  painted.PlayVideoStream();
  ASSERT_TRUE(PumpUntil([&] { return frames >= 10; }));
  ASSERT_TRUE(PumpPosted());
  EXPECT_EQ(meter.CameraTotalSize(), 0);
  painted.Abort();
  painted.WaitForVideo();
}

}  // namespace
}  // namespace vidpack::test
