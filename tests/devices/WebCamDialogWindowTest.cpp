/*
 * Runs the web camera properties form against a fake device whose control values the tests can
 * read back. The fixture installs the fake, fills in its controls and points a camera at it; the
 * form then works on that camera's device. Since Execute blocks until the form closes, keystrokes
 * and checks are queued beforehand and run inside its event loop. The tests compare three things:
 * what the widgets show, what was written to the device, and what remains after OK or Cancel. One
 * test works on the dialog component that wraps the form.
 */
#include <vidpack/camera/MZVWebCamDlg.h>
#include <vidpack/devices/MZVWebCamPropFrm.h>

#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "tests/devices/FakeCamera.h"
#include "tests/support/Display.h"
#include "tests/support/Wait.h"

namespace vidpack::test {
namespace {

struct WebCamDialog : testing::Test {
  WebCamDialog() {
    // The numbers are minimum, maximum, step, default and current value. Current values differ
    // from the defaults where a test must tell restoring from resetting: pan stands at 30 and its
    // default is 0. Contrast has no automatic counterpart.
    Fake->Controls = {{V4L2_CID_BRIGHTNESS, 0, 255, 1, 128, 100},
                      {V4L2_CID_AUTOBRIGHTNESS, 0, 1, 1, 1, 1},
                      {V4L2_CID_CONTRAST, 0, 100, 5, 50, 40},
                      {V4L2_CID_PAN_ABSOLUTE, -100, 100, 10, 0, 30}};
    Camera.SetDeviceType(zvdtWebCamera);
    Camera.SetVideoDeviceIndex(0);
  }
  // Passes null so that this test's fake does not stay installed for the next one.
  ~WebCamDialog() override { SetCaptureSystemCalls(nullptr); }

  int Value(uint32_t id) {
    // The fake's mutex is held while its controls are read. The result is -1 for a control that
    // the fake lacks.
    const std::lock_guard lock(Fake->Mutex);
    for (const TFakeControl& control : Fake->Controls) {
      if (control.Id == id) return control.Value;
    }
    return -1;
  }

  // Shows the form, and runs `use` once the brightness bar has the keyboard.
  TModalResult ShowAndUse(TfrmZVWebCamPropertiesWin& form, const std::function<void()>& use) {
    // The zero timer fires once Execute has started its event loop. The captured references stay
    // valid because this function does not return before Execute does.
    QTimer::singleShot(0, [&] {
      form.Widget()->activateWindow();
      EXPECT_TRUE(PumpUntil([&] { return form.TrackBar(zvwcpBrightness)->Widget()->hasFocus(); }));
      use();
    });
    return form.Execute();
  }

