#pragma once

#include <vidpack/platform/Export.h>

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vidpack {

// The 16 bytes are in the order in which they travel: a 32-bit and two 16-bit little-endian
// fields, then 8 bytes. All zero by default.
struct VIDPACK_EXPORT TGUID {
  std::array<uint8_t, 16> Bytes{};

  auto operator<=>(const TGUID&) const = default;
};

// A new random one.
VIDPACK_EXPORT TGUID CreateGUID();

// "{00112233-4455-6677-8899-AABBCCDDEEFF}"
VIDPACK_EXPORT std::string GUIDToString(const TGUID& guid);

// Reads that form, in either letter case.
VIDPACK_EXPORT std::optional<TGUID> ParseGUID(std::string_view text);

}  // namespace vidpack
