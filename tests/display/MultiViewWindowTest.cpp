#include <gtest/gtest.h>
#include <vidpack/display/MZVCamMultiView.h>
#include <vidpack/display/MZVCamViewOpenGL.h>
#include <vidpack/foundation/MZVCoreCanvas.h>
#include <vidpack/foundation/MZVUtils.h>
#include <vidpack/platform/internal/Math.h>

#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPaintEvent>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include "tests/display/ViewFixture.h"
#include "tests/support/Display.h"

namespace vidpack::test {
namespace {

constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kGreen = 0x00FF00;

void ShowMulti(TZVCamMultiView& multi, int width, int height) {
  multi.SetBounds(0, 0, width, height);
  multi.Widget()->show();
  static_cast<void>(PumpUntil([&] { return multi.HandleAllocated(); }) &&
                    WaitForExposed(*multi.Widget()) && Repainted(*multi.Widget()));
}

uint32_t Pixel(const TZVCamMultiView& multi, int x, int y) {
  const QPoint at = multi.Widget()->mapToGlobal(QPoint(x, y));
  const QImage shot =
      QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage();
  return shot.pixel(0, 0) & 0xFFFFFF;
}

// What the screen shows of a colour, 0xRRGGBB.
uint32_t Shown(TColor color) {
  const TColor rgb = ColorToRGB(color);
  return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}

std::string At(const TZVCamMultiView& multi, int x, int y) {
  const QPoint at = multi.Widget()->mapToGlobal(QPoint(x, y));
  return std::to_string(at.x()) + " " + std::to_string(at.y());
}

TZVCamViewItem& AddCell(TZVCamMultiView& multi, TRect bounds, TZVVideoSource* source) {
  TZVCamViewItem& item = multi.Viewers().Add();
  item.SetShowCaption(false);
  item.SetViewMode(vvmStretch);
  item.SetLeft(bounds.Left);
  item.SetTop(bounds.Top);
  item.SetWidth(bounds.Width());
  item.SetHeight(bounds.Height());
  item.SetVideoSource(source);
  return item;
}

// The main path: a wall of live cameras, chosen by a click and by the keys, with a main viewer
// that shows whatever is chosen.
// A bare collection would delete a cell that still takes frames from its source.
static_assert(!std::is_convertible_v<TZVCamViewCollection&, TCollection<TZVCamViewItem>&>);

TEST(MultiView, ShowsLiveCamerasAndFollowsTheSelection) {
  TPaintedCamera red, blue, green;
  red.Color = clRed;
  blue.Color = clBlue;
  green.Color = clLime;
  TZVCamMultiView multi;
  multi.SetBounds(0, 0, 600, 400);  // cells scale from the size they were placed in
  AddCell(multi, Bounds(0, 0, 200, 150), &red.Camera);
  AddCell(multi, Bounds(200, 0, 200, 150), &blue.Camera);
  AddCell(multi, Bounds(400, 0, 200, 150), &green.Camera);
  TZVCamViewItem& main = AddCell(multi, Bounds(0, 150, 600, 250), nullptr);
  main.SetMainViewer(true);
  std::vector<int> selected;
  multi.OnSelectViewer = [&](TObject*, TZVCamView*, int index) { selected.push_back(index); };
  ShowMulti(multi, 600, 400);
  for (TPaintedCamera* c : {&red, &blue, &green}) c->Camera.PlayVideoStream();

  ASSERT_TRUE(PumpUntil([&] {
    return Pixel(multi, 100, 75) == kRed && Pixel(multi, 300, 75) == kBlue &&
           Pixel(multi, 500, 75) == kGreen;
  }));
  EXPECT_EQ(multi.ViewerIndex(), -1);

  SendInput("mousemove " + At(multi, 300, 75) + " click 1");
  ASSERT_TRUE(PumpUntil([&] { return multi.ViewerIndex() == 1; }));
  EXPECT_EQ(selected, std::vector<int>{1});
  EXPECT_EQ(main.VideoSource(), &blue.Camera);
  ASSERT_TRUE(PumpUntil([&] { return Pixel(multi, 300, 300) == kBlue; }));
  SaveScreenshot("multiview-selected");

  // Right wraps past the main viewer to the first cell.
  SendInput("key Right");
  ASSERT_TRUE(PumpUntil([&] { return multi.ViewerIndex() == 2; }));
  SendInput("key Right");
  ASSERT_TRUE(PumpUntil([&] { return multi.ViewerIndex() == 0; }));
  EXPECT_EQ(main.VideoSource(), &red.Camera);
  ASSERT_TRUE(PumpUntil([&] { return Pixel(multi, 300, 300) == kRed; }));
  EXPECT_TRUE(multi.Viewers()[0].Viewer()->IsInFocus());
  EXPECT_FALSE(multi.Viewers()[1].Viewer()->IsInFocus());

  // Choosing the main viewer is refused; taking the chosen cell away chooses the one before.
  multi.SetViewerIndex(3);
  EXPECT_EQ(multi.ViewerIndex(), 0);
  multi.SetViewerIndex(2);
  multi.Viewers().Delete(2);
  EXPECT_EQ(multi.ViewerIndex(), 1);
  EXPECT_EQ(main.VideoSource(), &blue.Camera);
  multi.Viewers().Delete(0);
  EXPECT_EQ(multi.ViewerIndex(), 0) << "it keeps naming the same cell";
  multi.Viewers().Delete(0);
  EXPECT_EQ(multi.ViewerIndex(), -1);
  EXPECT_EQ(main.VideoSource(), nullptr);
}

// A cell redrawn alone leaves the cell above it alone; a source that goes is let go by every cell.
TEST(MultiView, RedrawsACellUnderAnotherAndLetsGoOfASource) {
  TPaintedCamera red;
  auto blue = std::make_unique<TPaintedCamera>();
  blue->Color = clBlue;
  TZVCamMultiView multi;
  multi.SetBounds(0, 0, 600, 400);
  AddCell(multi, Bounds(0, 0, 300, 200), &red.Camera);
  AddCell(multi, Bounds(150, 100, 300, 200), &blue->Camera);
  TZVCamViewItem& twice = AddCell(multi, Bounds(460, 0, 100, 100), &blue->Camera);
  ShowMulti(multi, 600, 400);
  red.Camera.PlayVideoStream();
  blue->Camera.PlayVideoStream();
  ASSERT_TRUE(PumpUntil([&] { return Pixel(multi, 200, 150) == kBlue; }));
  // The blue cell is hardly redrawn now, while the red one is redrawn with every frame.
  blue->Camera.SetFramePerSec(0.1);
  // Twenty red frames with no blue one among them: a blue frame that the old rate had on its way
  // would paint its cell again, so it starts the count anew.
  int blueFrame = blue->Camera.FrameIndex();
  int frames = red.Camera.FrameIndex();
  int blueSeen = 0;
  ASSERT_TRUE(PumpUntil([&] {
    if (const int now = blue->Camera.FrameIndex(); now != blueFrame) {
      blueFrame = now;
      frames = red.Camera.FrameIndex();
      blueSeen = 0;
    }
    blueSeen += Pixel(multi, 200, 150) == kBlue;
    return red.Camera.FrameIndex() > frames + 20;
  }));
  EXPECT_GT(blueSeen, 0);
  EXPECT_EQ(Pixel(multi, 200, 150), kBlue) << "the red cell's redraws stay under the blue one";
  EXPECT_EQ(Pixel(multi, 100, 50), kRed);
  EXPECT_EQ(Pixel(multi, 520, 300), Shown(multi.Color())) << "the background between the cells";
  SaveScreenshot("multiview-overlap");

  blue.reset();
  EXPECT_EQ(multi.Viewers()[1].VideoSource(), nullptr);
  EXPECT_EQ(twice.VideoSource(), nullptr);
}

// What the window repaints of the multiview.
class TRepainted : public QObject {
 public:
  explicit TRepainted(QWidget& widget) { widget.installEventFilter(this); }
  QRegion Region;

