/*
 * Finds the rectangles in which a frame differs from a reference. DetectChanges marks changed
 * pixels in FChanged, LabelPieces and MergePieces gather them into FPieces, and SearchRegion turns
 * the pieces that are large enough into FSlots, the result that callers read. In zvcapmAuto mode
 * all this happens on reduced images, and the slots are scaled back at the end. ProcessFrame adds
 * a reference of its own, oImg, and keeps it up to date. The setters just store values and raise
 * flags, which the next DetectChanges acts on.
 */
#include <vidpack/foundation/MZVCore.h>
#include <vidpack/imaging/MZVMotionDetector.h>
#include <vidpack/imaging/internal/Vectorized.h>
#include <vidpack/platform/internal/Math.h>

#include <iterator>

namespace vidpack {
namespace {

constexpr int kLongestWorkSide = 320;
constexpr uint32_t kOpaque = 0xFF000000;
constexpr uint32_t kColorBits = 0xFFFFFF;
constexpr uint32_t kPink = 0xFFCCCC;
constexpr uint32_t kFragmentTint = 0xCCCC00;  // the difference goes into blue

TSize SizeOf(const TZVMBitmap& image) { return image.ClientRect().Size(); }

bool AreComparable(const TZVMBitmap& a, const TZVMBitmap& b) {
  return !a.IsEmpty() && SizeOf(a) == SizeOf(b);
}

// Takes 64-bit positions so that left + width cannot overflow. A block wholly outside comes out
// with no area.
TRect ClipBlock(int64_t left, int64_t top, int width, int height, const TZVMBitmap& image) {
  const auto limit = [](int64_t at, int side) { return std::clamp<int64_t>(at, 0, side); };
  return ZVMRect(limit(left, image.Width()), limit(top, image.Height()),
                 limit(left + width, image.Width()), limit(top + height, image.Height()));
}

// --- Pixels

inline int Difference(uint32_t a, uint32_t b, int shift) {
  return std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF));
}

inline int SummedDifference(uint32_t a, uint32_t b) {
  return Difference(a, b, 0) + Difference(a, b, 8) + Difference(a, b, 16);
}

// Writes exactly 0 or 1, which the byte searches in LabelPieces and the count in CompareImage rely
// on.
VIDPACK_VECTORIZED void MarkChanges(const uint32_t* a, const uint32_t* b,
                                    uint8_t* __restrict changed, int count,
                                    const TZVMotionSettings settings) {
  if (settings.PixelColorThreshold >= 0) {
    // The mean of the three differences must reach the threshold plus 1: threshold 10 needs a sum
    // of 33, so 32 is no change. The cap of 255 gives 768, more than the largest sum of 765, so
    // nothing counts as changed.
    const int leastSum = 3 * (std::min(settings.PixelColorThreshold, 255) + 1);
    for (int i = 0; i < count; ++i) changed[i] = SummedDifference(a[i], b[i]) >= leastSum;
    return;
  }
  for (int i = 0; i < count; ++i) {
    changed[i] = (Difference(a[i], b[i], 16) > settings.PixelColorThresholdR) |
                 (Difference(a[i], b[i], 8) > settings.PixelColorThresholdG) |
                 (Difference(a[i], b[i], 0) > settings.PixelColorThresholdB);
  }
}

// zvstmChangedFragments paints changes on black: differences that sum to 90 give strength 30, so
// the pixel becomes FFCCCC1E. Other modes show the reference, with unchanged pixels blacked out
// when the thresholds per colour are in use.
TZVMBitmap MakeChangeMask(const TZVMBitmap& frame, const TZVMBitmap& reference,
                          std::span<const uint8_t> changed, const TZVMotionSettings& settings) {
  if (!AreComparable(frame, reference)) return TZVMBitmap(frame.Width(), frame.Height());
  TZVMBitmap mask = reference;
  const auto now = frame.ConstData();
  const auto pixels = mask.Data();
  for (size_t i = 0; i < pixels.size(); ++i) {
    if (settings.TestMode == zvstmChangedFragments) {
      const int strength = std::max(SummedDifference(now[i], pixels[i]) / 3, 1);
      pixels[i] = kOpaque | (changed[i] ? kFragmentTint | strength : 0);
    } else if (!changed[i] && settings.PixelColorThreshold < 0) {
      pixels[i] = kOpaque;
    }
  }
  return mask;
}

