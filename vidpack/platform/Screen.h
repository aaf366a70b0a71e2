// The screen as something to capture. It has a connection of its own to the X server, because
// frames are grabbed on a worker thread and Qt only grabs on the main one.
#pragma once

#include <vidpack/platform/Export.h>
#include <vidpack/platform/Geometry.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace vidpack {

// An X window, as QWidget::winId gives it.
using TWindowHandle = uintptr_t;

struct VIDPACK_EXPORT TMonitor {
  TRect Bounds;
  bool IsPrimary = false;
};

struct VIDPACK_EXPORT TDisplayMode {
  TSize Size;
  int BitsPerPixel = 0;
};

// Any thread. Without an X server, or after it has gone, the screen is empty.
class VIDPACK_EXPORT TScreen {
 public:
  TScreen();
  ~TScreen();

  // False without an X server, or after it has gone; it does not come back.
  bool IsConnected() const;

  // All monitors together.
  TRect DesktopRect();
  std::vector<TMonitor> Monitors();
  std::optional<TRect> WindowRect(TWindowHandle window);

  // Fills `pixels` with the opaque 0xAARRGGBB rows of `rect`; what lies off the screen is black.
  bool Grab(const TRect& rect, std::span<uint32_t> pixels);

  // Those of the primary monitor.
  int BitsPerPixel();
  std::vector<TDisplayMode> DisplayModes();
  // It lasts until the X server ends.
  bool SetDisplayMode(size_t index);

 private:
  class TConnection;

  std::unique_ptr<TConnection> FConnection;
};

// Main thread: the host's first visible window; 0 when it has none on an X server.
VIDPACK_EXPORT TWindowHandle MainWindowHandle();

}  // namespace vidpack