 private:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) Region += static_cast<QPaintEvent*>(event)->region();
    return false;
  }
};

// A cell's new frame is drawn between paints, and with it the bevel and border over all cells:
// what the window then repaints is that cell and those strips, not the cells that stayed.
TEST(MultiView, ACellsFrameRepaintsThatCellAlone) {
  TZVCamera camera;
  TZVCamMultiView multi;
  multi.SetBounds(0, 0, 320, 240);
  multi.SetBevelKind(bkFlat);
  multi.SetBorderWidth(2);
  TZVCamView& first = *AddCell(multi, Bounds(0, 0, 160, 120), &camera).Viewer();
  TZVCamView& last = *AddCell(multi, Bounds(160, 120, 160, 120), &camera).Viewer();
  ShowMulti(multi, 320, 240);
  last.ViewerGetImageBMP(&camera, SolidFrame(clRed, 160, 120), EmptyGUID(), 0, true);
  ASSERT_TRUE(PumpUntil([&] { return Pixel(multi, 240, 180) == kRed; }));
  const TRepainted repainted(*multi.Widget());
  first.ViewerGetImageBMP(&camera, SolidFrame(clBlue, 160, 120), EmptyGUID(), 0, true);
  ASSERT_TRUE(PumpUntil([&] { return Pixel(multi, 80, 60) == kBlue; }));
  EXPECT_TRUE(repainted.Region.contains(QPoint(80, 60)));
  EXPECT_FALSE(repainted.Region.contains(QPoint(240, 180)))
      << "repainted " << repainted.Region.boundingRect().width() << " x "
      << repainted.Region.boundingRect().height();
  EXPECT_EQ(Pixel(multi, 240, 180), kRed);
  EXPECT_EQ(Pixel(multi, 0, 120), Shown(clBtnShadow)) << "the bevel";
}

