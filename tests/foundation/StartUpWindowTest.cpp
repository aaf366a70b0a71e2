#include <gtest/gtest.h>
#include <vidpack/platform/Control.h>

#include <QImage>
#include <QWidget>

#include "tests/support/Wait.h"

namespace vidpack::test {
namespace {

// The test program has just run Initialize: the pan/tilt cursors are in the cursor table before
// any view has asked for one, for the host's own controls too.
TEST(StartUp, AHostsControlShowsAPanTiltCursorBeforeAnyView) {
  TControl control;
  control.SetBounds(0, 0, 64, 64);
  control.SetCursor(1982);
  QWidget& widget = *control.Widget();
  widget.show();
  ASSERT_TRUE(PumpUntil([&] { return widget.isVisible(); }));
  ASSERT_EQ(widget.cursor().shape(), Qt::BitmapCursor);
  EXPECT_EQ(widget.cursor().hotSpot(), QPoint(16, 16));
  const QImage picture = widget.cursor().pixmap().toImage();
  ASSERT_EQ(picture.size(), QSize(32, 32));
  // The arrow points left: its body lies left of the middle, and its far right is empty.
  EXPECT_GT(qAlpha(picture.pixel(6, 16)), 0);
  EXPECT_EQ(qAlpha(picture.pixel(28, 16)), 0);
}

}  // namespace
}  // namespace vidpack::test
