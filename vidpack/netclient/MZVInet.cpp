// The life of a handle.
#include <vidpack/netclient/internal/InetInternal.h>
#include <vidpack/platform/Guarded.h>
#include <vidpack/platform/Text.h>
#include <vidpack/platform/Timer.h>

#include <unordered_set>

namespace vidpack {

using namespace inet;

namespace {

struct TProfile {
  int OpenConnect, TryRead, AddConnect;
  int ConnectTimeOut, ConnectTry, WaitRecv, WaitSend, SleepTime, ReadTry;
};

// By TZVTimeOut.
constexpr TProfile kProfiles[] = {
    {6, 2, 1, 2000, 2, 500, 500, 50, 4},
    {4, 2, 1, 3000, 2, 1500, 1000, 300, 2},
    {4, 8, 1, 3000, 2, 1500, 1500, 50, 5},
    {2, 12, 1, 8000, 4, 4000, 4000, 50, 10},
};

constexpr uint16_t kDefaultProxyPort = 8080;
constexpr int kSweepIntervalMs = 60000;

// Several variables point to one handle, so one of them may well be closed once too often.
TGuarded<std::unordered_set<PInet>> gLiveHandles;
std::unique_ptr<TTimer> gSweepTimer;

bool IsLive(PInet inet) {
  return gLiveHandles.With([&](auto& handles) { return handles.contains(inet); });
}

std::string* OptionField(TInet& inet, int option) {
  switch (option) {
    case kOptionUserName:
      return &inet.AuthInfo.UserName;
    case kOptionPassword:
      return &inet.AuthInfo.Password;
    case kOptionProxyUserName:
      return &inet.ProxyInfo.UserName;
    case kOptionProxyPassword:
      return &inet.ProxyInfo.Password;
    default:
      return nullptr;
  }
}

void EndRequest(TInet& inet) {
  if (inet.StepConnect == stageRequest) inet.IsCloseSocket = true;  // its reply was never read
  if (inet.IsCloseSocket || (inet.Connection && !inet.Connection->IsReusable)) {
    CloseConnection(inet);
  }
  inet.Buffer.clear();
  inet.IsProxyRefusal = false;
  inet.StepConnect = stageConnected;
}

}  // namespace

PInet InternetOpen(std::string_view agent, std::string_view proxy, const TInterrupt* interrupt) {
  auto inet = std::make_unique<TInet>();
  inet->Agent = agent;
  inet->Interrupt = interrupt;
  if (!proxy.empty()) {
    inet->ProxyHost = proxy;
    if (!GetSeparationHostPort(inet->ProxyHost, inet->ProxyPort, 0)) {
      inet->ProxyPort = kDefaultProxyPort;
    }
  }
  SetInetTimeOut(inet.get(), zvtMedium);
  inet->ConnectTimeOut = inet->cZVINET_CONNECT_TIMEOUT;
  inet->ConnectTry = inet->cZVINET_CONNECT_TRY;
  inet->WaitSend = inet->cZVINET_WAIT_SEND;
  inet->WaitRecv = inet->cZVINET_WAIT_RECV;
  gLiveHandles.With([&](auto& handles) { handles.insert(inet.get()); });
  return inet.release();
}

void SetInetTimeOut(PInet inet, TZVTimeOut timeOut) {
  if (!inet || timeOut >= std::size(kProfiles)) return;
  const TProfile& profile = kProfiles[timeOut];
  inet->cOPEN_CONNECT = profile.OpenConnect;
  inet->cTRY_READ = profile.TryRead;
  inet->cADD_CONNECT = profile.AddConnect;
  inet->cZVINET_CONNECT_TIMEOUT = profile.ConnectTimeOut;
  inet->cZVINET_CONNECT_TRY = profile.ConnectTry;
  inet->cZVINET_WAIT_RECV = profile.WaitRecv;
  inet->cZVINET_WAIT_SEND = profile.WaitSend;
  inet->cZVINET_SLEEP_TIME = profile.SleepTime;
  inet->cZVINET_READ_TRY = profile.ReadTry;
}

PInet InternetConnect(PInet inet, std::string_view host, uint16_t port, std::string_view user,
                      std::string_view password, int service) {
  if (!inet || (service != kServiceHTTP && service != kServiceRTSP)) return nullptr;
  inet->SockAddr = {};
  inet->ReceiverHost = inet->OriginHost = host;
  inet->ReceiverPort = inet->OriginPort = port;
  inet->OriginFileName = inet->FileName;
  inet->Header.clear();  // a challenge in it came from another server
  inet->RedirectCount = 0;
  inet->IsServiceUnavailable = inet->IsRedirect = inet->IsLocation = false;
  inet->Protocol = service == kServiceRTSP ? zvcpRTSP : zvcpHTTP;
  inet->VersionProtocol = service == kServiceRTSP ? "RTSP/1.0" : "HTTP/1.1";
  inet->AuthInfo.UserName = user;
  inet->AuthInfo.Password = password;
  inet->isAuthorize |= !user.empty();
  inet->Session = GetMD5Hex(std::to_string(TickCount()));
  inet->DefaultPort = GetDefaultPort(inet->Protocol);
  inet->ConnectCount = inet->cOPEN_CONNECT;

  SaveHostProperty(inet);
  const bool connected = ZVSetConnect(inet);
  inet->StepConnect = connected ? stageConnected : stageOpened;
  return connected ? inet : nullptr;
}

bool InternetSetOption(PInet inet, int option, std::string_view value) {
  if (!inet) return false;
  std::string* const field = OptionField(*inet, option);
  if (field) *field = value;
  if (inet->Protocol == zvcpHTTP) inet->req = CreateHeaderHTTP(inet);
  return field != nullptr;
}

bool InternetSetOption(PInet inet, int option, std::string_view value, size_t length) {
  return InternetSetOption(inet, option, Utf16ToUtf8(Utf8ToUtf16(value).substr(0, length)));
}

bool InternetCloseHandle(PInet inet) {
  if (!IsLive(inet)) return inet != nullptr;
  if (inet->StepConnect >= stageRequest) {
    EndRequest(*inet);
  } else if (inet->StepConnect == stageConnected) {
    inet->StepConnect = stageOpened;
  } else {
    ZVFreeConnect(inet);
  }
  return true;
}

TInterrupt& GetInetAbort(PInet inet) { return inet->Abort; }
void SetInetInterrupt(PInet inet, const TInterrupt* interrupt) { inet->Interrupt = interrupt; }

TInetWaits GetInetWaits(PInet inet) {
  return {.ConnectTimeOut = inet->ConnectTimeOut,
          .WaitSend = inet->WaitSend,
          .WaitRecv = inet->WaitRecv};
}

void SetInetWaits(PInet inet, const TInetWaits& waits) {
  inet->ConnectTimeOut = waits.ConnectTimeOut;
  inet->WaitSend = waits.WaitSend;
  inet->WaitRecv = waits.WaitRecv;
}

const std::string& GetReplyHeader(PInet inet) { return inet->Header; }
int GetInetErrCode(PInet inet) { return inet->ErrCode; }
bool IsBodyComplete(PInet inet) { return inet->IsBodyComplete(); }
bool IsBodyCutShort(PInet inet) { return inet->IsBodyCutShort(); }
bool IsRedirectLoop(PInet inet) { return inet->IsRedirectLoop; }

TZVMHeaderInfo& GetLoginInfo(PInet inet, bool atProxy) {
  return atProxy ? inet->ProxyInfo : inet->AuthInfo;
}

std::span<TZVMChannelRTSP> GetRTSPChannels(PInet inet) { return inet->ChannelRTSP; }
void SetRTSPChannel(PInet inet, int channel) { inet->CurChannel = channel; }

void TInetHandle::TCloser::operator()(PInet inet) const { ZVFreeConnect(inet); }

void ZVFreeConnect(PInet inet) {
  if (gLiveHandles.With([&](auto& handles) { return handles.erase(inet); }) == 0) return;
  const std::unique_ptr<TInet> owner(inet);
  if (inet->StepConnect >= stageRequest) EndRequest(*inet);
  ReleasePooledConnection(*inet);
}

bool ZVRemoveSocket(PInet inet) {
  if (!IsLive(inet)) return false;
  CloseConnection(*inet);
  ZVFreeConnect(inet);
  return true;
}

uint16_t GetDefaultPort(TZVConnectProtocol protocol) {
  return protocol == zvcpRTSP ? kDefaultRTSPPort : kDefaultHTTPPort;
}

bool GetSeparationHostPort(std::string& host, uint16_t& port, uint16_t defaultPort) {
  const size_t colon = host.find(':');
  if (colon != npos) {
    port = ReadPort(host.substr(colon + 1)).value_or(0);
    host.resize(colon);
  }
  if (port == 0) port = defaultPort;
  return colon != npos;
}

void InitializeInet() {
  gSweepTimer =
      std::make_unique<TTimer>(kSweepIntervalMs, [](TObject*) { FreeTimeOutSocketList(); });
  gSweepTimer->SetEnabled(true);
}

void FinalizeInet() {
  gSweepTimer.reset();
  ClearPool();
  ClearHosts();
}

}  // namespace vidpack
