// Copying and scaling rectangles between frames.
#include <vidpack/foundation/MZVCustomBitmap.h>
#include <vidpack/platform/internal/Math.h>

#include <algorithm>

namespace vidpack {
namespace {

constexpr uint32_t kAlpha = 0xFF000000;
constexpr double kAveragingScale = 1.5;

// Source pixels of this colour, whatever their alpha, are not copied.
struct TColorKey {
  bool IsOn;
  uint32_t Pixel;

  bool Hides(uint32_t pixel) const { return IsOn && (pixel | kAlpha) == Pixel; }
};

// Each channel (a + b) / 2, with no carry between channels.
uint32_t Average(uint32_t a, uint32_t b) {
  return ((a & b) + (((a ^ b) & 0xFEFEFEFE) >> 1)) | kAlpha;
}

void CopyRows(TZVMCustomBitmap& target, const TRect& to, const TZVMCustomBitmap& source,
              const TRect& from, TColorKey key) {
  for (int y = 0; y < to.Height(); ++y) {
    const auto in = source.ScanLine(from.Top + y).subspan(from.Left, from.Width());
    const auto out = target.ScanLine(to.Top + y).subspan(to.Left);
    if (!key.IsOn) {
      std::ranges::copy(in, out.begin());
      continue;
    }
    for (size_t x = 0; x < in.size(); ++x) {
      if (!key.Hides(in[x])) out[x] = in[x];
    }
  }
}

void ScaleRows(TZVMCustomBitmap& target, const TRect& to, const TZVMCustomBitmap& source,
               const TRect& from, TColorKey key) {
  const double scaleX = static_cast<double>(from.Width()) / to.Width();
  const double scaleY = static_cast<double>(from.Height()) / to.Height();
  const bool averages = scaleX >= kAveragingScale && scaleY >= 1;
  const int lastColumn = source.Width() - 1;

  thread_local std::vector<int> table;
  table.resize(to.Width());
  const std::span<int> columns = table;
  for (int x = 0; x < to.Width(); ++x) {
    columns[x] = std::min(RoundHalfEven(from.Left + x * scaleX), lastColumn);
  }
  for (int y = 0; y < to.Height(); ++y) {
    const auto in =
        source.ScanLine(std::min(from.Top + RoundHalfEven(y * scaleY), source.Height() - 1));
    const auto out = target.ScanLine(to.Top + y).subspan(to.Left);
    for (size_t x = 0; x < columns.size(); ++x) {
      const uint32_t pixel = in[columns[x]];
      if (key.Hides(pixel)) continue;
      out[x] = averages ? Average(pixel, in[std::min(columns[x] + 1, lastColumn)]) : pixel;
    }
  }
}

}  // namespace

void TZVMCustomBitmap::CopyRect(const TRect& dest, const TZVMCustomBitmap& source,
                                const TRect& sourceRect, bool isTransparentColor,
                                TColor ignoreColor) {
  // A copy, so the source may be this very image.
  const TZVMCustomBitmap picture = source.Settled();
  const TRect to = dest.Intersected(ClientRect());
  const TRect from = sourceRect.Intersected(picture.ClientRect());
  if (to.IsEmpty() || from.IsEmpty()) return;

  const bool sameSize = to.Size() == from.Size();
  if (to == ClientRect() && !isTransparentColor) {
    if (sameSize && from == picture.ClientRect()) return AssignZVMBitmap(picture);
    Overwrite(FWidth, FHeight);
  }
  const TColorKey key = {isTransparentColor, ColorToPixel(ignoreColor)};
  (sameSize ? CopyRows : ScaleRows)(*this, to, picture, from, key);
}

void TZVMCustomBitmap::Draw(int x, int y, const TZVMCustomBitmap& source, bool isTransparentColor,
                            TColor ignoreColor) {
  if (x >= FWidth || y >= FHeight) return;  // also keeps the sums below in range
  const TRect to = Bounds(x, y, source.Width(), source.Height()).Intersected(ClientRect());
  if (!to.IsEmpty()) CopyRect(to, source, to.Moved(-x, -y), isTransparentColor, ignoreColor);
}

void TZVMCustomBitmap::StretchDraw(const TRect& rect, const TZVMCustomBitmap& source,
                                   bool isTransparentColor, TColor ignoreColor) {
  CopyRect(rect, source, source.ClientRect(), isTransparentColor, ignoreColor);
}

}  // namespace vidpack
