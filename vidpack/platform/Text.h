// Small routines on UTF-8 text. Letter case and blanks are ASCII's, whatever the locale, since
// these texts are mostly protocol words.
#pragma once

#include <vidpack/platform/Export.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vidpack {

using TStrings = std::vector<std::string>;

// Without the blanks and control characters at both ends. The result views the argument.
VIDPACK_EXPORT std::string_view Trim(std::string_view text);
VIDPACK_EXPORT std::string UpperCase(std::string_view text);
VIDPACK_EXPORT std::string LowerCase(std::string_view text);

// These three ignore letter case. FindText gives npos when `part` is absent.
VIDPACK_EXPORT bool SameText(std::string_view a, std::string_view b);
VIDPACK_EXPORT bool StartsText(std::string_view text, std::string_view start);
VIDPACK_EXPORT size_t FindText(std::string_view text, std::string_view part, size_t from = 0);

// Empty pieces are kept; they view the argument.
VIDPACK_EXPORT std::vector<std::string_view> Split(std::string_view text, char separator);
VIDPACK_EXPORT std::string ReplaceAll(std::string_view text, std::string_view part,
                                      std::string_view replacement);

// The whole text as a decimal number with an optional sign; nothing when it is not one or does
// not fit.
VIDPACK_EXPORT std::optional<int> ParseInt(std::string_view text);
VIDPACK_EXPORT std::optional<int64_t> ParseInt64(std::string_view text);

// Two lower-case digits for each byte.
VIDPACK_EXPORT std::string ToHex(std::string_view bytes);

// As one component of a URL: all but letters, digits and "-._~" becomes %XX.
VIDPACK_EXPORT std::string PercentEncode(std::string_view text);
// A "%" that two hexadecimal digits do not follow stays as it is.
VIDPACK_EXPORT std::string PercentDecode(std::string_view text);

// Malformed input becomes U+FFFD.
VIDPACK_EXPORT std::u16string Utf8ToUtf16(std::string_view text);
VIDPACK_EXPORT std::string Utf16ToUtf8(std::u16string_view text);

// Unicode lower case, for text that people read.
VIDPACK_EXPORT std::string UnicodeLowerCase(std::string_view text);

}  // namespace vidpack
