/*
 * Codes pictures to bytes and back by image type, and makes and applies the differences between
 * two frames. MakeDifference halves each colour's change so that it fits a byte, and ApplyBlock
 * doubles it again on top of the reference. A picture that cannot be coded comes out as an empty
 * result.
 */
#include <vidpack/streaming/internal/MZVImageCoders.h>

namespace vidpack {
namespace {

// Applies `combine` to the blue, green and red of two rows; the result is opaque.
template <class TCombine>
void CombineRows(std::span<uint32_t> result, const uint32_t* first, const uint32_t* second,
                 TCombine combine) {
  for (size_t x = 0; x < result.size(); ++x) {
    uint32_t pixel = 0xFF000000;
    for (const int shift : {0, 8, 16}) {
      pixel |=
          combine(static_cast<uint8_t>(first[x] >> shift), static_cast<uint8_t>(second[x] >> shift))
          << shift;
    }
    // Written only after both inputs are read, since ApplyBlock passes the same row as the first
    // input and as the result.
    result[x] = pixel;
  }
}

void LoadBMP(TByteView image, TZVMBitmap& picture) {
  try {
    TMemoryStream stream(image);
    picture.LoadFromStream(stream);
  } catch (const Exception&) {
    // The picture stays empty.
  }
}

}  // namespace

TZVImageCoders::TZVImageCoders() { FJpeg.MaxPixels = FWavelet.MaxPixels = kMaxUntrustedPixels; }

TBytes TZVImageCoders::Encode(uint8_t imageType, const TZVMBitmap& picture, int quality) {
  TMemoryStream image;
  bool isCoded = true;
  if (imageType == kImageJPEG) {
    isCoded = FJpeg.SaveToStream(image, picture, quality);
  } else if (imageType == kImageHWL) {
    isCoded = FWavelet.Encode(image, picture, quality);
  } else if (imageType == kImagePNG) {
    // Quality 1 to 100 becomes a level of 0 to 9: 1 gives 0, 50 gives 4 and 100 gives 9.
    isCoded = SavePNG(image, picture, (std::clamp(quality, 1, 100) - 1) / 10);
  } else {
    // Any other type is written as BMP, whereas Decode leaves the picture empty for a type it does
    // not know.
    picture.SaveToStream(image);
  }
  return isCoded ? std::move(image.Memory()) : TBytes();
}

TZVMBitmap TZVImageCoders::Decode(uint8_t imageType, TByteView image) {
  TZVMBitmap picture;
  if (imageType == kImageJPEG) FJpeg.LoadFromMemory(image, &picture);
  if (imageType == kImageHWL) FWavelet.Decode(image, picture);
  if (imageType == kImageBMP) LoadBMP(image, picture);
  if (imageType == kImagePNG) LoadPNG(image, picture, kMaxUntrustedPixels);
  return picture;
}

TZVMBitmap MakeDifference(const TZVMBitmap& picture, const TZVMBitmap& reference,
                          const TRect& rect) {
  TZVMBitmap difference;
  difference.Overwrite(rect.Width(), rect.Height());
  for (int y = rect.Top; y < rect.Bottom; ++y) {
    // The rectangle must lie inside both pictures, because it is not cut here. A change from 100
    // to 200 is stored as (200 - 100 + 255) / 2 = 177, and ApplyBlock turns that into 100 + 354 -
    // 255 = 199.
    CombineRows(difference.ScanLine(y - rect.Top), &picture.ScanLine(y)[rect.Left],
                &reference.ScanLine(y)[rect.Left],
                [](int now, int before) { return (now - before + 255) / 2; });
  }
  return difference;
}

void ApplyBlock(TZVMBitmap& reference, const TZVFrameBlock& block, const TZVMBitmap& decoded) {
  // The block is cut to what both the reference and the decoded picture cover, so a decoded
  // picture smaller than its block changes only that part.
  const TRect rect = block.Rect.Intersected(reference.ClientRect())
                         .Intersected(decoded.ClientRect().Moved(block.Rect.Left, block.Rect.Top));
  for (int y = rect.Top; y < rect.Bottom; ++y) {
    const std::span<uint32_t> row = reference.ScanLine(y).subspan(rect.Left, rect.Width());
    const uint32_t* source = decoded.ScanLine(y - rect.Top).data();
    if (block.Diff == 0) {
      std::copy_n(source, row.size(), row.begin());
    } else {
      CombineRows(row, row.data(), source,
                  [](int before, int half) { return std::clamp(before + 2 * half - 255, 0, 255); });
    }
  }
}

}  // namespace vidpack
