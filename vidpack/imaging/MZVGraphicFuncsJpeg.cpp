/*
 * Finds where JPEGs begin and end by their markers, and writes frames as parts of an MJPEG stream.
 * CheckJpegIntegrity runs a TMarkerWalk over bytes held in full: FindStart first, then ReachesEnd,
 * with the position after each giving start and size. CheckJPEG instead counts pictures in data
 * that comes in blocks, with its state kept by the caller. SaveToStreamMJPEG_ encodes through
 * TZVImageWrapper and puts a part header before the bytes.
 */
#include <vidpack/foundation/MZVType.h>
#include <vidpack/foundation/Mzvstr.h>
#include <vidpack/imaging/MZVGraphicFuncs.h>
#include <vidpack/imaging/MZVImg.h>

namespace vidpack {
namespace {

constexpr uint8_t kMarker = 0xFF;
constexpr uint8_t kStartOfImage = 0xD8;
constexpr uint8_t kEndOfImage = 0xD9;
constexpr uint8_t kStartOfScan = 0xDA;
constexpr uint8_t kRestartInterval = 0xDD;
constexpr int kRecordingQuality = 95;

constexpr bool IsFrameHeader(uint8_t code) { return code >= 0xC0 && code <= 0xC2; }
constexpr bool IsRestart(uint8_t code) { return code >= 0xD0 && code <= 0xD7; }

// The next FF that has a byte after it, or kNotFound.
size_t FindMarker(TByteView bytes, size_t from) {
  // Leaving out the last byte lets callers read the code after the marker without a check of their
  // own.
  if (from + 1 >= bytes.size()) return kNotFound;
  const void* found = std::memchr(&bytes[from], kMarker, bytes.size() - 1 - from);
  return found ? static_cast<const uint8_t*>(found) - bytes.data() : kNotFound;
}

// Each step gives false to end the walk.
class TMarkerWalk {
 public:
  TMarkerWalk(TByteView bytes, bool inspectSegments)
      : FBytes(bytes), FInspectSegments(inspectSegments) {}

  size_t Position() const { return FPosition; }

  void FindStart() {
    while (Left() >= 2 && (At(0) != kMarker || At(1) != kStartOfImage)) FPosition += 2;
  }

  bool ReachesEnd() {
    while (Left() >= 2 && At(0) == kMarker) {
      const uint8_t code = At(1);
      FPosition += 2;
      if (code == kEndOfImage) return true;
      if (!PassPayload(code)) break;
    }
    return false;
  }

 private:
  size_t Left() const { return FBytes.size() - FPosition; }
  uint8_t At(size_t offset) const { return FBytes[FPosition + offset]; }

  bool Skip(size_t count) {
    // At least one byte must remain after the skipped ones, since an end of image still has to
    // follow. A refused skip leaves the position alone.
    if (count >= Left()) return false;
    FPosition += count;
    return true;
  }

  bool PassPayload(uint8_t code) {
    if (FSeenScan && IsFrameHeader(code)) return false;  // another picture has begun
    if (code == kStartOfImage || IsRestart(code)) return true;
    // The segment has a fixed form: two bytes of length and two of interval.
    if (code == kRestartInterval) return Skip(4);
    return code == kStartOfScan ? PassScan() : PassSegment();
  }

  // Scan data has no length, so this searches for the marker that ends it. FF 00 is a data byte FF
  // and restart markers belong to the scan; both are stepped over. The position stays on the
  // marker found, where ReachesEnd reads it.
  bool PassScan() {
    FSeenScan = true;
    for (size_t at; (at = FindMarker(FBytes, FPosition)) != kNotFound; FPosition += 2) {
      FPosition = at;
      if (At(1) != 0 && !IsRestart(At(1))) return true;
    }
    FPosition = FBytes.size();
    return false;
  }

  bool PassSegment() {
    if (Left() < 2) return false;
    // The stored length counts its own two bytes: 00 10 means 14 bytes of payload.
    const uint16_t size = (At(0) << 8 | At(1)) - 2;
    FPosition += 2;
    if (!FInspectSegments || size >= Left()) return Skip(size);
    for (const size_t end = FPosition + size; FPosition < end; ++FPosition) {
      if (At(0) == kMarker && FPosition + 1 < end && At(1) != 0) return false;
      if (FSeenScan && IsFrameHeader(At(0))) return false;
    }
    return true;
  }

  const TByteView FBytes;
  const bool FInspectSegments;
  size_t FPosition = 0;
  bool FSeenScan = false;
};

}  // namespace

bool CheckJpegIntegrity(TByteView bytes, int64_t& start, int64_t& size, TZVJpegIntegrity mode) {
  if (mode == zvjiNone) return false;
  TMarkerWalk walk(bytes, mode == zvjiFull);
  walk.FindStart();
  start = static_cast<int64_t>(walk.Position());
  const bool complete = walk.ReachesEnd();
  size = static_cast<int64_t>(walk.Position()) - start;
  return complete;
}

bool CheckJpegIntegrity(TMemoryStream& stream, int64_t& start, int64_t& size,
                        TZVJpegIntegrity mode) {
  if (mode == zvjiNone) return false;
  const bool complete = CheckJpegIntegrity(stream.Rest(), start, size, mode);
  // `start` was relative to the rest of the stream. From position 100, a picture of 500 bytes
  // found at 6 gives start 106 and leaves the stream at 606.
  start += stream.Position();
  stream.SetPosition(start + size);
  return complete;
}

int CheckJPEG(TByteView data, uint8_t& lastByte, bool& inFrame, bool& outside) {
  if (data.empty()) return 0;
  int count = 0;
  const auto takeMarker = [&](uint8_t code) {
    if (outside && code == kStartOfImage) {
      inFrame = true;
      outside = false;
    } else if (inFrame && code == kEndOfImage) {
      inFrame = false;
      outside = true;
      ++count;
    }
  };
  // A marker may be split between blocks: if one ends in FF and the next begins with D9, the
  // picture is counted here, in the second call.
  if (lastByte == kMarker) takeMarker(data[0]);
  // The next search begins at the code byte itself, so in FF FF D8 the second FF still counts as a
  // marker.
  for (size_t at = 0; (at = FindMarker(data, at)) != kNotFound;) takeMarker(data[++at]);
  lastByte = data.back();
  return count;
}

void SaveToStreamMJPEG_(TStream& fileStream, const TZVMBitmap& bitmap) {
  if (bitmap.IsEmpty()) return;
  thread_local TMemoryStream jpeg;
  // The picture is encoded before anything is written, as the header needs its length and a failed
  // encoding must not leave half a part behind.
  jpeg.Clear();
  if (!TZVImageWrapper().SaveToStream(jpeg, bitmap, kRecordingQuality)) {
    throw EZVMediaError(mzvmsgErrorWritingJPEGToStream);
  }
  fileStream.WriteBuffer(AsBytes("--myboundary\r\nContent-length: " + std::to_string(jpeg.Size()) +
                                 "\r\nContent-type: image/jpeg\r\n\r\n"));
  fileStream.WriteBuffer(jpeg.Memory());
}

}  // namespace vidpack