TEST(MultiView, DrawsItsCellsWithOpenGL) {
  TPaintedCamera red, blue;
  blue.Color = clBlue;
  TZVCamMultiView multi;
  multi.SetBounds(0, 0, 400, 150);
  multi.SetRenderMode(zvmrmOpenGL);
  ASSERT_EQ(multi.CurRenderMode(), zvmrmOpenGL);
  AddCell(multi, Bounds(0, 0, 200, 150), &red.Camera);
  TZVCamViewItem& metered = AddCell(multi, Bounds(150, 0, 200, 150), &blue.Camera);
  metered.SetAudioViewer(true);
  metered.SetAudioViewerColor(clLime);
  ShowMulti(multi, 400, 150);
  red.Camera.PlayVideoStream();
  blue.Camera.PlayVideoStream();
  const bool shown = PumpUntil(
      [&] {
        return Pixel(multi, 50, 75) == kRed && Pixel(multi, 175, 75) == kBlue &&
               Pixel(multi, 300, 75) == kBlue && Pixel(multi, 345, 2) == kGreen;
      },
      3000);
  // The meter goes up as a texture of its own, beside the picture.
  metered.AViewer()->GetViewerAudio(nullptr, 256);
  EXPECT_TRUE(PumpUntil([&] { return Pixel(multi, 345, 147) != kGreen; }, 3000)) << "a full bar";
  SaveScreenshot("multiview-opengl");
  ASSERT_TRUE(shown);
  const QImage grabbed = multi.Widget()->grab().toImage();
  EXPECT_EQ(grabbed.pixel(50, 75) & 0xFFFFFF, kRed);
  EXPECT_EQ(grabbed.pixel(300, 75) & 0xFFFFFF, kBlue);
}

// Cells draw in their multiview's context, whichever context was current when they came, and
// keep their frames at their own size where the card takes any size.
TEST(MultiView, OpenGLCellsDrawInTheirMultiviewsContextAtFullSize) {
  TPaintedCamera red, striped;
  striped.Camera.SetVideoResolution(zv320_240);
  striped.Camera.OnNewImage = [](TObject*, TZVMBitmap& frame) {
    for (int x = 0; x < frame.Width(); ++x) {
      frame.FillRect(Bounds(x, 0, 1, frame.Height()), x % 2 != 0 ? clWhite : clBlack);
    }
  };
  TZVCamMultiView multi;
  multi.SetBounds(0, 0, 640, 240);
  multi.SetRenderMode(zvmrmOpenGL);
  ASSERT_EQ(multi.CurRenderMode(), zvmrmOpenGL);
  AddCell(multi, Bounds(0, 0, 320, 240), &red.Camera);
  ShowMulti(multi, 640, 240);
  red.Camera.PlayVideoStream();
  ASSERT_TRUE(PumpUntil([&] { return Pixel(multi, 160, 120) == kRed; }));

  // A view's own context is the current one when the next cell comes.
  TZVCamView view;
  view.SetRenderMode(zvmrmOpenGL);
  view.SetVideoSource(&red.Camera);
  ShowAt(view, Bounds(0, 300, 200, 150));
  ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(view, 100, 90) == kRed; }));
  TZVCamViewItem& second = AddCell(multi, Bounds(320, 0, 320, 240), &striped.Camera);
  striped.Camera.PlayVideoStream();
  // Frame column 160 is black and 161 white; a frame kept at 256 x 128 would blur them grey.
  const bool sharp = PumpUntil(
      [&] { return Pixel(multi, 480, 120) == 0 && Pixel(multi, 481, 120) == 0xFFFFFF; }, 3000);
  SaveScreenshot("multiview-opengl-cells");
  EXPECT_TRUE(sharp) << std::hex << Pixel(multi, 480, 120) << " " << Pixel(multi, 481, 120);
  TZVCamView& cell = *second.Viewer();
  const std::lock_guard lock(cell.LastFrameLock());
  EXPECT_EQ(cell.GetLastFrame().Width(), 320);
}

// A cell that goes takes its textures out of its multiview's context.
TEST(MultiView, OpenGLCellsThatGoLeaveNoTextures) {
  TPaintedCamera red;
  TZVCamMultiView multi;
  multi.SetBounds(0, 0, 320, 240);
  multi.SetRenderMode(zvmrmOpenGL);
  ASSERT_EQ(multi.CurRenderMode(), zvmrmOpenGL);
  ShowMulti(multi, 320, 240);
  red.Camera.PlayVideoStream();
  std::vector<unsigned> gone;
  std::vector<unsigned> kept;
  for (int n = 0; n < 21; ++n) {
    TZVCamView& cell = *AddCell(multi, Bounds(0, 0, 320, 240), &red.Camera).Viewer();
    ASSERT_TRUE(
        PumpUntil([&] { return cell.NewFrame() && cell.GetLastImageInfo().IsViewerImage == 0; }));
    const auto& data = static_cast<const TZVCamViewPainterDataOpenGL&>(*cell.PainterData());
    for (const auto texture :
         {TZVCamViewPainterDataOpenGL::kFrame, TZVCamViewPainterDataOpenGL::kCaption}) {
      (n < 20 ? gone : kept).push_back(data.TextureName(texture));
    }
    if (n < 20) multi.Viewers().Delete(0);
  }
  ASSERT_TRUE(static_cast<TZVCustomCamViewPainterDataOpenGL*>(multi.PainterData())->SetContext());
  QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
  EXPECT_EQ(std::ranges::count_if(gone, [&](unsigned name) { return gl->glIsTexture(name); }), 0);
  EXPECT_EQ(std::ranges::count_if(kept, [&](unsigned name) { return gl->glIsTexture(name); }), 2)
      << "the cell that stays has its textures";
}

