// Reading a reply: its header, then its body.
#include <vidpack/netclient/internal/InetInternal.h>

#include <algorithm>

namespace vidpack {

using namespace inet;

namespace {

constexpr size_t kLongestHeader = 8192;

// Some cameras end their lines with LF alone.
size_t HeaderSize(std::string_view text) {
  for (size_t at = text.find('\n'); at != npos; at = text.find('\n', at + 1)) {
    const std::string_view rest = text.substr(at + 1);
    if (rest.starts_with('\n')) return at + 2;
    if (rest.starts_with("\r\n")) return at + 3;
  }
  return 0;
}

size_t TakeBuffered(TInet& inet, std::span<uint8_t> buffer) {
  const size_t count = std::min(buffer.size(), inet.Buffer.size());
  std::copy_n(inet.Buffer.begin(), count, buffer.begin());
  inet.Buffer.erase(0, count);
  return count;
}

// After somebody else has closed the handle's socket.
bool RepeatRequest(TInet& inet) {
  inet.Socket = kNoSocket;  // the number may be another's by now
  for (int tries = inet.cOPEN_CONNECT + inet.cADD_CONNECT; tries > 0; --tries) {
    CloseConnection(inet);
    int status = 0;
    if (!HttpSendRequest(&inet)) break;
    if (HttpQueryInfo(&inet, status) && status == kStatusOK) return true;
  }
  CloseConnection(inet);
  return false;
}

// The count of payload bytes, 0 at the end, or a TReceiveFailure.
int ReceivePayload(TInet& inet, std::span<uint8_t> buffer) {
  const int64_t deadline = TickCount() + inet.WaitRecv;
  while (inet.Buffer.empty() && !inet.Body.HasSeenLastChunk()) {
    const int received = Receive(inet, buffer, deadline);
    if (received <= 0) return received;
    const size_t count = inet.Body.Decode(buffer.first(received), inet.Buffer);
    UpdateReusable(inet);
    if (count > 0) return static_cast<int>(count);
    // Framing alone must not keep the caller here for ever.
    if (inet.Buffer.empty() && TickCount() > deadline) return kReceiveTimedOut;
  }
  return static_cast<int>(TakeBuffered(inet, buffer));
}

}  // namespace

int inet::ReceiveHeader(TInet& inet, std::string& header, std::string& rest) {
  const int64_t deadline = TickCount() + inet.WaitRecv;
  uint8_t bytes[kLongestHeader];
  for (size_t filled = 0; filled < kLongestHeader;) {
    const int count = Receive(inet, std::span(bytes).subspan(filled), deadline);
    if (count <= 0) return count < 0 ? count : kReceiveFailed;
    filled += count;
    const std::string_view text = AsText({bytes, filled});
    if (const size_t size = HeaderSize(text)) {
      header = text.substr(0, size);
      rest = text.substr(size);
      return static_cast<int>(size);
    }
  }
  return kReceiveFailed;
}

void inet::UpdateReusable(TInet& inet) {
  if (!inet.Connection) return;
  inet.Connection->IsReusable = inet.Body.EndedExactly() && !inet.IsCloseSocket;
}

bool QueryInfo(PInet inet, int& status) {
  inet->StepConnect = stageReply;
  inet->IsRedirect = inet->IsLocation = inet->IsRedirectLoop = false;
  if (inet->Socket == kNoSocket) return false;
  inet->Header.clear();
  inet->Buffer.clear();
  inet->Body = {};
  UpdateReusable(*inet);
  if (const int size = ReceiveHeader(*inet, inet->Header, inet->Buffer); size < 0) {
    if (size == kReceiveTimedOut) status = kStatusTimedOut;
    if (size == kReceiveDeadSocket) inet->Socket = kNoSocket;
    inet->ErrCode = -1;
    return false;
  }

  const auto parsed = inet->Protocol == zvcpRTSP ? ParseRTSPHeader(*inet) : ParseHTTPHeader(*inet);
  if (!parsed) return false;
  SaveHostProperty(inet);
  UpdateReusable(*inet);
  inet->ErrCode = status = *parsed;
  inet->IsServiceUnavailable = status == kStatusUnavailable;
  if (inet->IsServiceUnavailable && inet->Header.find("many connections") != npos) {
    DecreaseMaxConnect(inet);
  }
  inet->IsRedirect = inet->IsLocation;
  if (!inet->IsRedirect && !inet->IsServiceUnavailable) return true;
  CloseConnection(*inet);
  return false;
}

bool InternetReadFile(PInet inet, std::span<uint8_t> buffer, size_t& count) {
  count = 0;
  if (!inet || inet->Socket == kNoSocket) return false;
  if (buffer.empty()) return true;
  int result = ReceivePayload(*inet, buffer);
  for (int dead = 1; result == kReceiveDeadSocket; ++dead) {
    if (dead >= inet->cTRY_READ) inet->Socket = kNoSocket;
    if (dead >= inet->cTRY_READ || !RepeatRequest(*inet)) return false;
    result = ReceivePayload(*inet, buffer);
  }
  if (result < 0) return false;
  count = result;
  inet->BytesRead += count;
  return true;
}

}  // namespace vidpack
