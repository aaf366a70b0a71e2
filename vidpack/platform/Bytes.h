// The one reader and writer of wire and file bytes: little-endian, and checked against the ends
// of the buffer, so that no buffer is ever cast to a struct.
#pragma once

#include <vidpack/platform/Errors.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/Guid.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vidpack {

static_assert(std::endian::native == std::endian::little);

using TBytes = std::vector<uint8_t>;
using TByteView = std::span<const uint8_t>;

inline TByteView AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

inline std::string_view AsText(TByteView bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

inline constexpr size_t kNotFound = static_cast<size_t>(-1);

// The first position of `needle` at or after `from`, or kNotFound.
VIDPACK_EXPORT size_t FindBytes(TByteView haystack, TByteView needle, size_t from = 0);

// What travels as its bytes in memory.
template <class T>
concept WireValue = (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) || std::is_enum_v<T> ||
                    std::is_same_v<T, TGUID>;

// A read past the end gives zeros or nothing and makes the reader fail for good, so a parser reads
// a whole record and asks Ok() once.
class VIDPACK_EXPORT TByteReader {
 public:
  explicit TByteReader(TByteView bytes) : FBytes(bytes) {}

  bool Ok() const { return FOk; }
  size_t Position() const { return FPosition; }
  size_t Remaining() const { return FBytes.size() - FPosition; }
  TByteView Rest() const { return FBytes.subspan(FPosition); }

  template <WireValue T>
  T Read() {
    T value{};
    if (const TByteView bytes = ReadBytes(sizeof value); FOk) {
      std::memcpy(static_cast<void*>(&value), bytes.data(), sizeof value);
    }
    return value;
  }

  TByteView ReadBytes(size_t count) {
    FOk = FOk && count <= Remaining();
    if (!FOk) return {};
    FPosition += count;
    return FBytes.subspan(FPosition - count, count);
  }

  void Skip(size_t count) { ReadBytes(count); }

 private:
  TByteView FBytes;
  size_t FPosition = 0;
  bool FOk = true;
};

// Appends to a vector, or fills a buffer of fixed size; overrunning that is an assertion failure.
class VIDPACK_EXPORT TByteWriter {
 public:
  explicit TByteWriter(TBytes& target) : FGrowing(&target), FPosition(target.size()) {}
  explicit TByteWriter(std::span<uint8_t> target, size_t position)
      : FFixed(target), FPosition(position) {}

  // Counted from the start of the vector or buffer.
  size_t Position() const { return FPosition; }

  // Name the type at the call, as in Write<uint16_t>(index): it is the field's width.
  template <WireValue T>
  TByteWriter& Write(std::type_identity_t<T> value) {
    return WriteBytes({reinterpret_cast<const uint8_t*>(&value), sizeof value});
  }

  TByteWriter& WriteBytes(TByteView bytes);
  TByteWriter& WriteText(std::string_view text) { return WriteBytes(AsBytes(text)); }
  TByteWriter& WriteZeros(size_t count);

 private:
  TBytes* FGrowing = nullptr;
  std::span<uint8_t> FFixed;
  size_t FPosition;
};

}  // namespace vidpack
