// A bitmap and the canvas that draws on it. Both work on any thread, one at a time, and with no
// display; only text needs a QGuiApplication.
#pragma once

#include <vidpack/platform/Color.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/Geometry.h>
#include <vidpack/platform/Object.h>
#include <vidpack/platform/Set.h>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QFont;
class QImage;
class QRect;

namespace vidpack {

// False under a plain QCoreApplication, where there are no fonts, palettes or windows.
VIDPACK_EXPORT bool HasGuiApplication();

// 96 when there is no screen.
VIDPACK_EXPORT int ScreenPixelsPerInch();

VIDPACK_EXPORT QRect ToQRect(const TRect& rect);
VIDPACK_EXPORT TRect FromQRect(const QRect& rect);

enum TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontCharset = uint8_t;

struct VIDPACK_EXPORT TFont {
  std::string Name = "Tahoma";  // the system picks a look-alike for one it lacks
  int Height = -11;             // pixels: negative for the characters, positive for the whole line
  TColor Color = clWindowText;
  TSet<TFontStyle> Style;
  TFontCharset Charset = 1;  // only stored: fonts are matched by the characters of the text

  // The height in points at 96 pixels an inch.
  int Size() const;
  void SetSize(int points);

  QFont ToQFont() const;

  bool operator==(const TFont&) const = default;
};

enum TPenStyle : uint8_t { psSolid, psDot, psDashDot, psDashDotDot, psClear };
enum TBrushStyle : uint8_t { bsSolid, bsClear };

struct VIDPACK_EXPORT TPen {
  TColor Color = clBlack;
  int Width = 1;
  TPenStyle Style = psSolid;
};

struct VIDPACK_EXPORT TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
};

class TBitmap;

// The opaque pixels of someone else, 0xAARRGGBB in rows from the top.
struct VIDPACK_EXPORT TPixelView {
  std::span<const uint32_t> Pixels;
  TSize Size;
  bool Opaque = false;  // every alpha is known to be full
};

// Shapes are not antialiased. Outlines follow Pen and insides Brush.
class VIDPACK_EXPORT TCanvas : public TObject {
 public:
  explicit TCanvas(QImage& image) : FImage(image) {}
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TPen Pen;
  TBrush Brush;
  TFont Font;

  // With the brush's colour, whatever its style.
  void FillRect(const TRect& rect);
  void Rectangle(const TRect& rect);
  void Ellipse(const TRect& bounds);
  void Polygon(std::span<const TPoint> points);

  // A line leaves out its last pixel.
  void MoveTo(int x, int y) { FPenPosition = {x, y}; }
  void LineTo(int x, int y);

  // clNone outside the bitmap.
  TColor GetPixel(int x, int y) const;
  // A copy of what lies in `rect`; white where it reaches past the bitmap.
  TBitmap CopyRect(const TRect& rect) const;
  void SetPixel(int x, int y, TColor color);

  // One line; a solid brush fills its background.
  void TextOut(int x, int y, std::string_view text);
  // One line at the left of `rect`, ending in an ellipsis when it does not fit.
  void TextRect(const TRect& rect, std::string_view text, bool centerVertically);
  TSize TextExtent(std::string_view text) const;

  void Draw(int x, int y, const TBitmap& bitmap);
  void StretchDraw(const TRect& rect, const TBitmap& bitmap, bool smooth);
  // Whatever their alpha is, they cover what is there.
  void StretchDraw(const TRect& rect, const TPixelView& pixels, bool smooth);
  // The same for pixels whose alpha says how much of them covers what is there.
  void DrawTransparent(int x, int y, const TPixelView& pixels);

  // The smallest rectangle around what can be drawn on; see TClipScope.
  TRect ClipRect() const;

  // Told before each drawing of the part that it may change.
  std::function<void(const TRect&)> OnChange;

 private:
  friend class TClipScope;
  class TPainter;
  using TRegion = std::optional<std::vector<TRect>>;  // disjoint; nothing for no clipping

  bool IsClippedAway(int x, int y) const;

  QImage& FImage;
  TPoint FPenPosition;
  TRegion FClip;
};

// Narrows what a canvas draws on, for as long as it lives.
class [[nodiscard]] VIDPACK_EXPORT TClipScope {
 public:
  explicit TClipScope(TCanvas& canvas) : FCanvas(canvas), FBefore(canvas.FClip) {}
  ~TClipScope() { FCanvas.FClip = std::move(FBefore); }
  TClipScope(const TClipScope&) = delete;
  TClipScope& operator=(const TClipScope&) = delete;

  void Intersect(const TRect& rect);
  void Exclude(const TRect& rect);

 private:
  TCanvas& FCanvas;
  TCanvas::TRegion FBefore;
};

// Rows are top-down, and a pixel's bytes are blue, green, red (and alpha); pf8bit is grey.
enum TPixelFormat : uint8_t { pf8bit, pf24bit, pf32bit };

// Copies share their pixels until one of them is written.
class VIDPACK_EXPORT TBitmap : public TObject {
 public:
  TBitmap();
  // White. Throws EOutOfResources when there is no memory for it.
  TBitmap(int width, int height, TPixelFormat format = pf32bit);
  // Takes any picture that Qt can hold.
  explicit TBitmap(const QImage& image);
  TBitmap(const TBitmap& other);
  TBitmap& operator=(const TBitmap& other);
  ~TBitmap() override;

  int Width() const { return FSize.Width; }
  int Height() const { return FSize.Height; }
  bool IsEmpty() const { return Width() == 0 || Height() == 0; }
  // Keeps the part of the picture that still fits; the rest is white.
  void SetSize(int width, int height);

  TPixelFormat PixelFormat() const { return FFormat; }
  // Converts the picture.
  void SetPixelFormat(TPixelFormat value);

  // The pixels of row y, without padding.
  std::span<uint8_t> ScanLine(int y);
  std::span<const uint8_t> ScanLine(int y) const;

  TCanvas& Canvas() { return FCanvas; }

  // For drawing with a QPainter; do not change its size or format.
  QImage& Image() { return *FImage; }
  const QImage& Image() const { return *FImage; }

 private:
  const std::unique_ptr<QImage> FImage;
  TCanvas FCanvas{*FImage};
  TSize FSize;  // the image has none while one side is 0
  TPixelFormat FFormat = pf32bit;
};

}  // namespace vidpack
