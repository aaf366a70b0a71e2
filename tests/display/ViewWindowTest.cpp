#include <gtest/gtest.h>
#include <vidpack/camera/MZVCamera.h>
#include <vidpack/display/MZVCamView.h>
#include <vidpack/display/MZVCamViewOpenGL.h>
#include <vidpack/foundation/MZVCoreCanvas.h>
#include <vidpack/foundation/MZVUtils.h>

#include <QGesture>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>

#include "tests/display/ViewFixture.h"
#include "tests/support/Display.h"
#include "tests/support/MjpegCamera.h"
#include "tests/support/Network.h"

namespace vidpack::test {
namespace {

constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBackground = 0x9FBEE7;  // the view's colour, RGB(159, 190, 231)
constexpr uint32_t kCaption = 0x4F7EA7;     // RGB(79, 126, 167)

std::string Named(const std::string& state, TZVMRenderMode mode) {
  return "view-" + state + (mode == zvmrmOpenGL ? "-opengl" : "-software");
}

TEST(ViewGeometry, FitsTheFrameByViewMode) {
  TZVCamView view;
  const TRect area = {0, 20, 640, 380};
  const struct {
    TZVCamViewMode Mode;
    TRect Expected;
  } cases[] = {
      {vvmAspect, Bounds(80, 20, 480, 360)},
      {vvmCut, Bounds(0, -40, 640, 480)},
      {vvmNormal, Bounds(0, 20, 640, 480)},
      {vvmCenter, Bounds(0, -40, 640, 480)},
      {vvmStretch, area},
  };
  for (const auto& c : cases) {
    view.SetViewMode(c.Mode);
    EXPECT_EQ(view.GetVideoRect(area, 640, 480), c.Expected) << int(c.Mode);
    EXPECT_EQ(view.GetVideoRect(area, 0, 480), area) << "no frame yet";
  }
  view.SetViewMode(vvmAspect);
  EXPECT_EQ(view.GetVideoRect(area, 480, 640), Bounds(185, 20, 270, 360)) << "tall video";

  view.SetCaptionHeight(5);
  EXPECT_EQ(view.GetCaptionRect().Height(), ZVConvertFrom96DPI(10, &view));
  EXPECT_EQ(ScreenBPP(), 32) << "the test screen is 24 bits deep, kept in 32-bit pixels";
}

class ViewPainters : public testing::TestWithParam<TZVMRenderMode> {};

// The main path: a real camera's live frames, fitted, with the strips in the view's colour.
TEST_P(ViewPainters, ShowsLiveFramesOfACamera) {
  TPaintedCamera source;
  TZVCamView view;
  view.SetShowCaption(false);
  view.SetRenderMode(GetParam());
  ASSERT_EQ(view.CurrentRenderMode(), GetParam());
  view.SetVideoSource(&source.Camera);
  ShowAt(view, Bounds(0, 0, 640, 360));
  source.Camera.PlayVideoStream();

  ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(view, 320, 180) == kRed; }));
  EXPECT_EQ(view.GetFrameRect(), Bounds(80, 0, 480, 360));
  for (const int x : {80, 559}) EXPECT_EQ(ScreenPixel(view, x, 180), kRed) << x;
  for (const int x : {40, 79, 560, 600}) EXPECT_EQ(ScreenPixel(view, x, 180), kBackground) << x;
  SaveScreenshot(Named("aspect", GetParam()));
  // A grab of the widget gives what the screen shows, in either painter.
  const QImage grabbed = view.Widget()->grab().toImage();
  ASSERT_EQ(grabbed.size(), QSize(640, 360));
  EXPECT_EQ(grabbed.pixel(320, 180) & 0xFFFFFF, kRed);
  EXPECT_EQ(grabbed.pixel(40, 180) & 0xFFFFFF, kBackground);

  view.SetViewMode(vvmCut);
  source.Color = clBlue;
  ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(view, 5, 5) == 0x0000FF; }));
  EXPECT_EQ(view.GetFrameRect(), Bounds(0, -60, 640, 480));
  EXPECT_EQ(ScreenPixel(view, 635, 355), 0x0000FF);

  // Frames keep coming, so every one of them is painted.
  const int before = source.Camera.FrameIndex();
  ASSERT_TRUE(PumpUntil([&] { return source.Camera.FrameIndex() > before + 10; }));
  EXPECT_TRUE(WaitForPaint(view));
}

