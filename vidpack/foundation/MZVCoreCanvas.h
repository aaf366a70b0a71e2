// The routines through which the library's controls draw.
#pragma once

#include <vidpack/foundation/MZVCore.h>
#include <vidpack/platform/Control.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/Screen.h>

namespace vidpack {

enum TZVMPenStyle : uint8_t { zvmpsClear, zvmpsSolid, zvmpsDot, zvmpsDashDot, zvmpsDashDotDot };
enum TZVMBrushStyle : uint8_t { zvmbsNone, zvmbsSolid };
enum TZVMBitmapScaleQuality : uint8_t { zvmbsqLow, zvmbsqNormal };

inline void ZVMSetFontName(TCanvas& canvas, std::string_view name) { canvas.Font.Name = name; }
inline void ZVMSetFontColor(TCanvas& canvas, TColor color) { canvas.Font.Color = color; }
VIDPACK_EXPORT void ZVMSetFont(TCanvas& canvas, const TFont& font, TColor color);
inline void ZVMSetCharset(TFont& font, TFontCharset charset) { font.Charset = charset; }

// Also makes the brush solid.
inline void ZVMSetBrushColor(TCanvas& canvas, TColor color) { canvas.Brush = {color, bsSolid}; }
inline void ZVMSetPenColor(TCanvas& canvas, TColor color) { canvas.Pen.Color = color; }
inline void ZVMSetPenThickness(TCanvas& canvas, int width) { canvas.Pen.Width = width; }
// These two ignore a value that is out of range.
VIDPACK_EXPORT void ZVMSetBrushStyle(TCanvas& canvas, TZVMBrushStyle style);
VIDPACK_EXPORT void ZVMSetPenStyle(TCanvas& canvas, TZVMPenStyle style);

inline void ZVMDrawRect(TCanvas& canvas, const TRect& rect) { canvas.Rectangle(rect); }
inline void ZVMRectangle(TCanvas& canvas, const TRect& rect) { canvas.Rectangle(rect); }
// A clear brush fills nothing.
inline void ZVMFillRect(TCanvas& canvas, const TRect& rect) {
  if (canvas.Brush.Style != bsClear) canvas.FillRect(rect);
}
// The outline alone.
VIDPACK_EXPORT void ZVMDrawFrame(TCanvas& canvas, const TRect& rect);
VIDPACK_EXPORT void ZVMDrawLine(TCanvas& canvas, int x1, int y1, int x2, int y2);
inline void ZVMEllipse(TCanvas& canvas, int x1, int y1, int x2, int y2) {
  canvas.Ellipse({x1, y1, x2, y2});
}
inline void ZVMDrawPolygon(TCanvas& canvas, std::span<const TPoint> points) {
  canvas.Polygon(points);
}

// One line over whatever is there, cut with an ellipsis. It leaves the brush solid.
VIDPACK_EXPORT void ZVMDrawText(TCanvas& canvas, const TRect& rect, std::string_view text,
                                bool centerVertically);

inline void ZVMDrawBitmap(TCanvas& canvas, int x, int y, const TBitmap& bitmap) {
  canvas.Draw(x, y, bitmap);
}
inline void ZVMStretchDraw(TCanvas& canvas, const TRect& rect, const TBitmap& bitmap,
                           TZVMBitmapScaleQuality quality) {
  canvas.StretchDraw(rect, bitmap, quality == zvmbsqNormal);
}

inline void ZVMSetPixel(int x, int y, TColor color, TCanvas& canvas) {
  canvas.SetPixel(x, y, color);
}
inline TColor ZVMGetPixel(int x, int y, const TCanvas& canvas) { return canvas.GetPixel(x, y); }
// Blends `alpha` of the pen's colour over the pixel.
VIDPACK_EXPORT void ZVMSetMixerPixel(int x, int y, double alpha, TCanvas& canvas);

// Between lengths at 96 pixels an inch and those of a control, or of the screen without one.
VIDPACK_EXPORT int ZVConvertFrom96DPI(int value, const TControl* control);
VIDPACK_EXPORT int ZVConvertTo96DPI(int value, const TControl* control);
VIDPACK_EXPORT TRect ZVConvertRectFrom96DPI(const TRect& rect, const TControl* control);

// Where a window is on the screen; false when there is no such window.
VIDPACK_EXPORT bool ZVMGetWindowRect(TWindowHandle window, TRect& rect);

}  // namespace vidpack
