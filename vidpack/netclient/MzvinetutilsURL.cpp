#include <vidpack/netclient/Mzvinetutils.h>
#include <vidpack/netclient/internal/InetText.h>
#include <vidpack/platform/Text.h>
#include <vidpack/platform/internal/Base64.h>

#include <algorithm>

namespace vidpack {

using namespace inet;

namespace {

// The pieces follow each other and make up the whole URL.
struct TURLPieces {
  std::string Scheme;
  std::string Credentials;  // with their "@"
  std::string HostAndPort;
  std::string Path;

  std::string_view Login() const { return {Credentials.data(), Credentials.size() - 1}; }
};

size_t SchemeLength(std::string_view url) {
  const size_t mark = url.find("://");
  return mark != npos && mark < url.find_first_of("/?") ? mark + 3 : 0;
}

size_t HostPartLength(std::string_view rest) {
  const size_t path = rest.find('/') == npos ? rest.size() : rest.find_first_of("/\\");
  const size_t query = rest.find('?');
  if (query >= path) return path;
  // A "?" starts the query when a host stands before it; after "user:text" it is in a password.
  std::string_view host = rest.substr(0, query);
  host.remove_prefix(host.rfind('@') + 1);
  return host.find(':') == npos || ReadPort(Cut(host, ':').second) ? query : path;
}

TURLPieces SplitURL(std::string_view url) {
  const auto take = [&url](size_t count) {
    return std::string(std::exchange(url, url.substr(count)).substr(0, count));
  };
  TURLPieces pieces;
  pieces.Scheme = take(SchemeLength(url));
  const size_t hostPart = HostPartLength(url);
  pieces.Credentials = take(url.substr(0, hostPart).rfind('@') + 1);
  pieces.HostAndPort = take(hostPart - pieces.Credentials.size());
  pieces.Path = url;
  return pieces;
}

std::string HostWithPort(std::string_view host, uint16_t port, uint16_t usualPort) {
  if (port == 0 || port == usualPort) return std::string(host);
  return Concat(host, ':', std::to_string(port));
}

}  // namespace

void ParseURL(std::string_view url, std::string& scheme, std::string& host, std::string& path,
              std::string& user, std::string& password, std::string& port) {
  const TURLPieces pieces = SplitURL(url);
  scheme = pieces.Scheme;
  host = pieces.HostAndPort;
  path = pieces.Path.starts_with('?') ? "/" + pieces.Path : pieces.Path;
  if (!pieces.Credentials.empty()) {
    const auto [name, secret] = Cut(Trim(pieces.Login()), ':');
    user = name;
    password = Trim(secret);
  }
  if (const size_t colon = host.find(':'); colon != npos) {
    const auto number = ReadPort(host.substr(colon + 1));
    port = number ? std::to_string(*number) : "";
    if (number) host.resize(colon);
  }
}

void ParseURL2(std::string_view url, std::string& host, std::string& path, uint16_t& port,
               uint16_t defaultPort) {
  std::string unused, portText;
  ParseURL(url, unused, host, path, unused, unused, portText);
  port = ReadPort(portText).value_or(defaultPort != 0 ? defaultPort : kDefaultHTTPPort);
}

void ExtractUserFromURL(std::string_view url, std::string& user, std::string& password) {
  const TURLPieces pieces = SplitURL(url);
  const bool found = !pieces.Scheme.empty() && !pieces.Credentials.empty();
  const auto [name, secret] = Cut(found ? pieces.Login() : "", ':');
  user = name;
  password = secret;
}

std::string DeleteUserFromURL(std::string_view url) {
  const TURLPieces pieces = SplitURL(url);
  return pieces.Scheme + pieces.HostAndPort + pieces.Path;
}

std::string AddUserToURL(std::string_view url, std::string_view userPart) {
  const size_t scheme = SchemeLength(url);
  return scheme == 0 ? std::string(url) : std::string(url).insert(scheme, userPart);
}

std::string GetHTTPHost(std::string_view host, uint16_t port) {
  return HostWithPort(host, port, kDefaultHTTPPort);
}

std::string GetRTSPHost(std::string_view host, uint16_t port) {
  return HostWithPort(host, port, kDefaultRTSPPort);
}

std::string URLEncode(std::string_view text) {
  std::string encoded;
  for (const char& c : text) {
    const auto byte = static_cast<uint8_t>(c);
    const bool escaped = byte <= '\r' || byte >= 0x80 || std::string_view(" \"%'+").find(c) != npos;
    encoded += escaped ? PercentEncode({&c, 1}) : std::string(1, c);
  }
  return encoded;
}

std::string URLDecode(std::string_view text) { return PercentDecode(ReplaceAll(text, "+", " ")); }

std::string EncodeBase64(std::string_view text) {
  const std::u16string wide = Utf8ToUtf16(text);
  if (std::ranges::any_of(wide, [](char16_t c) { return c > 0xFF; })) return BytesToBase64(text);
  return BytesToBase64(std::string(wide.begin(), wide.end()));
}

std::string DecodeBase64(std::string_view text) {
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (text.size() % 4 != 0) return {};
  text.remove_suffix(text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0);
  std::string digits(text);
  std::ranges::replace_if(
      digits, [&](char c) { return kAlphabet.find(c) == npos; }, kAlphabet[0]);
  std::u16string wide;
  for (const char byte : Base64ToBytes(digits)) wide += static_cast<uint8_t>(byte);
  return Utf16ToUtf8(wide);
}

}  // namespace vidpack
