// Text routines for talking to cameras: URLs, their encodings, and getters that pull one value out
// of a reply. Pure functions; any thread. A result variable may be the text that is being read.
#pragma once

#include <vidpack/platform/Export.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace vidpack {

inline constexpr uint16_t kDefaultHTTPPort = 80;
inline constexpr uint16_t kDefaultRTSPPort = 554;

// `scheme` keeps its "://" and `path` its leading separator. `user`, `password` and `port` are
// assigned only when the URL carries them. A port that is no number empties `port` and stays in
// `host`.
VIDPACK_EXPORT void ParseURL(std::string_view url, std::string& scheme, std::string& host,
                             std::string& path, std::string& user, std::string& password,
                             std::string& port);
// Without a port in the URL, `port` becomes `defaultPort`, or 80 when that is 0.
VIDPACK_EXPORT void ParseURL2(std::string_view url, std::string& host, std::string& path,
                              uint16_t& port, uint16_t defaultPort);

// As they are written, escapes included; both empty when there are none.
VIDPACK_EXPORT void ExtractUserFromURL(std::string_view url, std::string& user,
                                       std::string& password);
VIDPACK_EXPORT std::string DeleteUserFromURL(std::string_view url);
// `userPart` brings its own "@". A URL without a scheme stays as it is.
VIDPACK_EXPORT std::string AddUserToURL(std::string_view url, std::string_view userPart);

// "host:port", or the host alone when the port is 0 or the protocol's usual one.
VIDPACK_EXPORT std::string GetHTTPHost(std::string_view host, uint16_t port);
VIDPACK_EXPORT std::string GetRTSPHost(std::string_view host, uint16_t port);

// For a whole URL: "&=/?#" stay. PercentEncode is the one for a single value.
VIDPACK_EXPORT std::string URLEncode(std::string_view text);
// "+" becomes a blank.
VIDPACK_EXPORT std::string URLDecode(std::string_view text);

// One byte for each character (Latin-1); a text with wider characters is taken as UTF-8.
VIDPACK_EXPORT std::string EncodeBase64(std::string_view text);
// One character for each byte. Empty when the length is not a multiple of 4.
VIDPACK_EXPORT std::string DecodeBase64(std::string_view text);

// The getters ignore letter case, take the first match anywhere (so "user" is found in "newuser"),
// and remove one pair of enclosing quotes. An integer may have leading blanks and a sign, and is
// hexadecimal after "$" or "0x". A Boolean is "yes", "no" or an integer.

// key=value; the value runs to the next ";", or without one to the end of the line.
VIDPACK_EXPORT bool URL_HasValue(std::string_view text, std::string_view key);
VIDPACK_EXPORT std::string URL_GetValue(std::string_view text, std::string_view key);
VIDPACK_EXPORT std::string URL_GetValueDef(std::string_view text, std::string_view key,
                                           std::string_view fallback);
VIDPACK_EXPORT int URL_GetValueInt(std::string_view text, std::string_view key, int fallback);
// Throws EConvertError for a value that is no Boolean.
VIDPACK_EXPORT bool URL_GetValueBool(std::string_view text, std::string_view key);

// <tag>value</tag>; without a closing tag in exactly this case, the value is all that follows.
VIDPACK_EXPORT bool XML_HasValue(std::string_view text, std::string_view tag);
VIDPACK_EXPORT std::string XML_GetValue(std::string_view text, std::string_view tag);
VIDPACK_EXPORT std::string XML_GetValueDef(std::string_view text, std::string_view tag,
                                           std::string_view fallback);
VIDPACK_EXPORT int XML_GetValueInt(std::string_view text, std::string_view tag, int fallback);
VIDPACK_EXPORT bool XML_GetValueBool(std::string_view text, std::string_view tag);

// key:value to the end of the line; a blank after the colon stays.
VIDPACK_EXPORT bool URLC_HasValue(std::string_view text, std::string_view key);
VIDPACK_EXPORT std::string URLC_GetValue(std::string_view text, std::string_view key);
VIDPACK_EXPORT int URLC_GetValueInt(std::string_view text, std::string_view key, int fallback);

}  // namespace vidpack
