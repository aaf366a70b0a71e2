#include "tests/display/ViewFixture.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include "tests/support/Display.h"

namespace vidpack::test {

TPaintedCamera::TPaintedCamera() {
  Camera.SetDeviceType(zvdtUserData);
  Camera.SetVideoResolution(zv640_480);
  Camera.OnNewImage = [this](TObject*, TZVMBitmap& frame) {
    frame.FillRect(frame.ClientRect(), Color);
  };
}

TPaintedCamera::~TPaintedCamera() {
  Camera.Abort();
  Camera.WaitForVideo();
}

TZVMBitmap SolidFrame(TColor color, int width, int height) {
  TZVMBitmap frame(width, height);
  frame.FillRect(frame.ClientRect(), color);
  return frame;
}

void ShowAt(TZVCamView& view, const TRect& bounds) {
  view.SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
  view.Widget()->show();
  static_cast<void>(PumpUntil([&] { return view.HandleAllocated(); }) &&
                    WaitForExposed(*view.Widget()) && Repainted(*view.Widget()));
}

uint32_t ScreenPixel(const TZVCamView& view, int x, int y) {
  const QPoint at = view.Widget()->mapToGlobal(QPoint(x, y));
  const QImage shot =
      QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage();
  return shot.pixel(0, 0) & 0xFFFFFF;
}

bool WaitForPaint(TZVCamView& view) {
  return PumpUntil([&] { return view.GetLastImageInfo().IsViewerImage == 0; });
}

}  // namespace vidpack::test
