#include <gtest/gtest.h>
#include <vidpack/display/MZVCamControl.h>
#include <vidpack/display/MZVCamMultiView.h>

#include <QEvent>
#include <QWidget>
#include <algorithm>

#include "tests/camera/FakeCamera.h"
#include "tests/display/ViewFixture.h"
#include "tests/support/Display.h"

namespace vidpack::test {
namespace {

// A camera aimed at its own fake, playing the fake's stream.
struct TPlayingCamera {
  explicit TPlayingCamera(TZVSendMode mode = zvsmWait) {
    Fake.Aim(Camera);
    Camera.SetURL("http://127.0.0.1:" + std::to_string(Fake.Port()) + "/videostream.cgi");
    Camera.SetCommandMode(mode);
    Camera.FFMpegProperty().SetUseFFMpeg(false);
  }
  ~TPlayingCamera() {
    Camera.Abort();
    Camera.WaitForVideo();
  }
  void Play() {
    Camera.PlayVideoStream();
    ASSERT_TRUE(PumpUntil([&] { return Camera.IsVideoPlaying(); }));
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
  // Until no command is on its way. Each holds the command lock until its end has been told, and
  // whatever an end sends again takes the lock before it lets go: what the fake has now is all
  // that comes.
  [[nodiscard]] bool Settled() const {
    return PumpUntil([&] { return !Camera.AreCommandsLocked(); });
  }
  // The codes with each run of one code as one: a held direction goes again after each move.
  std::vector<std::string> Runs() const {
    std::vector<std::string> codes = Codes();
    codes.erase(std::ranges::unique(codes).begin(), codes.end());
    return codes;
  }
  // Until the fake has these runs of codes and no more can come.
  [[nodiscard]] bool Logged(const std::vector<std::string>& codes) const {
    return PumpUntil([&] { return Runs().size() >= codes.size(); }) && Settled() && Runs() == codes;
  }

  TFakeCamera Fake;
  TZVCamera Camera;
};

// Whether the first `move` after `from` comes straight after `stop`.
bool StoppedBefore(const std::vector<std::string>& codes, size_t from, const std::string& stop,
                   const std::string& move) {
  const auto found = std::find(codes.begin() + std::min(from, codes.size()), codes.end(), move);
  return found != codes.end() && found - codes.begin() > std::ptrdiff_t(from) &&
         *(found - 1) == stop;
}

std::string Global(const TControl& control, int x, int y) {
  const QPoint at = control.Widget()->mapToGlobal(QPoint(x, y));
  return std::to_string(at.x()) + " " + std::to_string(at.y());
}

// A 400 x 300 view without a caption that moves towards the cursor.
void ShowSteering(TZVCamView& view, TZVCamera& camera) {
  view.SetShowCaption(false);
  view.SetCamMoveMode(vcmmToCursor);
  view.SetVideoSource(&camera);
  ShowAt(view, Bounds(0, 0, 400, 300));
}

class ViewPanTilt : public testing::TestWithParam<TZVSendMode> {};

// Whatever the command mode, a release stops the camera and nothing is sent after it.
TEST_P(ViewPanTilt, MovesTowardsTheCursorAndStopsOnRelease) {
  TPlayingCamera playing(GetParam());
  ASSERT_NO_FATAL_FAILURE(playing.Play());
  TZVCamView view;
  ShowSteering(view, playing.Camera);
  int begun = 0;
  view.OnBeginMove = [&](TObject* sender) { begun += sender == &playing.Camera; };

  const struct {
    int X, Y;
    std::vector<std::string> Codes;
  } clicks[] = {
      {10, 150, {"4", "5"}},                 // left, then its stop
      {10, 10, {"4", "5", "90", "5", "1"}},  // up and left: two stops
  };
  for (const auto& click : clicks) {
    const size_t before = playing.Codes().size();
    SendInput("mousemove " + Global(view, click.X, click.Y) + " mousedown 1");
    ASSERT_TRUE(PumpUntil([&] { return playing.Codes().size() > before; }));
    SendInput("mouseup 1");
    EXPECT_TRUE(playing.Logged(click.Codes))
        << click.X << "," << click.Y << ": " << testing::PrintToString(playing.Runs());
  }
  EXPECT_GE(begun, 2);

  // Home has no stop, and goes once however long it is held: a camera that is home already
  // answers at once.
  const std::vector<std::string> home = {"4", "5", "90", "5", "1", "25"};
  SendInput("mousemove " + Global(view, 210, 150) + " mousedown 1");
  EXPECT_TRUE(playing.Logged(home)) << testing::PrintToString(playing.Runs());
  EXPECT_EQ(view.Cursor(), TZVCamView::crZVCenter);
  SaveScreenshot("view-pan-tilt");
  SendInput("mouseup 1");
  EXPECT_TRUE(PumpUntil([&] { return view.Cursor() == crDefault; })) << "the release was handled";
  EXPECT_TRUE(playing.Logged(home)) << testing::PrintToString(playing.Runs());
  EXPECT_EQ(std::ranges::count(playing.Codes(), "25"), 1);
}

// A held press moves the camera again each time a move has ended, until it is let go.
TEST_P(ViewPanTilt, AHeldPressMovesAgainAfterEachMove) {
  TPlayingCamera playing(GetParam());
  ASSERT_NO_FATAL_FAILURE(playing.Play());
  TZVCamView view;
  ShowSteering(view, playing.Camera);
  SendInput("mousemove " + Global(view, 10, 150) + " mousedown 1");
  EXPECT_TRUE(PumpUntil([&] { return std::ranges::count(playing.Codes(), "4") >= 3; }))
      << testing::PrintToString(playing.Codes());
  SendInput("mouseup 1");
  EXPECT_TRUE(playing.Logged({"4", "5"})) << testing::PrintToString(playing.Runs());
}

// A press that holds another direction stops the one that a key held.
TEST_P(ViewPanTilt, APressStopsWhatAKeyHeld) {
  TPlayingCamera playing(GetParam());
  ASSERT_NO_FATAL_FAILURE(playing.Play());
  TZVCamView view;
  ShowSteering(view, playing.Camera);
  TKey left = VK_LEFT;  // down, and not let go until the end
  view.KeyDown(left, {});
  ASSERT_TRUE(PumpUntil([&] { return !playing.Codes().empty(); }));
  SendInput("mousemove " + Global(view, 390, 150) + " mousedown 1");
  ASSERT_TRUE(PumpUntil([&] { return StoppedBefore(playing.Codes(), 0, "5", "6"); }))
      << testing::PrintToString(playing.Codes());
  SendInput("mouseup 1");
  EXPECT_TRUE(PumpUntil([&] { return playing.Codes().back() == "7"; }));
  view.KeyUp(left, {});
  ASSERT_TRUE(playing.Settled());
  EXPECT_EQ(playing.Codes().back(), "7") << "left was stopped already";
}

// A held key moves until it is let go; another key stops what it replaces.
TEST_P(ViewPanTilt, KeysHoldADirection) {
  TPlayingCamera playing(GetParam());
  ASSERT_NO_FATAL_FAILURE(playing.Play());
  TZVCamView view;  // dragging: a click alone sends nothing
  view.SetVideoSource(&playing.Camera);
  ShowAt(view, Bounds(0, 0, 400, 300));
  const TEventCount releases(*view.Widget(), QEvent::MouseButtonRelease);
  SendInput("mousemove " + Global(view, 200, 150) + " click 1");
  ASSERT_TRUE(PumpUntil([&] { return view.Focused() && releases.Count() == 1; }));
  ASSERT_TRUE(playing.Settled());
  ASSERT_TRUE(playing.Codes().empty());

  // Each repeat of the held key moves again. The display repeats no key by itself: the repeats
  // come here as the widget hands a repeated press on, each once the move before has ended.
  SendInput("keydown Left");
  for (size_t moves = 1; moves <= 3; ++moves) {
    if (moves > 1) {
      TKey left = VK_LEFT;
      view.KeyDown(left, {});
    }
    ASSERT_TRUE(PumpUntil([&] { return playing.Codes().size() >= moves; }));
    ASSERT_TRUE(playing.Settled());
  }
  for (const std::string& code : playing.Codes()) EXPECT_EQ(code, "4") << "no stop while held";
  SendInput("keyup Left");
  ASSERT_TRUE(PumpUntil([&] { return playing.Codes().back() == "5"; }));
  ASSERT_TRUE(playing.Settled());
  EXPECT_EQ(playing.Codes().back(), "5") << "nothing after the release";
}

INSTANTIATE_TEST_SUITE_P(, ViewPanTilt, testing::Values(zvsmWait, zvsmNoWait));

// A press in a cell and a release outside it still stop that cell's camera.
TEST(MultiViewPanTilt, ReleasesThePressedCellAnywhere) {
  TPlayingCamera playing;
  ASSERT_NO_FATAL_FAILURE(playing.Play());
  TZVCamMultiView multi;
  multi.SetBounds(0, 0, 600, 300);
  TZVCamViewItem& item = multi.Viewers().Add();
  item.SetShowCaption(false);
  item.SetWidth(300);
  item.SetHeight(300);
  item.SetVideoSource(&playing.Camera);
  multi.Widget()->show();
  ASSERT_TRUE(PumpUntil([&] { return multi.HandleAllocated() && item.Viewer()->HasImage(); }));

  SendInput("mousemove " + Global(multi, 10, 150) + " mousedown 1");
  ASSERT_TRUE(PumpUntil([&] { return !playing.Codes().empty(); }));
  EXPECT_EQ(multi.ViewerIndex(), 0);
  SendInput("mousemove " + Global(multi, 500, 150) + " mouseup 1");
  EXPECT_TRUE(playing.Logged({"4", "5"})) << testing::PrintToString(playing.Runs());
  SaveScreenshot("multiview-pan-tilt");
}

// A 100-pixel joystick that steers `camera`, shown and painted.
void ShowJoystick(TZVCamControl& joystick, TZVCamera& camera) {
  camera.SetCameraControl(&joystick);
  joystick.SetBounds(0, 0, 100, 100);
  joystick.Widget()->show();
  ASSERT_TRUE(PumpUntil([&] { return joystick.HandleAllocated(); }));
  ASSERT_TRUE(WaitForExposed(*joystick.Widget()) && Repainted(*joystick.Widget()));
}

// Held, an arrow moves the camera again each time its move has ended.
class JoystickPanTilt : public testing::TestWithParam<TZVSendMode> {};

TEST_P(JoystickPanTilt, AHeldArrowMovesAgainAfterEachMove) {
  TPlayingCamera playing(GetParam());
  ASSERT_NO_FATAL_FAILURE(playing.Play());
  TZVCamControl joystick;
  ASSERT_NO_FATAL_FAILURE(ShowJoystick(joystick, playing.Camera));
  SendInput("mousemove " + Global(joystick, 84, 50) + " mousedown 1");
  EXPECT_TRUE(PumpUntil([&] { return std::ranges::count(playing.Codes(), "6") >= 3; }))
      << testing::PrintToString(playing.Codes());
  SendInput("mouseup 1");
  EXPECT_TRUE(playing.Logged({"6", "7"})) << testing::PrintToString(playing.Runs());
}

INSTANTIATE_TEST_SUITE_P(, JoystickPanTilt, testing::Values(zvsmWait, zvsmNoWait));

// The joystick moves every camera that names it, and its keys start on release.
TEST(Joystick, SteersItsCamerasByMouseAndKeys) {
  TPlayingCamera first, second;
  ASSERT_NO_FATAL_FAILURE(first.Play());
  ASSERT_NO_FATAL_FAILURE(second.Play());
  TZVCamControl joystick;
  first.Camera.SetCameraControl(&joystick);
  second.Camera.SetCameraControl(&joystick);
  ASSERT_EQ(joystick.Cameras().size(), 2u);
  joystick.SetBounds(0, 0, 100, 100);
  joystick.Widget()->show();
  ASSERT_TRUE(PumpUntil([&] { return joystick.HandleAllocated(); }));
  ASSERT_TRUE(WaitForExposed(*joystick.Widget()) && Repainted(*joystick.Widget()));

  // The geometry of a 100-pixel control: the centre's radius is 22, the right arrow lies in 84.
  EXPECT_TRUE(joystick.HitTest(50 + 21, 50, true).Center);
  EXPECT_TRUE(joystick.HitTest(84, 50, true).Right);
  EXPECT_FALSE(joystick.HitTest(84, 50, false).Any());

  SendInput("mousemove " + Global(joystick, 84, 50) + " mousedown 1");
  ASSERT_TRUE(PumpUntil([&] { return joystick.HeldZones().Right; }));
  ASSERT_TRUE(PumpUntil([&] { return joystick.Focused(); })) << "the press took the focus";
  EXPECT_TRUE(joystick.HeldZones().Right) << "taking the focus lets go of nothing";
  SaveScreenshot("joystick-pressed");
  SendInput("mouseup 1");
  for (TPlayingCamera* c : {&first, &second}) {
    ASSERT_TRUE(PumpUntil([&] { return !c->Codes().empty() && c->Codes().back() == "7"; }));
    EXPECT_EQ(c->Codes().front(), "6");
  }
  for (TPlayingCamera* c : {&first, &second}) {
    ASSERT_TRUE(c->Settled());
    EXPECT_EQ(c->Codes().back(), "7") << "nothing after the release";
  }

  const size_t before = first.Codes().size();
  SendInput("key Up");
  ASSERT_TRUE(PumpUntil([&] { return first.Codes().size() > before; }));
  EXPECT_EQ(first.Codes()[before], "0") << "the release starts the move";
  SendInput("keydown Down");
  ASSERT_TRUE(PumpUntil([&] { return first.Codes().back() == "1"; }));
  SendInput("keyup Down");
  ASSERT_TRUE(PumpUntil([&] { return first.Codes().back() == "2"; }));
  // A tap of space sends the cameras home once, however long it stays latched.
  const TEventCount keyReleases(*joystick.Widget(), QEvent::KeyRelease);
  SendInput("key space");
  ASSERT_TRUE(PumpUntil(
      [&] { return keyReleases.Count() == 1 && std::ranges::count(first.Codes(), "25") > 0; }));
  ASSERT_TRUE(first.Settled());
  EXPECT_EQ(std::ranges::count(first.Codes(), "25"), 1);

  second.Camera.SetCameraControl(nullptr);
  EXPECT_EQ(joystick.Cameras().size(), 1u);
  EXPECT_THROW(joystick.UnRegisterCamera(second.Camera), EAssertionFailed);
}

// A press stops what it does not keep: a direction that a key latched, or that the other button
// holds.
TEST(Joystick, APressStopsWhatItReplaces) {
  TPlayingCamera playing;
  ASSERT_NO_FATAL_FAILURE(playing.Play());
  TZVCamControl joystick;
  ASSERT_NO_FATAL_FAILURE(ShowJoystick(joystick, playing.Camera));
  const auto codes = [&] { return playing.Codes(); };

  TKey up = VK_UP;
  joystick.KeyUp(up, {});  // Up is latched
  ASSERT_TRUE(PumpUntil([&] { return !codes().empty(); }));
  SendInput("mousemove " + Global(joystick, 84, 50) + " mousedown 1");
  EXPECT_TRUE(PumpUntil([&] { return StoppedBefore(codes(), 0, "1", "6"); }))
      << testing::PrintToString(codes());
  SendInput("mouseup 1");
  ASSERT_TRUE(PumpUntil([&] { return codes().back() == "7"; }));

  const size_t before = codes().size();
  SendInput("mousemove " + Global(joystick, 16, 50) + " mousedown 1");
  ASSERT_TRUE(PumpUntil([&] { return codes().size() > before; }));
  EXPECT_EQ(codes()[before], "4");
  SendInput("mousemove " + Global(joystick, 84, 50) + " mousedown 3");
  EXPECT_TRUE(PumpUntil([&] { return StoppedBefore(codes(), before, "5", "6"); }))
      << testing::PrintToString(codes());
  SendInput("mouseup 3");
  ASSERT_TRUE(PumpUntil([&] { return codes().back() == "7"; }));
  const TEventCount releases(*joystick.Widget(), QEvent::MouseButtonRelease);
  SendInput("mouseup 1");
  ASSERT_TRUE(PumpUntil([&] { return releases.Count() == 1; }));
  ASSERT_TRUE(playing.Settled());
  EXPECT_EQ(codes().back(), "7") << "the release of a stopped direction sends nothing";
  SaveScreenshot("joystick-replaced");
}

TEST(Joystick, DrawsItsDiskAtAnySize) {
  for (const int size : {3, 50, 100}) {
    TZVCamControl joystick;
    joystick.SetBounds(0, 0, size, size);
    TBitmap picture(size, size);
    joystick.Draw(picture.Canvas());
  }
  TZVCamControl joystick;
  joystick.SetBounds(0, 0, 160, 160);
  joystick.SetEnabled(false);
  joystick.Widget()->show();
  ASSERT_TRUE(PumpUntil([&] { return joystick.HandleAllocated(); }));
  ASSERT_TRUE(WaitForExposed(*joystick.Widget()) && Repainted(*joystick.Widget()));
  SaveScreenshot("joystick-disabled");
}

}  // namespace
}  // namespace vidpack::test