// A paint handler that keeps the frame back draws in its place, in either painter; the caption
// stays.
class MultiViewPainters : public testing::TestWithParam<TZVMRenderMode> {};

TEST_P(MultiViewPainters, APaintHandlerDrawsInPlaceOfTheFrame) {
  TPaintedCamera red;
  TZVCamMultiView multi;
  multi.SetBounds(0, 0, 320, 240);
  multi.SetRenderMode(GetParam());
  ASSERT_EQ(multi.CurRenderMode(), GetParam());
  TZVCamViewItem& item = AddCell(multi, Bounds(0, 0, 320, 240), &red.Camera);
  item.SetShowCaption(true);
  multi.OnViewerPaint = [](TObject*, TZVCamView* cell, int, TBitmap&, TCanvas& canvas,
                           bool& canDrawFrame) {
    canDrawFrame = false;
    canvas.Brush = {clLime, bsSolid};
    canvas.FillRect(cell->GetFrameRect());
  };
  ShowMulti(multi, 320, 240);
  red.Camera.PlayVideoStream();
  const bool drawn = PumpUntil(
      [&] {
        return Pixel(multi, 160, 140) == kGreen &&
               Pixel(multi, 310, 5) == Shown(multi.CaptionColor());
      },
      3000);
  SaveScreenshot(std::string("multiview-paint-handler-") +
                 (GetParam() == zvmrmOpenGL ? "opengl" : "software"));
  EXPECT_TRUE(drawn) << std::hex << Pixel(multi, 160, 140) << " " << Pixel(multi, 310, 5);
}

// The bevel and the border lie inside the control, over the cells' edges.
TEST_P(MultiViewPainters, DrawsItsFrameOverTheCells) {
  TPaintedCamera red;
  TZVCamMultiView multi;
  multi.SetBounds(0, 0, 320, 240);
  multi.SetRenderMode(GetParam());
  multi.SetColor(clBlue);
  AddCell(multi, Bounds(0, 0, 320, 240), &red.Camera);
  ShowMulti(multi, 320, 240);
  red.Camera.PlayVideoStream();
  const auto shows = [&](const std::vector<std::pair<TPoint, uint32_t>>& pixels) {
    return PumpUntil(
        [&] {
          return std::ranges::all_of(pixels, [&](const auto& p) {
            return Pixel(multi, p.first.X, p.first.Y) == p.second;
          });
        },
        3000);
  };
  // Soft, lowered outside and raised inside: a dark and a light line at the top and left.
  EXPECT_TRUE(shows({{{0, 120}, Shown(cl3DDkShadow)},
                     {{1, 120}, Shown(cl3DLight)},
                     {{319, 120}, Shown(clBtnHighlight)},
                     {{318, 120}, Shown(clBtnShadow)},
                     {{2, 120}, kRed},
                     {{160, 120}, kRed}}));
  SaveScreenshot(std::string("multiview-bevel-") +
                 (GetParam() == zvmrmOpenGL ? "opengl" : "software"));
  multi.SetBevelKind(bkFlat);
  multi.SetBevelWidth(3);
  multi.SetBorderWidth(2);
  multi.SetBevelEdges({beLeft});
  // Two lines, four pixels of room, then the border; on the left alone, but the border all round.
  EXPECT_TRUE(shows({{{0, 120}, Shown(clBtnShadow)},
                     {{1, 120}, Shown(clBtnFace)},
                     {{5, 120}, kBlue},
                     {{7, 120}, kBlue},
                     {{8, 120}, kRed},
                     {{160, 0}, kBlue},
                     {{160, 2}, kRed},
                     {{319, 120}, kBlue}}));
}

