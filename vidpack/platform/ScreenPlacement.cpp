#include <vidpack/platform/Control.h>
#include <vidpack/platform/ScreenPlacement.h>

#include <QScreen>
#include <QWidget>

namespace vidpack {
namespace {

TRect OnScreen(const QWidget& widget) {
  const QPoint origin = widget.mapToGlobal(QPoint(0, 0));
  return Bounds(origin.x(), origin.y(), widget.width(), widget.height());
}

TRect FromQt(const QRect& rect) { return Bounds(rect.x(), rect.y(), rect.width(), rect.height()); }

}  // namespace

TScreenPlacement ScreenPlacement(const TControl& control) {
  const QWidget& widget = *control.Widget();
  const QWidget& window = *widget.window();
  TScreenPlacement placement;
  placement.Client = OnScreen(widget);
  if (const QScreen* screen = widget.screen())
    placement.WorkArea = FromQt(screen->availableGeometry());
  placement.TopLevelClient = OnScreen(window);
  // Children come in the order in which they were put into the window, each before its own.
  bool after = false;
  for (const QWidget* other : window.findChildren<QWidget*>()) {
    if (other == &widget) {
      after = true;
      continue;
    }
    if (!after || widget.isAncestorOf(other) || !other->isVisible()) continue;
    placement.Later.push_back(OnScreen(*other));
  }
  return placement;
}

}  // namespace vidpack
