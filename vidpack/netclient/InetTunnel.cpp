// HTTP through a proxy: one CONNECT for each socket. The proxy's login travels only there, so the
// server never sees it, and the server's only inside the tunnel.
#include <vidpack/netclient/internal/InetInternal.h>

namespace vidpack {

using namespace inet;

namespace {

std::string TunnelRequest(TInet& inet) {
  const std::string target = TunnelTarget(inet);
  const std::string lines[] = {
      Concat("CONNECT ", target, ' ', inet.VersionProtocol),
      "Host: " + target,
      inet.ProxyInfo.UserName.empty() ? "" : ProxyAuthorization(inet),
  };
  return JoinRequest(lines);
}

// The proxy's status, or 0. Its header says nothing about the server, and so stays out of Header.
int AskForTunnel(TInet& inet, std::string& header) {
  const std::string request = TunnelRequest(inet);
  std::string rest;
  if (request.empty() || !SendAll(inet, request) || ReceiveHeader(inet, header, rest) < 0) return 0;
  return ReadStatusLine(header).Code;
}

}  // namespace

bool inet::ConnectForHTTP(TInet& inet) {
  for (bool isRetry = false; ConnectForRequest(inet); isRetry = true) {
    if (inet.ProxyHost.empty() || inet.Connection->IsTunnel) return true;
    std::string header;
    const int status = AskForTunnel(inet, header);
    if (status == kStatusOK) return inet.Connection->IsTunnel = true;

    CloseConnection(inet);
    // Some proxies refuse a wrong password with 401.
    if (status != kStatusProxyLogin && status != kStatusUnauthorized) break;
    ++inet.ProxyInfo.TryCount;
    LearnProxyChallenge(inet, header);
    if (isRetry || inet.ProxyInfo.UserName.empty()) {
      inet.Header = header;
      inet.IsProxyRefusal = true;
      break;
    }
  }
  return false;
}

}  // namespace vidpack