// Cells beyond the edges are reached by the bars, the wheel and the keys, and the mouse goes to the
// cell that shows under it.
TEST_P(MultiViewPainters, ScrollsToCellsBeyondItsEdges) {
  TPaintedCamera red, blue, green, lime;
  red.Color = clRed;
  blue.Color = clBlue;
  green.Color = clGreen;
  lime.Color = clLime;
  TZVCamMultiView multi;
  multi.SetBounds(0, 0, 320, 240);
  multi.SetRenderMode(GetParam());
  multi.SetCamMoveMode(vcmmNone);
  AddCell(multi, Bounds(0, 0, 320, 240), &red.Camera);
  AddCell(multi, Bounds(320, 0, 320, 240), &blue.Camera);
  AddCell(multi, Bounds(0, 240, 320, 240), &green.Camera);
  AddCell(multi, Bounds(320, 240, 320, 240), &lime.Camera);
  for (const auto& item : multi.Viewers()) item->SetShowCaption(true);
  ShowMulti(multi, 320, 240);
  for (TPaintedCamera* c : {&red, &blue, &green, &lime}) c->Camera.PlayVideoStream();
  const TControlScrollBars& bars = multi.ScrollBars();
  ASSERT_TRUE(bars.IsHorzVisible() && bars.IsVertVisible());
  const int thickness = bars.Thickness();
  EXPECT_EQ(bars.MaxPosition(), (TPoint{320 + thickness, 240 + thickness}));
  ASSERT_TRUE(PumpUntil([&] { return Pixel(multi, 160, 120) == kRed; }, 3000));

  // Half way, a quarter of each cell shows.
  multi.SetScrollPosition({160, 120});
  EXPECT_TRUE(PumpUntil(
      [&] {
        return Pixel(multi, 80, 60) == kRed && Pixel(multi, 240, 60) == kBlue &&
               Pixel(multi, 80, 180) == 0x008000 && Pixel(multi, 240, 180) == kGreen;
      },
      3000));
  SaveScreenshot(std::string("multiview-scrolled-") +
                 (GetParam() == zvmrmOpenGL ? "opengl" : "software"));

  // Scrolled to the right: the blue cell shows, and a click there chooses it.
  multi.SetScrollPosition({320, 0});
  EXPECT_TRUE(PumpUntil([&] { return Pixel(multi, 100, 120) == kBlue; }, 3000))
      << std::hex << Pixel(multi, 100, 120);
  SendInput("mousemove " + At(multi, 100, 120) + " click 1");
  EXPECT_TRUE(PumpUntil([&] { return multi.ViewerIndex() == 1; }));

  // The wheel goes down, and sideways with Shift.
  SendInput("mousemove " + At(multi, 100, 120) + " click 5 click 5 click 5 click 5 click 5");
  EXPECT_TRUE(PumpUntil([&] { return bars.Position().Y == bars.MaxPosition().Y; }))
      << bars.Position().Y;
  SendInput("keydown shift click 4 click 4 click 4 click 4 click 4 click 4 keyup shift");
  EXPECT_TRUE(PumpUntil([&] { return bars.Position().X == 0; })) << bars.Position().X;
  EXPECT_TRUE(PumpUntil([&] { return Pixel(multi, 100, 100) == 0x008000; }, 3000))
      << std::hex << Pixel(multi, 100, 100);

  // A cell chosen by the keys is brought into view: its top left, when it is larger than what
  // the bars leave.
  SendInput("key End");
  ASSERT_TRUE(PumpUntil([&] { return multi.ViewerIndex() == 3; }));
  EXPECT_EQ(bars.Position(), (TPoint{320, 240}));
  SendInput("key Home");
  ASSERT_TRUE(PumpUntil([&] { return multi.ViewerIndex() == 0; }));
  EXPECT_EQ(bars.Position(), (TPoint{0, 0}));
  EXPECT_TRUE(PumpUntil([&] { return Pixel(multi, 160, 120) == kRed; }, 3000));

  // Cells that fit need no bars.
  for (int n = 3; n >= 1; --n) multi.Viewers().Delete(n);
  EXPECT_FALSE(bars.IsHorzVisible() || bars.IsVertVisible());
}

// A cell's rate counts the frames that reached the screen, in either painter and with or without
// batched redraws: each frame here goes up before the next one comes.
TEST_P(MultiViewPainters, ACellCountsTheFramesItPaints) {
  for (const int refreshRate : {0, 50}) {
    SCOPED_TRACE(refreshRate);
    TZVCamera camera;
    TZVCamMultiView multi;
    multi.SetBounds(0, 0, 320, 240);
    multi.SetRenderMode(GetParam());
    multi.SetRefreshRate(refreshRate);
    TZVCamView& cell = *AddCell(multi, Bounds(0, 0, 320, 240), &camera).Viewer();
    ShowMulti(multi, 320, 240);
    const TZVMBitmap frames[] = {SolidFrame(clRed, 320, 240), SolidFrame(clBlue, 320, 240)};
    const int64_t start = ZVMGetTickCount();
    int painted = 0;
    while (ZVMGetTickCount() - start < 2500) {
      const bool red = painted % 2 == 0;
      const int taken = cell.GetLastImageInfo().ImgCount;
      cell.ViewerGetImageBMP(&camera, frames[red ? 0 : 1], EmptyGUID(), 0, true);
      ASSERT_EQ(cell.GetLastImageInfo().ImgCount, taken + 1) << "the frame was taken";
      ASSERT_TRUE(PumpUntil([&] { return Pixel(multi, 160, 120) == (red ? kRed : kBlue); }));
      ++painted;
    }
    const double shown = painted * 1000.0 / double(ZVMGetTickCount() - start);
    EXPECT_GE(cell.GetFPS(), std::max(1.0, shown / 3)) << painted << " frames shown";
  }
}

INSTANTIATE_TEST_SUITE_P(, MultiViewPainters, testing::Values(zvmrmSoftware, zvmrmOpenGL));