// --- Scaling

TSize ScaledSize(TSize size) {
  if (size.Width <= 0 || size.Height <= 0) return size;
  const int longer = std::max(size.Width, size.Height);
  // Halves the longer side until it fits: 1920 goes to 960, 480, 240, and 1080 becomes 1080 * 240
  // / 1920 = 135. A very thin image keeps a side of at least 1.
  int reduced = longer;
  while (reduced > kLongestWorkSide) reduced /= 2;
  const auto scaled = [&](int64_t side) { return std::max<int>(side * reduced / longer, 1); };
  return {scaled(size.Width), scaled(size.Height)};
}

// The target is overwritten before the source is drawn, so the two must not be the same bitmap.
void Stretch(const TZVMBitmap& source, TSize size, TZVMBitmap& target) {
  if (source.IsEmpty()) return target.SetSize(0, 0);
  target.Overwrite(size.Width, size.Height);
  target.StretchDraw(target.ClientRect(), source);
}

// --- Rectangles

bool IsValid(const TRect& rect) { return !ZVMIsRectEmptyEx(rect); }

// Grows around the centre: a piece from 10 to 14 with side 15 starts at (10 + 14 - 15) / 2 = 4 and
// ends at 19. The final union makes sure that the piece is still covered after the bounds check.
TRect GrownTo(const TRect& rect, int side, TSize bounds) {
  if (rect.Width() >= side && rect.Height() >= side) return rect;
  const int width = std::max(rect.Width(), side);
  const int height = std::max(rect.Height(), side);
  TRect grown = Bounds((rect.Left + rect.Right - width) / 2, (rect.Top + rect.Bottom - height) / 2,
                       width, height);
  ZVMCheckBounds(grown, bounds.Width, bounds.Height);
  return grown.United(rect);
}

// Until no two are left that overlap or lie a pixel apart; the earlier slot keeps the union.
void MergeNeighbours(std::span<TRect> slots) {
  // A union can reach slots that were passed over earlier, hence another round after each merge.
  // Slots merged away become empty but keep their index.
  for (bool merged = true; std::exchange(merged, false);) {
    for (size_t i = 0; i < slots.size(); ++i) {
      if (!IsValid(slots[i])) continue;
      for (TRect& later : slots.subspan(i + 1)) {
        TRect shared;
        if (!IsValid(later) || !ZVMIntersectInflatedRect(shared, slots[i], later)) continue;
        slots[i] = slots[i].United(std::exchange(later, {}));
        merged = true;
      }
    }
  }
}

}  // namespace

void TZVMotionDetector::SetSettings(const TZVMotionSettings& value) {
  FSettings.Set(value);
  NeedResizeArea = true;
  FForgetRects = true;
}

void TZVMotionDetector::SetTestMode(TZVBoundsTestMode value) {
  FSettings.With([&](TZVMotionSettings& settings) { settings.TestMode = value; });
  FForgetRects = true;
}

void TZVMotionDetector::SetChangedAreaProcessingMode(TZVChangedAreaProcessingMode value) {
  FSettings.With([&](TZVMotionSettings& settings) { settings.ChangedAreaProcessingMode = value; });
  NeedResizeArea = true;
}

