// HTTP requests, and their repetition after a redirect or a challenge.
#include <vidpack/netclient/internal/InetInternal.h>
#include <vidpack/platform/Text.h>

namespace vidpack {

using namespace inet;

namespace {

constexpr int kMostRedirects = 4;
constexpr int kMostRefusals = 2;

// A redirect can lead anywhere; the password goes only to the host it was given for.
bool MaySendLogin(const TInet& inet) {
  return inet.isAuthorize && !inet.AuthInfo.UserName.empty() &&
         inet.AuthInfo.TypeAuth != zvmttaUnknow &&
         SameText(inet.ReceiverHost, Cut(inet.OriginHost, ':').first);
}

void PrepareRequest(TInet& inet, std::string_view verb) {
  inet.Query = verb;
  inet.Buffer.clear();
  inet.BytesRead = 0;
  inet.IsLocation = inet.IsRedirect = false;
  inet.req = CreateHeaderHTTP(&inet);
  inet.StepConnect = stageRequest;
}

// True when the request is worth repeating.
bool CountChallenge(TInet& inet, int status) {
  std::string realm;
  ParseAuthenticate(&inet, realm);
  TZVMHeaderInfo& login = status == kStatusUnauthorized ? inet.AuthInfo : inet.ProxyInfo;
  return ++login.TryCount < kMostRefusals;
}

bool CountRedirect(TInet& inet) {
  inet.AuthInfo.TryCount = 0;  // the next address asks anew
  return ++inet.RedirectCount <= kMostRedirects;
}

}  // namespace

std::string CreateHeaderHTTP(PInet inet) {
  const std::string lines[] = {
      Concat(inet->Query, ' ', inet->FileName, ' ', inet->VersionProtocol),
      "Host: " + LowerCase(GetHTTPHost(inet->ReceiverHost, inet->ReceiverPort)),
      AgentLine(*inet),
      "Accept: */*;q=0.1",
      "Accept-Encoding: identity",
      "Accept-Language: ru-RU,ru;q=0.9,en;q=0.8",
      "Accept-Charset: windows-1251,utf-8;q=0.7,*;q=0.7",
      inet->isKeepAlive ? "Connection: Keep-Alive" : "",
      "Pragma: no-cache",
      "Cache-Control: no-cache",
      "Content-Length: 0",
      "Content-Type: application/x-www-form-urlencoded",
      MaySendLogin(*inet) ? ServerAuthorization(*inet) : "",
  };
  return JoinRequest(lines);
}

PInet HttpOpenRequest(PInet inet, std::string_view verb, std::string_view objectName) {
  if (!inet) return nullptr;
  inet->FileName = objectName.empty() ? "/" : objectName;
  if (inet->OriginFileName.empty()) inet->OriginFileName = inet->FileName;
  inet->RedirectCount = 0;
  LoadHostProperty(inet);
  GetSeparationHostPort(inet->ReceiverHost, inet->ReceiverPort, kDefaultHTTPPort);
  PrepareRequest(*inet, verb);
  return inet;
}

bool HttpSendRequest(PInet inet) {
  if (!inet) return false;
  inet->IsProxyRefusal = false;
  return SendWithRetries(*inet, inet->req, ConnectForHTTP) || inet->IsProxyRefusal;
}

bool HttpQueryInfo(PInet inet, int& status) {
  status = 0;
  if (!inet) return false;
  do {
    if (std::exchange(inet->IsProxyRefusal, false)) {
      inet->StepConnect = stageReply;
      inet->ErrCode = status = kStatusProxyLogin;
      return false;
    }
    if (!QueryInfo(inet, status)) {
      if (!inet->IsRedirect || !CountRedirect(*inet)) return false;
    } else if (status != kStatusUnauthorized && status != kStatusProxyLogin) {
      inet->AuthInfo.TryCount = inet->ProxyInfo.TryCount = inet->RedirectCount = 0;
      return true;
    } else if (!CountChallenge(*inet, status)) {
      return false;
    }
    // Saved for the others but not loaded back: one of them may change it in between.
    SaveHostProperty(inet);
    PrepareRequest(*inet, "GET");
    status = 0;
  } while (HttpSendRequest(inet));
  return false;
}

}  // namespace vidpack