TEST(ViewRenderMode, FallsBackAndFreesThePainter) {
  TZVCamView view;
  ShowAt(view, Bounds(0, 0, 200, 150));
  view.SetRenderMode(zvmrmSkia);
  EXPECT_EQ(view.CurrentRenderMode(), zvmrmSoftware);
  EXPECT_TRUE(view.DoubleBuffered());
  view.SetRenderMode(zvmrmAuto);
  EXPECT_EQ(view.CurrentRenderMode(), zvmrmOpenGL);
  EXPECT_FALSE(view.DoubleBuffered());
  auto* data = dynamic_cast<TZVCamViewPainterDataOpenGL*>(view.PainterData());
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->SupportsAnyBitmapSize());
  EXPECT_EQ(data->TextureFilter(), 0x2601);  // GL_LINEAR
  view.SetFrameScaleQuality(zvmfscLow);
  EXPECT_EQ(data->TextureFilter(), 0x2600);  // GL_NEAREST

  // Each view takes four names of its own.
  TZVCamView second;
  second.SetRenderMode(zvmrmOpenGL);
  auto* next = dynamic_cast<TZVCamViewPainterDataOpenGL*>(second.PainterData());
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->TextureName(TZVCamViewPainterDataOpenGL::kFrame),
            data->TextureName(TZVCamViewPainterDataOpenGL::kFrame) + 4);
  EXPECT_EQ(next->TextureName(TZVCamViewPainterDataOpenGL::kAudioViewer), 0u);

  view.SetRenderMode(zvmrmSoftware);
  EXPECT_EQ(view.PainterData(), nullptr);
}

TEST(ViewFrames, TakesOneFrameForEachPaintAndFiltersReceivers) {
  TPaintedCamera source;  // not playing: the test hands the frames over itself
  TZVCamView view;
  view.SetShowCaption(false);
  view.SetVideoSource(&source.Camera);
  const TZVMBitmap red = SolidFrame(clRed), green = SolidFrame(clLime);
  view.ViewerGetImageBMP(&source.Camera, red, EmptyGUID(), 0, true);
  EXPECT_FALSE(view.HasImage()) << "before the view is on the screen";

  ShowAt(view, Bounds(0, 0, 640, 360));
  view.ViewerGetImageBMP(&source.Camera, red, EmptyGUID(), 0, true);
  view.ViewerGetImageBMP(&source.Camera, green, EmptyGUID(), 0, true);
  ASSERT_TRUE(WaitForPaint(view));
  EXPECT_EQ(view.Canvas().GetPixel(320, 180), clRed) << "the first of two frames shows";

  const TGUID sender = CreateGUID();
  view.SetAllowEmptyGUID(false);
  view.SetGUIDFrom(GUIDToStringA(sender));
  view.SetIndexFrom(1);
  const auto shows = [&](const TGUID& guid, uint16_t index, bool isCamera) {
    view.ViewerGetImageBMP(&source.Camera, isCamera ? red : green, guid, index, isCamera);
    const bool accepted = view.GetLastImageInfo().IsViewerImage == 1;
    EXPECT_TRUE(WaitForPaint(view));
    return accepted;
  };
  EXPECT_TRUE(shows(sender, 1, false));
  EXPECT_FALSE(shows(sender, 0, false)) << "another index";
  EXPECT_FALSE(shows(CreateGUID(), 1, false)) << "another sender";
  EXPECT_TRUE(shows(CreateGUID(), 0, true)) << "a camera's frames are never filtered";
  view.SetGUIDFrom(LowerCase(GUIDToStringA(sender)));
  EXPECT_FALSE(shows(sender, 1, false)) << "the text is compared exactly";

  // A frame taken while updates are locked is painted once they are unlocked.
  view.SetAllowEmptyGUID(true);
  view.LockUpdates();
  view.ViewerGetImageBMP(&source.Camera, green, EmptyGUID(), 0, true);
  EXPECT_TRUE(Repainted(*view.Widget()));
  EXPECT_EQ(view.GetLastImageInfo().IsViewerImage, 1);
  view.UnlockUpdates(false);
  EXPECT_TRUE(WaitForPaint(view));
  EXPECT_EQ(view.Canvas().GetPixel(320, 180), clLime);

  // Another view takes the picture, and shows it.
  TZVCamView copy;
  copy.SetShowCaption(false);
  ShowAt(copy, Bounds(0, 400, 320, 180));
  copy.AssignLastFrame(&view);
  EXPECT_TRUE(copy.NewFrame());
  ASSERT_TRUE(PumpUntil([&] { return copy.Canvas().GetPixel(160, 90) == clLime; }));
}

