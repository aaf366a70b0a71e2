/*
 * Reads how large a picture H.264 parameter sets claim, without decoding any video.
 * ClaimedH264Pixels cuts the bytes into units, by start codes or by a record's length fields, and
 * passes each sequence parameter set to a bit reader. The fields have no offsets of their own, so
 * each one ahead of the size must be read in order even though its value is dropped. A read past
 * the end gives nullopt, which makes that set count as 0 pixels.
 */
#include <vidpack/engines/internal/MZVH264Headers.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace vidpack {
namespace {

constexpr uint8_t kSequenceParameterSet = 7;
constexpr int kMostExpGolombZeros = 31;

// Exp-Golomb codes over the payload with its emulation prevention bytes taken out.
class TBitReader {
 public:
  explicit TBitReader(TByteView unit) {
    int zeros = 0;
    for (const uint8_t byte : unit) {
      // 00 00 03 01 is kept as 00 00 01. The zero count restarts at the dropped 3, so 00 00 03 00
      // 00 03 loses both.
      if (zeros >= 2 && byte == 3) {
        zeros = 0;
        continue;
      }
      FBytes.push_back(byte);
      zeros = byte == 0 ? zeros + 1 : 0;
    }
  }

  // Most significant bit first. A count of 0 succeeds with 0, which Unsigned needs for the one-bit
  // code "1".
  std::optional<uint32_t> Bits(int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
      if (FAt >= FBytes.size() * 8) return std::nullopt;
      value = value << 1 | (FBytes[FAt / 8] >> (7 - FAt % 8) & 1);
      ++FAt;
    }
    return value;
  }
  std::optional<uint32_t> Unsigned() {
    int zeros = 0;
    for (;;) {
      const auto bit = Bits(1);
      if (!bit || zeros > kMostExpGolombZeros) return std::nullopt;
      if (*bit == 1) break;
      ++zeros;
    }
    const auto rest = Bits(zeros);
    if (!rest) return std::nullopt;
    // 00101 has two zeros and then the rest 01, so it gives 4 - 1 + 1 = 4.
    return static_cast<uint32_t>((uint64_t{1} << zeros) - 1 + *rest);
  }
  std::optional<int32_t> Signed() {
    const auto code = Unsigned();
    if (!code) return std::nullopt;
    // Codes 1, 2, 3, 4 stand for 1, -1, 2, -2.
    return *code % 2 == 1 ? static_cast<int32_t>(*code / 2 + 1) : -static_cast<int32_t>(*code / 2);
  }

 private:
  std::vector<uint8_t> FBytes;
  size_t FAt = 0;
};

bool SkipScalingList(TBitReader& reader, int size) {
  // A next of 0 ends the list early, with no more codes stored: a first delta of -8 gives (8 - 8 +
  // 256) % 256 = 0, and one code is all that is read.
  for (int j = 0, last = 8, next = 8; j < size && next != 0; ++j) {
    const auto delta = reader.Signed();
    if (!delta) return false;
    next = (last + *delta + 256) % 256;
    last = next == 0 ? last : next;
  }
  return true;
}

bool SkipChromaAndScaling(TBitReader& reader) {
  const auto chroma = reader.Unsigned();
  // These tests ask whether a read succeeded, not what it gave; a field of 0 passes.
  if (!chroma || (*chroma == 3 && !reader.Bits(1))) return false;
  if (!reader.Unsigned() || !reader.Unsigned() || !reader.Bits(1)) return false;  // depths, bypass
  const auto scaling = reader.Bits(1);
  if (!scaling) return false;
  if (*scaling == 0) return true;
  for (int i = 0; i < (*chroma == 3 ? 12 : 8); ++i) {
    const auto present = reader.Bits(1);
    if (!present || (*present == 1 && !SkipScalingList(reader, i < 6 ? 16 : 64))) return false;
  }
  return true;
}

