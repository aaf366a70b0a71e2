/*
 * Codes video frames either as whole pictures or as key frames followed by the regions that
 * changed, and passes each payload to the job's Send callback. Encode is the way in and holds
 * FMutex for the whole frame; SendChanges then decides between SendKeyFrame and BreakImage.
 * FOldSendBt is the picture the motion detector compares with, while FRealSendBt follows what a
 * receiver has decoded, and a key frame that is not refused sets both anew. When something fails
 * or is not plainly accepted, the full-frame flag is set, so that a later frame can repair the
 * receiver's picture. The list at the end keeps one such encoder for each media index.
 */
#include <vidpack/foundation/Mzvformatinfo.h>
#include <vidpack/streaming/internal/MZVSenderEncoder.h>

namespace vidpack {
namespace {

// Measured from the last payload passed to Send, not from the last key frame. A moving scene keeps
// pushing it back; a still one, which sends nothing, gets a key frame once more than 5000 ms have
// gone by.
constexpr int64_t kKeyFrameIntervalMs = 5000;
// Numbers run from 0 to 253: after 253 comes 254 % 254 = 0. Change frames repeat the number of the
// key frame they build on.
constexpr int kKeyFrameNumbers = 254;

// In place, so each pixel sees blurred neighbours above and to its left. The last row and column
// stay.
void Blur(TZVMBitmap& frame) {
  for (int y = 0; y + 1 < frame.Height(); ++y) {
    // In the top row, row 0 also stands in for the row above, and column 0 likewise at the left
    // edge, so there are always nine samples to divide by.
    const std::span<uint32_t> rows[] = {frame.ScanLine(std::max(y - 1, 0)), frame.ScanLine(y),
                                        frame.ScanLine(y + 1)};
    for (int x = 0; x + 1 < frame.Width(); ++x) {
      // Red and blue are summed in one integer. Nine times 255 is 2295, which fits in 16 bits, so
      // blue never spills into red.
      uint32_t redAndBlue = 0;
      uint32_t green = 0;
      for (const auto& row : rows) {
        for (const uint32_t pixel : {row[std::max(x - 1, 0)], row[x], row[x + 1]}) {
          redAndBlue += pixel & 0xFF00FF;
          green += pixel >> 8 & 0xFF;
        }
      }
      rows[1][x] = (rows[1][x] & 0xFF000000) | (redAndBlue >> 16) / 9 << 16 | green / 9 << 8 |
                   (redAndBlue & 0xFFFF) / 9;
    }
  }
}

TZVMBitmap Crop(const TZVMBitmap& frame, const TRect& rect) {
  TZVMBitmap region;
  region.Overwrite(rect.Width(), rect.Height());
  region.CopyRect(region.ClientRect(), frame, rect);
  return region;
}

}  // namespace

TZVMBitmap ScaleToResolution(const TZVMBitmap& frame, TZVVideoResolution resolution) {
  const int64_t width = frame.Width();
  const int64_t height = frame.Height();
  // A frame that ranks below the wanted resolution is not blown up.
  if (resolution == zvDefault ||
      TZVVideoSource::GetOptimalVideoResolution(frame.Width(), frame.Height()) < resolution) {
    return frame;
  }
  TSize size;
  GetSizeFromResolution(resolution, size.Width, size.Height);
  // Fits the frame into the box and keeps its proportions; the 64-bit products avoid overflow and
  // rounding. For 1920x1080 into 640x480, 691200 is less than 921600, so the width stays 640 and
  // the height becomes 640 * 1080 / 1920 = 360.
  if (height * size.Width >= width * size.Height) {
    size.Width = std::max<int>(size.Height * width / height, 1);
  } else {
    size.Height = std::max<int>(size.Width * height / width, 1);
  }
  if (size == frame.ClientRect().Size()) return frame;
  TZVMBitmap scaled;
  scaled.Overwrite(size.Width, size.Height);
  scaled.StretchDraw(scaled.ClientRect(), frame);
  return scaled;
}

void TZVImageInfo::Encode(TZVEncodeJob& job) {
  const TLockGuard lock(FMutex);
  if (!IsChangeEncoding(job.Settings.Encoding)) return SendFullFrame(job);
  // Blurs the job's own frame before the comparison, so blurred pictures are compared with blurred
  // ones, and the caller gets the blurred frame back.
  if (job.Settings.FilterBlur) Blur(job.Frame);
  SendChanges(job);
}

// A mixed encoding takes whichever of JPEG, BMP and PNG is smallest.
TZVImageInfo::TCoded TZVImageInfo::Code(const TZVEncodeJob& job, const TZVMBitmap& picture) {
  const auto code = [&](uint8_t imageType) VIDPACK_REQUIRES(FMutex) {
    return TCoded{imageType, FCoders.Encode(imageType, picture, job.Settings.CompressionQuality)};
  };
  if (const uint8_t imageType = ImageTypeOf(job.Settings.Encoding)) return code(imageType);
  TCoded best;
  // Starting from the raw size, JPEG and PNG count only if they are smaller than the picture
  // itself; on a tie JPEG stays. If neither gets below it, BMP is used.
  size_t bestSize = picture.GetSize();
  for (const uint8_t imageType : {kImageJPEG, kImagePNG}) {
    TCoded coded = code(imageType);
    if (coded.Image.empty() || coded.Image.size() >= bestSize) continue;
    bestSize = coded.Image.size();
    best = std::move(coded);
  }
  return best.ImageType == 0 ? code(kImageBMP) : std::move(best);
}

void TZVImageInfo::SendFullFrame(const TZVEncodeJob& job) {
  if (!FOldSendBt.IsEmpty()) {
    // Emptied so that a return to a change encoding finds a different size in SendChanges and
    // begins with a key frame.
    FOldSendBt = FRealSendBt = TZVMBitmap();
    FMotionDetector.FinalizeRegion();
  }
  auto [imageType, image] = Code(job, job.Frame);
  if (image.empty()) return;
  job.Rewrite(image, imageType);
  job.Send(MakeFullFrame(imageType, {job.Times, image}), FullEncodingOf(imageType));
}

void TZVImageInfo::SendChanges(const TZVEncodeJob& job) {
  if (job.Frame.ClientRect() != FOldSendBt.ClientRect()) {
    FOldSendBt = FRealSendBt = TZVMBitmap(job.Frame.Width(), job.Frame.Height());
    FIsNeedSendFullFrame = true;
  }
  // In a test mode IsSendFullImage is not called, so a requested full frame stays requested until
  // the mode is switched off.
  if (job.Settings.Motion.TestMode == zvstmNone && IsSendFullImage(job.Settings)) {
    FMotionDetector.NeedResizeArea = true;  // it has not seen this frame
    return SendKeyFrame(job);
  }
  std::optional<TBytes> changes = BreakImage(job);
  // Changes larger than the last key frame are not worth sending. BreakImage may have altered both
  // stored pictures by now, but the key frame replaces them.
  if (!changes || changes->size() > FKeyFrameSize) return SendKeyFrame(job);
  if (changes->empty()) return;
  Send(job, std::move(*changes));
  IncCounter(job.Settings);
}

bool TZVImageInfo::IsSendFullImage(const TZVEncoderSettings& settings) {
  const auto isReached = [](uint32_t count, uint32_t limit) { return limit > 0 && count >= limit; };
  // The flag is read and cleared first, so the other tests cannot leave it standing. A limit of 0
  // switches its counter off. Since the key frame counts too, a FullFrameInterval of 3 gives key,
  // change, change, key.
  return FIsNeedSendFullFrame.exchange(false) || FKeyFrameSize == 0 ||
         isReached(FFullFrameCounter, settings.FullFrameInterval) ||
         isReached(FFrameDifferenceCounter, settings.FrameDifferenceInterval) ||
         TickCount() - FLastTime > kKeyFrameIntervalMs;
}

void TZVImageInfo::SendKeyFrame(const TZVEncodeJob& job) {
  auto [imageType, image] = Code(job, job.Frame);
  // IsSendFullImage may already have cleared the request, so it is made again.
  if (image.empty()) return SetNeedSendFullFrame();
  job.Rewrite(image, imageType);
  const TRect all = job.Frame.ClientRect();
  const uint8_t number = (FNumFrame + 1) % kKeyFrameNumbers;
  TBytes payload = MakeChangeFrame({all.Size(), job.Times, number, {{all, imageType, 0, image}}});
  FKeyFrameSize = payload.size();
  // After a refusal the stored pictures, the number and the counters stay as they were.
  if (!Send(job, std::move(payload))) return;
  FOldSendBt = FRealSendBt = job.Frame;
  FNumFrame = number;
  FFullFrameCounter = FFrameDifferenceCounter = 0;
  IncCounter(job.Settings);
}

// Empty when nothing has changed; nothing when a region cannot be coded.
std::optional<TBytes> TZVImageInfo::BreakImage(const TZVEncodeJob& job) {
  const TZVMBitmap& frame = job.Frame;
  if (FMotionDetector.Settings() != job.Settings.Motion) {
    FMotionDetector.SetSettings(job.Settings.Motion);
  }
  std::optional<TZVMBitmap> mask;
  FMotionDetector.DetectChanges(frame, FOldSendBt, mask);
  const bool showsMask = job.Settings.Motion.TestMode != zvstmNone && mask;
  // 0 marks a plain picture, anything else a difference from FRealSendBt. The key frame has
  // already raised the counter to 1 if differences are switched on.
  const uint16_t diff = showsMask ? 0 : FFrameDifferenceCounter;

  TZVChangeFrame changes = {frame.ClientRect().Size(), job.Times, FNumFrame};
  // Holds the coded bytes until MakeChangeFrame has read the blocks; a deque does not move its
  // earlier elements when it grows.
  std::deque<TBytes> images;
  for (TRect rect : showsMask ? std::vector{frame.ClientRect()} : FMotionDetector.Regions()) {
    rect = rect.Intersected(frame.ClientRect());
    if (rect.IsEmpty()) continue;
    TCoded coded = Code(job, showsMask   ? *mask
                             : diff == 0 ? Crop(frame, rect)
                                         : MakeDifference(frame, FRealSendBt, rect));
    if (coded.Image.empty()) return std::nullopt;
    TZVFrameBlock& block = changes.Blocks.emplace_back(TZVFrameBlock{rect, coded.ImageType, diff});
    // Block by block, as a receiver does, since regions may overlap.
    if (job.Settings.FrameDifferenceInterval > 0) {
      ApplyBlock(FRealSendBt, block, FCoders.Decode(coded.ImageType, coded.Image));
    }
    FOldSendBt.CopyRect(rect, frame, rect);
    job.Rewrite(coded.Image, coded.ImageType);
    block.Image = images.emplace_back(std::move(coded.Image));
  }
  return changes.Blocks.empty() ? TBytes() : MakeChangeFrame(changes);
}

// A receiver that misses one change frame has a wrong picture until the next key frame.
bool TZVImageInfo::Send(const TZVEncodeJob& job, TBytes payload) {
  const TZVHandOver result = job.Send(std::move(payload), job.Settings.Encoding);
  if (result != zvhoAccepted) SetNeedSendFullFrame();
  FLastTime = TickCount();
  return result != zvhoRefused;
}

void TZVImageInfo::IncCounter(const TZVEncoderSettings& settings) {
  if (settings.FullFrameInterval > 0) ++FFullFrameCounter;
  if (settings.FrameDifferenceInterval > 0) ++FFrameDifferenceCounter;
}

std::shared_ptr<TZVImageInfo> TZVImageInfoList::GetImageInfo(const TGUID& guid,
                                                             uint16_t mediaIndex) {
  return FEntries.With([&](auto& entries) {
    TEntry& entry = entries[mediaIndex];
    // Another GUID under the same index starts a new encoder with no stored picture. Sharing
    // ownership keeps the old one alive for a thread that is still coding with it.
    if (!entry.Info || entry.GUID != guid) entry = {guid, std::make_shared<TZVImageInfo>()};
    return entry.Info;
  });
}

void TZVImageInfoList::SetNeedSendFullFrame(const std::optional<TGUID>& guid) {
  FEntries.With([&](const auto& entries) {
    for (const auto& [index, entry] : entries) {
      if (!guid || entry.GUID == *guid) entry.Info->SetNeedSendFullFrame();
    }
  });
}

}  // namespace vidpack
