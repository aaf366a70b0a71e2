#include <gtest/gtest.h>
#include <vidpack/foundation/MZVLogon.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "tests/support/Display.h"

namespace vidpack::test {
namespace {

// Shows the form, and runs `use` once it has the keyboard.
TModalResult ShowAndUse(TfrmZVLogin& form, const std::function<void()>& use) {
  QTimer::singleShot(0, [&] {
    form.Widget()->activateWindow();
    EXPECT_TRUE(PumpUntil([&] { return form.txtUsername.Widget()->hasFocus(); }));
    use();
  });
  return form.ShowModal();
}

TEST(LoginDialog, TakesBothTextsAndShowsThePasswordOnRequest) {
  TfrmZVLogin form;
  form.Localize(zvmlRussian);
  EXPECT_EQ(form.Font().Charset, 204);
  const TModalResult result = ShowAndUse(form, [&] {
    SendInput("key a d Tab p w");
    const QWidget& eye = *form.btnHidePassword.Widget();
    const QPoint place = eye.mapToGlobal(eye.rect().center());
    EXPECT_TRUE(form.txtPassword.Masked());
    SendInput("mousemove " + std::to_string(place.x()) + " " + std::to_string(place.y()) +
              " click 1");
    EXPECT_TRUE(PumpUntil([&] { return !form.txtPassword.Masked(); }));
    SaveScreenshot("login");
    SendInput("key Return");
  });
  EXPECT_EQ(result, mrOk);
  EXPECT_EQ(form.txtUsername.Text() + ":" + form.txtPassword.Text(), "ad:pw");
}

TEST(LoginDialog, EscapeCancels) {
  TfrmZVLogin form;
  EXPECT_EQ(ShowAndUse(form, [] { SendInput("key Escape"); }), mrCancel);
}

}  // namespace
}  // namespace vidpack::test
