// The pixels of a frame and what can be done to them. Code passes TZVMBitmap (MZVBitmap.h), which
// adds the exchange with a platform bitmap.
#pragma once

#include <vidpack/foundation/MZVPixelBuffer.h>
#include <vidpack/platform/Color.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/Geometry.h>
#include <vidpack/platform/Streams.h>

#include <memory>

namespace vidpack {

class TFrameSmoother;

enum TZVMTypeBitmap : uint8_t { zvmtb24, zvmtb32 };

// The bytes in one row of a device-independent bitmap, which is padded to a multiple of four.
constexpr int64_t DIBRowSize(int bitsPerPixel, int width) {
  return (int64_t{width} * (bitsPerPixel == 15 ? 16 : bitsPerPixel) + 31) / 32 * 4;
}

// Pixels are 0xAARRGGBB, in rows from the top, without padding; what shows a frame ignores alpha.
//
// A copy shares the pixels until one side writes, so it costs the same at any size. One object is
// used by one thread at a time; hand other threads a copy.
class VIDPACK_EXPORT TZVMCustomBitmap : public TObject {
 public:
  TZVMCustomBitmap();
  // All pixels 0.
  TZVMCustomBitmap(int width, int height);
  TZVMCustomBitmap(const TZVMCustomBitmap& source);
  TZVMCustomBitmap(TZVMCustomBitmap&& source) noexcept;
  // A plain copy that stamps the frame, also with smoothing on: only Assign blends. Moving leaves
  // the source empty.
  TZVMCustomBitmap& operator=(const TZVMCustomBitmap& source);
  TZVMCustomBitmap& operator=(TZVMCustomBitmap&& source);  // NOLINT(bugprone-exception-escape)
  ~TZVMCustomBitmap() override;

  // --- Size

  // No negative side, and less than 2 GiB of pixels. Any other size throws EZVMediaError.
  static constexpr bool IsValidSize(int64_t width, int64_t height) {
    constexpr int64_t kLimit = int64_t{1} << 29;
    return width >= 0 && height >= 0 && width < kLimit && height < kLimit &&
           width * height < kLimit;
  }

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  int BytesPerLine() const { return 4 * FWidth; }
  int GetLength() const { return FWidth * FHeight; }
  int GetSize() const { return 4 * GetLength(); }
  TRect ClientRect() const { return {0, 0, FWidth, FHeight}; }
  bool IsEmpty() const { return FWidth == 0 || FHeight == 0; }

  // The pixels keep their place in the array, not in the picture; new ones are 0.
  void SetSize(int width, int height);
  void SetWidth(int value) { Resize(value, FHeight); }
  void SetHeight(int value) { Resize(FWidth, value); }

  // --- Pixels. A span is good until the image is next copied, assigned or resized.

  std::span<const uint32_t> ConstData() const { return FPixels.Pixels(); }
  std::span<const uint32_t> Data() const { return ConstData(); }
  // For writing: shared pixels are copied first. To read a mutable image use ConstData.
  std::span<uint32_t> Data();
  // For writing every pixel of a new picture: nothing is copied, and the content is undefined.
  std::span<uint32_t> Overwrite(int width, int height);

  // Whether every pixel is known to have full alpha, which spares what shows the frame a pass over
  // it. A writer that has set every alpha to 255 says so with SetOpaque; copies keep it, and any
  // later write or resize forgets it.
  bool IsOpaque() const { return FOpaque; }
  void SetOpaque() { FOpaque = true; }

  // Row y; throws EListError outside the image.
  std::span<const uint32_t> ScanLine(int y) const;
  std::span<uint32_t> ScanLine(int y);

  // Opaque white.
  void Reset() { FillData(255); }
  // Sets every byte.
  void FillData(uint8_t value);
  // Sets `count` bytes from pixel `index` on.
  void FillCharEx(int index, int count, uint8_t value);
  // Opaque; clNone gives pixels of 0.
  void FillRect(const TRect& rect, TColor color);
  // An outline one pixel wide, whose edges are moved into the image where they lie outside.
  void Rectangle(int left, int top, int right, int bottom, TColor color);
  void Grayscale();

