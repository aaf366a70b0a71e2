/*
 * Draws shapes, text and pictures on a QImage by way of short-lived QPainters. TPainter carries
 * over pen, brush and clipping and reports the area at risk through OnChange before the pixels
 * change; SetPixel goes straight to the image and so does its own clip test and report. TClipScope
 * narrows the canvas's clip list, which is kept as disjoint rectangles, and puts the former one
 * back when it ends. Measuring and drawing text give up early without a QGuiApplication.
 */
#include <vidpack/platform/Graphics.h>
#include <vidpack/platform/internal/Math.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>

namespace vidpack {
namespace {

QRegion ToQRegion(const std::vector<TRect>& rects) {
  QRegion region;
  for (const TRect& rect : rects) region += ToQRect(rect);
  return region;
}

// A QRegion hands out rectangles that do not overlap, which keeps the clip list disjoint.
std::vector<TRect> FromQRegion(const QRegion& region) {
  std::vector<TRect> rects;
  for (const QRect& rect : region) rects.push_back(FromQRect(rect));
  return rects;
}

QColor ToQColor(TColor color) { return QColor::fromRgb(ColorToPixel(color)); }

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), std::ssize(text));
}

}  // namespace

QRect ToQRect(const TRect& rect) { return {rect.Left, rect.Top, rect.Width(), rect.Height()}; }

TRect FromQRect(const QRect& rect) {
  return Bounds(rect.x(), rect.y(), rect.width(), rect.height());
}

bool HasGuiApplication() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

int ScreenPixelsPerInch() {
  const QScreen* screen = HasGuiApplication() ? QGuiApplication::primaryScreen() : nullptr;
  return screen ? RoundHalfEven(screen->logicalDotsPerInch()) : 96;
}

// The sign turns over: Height -12 gives 9 points, while a positive Height gives a negative size.
int TFont::Size() const { return -MulDiv(Height, 72, 96); }

void TFont::SetSize(int points) { Height = -MulDiv(points, 96, 72); }

// Height -12 asks for 12 pixels and Height 12 for 10, five sixths of the line. The result is at
// least 1, as Qt rejects a pixel size of 0.
QFont TFont::ToQFont() const {
  QFont font(ToQString(Name));
  font.setStyleHint(QFont::SansSerif);
  // A line is about a fifth higher than its characters.
  font.setPixelSize(std::max(Height < 0 ? -Height : MulDiv(Height, 5, 6), 1));
  font.setBold(Style.Contains(fsBold));
  font.setItalic(Style.Contains(fsItalic));
  font.setUnderline(Style.Contains(fsUnderline));
  font.setStrikeOut(Style.Contains(fsStrikeOut));
  return font;
}

// A QPainter set up from the canvas, for one operation. Between operations none is open, so the
// pixels can be read and shared. `reach`, where the operation knows it, is all that it can change:
// a strip drawn outside a paint then asks the window for that strip, not for the whole canvas.
class TCanvas::TPainter : public QPainter {
 public:
  explicit TPainter(TCanvas& canvas, std::optional<TRect> reach = {}) : QPainter(&canvas.FImage) {
    constexpr Qt::PenStyle kPenStyles[] = {Qt::SolidLine, Qt::DotLine, Qt::DashDotLine,
                                           Qt::DashDotDotLine, Qt::NoPen};
    const TPen& pen = canvas.Pen;
    // Width 0 makes Qt's cosmetic pen, which is one pixel thick.
    setPen(QPen(ToQColor(pen.Color), pen.Width > 1 ? pen.Width : 0, kPenStyles[pen.Style],
                Qt::RoundCap, Qt::RoundJoin));
    // For bsClear the painter keeps its default of no brush, so insides stay untouched.
    if (canvas.Brush.Style == bsSolid) setBrush(ToQColor(canvas.Brush.Color));
    if (canvas.FClip) setClipRegion(ToQRegion(*canvas.FClip));
    if (canvas.OnChange) {
      canvas.OnChange(reach ? canvas.ClipRect().Intersected(*reach) : canvas.ClipRect());
    }
  }
};

