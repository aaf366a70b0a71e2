// Gives a frame a platform bitmap as its mirror, so that a host can draw on it with a canvas.
#pragma once

#include <vidpack/foundation/MZVCustomBitmap.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/Graphics.h>

namespace vidpack {

// The mirror is made when it is first asked for, and copies of the frame do not take it along.
// After drawing on it call UpdateData, or set Modified and leave that to the next Update.
class VIDPACK_EXPORT TZVMBitmapVcl : public TZVMCustomBitmap {
 public:
  using TZVMCustomBitmap::TZVMCustomBitmap;
  TZVMBitmapVcl() = default;
  explicit TZVMBitmapVcl(const TZVMCustomBitmap& source) : TZVMCustomBitmap(source) {}
  explicit TZVMBitmapVcl(const TBitmap& source);
  TZVMBitmapVcl(const TZVMBitmapVcl& source) : TZVMCustomBitmap(source) {}
  TZVMBitmapVcl(TZVMBitmapVcl&&) noexcept = default;
  TZVMBitmapVcl& operator=(const TZVMBitmapVcl& source);
  TZVMBitmapVcl& operator=(TZVMBitmapVcl&& source);

  // The 24-bit mirror, up to date.
  TBitmap& GetBitmap();

  // `invert` turns an 8- or 24-bit picture upside down. `invertColor` has no effect.
  void AssignBitmap(const TBitmap& source, bool invert = false, bool invertColor = false);
  void AssignGraphic(const QImage& source, bool invert = false, bool invertColor = false);
  // An 8-bit destination becomes 24-bit.
  void AssignTo(TBitmap& dest) const;

  using TZVMCustomBitmap::Assign;
  void Assign(const TBitmap& source) { AssignBitmap(source); }

  using TZVMCustomBitmap::Draw;
  void Draw(int x, int y, const TBitmap& source, bool isTransparentColor = false,
            TColor ignoreColor = clNone);
  void Draw(int x, int y, const QImage& source, bool isTransparentColor = false,
            TColor ignoreColor = clNone);
  using TZVMCustomBitmap::StretchDraw;
  void StretchDraw(const TRect& rect, const TBitmap& source, bool isTransparentColor = false,
                   TColor ignoreColor = clNone);

  void Update() override;
  // Takes the pixels from the mirror.
  void UpdateData() override;
  void UpdateBitmap() override { GetBitmap(); }

 protected:
  TZVMCustomBitmap Settled() const override;

 private:
  std::unique_ptr<TBitmap> FBitmap;
};

}  // namespace vidpack