// The copy that Assign makes, as the full-screen window's is, looks like its source in every cell.
TEST(MultiView, AssignCarriesEveryLookToTheCopyAndItsCells) {
  TZVCamMultiView source;
  source.Viewers().Add();
  TFont font;
  font.Name = "Courier";
  font.Height = -17;
  source.SetViewerColor(0x112233);
  source.SetCaptionColor(0x123456);
  source.SetCaptionHeight(33);
  source.SetCaptionFont(font);
  source.SetFocusLineColor(0x010203);
  source.SetHoverLineColor(0x040506);
  source.SetLanguage(zvmlRussian);
  source.SetIconStyle(zvisModern);
  source.SetSearchPanelColor(0x070809);
  source.SetSearchPanelTextColor(0x0A0B0C);
  source.SetWaitAnimationDelay(1234);

  TZVCamMultiView copy;
  copy.Assign(source);
  EXPECT_EQ(copy.ViewerColor(), TColor{0x112233});
  EXPECT_EQ(copy.CaptionColor(), TColor{0x123456});
  EXPECT_EQ(copy.CaptionHeight(), 33);
  EXPECT_EQ(copy.CaptionFont(), font);
  EXPECT_EQ(copy.FocusLineColor(), TColor{0x010203});
  EXPECT_EQ(copy.HoverLineColor(), TColor{0x040506});
  EXPECT_EQ(copy.Language(), zvmlRussian);
  EXPECT_EQ(copy.IconStyle(), zvisModern);
  EXPECT_EQ(copy.SearchPanelColor(), TColor{0x070809});
  EXPECT_EQ(copy.SearchPanelTextColor(), TColor{0x0A0B0C});
  EXPECT_EQ(copy.WaitAnimationDelay(), 1234);
  ASSERT_EQ(copy.Viewers().Count(), 1);
  const TZVCamView& cell = *copy.Viewers()[0].Viewer();
  EXPECT_EQ(cell.CaptionColor(), TColor{0x123456});
  EXPECT_EQ(cell.CaptionFont(), font);
  EXPECT_EQ(cell.FocusLineColor(), TColor{0x010203});
  EXPECT_EQ(cell.HoverLineColor(), TColor{0x040506});
  EXPECT_EQ(cell.Language(), zvmlRussian);
  EXPECT_EQ(cell.IconStyle(), zvisModern);
  EXPECT_EQ(cell.SearchPanelColor(), TColor{0x070809});
  EXPECT_EQ(cell.SearchPanelTextColor(), TColor{0x0A0B0C});
  EXPECT_EQ(cell.WaitAnimationDelay(), 1234);
}

TEST(MultiView, AnEmptyOneChoosesNothing) {
  TZVCamMultiView multi;
  multi.SetViewerIndex(0);
  EXPECT_EQ(multi.ViewerIndex(), -1);
  ShowMulti(multi, 200, 100);
  multi.SetFullScreen(true);
  ASSERT_NE(multi.FullScreenMultiView(), nullptr);
  multi.SetFullScreen(false);
  ASSERT_TRUE(PumpUntil([&] { return multi.FullScreenMultiView() == nullptr; }));
  EXPECT_EQ(multi.ViewerIndex(), -1);
}

// The copy in the full-screen window takes the frames and the selection, and gives them back.
TEST(MultiView, OpensACopyFullScreen) {
  TPaintedCamera red, blue;
  blue.Color = clBlue;
  auto multi = std::make_unique<TZVCamMultiView>();
  multi->SetBounds(0, 0, 400, 150);
  AddCell(*multi, Bounds(0, 0, 200, 150), &red.Camera);
  AddCell(*multi, Bounds(200, 0, 200, 150), &blue.Camera);
  std::vector<bool> shown;
  multi->OnFullScreen = [&](TObject*, bool show) { shown.push_back(show); };
  QMenu menu;
  multi->SetPopupMenu(&menu);
  std::vector<std::string> raised;
  multi->OnEnter = [&](TObject* sender) { raised.push_back(sender == multi.get() ? "" : "enter"); };
  multi->OnKeyPress = [&](TObject*, char32_t& character) { raised.push_back({char(character)}); };
  ShowMulti(*multi, 400, 150);
  red.Camera.PlayVideoStream();
  blue.Camera.PlayVideoStream();
  ASSERT_TRUE(PumpUntil([&] { return Pixel(*multi, 300, 75) == kBlue; }));

  multi->SetViewerIndex(1);
  multi->SetFullScreen(true);
  TZVCamMultiView* copy = multi->FullScreenMultiView();
  ASSERT_NE(copy, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return copy->Width() == 1280 && Pixel(*copy, 960, 360) == kBlue; }));
  EXPECT_EQ(copy->ViewerIndex(), 1);
  EXPECT_TRUE(multi->FullScreen());
  SaveScreenshot("multiview-fullscreen");
  // The copy has the menu and raises the events.
  EXPECT_EQ(copy->PopupMenu(), &menu);
  SendInput("key a");
  EXPECT_TRUE(PumpUntil([&] { return std::ranges::count(raised, "a") == 1; }));
  EXPECT_EQ(std::ranges::count(raised, "enter"), 1) << testing::PrintToString(raised);
  copy->SetViewerIndex(0);
  SendInput("key Escape");
  ASSERT_TRUE(PumpUntil([&] { return multi->FullScreenMultiView() == nullptr; }));
  EXPECT_EQ(shown, (std::vector<bool>{true, false}));
  EXPECT_EQ(multi->ViewerIndex(), 0) << "the copy's choice came back";
  ASSERT_TRUE(PumpUntil([&] { return Pixel(*multi, 300, 75) == kBlue; }));

  // The multiview may go while its window is open.
  multi->SetFullScreen(true);
  ASSERT_NE(multi->FullScreenMultiView(), nullptr);
  multi.reset();
  EXPECT_TRUE(PumpPosted()) << "the window's own end, which the loop runs";
}

