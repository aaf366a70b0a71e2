#include <vidpack/camera/internal/MZVJpegScanner.h>

#include <algorithm>
#include <utility>

namespace vidpack {
namespace {

constexpr uint8_t kMarker = 0xFF;
constexpr uint8_t kStartOfImage = 0xD8;
constexpr uint8_t kEndOfImage = 0xD9;
constexpr uint8_t kApplication1 = 0xE1;
constexpr std::string_view kExifName("Exif\0\0", 6);

}  // namespace

void TJpegScanner::Append(TBytes& bytes) {
  if (FStart != kNotFound && FBytes.size() - FStart > kLargestPicture) Clear();
  const size_t done = std::min({FStart, FScanned, FBytes.size()});
  FBytes.erase(FBytes.begin(), FBytes.begin() + static_cast<ptrdiff_t>(done));
  FScanned -= done;
  if (FStart != kNotFound) FStart -= done;

  if (FBytes.empty()) {
    FBytes.swap(bytes);
  } else {
    FBytes.insert(FBytes.end(), bytes.begin(), bytes.end());
  }
  bytes.clear();
}

std::optional<TByteView> TJpegScanner::Next() {
  while (FScanned < FBytes.size()) {
    const size_t at = FindBytes(FBytes, {&kMarker, 1}, FScanned);
    FScanned = std::min(at, FBytes.size());
    const std::optional<size_t> length = at == kNotFound ? std::nullopt : MarkerLength(at);
    if (!length) break;
    FScanned += *length;

    const uint8_t code = FBytes[at + 1];
    if (code == kStartOfImage) FStart = at;  // a picture that never ended is given up
    if (code == kEndOfImage && FStart != kNotFound) {
      const size_t start = std::exchange(FStart, kNotFound);
      return TByteView(FBytes).subspan(start, at + 2 - start);
    }
  }
  return std::nullopt;
}

void TJpegScanner::Clear() { *this = {}; }

// How far to go on from the FF at `at`; nothing while too few bytes have come to tell. An Exif
// segment is passed over whole, because its thumbnail has markers of its own.
std::optional<size_t> TJpegScanner::MarkerLength(size_t at) const {
  TByteReader reader(TByteView(FBytes).subspan(at + 1));
  const auto code = reader.Read<uint8_t>();
  if (!reader.Ok()) return std::nullopt;
  if (code != kApplication1 || FStart == kNotFound) return 1;
  const size_t segmentLength = __builtin_bswap16(reader.Read<uint16_t>());
  const std::string_view name = AsText(reader.ReadBytes(kExifName.size()));
  if (!reader.Ok()) return std::nullopt;
  return name == kExifName ? 2 + segmentLength : 1;
}

}  // namespace vidpack
