#include <vidpack/foundation/MZVCustomBitmap.h>
#include <vidpack/foundation/MZVType.h>
#include <vidpack/foundation/MZVUtils.h>
#include <vidpack/foundation/Mzvstr.h>
#include <vidpack/foundation/internal/MZVFrameSmoother.h>

#include <algorithm>
#include <utility>

namespace vidpack {
namespace {

size_t PixelCount(int width, int height) {
  if (!TZVMCustomBitmap::IsValidSize(width, height))
    throw EZVMediaError(mzvmsgErrorWrongParameters);
  return static_cast<size_t>(width) * height;
}

}  // namespace

TZVMCustomBitmap::TZVMCustomBitmap() : LastUpdateTickCount(ZVMGetTickCount()) {}

TZVMCustomBitmap::TZVMCustomBitmap(int width, int height) { Resize(width, height); }

TZVMCustomBitmap::TZVMCustomBitmap(const TZVMCustomBitmap& source) : TObject(source) {
  AssignZVMBitmap(source);
  ResetModify();
}

TZVMCustomBitmap::TZVMCustomBitmap(TZVMCustomBitmap&& source) noexcept
    : Modified(source.Modified),
      ModifiedData(source.ModifiedData),
      LastUpdateTickCount(source.LastUpdateTickCount),
      UpdateIndex(source.UpdateIndex),
      FWidth(std::exchange(source.FWidth, 0)),
      FHeight(std::exchange(source.FHeight, 0)),
      FOpaque(std::exchange(source.FOpaque, false)),
      FPixels(std::move(source.FPixels)),
      FSmoother(std::move(source.FSmoother)) {}

TZVMCustomBitmap& TZVMCustomBitmap::operator=(const TZVMCustomBitmap& source) {
  CopyPicture(source, false);
  return *this;
}

// NOLINTNEXTLINE(bugprone-exception-escape): emptying the source may allocate
TZVMCustomBitmap& TZVMCustomBitmap::operator=(TZVMCustomBitmap&& source) {
  CopyPicture(source, false);
  if (&source != this) source.SetSize(0, 0);
  return *this;
}

TZVMCustomBitmap::~TZVMCustomBitmap() = default;

void TZVMCustomBitmap::SetSize(int width, int height) {
  if (width != FWidth || height != FHeight) Resize(width, height);
}

void TZVMCustomBitmap::Resize(int width, int height) {
  if (const size_t count = PixelCount(width, height); count != ConstData().size()) {
    TPixelBuffer resized(count);
    const auto kept = ConstData().first(std::min(count, ConstData().size()));
    std::fill(std::ranges::copy(kept, resized.Pixels().begin()).out, resized.Pixels().end(), 0);
    FPixels = std::move(resized);
  }
  TakeSize(width, height);
}

void TZVMCustomBitmap::TakeSize(int width, int height) {
  if (width * height != GetLength()) ClearSmoothImage();
  FWidth = width;
  FHeight = height;
  FOpaque = false;
  ModifiedData = true;
}

std::span<uint32_t> TZVMCustomBitmap::Data() {
  if (FPixels.IsShared()) {
    TPixelBuffer own(ConstData().size());
    std::ranges::copy(ConstData(), own.Pixels().begin());
    FPixels = std::move(own);
  }
  FOpaque = false;
  ModifiedData = true;
  return FPixels.Pixels();
}

std::span<uint32_t> TZVMCustomBitmap::Overwrite(int width, int height) {
  const size_t count = PixelCount(width, height);
  if (FPixels.IsShared() || count != ConstData().size()) FPixels = TPixelBuffer(count);
  TakeSize(width, height);
  Modified = false;  // whatever was drawn on the mirror belongs to the old picture
  return FPixels.Pixels();
}

void TZVMCustomBitmap::Adopt(int width, int height, TPixelBuffer pixels) {
  Assert(pixels.Pixels().size() == PixelCount(width, height));
  FPixels = std::move(pixels);
  TakeSize(width, height);
  Modified = false;
}

std::span<const uint32_t> TZVMCustomBitmap::ScanLine(int y) const {
  CheckIndex(y, FHeight);
  return ConstData().subspan(static_cast<size_t>(y) * FWidth, FWidth);
}

std::span<uint32_t> TZVMCustomBitmap::ScanLine(int y) {
  CheckIndex(y, FHeight);
  return Data().subspan(static_cast<size_t>(y) * FWidth, FWidth);
}

void TZVMCustomBitmap::FillData(uint8_t value) {
  if (IsEmpty()) return;
  std::ranges::fill(Overwrite(FWidth, FHeight), value * 0x01010101U);
  ClearSmoothImage();
}

void TZVMCustomBitmap::FillCharEx(int index, int count, uint8_t value) {
  if (index < 0 || index >= GetLength() || count <= 0) return;
  const std::span<uint32_t> rest = Data().subspan(index);
  std::memset(rest.data(), value, std::min<size_t>(count, rest.size_bytes()));
  ClearSmoothImage();
}

void TZVMCustomBitmap::FillRect(const TRect& rect, TColor color) {
  const TRect inside = rect.Intersected(ClientRect());
  if (inside.IsEmpty()) return;
  if (inside == ClientRect()) Overwrite(FWidth, FHeight);
  const uint32_t pixel = color == clNone ? 0 : ColorToPixel(color);
  for (int y = inside.Top; y < inside.Bottom; ++y) {
    std::ranges::fill(ScanLine(y).subspan(inside.Left, inside.Width()), pixel);
  }
  if (inside.Width() == FWidth) ClearSmoothImage();
}

void TZVMCustomBitmap::Rectangle(int left, int top, int right, int bottom, TColor color) {
  if (IsEmpty()) return;
  left = std::clamp(left, 0, FWidth - 1);
  right = std::clamp(right, 1, FWidth) - 1;
  top = std::clamp(top, 0, FHeight - 1);
  bottom = std::clamp(bottom, 1, FHeight) - 1;
  const uint32_t pixel = ColorToPixel(color);
  const std::span<uint32_t> pixels = Data();
  for (int x = left; x <= right; ++x)
    pixels[top * FWidth + x] = pixels[bottom * FWidth + x] = pixel;
  for (int y = top; y <= bottom; ++y)
    pixels[y * FWidth + left] = pixels[y * FWidth + right] = pixel;
}

void TZVMCustomBitmap::Grayscale() {
  for (uint32_t& pixel : Data()) {
    const uint32_t grey = ((pixel & 0xFF) + (pixel >> 8 & 0xFF) + (pixel >> 16 & 0xFF)) / 3;
    pixel = (pixel & 0xFF000000) | grey * 0x010101;
  }
}

void TZVMCustomBitmap::AssignZVMBitmap(const TZVMCustomBitmap& source) {
  CopyPicture(source, true);
}

void TZVMCustomBitmap::CopyPicture(const TZVMCustomBitmap& source, bool smooth) {
  if (&source == this) return;
  TakeSize(source.FWidth, source.FHeight);
  Modified = false;
  if (smooth && FSmoother && !IsEmpty()) {
    UpdateSmoothImage(source);
  } else {
    FPixels = source.FPixels;
    FOpaque = source.FOpaque;
  }
  UpdateInfo();
}

void TZVMCustomBitmap::SetSmoothImage(bool value) {
  if (value != SmoothImage()) FSmoother = value ? std::make_unique<TFrameSmoother>() : nullptr;
}

void TZVMCustomBitmap::ClearSmoothImage() {
  if (FSmoother) FSmoother->Clear();
}

int TZVMCustomBitmap::SmoothCount() const { return FSmoother ? FSmoother->Count() : 0; }

void TZVMCustomBitmap::UpdateSmoothImage(const TZVMCustomBitmap& frame) {
  FPixels = FSmoother->Feed(frame.FPixels, FPixels);
}

void TZVMCustomBitmap::UpdateInfo() {
  LastUpdateTickCount = ZVMGetTickCount();
  UpdateIndex = UpdateIndex >= 0x7FFFFFFE ? 0 : UpdateIndex + 1;
}

}  // namespace vidpack
