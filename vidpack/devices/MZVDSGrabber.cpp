/*
 * Converts system errors to result codes and back, and reads and writes the stored forms of memory
 * blocks and media types. CheckDSError builds its exception text from GetErrorString. The ReadData
 * methods return false without changing the object when the fixed part is short, but accept a
 * variable block that is cut off.
 */
#include <vidpack/devices/MZVDSGrabber.h>
#include <vidpack/devices/MZVWebCamera.h>
#include <vidpack/foundation/MZVType.h>

#include <cstdio>
#include <cstring>

namespace vidpack {
namespace {

constexpr uint32_t kFailure = 0x80004005;
constexpr uint32_t kSystemFacility = 0x80070000;
constexpr size_t kVideoInfoHeader = 48;
// Each minimum is the header offset plus the 40 bytes of a bitmap header: 48 + 40 here, 72 + 40
// below.
constexpr size_t kVideoInfoMinimum = 88;
constexpr size_t kVideoInfo2Header = 72;
constexpr size_t kVideoInfo2Minimum = 112;

}  // namespace

const TGUID kFormatVideoInfo2 = *ParseGUID("{F72A76A0-EB0A-11D0-ACE4-0000C0CC16BA}");

// Error 16 becomes 0x80070010. A negative value is taken as a finished code and passes unchanged.
int ErrnoToHResult(int error) {
  if (error == 0) return static_cast<int>(kFailure);
  if (error > 0) return static_cast<int>(kSystemFacility | (uint32_t(error) & 0xFFFF));
  return error;
}

std::string GetErrorString(int hr) {
  // Only the upper half is compared; the lower 16 bits hold the error number that strerror_r
  // needs.
  if ((uint32_t(hr) & 0xFFFF0000) != kSystemFacility) return {};
  char buffer[256];
  return strerror_r(int(uint32_t(hr) & 0xFFFF), buffer, sizeof buffer);  // any thread
}

int CheckDSError(int hr) {
  if (hr >= 0) return hr;
  char code[24];
  std::snprintf(code, sizeof code, " ($%08X).", uint32_t(hr));
  // Outside the system facility the text is empty, and the message is just the code in brackets.
  throw EZVMediaError(GetErrorString(hr) + code);
}

int GetDIBLineSize(int bitCount, int width) {
  const int bits = bitCount == 15 ? 16 : bitCount;
  // Rounds the bits up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, so 4 words or 16
  // bytes.
  return (width * bits + 31) / 32 * 4;
}

bool TZVPersistentMemory::Equal(const TZVPersistentMemory& other) const {
  return !FData.empty() && FData == other.FData;
}

void TZVPersistentMemory::WriteData(TBytes& out) const {
  TByteWriter(out).Write<uint32_t>(static_cast<uint32_t>(FData.size())).WriteBytes(FData);
}

bool TZVPersistentMemory::ReadData(TByteReader& in) {
  const uint32_t length = in.Read<uint32_t>();
  if (!in.Ok()) return false;
  // Limiting the length first keeps a wrong one from sizing the block: 1000 with 10 bytes left
  // takes 10.
  const TByteView bytes = in.ReadBytes(std::min<size_t>(length, in.Remaining()));
  FData.assign(bytes.begin(), bytes.end());
  return true;
}

namespace dshow {

std::span<uint8_t> TZVMediaType::AllocFormatBuffer(uint32_t length) {
  if (length == 0) throw EAssertionFailed();
  // Another length zeroes the whole block, while the same length keeps its contents. The span
  // holds only until the block is next resized.
  if (length != FFormat.size()) FFormat.assign(length, 0);
  return FFormat;
}

// The size test guarantees that the whole bitmap header lies inside the block, so UpdateMediaType
// can read from the offset.
std::optional<size_t> TZVMediaType::BitmapHeaderOffset() const {
  if (MajorType != kMediaTypeVideo) return std::nullopt;
  if (FormatType == kFormatVideoInfo && FFormat.size() >= kVideoInfoMinimum)
    return kVideoInfoHeader;
  if (FormatType == kFormatVideoInfo2 && FFormat.size() >= kVideoInfo2Minimum)
    return kVideoInfo2Header;
  return std::nullopt;
}

// The sample size and the two flags do not count in the comparison.
bool TZVMediaType::Equal(const TZVMediaType& other) const {
  return MajorType == other.MajorType && SubType == other.SubType &&
         FormatType == other.FormatType && FFormat == other.FFormat;
}

void TZVMediaType::WriteData(TBytes& out) const {
  TByteWriter writer(out);
  writer.WriteBytes(MajorType.Bytes).WriteBytes(SubType.Bytes);
  writer.Write<uint32_t>(FixedSizeSamples).Write<uint32_t>(TemporalCompression);
  writer.Write<uint32_t>(SampleSize).WriteBytes(FormatType.Bytes);
  // Pointers take 4 bytes in the record whatever the platform, which keeps it at 72 bytes.
  writer.WriteZeros(4);  // the interface pointer
  writer.Write<uint32_t>(FormatLength());
  writer.WriteZeros(4);  // the format pointer
  writer.WriteBytes(FFormat);
}

bool TZVMediaType::ReadData(TByteReader& in) {
  const auto guid = [&in] {
    TGUID value;
    if (const TByteView bytes = in.ReadBytes(value.Bytes.size()); in.Ok())
      std::memcpy(value.Bytes.data(), bytes.data(), bytes.size());
    return value;
  };
  const TGUID major = guid();
  const TGUID sub = guid();
  const uint32_t fixedSize = in.Read<uint32_t>();
  const uint32_t temporal = in.Read<uint32_t>();
  const uint32_t sampleSize = in.Read<uint32_t>();
  const TGUID format = guid();
  in.Skip(4);  // the stored pointers mean nothing here
  const uint32_t length = in.Read<uint32_t>();
  in.Skip(4);
  // All fields are read into locals and checked here, before the first member changes.
  if (!in.Ok()) return false;
  MajorType = major;
  SubType = sub;
  FixedSizeSamples = fixedSize != 0;
  TemporalCompression = temporal != 0;
  SampleSize = sampleSize;
  FormatType = format;
  const TByteView bytes = in.ReadBytes(std::min<size_t>(length, in.Remaining()));
  FFormat.assign(bytes.begin(), bytes.end());
  return true;
}

}  // namespace dshow
}  // namespace vidpack