int TZVMotionDetector::ProcessFrame(const TZVMBitmap& frame) {
  if (SizeOf(frame) != SizeOf(oImg)) {
    // The first frame of a size is compared with itself. The scaled frame and the old rectangles
    // belong to the former size, so neither may be carried over.
    oImg = frame;
    FScaledFrameIsLast = false;
    FOldRects.clear();
  }
  const int count = DetectChanges(frame, oImg);
  if (FMask) {
    oImg = frame;
  } else {
    // Without a mask just the reported areas are renewed. Changes too small to report stay out of
    // oImg, so in a full-size comparison slow ones add up until they are noticed.
    for (const TRect& slot : FSlots) oImg.CopyRect(slot, frame, slot);
  }
  return count;
}

int TZVMotionDetector::DetectChanges(const TZVMBitmap& nImg, const TZVMBitmap& reference,
                                     std::optional<TZVMBitmap>& mask) {
  const int count = DetectChanges(nImg, reference);
  mask = FMask;
  return count;
}

int TZVMotionDetector::DetectChanges(const TZVMBitmap& nImg, const TZVMBitmap& reference) {
  const TZVMotionSettings settings = Settings();
  const bool scaled = settings.ChangedAreaProcessingMode == zvcapmAuto;
  // exchange takes each flag down as it is read, so a change of settings is acted on once.
  if (FForgetRects.exchange(false)) FOldRects.clear();
  if (NeedResizeArea.exchange(false) && !scaled) FScaledFrame = FScaledReference = TZVMBitmap();
  if (scaled) ScaleImages(nImg, reference);
  // Must come before Init, which clears the flag again when the work size changes.
  FScaledFrameIsLast = scaled;

  const TZVMBitmap& now = scaled ? FScaledFrame : nImg;
  const TZVMBitmap& before = scaled ? FScaledReference : reference;
  Init(SizeOf(now));
  // Without a comparable reference FChanged stays as it is: all 1 after Init met a new size, so
  // the whole frame is reported, but all 0 once LabelPieces has run over it.
  if (AreComparable(now, before)) {
    MarkChanges(now.ConstData().data(), before.ConstData().data(), FChanged.data(), now.GetLength(),
                settings);
  }
  FMask.reset();
  // The mask must be made before SearchRegion, because LabelPieces clears FChanged as it reads it.
  if (settings.TestMode != zvstmNone) FMask = MakeChangeMask(now, before, FChanged, settings);

  SearchRegion(settings);
  // The red outlines need slots in work size, so the mask is finished before the slots are scaled.
  if (FMask) FinishMask(SizeOf(nImg));
  if (scaled) ScaleSlotsTo(SizeOf(nImg));
  // With a mask the result is 1 whatever was found, and the old rectangles are neither added nor
  // renewed.
  if (FMask) return 1;
  RememberOldRects();
  return Count();
}

// Leaves out slots emptied by merging. Access by index still meets them, so it needs IsRectValid.
std::vector<TRect> TZVMotionDetector::Regions() const {
  std::vector<TRect> regions;
  std::ranges::copy_if(FSlots, std::back_inserter(regions), IsValid);
  return regions;
}

bool TZVMotionDetector::IsRectValid(int index) const { return IsValid(GetRect(index)); }

TRect TZVMotionDetector::GetRect(int index) const {
  return index >= 0 && index < Count() ? FSlots[index] : TRect();
}

// Counts changed pixels row by row and stops once there are enough. A MinChangeAreaSize of 0 or
// less is met at once by comparable images. FChanged is not touched.
bool TZVMotionDetector::CompareImage(int offX, int offY, int bWidth, int bHeight,
                                     const TZVMBitmap& nImg, const TZVMBitmap& reference) const {
  if (!AreComparable(nImg, reference)) return false;
  const TZVMotionSettings settings = Settings();
  const TRect block = ClipBlock(offX, offY, bWidth, bHeight, nImg);
  std::vector<uint8_t> changed(std::max(block.Width(), 0));
  int64_t count = 0;
  for (int y = block.Top; y < block.Bottom && count < settings.MinChangeAreaSize; ++y) {
    MarkChanges(nImg.ScanLine(y).data() + block.Left, reference.ScanLine(y).data() + block.Left,
                changed.data(), block.Width(), settings);
    count += std::ranges::count(changed, 1);
  }
  return count >= settings.MinChangeAreaSize;
}

