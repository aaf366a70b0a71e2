#pragma once

#include <string>
#include <string_view>

namespace vidpack {

// RFC 4648, with padding.
std::string BytesToBase64(std::string_view bytes);
// Characters outside the alphabet are passed over.
std::string Base64ToBytes(std::string_view text);

}  // namespace vidpack