TEST(ViewFrames, FollowsItsSourceAndItsHandlers) {
  auto source = std::make_unique<TPaintedCamera>();
  TZVCamView view;
  view.SetShowCaption(false);
  view.SetAutoSize(true);
  bool drawFrame = false;
  int paints = 0;
  view.OnPaint = [&](TObject*, TBitmap& frame, TCanvas&, bool& canDrawFrame) {
    EXPECT_EQ(frame.Width(), 320);
    canDrawFrame = drawFrame;
    ++paints;
  };
  view.SetVideoSource(&source->Camera);
  ShowAt(view, Bounds(0, 0, 200, 100));
  view.ViewerGetImageBMP(&source->Camera, SolidFrame(clRed, 320, 240), EmptyGUID(), 0, true);
  ASSERT_TRUE(PumpUntil([&] { return view.Width() == 320 && view.Height() == 240; }));
  ASSERT_TRUE(WaitForPaint(view));
  EXPECT_GT(paints, 0);
  EXPECT_NE(view.Canvas().GetPixel(160, 120), clRed) << "the handler kept the frame out";
  drawFrame = true;
  view.ViewerGetImageBMP(&source->Camera, SolidFrame(clRed, 320, 240), EmptyGUID(), 0, true);
  EXPECT_TRUE(PumpUntil([&] { return view.Canvas().GetPixel(160, 120) == clRed; }));

  source.reset();
  EXPECT_EQ(view.VideoSource(), nullptr) << "a source that goes unregisters its views";
  EXPECT_FALSE(view.HasImage());
}

TEST(ViewFrames, ForgetsThePictureOnlyWhenToldTo) {
  TPaintedCamera source;
  TZVCamView view;
  int clears = 0;
  view.OnClearLastFrame = [&](TObject*) { ++clears; };
  view.SetRememberLastFrame(false);
  view.SetVideoSource(&source.Camera);
  ShowAt(view, Bounds(0, 0, 320, 240));
  clears = 0;
  for (int i = 0; i < 3; ++i) {
    view.ViewerGetImageBMP(&source.Camera, SolidFrame(clRed), EmptyGUID(), 0, true);
    ASSERT_TRUE(WaitForPaint(view));
  }
  const int64_t last = ZVMGetTickCount();
  ASSERT_TRUE(PumpUntil([&] { return !view.HasImage(); }, 12000));
  const int64_t after = ZVMGetTickCount() - last;
  EXPECT_GE(after, 4900);
  EXPECT_LE(after, 10500);
  EXPECT_EQ(clears, 1);
  EXPECT_TRUE(PumpUntil([&] { return view.Canvas().GetPixel(160, 120) == view.Color(); }))
      << "the picture is gone from the screen too";
}