// Inside the block, pixels with any colour turn white and black ones pink; the top byte stays. If
// the mask has the work size, FChanged takes over the same marks.
void TZVMotionDetector::ColorizeMask(int offX, int offY, int bWidth, int bHeight,
                                     TZVMBitmap& mask) {
  const TRect block = ClipBlock(offX, offY, bWidth, bHeight, mask);
  const bool isWorkImage = FWorkSize == SizeOf(mask);
  for (int y = block.Top; y < block.Bottom; ++y) {
    const std::span<uint32_t> row = mask.ScanLine(y);
    for (int x = block.Left; x < block.Right; ++x) {
      const bool changed = (row[x] & kColorBits) != 0;
      row[x] = (row[x] & kOpaque) | (changed ? kColorBits : kPink);
      if (isWorkImage) FChanged[y * mask.Width() + x] = changed;
    }
  }
}

void TZVMotionDetector::FinalizeRegion() {
  // Assigning new vectors gives the memory back, which clear() would not. Resetting FWorkSize
  // below makes the next Init fill FChanged again.
  for (auto* rects : {&FPieces, &FSlots, &FOldRects, &FNewRects}) *rects = std::vector<TRect>();
  FChanged = std::vector<uint8_t>();
  FLabels = std::vector<int>();
  FWorkSize.reset();
  FScaledFrameIsLast = false;
}

void TZVMotionDetector::ScaleImages(const TZVMBitmap& frame, const TZVMBitmap& reference) {
  const TSize size = ScaledSize(SizeOf(frame));
  // If the last call was scaled too, its frame serves as the reference and `reference` is not
  // read. It has to be copied before the new frame is stretched over it.
  if (FScaledFrameIsLast && SizeOf(FScaledFrame) == size) {
    FScaledReference = FScaledFrame;
  } else {
    Stretch(reference, size, FScaledReference);
  }
  Stretch(frame, size, FScaledFrame);
}

// Pixels that nothing is known of yet count as changed.
void TZVMotionDetector::Init(TSize size) {
  if (FWorkSize == size) return;
  FWorkSize = size;
  FChanged.assign(static_cast<size_t>(size.Width) * size.Height, 1);
  FScaledFrameIsLast = false;
}

// A run of changed pixels joins the piece above its first pixel, or begins a new one.
void TZVMotionDetector::LabelPieces() {
  const int width = FWorkSize->Width;
  const int height = FWorkSize->Height;
  FPieces.clear();
  FLabels.assign(width, 0);
  for (int y = 0; y < height && width > 0; ++y) {
    uint8_t* const row = &FChanged[static_cast<size_t>(y) * width];
    const auto find = [&](int from, uint8_t value) {
      const void* found = std::memchr(row + from, value, width - from);
      return found ? static_cast<int>(static_cast<const uint8_t*>(found) - row) : width;
    };
    for (int x = 0; x < width;) {
      const int left = find(x, 1);
      std::fill(FLabels.begin() + x, FLabels.begin() + left, 0);
      if (left == width) break;
      x = find(left, 0);
      if (FLabels[left] == 0) {
        FPieces.emplace_back();
        FLabels[left] = static_cast<int>(FPieces.size());
      }
      const int label = FLabels[left];
      FPieces[label - 1] = FPieces[label - 1].United({left, y, x, y + 1});
      std::fill(FLabels.begin() + left, FLabels.begin() + x, label);
      std::fill(row + left, row + x, 0);
    }
  }
}