  // Declared before the camera, so the fake is in place when the camera is built and is destroyed
  // after it.
  std::shared_ptr<TFakeCamera> Fake = TFakeCamera::Install({{FourCC("YUYV"), {{320, 240}}}});
  TZVCamera Camera;
};

TEST_F(WebCamDialog, ShowsOnlyWhatTheDeviceHasAndLeavesAutomaticAlone) {
  TfrmZVWebCamPropertiesWin form;
  form.Init(*Camera.WebCamDevice(), "Fake Camera", zvmlEnglish);
  EXPECT_EQ(form.Caption(), "Fake Camera Properties");
  EXPECT_EQ(Value(V4L2_CID_AUTOBRIGHTNESS), 1);  // reading the value switched nothing off
  EXPECT_TRUE(form.AutoCheckBox(zvwcpBrightness)->Enabled());
  EXPECT_TRUE(form.AutoCheckBox(zvwcpBrightness)->Checked());
  EXPECT_EQ(form.ValueLabel(zvwcpBrightness)->Caption(), "100");
  EXPECT_FALSE(form.AutoCheckBox(zvwcpContrast)->Enabled());  // manual only
  EXPECT_EQ(form.TrackBar(zvwcpPan)->Position(), 30);
  // None of these is among the fake's controls, so their bars are disabled and their labels hold a
  // single space.
  for (const auto absent : {zvwcpHue, zvwcpGain, zvwcpZoom, zvwcpRoll}) {
    EXPECT_FALSE(form.TrackBar(absent)->Enabled());
    EXPECT_EQ(form.ValueLabel(absent)->Caption(), " ");
  }
  EXPECT_FALSE(form.cbColorEnable.Enabled());
  // This property is shown as a check box and therefore has no bar.
  EXPECT_EQ(form.TrackBar(zvwcpColorEnable), nullptr);

  form.Localize(zvmlGerman);
  EXPECT_NE(form.btnCancel.Caption(), "Cancel");
}

TEST_F(WebCamDialog, MovingClearsAutomaticTickingRestoresItAndCancelPutsAllBack) {
  TfrmZVWebCamPropertiesWin form;
  form.Init(*Camera.WebCamDevice(), "Fake Camera", zvmlEnglish);
  const TModalResult result = ShowAndUse(form, [&] {
    SendInput("key Right Right");
    // Two steps of 1 take the brightness from 100 to 102. The bar must have the focus for this,
    // which ShowAndUse has waited for.
    EXPECT_TRUE(PumpUntil([&] { return Value(V4L2_CID_BRIGHTNESS) == 102; }));
    EXPECT_EQ(Value(V4L2_CID_AUTOBRIGHTNESS), 0);
    EXPECT_FALSE(form.AutoCheckBox(zvwcpBrightness)->Checked());
    EXPECT_EQ(form.ValueLabel(zvwcpBrightness)->Caption(), "102");
    SaveScreenshot("webcam-dialog");

    SendInput("key Tab space");  // the row's Auto box
    EXPECT_TRUE(PumpUntil([&] { return Value(V4L2_CID_AUTOBRIGHTNESS) == 1; }));
    PumpFor(100);                                  // absence: no write after the box's
    EXPECT_EQ(Value(V4L2_CID_AUTOBRIGHTNESS), 1);  // moving the bar to the value wrote nothing
    EXPECT_TRUE(form.AutoCheckBox(zvwcpBrightness)->Checked());

    form.pc.SetActivePageIndex(1);
    form.TrackBar(zvwcpPan)->SetPosition(-50);  // as a drag would
    // Checked without pumping: setting the position has to write to the device before it returns.
    EXPECT_EQ(Value(V4L2_CID_PAN_ABSOLUTE), -50);
    SendInput("key Escape");
  });
  // Cancel returns the controls to what they held when the form opened, 100, automatic and 30, and
  // not to their defaults.
  EXPECT_EQ(result, mrCancel);
  EXPECT_EQ(Value(V4L2_CID_BRIGHTNESS), 100);
  EXPECT_EQ(Value(V4L2_CID_AUTOBRIGHTNESS), 1);
  EXPECT_EQ(Value(V4L2_CID_PAN_ABSOLUTE), 30);
}

TEST_F(WebCamDialog, OkKeepsTheChangesAndDefaultResetsOnlyItsPage) {
  TfrmZVWebCamPropertiesWin form;
  form.Init(*Camera.WebCamDevice(), "Fake Camera", zvmlEnglish);
  const TModalResult result = ShowAndUse(form, [&] {
    // 80 differs from both the old value 40 and the default 50, so the later check shows that
    // contrast was neither restored nor reset.
    form.TrackBar(zvwcpContrast)->SetPosition(80);
    form.TrackBar(zvwcpPan)->SetPosition(-20);
    form.btnCCDefault.Widget()->setFocus();
    SendInput("key space");
    // The default button of the camera page takes pan to 0, while contrast, on the other page,
    // keeps its 80.
    EXPECT_TRUE(PumpUntil([&] { return Value(V4L2_CID_PAN_ABSOLUTE) == 0; }));
    EXPECT_EQ(Value(V4L2_CID_CONTRAST), 80);
    form.btnOK.Widget()->setFocus();
    SendInput("key space");
  });
  EXPECT_EQ(result, mrOk);
  EXPECT_EQ(Value(V4L2_CID_CONTRAST), 80);
  EXPECT_EQ(Value(V4L2_CID_PAN_ABSOLUTE), 0);
}

// The keyboard's road through a page: the widgets that take focus by Tab, in the window's chain.
std::vector<QWidget*> TabChain(TfrmZVWebCamPropertiesWin& form, TTabSheet& page) {
  std::vector<QWidget*> chain;
  QWidget* const start = form.Widget();
  // The focus chain is a ring, so the walk ends when it comes back to the form.
  for (QWidget* widget = start->nextInFocusChain(); widget && widget != start;
       widget = widget->nextInFocusChain()) {
    // Keeps direct children of the page whose policy includes Tab, in the order of the chain.
    if (widget->parentWidget() == page.Widget() && (widget->focusPolicy() & Qt::TabFocus))
      chain.push_back(widget);
  }
  return chain;
}

TEST_F(WebCamDialog, TabGoesAlongEachRowOnTheVideoPageAndDownTheColumnsOnTheCameraPage) {
  TfrmZVWebCamPropertiesWin form;
  std::vector<QWidget*> video;
  for (const auto property :
       {zvwcpBrightness, zvwcpContrast, zvwcpHue, zvwcpSaturation, zvwcpSharpness, zvwcpGamma,
        zvwcpWhiteBalance, zvwcpBacklightCompensation, zvwcpGain}) {
    // On this page each bar is followed by the Auto box of its row.
    video.push_back(form.TrackBar(property)->Widget());
    video.push_back(form.AutoCheckBox(property)->Widget());
  }
  video.push_back(form.cbColorEnable.Widget());
  video.push_back(form.btnVPADefault.Widget());
  EXPECT_EQ(TabChain(form, form.tsVideoProcAmp), video);

  constexpr TZVWebCamProperty kCameraRows[] = {zvwcpZoom, zvwcpFocus, zvwcpExposure, zvwcpIris,
                                               zvwcpPan,  zvwcpTilt,  zvwcpRoll};
  std::vector<QWidget*> camera;
  // Two loops, because here the bars come first from top to bottom and then the boxes.
  for (const auto property : kCameraRows) camera.push_back(form.TrackBar(property)->Widget());
  for (const auto property : kCameraRows) camera.push_back(form.AutoCheckBox(property)->Widget());
  camera.push_back(form.btnCCDefault.Widget());
  EXPECT_EQ(TabChain(form, form.tsCamControl), camera);
}

TEST_F(WebCamDialog, ExecuteNeedsAChosenWebCamera) {
  TZVWebCamDialog dialog;
  EXPECT_FALSE(dialog.Execute());
  // A camera that was given no web camera device is refused like no camera at all.
  TZVCamera other;
  dialog.SetCamera(&other);
  EXPECT_FALSE(dialog.Execute());

  dialog.SetCamera(&Camera);
  QTimer::singleShot(0, [] {
    // The modal window does not exist until Execute has made it, so Escape must wait for it.
    EXPECT_TRUE(PumpUntil([] { return QApplication::activeModalWidget() != nullptr; }));
    SendInput("key Escape");
  });
  // True although Escape closed the form: the result tells that the dialog could be shown, not
  // that changes were accepted.
  EXPECT_TRUE(dialog.Execute());
}

}  // namespace
}  // namespace vidpack::test
