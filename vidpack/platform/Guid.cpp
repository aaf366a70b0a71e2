/*
 * Makes random GUIDs and turns them to text and back, with one table that ties each byte to its
 * place in the text for both directions. The first three fields are little-endian, so their bytes
 * stand in reverse: in a text that starts with {00112233, byte 0 is the 33 at position 7.
 */
#include <vidpack/platform/Guid.h>

#include <charconv>
#include <random>

namespace vidpack {
namespace {

// For ParseGUID a 0 marks a place for a digit; the other characters must match exactly.
constexpr std::string_view kPattern = "{00000000-0000-0000-0000-000000000000}";
// Where the two digits of each byte stand in the text.
constexpr std::array<size_t, 16> kDigitsAt = {7,  5,  3,  1,  12, 10, 17, 15,
                                              20, 22, 25, 27, 29, 31, 33, 35};

}  // namespace

TGUID CreateGUID() {
  std::random_device random;
  TGUID guid;
  for (uint8_t& byte : guid.Bytes) byte = static_cast<uint8_t>(random());
  // 0x5A becomes 0x4A: the low digit stays random.
  guid.Bytes[7] = (guid.Bytes[7] & 0x0F) | 0x40;  // version 4
  guid.Bytes[8] = (guid.Bytes[8] & 0x3F) | 0x80;  // RFC 4122 variant
  return guid;
}

std::string GUIDToString(const TGUID& guid) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string text(kPattern);
  for (size_t i = 0; i < guid.Bytes.size(); ++i) {
    text[kDigitsAt[i]] = kDigits[guid.Bytes[i] >> 4];
    text[kDigitsAt[i] + 1] = kDigits[guid.Bytes[i] & 15];
  }
  return text;
}

std::optional<TGUID> ParseGUID(std::string_view text) {
  if (text.size() != kPattern.size()) return std::nullopt;
  for (size_t i = 0; i < text.size(); ++i) {
    if (kPattern[i] != '0' && text[i] != kPattern[i]) return std::nullopt;
  }
  TGUID guid;
  for (size_t i = 0; i < guid.Bytes.size(); ++i) {
    const char* digits = &text[kDigitsAt[i]];
    // A pair such as 1G stops after one character, so the end pointer tells it from a full pair.
    if (std::from_chars(digits, digits + 2, guid.Bytes[i], 16).ptr != digits + 2)
      return std::nullopt;
  }
  return guid;
}

}  // namespace vidpack
