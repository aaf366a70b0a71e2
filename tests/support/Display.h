#pragma once

#include <memory>
#include <string>

#include "tests/support/Files.h"
#include "tests/support/Process.h"

class QWidget;

namespace vidpack::test {

// A private X server; DISPLAY names it while the object lives.
class TVirtualDisplay {
 public:
  explicit TVirtualDisplay(int width = 1280, int height = 720);
  ~TVirtualDisplay();

 private:
  TTempDir FRuntimeDir;
  TProcess FServer;
};

// Sends real input with xdotool ("key Return", "mousemove 10 10 click 1") while the Qt loop runs.
void SendInput(const std::string& arguments);

// Until the window that holds `widget` is mapped and exposed, so that it paints and takes input.
[[nodiscard]] bool WaitForExposed(QWidget& widget);

// Asks `widget` to repaint and runs the Qt loop until it has: whatever changed before the call
// is on its canvas after it. False when no paint comes in time (the widget is hidden, say).
[[nodiscard]] bool Repainted(QWidget& widget);

// Counts the events of one type (a QEvent::Type) that reach `widget` while it lives. Input that
// xdotool sent has been handled once its last event is counted.
class TEventCount {
 public:
  TEventCount(QWidget& widget, int type);
  ~TEventCount();
  TEventCount(const TEventCount&) = delete;
  TEventCount& operator=(const TEventCount&) = delete;
  int Count() const;

 private:
  class TFilter;
  QWidget& FWidget;
  std::unique_ptr<TFilter> FFilter;
};

// For people to look at: with VIDPACK_SCREENSHOTS naming a folder, saves the screen there as a PNG.
void SaveScreenshot(const std::string& name);

}  // namespace vidpack::test
