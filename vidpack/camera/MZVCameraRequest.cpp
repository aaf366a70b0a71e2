// The GET requests that an IP camera's commands, parameter reads and address checks make. Any
// thread: they read only settings that are safe to read anywhere.
#include <vidpack/camera/Mzvipcamlist.h>
#include <vidpack/camera/internal/MZVCameraLog.h>
#include <vidpack/camera/internal/MZVCameraState.h>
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

// 0x80 to 0x9F of Windows-1252; its five holes stay the control characters of Latin-1.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// A reply that is not UTF-8 is taken as Windows-1252, as the cameras' own pages are written.
std::string ReplyText(std::string raw) {
  if (Utf16ToUtf8(Utf8ToUtf16(raw)) == raw) return raw;
  std::u16string text;
  text.reserve(raw.size());
  for (const unsigned char c : raw) {
    text += c >= 0x80 && c < 0xA0 ? kWindows1252High[c - 0x80] : static_cast<char16_t>(c);
  }
  return Utf16ToUtf8(text);
}

bool HasJpegMarker(std::span<const uint8_t> bytes) {
  for (size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && (bytes[i + 1] == 0xD8 || bytes[i + 1] == 0xD9)) return true;
  }
  return false;
}

}  // namespace

TZVCamera& TCameraRequests::Camera() const { return FHost.Camera(); }

bool TCameraRequests::IsAborted(const TInterrupt* interrupt) const {
  const TZVCamera& camera = Camera();
  return camera.IsAborted() || camera.IsAborting() || Application().Terminated() ||
         (interrupt && interrupt->IsSet());
}

TCameraRequests::TReply TCameraRequests::Request(const std::string& url, TZVTimeOut timeOut,
                                                 const std::string& user,
                                                 const std::string& password,
                                                 const TInterrupt* interrupt,
                                                 uint16_t defaultPort) const {
  TZVCamera& camera = Camera();
  TReply reply;
  if (!interrupt) {
    reply.OwnStop = std::make_unique<TRequestStops::TScope>(FStops, FAborting);
    interrupt = &reply.OwnStop->Stop;
  }
  reply.Interrupt = interrupt;
  std::string host;
  std::string path;
  uint16_t port = 0;
  ParseURL2(url, host, path, port, defaultPort ? defaultPort : camera.CameraPort());
  reply.Host = host;
  if (host.empty() || IsAborted(interrupt)) return reply;
  reply.Inet = FHost.OpenSession(timeOut, interrupt);
  const PInet inet = reply.Inet;
  if (IsAborted(interrupt) || !InternetConnect(inet, host, port, user, password)) return reply;
  if (IsAborted(interrupt) || !HttpOpenRequest(inet, "GET", path)) return reply;
  if (!HttpSendRequest(inet)) return reply;
  reply.Sent = true;
  // A false result hides a refused login or a time-out, which the status tells.
  const bool hasHead = HttpQueryInfo(inet, reply.Status);
  reply.Answered = hasHead || reply.Status != 0;
  if (reply.Status == kStatusLogin || reply.Status == kStatusProxyLogin) {
    const TZVProxySettings proxy = camera.ProxyProperty().Settings();
    const bool atProxy = reply.Status == kStatusProxyLogin;
    InternetSetOption(inet, atProxy ? kOptionProxyUserName : kOptionUserName,
                      atProxy ? proxy.Username : user);
    InternetSetOption(inet, atProxy ? kOptionProxyPassword : kOptionPassword,
                      atProxy ? proxy.Password : password);
    if (IsAborted(interrupt) || !HttpSendRequest(inet)) {
      reply.Answered = false;
      return reply;
    }
    reply.Status = 0;
    reply.Answered = HttpQueryInfo(inet, reply.Status) || reply.Status != 0;
  }
  if (reply.Status == kStatusGatewayTimeOut) reply.Answered = false;
  return reply;
}

std::string TCameraRequests::ReadReply(const std::string& url, uint64_t sizeLimit,
                                       const TInterrupt* interrupt, int& status) const {
  status = 0;
  if (url.empty()) return {};
  const TZVCamera& camera = Camera();
  TReply reply =
      Request(url, camera.SearchHTTPTimeOut(), camera.UserName(), camera.UserPassword(), interrupt);
  if (!reply.Answered) return {};
  status = reply.Status;
  std::string raw;
  std::vector<uint8_t> block(kStrBlockSize);
  // An empty body is complete before the first read, which would wait for bytes that never come.
  while (!IsAborted(reply.Interrupt) && !IsBodyComplete(reply.Inet)) {
    size_t count = 0;
    if (!InternetReadFile(reply.Inet, block, count) || count == 0) break;
    // Only the new bytes, and the few before them that a match may start in, are searched.
    const size_t searchFrom =
        raw.size() >= kNotFoundText.size() ? raw.size() - kNotFoundText.size() : 0;
    raw.append(reinterpret_cast<const char*>(block.data()), count);
    FHost.PostDataRead(static_cast<int64_t>(count), reply.Host);
    if (raw.size() >= kMostReplyBytes) {
      raw.resize(kMostReplyBytes);
      break;
    }
    if (raw.size() >= sizeLimit) break;
    if (FindText(raw, kNotFoundText, searchFrom) != std::string::npos) break;
  }
  return ReplyText(std::move(raw));
}

