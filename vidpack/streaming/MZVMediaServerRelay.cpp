#include <vidpack/foundation/MZVWire.h>
#include <vidpack/platform/Application.h>
#include <vidpack/platform/System.h>
#include <vidpack/streaming/internal/MZVMediaServerCore.h>
#include <vidpack/streaming/internal/MZVPullProtocol.h>

namespace vidpack {
namespace {

constexpr size_t kPieceSize = 66560;
// A file buffer is moved to the front of its file once this much has been sent from it.
constexpr int64_t kCompactFileAfter = 64 << 20;

}  // namespace

std::atomic<bool> ContinueFileTransfer = false;

TZVClientRedirect::TZVClientRedirect(TZVMediaServerCore& server, const TGUID& guidTo,
                                     uint16_t dataType, TZVSessionKey sessionKey,
                                     const std::string& fileName)
    : GUIDTo(guidTo),
      DataType(dataType),
      ServerSessionKey(sessionKey),
      FServer(server),
      FFileName(fileName),
      FLastPoll(TickCount()),
      FPieces(server.FHeld) {
  const TLockGuard lock(FBufferMutex);
  FPieces.SetAccount(FAccount);
  if (FFileName.empty()) return;
  // Whatever lies under the name, also a link, goes; the new file is ours alone. A buffer starts
  // empty either way, so ContinueFileTransfer changes nothing that can be seen.
  DeleteFile(FFileName);
  FFile = std::make_unique<TFileStream>(FFileName, fmCreatePrivate);
}

TZVClientRedirect::~TZVClientRedirect() { End(); }

bool TZVClientRedirect::End(const TZVConnection* asker) {
  if (FIsEnded.exchange(true)) return false;
  const std::shared_ptr<TZVServerConnection> connection = [&] {
    const TLockGuard lock(FConnectionMutex);
    return FConnection.lock();
  }();
  if (connection && connection.get() != asker) ZVMShutdownSocket(connection->Socket.Get());
  const TLockGuard lock(FBufferMutex);
  FPieces.Clear();
  FPieceBytes = 0;
  FOpen.clear();
  if (FFile) {
    FFile.reset();
    DeleteFile(FFileName);
  }
  return true;
}

void TZVClientRedirect::ForgetSource(uint64_t source) {
  const TLockGuard lock(FBufferMutex);
  FOpen.erase(source);
}

bool TZVClientRedirect::Bind(const std::shared_ptr<TZVServerConnection>& connection) {
  const TLockGuard lock(FConnectionMutex);
  const std::shared_ptr<TZVServerConnection> bound = FConnection.lock();
  if (bound && bound != connection) return false;
  FConnection = connection;
  connection->Relay = weak_from_this();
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
    FPieces.Clear();
    FPieceBytes = 0;
  }
  FOpen.clear();
}

int TZVClientRedirect::AddData(const TZVRelayPiece& piece) {
  const TLockGuard lock(FBufferMutex);
  if (FIsEnded) return FClientError;
  const int64_t max = Limit();
  const int64_t held = HeldLocked();
  const auto info = [&](int64_t maxSize, TZVKindLimit kind) {
    return TZVBufferInfo{GUIDTo, DataType, static_cast<int>(std::min<int64_t>(held, INT32_MAX)),
                         static_cast<int>(maxSize), kind};
  };
  if (max > 0 && held > max / 2) {
    if (!(FClientError & kDestinationFull)) {
      FServer.PostLimit(true, info(max / 2, zvmklWarrning));
    }
    FClientError |= kDestinationFull;
  } else if (max == 0 || held <= max / 4) {
    if (FClientError & kDestinationFull) {
      FServer.PostLimit(false, info(max / 4, zvmklWarrning));
    }
    FClientError &= ~kDestinationFull;
  }
  if (max > 0 && held > max) {
    Empty();
    FServer.PostLimit(true, info(max, zvmklClearBuffer));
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
    FPieces.Push(piece);
    FPieceBytes += static_cast<int64_t>(kHeaderPackSize + piece.Bytes->size());
  }
  return FClientError;
}

void TZVClientRedirect::Poll(TZVServerConnection& connection) {
  FLastPoll = TickCount();
  if (connection.IsWriting()) {
    connection.IsPollWaiting = true;
    return;
  }
  Answer(connection);
  connection.Worker.Flush(connection);
}

// The frames go out as they are held, shared by every client that gets them: one write gathers
// the packs and the packets of a whole answer.
void TZVClientRedirect::Answer(TZVServerConnection& connection) {
  connection.Out.clear();
  connection.OutAt = 0;
  connection.OutPieces.Clear();
  TBytes& heads = connection.OutHeads;
  heads.clear();
  int64_t size = 0;
  bool isFile = false;
  {
    const TLockGuard lock(FBufferMutex);
    isFile = static_cast<bool>(FFile);
    if (isFile) {
      size = FFile->Size() - FFileTaken;
      connection.FileFrom = FFileTaken;
      FFileTaken += size;
    } else {
      // The relay keeps the room of the answer before, cleared.
      connection.OutPieces.SetAccount(FAccount);
      FPieces.Swap(connection.OutPieces);
      size = std::exchange(FPieceBytes, 0);
    }
  }
  TByteWriter writer(heads);
  if (size == 0 || FIsEnded) {
    WriteSessionPack(writer, {MARKER_SESSION_NODATA, ServerSessionKey, 0});
    connection.Out.push_back(heads);
    return;
  }
  WriteSessionPack(writer, {MARKER_SESSION_BEGIN, ServerSessionKey, size});
  if (isFile) {
    connection.FileLeft = connection.FileCount = size;
    connection.Out.push_back(heads);
    return;
  }
  const TZVPieceList& pieces = connection.OutPieces;
  heads.reserve(kSessionPackSize * 2 + pieces.size() * kHeaderPackSize);
  for (const TZVRelayPiece& piece : pieces) WriteHeaderPack(writer, piece.Pack);
  WriteSessionPack(writer, {MARKER_SESSION_END, ServerSessionKey, size});
  const TByteView all(heads);
  connection.Out.reserve(pieces.size() * 2 + 2);
  connection.Out.push_back(all.first(kSessionPackSize));
  size_t at = kSessionPackSize;
  for (const TZVRelayPiece& piece : pieces) {
    connection.Out.push_back(all.subspan(at, kHeaderPackSize));
    at += kHeaderPackSize;
    if (!piece.Bytes->empty()) connection.Out.push_back(*piece.Bytes);
  }
  connection.Out.push_back(all.subspan(at, kSessionPackSize));
}

bool TZVClientRedirect::ContinueFile(TZVServerConnection& connection) {
  connection.Out.clear();
  connection.OutAt = 0;
  const TLockGuard lock(FBufferMutex);
  if (!FFile) return false;
  TBytes& piece = connection.OutPiece;
  if (connection.FileLeft > 0) {
    piece.resize(std::min<int64_t>(kPieceSize, connection.FileLeft));
    FFile->SetPosition(connection.FileFrom + connection.FileCount - connection.FileLeft);
    FFile->ReadBuffer(piece);
    connection.FileLeft -= std::ssize(piece);
    connection.Out.push_back(piece);
    return true;
  }
  const int64_t count = std::exchange(connection.FileCount, 0);
  TBytes& heads = connection.OutHeads;
  heads.clear();
  TByteWriter writer(heads);
  WriteSessionPack(writer, {MARKER_SESSION_END, ServerSessionKey, count});
  connection.Out.push_back(heads);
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
  piece = {};  // a connection keeps no piece of a file between answers
  return true;
}

}  // namespace vidpack
