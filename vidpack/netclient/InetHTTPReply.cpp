// What the header of an HTTP reply says about the connection, the body and where to go next.
#include <vidpack/netclient/internal/InetInternal.h>
#include <vidpack/platform/Text.h>

#include <algorithm>

namespace vidpack {

using namespace inet;

namespace {

constexpr int kKnownStatuses[] = {100, 200, 301, 302, 303, 304, 305, 307, 400, 401,
                                  403, 404, 405, 407, 408, 411, 500, 501, 503, 505};
constexpr int kRedirects[] = {301, 302, 303, 307};
constexpr int kStatusUseProxy = 305;

void ReadVersion(TInet& inet, int status) {
  const std::string_view version = ReadStatusLine(inet.Header).Version;
  const std::string connection = GetHeaderValue(inet.Header, "Connection");
  const bool isOld = version == "HTTP/1.0" || version == "HTTP/0.9";
  inet.VersionProtocol = isOld ? version : "HTTP/1.1";
  if (status == kStatusOK) {
    inet.isKeepAlive = connection.starts_with("Keep-Alive");
  } else {
    inet.isKeepAlive = !isOld || (version == "HTTP/1.0" && StartsText(connection, "keep-alive"));
  }
  inet.IsCloseSocket |= isOld || FindText(connection, "close") != npos;
}

void StartBody(TInet& inet, int status) {
  const int code = ReadStatusLine(inet.Header).Code;
  const int64_t length = ParseInt64(GetHeaderValue(inet.Header, "Content-Length")).value_or(-1);
  if (status == kStatusOK) {
    inet.ContentLength = std::in_range<uint32_t>(length) ? length : 0;
    inet.BytesRead = 0;
  }
  if (code < kStatusOK) return;  // the real reply is still to come, or this is none

  if (inet.Query == "HEAD" || code == 204 || code == 304) {
    inet.Body = TReplyBody::OfLength(0);
  } else if (SameText(GetHeaderValue(inet.Header, "Transfer-Encoding"), "chunked")) {
    inet.Body = TReplyBody::InChunks();
  } else if (length >= 0) {
    inet.Body = TReplyBody::OfLength(length);
  }
  std::string overflow;
  const std::span early(reinterpret_cast<uint8_t*>(inet.Buffer.data()), inet.Buffer.size());
  inet.Buffer.resize(inet.Body.Decode(early, overflow));
  inet.Buffer += overflow;
}

struct TTarget {
  std::string Host;
  uint16_t Port = 0;
  std::string Path;

  bool Is(std::string_view host, uint16_t port, std::string_view path) const {
    return SameText(Host, host) && Port == (port != 0 ? port : kDefaultHTTPPort) && Path == path;
  }
};

// Nothing for a scheme other than http.
std::optional<TTarget> ResolveLocation(const TInet& inet, std::string_view location) {
  location = Cut(location, '#').first;
  if (location.empty()) return std::nullopt;
  TTarget target = {inet.ReceiverHost, Receiver(inet).Port, std::string(location)};
  if (location.starts_with("//") || StartsText(location, "http://")) {
    ParseURL2(Concat("http:", location.substr(location.find("//"))), target.Host, target.Path,
              target.Port, kDefaultHTTPPort);
    if (target.Host.empty() || target.Host.find(':') != npos) return std::nullopt;
    if (target.Path.empty()) target.Path = "/";
  } else if (location.find(':') < location.find_first_of("/?")) {
    return std::nullopt;
  } else if (!location.starts_with('/')) {
    const std::string_view path = Cut(inet.FileName, '?').first;
    target.Path.insert(0, location.starts_with('?') ? path : path.substr(0, path.rfind('/') + 1));
  }
  return target;
}

void ReadLocation(TInet& inet) {
  const auto target = ResolveLocation(inet, GetHeaderValue(inet.Header, "Location"));
  inet.IsRedirectLoop =
      target && (target->Is(inet.ReceiverHost, inet.ReceiverPort, inet.FileName) ||
                 target->Is(inet.OriginHost, inet.OriginPort, inet.OriginFileName));
  inet.IsLocation = target && !inet.IsRedirectLoop;
  if (!inet.IsLocation) return;
  inet.ReceiverHost = target->Host;
  inet.ReceiverPort = target->Port;
  inet.FileName = target->Path;
}

}  // namespace

int inet::ParseHTTPHeader(TInet& inet) {
  const int status = KnownStatus(inet.Header, "HTTP/", kKnownStatuses);
  ReadVersion(inet, status);
  StartBody(inet, status);
  if (std::ranges::count(kRedirects, status) > 0) ReadLocation(inet);
  inet.IsProxy |= status == kStatusUseProxy;
  inet.isAuthorize |= status == kStatusUnauthorized;
  return status;
}

}  // namespace vidpack
