#include "tests/support/Display.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <csignal>
#include <cstdlib>
#include <future>

namespace vidpack::test {

TVirtualDisplay::TVirtualDisplay(int width, int height)
    // A key held down stays one press: the server repeats none within a test's span, however
    // slowly a sanitizer build runs. The delay is a 16-bit count of milliseconds: 600000 became
    // 10 s, after which a repeat's release, read under load, could look like a real one.
    : FServer({"Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-noreset", "-dpi", "96", "-ardelay",
               "65535", "-screen", "0",
               std::to_string(width) + "x" + std::to_string(height) + "x24"}) {
  setenv("DISPLAY", (":" + FServer.ReadLine()).c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  setenv("XDG_RUNTIME_DIR", FRuntimeDir.Path().c_str(), 1);
}

TVirtualDisplay::~TVirtualDisplay() {
  FServer.Signal(SIGTERM);  // lets it remove its socket
  FServer.Wait();
  unsetenv("DISPLAY");
}

void SendInput(const std::string& arguments) {
  auto sent = std::async(std::launch::async, RunShell, "xdotool " + arguments);
  static_cast<void>(PumpUntil(
      [&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  sent.get();
}

bool WaitForExposed(QWidget& widget) {
  return PumpUntil([&] {
    const QWindow* window = widget.window()->windowHandle();
    return window && window->isExposed();
  });
}

class TEventCount::TFilter : public QObject {
 public:
  explicit TFilter(int type) : Type(type) {}
  const int Type;
  int Count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    Count += event->type() == Type;
    return false;
  }
};

TEventCount::TEventCount(QWidget& widget, int type)
    : FWidget(widget), FFilter(std::make_unique<TFilter>(type)) {
  FWidget.installEventFilter(FFilter.get());
}

TEventCount::~TEventCount() { FWidget.removeEventFilter(FFilter.get()); }

int TEventCount::Count() const { return FFilter->Count; }

bool Repainted(QWidget& widget) {
  const TEventCount paints(widget, QEvent::Paint);
  widget.update();
  return PumpUntil([&] { return paints.Count() > 0; });
}

void SaveScreenshot(const std::string& name) {
  const char* folder = getenv("VIDPACK_SCREENSHOTS");
  if (!folder) return;
  // Each window paints once more, and the grab comes after its pixels on the same connection. One
  // that does not paint is taken as it stands.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible()) static_cast<void>(Repainted(*window));
  }
  QGuiApplication::primaryScreen()->grabWindow(0).save(
      QString::fromStdString(folder + ("/" + name + ".png")));
}

}  // namespace vidpack::test
