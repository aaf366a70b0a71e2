// Frames from raw device-independent bitmaps, and to and from BMP files.
#include <vidpack/foundation/MZVCustomBitmap.h>
#include <vidpack/foundation/MZVType.h>
#include <vidpack/foundation/Mzvstr.h>
#include <vidpack/foundation/internal/MZVPixelRows.h>

#include <cstdlib>

namespace vidpack {
namespace {

constexpr uint16_t kSignature = 0x4D42;  // "BM"
constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kInfoHeaderV5Size = 124;
constexpr uint32_t kUncompressed = 0;
constexpr uint32_t kBitFields = 3;
constexpr int32_t kPixelsPerMetre = 3780;  // 96 an inch
constexpr uint32_t kChannelMasks[] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};

void WriteBMP(const TZVMCustomBitmap& image, int bitsPerPixel, TStream& stream) {
  const bool hasAlpha = bitsPerPixel == 32;
  const uint32_t infoSize = hasAlpha ? kInfoHeaderV5Size : kInfoHeaderSize;
  const uint32_t pixelOffset = kFileHeaderSize + infoSize;
  TBytes row(DIBRowSize(bitsPerPixel, image.Width()));
  const auto imageSize = static_cast<uint32_t>(row.size() * image.Height());
  const int32_t resolution = hasAlpha ? 0 : kPixelsPerMetre;

  TBytes head;
  TByteWriter writer(head);
  writer.Write<uint16_t>(kSignature).Write<uint32_t>(pixelOffset + imageSize).WriteZeros(4);
  writer.Write<uint32_t>(pixelOffset).Write<uint32_t>(infoSize);
  writer.Write<int32_t>(image.Width()).Write<int32_t>(image.Height());
  writer.Write<uint16_t>(1).Write<uint16_t>(bitsPerPixel);
  writer.Write<uint32_t>(hasAlpha ? kBitFields : kUncompressed).Write<uint32_t>(imageSize);
  writer.Write<int32_t>(resolution).Write<int32_t>(resolution).WriteZeros(8);
  if (hasAlpha) {
    for (const uint32_t mask : kChannelMasks) writer.Write<uint32_t>(mask);
  }
  head.resize(pixelOffset);
  stream.WriteBuffer(head);

  for (int y = image.Height() - 1; y >= 0; --y) {
    PackRow(bitsPerPixel, image.ScanLine(y), row);
    stream.WriteBuffer(row);
  }
}

}  // namespace

bool TZVMCustomBitmap::AssignFromDIB(int bitsPerPixel, int width, int height, TByteView dib,
                                     bool invertHeight, bool invertColor) {
  if (!IsValidSize(width, height)) return false;
  const bool isKnownDepth =
      bitsPerPixel == 15 || bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32;
  if (!isKnownDepth || width == 0 || height == 0) {
    Resize(width, height);
    return true;
  }
  const size_t rowSize = DIBRowSize(bitsPerPixel, width);
  // The last row may come without its padding.
  if (dib.size() < rowSize * (height - 1) + (bitsPerPixel + 1) / 8 * size_t(width)) return false;

  Overwrite(width, height);
  for (int y = 0; y < height; ++y) {
    const std::span<uint32_t> row = ScanLine(invertHeight ? height - 1 - y : y);
    UnpackRow(bitsPerPixel, dib.subspan(y * rowSize), row);
    if (!invertColor) continue;
    for (uint32_t& pixel : row) pixel = (pixel & 0xFF00FF00) | std::rotl(pixel & 0x00FF00FF, 16);
  }
  return true;
}

void TZVMCustomBitmap::SetDIB24(TByteView dib) {
  if (dib.size() < 3 * ConstData().size()) throw EZVMediaError(mzvmsgErrorWrongParameters);
  UnpackRow(24, dib, Overwrite(FWidth, FHeight));
}

TBytes TZVMCustomBitmap::GetDIB24() const {
  TBytes dib(3 * ConstData().size());
  PackRow(24, ConstData(), dib);
  return dib;
}

void TZVMCustomBitmap::SaveToStream(TStream& stream) const { WriteBMP(*this, 24, stream); }

void TZVMCustomBitmap::SaveToStream32bit(TStream& stream) const { WriteBMP(*this, 32, stream); }

void TZVMCustomBitmap::SaveToFile(const std::string& fileName, TZVMTypeBitmap type) const {
  TFileStream file(fileName, fmCreate);
  WriteBMP(*this, type == zvmtb32 ? 32 : 24, file);
}

void TZVMCustomBitmap::LoadFromStream(TStream& stream) {
  const int64_t start = stream.Position();
  const TBytes head = stream.ReadBytes(kFileHeaderSize + kInfoHeaderSize);
  TByteReader reader(head);
  const auto signature = reader.Read<uint16_t>();
  reader.Skip(8);
  const auto pixelOffset = reader.Read<uint32_t>();
  const auto infoSize = reader.Read<uint32_t>();
  const auto width = reader.Read<int32_t>();
  const int64_t signedHeight = reader.Read<int32_t>();  // negative: the rows are top-down
  reader.Skip(2);
  const auto bitsPerPixel = reader.Read<uint16_t>();
  const auto compression = reader.Read<uint32_t>();

  const int64_t height = std::abs(signedHeight);
  const int64_t rowSize = DIBRowSize(bitsPerPixel, width);
  const bool isReadable =
      signature == kSignature && (infoSize == kInfoHeaderSize || infoSize == kInfoHeaderV5Size) &&
      (bitsPerPixel == 24 || bitsPerPixel == 32) &&
      (compression == kUncompressed || compression == kBitFields) && IsValidSize(width, height) &&
      pixelOffset + rowSize * height <= stream.Size() - start;
  if (!isReadable) throw EStreamError("Bitmap image is not valid");

  stream.SetPosition(start + pixelOffset);
  TZVMCustomBitmap loaded;
  loaded.Overwrite(width, static_cast<int>(height));
  TBytes bytes(loaded.IsEmpty() ? 0 : rowSize);
  for (int y = 0; y < height && width > 0; ++y) {
    stream.ReadBuffer(bytes);
    const std::span<uint32_t> row = loaded.ScanLine(signedHeight < 0 ? y : loaded.Height() - 1 - y);
    UnpackRow(bitsPerPixel, bytes, row);
    for (uint32_t& pixel : row) pixel &= 0x00FFFFFF;
  }
  TakeSize(loaded.FWidth, loaded.FHeight);
  FPixels = std::move(loaded.FPixels);
  Modified = false;
}

void TZVMCustomBitmap::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead);
  LoadFromStream(file);
}

}  // namespace vidpack
