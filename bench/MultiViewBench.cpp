// A wall of 16 cells of 720p in a 1920 x 1080 multiview, against 16 bare QPainter draws of the same
// scaling into an image of that size.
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

constexpr int kFrameWidth = 1280, kFrameHeight = 720;
constexpr int kColumns = 4, kCells = 16;
constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kCellWidth = kWidth / kColumns, kCellHeight = kHeight / kColumns;

TZVMBitmap Frame() { return NoiseFrame(kFrameWidth, kFrameHeight); }

VIDPACK_COMPARISON(PaintSixteenCells) {
  std::vector<std::unique_ptr<TZVCamera>> cameras;
  TZVCamMultiView multi;
  multi.SetBounds(0, 0, kWidth, kHeight);
  for (int i = 0; i < kCells; ++i) {
    TZVCamera& camera = *cameras.emplace_back(std::make_unique<TZVCamera>());
    TZVCamViewItem& cell = multi.Viewers().Add();
    cell.SetShowCaption(false);
    cell.SetViewMode(vvmStretch);
    cell.SetBounds(
        Bounds(i % kColumns * kCellWidth, i / kColumns * kCellHeight, kCellWidth, kCellHeight));
    cell.SetVideoSource(&camera);
  }
  multi.Widget()->show();
  Pump(100);
  const TZVMBitmap frame = Frame();
  const auto deliver = [&] {
    for (int i = 0; i < kCells; ++i) {
      multi.Viewers()[i].Viewer()->ViewerGetImageBMP(cameras[i].get(), frame, EmptyGUID(), 0, true);
    }
  };
  const QImage source(reinterpret_cast<const uchar*>(frame.ConstData().data()), kFrameWidth,
                      kFrameHeight, QImage::Format_RGB32);
  QImage target(kWidth, kHeight, QImage::Format_RGB32);
  // In turns: each round every cell takes a new frame and the whole wall is painted; the same
  // without new frames, which is the paint and the copy to the window alone; the bare draws.
  const std::vector<double> seconds = SecondsPerCallInTurns(
      4, {[&] {
            deliver();
            multi.Repaint();
          },
          [&] { multi.Repaint(); },
          [&] {
            QPainter painter(&target);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            for (int i = 0; i < kCells; ++i) {
              painter.drawImage(QRect(i % kColumns * kCellWidth, i / kColumns * kCellHeight,
                                      kCellWidth, kCellHeight),
                                source);
            }
          }});
  const double ours = seconds[0], paintOnly = seconds[1], reference = seconds[2];
  Report(state, {"16 cells of 720p painted into 1920x1080, vs 16 bare QPainter draws", "ms",
                 ours * 1000, reference * 1000, AtMost, 1.5});
  Report(state, {"the same paint without new frames, vs 16 bare QPainter draws", "ms",
                 paintOnly * 1000, reference * 1000, AtMost, 1.5});
  Report(state, {"frames a second that each of the 16 cells can show, vs 24", "fps", 1 / ours, 24,
                 AtLeast, 1});
}

}  // namespace
