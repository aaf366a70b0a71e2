// A camera view painting a 1080p frame into 960 x 540, against a bare QPainter doing the same
// scaling; and what an idle view costs.
#include <vidpack/vidpack.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include "bench/Bench.h"
#include "bench/Painting.h"

namespace {

using namespace vidpack;
using namespace vidpack::bench;

constexpr int kFrameWidth = 1920, kFrameHeight = 1080;
constexpr int kViewWidth = 960, kViewHeight = 540;

TZVMBitmap Frame() { return NoiseFrame(kFrameWidth, kFrameHeight); }

// Shown, without a caption, holding one frame.
struct TShownView {
  TShownView() {
    View.SetShowCaption(false);
    View.SetShowFrameRect(false);
    View.SetViewMode(vvmStretch);
    View.SetVideoSource(&Camera);
    View.SetBounds(0, 0, kViewWidth, kViewHeight);
    View.Widget()->show();
    Pump(50);
    View.ViewerGetImageBMP(&Camera, Frame(), EmptyGUID(), 0, true);
    Pump(50);
  }

  TZVCamera Camera;
  TZVCamView View;
};

VIDPACK_COMPARISON(PaintFrame) {
  TShownView shown;
  const TZVMBitmap frame = Frame();
  const QImage source(reinterpret_cast<const uchar*>(frame.ConstData().data()), kFrameWidth,
                      kFrameHeight, QImage::Format_RGB32);
  QImage target(kViewWidth, kViewHeight, QImage::Format_RGB32);
  // In turns: what the view paints; Repaint, which adds the copy of its canvas to the window; the
  // bare draw.
  const std::vector<double> seconds = SecondsPerCallInTurns(
      10, {[&] { shown.View.DrawSoftwareClientArea(shown.View.Canvas(), 0, 0, true); },
           [&] { shown.View.Repaint(); },
           [&] {
             QPainter painter(&target);
             painter.setRenderHint(QPainter::SmoothPixmapTransform);
             painter.drawImage(target.rect(), source);
           }});
  const double ours = seconds[0], repaint = seconds[1], reference = seconds[2];
  Report(state, {"paint a 1080p frame into a 960x540 view, vs a bare QPainter", "ms", ours * 1000,
                 reference * 1000, AtMost, 1.3});
  Report(state, {"the same with the copy to the window, vs a bare QPainter", "ms", repaint * 1000,
                 reference * 1000, AtMost, 1.3});
}

VIDPACK_COMPARISON(IdleView) {
  TShownView shown;
  int paints = 0;
  shown.View.OnPaint = [&](TObject*, TBitmap&, TCanvas&, bool&) { ++paints; };
  Pump(1000);
  Report(state, {"paints of a view without new frames in 1 s, vs one", "paints", double(paints), 1,
                 AtMost, 0});
}

}  // namespace
