/*
 * Keeps the latest audio level and draws it as a bar in the chosen style. A level comes in through
 * GetViewerAudio on the producer's thread and is stored in the core's atomics; a posted message
 * then brings the repaint to the main thread. Draw reads the level at that moment, so a late
 * message paints the newest value and not the one that caused it. DrawAudioViewerImg sends the
 * same Draw into a bitmap.
 */
#include <vidpack/display/MZVMicrophoneViewer.h>
#include <vidpack/foundation/MZVBitmapVcl.h>
#include <vidpack/foundation/MZVMessages.h>
#include <vidpack/foundation/MZVUtils.h>
#include <vidpack/platform/internal/Math.h>

namespace vidpack {
namespace {

constexpr int WM_ZV_PAINT = 1024;
constexpr int kBlockPitch = 7;  // a block and its gap
constexpr int kBlockSize = 5;

// Rounds up, for values from 0: 0 gives 0, and 200 over 7 gives 206 / 7 = 29.
int CeilDiv(int value, int divisor) { return (value + divisor - 1) / divisor; }

}  // namespace

// Level and time are atomic because the producer's thread writes them while the main thread
// paints. Style is a plain field and must stay off the producer's thread.
struct TZVMicrophoneView::TCore {
  explicit TCore(TZVMicrophoneView& view) : View(view) {}

  void PostRepaint();
  // The bar's length in pixels, for the present size.
  int LevelPix() const;

  TZVMicrophoneView& View;
  std::atomic<int64_t> TimeOfLastData = 0;
  std::atomic<int> Level = 0;
  TZVMicrophoneStyle Style = zvmpsHistogram;
};

TZVMicrophoneStyle TZVMicrophoneView::Style() const { return FCore->Style; }
int TZVMicrophoneView::GetLevel() const { return FCore->Level; }
int64_t TZVMicrophoneView::GetTimeOfLastData() const { return FCore->TimeOfLastData; }

TZVMicrophoneView::TZVMicrophoneView(TComponent* owner)
    : TZVAudioViewer(owner), FCore(std::make_unique<TCore>(*this)) {
  SetBounds(Left(), Top(), 10, 200);
  SetColor(clWindow);
  if (!IsDesigning()) {
    ZVMessages().RegisterMessageHandler2(this, WM_ZV_PAINT,
                                         [this](TMessage&) { RepaintControl(); });
  }
}

TZVMicrophoneView::~TZVMicrophoneView() {
  // PostRepaint tests IsDestroying, so a level that still arrives during the teardown asks for no
  // repaint.
  BeginDestroy();
  // The producers let go before the level goes with this class's part.
  SetAudioSource(nullptr);
  SetReceiverSource(nullptr);
  SetAudioOutput(nullptr);
  ZVMessages().UnRegister2(this);
}

void TZVMicrophoneView::SetStyle(TZVMicrophoneStyle value) {
  if (value == FCore->Style) return;
  FCore->Style = value;
  RepaintControl();
}

void TZVMicrophoneView::SetOrientation(TZVMicrophoneOrientation value) {
  if (value == Orientation()) return;
  TZVAudioViewer::SetOrientation(value);
  RepaintControl();
}

// Only stores the value; GetViewerAudio adds the repaint itself, and another caller has to do the
// same.
void TZVMicrophoneView::SetLevel(int value) { FCore->Level = value; }

void TZVMicrophoneView::GetViewerAudio(TObject* /*sender*/, uint16_t level) {
  // The time is taken before the test for an equal level, so a steady sound still counts as fresh
  // data.
  FCore->TimeOfLastData = ZVMGetTickCount();
  if (level == FCore->Level) return;
  SetLevel(level);
  FCore->PostRepaint();
}

void TZVMicrophoneView::TCore::PostRepaint() {
  if (View.IsUpdateLocked() || View.IsDestroying()) return;
  ZVMessages().PostMessage2(&View, WM_ZV_PAINT);
}

int TZVMicrophoneView::TCore::LevelPix() const {
  const int size = View.Orientation() == zvmpoVertical ? View.Height() : View.Width();
  // A distance of 128 from silence fills the whole size: with a distance of 64 on 200 pixels, 64 *
  // 200 >> 7 = 100.
  return (std::abs(Level - kSilenceLevel) * size) >> 7;
}

bool TZVMicrophoneView::CustomDraw(TCanvas& /*canvas*/) {
  if (!OnPaint) return false;
  OnPaint(this, GetLevel());
  return true;
}

void TZVMicrophoneView::Draw(TCanvas& canvas, int offX, int offY) {
  const int w = Width();
  const int h = Height();
  if (FCore->Style != zvmpsOwnerDraw) {
    canvas.Brush = {Color(), bsSolid};
    canvas.FillRect(Bounds(offX, offY, w, h));
  }
  if (GetLevel() == 0) return;
  const bool vertical = Orientation() == zvmpoVertical;
  const int length = IsDesigning() ? (vertical ? h : w) : FCore->LevelPix();
  switch (FCore->Style) {
    case zvmpsSimple:
      canvas.Pen = {clRed, 1, psSolid};
      canvas.Brush = {clRed, bsSolid};
      canvas.Rectangle(vertical ? Bounds(offX, offY + h - length, w, length)
                                : Bounds(offX, offY, length, h));
      break;
    case zvmpsHistogram: {
      const int places = CeilDiv(vertical ? h : w, kBlockPitch);
      const int lit = CeilDiv(length, kBlockPitch);
      // The colour follows a block's place and not the level. At 200 pixels there are 29 places
      // and the step is 8, so block 0 has red 0 and blue 255, block 28 red 224 and blue 31.
      const int step = 255 / std::max(places, 1);
      for (int m = 0; m < lit; ++m) {
        const TColor color =
            RGB(static_cast<uint8_t>(m * step), 0xC0, static_cast<uint8_t>(255 - m * step));
        canvas.Pen = {color, 1, psSolid};
        canvas.Brush = {color, bsSolid};
        canvas.Rectangle(vertical
                             ? Bounds(offX, offY + h - kBlockPitch * m - kBlockPitch, w, kBlockSize)
                             : Bounds(offX + kBlockPitch * m, offY, kBlockSize, h - 1));
      }
      break;
    }
    case zvmpsGradient:
      for (int e = 0; e <= length; ++e) {
        if (vertical) {
          // Each line is as wide as its share of the height, but at least 2 pixels, so that the
          // low end of the wedge stays visible.
          const int across = RoundHalfEven(double(e) * w / std::max(h, 1));
          canvas.Pen.Color =
              RGB(static_cast<uint8_t>(RoundHalfEven(e * 255.0 / std::max(h, 1))), 0, 0);
          canvas.MoveTo(offX, offY + h - e);
          canvas.LineTo(offX + std::max(across, 2), offY + h - e);
        } else {
          const int up = RoundHalfEven(double(e) * h / std::max(w, 1));
          canvas.Pen.Color =
              RGB(static_cast<uint8_t>(RoundHalfEven(e * 255.0 / std::max(w, 1))), 0, 0);
          canvas.MoveTo(offX + e, offY + h - 1);
          canvas.LineTo(offX + e, std::min(offY + h - up, offY + h - 2));
        }
      }
      break;
    case zvmpsOwnerDraw:
      OnPaint(this, GetLevel());
      break;
  }
}

void TZVMicrophoneView::DrawAudioViewerImg(TZVMBitmap& image) {
  image.SetSize(Width(), Height());
  Draw(image.GetBitmap().Canvas(), 0, 0);
  image.UpdateData();
}

}  // namespace vidpack
