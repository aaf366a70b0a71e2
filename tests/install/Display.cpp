// The views, the multi-camera view, the joystick and the meters, through the installed headers,
// on a private X server: what the screen shows is what the sources gave.
#include <gtest/gtest.h>

#include <vidpack/vidpack.h>
#include <algorithm>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include "tests/camera/FakeCamera.h"
#include "tests/display/ViewFixture.h"
#include "tests/support/Display.h"
#include "tests/support/PulseServer.h"
#include "tests/support/Wait.h"

namespace vidpack::test {
namespace {

constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBlue = 0x0000FF;

// 0xRRGGBB of the screen at a point of a control.
uint32_t ScreenPixel(const TControl& control, int x, int y) {
  const QPoint at = control.Widget()->mapToGlobal(QPoint(x, y));
  const QImage shot =
      QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage();
  return shot.pixel(0, 0) & 0xFFFFFF;
}

void Show(TControl& control, int width, int height) {
  control.SetBounds(0, 0, width, height);
  control.Widget()->show();
  ASSERT_TRUE(PumpUntil([&] { return control.HandleAllocated(); }));
  ASSERT_TRUE(WaitForExposed(*control.Widget()) && Repainted(*control.Widget()));
}

TEST(Display, TheViewShowsACameraInSoftwareAndWithOpenGL) {
  for (const TZVMRenderMode mode : {zvmrmSoftware, zvmrmOpenGL}) {
    SCOPED_TRACE(mode);
    TPaintedCamera source;
    TZVCamView view;
    view.SetShowCaption(false);
    view.SetRenderMode(mode);
    ASSERT_EQ(view.CurrentRenderMode(), mode);
    view.SetVideoSource(&source.Camera);
    ShowAt(view, Bounds(0, 0, 320, 240));
    source.Camera.PlayVideoStream();
    EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(view, 160, 120) == kRed; }));
    source.Color = clBlue;
    EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(view, 160, 120) == kBlue; }));
    SaveScreenshot(mode == zvmrmOpenGL ? "installed-view-opengl" : "installed-view");
  }
}

TEST(Display, TheMultiViewShowsEachCameraInItsCell) {
  TPaintedCamera red, blue;
  blue.Color = clBlue;
  TZVCamMultiView multi;
  multi.SetBounds(0, 0, 400, 150);  // cells scale from the size they were placed in
  for (TPaintedCamera* camera : {&red, &blue}) {
    TZVCamViewItem& cell = multi.Viewers().Add();
    cell.SetShowCaption(false);
    cell.SetViewMode(vvmStretch);
    cell.SetBounds(Bounds(camera == &red ? 0 : 200, 0, 200, 150));
    cell.SetVideoSource(&camera->Camera);
  }
  ASSERT_NO_FATAL_FAILURE(Show(multi, 400, 150));
  red.Camera.PlayVideoStream();
  blue.Camera.PlayVideoStream();
  EXPECT_TRUE(PumpUntil(
      [&] { return ScreenPixel(multi, 100, 75) == kRed && ScreenPixel(multi, 300, 75) == kBlue; }));
  SaveScreenshot("installed-multiview");
  multi.SetViewerIndex(1);
  EXPECT_EQ(multi.ViewerIndex(), 1);
}

// A camera that streams from the fake and is steered through it.
struct TSteeredCamera {
  TSteeredCamera() {
    Fake.Aim(Camera);
    Camera.SetURL("http://127.0.0.1:" + std::to_string(Fake.Port()) + "/videostream.cgi");
    Camera.SetCommandMode(zvsmWait);
    Camera.FFMpegProperty().SetUseFFMpeg(false);
  }
  ~TSteeredCamera() {
    Camera.Abort();
    Camera.WaitForVideo();
  }
  // The move codes that the fake was sent, in order.
  std::vector<std::string> Codes() const {
    std::vector<std::string> codes;
    for (const std::string& request : Fake.Requests()) {
      if (!request.starts_with("decoder_control.cgi")) continue;
      const size_t at = request.find("command=");
      codes.push_back(request.substr(at + 8, request.find('&', at) - at - 8));
    }
    return codes;
  }
  TFakeCamera Fake;
  TZVCamera Camera;
};

TEST(Display, TheJoystickSteersItsCameraAndTheMeterCountsItsBytes) {
  TSteeredCamera steered;
  TZVCamControl joystick;
  steered.Camera.SetCameraControl(&joystick);
  TZVTrafficMeter meter;
  meter.SetCamera(&steered.Camera);
  steered.Camera.PlayVideoStream();
  ASSERT_TRUE(PumpUntil([&] { return steered.Camera.IsVideoPlaying(); }));
  ASSERT_NO_FATAL_FAILURE(Show(joystick, 100, 100));

  // The right arrow of a 100-pixel joystick lies at 84: a press moves right, the release stops.
  const QPoint arrow = joystick.Widget()->mapToGlobal(QPoint(84, 50));
  SendInput("mousemove " + std::to_string(arrow.x()) + " " + std::to_string(arrow.y()) +
            " mousedown 1");
  ASSERT_TRUE(PumpUntil([&] { return joystick.HeldZones().Right; }));
  SendInput("mouseup 1");
  // While it is held, the direction goes again after each completed move: a run of rights.
  const auto runs = [&] {
    std::vector<std::string> codes = steered.Codes();
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return codes;
  };
  EXPECT_TRUE(PumpUntil([&] {
    return runs() == std::vector<std::string>{"6", "7"};
  })) << steered.Codes().size();
  steered.Camera.SetCameraControl(nullptr);

  EXPECT_TRUE(PumpUntil([&] { return meter.CameraTotalSize() > 20000; }));
  EXPECT_TRUE(meter.CameraInfo().Visible);
  EXPECT_TRUE(meter.CameraInfo().Text.starts_with("Camera received from host: "))
      << meter.CameraInfo().Text;
  meter.SetCamera(nullptr);
}

TEST(Display, TheLevelMeterShowsWhatTheMicrophoneHears) {
  const TPulseServer server;
  const std::string tone = server.MakeWav("tone.wav", 8000, 16, 1, "synth 0.5 sine 500");
  TZVMicrophoneView meter;
  meter.SetColor(clBlack);
  ASSERT_NO_FATAL_FAILURE(Show(meter, 12, 200));
  TZVMicrophone wav;
  wav.SetSourceType(zvsstWav);
  wav.SetWavFileName(tone);
  wav.SetWavRepeat(true);
  wav.RegisterAudioViewer(&meter);
  wav.SetActive(true);
  EXPECT_TRUE(PumpUntil([&] { return meter.Level() > 100; })) << meter.Level();
  // The lowest block is lit, and the top of the bar is dark.
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(meter, 5, 197) != 0; }));
  EXPECT_EQ(ScreenPixel(meter, 5, 2), 0U);
  wav.SetActive(false);
  wav.UnRegisterAudioViewer(&meter);
}

}  // namespace
}  // namespace vidpack::test
