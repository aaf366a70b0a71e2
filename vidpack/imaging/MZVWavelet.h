// The library's own lossy codec, HWL, as one object that keeps its working memory from frame to
// frame. For video, Encode and Decode are all that is needed.
#pragma once

#include <vidpack/foundation/MZVBitmap.h>
#include <vidpack/imaging/HWLStream.h>
#include <vidpack/platform/Export.h>

namespace vidpack {

// One thread at a time. Decoded pixels have alpha 0.
class VIDPACK_EXPORT TWavelet : public TObject {
 public:
  // Larger pictures are refused by their header, as is any side above kMaxWaveletSide.
  int64_t MaxPixels = kMaxDecodedPixels;

  // --- Frames

  // SetSourceImage, SetCompressionQuality and WriteHWLToStream.
  bool Encode(TStream& stream, const TZVMBitmap& frame, int quality);
  // Its reverse: the column and row that SetSourceImage added are taken off again. False leaves
  // the frame as it was; bad bytes never throw.
  bool Decode(TByteView bytes, TZVMBitmap& frame);

  // --- Settings. A decode leaves those of SetBest.

  void SetDefault();
  void SetBest();
  // Limited to 0..111.
  void SetCompressionQuality(int quality);
  // 100 less the threshold, which is not the quality that was set.
  int GetCompressionQuality() const { return 100 - FSettings.Threshold; }

  // --- Streams

  // Repeats the last column and row: the transform drops those of an odd size.
  void SetSourceImage(const TZVMBitmap& image);
  void SetSourceImage(const TBitmap& image) { SetSourceImage(TZVMBitmap(image)); }
  // False, with nothing written, unless both sides are 2 to 3000 and settings were made.
  bool WriteHWLToStream(TStream& stream);
  // False leaves the last picture.
  bool ReadHWLFromStream(TStream& stream);

  // The decoded picture at its coded size. The frame follows every later decode.
  TZVMBitmap& GetBitmapHWL() { return FDecoded; }
  // A pf32bit copy of it.
  TBitmap BitmapHWL() const;

  // --- Files. One that cannot be opened throws EStreamError.

  // Only the first call loads. Follow it with ReCalcHWL and SaveHWL.
  void LoadFileBMP(const std::string& fileName);
  bool OpenHWL(const std::string& fileName);
  // Writes what the last ReCalcHWL made; false when there is nothing.
  bool SaveHWL(const std::string& fileName) const;

  // --- The single steps

  // Takes the source picture in, as grey when all its pixels are, and calls SetDefault.
  void ReLoad();
  // Gives the decoded picture the current size. True when both sides are 2 to 1024.
  bool ReLoadHWL();
  // Codes the picture that was taken in or decoded, with the current settings.
  bool ReCalcHWL();
  // Rebuilds the decoded picture from what ReCalcHWL made.
  void copyBitmap();

 private:
  struct TSettings {
    int Depth = 0;
    int Threshold = 0;
    std::array<int, 3> Bits{};
  };

  void TakeSize(TSize size);
  void TakeSourcePixels();
  void TakeCodedImage();
  void FinishDecode();

  TSettings FSettings;
  int FMaxDepth = 0;
  TSize FSize = {1, 1};
  int FBpp = kHWLColor;
  bool FLoadedBMP = false;

  TZVMBitmap FSource;
  THWLPlanes FPicture;  // red, green and blue, or grey
  THWLPlanes FCoefficients;
  THWLImage FCoded;
  TZVMBitmap FDecoded;
};

}  // namespace vidpack