TEST(ViewDecorations, AssignCarriesEveryLookOfTheView) {
  TZVCamView source;
  TFont font;
  font.Name = "Courier";
  font.Height = -17;
  source.SetCaptionParts({zvccpAlias});
  source.SetCaptionColor(0x123456);
  source.SetCaptionFont(font);
  source.SetShowFrameRect(false);
  source.SetFocusLineColor(0x010203);
  source.SetHoverLineColor(0x040506);
  source.SetShowCameraSearch(false);
  source.SetSearchPanelColor(0x070809);
  source.SetSearchPanelTextColor(0x0A0B0C);
  source.SetIconStyle(zvisModern);
  source.SetWaitAnimationDelay(1234);
  source.SetLanguage(zvmlRussian);
  source.SetAllowFullScreen(true);
  source.SetShowCaption(false);
  source.SetCaptionHeight(33);
  source.SetViewMode(vvmStretch);

  TZVCamView copy;
  copy.Assign(source);
  EXPECT_EQ(copy.CaptionParts(), TZVCameraCaptionParts{zvccpAlias});
  EXPECT_EQ(copy.CaptionColor(), TColor{0x123456});
  EXPECT_EQ(copy.CaptionFont(), font);
  EXPECT_FALSE(copy.ShowFrameRect());
  EXPECT_EQ(copy.FocusLineColor(), TColor{0x010203});
  EXPECT_EQ(copy.HoverLineColor(), TColor{0x040506});
  EXPECT_FALSE(copy.ShowCameraSearch());
  EXPECT_EQ(copy.SearchPanelColor(), TColor{0x070809});
  EXPECT_EQ(copy.SearchPanelTextColor(), TColor{0x0A0B0C});
  EXPECT_EQ(copy.IconStyle(), zvisModern);
  EXPECT_EQ(copy.WaitAnimationDelay(), 1234);
  EXPECT_EQ(copy.Language(), zvmlRussian);
  EXPECT_TRUE(copy.AllowFullScreen());
  EXPECT_FALSE(copy.ShowCaption());
  EXPECT_EQ(copy.CaptionHeight(), 33);
  EXPECT_EQ(copy.ViewMode(), vvmStretch);
}

TEST(ViewDecorations, DrawsTheCaptionWithoutALogin) {
  TZVCamera camera;
  camera.SetURL("http://admin:secret@door.example:8080/video.cgi?user=admin&pwd=hidden");
  TZVCamView view;
  view.SetTitle("Door");
  view.SetVideoSource(&camera);
  EXPECT_EQ(view.GetCaptionText(), "Door [http://door.example:8080/video.cgi?user=admin&pwd=***]");
  view.SetCaptionParts({zvccpAddress, zvccpTime});
  EXPECT_NE(view.GetCaptionText().find("] - "), std::string::npos);
  camera.Parameters().SetAutoUpdateAlias(false);
  camera.Parameters().SetAlias("Hall");
  view.SetCaptionParts({zvccpAlias});
  EXPECT_EQ(view.GetCaptionText(), "Door <Hall>");
  view.SetCaptionParts({zvccpAlias, zvccpDate});
  EXPECT_EQ(view.GetCaptionText().rfind("Door <Hall> - ", 0), 0u) << "the alias counts as shown";

  TZVCamView plain;
  plain.SetCaptionParts({zvccpDate, zvccpTime});
  EXPECT_EQ(plain.GetCaptionText(), "") << "no source";

  ShowAt(view, Bounds(0, 0, 400, 200));
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(view, 3, 10) == kCaption; }));
  SaveScreenshot("view-no-video-software");
}

