// RTSP: the control conversation only; no media are received here.
#include <vidpack/netclient/internal/InetInternal.h>
#include <vidpack/platform/Text.h>

#include <algorithm>

namespace vidpack {

using namespace inet;

namespace {

constexpr int kKnownStatuses[] = {200, 400, 401, 501};
constexpr int64_t kLongestBody = 64 * 1024;

TZVMChannelRTSP* CurrentChannel(TInet& inet) {
  const bool exists = inet.CurChannel >= 0 && inet.CurChannel < inet.ChannelCount();
  return exists ? &inet.ChannelRTSP[inet.CurChannel] : nullptr;
}

const std::string& BaseURL(const TInet& inet) {
  return inet.ContentBase.empty() ? inet.URL : inet.ContentBase;
}

std::string ControlURL(const std::string& base, const std::string& control) {
  if (StartsText(control, "rtsp://")) return control;
  if (control.empty() || control == "*") return base;
  const bool needsSlash = !base.ends_with('/') && control.find_first_of("/?") != 0;
  return Concat(base, needsSlash ? "/" : "", control);
}

// The next reply can only be found behind this one's body, so it is read whatever the status.
bool ReceiveBody(TInet& inet) {
  const int64_t announced = ParseInt64(GetHeaderValue(inet.Header, "Content-Length"))
                                .value_or(static_cast<int64_t>(inet.Buffer.size()));
  const size_t length = std::clamp<int64_t>(announced, 0, kLongestBody);
  const int64_t deadline = TickCount() + inet.WaitRecv;
  while (inet.Buffer.size() < length) {
    TBytes block(length - inet.Buffer.size());
    const int count = Receive(inet, block, deadline);
    if (count <= 0) {
      inet.ErrCode = -1;
      return false;
    }
    inet.Buffer += AsText(block).substr(0, count);
  }
  inet.Buffer.resize(length);
  if (announced <= kLongestBody) inet.Body = TReplyBody::OfLength(0);  // nothing more is due
  return true;
}

void ParseSDP(TInet& inet) {
  constexpr std::string_view kControl = "a=control:";
  inet.CurChannel = -1;
  inet.ChannelRTSP.clear();
  for (const std::string_view line : Split(inet.Buffer, '\n')) {
    if (line.starts_with("m=")) {
      inet.ChannelRTSP.emplace_back().TypeMedia = Trim(Cut(line.substr(2), ' ').first);
    } else if (StartsText(line, kControl) && !inet.ChannelRTSP.empty()) {
      std::string& control = inet.ChannelRTSP.back().Control;
      if (control.empty()) control = Trim(line.substr(kControl.size()));
    }
  }
}

// From `key` to the next ";".
std::string_view TransportItem(std::string_view transport, std::string_view key) {
  return Cut(transport.substr(std::min(transport.find(key), transport.size())), ';').first;
}

int GetPortParam(std::string_view transport, std::string_view key) {
  return ReadPort(Cut(Cut(TransportItem(transport, key), '=').second, '-').first).value_or(0);
}

void ParseTransport(TInet& inet) {
  TZVMChannelRTSP* const channel = CurrentChannel(inet);
  if (!channel) return;
  const std::string transport = GetHeaderValue(inet.Header, "Transport");
  channel->Transport = TransportItem(transport, "RTP/");
  channel->ClientPort = GetPortParam(transport, "client_port=");
  channel->ServerPort = GetPortParam(transport, "server_port=");
}

void TakeAnswer(TInet& inet) {
  if (inet.Query == "DESCRIBE") {
    inet.ContentBase = GetHeaderValue(inet.Header, "Content-Base");
    ParseSDP(inet);
  } else if (inet.Query == "SETUP" || inet.Query == "PLAY") {
    // Not every server repeats it after PLAY, and TEARDOWN needs it.
    const std::string session = GetHeaderValue(inet.Header, "Session");
    if (!session.empty()) inet.SessionNum = session;
    if (inet.Query == "SETUP") ParseTransport(inet);
  }
}

}  // namespace

std::optional<int> inet::ParseRTSPHeader(TInet& inet) {
  if (!ReceiveBody(inet)) return std::nullopt;
  const int status = KnownStatus(inet.Header, "RTSP/", kKnownStatuses);
  inet.VersionProtocol = inet.Header.starts_with("RTSP/1.1") ? "RTSP/1.1" : "RTSP/1.0";
  if (status == kStatusOK) TakeAnswer(inet);
  return status;
}

std::string NextSeq(PInet inet) { return "CSeq: " + std::to_string(++inet->CSeq); }

std::string CreateHeaderRTSP(PInet inet) {
  const std::string& method = inet->Query;
  std::string uri = BaseURL(*inet);
  TStrings lines;
  if (method == "OPTIONS") {
    uri = inet->URL;
    lines = {AgentLine(*inet)};
  } else if (method == "DESCRIBE") {
    uri = inet->URL;
    lines = {"Accept: application/sdp", AgentLine(*inet)};
  } else if (method == "SETUP") {
    const TZVMChannelRTSP* const channel = CurrentChannel(*inet);
    if (!channel) return {};
    uri = ControlURL(uri, channel->Control);
    lines = {Concat("Transport: RTP/AVP;unicast;client_port=", std::to_string(channel->ClientPort),
                    '-', std::to_string(channel->ClientPort + 1L)),
             AgentLine(*inet)};
  } else if (method == "PLAY" || method == "TEARDOWN") {
    if (method == "PLAY") inet->FileName = uri;
    lines = {"Session: " + inet->SessionNum, "Range: npt=0.000-", AgentLine(*inet)};
  }
  lines.insert(lines.begin(),
               {Concat(method, ' ', uri, ' ', inet->VersionProtocol), NextSeq(inet)});
  return JoinRequest(lines);
}

PInet RtspInternetConnect(PInet inet, std::string_view host, uint16_t port, std::string_view path,
                          std::string_view user, std::string_view password) {
  if (!inet) return nullptr;
  const std::string login =
      user.empty() ? "" : Concat(PercentEncode(user), ':', PercentEncode(password), '@');
  inet->URL = Concat("rtsp://", login, host, port != 0 ? ":" + std::to_string(port) : "", path);
  return InternetConnect(inet, host, port, user, password, kServiceRTSP);
}

PInet RtspOpenRequest(PInet inet, std::string_view method) {
  if (!inet) return nullptr;
  inet->Query = method;
  inet->Header.clear();
  LoadHostProperty(inet);
  GetSeparationHostPort(inet->ReceiverHost, inet->ReceiverPort, kDefaultRTSPPort);
  inet->req = CreateHeaderRTSP(inet);
  inet->StepConnect = stageRequest;
  return inet;
}

bool RtspSendRequest(PInet inet) {
  return inet && SendWithRetries(*inet, inet->req, ConnectForRequest);
}

bool RtspQueryInfo(PInet inet, int& status) { return inet && QueryInfo(inet, status); }

bool SendRTSPCmd(PInet inet, std::string_view method) {
  int status = 0;
  const bool answered =
      RtspSendRequest(RtspOpenRequest(inet, method)) && RtspQueryInfo(inet, status);
  InternetCloseHandle(inet);
  return answered && (status == kStatusOK || status == kStatusUnauthorized);
}

}  // namespace vidpack
