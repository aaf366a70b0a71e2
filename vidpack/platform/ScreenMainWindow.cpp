#include <vidpack/platform/Graphics.h>
#include <vidpack/platform/Screen.h>

#include <QGuiApplication>
#include <QWindow>

namespace vidpack {

TWindowHandle MainWindowHandle() {
  if (!HasGuiApplication() || QGuiApplication::platformName() != "xcb") return 0;
  const QWindowList windows = QGuiApplication::topLevelWindows();  // the newest first
  for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
    if ((*window)->isVisible() && (*window)->type() == Qt::Window) return (*window)->winId();
  }
  return 0;
}

}  // namespace vidpack
