// The GET requests that an IP camera's commands, parameter reads and address checks make. Any
// thread: they read only settings that are safe to read anywhere.
#include <vidpack/camera/MZVCamera.h>
#include <vidpack/camera/Mzvipcamlist.h>
#include <vidpack/foundation/MZVUtils.h>
#include <vidpack/platform/Application.h>
#include <vidpack/platform/Streams.h>

namespace vidpack {

namespace {

constexpr size_t kStrBlockSize = 10240;
constexpr size_t kFileBlockSize = 4096;
constexpr size_t kMJPEGCheckSize = 1 << 20;
// A camera that never stops talking is cut off here.
constexpr size_t kMostReplyBytes = 16 << 20;
// The check gathers bytes for about as long as one read of the client may wait.
constexpr int64_t kMJPEGGatherMs = 1000;
constexpr int64_t kGatewayTimeOutPauseMs = 1000;
constexpr int kStatusLogin = 401;
constexpr int kStatusProxyLogin = 407;
constexpr int kStatusGatewayTimeOut = 504;
constexpr std::string_view kNotFoundText = "404 not found";

// A reply of another status than these counts as an answer; 0 is one the client does not name.
bool IsErrorStatus(int status) { return status >= 400; }

// Not UTF-8: taken as Latin-1.
std::string ReplyText(std::string raw) {
  if (Utf16ToUtf8(Utf8ToUtf16(raw)) == raw) return raw;
  std::string text;
  for (const unsigned char c : raw) {
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else {
      text += static_cast<char>(0xC0 | c >> 6);
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return text;
}

bool HasJpegMarker(std::span<const uint8_t> bytes) {
  for (size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && (bytes[i + 1] == 0xD8 || bytes[i + 1] == 0xD9)) return true;
  }
  return false;
}

}  // namespace

struct TZVCamera::TCameraReply {
  TInetHandle Inet;
  std::string Host;
  int Status = 0;
  // The request went out.
  bool Sent = false;
  // A reply head came; its status may still be an error.
  bool Answered = false;
};

bool TZVCamera::IsRequestAborted(const TInterrupt* interrupt) const {
  return FAbort || Application().Terminated() || (interrupt && interrupt->IsSet());
}

TZVCamera::TCameraReply TZVCamera::RequestCamera(const std::string& url, TZVTimeOut timeOut,
                                                 const std::string& user,
                                                 const std::string& password,
                                                 const TInterrupt* interrupt) const {
  TCameraReply reply;
  std::string host;
  std::string path;
  uint16_t port = 0;
  ParseURL2(url, host, path, port, CameraPort());
  reply.Host = host;
  if (host.empty() || IsRequestAborted(interrupt)) return reply;
  reply.Inet = OpenSession(timeOut, interrupt);
  const PInet inet = reply.Inet;
  if (IsRequestAborted(interrupt) || !InternetConnect(inet, host, port, user, password)) {
    return reply;
  }
  if (IsRequestAborted(interrupt) || !HttpOpenRequest(inet, "GET", path)) return reply;
  if (!HttpSendRequest(inet)) return reply;
  reply.Sent = true;
  // A false result hides a refused login or a time-out, which the status tells.
  const bool hasHead = HttpQueryInfo(inet, reply.Status);
  reply.Answered = hasHead || reply.Status != 0;
  if (reply.Status == kStatusLogin || reply.Status == kStatusProxyLogin) {
    const TZVProxySettings proxy = FProxyProperty.Settings();
    const bool atProxy = reply.Status == kStatusProxyLogin;
    InternetSetOption(inet, atProxy ? kOptionProxyUserName : kOptionUserName,
                      atProxy ? proxy.Username : user);
    InternetSetOption(inet, atProxy ? kOptionProxyPassword : kOptionPassword,
                      atProxy ? proxy.Password : password);
    if (IsRequestAborted(interrupt) || !HttpSendRequest(inet)) {
      reply.Answered = false;
      return reply;
    }
    reply.Status = 0;
    reply.Answered = HttpQueryInfo(inet, reply.Status) || reply.Status != 0;
  }
  if (reply.Status == kStatusGatewayTimeOut) reply.Answered = false;
  return reply;
}

bool TZVCamera::CanCommand(bool ignoreCommandLock) const {
  return (ignoreCommandLock || !AreCommandsLocked()) && DeviceType() == zvdtIPCamera;
}

std::string TZVCamera::ExecuteStr(const std::string& url, bool ignoreCommandLock,
                                  uint64_t sizeLimit, const TInterrupt* interrupt) const {
  if (!CanCommand(ignoreCommandLock) || url.empty()) return {};
  TCameraReply reply =
      RequestCamera(url, SearchHTTPTimeOut(), UserName(), UserPassword(), interrupt);
  if (!reply.Answered) return {};
  std::string raw;
  std::vector<uint8_t> block(kStrBlockSize);
  // An empty body is complete before the first read, which would wait for bytes that never come.
  while (!IsRequestAborted(interrupt) && !reply.Inet->IsBodyComplete()) {
    size_t count = 0;
    if (!InternetReadFile(reply.Inet, block, count) || count == 0) break;
    // Only the new bytes, and the few before them that a match may start in, are searched.
    const size_t searchFrom =
        raw.size() >= kNotFoundText.size() ? raw.size() - kNotFoundText.size() : 0;
    raw.append(reinterpret_cast<const char*>(block.data()), count);
    PostDataRead(static_cast<int64_t>(count), reply.Host);
    if (raw.size() >= kMostReplyBytes) {
      raw.resize(kMostReplyBytes);
      break;
    }
    if (raw.size() >= sizeLimit) break;
    if (FindText(raw, kNotFoundText, searchFrom) != std::string::npos) break;
  }
  return ReplyText(std::move(raw));
}

std::string TZVCamera::EncodeAndExecuteStr(const std::string& url) const {
  return ExecuteStr(URLEncode(url));
}

bool TZVCamera::RequestSucceeds(const std::string& url, const TInterrupt* interrupt) const {
  if (url.empty()) return false;
  const TCameraReply reply =
      RequestCamera(url, SearchHTTPTimeOut(), UserName(), UserPassword(), interrupt);
  return reply.Answered && !IsErrorStatus(reply.Status) && !IsRequestAborted(interrupt);
}

bool TZVCamera::SendURL(const std::string& url) const {
  if (!CanCommand() || url.empty()) return false;
  const TCameraReply reply =
      RequestCamera(url, SearchHTTPTimeOut(), UserName(), UserPassword(), nullptr);
  return reply.Sent && !IsErrorStatus(reply.Status) && !IsRequestAborted(nullptr);
}

bool TZVCamera::ExecuteURL(const std::string& url, const TInterrupt* interrupt) const {
  return CanCommand() && RequestSucceeds(url, interrupt);
}

bool TZVCamera::GetFileHTTP(const std::string& url, const std::string& user,
                            const std::string& password, TBytes* received,
                            const std::string& fileName, bool toFile) const {
  const TCameraReply reply = RequestCamera(url, SearchHTTPTimeOut(), user, password, nullptr);
  if (!reply.Answered || IsErrorStatus(reply.Status)) return false;
  std::optional<TFileStream> file;
  if (toFile) file.emplace(fileName, fmCreate);
  std::vector<uint8_t> block(kFileBlockSize);
  bool anyByte = false;
  while (!Application().Terminated() && !reply.Inet->IsBodyComplete()) {
    size_t count = 0;
    if (!InternetReadFile(reply.Inet, block, count) || count == 0) break;
    anyByte = true;
    const std::span<const uint8_t> bytes(block.data(), count);
    if (received) received->insert(received->end(), bytes.begin(), bytes.end());
    if (file) file->Write(bytes);
    PostDataRead(static_cast<int64_t>(count), reply.Host);
  }
  return anyByte;
}

bool TZVCamera::DownloadFile(const std::string& /*url*/, const std::string& /*fileName*/) const {
  return false;
}

std::string TZVCamera::GetFoscamUserAndPasswordCGI() const {
  return "&usr=" + PercentEncode(UserName()) + "&pwd=" + PercentEncode(UserPassword());
}

bool TZVCamera::CheckConnectMJPEG(const std::string& url, const TInterrupt* interrupt) const {
  if (!CanCommand() || url.empty()) return false;
  TCameraReply reply = RequestCamera(url, MJPEGTimeOut(), UserName(), UserPassword(), interrupt);
  if (reply.Status == kStatusGatewayTimeOut && !IsRequestAborted(interrupt) &&
      HttpSendRequest(reply.Inet)) {
    reply.Status = 0;
    reply.Answered = HttpQueryInfo(reply.Inet, reply.Status) || reply.Status != 0;
  }
  if (reply.Status == kStatusGatewayTimeOut) {
    TInterrupt never;
    (interrupt ? *interrupt : never).WaitFor(kGatewayTimeOutPauseMs);
    return false;
  }
  if (!reply.Answered) return false;
  std::vector<uint8_t> bytes(kMJPEGCheckSize);
  size_t filled = 0;
  const int64_t until = ZVMGetTickCount() + kMJPEGGatherMs;
  while (filled < bytes.size() && !IsRequestAborted(interrupt) && ZVMGetTickCount() < until) {
    size_t count = 0;
    if (!InternetReadFile(reply.Inet, std::span(bytes).subspan(filled), count) || count == 0) break;
    filled += count;
    if (HasJpegMarker(std::span(bytes).first(filled)) || reply.Inet->IsBodyComplete()) break;
  }
  if (filled == 0) return false;
  const std::span<const uint8_t> got(bytes.data(), filled);
  const std::string text(reinterpret_cast<const char*>(got.data()),
                         std::find(got.begin(), got.end(), 0) - got.begin());
  if (FindText(text, kNotFoundText) != std::string::npos ||
      FindText(text, "404 file not found") != std::string::npos) {
    return false;
  }
  return FindText(text, "image/jpeg") != std::string::npos || HasJpegMarker(got);
}

void TZVCamera::FillCamURLs(TStrings& list, std::span<const TZVCamFormat> table,
                            TZVCameraTypes cameraTypes) const {
  for (const TZVCamFormat& row : table) {
    if (cameraTypes.IsEmpty() || !(row.Device & cameraTypes).IsEmpty()) {
      list.push_back(PrepareURL(*this, row.URL));
    }
  }
}

std::string TZVCamera::CheckURLs(TStrings& list, TZVCameraTypes cameraTypes,
                                 TZVVideoFormat videoFormat, const TInterrupt* interrupt) const {
  list.clear();
  if (videoFormat == zvvfMJPEG) {
    FillCamURLs(list, CamAnyMJPEG, cameraTypes);
  } else {
    FillCamURLs(list, CamAnyH264, cameraTypes);
  }
  for (const std::string& url : list) {
    if (IsRequestAborted(interrupt)) break;
    const bool passes = FindText(url, "http://") != std::string::npos
                            ? CheckConnectMJPEG(url, interrupt)
                            : CheckRTSP_URL(Agent(), url, UserName(), UserPassword(),
                                            SearchRTSPTimeOut(), RTSPPort(), interrupt);
    if (passes) return url;
  }
  return {};
}

}  // namespace vidpack
