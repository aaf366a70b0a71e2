#include <vidpack/foundation/MZVBitmapVcl.h>
#include <vidpack/foundation/internal/MZVPixelRows.h>

namespace vidpack {
namespace {

int BitsPerPixel(const TBitmap& bitmap) {
  constexpr int kBits[] = {8, 24, 32};
  return kBits[bitmap.PixelFormat()];
}

}  // namespace

TZVMBitmapVcl::TZVMBitmapVcl(const TBitmap& source) {
  AssignBitmap(source);
  ResetModify();
}

TZVMBitmapVcl& TZVMBitmapVcl::operator=(const TZVMBitmapVcl& source) {
  TZVMCustomBitmap::operator=(source);
  return *this;
}

TZVMBitmapVcl& TZVMBitmapVcl::operator=(TZVMBitmapVcl&& source) {
  TZVMCustomBitmap::operator=(std::move(source));
  return *this;
}

TBitmap& TZVMBitmapVcl::GetBitmap() {
  if (!FBitmap) {
    FBitmap = std::make_unique<TBitmap>(0, 0, pf24bit);
    Modified = false;
    ModifiedData = true;
  }
  Update();
  return *FBitmap;
}

void TZVMBitmapVcl::AssignBitmap(const TBitmap& source, bool invert, bool /*invertColor*/) {
  invert = invert && source.PixelFormat() != pf32bit;
  Overwrite(source.Width(), source.Height());
  for (int y = 0; y < Height(); ++y) {
    UnpackRow(BitsPerPixel(source), source.ScanLine(invert ? Height() - 1 - y : y), ScanLine(y));
  }
}

void TZVMBitmapVcl::AssignGraphic(const QImage& source, bool invert, bool invertColor) {
  AssignBitmap(TBitmap(source), invert, invertColor);
}

void TZVMBitmapVcl::AssignTo(TBitmap& dest) const {
  if (dest.PixelFormat() == pf8bit) dest.SetPixelFormat(pf24bit);
  dest.SetSize(Width(), Height());
  for (int y = 0; y < Height(); ++y) PackRow(BitsPerPixel(dest), ScanLine(y), dest.ScanLine(y));
}

void TZVMBitmapVcl::Draw(int x, int y, const TBitmap& source, bool isTransparentColor,
                         TColor ignoreColor) {
  Draw(x, y, TZVMBitmapVcl(source), isTransparentColor, ignoreColor);
}

void TZVMBitmapVcl::Draw(int x, int y, const QImage& source, bool isTransparentColor,
                         TColor ignoreColor) {
  Draw(x, y, TBitmap(source), isTransparentColor, ignoreColor);
}

void TZVMBitmapVcl::StretchDraw(const TRect& rect, const TBitmap& source, bool isTransparentColor,
                                TColor ignoreColor) {
  StretchDraw(rect, TZVMBitmapVcl(source), isTransparentColor, ignoreColor);
}

void TZVMBitmapVcl::Update() {
  if (FBitmap && Modified) {
    AssignBitmap(*FBitmap);
  } else if (FBitmap && ModifiedData) {
    AssignTo(*FBitmap);
  }
  ResetModify();
}

void TZVMBitmapVcl::UpdateData() {
  if (!FBitmap) return;
  AssignBitmap(*FBitmap);
  ResetModify();
}

TZVMCustomBitmap TZVMBitmapVcl::Settled() const {
  return FBitmap && Modified ? TZVMBitmapVcl(*FBitmap) : *this;
}

}  // namespace vidpack
