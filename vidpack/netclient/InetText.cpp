#include <vidpack/netclient/internal/InetText.h>
#include <vidpack/platform/Text.h>

#include <algorithm>
#include <charconv>

namespace vidpack::inet {

std::optional<int> ReadInteger(std::string_view text) {
  text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
  const bool negative = text.starts_with('-');
  std::string_view digits = text.substr(negative || text.starts_with('+') ? 1 : 0);
  const size_t prefix = digits.starts_with('$') ? 1 : StartsText(digits, "0x") ? 2 : 0;
  if (prefix == 0) return ParseInt(text);

  digits.remove_prefix(prefix);
  uint32_t bits = 0;
  const auto [end, error] = std::from_chars(digits.begin(), digits.end(), bits, 16);
  if (error != std::errc() || end != digits.end()) return std::nullopt;
  return static_cast<int>(negative ? 0 - bits : bits);
}

std::optional<uint16_t> ReadPort(std::string_view text) {
  const int port = ReadInteger(Trim(text)).value_or(-1);
  if (!std::in_range<uint16_t>(port)) return std::nullopt;
  return port;
}

}  // namespace vidpack::inet