bool TCameraRequests::Succeeds(const std::string& url, const TInterrupt* interrupt,
                               uint16_t defaultPort) const {
  if (url.empty()) return false;
  const TZVCamera& camera = Camera();
  const TReply reply = Request(url, camera.SearchHTTPTimeOut(), camera.UserName(),
                               camera.UserPassword(), interrupt, defaultPort);
  if (IsAborted(reply.Interrupt)) return false;
  if (reply.Answered && !IsErrorStatus(reply.Status)) return true;
  LogCameraFailure(camera.CameraHost(), "the request " + HideSecretsInURL(url) +
                                            (reply.Answered ? " was refused with HTTP status " +
                                                                  std::to_string(reply.Status)
                                                            : " had no answer"));
  return false;
}

std::string TZVCamera::ExecuteStr(const std::string& url, bool ignoreCommandLock,
                                  uint64_t sizeLimit, const TInterrupt* interrupt) const {
  int status = 0;
  if (!FState->FCommands.CanCommand(ignoreCommandLock)) return {};
  return FState->FRequests.ReadReply(url, sizeLimit, interrupt, status);
}

std::optional<std::string> TZVCamera::ExecuteAnswer(const std::string& url, bool ignoreCommandLock,
                                                    uint64_t sizeLimit,
                                                    const TInterrupt* interrupt) const {
  if (!FState->FCommands.CanCommand(ignoreCommandLock)) return std::nullopt;
  int status = 0;
  std::string text = FState->FRequests.ReadReply(url, sizeLimit, interrupt, status);
  if (IsErrorStatus(status) || (text.empty() && status == 0)) return std::nullopt;
  return text;
}

std::string TZVCamera::EncodeAndExecuteStr(const std::string& url) const {
  return ExecuteStr(URLEncode(url));
}

bool TZVCamera::SendURL(const std::string& url) const {
  if (!FState->FCommands.CanCommand() || url.empty()) return false;
  const TCameraRequests::TReply reply =
      FState->FRequests.Request(url, SearchHTTPTimeOut(), UserName(), UserPassword(), nullptr);
  return reply.Sent && !IsErrorStatus(reply.Status) &&
         !FState->FRequests.IsAborted(reply.Interrupt);
}

bool TZVCamera::ExecuteURL(const std::string& url, const TInterrupt* interrupt) const {
  return FState->FCommands.CanCommand() && FState->FRequests.Succeeds(url, interrupt);
}

bool TZVCamera::GetFileHTTP(const std::string& url, const std::string& user,
                            const std::string& password, TBytes* received,
                            const std::string& fileName, bool toFile) const {
  const TCameraRequests::TReply reply =
      FState->FRequests.Request(url, SearchHTTPTimeOut(), user, password, nullptr);
  if (!reply.Answered || IsErrorStatus(reply.Status)) return false;
  std::optional<TFileStream> file;
  if (toFile) file.emplace(fileName, fmCreate);
  std::vector<uint8_t> block(kFileBlockSize);
  size_t total = 0;
  bool whole = false;
  while (!FState->FRequests.IsAborted(reply.Interrupt)) {
    if (IsBodyComplete(reply.Inet)) {
      whole = true;
      break;
    }
    size_t count = 0;
    if (!InternetReadFile(reply.Inet, block, count) || count == 0) {
      whole = total > 0;
      break;
    }
    total += count;
    if (total > kMostReplyBytes) break;
    const std::span<const uint8_t> bytes(block.data(), count);
    if (received) received->insert(received->end(), bytes.begin(), bytes.end());
    if (file) file->Write(bytes);
    FState->PostDataRead(static_cast<int64_t>(count), reply.Host);
  }
  if (whole && total > 0) return true;
  // Half a file would pass for the whole one.
  if (file) {
    file.reset();
    std::remove(fileName.c_str());
  }
  return false;
}

bool TZVCamera::DownloadFile(const std::string& /*url*/, const std::string& /*fileName*/) const {
  return false;
}

std::string TZVCamera::GetFoscamUserAndPasswordCGI() const {
  return "&usr=" + PercentEncode(UserName()) + "&pwd=" + PercentEncode(UserPassword());
}

bool TZVCamera::CheckConnectMJPEG(const std::string& url, const TInterrupt* interrupt) const {
  if (!FState->FCommands.CanCommand() || url.empty()) return false;
  TCameraRequests::TReply reply =
      FState->FRequests.Request(url, MJPEGTimeOut(), UserName(), UserPassword(), interrupt);
  interrupt = reply.Interrupt;
  if (reply.Status == kStatusGatewayTimeOut && !FState->FRequests.IsAborted(interrupt) &&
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
  while (filled < bytes.size() && !FState->FRequests.IsAborted(interrupt) &&
         ZVMGetTickCount() < until) {
    size_t count = 0;
    if (!InternetReadFile(reply.Inet, std::span(bytes).subspan(filled), count) || count == 0) break;
    filled += count;
    if (HasJpegMarker(std::span(bytes).first(filled)) || IsBodyComplete(reply.Inet)) break;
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
    if (FState->FRequests.IsAborted(interrupt)) break;
    const bool passes = FindText(url, "http://") != std::string::npos
                            ? CheckConnectMJPEG(url, interrupt)
                            : CheckRTSP_URL(Agent(), url, UserName(), UserPassword(),
                                            SearchRTSPTimeOut(), RTSPPort(), interrupt);
    if (passes) return url;
  }
  return {};
}

}  // namespace vidpack