TEST(ViewDecorations, ShowsTheSearchPanelAndDropsFramesMeanwhile) {
  TZVCamera camera;
  camera.SetCameraHost("door.example");
  camera.SetCameraPort(8080);
  TZVCamView view;
  view.SetVideoSource(&camera);
  ShowAt(view, Bounds(0, 0, 480, 300));
  view.ViewerSearchCamera(&camera);
  ASSERT_TRUE(view.IsCameraSearchPanelVisible());
  const TRect panel = view.GetSearchPanelRect();
  const TRect abort = view.AbortButtonRect();
  EXPECT_TRUE(panel.Contains({abort.Left, abort.Top}));
  EXPECT_GT(panel.Width(), abort.Width() + 52) << "button, icon and text";
  view.ViewerGetImageBMP(&camera, SolidFrame(clRed), EmptyGUID(), 0, true);
  EXPECT_FALSE(view.HasImage());
  SaveScreenshot("view-search-software");

  int clicks = 0;
  view.OnButtonAbortClick = [&](TObject*) { ++clicks; };
  // The release on the button is what counts, wherever the press was.
  const QPoint from = view.Widget()->mapToGlobal(QPoint(10, view.Height() - 10));
  const QPoint at = view.Widget()->mapToGlobal(QPoint(abort.Left + 4, abort.Top + 4));
  SendInput("mousemove " + std::to_string(from.x()) + " " + std::to_string(from.y()) +
            " mousedown 1 mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) +
            " mouseup 1");
  EXPECT_TRUE(PumpUntil([&] { return clicks == 1; }));

  view.SetIconStyle(zvisModern);
  SaveScreenshot("view-search-modern-software");
  view.ViewerDoneSearchCamera(&camera, 0);
  EXPECT_FALSE(view.IsCameraSearchPanelVisible());

  // The icon is left out first, and the text is cut to what is left.
  TZVCamView small;
  small.SetVideoSource(&camera);
  ShowAt(small, Bounds(500, 0, 100, 80));
  small.ViewerSearchCamera(&camera);
  const TRect tiny = small.GetSearchPanelRect();
  EXPECT_GE(tiny.Left, 0);
  EXPECT_LE(tiny.Right, small.Width());
  EXPECT_LT(tiny.Width(), small.AbortButtonRect().Width() + 52);
}

TEST(ViewDecorations, WaitsWithDotsOnlyWhenFramesStop) {
  TPaintedCamera source;
  TZVCamView view;
  view.SetWaitAnimationDelay(600);
  view.SetVideoSource(&source.Camera);
  ShowAt(view, Bounds(0, 0, 400, 300));
  view.ViewerBeginVideoStream(&source.Camera);
  const int64_t begun = ZVMGetTickCount();
  ASSERT_TRUE(PumpUntil([&] { return view.IsWaitAnimationPlaying(); }));
  EXPECT_GE(ZVMGetTickCount() - begun, 590);
  EXPECT_TRUE(Repainted(*view.Widget()));
  SaveScreenshot("view-wait-software");
  const TRect dots = view.GetWaitAnimationRect();
  EXPECT_EQ(dots.Size(), (TSize{96, 24}));

  // Frames slower than the animation steps but quicker than the delay keep it away.
  view.ViewerGetImageBMP(&source.Camera, SolidFrame(clRed), EmptyGUID(), 0, true);
  EXPECT_TRUE(PumpUntil([&] { return !view.IsWaitAnimationPlaying(); }));
  for (int i = 0; i < 8; ++i) {
    PumpFor(250);  // pace: the countdown is a timer of the loop, so the frames come in real time
    EXPECT_FALSE(view.IsWaitAnimationPlaying()) << i;
    view.ViewerGetImageBMP(&source.Camera, SolidFrame(clRed), EmptyGUID(), 0, true);
  }
  ASSERT_TRUE(PumpUntil([&] { return view.IsWaitAnimationPlaying(); }));
  view.ViewerDoneVideoStream(&source.Camera, 0);
  EXPECT_FALSE(view.IsWaitAnimationPlaying());
}

// Over a picture, whichever painter draws it.
TEST_P(ViewPainters, DrawsTheDecorationsOverThePicture) {
  TPaintedCamera source;
  TZVCamView view;
  view.SetRenderMode(GetParam());
  view.SetTitle("Garden");
  view.SetCaptionParts({zvccpAddress, zvccpTime});
  view.SetWaitAnimationDelay(300);
  view.SetIsInFocus(true);
  view.SetVideoSource(&source.Camera);
  ShowAt(view, Bounds(0, 0, 480, 320));
  view.ViewerBeginVideoStream(&source.Camera);
  view.ViewerGetImageBMP(&source.Camera, SolidFrame(RGB(40, 120, 60)), EmptyGUID(), 0, true);
  ASSERT_TRUE(PumpUntil([&] { return view.IsWaitAnimationPlaying(); }));
  const auto darkest = [&] {
    const TRect dots = view.GetWaitAnimationRect();
    uint32_t value = 0xFFFFFF;
    for (int x = dots.Left; x < dots.Right; ++x) {
      value = std::min(value, ScreenPixel(view, x, (dots.Top + dots.Bottom) / 2) & 0xFF);
    }
    return value;
  };
  // Until the caption, the focus line and the dots are on the screen.
  EXPECT_TRUE(PumpUntil([&] {
    return ScreenPixel(view, 3, 10) == kCaption && ScreenPixel(view, 0, 200) == 0xFF0000u &&
           darkest() < 0x60u;
  }));
  EXPECT_EQ(ScreenPixel(view, 3, 10), kCaption);
  EXPECT_EQ(ScreenPixel(view, 0, 200), 0xFF0000u) << "the focus line";
  EXPECT_LT(darkest(), 0x60u) << "a dark dot over the green picture";
  SaveScreenshot(Named("wait-over-picture", GetParam()));
}

