// Scraps of parsing that the files of this folder share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vidpack::inet {

inline constexpr size_t npos = std::string_view::npos;

// What stands before and after the first `separator`; without one, the text and nothing.
inline std::pair<std::string_view, std::string_view> Cut(std::string_view text, char separator) {
  const size_t at = text.find(separator);
  if (at == npos) return {text, {}};
  return {text.substr(0, at), text.substr(at + 1)};
}

template <class... TPieces>
std::string Concat(const TPieces&... pieces) {
  std::string text;
  ((text += pieces), ...);
  return text;
}

// Leading blanks, a sign, and hexadecimal after "$" or "0x" are allowed.
std::optional<int> ReadInteger(std::string_view text);
// Nothing unless it is a number from 0 to 65535.
std::optional<uint16_t> ReadPort(std::string_view text);

}  // namespace vidpack::inet
