#include <vidpack/foundation/MZVUtils.h>
#include <vidpack/foundation/internal/MZVFrameSmoother.h>
#include <vidpack/platform/internal/Math.h>

#include <algorithm>

namespace vidpack {
namespace {

constexpr int kLongestGapMs = 100;
constexpr int kLargestStillChange = 10;
constexpr double kChangedShare = 0.1;
constexpr size_t kPixelsPerPiece = 1024;

const uint8_t* Channels(const TPixelBuffer& buffer, size_t pixel) {
  return reinterpret_cast<const uint8_t*>(&buffer.Pixels()[pixel]);
}

// Averages one piece and counts its pixels that moved away from `shown`. The loops are plain
// enough for the compiler to vectorise.
template <unsigned kFrames>
size_t AveragePiece(const std::array<TPixelBuffer, 3>& history, const TPixelBuffer& shown,
                    size_t first, std::span<uint32_t> average) {
  const uint8_t* a = Channels(history[0], first);
  const uint8_t* b = Channels(history[1], first);
  const uint8_t* c = Channels(history[kFrames - 1], first);
  const uint8_t* old = Channels(shown, first);
  auto* __restrict mean = reinterpret_cast<uint8_t*>(average.data());
  std::array<uint32_t, kPixelsPerPiece> moved;
  auto* __restrict movedChannels = reinterpret_cast<uint8_t*>(moved.data());
  for (size_t i = 0; i < average.size_bytes(); ++i) {
    const auto sum = static_cast<uint16_t>(a[i] + b[i] + (kFrames == 3 ? c[i] : 0));
    const auto value = static_cast<uint8_t>(sum / uint16_t{kFrames});
    mean[i] = value;
    movedChannels[i] = static_cast<uint8_t>(std::max(value, old[i]) - std::min(value, old[i])) >
                       kLargestStillChange;
  }
  return average.size() - std::count(moved.begin(), moved.begin() + average.size(), 0U);
}

}  // namespace

void TFrameSmoother::Clear() {
  FHistory = {};
  FCount = 0;
}

TPixelBuffer TFrameSmoother::Feed(const TPixelBuffer& frame, const TPixelBuffer& shown) {
  const int64_t now = ZVMGetTickCount();
  if (now - std::exchange(FUpdateTime, now) > kLongestGapMs) Clear();
  std::shift_right(FHistory.begin(), FHistory.end(), 1);
  FHistory[0] = frame;
  FCount = std::min<int>(FCount + 1, FHistory.size());
  if (FCount == 1) return frame;

  const size_t count = frame.Pixels().size();
  const auto limit = RoundHalfEven<size_t>(static_cast<double>(count) * kChangedShare);
  const auto averagePiece = FCount == 2 ? AveragePiece<2> : AveragePiece<3>;
  TPixelBuffer average(count);
  size_t changed = 0;
  for (size_t first = 0; first < count && changed <= limit; first += kPixelsPerPiece) {
    const auto piece = average.Pixels().subspan(first, std::min(kPixelsPerPiece, count - first));
    changed += averagePiece(FHistory, shown, first, piece);
  }
  if (changed <= limit) return average;
  FHistory = {frame};
  FCount = 1;
  return frame;
}

}  // namespace vidpack
