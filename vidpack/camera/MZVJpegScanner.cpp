#include <vidpack/camera/internal/MZVJpegScanner.h>

#include <algorithm>
#include <utility>

namespace vidpack {
namespace {

constexpr uint8_t kMarker = 0xFF;
constexpr uint8_t kStuffing = 0x00;
constexpr uint8_t kStartOfImage = 0xD8;
constexpr uint8_t kEndOfImage = 0xD9;
constexpr uint8_t kApplication1 = 0xE1;
constexpr std::string_view kExifName("Exif\0\0", 6);
constexpr size_t kExifHead = 2 + 2 + kExifName.size();  // marker, length, name
constexpr size_t kKeptCapacity = 4 << 20;

void MoveBack(size_t& position, size_t count) {
  if (position != kNotFound) position -= count;
}

}  // namespace

void TJpegScanner::Append(TByteView bytes) {
  TStageBytes copy(bytes);
  Append(copy);
}

void TJpegScanner::Append(TStageBytes& bytes) {
  if (FStart != kNotFound && FBytes.size() - FStart > kLargestPicture) Clear();
  const size_t done = std::min({FStart, FScanned, FBytes.size()});
  FBytes.DropFront(done);
  FScanned -= done;
  for (size_t* position : {&FStart, &FExifBody, &FExifEnd}) MoveBack(*position, done);
  // What a large picture needed goes back once it has been dealt with.
  if (FBytes.capacity() > kKeptCapacity && FBytes.size() < FBytes.capacity() / 4)
    FBytes.shrink_to_fit();

  if (FBytes.empty()) {
    FBytes.swap(bytes);
  } else {
    FBytes.Append(bytes);
  }
  bytes.clear();
}

std::optional<TByteView> TJpegScanner::Next() {
  while (FScanned < FBytes.size()) {
    const size_t at = FindBytes(FBytes, {&kMarker, 1}, FScanned);
    if (at == kNotFound) {
      // The bytes where the Exif segment says it ends are no marker, or there are none.
      if (FExifEnd < FBytes.size() || (FIsFinished && FExifEnd != kNotFound)) {
        DistrustExif();
        continue;
      }
      FScanned = FBytes.size();
      break;
    }
    FScanned = at;
    const TStep step = Look(at);
    if (step == Wait) break;
    if (step == Found) {
      const size_t start = std::exchange(FStart, kNotFound);
      return TByteView(FBytes).subspan(start, at + 2 - start);
    }
  }
  return std::nullopt;
}

void TJpegScanner::Finish() { FIsFinished = true; }

void TJpegScanner::Clear() { *this = {}; }

// At the FF at `at`; moves FScanned on.
TJpegScanner::TStep TJpegScanner::Look(size_t at) {
  if (at + 1 >= FBytes.size()) return Wait;
  if (FExifEnd != kNotFound) return LookInsideExif(at);

  const uint8_t code = FBytes[at + 1];
  FScanned = at + 1;
  if (code == kStartOfImage) FStart = at;  // a picture that never ended is given up
  if (code == kEndOfImage && FStart != kNotFound) return Found;
  if (code != kApplication1 || FStart == kNotFound) return Go;

  if (at + kExifHead > FBytes.size()) {
    FScanned = at;
    return Wait;
  }
  TByteReader reader(TByteView(FBytes).subspan(at + 2, kExifHead - 2));
  const size_t length = __builtin_bswap16(reader.Read<uint16_t>());
  if (AsText(reader.ReadBytes(kExifName.size())) != kExifName || length < kExifHead - 2) return Go;
  FExifBody = at + 2;
  FExifEnd = at + 2 + length;
  FScanned = at + kExifHead;
  return Go;
}

// A thumbnail is one whole picture inside the segment, and a marker follows right where the
// segment ends. Anything else means that the length is false, as in a damaged or cut picture.
TJpegScanner::TStep TJpegScanner::LookInsideExif(size_t at) {
  const uint8_t code = FBytes[at + 1];
  FScanned = at + 1;
  if (at > FExifEnd || (at == FExifEnd && code == kStuffing)) {
    DistrustExif();
    return Go;
  }
  if (at == FExifEnd) {
    FExifBody = FExifEnd = kNotFound;
    FInThumbnail = FHadThumbnail = false;
    FScanned = at;
    return Go;
  }
  if (code == kStartOfImage) {
    if (FInThumbnail || FHadThumbnail) {
      DistrustExif();
      return Go;
    }
    FInThumbnail = true;
  }
  if (code == kEndOfImage && FInThumbnail) {
    FInThumbnail = false;
    FHadThumbnail = true;
  }
  return Go;
}

// The picture that holds the segment is damaged: it is dropped, and what the segment seemed to
// hold is looked at again as pictures of their own.
void TJpegScanner::DistrustExif() {
  FScanned = FExifBody;
  FStart = FExifBody = FExifEnd = kNotFound;
  FInThumbnail = FHadThumbnail = false;
}

}  // namespace vidpack