TEST(MultiView, BatchesRedrawsByRefreshRate) {
  TPaintedCamera a, b;
  TZVCamMultiView multi;
  multi.SetBounds(0, 0, 400, 150);
  multi.SetRefreshRate(4);
  int draws = 0;
  multi.OnViewerPaint = [&](TObject*, TZVCamView*, int, TBitmap&, TCanvas&, bool&) { ++draws; };
  AddCell(multi, Bounds(0, 0, 200, 150), &a.Camera);
  AddCell(multi, Bounds(200, 0, 200, 150), &b.Camera);
  ShowMulti(multi, 400, 150);
  a.Camera.PlayVideoStream();
  b.Camera.PlayVideoStream();
  ASSERT_TRUE(PumpUntil([&] { return multi.Viewers()[1].Viewer()->HasImage(); }));
  const int drawn = draws;
  const int frames = a.Camera.FrameIndex();
  const int64_t from = ZVMGetTickCount();
  PumpFor(2000);  // a span to count redraws in, not a wait
  const double seconds = (ZVMGetTickCount() - from) / 1000.0;
  EXPECT_GT(a.Camera.FrameIndex() - frames, 30) << "the camera ran at its own rate";
  // Two cells, four times a second, and one paint of the whole control at most.
  EXPECT_LE(draws - drawn, 2 * 4 * (seconds + 0.5) + 2);
  EXPECT_GT(draws - drawn, 4);
}

TEST(MultiViewLayout, ScalesAlignsAnchorsAndConvertsPixels) {
  TZVCamMultiView multi;
  multi.SetBounds(0, 0, 640, 480);
  TZVCamViewItem& item = AddCell(multi, Bounds(10, 20, 160, 120), nullptr);
  multi.SetBounds(0, 0, 1280, 960);
  EXPECT_EQ(item.GetBounds(), Bounds(20, 40, 320, 240));
  multi.SetBounds(0, 0, 640, 480);
  EXPECT_EQ(item.GetBounds(), Bounds(10, 20, 160, 120)) << "from the placement, not the last size";

  multi.SetScaleViewers(false);
  item.SetAnchors({zvmaRight});
  multi.SetBounds(0, 0, 740, 480);
  EXPECT_EQ(item.GetBounds(), Bounds(110, 20, 160, 120));
  multi.SetBounds(0, 0, 640, 480);
  item.SetAnchors({});
  multi.SetBounds(0, 0, 1280, 480);
  // It stayed at 110 when the width came back, since the anchor's reference was 640 wide: its
  // middle, 190 of 640, becomes 380 of 1280.
  EXPECT_EQ(item.GetBounds(), Bounds(300, 20, 160, 120)) << "centred where it was";

  multi.Viewers().Clear();
  multi.SetBounds(0, 0, 640, 480);
  TZVCamViewItem& top1 = AddCell(multi, Bounds(0, 0, 100, 50), nullptr);
  TZVCamViewItem& top2 = AddCell(multi, Bounds(0, 0, 100, 60), nullptr);
  TZVCamViewItem& client = AddCell(multi, Bounds(0, 0, 10, 10), nullptr);
  TZVCamViewItem& after = AddCell(multi, Bounds(0, 0, 10, 10), nullptr);
  top1.SetAlignVideoViewer(zvavvTop);
  top2.SetAlignVideoViewer(zvavvTop);
  client.SetAlignVideoViewer(zvavvClient);
  after.SetAlignVideoViewer(zvavvLeft);
  EXPECT_EQ(top1.GetBounds(), Bounds(0, 0, 640, 50));
  EXPECT_EQ(top2.GetBounds(), Bounds(0, 50, 640, 60));
  EXPECT_EQ(client.GetBounds(), TRect(0, 110, 640, 480));
  EXPECT_EQ(after.GetBounds().Height(), 0);

  // A meter on the left takes 10 pixels of the cell.
  top1.SetAudioViewer(true);
  top1.SetAlignAudioViewer(zvaavLeft);
  TRect video, audio;
  top1.GetViewerRects(video, audio);
  EXPECT_EQ(audio, Bounds(0, 0, 10, 50));
  EXPECT_EQ(video, Bounds(10, 0, 630, 50));
}

