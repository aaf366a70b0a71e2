/*
 * Keeps a bitmap's pixels in a QImage whose format follows the bitmap's pixel format. The size is
 * stored apart, since a QImage is null while one side is 0. Resizing builds a new image and copies
 * the rows that fit. The canvas stays bound to one QImage object for life, so the contents of that
 * object are replaced but the object itself is not.
 */
#include <vidpack/platform/Errors.h>
#include <vidpack/platform/Graphics.h>

#include <QImage>
#include <cstring>

namespace vidpack {
namespace {

// Both tables are indexed by TPixelFormat and must keep its order.
constexpr QImage::Format kImageFormats[] = {QImage::Format_Grayscale8, QImage::Format_BGR888,
                                            QImage::Format_RGB32};
constexpr size_t kBytesPerPixel[] = {1, 3, 4};

}  // namespace

TBitmap::TBitmap() : FImage(std::make_unique<QImage>()) {}

TBitmap::TBitmap(int width, int height, TPixelFormat format) : TBitmap() {
  FFormat = format;
  SetSize(width, height);
}

TBitmap::TBitmap(const QImage& image) : TBitmap() {
  // Pictures already in the grey or 24-bit format keep it; others become pf32bit.
  for (const TPixelFormat format : {pf8bit, pf24bit}) {
    if (image.format() == kImageFormats[format]) FFormat = format;
  }
  *FImage = image.convertToFormat(kImageFormats[FFormat]);
  FSize = {FImage->width(), FImage->height()};
}

TBitmap::TBitmap(const TBitmap& other) : TBitmap() { *this = other; }

TBitmap& TBitmap::operator=(const TBitmap& other) {
  *FImage = *other.FImage;
  // The canvas is not copied: the target keeps its own pen, brush, font and clipping.
  FSize = other.FSize;
  FFormat = other.FFormat;
  return *this;
}

TBitmap::~TBitmap() = default;

void TBitmap::SetSize(int width, int height) {
  const TSize size = {std::max(width, 0), std::max(height, 0)};
  if (size == FSize) return;
  QImage resized(size.Width, size.Height, kImageFormats[FFormat]);
  if (resized.isNull() && size.Width > 0 && size.Height > 0) throw EOutOfResources("Out of memory");
  resized.fill(Qt::white);
  // Only pixels are counted, not row padding: 5 kept columns of pf24bit are 15 bytes.
  const size_t keptBytes = std::min(resized.width(), FImage->width()) * kBytesPerPixel[FFormat];
  for (int y = 0; y < std::min(resized.height(), FImage->height()); ++y) {
    std::memcpy(resized.scanLine(y), FImage->constScanLine(y), keptBytes);
  }
  *FImage = std::move(resized);
  FSize = size;
}

void TBitmap::SetPixelFormat(TPixelFormat value) {
  FImage->convertTo(kImageFormats[value]);
  FFormat = value;
}

std::span<uint8_t> TBitmap::ScanLine(int y) {
  CheckIndex(y, Height());
  // scanLine first splits off pixels shared with a copy; constScanLine does not.
  return {FImage->scanLine(y), FImage->width() * kBytesPerPixel[FFormat]};
}

std::span<const uint8_t> TBitmap::ScanLine(int y) const {
  CheckIndex(y, Height());
  return {FImage->constScanLine(y), FImage->width() * kBytesPerPixel[FFormat]};
}

}  // namespace vidpack
