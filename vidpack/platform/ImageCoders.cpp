#include <vidpack/platform/internal/ImageCoders.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

namespace vidpack {
namespace {

constexpr const char* kFormatNames[] = {"jpeg", "png"};

// Qt takes 0 to 100 and makes zlib's level of it as value * 9 / 91.
int ToQtCompression(int level) { return (std::clamp(level, 0, 9) * 91 + 8) / 9; }

}  // namespace

bool DecodeImage(TByteView bytes, TImageFormat format, int64_t maxPixels,
                 const TPixelAllocator& allocate) {
  QByteArray data = QByteArray::fromRawData(AsText(bytes).data(), std::ssize(bytes));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, kFormatNames[format]);
  reader.setAutoDetectImageFormat(false);
  const QSize claimed = reader.size();
  if (claimed.isEmpty() || int64_t{claimed.width()} * claimed.height() > maxPixels) return false;

  // The decoders write a picture of their own format straight into an image of that size and
  // format, so a colour picture needs no image of Qt's own: a large one would be made and freed on
  // this thread for each picture.
  const std::span<uint32_t> pixels = allocate({claimed.width(), claimed.height()});
  Assert(std::ssize(pixels) == int64_t{claimed.width()} * claimed.height());
  uchar* const place = reinterpret_cast<uchar*>(pixels.data());
  QImage image(place, claimed.width(), claimed.height(), QImage::Format_RGB32);
  if (!reader.read(&image) || image.size() != claimed) return false;
  if (image.constBits() == place) return true;
  // Grey, palette, alpha or deep pictures come in an image of their own and are converted.
  const QImage converted = image.convertToFormat(QImage::Format_RGB32);
  if (converted.isNull()) return false;
  Assert(std::ssize(pixels) * 4 == converted.sizeInBytes());
  std::memcpy(place, converted.constBits(), pixels.size_bytes());
  return true;
}

bool EncodeImage(std::span<const uint32_t> pixels, TSize size, TImageFormat format, int level,
                 TStream& stream) {
  if (size.Width <= 0 || size.Height <= 0) return false;
  Assert(std::ssize(pixels) >= int64_t{size.Width} * size.Height);
  const QImage image(reinterpret_cast<const uchar*>(pixels.data()), size.Width, size.Height,
                     QImage::Format_RGB32);
  QBuffer buffer;
  QImageWriter writer(&buffer, kFormatNames[format]);
  if (format == ifPNG) {
    writer.setCompression(ToQtCompression(level));
  } else {
    writer.setQuality(std::clamp(level, 1, 100));
  }
  if (!writer.write(image)) return false;
  const QByteArray& data = buffer.data();
  stream.WriteBuffer(AsBytes({data.constData(), static_cast<size_t>(data.size())}));
  return true;
}

}  // namespace vidpack