// A chosen source runs as fast as a main viewer asks, and slows down again when it is left.
TEST(MultiView, HandsTheFrameRateToTheChosenSource) {
  TZVCamera slow, other;
  TZVCamMultiView multi;
  TZVCamViewItem& first = multi.Viewers().Add();
  first.SetUseFramePerSec(true);
  first.SetFramePerSec(5);
  first.SetVideoSource(&slow);
  EXPECT_DOUBLE_EQ(slow.FramePerSec(), 5);
  multi.Viewers().Add().SetVideoSource(&other);
  TZVCamViewItem& main = multi.Viewers().Add();
  main.SetMainViewer(true);
  main.SetFramePerSec(25);

  multi.SetViewerIndex(-1);
  EXPECT_EQ(multi.ViewerIndex(), 0) << "-1 chooses the first";
  EXPECT_DOUBLE_EQ(slow.FramePerSec(), 25);
  EXPECT_EQ(main.VideoSource(), &slow);
  multi.SetViewerIndex(1);
  EXPECT_DOUBLE_EQ(slow.FramePerSec(), 5);
  EXPECT_EQ(main.VideoSource(), &other);
}

TEST(MultiViewLayout, KeepsLengthsAt96PixelsAnInch) {
  TZVCamMultiView multi;
  multi.Viewers().Add();
  TZVCamViewItem& item = multi.Viewers().Add();
  EXPECT_EQ(item.Title(), "Camera2");
  item.Viewer()->ScaleForPPI(144);
  EXPECT_EQ(item.GetActualWidth(), 240);
  item.SetBounds(Bounds(0, 0, 300, 180));
  EXPECT_EQ(item.Width(), 200);
}

// On a screen of more pixels an inch the cells grow with the multiview, once, and cells made
// later take its scale.
TEST(MultiViewLayout, ScalesWithThePixelsAnInch) {
  TZVCamMultiView multi;
  multi.SetBounds(0, 0, 640, 480);
  for (int n = 0; n < 4; ++n) AddCell(multi, Bounds(n % 2 * 320, n / 2 * 240, 320, 240), nullptr);
  const int captionHeight = multi.CaptionFont().Height;
  multi.ScaleForPPI(144);
  EXPECT_EQ(multi.BoundsRect(), Bounds(0, 0, 960, 720));
  EXPECT_EQ(multi.Viewers()[3].GetBounds(), Bounds(480, 360, 480, 360));
  EXPECT_EQ(multi.Viewers()[3].Viewer()->BoundsRect(), Bounds(480, 360, 480, 360));
  EXPECT_EQ(multi.Viewers()[3].Width(), 320) << "lengths stay at 96 pixels an inch";
  EXPECT_EQ(multi.CaptionFont().Height, MulDiv(captionHeight, 144, 96));
  // On the screen: each cell shows its colour, "No Video" in its middle.
  const TColor colors[] = {clRed, clLime, clBlue, clYellow};
  for (int n = 0; n < 4; ++n) multi.Viewers()[n].SetColor(colors[n]);
  ShowMulti(multi, 960, 720);
  EXPECT_TRUE(PumpUntil([&] {
    return Pixel(multi, 470, 350) == kRed && Pixel(multi, 500, 20) == kGreen &&
           Pixel(multi, 470, 380) == kBlue && Pixel(multi, 500, 380) == Shown(clYellow);
  }));
  SaveScreenshot("multiview-144-ppi");
  TZVCamViewItem& later = multi.Viewers().Add();
  EXPECT_EQ(later.GetActualWidth(), 240);
  EXPECT_EQ(later.Viewer()->Width(), 240);
  // Resized later, they still scale from where they were placed.
  multi.SetBounds(0, 0, 480, 360);
  EXPECT_EQ(multi.Viewers()[3].GetBounds(), Bounds(240, 180, 240, 180));
}

// What the window shows of the control: the window cuts it, and so do controls put in later.
TEST(MultiViewLayout, TellsWhatPartOfItIsVisible) {
  TControl window;
  window.SetBounds(0, 0, 400, 300);
  TZVCamMultiView multi;
  multi.SetParent(&window);
  multi.SetBounds(50, 20, 500, 200);
  TControl panel;
  panel.SetParent(&window);
  panel.SetBounds(300, 0, 100, 300);
  TControl hidden;
  hidden.SetParent(&window);
  hidden.SetBounds(0, 0, 100, 300);
  hidden.SetVisible(false);
  window.Widget()->show();
  ASSERT_TRUE(PumpUntil([&] { return multi.HandleAllocated(); }));
  const QPoint origin = window.Widget()->mapToGlobal(QPoint(0, 0));
  EXPECT_EQ(multi.GetVisibleRect(), Bounds(origin.x() + 50, origin.y() + 20, 250, 200));
  panel.SetVisible(false);
  EXPECT_EQ(multi.GetVisibleRect(), Bounds(origin.x() + 50, origin.y() + 20, 350, 200))
      << "the window's edge";
}

}  // namespace
}  // namespace vidpack::test