// Pieces are in the order of their top rows, so each need look only a short way ahead.
void TZVMotionDetector::MergePieces() {
  // A row of width W holds at most (W + 1) / 2 separate runs, so it cannot begin more pieces than
  // this: 121 for a width of 240.
  const size_t reach = 1 + FWorkSize->Width / 2;
  for (size_t i = 0; i < FPieces.size(); ++i) {
    TRect& piece = FPieces[i];
    if (piece.IsEmpty()) continue;
    for (size_t j = i + 1; j <= i + reach && j < FPieces.size(); ++j) {
      TRect& later = FPieces[j];
      // Bottom is exclusive, so an equal Top still means touching rows. A union keeps the earlier
      // Top, which preserves the order, and an emptied piece has Top 0 and does not end the
      // search.
      if (later.Top > piece.Bottom) break;
      const bool isNear = later.Left <= piece.Right && later.Right >= piece.Left;
      if (isNear && ZVMIntersectRectEx2(piece, later)) {
        piece = piece.United(std::exchange(later, {}));
      }
    }
  }
  std::erase(FPieces, TRect());
  FPieceCount = static_cast<int>(FPieces.size());
}

// Slots get a least side of 5 * (MinChangeAreaSize / 2), but no less than 15: a setting of 10
// gives 25, and 4 gives 15. Growing can make slots overlap, so they are merged afterwards.
void TZVMotionDetector::SearchRegion(const TZVMotionSettings& settings) {
  LabelPieces();
  MergePieces();
  const int leastSide =
      std::clamp<int64_t>(5 * int64_t{settings.MinChangeAreaSize / 2}, 15, 1 << 30);
  FSlots.clear();
  for (const TRect& piece : FPieces) {
    // This is the area of the bounding rectangle, not the number of changed pixels.
    if (piece.Width() * piece.Height() < settings.MinChangeAreaSize) continue;
    // One piece more than MaxChangeAreaCount replaces all slots by a single one over the whole
    // work image.
    if (Count() >= settings.MaxChangeAreaCount) {
      FSlots.assign(1, {0, 0, FWorkSize->Width, FWorkSize->Height});
      return;
    }
    FSlots.push_back(GrownTo(piece, leastSide, *FWorkSize));
  }
  MergeNeighbours(FSlots);
}

void TZVMotionDetector::FinishMask(TSize frameSize) {
  for (const TRect& slot : Regions()) {
    FMask->Rectangle(slot.Left, slot.Top, slot.Right, slot.Bottom, clRed);
  }
  // Stretch gets a copy as its source because the mask is also its target.
  if (SizeOf(*FMask) != frameSize) Stretch(TZVMBitmap(*FMask), frameSize, *FMask);
}

// Takes slots from work to frame coordinates: with widths 240 and 1920 the factor is 8, so Left 10
// becomes 80. Emptied slots are passed over and remain empty.
void TZVMotionDetector::ScaleSlotsTo(TSize frameSize) {
  for (TRect& slot : FSlots) {
    if (!IsValid(slot)) continue;
    const double scaleX = static_cast<double>(frameSize.Width) / FWorkSize->Width;
    const double scaleY = static_cast<double>(frameSize.Height) / FWorkSize->Height;
    slot = {RoundHalfEven(slot.Left * scaleX), RoundHalfEven(slot.Top * scaleY),
            RoundHalfEven(slot.Right * scaleX), RoundHalfEven(slot.Bottom * scaleY)};
    ZVMCheckBounds(slot, frameSize.Width, frameSize.Height);
  }
}

// Adds the previous call's rectangles to this one's, so that a place that has just gone quiet is
// reported once more. The new ones are saved before the old are mixed in; otherwise each rectangle
// would be handed on for good. Slots added here are not held to MaxChangeAreaCount.
void TZVMotionDetector::RememberOldRects() {
  FNewRects.clear();
  std::ranges::copy_if(FSlots, std::back_inserter(FNewRects), IsValid);
  for (const TRect& old : FOldRects) {
    const auto overlapped = std::ranges::find_if(
        FSlots, [&](const TRect& slot) { return !slot.Intersected(old).IsEmpty(); });
    if (overlapped == FSlots.end()) {
      FSlots.push_back(old);
    } else {
      *overlapped = overlapped->United(old);
    }
  }
  MergeNeighbours(FSlots);
  FOldRects.swap(FNewRects);
}

}  // namespace vidpack
