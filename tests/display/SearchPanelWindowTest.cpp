#include <gtest/gtest.h>
#include <vidpack/camera/MZVCamera.h>
#include <vidpack/display/MZVCamView.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>

#include "tests/display/ViewFixture.h"
#include "tests/support/Display.h"
#include "tests/support/Network.h"

namespace vidpack::test {
namespace {

// What the screen shows of the view's search panel.
QImage GrabPanel(TZVCamView& view) {
  const TRect panel = view.GetSearchPanelRect();
  const QPoint at = view.Widget()->mapToGlobal(QPoint(panel.Left, panel.Top));
  return QGuiApplication::primaryScreen()
      ->grabWindow(0, at.x(), at.y(), panel.Width(), panel.Height())
      .toImage();
}

// A camera that takes requests and never answers them keeps its search running until the abort.
TEST(ViewSearchPanel, AnimatesFromTheCamerasCountersWhileItSearches) {
  TScriptedServer silent([](TConnection& connection) { connection.WaitForClose(); });
  TZVCamera camera;
  camera.SetDeviceType(zvdtIPCamera);
  camera.SetCameraHost("127.0.0.1");
  camera.SetCameraPort(static_cast<uint16_t>(silent.Port()));
  camera.SetCommandMode(zvsmNoWait);
  int completed = 0;
  camera.OnSearchComplete = [&](TObject*, int) { ++completed; };
  TZVCamView view;
  view.SetVideoSource(&camera);
  ShowAt(view, Bounds(0, 0, 480, 300));

  const struct {
    TZVMIconStyle Style;
    std::vector<int> Counters;  // after the first ticks
  } looks[] = {{zvisClassic, {2, 4, 6}}, {zvisModern, {2, 4, 6}}};
  for (const auto& look : looks) {
    SCOPED_TRACE(look.Style);
    const bool newStyle = look.Style == zvisModern;
    view.SetIconStyle(look.Style);
    EXPECT_EQ(camera.SearchAnimationCounter(newStyle), nullptr) << "no search, no counter";
    EXPECT_FALSE(camera.SearchCamera());
    ASSERT_TRUE(view.IsCameraSearchPanelVisible());
    const TZVCustomCameraAnimationCounter* counter = camera.SearchAnimationCounter(newStyle);
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->Counter, 0);
    std::vector<QImage> shots;
    for (const int expected : look.Counters) {
      const int before = counter->Counter;
      ASSERT_TRUE(PumpUntil([&] { return counter->Counter != before; }, 3000));
      EXPECT_EQ(counter->Counter, expected);
      ASSERT_TRUE(Repainted(*view.Widget()));
      shots.push_back(GrabPanel(view));
    }
    EXPECT_NE(shots[0], shots[1]) << "the icon moved with the counter";
    EXPECT_NE(shots[1], shots[2]);
    TZVCamView late;
    late.SetVideoSource(&camera);
    EXPECT_TRUE(late.IsCameraSearchPanelVisible()) << "a view that comes during the search";
    late.SetVideoSource(nullptr);
    SaveScreenshot(newStyle ? "view-search-running-modern" : "view-search-running-classic");

    const int ended = completed + 1;
    camera.Abort();
    ASSERT_TRUE(PumpUntil([&] { return completed == ended; }));
    EXPECT_EQ(camera.SearchAnimationCounter(newStyle), nullptr);
    EXPECT_FALSE(view.IsCameraSearchPanelVisible());
  }
}

}  // namespace
}  // namespace vidpack::test