TEST_P(ViewPainters, OpensFullScreenWithTheButtonAndClosesWithEscape) {
  TPaintedCamera source;
  auto view = std::make_unique<TZVCamView>();
  view->SetRenderMode(GetParam());
  view->SetAllowFullScreen(true);
  view->SetVideoSource(&source.Camera);
  std::vector<bool> shown;
  view->OnFullScreen = [&](TObject*, bool show) { shown.push_back(show); };
  ShowAt(*view, Bounds(0, 0, 400, 300));
  source.Camera.PlayVideoStream();
  ASSERT_TRUE(PumpUntil([&] { return view->HasImage(); }));

  const TRect button = view->GetFullScreenButtonRect();
  const QPoint at = view->Widget()->mapToGlobal(
      QPoint((button.Left + button.Right) / 2, (button.Top + button.Bottom) / 2));
  const std::string over = std::to_string(at.x()) + " " + std::to_string(at.y());
  SendInput("mousemove " + over);
  ASSERT_TRUE(PumpUntil([&] { return view->IsFullScreenButtonVisible(); }));
  SaveScreenshot(Named("button", GetParam()));
  SendInput("click 1");
  ASSERT_TRUE(PumpUntil([&] { return view->FullScreenView() != nullptr; }));
  EXPECT_EQ(shown, std::vector<bool>{true});
  TZVCamView& copy = *view->FullScreenView();
  ASSERT_TRUE(
      PumpUntil([&] { return copy.Width() == 1280 && copy.Height() == 720 && copy.HasImage(); }));
  EXPECT_TRUE(view->FullScreen());
  EXPECT_TRUE(copy.GetIsFullScreenViewer());
  ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(copy, 640, 400) == kRed; }));
  SendInput("mousemove 1000 300");
  ASSERT_TRUE(PumpUntil([&] { return copy.IsFullScreenButtonVisible(); }));
  SaveScreenshot(Named("fullscreen", GetParam()));

  SendInput("key Escape");
  ASSERT_TRUE(PumpUntil([&] { return view->FullScreenView() == nullptr; }));
  EXPECT_EQ(shown, (std::vector<bool>{true, false}));
  EXPECT_FALSE(view->FullScreen());
  EXPECT_TRUE(view->HasImage()) << "the copy's picture came back";

  // The button hides 3 to 4 seconds after the mouse stops.
  SendInput("mousemove " + over);
  const int64_t moved = ZVMGetTickCount();
  ASSERT_TRUE(PumpUntil([&] { return !view->IsFullScreenButtonVisible(); }));
  EXPECT_GE(ZVMGetTickCount() - moved, 2900);

  // The view may go while its window is open.
  view->SetFullScreen(true);
  ASSERT_NE(view->FullScreenView(), nullptr);
  view.reset();
  EXPECT_TRUE(PumpPosted()) << "the window's own end, which the loop runs";
}

INSTANTIATE_TEST_SUITE_P(, ViewPainters, testing::Values(zvmrmSoftware, zvmrmOpenGL));

