// The pieces of the capture layer that outlive a single device: error codes in the form the
// library reports them, a stored device reference, and the media type record that a capture mode
// is described by, with its stored form.
#pragma once

#include <vidpack/platform/Bytes.h>
#include <vidpack/platform/Guid.h>

#include <optional>
#include <string>

namespace vidpack {

// A system error as a result code: 0x8007xxxx, and 0x80004005 for none.
int ErrnoToHResult(int error);
// The system's text of a code made by ErrnoToHResult; empty for any other.
std::string GetErrorString(int hr);
// A code that is not negative comes back; a failure throws EZVMediaError with its text and
// " ($80070010).".
int CheckDSError(int hr);

// Bytes of one bottom-up bitmap row, padded to 4 bytes; 15 bits count as 16.
int GetDIBLineSize(int bitCount, int width);

// A block of bytes stored as a 4-byte little-endian length and the bytes.
class TZVPersistentMemory {
 public:
  const TBytes& Data() const { return FData; }
  // Zeroed bytes; 0 empties it.
  void AllocateMemory(size_t size) { FData.assign(size, 0); }
  // Two empty blocks are not equal, so that an empty one is always stored.
  bool Equal(const TZVPersistentMemory& other) const;

  void WriteData(TBytes& out) const;
  // A length past the end takes only the bytes that are there. False when even the length is not.
  bool ReadData(TByteReader& in);

 protected:
  TBytes FData;
};

// Names a capture device by its id, which stays the same while other cameras come and go.
class TZVBaseFilter : public TZVPersistentMemory {
 public:
  std::string DeviceId() const { return {FData.begin(), FData.end()}; }
  void SetDeviceId(std::string_view id) { FData.assign(id.begin(), id.end()); }
};

namespace dshow {

// A media type: what kind of sample, in which layout, with a format block such as a video header.
// Its stored form is the 72-byte record, field by field, then the format block.
class TZVMediaType {
 public:
  static constexpr size_t kRecordSize = 72;

  TGUID MajorType;
  TGUID SubType;
  bool FixedSizeSamples = true;
  bool TemporalCompression = false;
  uint32_t SampleSize = 1;
  TGUID FormatType;

  const TBytes& Format() const { return FFormat; }
  uint32_t FormatLength() const { return static_cast<uint32_t>(FFormat.size()); }
  // The block of that length; the same block when it has it already. Length 0 is misuse.
  std::span<uint8_t> AllocFormatBuffer(uint32_t length);
  void ResetFormatBuffer() { FFormat.clear(); }

  // Where the bitmap header starts in the format block: 48 in a video info block of at least 88
  // bytes, 72 in a second-version one of at least 112; none for other types.
  std::optional<size_t> BitmapHeaderOffset() const;

  bool Equal(const TZVMediaType& other) const;

  void WriteData(TBytes& out) const;
  // A format length past the end is cut to the bytes that are there. False for a short record.
  bool ReadData(TByteReader& in);

 private:
  TBytes FFormat;
};

}  // namespace dshow

extern const TGUID kFormatVideoInfo2;

}  // namespace vidpack