// `unit` starts with its header byte.
int64_t PixelsOfSequenceParameterSet(TByteView unit) {
  TBitReader reader(unit.subspan(1));
  const auto profile = reader.Bits(8);
  if (!profile || !reader.Bits(16) || !reader.Unsigned()) return 0;  // constraints, level, id
  constexpr uint32_t kProfilesWithChroma[] = {100, 110, 122, 244, 44,  83, 86,
                                              118, 128, 138, 139, 134, 135};
  if (std::ranges::count(kProfilesWithChroma, *profile) > 0 && !SkipChromaAndScaling(reader))
    return 0;
  const auto orderType = reader.Unsigned() ? reader.Unsigned() : std::nullopt;  // frame_num bits
  if (!orderType) return 0;
  if (*orderType == 0 && !reader.Unsigned()) return 0;
  if (*orderType == 1) {
    if (!reader.Bits(1) || !reader.Signed() || !reader.Signed()) return 0;
    const auto cycle = reader.Unsigned();
    if (!cycle) return 0;
    // A huge count still stops at the end of the data, as each code takes at least one bit.
    for (uint32_t i = 0; i < *cycle; ++i) {
      if (!reader.Signed()) return 0;
    }
  }
  if (!reader.Unsigned() || !reader.Bits(1)) return 0;  // reference frames, gaps
  const auto widthInBlocks = reader.Unsigned();
  const auto heightInUnits = reader.Unsigned();
  const auto framesOnly = reader.Bits(1);
  if (!widthInBlocks || !heightInUnits || !framesOnly) return 0;
  const int64_t width = (int64_t{*widthInBlocks} + 1) * 16;
  // Without the frames-only bit the height counts field units, so it doubles. Cropping is not
  // read: 1080 lines stored as 67 and frames only give 68 * 16 = 1088.
  const int64_t height = (int64_t{*heightInUnits} + 1) * 16 * (2 - *framesOnly);
  return width * height;
}

std::vector<TByteView> UnitsWithStartCodes(TByteView bytes) {
  static constexpr uint8_t kStartCode[] = {0, 0, 1};
  std::vector<TByteView> units;
  for (size_t at = FindBytes(bytes, kStartCode); at != kNotFound;) {
    const size_t begin = at + 3;
    at = FindBytes(bytes, kStartCode, begin);
    // A four-byte start code leaves its first zero at the end of the unit before it.
    units.push_back(bytes.subspan(begin, (at == kNotFound ? bytes.size() : at) - begin));
  }
  return units;
}

// configurationVersion 1, then the sequence parameter sets, each after its 16-bit length.
std::vector<TByteView> UnitsOfRecord(TByteView bytes) {
  constexpr size_t kHead = 6;
  std::vector<TByteView> units;
  if (bytes.size() < kHead) return units;
  const int count = bytes[5] & 0x1F;
  for (size_t at = kHead, i = 0; i < static_cast<size_t>(count) && at + 2 <= bytes.size(); ++i) {
    const size_t length = size_t{bytes[at]} << 8 | bytes[at + 1];
    // A length that runs past the end drops that unit and keeps those already found.
    if (at + 2 + length > bytes.size()) break;
    units.push_back(bytes.subspan(at + 2, length));
    at += 2 + length;
  }
  return units;
}

}  // namespace

int64_t ClaimedH264Pixels(TByteView parameterSets) {
  // A start code begins with 0, so a first byte of 1 marks a record.
  const bool isRecord = !parameterSets.empty() && parameterSets[0] == 1;
  int64_t most = 0;
  for (const TByteView unit :
       isRecord ? UnitsOfRecord(parameterSets) : UnitsWithStartCodes(parameterSets)) {
    if (!unit.empty() && (unit[0] & 0x1F) == kSequenceParameterSet)
      most = std::max(most, PixelsOfSequenceParameterSet(unit));
  }
  return most;
}

}  // namespace vidpack
