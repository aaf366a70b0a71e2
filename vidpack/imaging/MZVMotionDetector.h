// Finds the rectangles in which a frame differs from the one before it.
//
// A colour test marks pixels; marked pixels are grouped into pieces, whose boxes are merged when
// they touch, dropped when tiny and grown when small. A region is still reported for one frame
// after its change has stopped.
#pragma once

#include <vidpack/foundation/MZVBitmap.h>
#include <vidpack/foundation/MZVTypeEnums.h>
#include <vidpack/platform/Export.h>

#include <atomic>
#include <optional>

namespace vidpack {

// zvcapmAuto works on copies whose longer side is halved until it is at most 320 pixels.
enum TZVChangedAreaProcessingMode : uint8_t { zvcapmOriginalSize, zvcapmAuto };

struct VIDPACK_EXPORT TZVMotionSettings {
  int MinChangeAreaSize = 10;   // smaller boxes, in pixels of the work image, are dropped
  int MaxChangeAreaCount = 30;  // with more, the whole frame is the one region
  TZVChangedAreaProcessingMode ChangedAreaProcessingMode = zvcapmAuto;
  // A pixel has changed when the mean difference of its colours is above this. When this is
  // negative: when one colour's difference is above its own threshold.
  int PixelColorThreshold = 8;
  int PixelColorThresholdR = 8;
  int PixelColorThresholdG = 8;
  int PixelColorThresholdB = 8;
  TZVBoundsTestMode TestMode = zvstmNone;

  bool operator==(const TZVMotionSettings&) const = default;
};

// One thread detects and reads the results; any thread may change the settings, which count from
// the next frame on.
class VIDPACK_EXPORT TZVMotionDetector : public TObject {
 public:
  TZVMotionDetector() = default;
  explicit TZVMotionDetector(const TZVMotionSettings& settings) : FSettings(settings) {}

  TZVMotionSettings Settings() const { return FSettings.Get(); }
  // This and SetTestMode make it forget the last frame's regions.
  void SetSettings(const TZVMotionSettings& value);
  void SetTestMode(TZVBoundsTestMode value);
  void SetChangedAreaProcessingMode(TZVChangedAreaProcessingMode value);

  // The reference that ProcessFrame keeps.
  TZVMBitmap oImg;
  // Set it to have the scaled copies prepared again.
  std::atomic<bool> NeedResizeArea = true;

  // --- Detecting. Both give the number of result slots; in a test mode that is 1.

  // Compares the next frame of a video with oImg, then brings oImg up to date. The first frame, and
  // the first of another size, only become the reference.
  int ProcessFrame(const TZVMBitmap& frame);
  // For a caller that keeps the reference itself. In zvcapmAuto that is read only for the first two
  // frames of a size; from then on each frame is compared with the one before.
  int DetectChanges(const TZVMBitmap& nImg, const TZVMBitmap& reference);
  int DetectChanges(const TZVMBitmap& nImg, const TZVMBitmap& reference,
                    std::optional<TZVMBitmap>& mask);

  // --- The last result, in the frame's coordinates

  std::vector<TRect> Regions() const;
  // Merging leaves some of the slots empty; those, and any index outside, are not valid.
  int Count() const { return static_cast<int>(FSlots.size()); }
  bool IsRectValid(int index) const;
  TRect GetRect(int index) const;
  // The number of pieces before the small ones were dropped.
  int countObj() const { return FPieceCount; }
  // In a test mode, a picture of what was found, with the regions outlined in red.
  const std::optional<TZVMBitmap>& Mask() const { return FMask; }

  // --- Blocks; they are clipped to the images

  // True when at least MinChangeAreaSize of its pixels have changed.
  bool CompareImage(int offX, int offY, int bWidth, int bHeight, const TZVMBitmap& nImg,
                    const TZVMBitmap& reference) const;
  // Black pixels become pink and count as unchanged, all others white and changed.
  void ColorizeMask(int offX, int offY, int bWidth, int bHeight, TZVMBitmap& mask);

  // Gives the working memory back.
  void FinalizeRegion();

 private:
  void ScaleImages(const TZVMBitmap& frame, const TZVMBitmap& reference);
  void Init(TSize size);
  void LabelPieces();
  void MergePieces();
  void SearchRegion(const TZVMotionSettings& settings);
  void FinishMask(TSize frameSize);
  void ScaleSlotsTo(TSize frameSize);
  void RememberOldRects();

  TGuarded<TZVMotionSettings> FSettings;
  std::atomic<bool> FForgetRects = false;

  TZVMBitmap FScaledFrame;
  TZVMBitmap FScaledReference;
  bool FScaledFrameIsLast = false;

  std::optional<TSize> FWorkSize;
  std::vector<uint8_t> FChanged;  // 0 or 1 for each work pixel; labelling clears it
  std::vector<int> FLabels;       // of the row above, as far as this row has not replaced them
  std::vector<TRect> FPieces;
  int FPieceCount = 0;

  std::vector<TRect> FSlots;
  std::vector<TRect> FOldRects;
  std::vector<TRect> FNewRects;
  std::optional<TZVMBitmap> FMask;
};

}  // namespace vidpack