void TCanvas::FillRect(const TRect& rect) {
  if (FImage.isNull() || rect.IsEmpty()) return;
  TPainter(*this, rect).fillRect(ToQRect(rect), ToQColor(Brush.Color));
}

// Qt's outlines are a pixel wider and higher than their rectangle.
void TCanvas::Rectangle(const TRect& rect) {
  if (FImage.isNull() || rect.IsEmpty()) return;
  TPainter(*this).drawRect(ToQRect(rect).adjusted(0, 0, -1, -1));
}

void TCanvas::Ellipse(const TRect& bounds) {
  if (FImage.isNull() || bounds.IsEmpty()) return;
  TPainter(*this).drawEllipse(ToQRect(bounds).adjusted(0, 0, -1, -1));
}

void TCanvas::Polygon(std::span<const TPoint> points) {
  if (FImage.isNull()) return;
  QPolygon polygon;
  for (const TPoint point : points) polygon << QPoint(point.X, point.Y);
  TPainter(*this).drawPolygon(polygon);
}

void TCanvas::LineTo(int x, int y) {
  // The pen moves even when nothing is drawn, so the next line starts in the right place.
  const TPoint from = std::exchange(FPenPosition, {x, y});
  if (FImage.isNull() || from == FPenPosition) return;
  // Qt draws the end pixel too, so its colour is saved and put back: from (0, 0) to (5, 0),
  // columns 0 to 4 change. Outside the bitmap the colour is clNone, but SetPixel then returns
  // because of the position. Wider pens keep their end.
  const TColor underEnd = GetPixel(x, y);
  TPainter(*this).drawLine(from.X, from.Y, x, y);
  if (Pen.Width <= 1) SetPixel(x, y, underEnd);
}

TColor TCanvas::GetPixel(int x, int y) const {
  return FImage.valid(x, y) ? PixelToColor(FImage.pixel(x, y)) : clNone;
}

TBitmap TCanvas::CopyRect(const TRect& rect) const {
  if (rect.IsEmpty()) return {};
  // RGB32 makes the result pf32bit whatever the canvas's own format is.
  QImage part(rect.Width(), rect.Height(), QImage::Format_RGB32);
  part.fill(Qt::white);
  QPainter(&part).drawImage(QPoint(0, 0), FImage, ToQRect(rect));
  return TBitmap(part);
}

void TCanvas::SetPixel(int x, int y, TColor color) {
  if (!FImage.valid(x, y) || IsClippedAway(x, y)) return;
  if (OnChange) OnChange(Bounds(x, y, 1, 1));
  FImage.setPixel(x, y, ColorToPixel(color));
}

void TCanvas::TextOut(int x, int y, std::string_view text) {
  if (FImage.isNull() || !HasGuiApplication()) return;
  const TSize size = TextExtent(text);
  // FillRect opens and closes its own painter, so it has to come before the one below: an image
  // takes one painter at a time.
  if (Brush.Style == bsSolid) FillRect(Bounds(x, y, size.Width, size.Height));
  TPainter painter(*this);
  painter.setFont(Font.ToQFont());
  painter.setPen(ToQColor(Font.Color));
  // drawText wants the baseline, while y is the top of the line.
  painter.drawText(x, y + painter.fontMetrics().ascent(), ToQString(text));
}

void TCanvas::TextRect(const TRect& rect, std::string_view text, bool centerVertically) {
  if (FImage.isNull() || rect.IsEmpty() || !HasGuiApplication()) return;
  TPainter painter(*this);
  painter.setFont(Font.ToQFont());
  painter.setPen(ToQColor(Font.Color));
  if (Brush.Style == bsSolid) {
    // Opaque mode fills behind the text only, not the whole of rect.
    painter.setBackground(ToQColor(Brush.Color));
    painter.setBackgroundMode(Qt::OpaqueMode);
  }
  QString line = ToQString(text);
  if (const QFontMetrics metrics = painter.fontMetrics();
      metrics.horizontalAdvance(line) > rect.Width()) {
    line = metrics.elidedText(line, Qt::ElideRight, rect.Width());
  }
  const Qt::Alignment alignment =
      Qt::AlignLeft | (centerVertically ? Qt::AlignVCenter : Qt::AlignTop);
  painter.drawText(ToQRect(rect), static_cast<int>(alignment) | Qt::TextSingleLine, line);
}

