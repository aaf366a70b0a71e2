// MD5 digests, for hosts.
#pragma once

#include <vidpack/platform/Export.h>
#include <vidpack/platform/Streams.h>

namespace vidpack {

struct VIDPACK_EXPORT TMD5Digest {
  std::array<uint8_t, 16> v{};

  // The same bytes as four little-endian words.
  int32_t A() const { return Word(0); }
  int32_t B() const { return Word(1); }
  int32_t C() const { return Word(2); }
  int32_t D() const { return Word(3); }

  bool operator==(const TMD5Digest&) const = default;

 private:
  int32_t Word(size_t index) const {
    return TByteReader(TByteView(v).subspan(4 * index)).Read<int32_t>();
  }
};

VIDPACK_EXPORT TMD5Digest MD5String(std::string_view text);
VIDPACK_EXPORT TMD5Digest MD5Buffer(TByteView bytes);
// The whole stream; its position is kept.
VIDPACK_EXPORT TMD5Digest MD5Stream(TStream& stream);
// Throws EStreamError when the file cannot be opened.
VIDPACK_EXPORT TMD5Digest MD5File(const std::string& fileName);

// 32 digits, in upper case and in lower case.
VIDPACK_EXPORT std::string MD5DigestToStr(const TMD5Digest& digest);
VIDPACK_EXPORT std::string MD5Print(const TMD5Digest& digest);
inline bool MD5DigestCompare(const TMD5Digest& a, const TMD5Digest& b) { return a == b; }

}  // namespace vidpack