  // --- Copying

  // Takes size and pixels, through the smoothing when that is on, and stamps the frame.
  void Assign(const TZVMCustomBitmap& source) { AssignZVMBitmap(source); }
  void AssignZVMBitmap(const TZVMCustomBitmap& source);

  // Clips each rectangle to its image, then scales what is left of `sourceRect` into what is left
  // of `dest`. With `isTransparentColor`, source pixels of `ignoreColor` are left out.
  void CopyRect(const TRect& dest, const TZVMCustomBitmap& source, const TRect& sourceRect,
                bool isTransparentColor = false, TColor ignoreColor = clNone);
  // Unscaled; what lies outside is cropped.
  void Draw(int x, int y, const TZVMCustomBitmap& source, bool isTransparentColor = false,
            TColor ignoreColor = clNone);
  void StretchDraw(const TRect& rect, const TZVMCustomBitmap& source,
                   bool isTransparentColor = false, TColor ignoreColor = clNone);

  // Takes pixels already in this layout, such as ones that a decoder lends, without a copy.
  // `pixels` holds width × height of them.
  void Adopt(int width, int height, TPixelBuffer pixels);

  // Rows of DIBRowSize bytes, of 15 (5-5-5), 16 (5-6-5), 24 or 32 bits a pixel; any other depth
  // only sets the size. `invertHeight` reads bottom-up rows, `invertColor` swaps red and blue.
  // False, with the image unchanged, when `dib` is too short.
  bool AssignFromDIB(int bitsPerPixel, int width, int height, TByteView dib, bool invertHeight,
                     bool invertColor);
  // Blue, green and red of each pixel, without padding. Too few bytes throw EZVMediaError.
  void SetDIB24(TByteView dib);
  TBytes GetDIB24() const;

  // --- BMP files. A damaged one throws EStreamError and leaves the image unchanged.

  void SaveToStream(TStream& stream) const;
  void SaveToStream32bit(TStream& stream) const;
  void SaveToFile(const std::string& fileName, TZVMTypeBitmap type = zvmtb24) const;
  // 24 or 32 bits a pixel, from the stream's position. Alpha becomes 0.
  void LoadFromStream(TStream& stream);
  void LoadFromFile(const std::string& fileName);

  // --- Smoothing: each frame given to Assign is averaged with up to two before it, which calms the
  // noise of a still scene. A pause of over 100 ms, or a change in over a tenth of it, starts anew.
  // The draw stages own the frames that smooth.

  bool SmoothImage() const { return FSmoother != nullptr; }
  void SetSmoothImage(bool value);
  void ClearSmoothImage();
  // The frames in the average, 0 to 3.
  int SmoothCount() const;

  // --- Which copy is newer, and the stamp

  bool Modified = false;      // the platform mirror; set it after drawing on that
  bool ModifiedData = false;  // the pixels; every write sets it
  void ResetModify() { Modified = ModifiedData = false; }

  int64_t LastUpdateTickCount = 0;
  int UpdateIndex = 0;  // goes back to 0 after 0x7FFFFFFE
  void UpdateInfo();

  // Brings the older of pixels and mirror up to date.
  virtual void Update() { ResetModify(); }
  virtual void UpdateData() { UpdateInfo(); }
  virtual void UpdateBitmap() { UpdateInfo(); }

  // --- Inert: a frame needs no lock (see above), so these do nothing.
  void Lock() {}
  void Unlock() {}

 protected:
  // The picture as Update would leave it.
  virtual TZVMCustomBitmap Settled() const { return *this; }

 private:
  void Resize(int width, int height);
  void TakeSize(int width, int height);
  void UpdateSmoothImage(const TZVMCustomBitmap& frame);
  void CopyPicture(const TZVMCustomBitmap& source, bool smooth);

  int FWidth = 0;
  int FHeight = 0;
  bool FOpaque = false;
  TPixelBuffer FPixels;
  std::unique_ptr<TFrameSmoother> FSmoother;
};

}  // namespace vidpack