TSize TCanvas::TextExtent(std::string_view text) const {
  if (!HasGuiApplication()) return {};
  const QFontMetrics metrics(Font.ToQFont());
  return {metrics.horizontalAdvance(ToQString(text)), metrics.height()};
}

void TCanvas::Draw(int x, int y, const TBitmap& bitmap) {
  StretchDraw(Bounds(x, y, bitmap.Width(), bitmap.Height()), bitmap, false);
}

void TCanvas::StretchDraw(const TRect& rect, const TBitmap& bitmap, bool smooth) {
  if (FImage.isNull() || rect.IsEmpty() || bitmap.IsEmpty()) return;
  // The extra reference makes Qt copy the pixels before the painter writes, so the source keeps
  // the picture as it was.
  const QImage source = bitmap.Image();  // it may be the canvas's own
  TPainter painter(*this, rect);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
  painter.drawImage(ToQRect(rect), source);
}

void TCanvas::StretchDraw(const TRect& rect, const TPixelView& pixels, bool smooth) {
  // Also empty for a null image, which therefore needs no test of its own.
  const TRect covered = rect.Intersected(ClipRect());
  if (covered.IsEmpty() || pixels.Pixels.empty()) return;
  // Wraps the caller's pixels without a copy, so they must stay alive until the drawing ends.
  const QImage source(reinterpret_cast<const uchar*>(pixels.Pixels.data()), pixels.Size.Width,
                      pixels.Size.Height, QImage::Format_RGB32);
  {
    // The inner block closes this painter before the rows below are written directly.
    TPainter painter(*this, rect);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    painter.drawImage(ToQRect(rect), source);
  }
  if (pixels.Opaque || FImage.format() != QImage::Format_RGB32) return;
  // Qt copies the alpha along, and later trusts that it is full.
  for (int y = covered.Top; y < covered.Bottom; ++y) {
    auto* const row = reinterpret_cast<uint32_t*>(FImage.scanLine(y));
    // The covered area may include gaps between clip rectangles; alpha is already full there, so
    // the OR changes nothing.
    for (int x = covered.Left; x < covered.Right; ++x) row[x] |= 0xFF000000;
  }
}

void TCanvas::DrawTransparent(int x, int y, const TPixelView& pixels) {
  if (FImage.isNull() || pixels.Pixels.empty()) return;
  // Format_ARGB32 takes colours not multiplied by alpha, and the painter's default mode blends
  // them: alpha 128 covers about half.
  const QImage source(reinterpret_cast<const uchar*>(pixels.Pixels.data()), pixels.Size.Width,
                      pixels.Size.Height, QImage::Format_ARGB32);
  TPainter(*this, Bounds(x, y, pixels.Size.Width, pixels.Size.Height)).drawImage(x, y, source);
}

TRect TCanvas::ClipRect() const {
  if (!FClip) return FromQRect(FImage.rect());
  // Clips {0, 0, 10, 10} and {20, 0, 30, 10} give {0, 0, 30, 10}, gap included. An empty list
  // gives an empty rectangle, unlike no list, which means the whole image.
  TRect around;
  for (const TRect& rect : *FClip) around = around.United(rect);
  return around.Intersected(FromQRect(FImage.rect()));
}

bool TCanvas::IsClippedAway(int x, int y) const {
  // An empty list clips every pixel away.
  return FClip && std::ranges::none_of(*FClip, [&](const TRect& r) { return r.Contains({x, y}); });
}

void TClipScope::Intersect(const TRect& rect) {
  // Without a clip so far, the whole image is the start; further calls narrow the result of the
  // earlier ones.
  const QRegion now = ToQRegion(FCanvas.FClip.value_or(std::vector{FCanvas.ClipRect()}));
  FCanvas.FClip = FromQRegion(now.intersected(ToQRect(rect)));
}

void TClipScope::Exclude(const TRect& rect) {
  const QRegion now = ToQRegion(FCanvas.FClip.value_or(std::vector{FCanvas.ClipRect()}));
  FCanvas.FClip = FromQRegion(now.subtracted(ToQRect(rect)));
}

}  // namespace vidpack
