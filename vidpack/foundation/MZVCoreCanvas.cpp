#include <vidpack/foundation/MZVCoreCanvas.h>
#include <vidpack/platform/internal/Math.h>

#include <utility>

namespace vidpack {
namespace {

int PixelsPerInch(const TControl* control) {
  return control ? control->CurrentPPI() : ScreenPixelsPerInch();
}

}  // namespace

void ZVMSetFont(TCanvas& canvas, const TFont& font, TColor color) {
  canvas.Font = font;
  canvas.Font.Color = color;
}

void ZVMSetBrushStyle(TCanvas& canvas, TZVMBrushStyle style) {
  if (style <= zvmbsSolid) canvas.Brush.Style = style == zvmbsSolid ? bsSolid : bsClear;
}

void ZVMSetPenStyle(TCanvas& canvas, TZVMPenStyle style) {
  constexpr TPenStyle kStyles[] = {psClear, psSolid, psDot, psDashDot, psDashDotDot};
  if (style < std::size(kStyles)) canvas.Pen.Style = kStyles[style];
}

void ZVMDrawFrame(TCanvas& canvas, const TRect& rect) {
  // A thin solid outline is four strips: Qt fills them for a fraction of what its lines cost,
  // and a wall of cells draws one around each cell at every paint.
  if (canvas.Pen.Width <= 1 && canvas.Pen.Style == psSolid && rect.Width() >= 2 &&
      rect.Height() >= 2) {
    const TColor brush = std::exchange(canvas.Brush.Color, canvas.Pen.Color);
    canvas.FillRect({rect.Left, rect.Top, rect.Right, rect.Top + 1});
    canvas.FillRect({rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom});
    canvas.FillRect({rect.Left, rect.Top + 1, rect.Left + 1, rect.Bottom - 1});
    canvas.FillRect({rect.Right - 1, rect.Top + 1, rect.Right, rect.Bottom - 1});
    canvas.Brush.Color = brush;
    canvas.MoveTo(rect.Left, rect.Top);
    return;
  }
  canvas.MoveTo(rect.Left, rect.Top);
  canvas.LineTo(rect.Right - 1, rect.Top);
  canvas.LineTo(rect.Right - 1, rect.Bottom - 1);
  canvas.LineTo(rect.Left, rect.Bottom - 1);
  canvas.LineTo(rect.Left, rect.Top);
}

void ZVMDrawLine(TCanvas& canvas, int x1, int y1, int x2, int y2) {
  canvas.MoveTo(x1, y1);
  canvas.LineTo(x2, y2);
}

void ZVMDrawText(TCanvas& canvas, const TRect& rect, std::string_view text, bool centerVertically) {
  canvas.Brush.Style = bsClear;
  canvas.TextRect(rect, text, centerVertically);
  canvas.Brush.Style = bsSolid;
}

void ZVMSetMixerPixel(int x, int y, double alpha, TCanvas& canvas) {
  canvas.SetPixel(x, y, MixerColors(ColorToRGB(canvas.Pen.Color), canvas.GetPixel(x, y), alpha));
}

int ZVConvertFrom96DPI(int value, const TControl* control) {
  return MulDiv(value, PixelsPerInch(control), 96);
}

int ZVConvertTo96DPI(int value, const TControl* control) {
  return MulDiv(value, 96, PixelsPerInch(control));
}

TRect ZVConvertRectFrom96DPI(const TRect& rect, const TControl* control) {
  const auto scaled = [control](int value) { return ZVConvertFrom96DPI(value, control); };
  return Bounds(scaled(rect.Left), scaled(rect.Top), scaled(rect.Width()), scaled(rect.Height()));
}

bool ZVMGetWindowRect(TWindowHandle window, TRect& rect) {
  const std::optional<TRect> found = TScreen().WindowRect(window);
  if (found) rect = *found;
  return found.has_value();
}

}  // namespace vidpack
