#include <vidpack/foundation/MZVWire.h>
#include <vidpack/platform/Application.h>
#include <vidpack/platform/System.h>
#include <vidpack/streaming/internal/MZVMediaServerCore.h>
#include <vidpack/streaming/internal/MZVPullProtocol.h>

namespace vidpack {
namespace {

constexpr int64_t kPollTimeoutMs = 15000;
// A receiver that takes nothing for this long is given up.
constexpr int64_t kSendStallMs = 15000;
constexpr size_t kPieceSize = 66560;
// A file buffer is moved to the front of its file once this much has been sent from it.
constexpr int64_t kCompactFileAfter = 64 << 20;

}  // namespace

std::atomic<bool> ContinueFileTransfer = false;

TBytes MakeRelayAnswer(TZVSessionKey key, const std::deque<TZVRelayPiece>& pieces, int64_t size) {
  TBytes bytes;
  bytes.reserve(size + 2 * kSessionPackSize);
  TByteWriter writer(bytes);
  WriteSessionPack(writer, {MARKER_SESSION_BEGIN, key, size});
  for (const TZVRelayPiece& piece : pieces) {
    WriteHeaderPack(writer, piece.Pack);
    writer.WriteBytes(*piece.Bytes);
  }
  WriteSessionPack(writer, {MARKER_SESSION_END, key, size});
  return bytes;
}

TZVClientRedirect::TZVClientRedirect(TZVMediaServer& server, const TGUID& guidTo, uint16_t dataType,
                                     TZVSessionKey sessionKey, const std::string& fileName)
    : GUIDTo(guidTo),
      DataType(dataType),
      ServerSessionKey(sessionKey),
      FServer(server),
      FFileName(fileName) {
  if (FFileName.empty()) return;
  // Whatever lies under the name, also a link, goes; the new file is ours alone. A buffer starts
  // empty either way, so ContinueFileTransfer changes nothing that can be seen.
  DeleteFile(FFileName);
  FFile = std::make_unique<TFileStream>(FFileName, fmCreatePrivate);
}

TZVClientRedirect::~TZVClientRedirect() {
  StopAndWait();
  if (FFile) {
    FFile.reset();
    DeleteFile(FFileName);
  }
}

void TZVClientRedirect::Abort() {
  FIsStopped = true;
  TZVBaseThread::Abort();
}

void TZVClientRedirect::StopFor(const TZVConnection& asker) {
  FAsker = &asker;
  Abort();
}

void TZVClientRedirect::ForgetSource(uint64_t source) {
  const std::lock_guard lock(FBufferMutex);
  FOpen.erase(source);
}

bool TZVClientRedirect::Bind(const std::shared_ptr<TZVConnection>& connection) {
  const std::lock_guard lock(FConnectionMutex);
  const std::shared_ptr<TZVConnection> bound = FConnection.lock();
  if (bound && bound != connection) return false;
  FConnection = connection;
  return true;
}

int64_t TZVClientRedirect::Limit() const {
  const TZVBufferOptions& options = FServer.FBufferOptions;
  const int64_t size = options.GetMaxBufferSize(DataType);
  switch (options.LimitType()) {
    case zvbltNo:
      return 0;
    case zvbltLimitAll:
      return size;
    case zvbltLimitMemory:
      return FFile ? 0 : size;
  }
  return 0;
}

int64_t TZVClientRedirect::HeldLocked() const {
  return FFile ? FFile->Size() - FFileTaken : FPieceBytes;
}

// What an answer has taken stays; the packets that were only partly in are given up.
void TZVClientRedirect::Empty() {
  if (FFile) {
    FFile->SetSize(FFileTaken);
  } else {
    FPieces.clear();
    FPieceBytes = 0;
  }
  FOpen.clear();
}

int TZVClientRedirect::AddData(const TZVRelayPiece& piece) {
  const int64_t max = Limit();
  const std::lock_guard lock(FBufferMutex);
  const int64_t held = HeldLocked();
  const auto info = [&](int64_t maxSize, TZVKindLimit kind) {
    return TZVBufferInfo{GUIDTo, DataType, static_cast<int>(std::min<int64_t>(held, INT32_MAX)),
                         static_cast<int>(maxSize), kind};
  };
  if (max > 0 && held > max / 2) {
    if (!(FClientError & kDestinationFull)) {
      FServer.PostLimit(WM_ZV_LIMIT_BUFFER, info(max / 2, zvmklWarrning));
    }
    FClientError |= kDestinationFull;
  } else if (max == 0 || held <= max / 4) {
    if (FClientError & kDestinationFull) {
      FServer.PostLimit(WM_ZV_NOT_LIMIT_BUFFER, info(max / 4, zvmklWarrning));
    }
    FClientError &= ~kDestinationFull;
  }
  if (max > 0 && held > max) {
    Empty();
    FServer.PostLimit(WM_ZV_LIMIT_BUFFER, info(max, zvmklClearBuffer));
  }

  // Pieces of one packet stay together: the rest of one whose start is gone is dropped, and one
  // sender's packets go one at a time, since the client joins them by the sender.
  const auto open = FOpen.find(piece.Source);
  if (!piece.IsFirst) {
    if (open == FOpen.end() || open->second.Packet != piece.Packet) return FClientError;
    if (piece.IsLast) FOpen.erase(open);
  } else {
    if (open != FOpen.end()) FOpen.erase(open);
    const bool isSenderBusy = std::ranges::any_of(
        FOpen, [&](const auto& entry) { return entry.second.GUIDFrom == piece.Pack.GUIDFrom; });
    if (isSenderBusy) return FClientError;
    if (!piece.IsLast) FOpen[piece.Source] = {piece.Packet, piece.Pack.GUIDFrom};
  }
  if (FFile) {
    TBytes pack;
    TByteWriter writer(pack);
    WriteHeaderPack(writer, piece.Pack);
    FFile->SetPosition(FFile->Size());
    FFile->WriteBuffer(pack);
    FFile->WriteBuffer(*piece.Bytes);
  } else {
    FPieces.push_back(piece);
    FPieceBytes += static_cast<int64_t>(kHeaderPackSize + piece.Bytes->size());
  }
  return FClientError;
}

void TZVClientRedirect::Execute() {
  while (!Terminated() && !Application().Terminated()) {
    if (!Event.WaitFor(kPollTimeoutMs) || Terminated()) break;
    if (!RedirectData()) break;
  }
  if (const std::shared_ptr<TZVConnection> connection = FConnection.lock()) {
    if (connection.get() != FAsker) ZVMShutdownSocket(connection->Socket.Get());
  }
  {
    const std::lock_guard lock(FBufferMutex);
    FPieces.clear();
    FPieceBytes = 0;
    if (FFile) {
      FFile.reset();
      DeleteFile(FFileName);
    }
  }
  FServer.RelayEnded(*this, FIsStopped || Application().Terminated());
}

bool TZVClientRedirect::RedirectData() {
  const std::shared_ptr<TZVConnection> connection = [&] {
    const std::lock_guard lock(FConnectionMutex);
    return FConnection.lock();
  }();
  if (!connection) return false;
  const TZVSocket socket = connection->Socket.Get();
  std::deque<TZVRelayPiece> pieces;
  int64_t size = 0;
  {
    const std::lock_guard lock(FBufferMutex);
    if (FFile) {
      size = FFile->Size() - FFileTaken;
    } else {
      pieces.swap(FPieces);
      size = std::exchange(FPieceBytes, 0);
    }
  }
  if (size == 0) {
    return ZVMSendAll(socket, MakeSessionPack(MARKER_SESSION_NODATA, ServerSessionKey, 0),
                      Termination(), kSendStallMs);
  }
  if (FFile) return SendFileBuffer(socket, size);
  return ZVMSendAll(socket, MakeRelayAnswer(ServerSessionKey, pieces, size), Termination(),
                    kSendStallMs);
}

bool TZVClientRedirect::SendFileBuffer(TZVSocket socket, int64_t count) {
  int64_t from = 0;
  {
    const std::lock_guard lock(FBufferMutex);
    from = FFileTaken;
    FFileTaken += count;
  }
  bool sent = ZVMSendAll(socket, MakeSessionPack(MARKER_SESSION_BEGIN, ServerSessionKey, count),
                         Termination(), kSendStallMs);
  TBytes piece;
  for (int64_t offset = from; sent && offset < from + count;) {
    {
      const std::lock_guard lock(FBufferMutex);
      if (!FFile) return false;
      piece.resize(std::min<int64_t>(kPieceSize, from + count - offset));
      FFile->SetPosition(offset);
      FFile->ReadBuffer(piece);
    }
    sent = ZVMSendAll(socket, piece, Termination(), kSendStallMs);
    offset += std::ssize(piece);
  }
  sent = sent && ZVMSendAll(socket, MakeSessionPack(MARKER_SESSION_END, ServerSessionKey, count),
                            Termination(), kSendStallMs);
  const std::lock_guard lock(FBufferMutex);
  if (!FFile) return false;
  const int64_t rest = FFile->Size() - FFileTaken;
  if (rest == 0) {
    FFile->SetSize(0);
    FFileTaken = 0;
  } else if (FFileTaken > kCompactFileAfter) {
    // Moves what is still to be sent to the front, so that a busy buffer does not grow the disk.
    for (int64_t moved = 0; moved < rest; moved += std::ssize(piece)) {
      piece.resize(std::min<int64_t>(kPieceSize, rest - moved));
      FFile->SetPosition(FFileTaken + moved);
      FFile->ReadBuffer(piece);
      FFile->SetPosition(moved);
      FFile->WriteBuffer(piece);
    }
    FFile->SetSize(rest);
    FFileTaken = 0;
  }
  return sent;
}

}  // namespace vidpack
