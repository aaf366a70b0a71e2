// A borderless window above all others that fills the screen of a control, and holds one control
// of its own. Main thread.
#pragma once

#include <functional>
#include <memory>

namespace vidpack {

class TControl;

class TFullScreenWindow {
 public:
  // Shows `content` filling the screen that `over` is on. `onClose` runs once, however the window
  // closes.
  static TFullScreenWindow* Open(const TControl& over, std::unique_ptr<TControl> content,
                                 std::function<void()> onClose);

  // Runs onClose, hides the window, and deletes it with its control: at once, or with `later`
  // once the Qt loop runs again, so that a handler of the control may call it.
  void Close(bool later);

 private:
  class TWidget;

  TFullScreenWindow() = default;
  ~TFullScreenWindow();

  TWidget* FWidget = nullptr;
  std::unique_ptr<TControl> FContent;
  std::function<void()> FOnClose;
  bool FClosing = false;
};

}  // namespace vidpack