// A press held still is a tap and hold, which the view raises once its Touch asks for it.
TEST(ViewInput, RaisesTheGesturesThatItsTouchAsksFor) {
  TZVCamView view;
  ShowAt(view, Bounds(0, 0, 320, 240));
  std::vector<TGestureEventInfo> gestures;
  view.OnGesture = [&](TObject* sender, const TGestureEventInfo& info, bool& handled) {
    if (sender == &view) gestures.push_back(info);
    handled = true;
  };
  const QPoint at = view.Widget()->mapToGlobal(QPoint(100, 80));
  SendInput("mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " mousedown 1");
  PumpFor(2 * QTapAndHoldGesture::timeout());  // held past the hold that would raise it
  const TEventCount releases(*view.Widget(), QEvent::MouseButtonRelease);
  SendInput("mouseup 1");
  ASSERT_TRUE(PumpUntil([&] { return releases.Count() == 1; }));
  EXPECT_TRUE(gestures.empty()) << "none was asked for";

  view.Touch().SetGestures({gkTapAndHold});
  SendInput("mousedown 1");
  ASSERT_TRUE(PumpUntil([&] { return !gestures.empty(); }, 5000));
  SendInput("mouseup 1");
  EXPECT_EQ(gestures.front().Kind, gkTapAndHold);
  EXPECT_NEAR(gestures.front().Location.X, 100, 1);
  EXPECT_NEAR(gestures.front().Location.Y, 80, 1);
}

TEST(ViewAnimations, CountAsTheirFramesRun) {
  const TZVCameraSearchAnimation& search = ZVCameraSearchAnimation();
  auto classic = search.CreateCounter(false);
  auto modern = search.CreateCounter(true);
  const struct {
    TZVCustomCameraAnimationCounter& Counter;
    bool Modern;
    int From, To;
  } steps[] = {{*classic, false, 0, 2}, {*classic, false, 15, 1}, {*classic, false, 16, 2},
               {*modern, true, 0, 2},   {*modern, true, 10, 1},   {*modern, true, 11, 2}};
  for (const auto& step : steps) {
    step.Counter.Counter = step.From;
    search.Next(step.Modern, &step.Counter);
    EXPECT_EQ(step.Counter.Counter, step.To) << step.Modern << " from " << step.From;
  }

  const TZVCameraWaitAnimation& wait = ZVCameraWaitAnimation();
  auto counter = wait.CreateCounter();
  auto& dots = dynamic_cast<TZVWaitAnimationCounter&>(*counter);
  for (int i = 0; i < 10; ++i) wait.Next(&dots);
  EXPECT_EQ(dots.Counter, 0);
  EXPECT_EQ(dots.ActiveIndex, 1);
  for (int i = 0; i < 30; ++i) wait.Next(&dots);
  EXPECT_EQ(dots.ActiveIndex, 0);
  dots.Counter = 4;
  dots.ActiveIndex = 1;
  EXPECT_EQ(TZVCameraWaitAnimation::DotFrames(dots), (std::array<int, 4>{7, 4, 0, 2}));
  EXPECT_EQ(TZVCameraWaitAnimation::DotRect(9, 0, 0), (TRect{3, 3, 21, 21}));
  EXPECT_EQ(TZVCameraWaitAnimation::DotColor(0), RGB(229, 229, 229));
}

// A camera of the kind people run: its own MJPEG reader over HTTP.
TEST(ViewFrames, ShowsAnHttpCamera) {
  TScriptedServer server(ServeNumberedFrames);
  TZVCamera camera;
  camera.SetURL(server.URL("/video.mjpg"));
  camera.FFMpegProperty().SetUseFFMpeg(false);
  TZVCamView view;
  view.SetShowCaption(false);
  view.SetVideoSource(&camera);
  ShowAt(view, Bounds(0, 0, 320, 240));
  camera.PlayVideoStream();
  ASSERT_TRUE(PumpUntil([&] { return view.HasImage() && view.GetFPS() > 0; }));
  EXPECT_TRUE(PumpUntil([&] { return (ScreenPixel(view, 160, 120) & 0xFF) > 20; }));
  camera.Abort();
  camera.WaitForVideoStream();
}

}  // namespace
}  // namespace vidpack::test
