// The media server's workers: each waits on its own connections with one poller, reads them,
// routes what they bring and answers their polls, so that no client needs a thread of its own.
#include <vidpack/foundation/MZVWire.h>
#include <vidpack/platform/Application.h>
#include <vidpack/streaming/internal/MZVMediaServerCore.h>

namespace vidpack {
namespace {

constexpr uint64_t kListeningTag = 0;
// A receiver that takes nothing of an answer for this long is given up.
constexpr int64_t kSendStallMs = 15000;
constexpr int64_t kSweepMs = 1000;
constexpr int kTickMs = 250;
constexpr int64_t kPausedSweepMs = 50;
constexpr size_t kSlowReadSize = 8192;
constexpr int64_t kSlowReadPauseMs = 200;
// Reads of one connection in one turn, so that a fast sender does not starve the others.
constexpr int kReadsPerTurn = 4;
constexpr int kReadyBatch = 256;
// What a connection keeps of the room of its last answer.
constexpr size_t kKeptViews = 256;

}  // namespace

TZVServerConnection::TZVServerConnection(TOwnedSocket socket, TZVServerWorker& worker,
                                         std::shared_ptr<TZVHeldBytes> held)
    : TZVConnection(std::move(socket), zvpTCP),
      Worker(worker),
      OutPieces(std::move(held)),
      LastProgress(TickCount()) {}

TZVServerWorker::TZVServerWorker(TZVMediaServerThread& service, size_t index)
    : FService(service), FIndex(index) {}

TZVServerWorker::~TZVServerWorker() { StopAndWait(); }

void TZVServerWorker::Abort() {
  TZVBaseThread::Abort();
  FPoller.Wake();
}

void TZVServerWorker::Adopt(TOwnedSocket socket, uint32_t host) {
  ++FCount;
  FNewcomers.With([&](std::vector<TNewcomer>& newcomers) {
    newcomers.push_back({std::move(socket), host});
  });
  FHasNewcomers = true;
  FPoller.Wake();
}

void TZVServerWorker::Execute() {
  TZVDueAnswers& due = FService.FServer.FDue;
  if (FIndex == 0) {
    FPoller.Watch(FService.FListening.Get(), swRead, kListeningTag);
    due.SetWaker([this] { FPoller.Wake(); });
  }
  std::vector<TSocketPoller::TReady> ready(kReadyBatch);
  while (!Terminated() && !Application().Terminated()) {
    if (FHasNewcomers.exchange(false)) TakeNewcomers();
    const bool isPaused = FPausedCount > 0;
    const bool isIdle = FConnections.empty() && (FIndex != 0 || FService.FServer.RelayCount() == 0);
    // A busy worker is woken for its sweeps by the poller's tick, and arms no time-out of its
    // own for each wait; a worker with a paused reader looks at it more often.
    const bool wantsTick = !isIdle && !isPaused;
    if (wantsTick != FIsTicking && FPoller.SetTick(wantsTick ? kTickMs : 0)) {
      FIsTicking = wantsTick;
    }
    const int64_t now = TickCount();
    int64_t wait = isIdle || FIsTicking ? INT32_MAX : std::min(FNextSweep - now, kPausedSweepMs);
    if (FIndex == 0) wait = std::min(wait, due.NextDue() - now);
    const int count =
        FPoller.Wait(ready, wait >= INT32_MAX ? -1 : static_cast<int>(std::max<int64_t>(wait, 0)));
    for (const TSocketPoller::TReady& event : std::span(ready).first(std::max(count, 0))) {
      if (event.Tag == kListeningTag) {
        Accept();
        continue;
      }
      const auto found = FConnections.find(event.Tag);
      if (found == FConnections.end()) continue;
      const std::shared_ptr<TZVServerConnection> connection = found->second;
      if (event.What & swWrite) Flush(*connection);
      if (event.What & swError && !connection->IsPaused) {
        Read(connection);
      } else if (event.What & swError) {
        Close(connection, false);
      } else if (event.What & swRead) {
        Read(connection);
      }
    }
    if (FIndex == 0) {
      for (const TZVServerSend& send : due.TakeDue(TickCount())) send.Relay->AddData(send.Piece);
    }
    if (TickCount() >= FNextSweep || isPaused) Sweep();
  }
  if (FIndex == 0) {
    due.SetWaker({});
    due.Clear();
  }
  for (auto& entry : std::exchange(FConnections, {})) {
    auto& connection = entry.second;
    FPoller.Forget(connection->Socket.Get());
    CallAndReport([&] { FService.DeleteSocket(*connection); });
    FService.CountConnections(-1);
  }
  FCount = 0;
}

void TZVServerWorker::TakeNewcomers() {
  for (auto& [socket, host] : FNewcomers.Exchange({})) {
    const auto connection =
        std::make_shared<TZVServerConnection>(std::move(socket), *this, FService.FServer.FHeld);
    connection->PeerHost = host;
    SetDeadline(*connection);
    if (!FPoller.Watch(connection->Socket.Get(), swRead, connection->Id)) {
      --FCount;
      FService.CountConnections(-1);
      continue;
    }
    FConnections.emplace(connection->Id, connection);
  }
}

void TZVServerWorker::Accept() {
  for (;;) {
    TSocketAddress peer;
    TOwnedSocket socket(ZVMAccept(FService.FListening.Get(), &peer));
    if (!socket) return;
    // At the limit a newcomer is closed at once; those that are served go on.
    if (FService.IsFull() || Application().Terminated()) continue;
    int mode = 0;
    ZVMSetNotBlockSocket(socket.Get(), mode);
    ZVMSetSockOpt(socket.Get(), soNoDelay, 1);
    ZVMSetSockOpt(socket.Get(), soKeepAlive, 1);
    FService.CountConnections(+1);
    FService.NextWorker().Adopt(std::move(socket), peer.Host);
  }
}

void TZVServerWorker::Read(const std::shared_ptr<TZVServerConnection>& connection) {
  for (int turn = 0; turn < kReadsPerTurn && !connection->IsPaused; ++turn) {
    const bool isSlowed = connection->ClientError & kDestinationFull;
    const int count =
        ZVMRecv(connection->Socket.Get(),
                {FBuffer.data(), isSlowed ? kSlowReadSize : kReadBlockSize}, sfDontWait);
    if (count < 0 && ZVMSocketError() == kSocketWouldBlock) break;
    if (count <= 0) return Close(connection, count < 0);
    if (!CallAndReport([&] {
          Consume(connection, {FBuffer.data(), static_cast<size_t>(count)});
        })) {
      return Close(connection, true);
    }
    if (!FConnections.contains(connection->Id)) return;
    // A short read has emptied the socket.
    if (std::cmp_less(count, isSlowed ? kSlowReadSize : kReadBlockSize)) break;
  }
  SetDeadline(*connection);
}

// The first bytes may be an HTTP request head, which is skipped.
void TZVServerWorker::Consume(const std::shared_ptr<TZVServerConnection>& connection,
                              TByteView bytes) {
  if (connection->IsHeadDone) return Process(connection, bytes);
  TBytes& head = connection->Head;
  head.insert(head.end(), bytes.begin(), bytes.end());
  for (;;) {
    const std::optional<size_t> size = MeasureHttpHead(head);
    if (!size) return;
    if (*size == 0) break;
    head.erase(head.begin(), head.begin() + static_cast<ptrdiff_t>(*size));
  }
  connection->IsHeadDone = true;
  const TBytes first = std::exchange(head, {});
  Process(connection, first);
}

void TZVServerWorker::Process(const std::shared_ptr<TZVServerConnection>& connection,
                              TByteView bytes) {
  const bool isCounted = FService.IsPacketProcessing();
  if (isCounted) FService.CountPackets(+1);
  const bool wasSlowed = connection->ClientError & kDestinationFull;
  if (connection->IsBetweenPackets) bytes = WithoutKeepAlives(bytes);
  if (!bytes.empty()) {
    if (FService.FServer.UseDumpMemory()) FService.DumpRead(bytes);
    FService.ReadTCP(connection, bytes);
    FService.RaiseDataRead(*connection, bytes);
  }
  const bool isSlowed = connection->ClientError & kDestinationFull;
  if (isSlowed != wasSlowed) {
    SendBufferNotice(*connection, isSlowed ? "ZVS_LIMIT_BUFFER" : "ZVS_NOT_LIMIT_BUFFER");
  }
  if (isSlowed && !connection->IsPaused) {
    connection->IsPaused = true;
    ++FPausedCount;
    connection->ResumeAt = TickCount() + kSlowReadPauseMs;
    Watch(*connection);
  }
  if (isCounted) FService.CountPackets(-1);
}

void TZVServerWorker::SendBufferNotice(TZVServerConnection& connection, const char* name) {
  TZVCmd notice(name);
  notice.AddInteger("DATA_TYPE", connection.DataType);
  notice.AddString("GUIDTo", GUIDToStringA(connection.HeaderPack.GUIDTo));
  FService.SendCommandToGUID(notice, FService.GetGUIDMy(), connection.HeaderPack.GUIDFrom, {});
}

// A read blocks only between packets of a type that says so. Before its first packet or poll,
// and inside a packet, a silent connection is closed after the type's time-out.
void TZVServerWorker::SetDeadline(TZVServerConnection& connection) const {
  TZVMediaServerCore& server = FService.FServer;
  const uint16_t type = connection.DataType;
  const TZVConnectionProperties& properties = type & kPollingConnection
                                                  ? server.FReceiverConnectionProperties
                                                  : server.FSenderConnectionProperties;
  int64_t limit = GetReadLimit(properties, type & kDataTypeMask);
  if (limit == kInfinite && (type == 0 || !connection.IsBetweenPackets)) {
    const int timeout = GetTimeOut(properties, type & kDataTypeMask);
    limit = timeout > 0 ? timeout : kInfinite;
  }
  connection.ReadDeadline = limit == kInfinite ? INT64_MAX : TickCount() + limit;
}

void TZVServerWorker::Watch(TZVServerConnection& connection) {
  const uint8_t what =
      (connection.IsPaused ? 0 : swRead) | (connection.OutAt < connection.Out.size() ? swWrite : 0);
  if (what == connection.Watched) return;
  connection.Watched = what;
  FPoller.Change(connection.Socket.Get(), what, connection.Id);
}

void TZVServerWorker::Queue(TZVServerConnection& connection, TBytes bytes) {
  if (connection.IsWriting()) return;  // a poll waits for the answer before
  connection.OutHeads = std::move(bytes);
  connection.Out = {connection.OutHeads};
  connection.OutAt = 0;
  Flush(connection);
}

void TZVServerWorker::Flush(TZVServerConnection& connection) {
  for (;;) {
    while (connection.OutAt < connection.Out.size()) {
      const std::span<const TByteView> rest = std::span(connection.Out).subspan(connection.OutAt);
      int64_t sent = ZVMSendGather(connection.Socket.Get(), rest);
      if (sent < 0 && ZVMSocketError() == kSocketWouldBlock) return Watch(connection);
      if (sent <= 0) {
        // The owner sees the socket fail and closes it.
        connection.Out.clear();
        connection.OutAt = 0;
        connection.OutPieces.Clear();
        connection.FileLeft = connection.FileCount = 0;
        connection.IsPollWaiting = false;
        ZVMShutdownSocket(connection.Socket.Get());
        if (const auto relay = connection.Relay.lock()) FService.FServer.EndRelay(*relay, false);
        return;
      }
      connection.LastProgress = TickCount();
      for (; sent > 0 && connection.OutAt < connection.Out.size(); ++connection.OutAt) {
        TByteView& piece = connection.Out[connection.OutAt];
        if (std::cmp_less(sent, piece.size())) {
          piece = piece.subspan(static_cast<size_t>(sent));
          break;
        }
        sent -= std::ssize(piece);
      }
    }
    const auto relay = connection.Relay.lock();
    if (connection.FileCount > 0 && relay && relay->ContinueFile(connection)) continue;
    connection.Out.clear();
    connection.OutAt = 0;
    connection.OutPieces.Clear();
    connection.FileLeft = connection.FileCount = 0;
    // An answer of many small packets leaves no large room behind on each connection.
    if (connection.Out.capacity() > kKeptViews) connection.Out = {};
    if (connection.OutHeads.capacity() > kKeptViews * kHeaderPackSize) connection.OutHeads = {};
    if (connection.IsPollWaiting && relay) {
      connection.IsPollWaiting = false;
      relay->Answer(connection);
      continue;
    }
    break;
  }
  Watch(connection);
}

void TZVServerWorker::Close(const std::shared_ptr<TZVServerConnection>& connection,
                            bool hasFailed) {
  if (!FConnections.erase(connection->Id)) return;
  --FCount;
  if (connection->IsPaused) --FPausedCount;
  FPoller.Forget(connection->Socket.Get());
  ZVMShutdownSocket(connection->Socket.Get());
  if (hasFailed && connection->IsWriting()) {
    if (const auto relay = connection->Relay.lock()) FService.FServer.EndRelay(*relay, false);
  }
  CallAndReport([&] { FService.DeleteSocket(*connection); });
  FService.CountConnections(-1);
}

void TZVServerWorker::Sweep() {
  const int64_t now = TickCount();
  std::vector<std::shared_ptr<TZVServerConnection>> expired;
  for (const auto& [id, connection] : FConnections) {
    if (connection->IsPaused && now >= connection->ResumeAt) {
      connection->IsPaused = false;
      --FPausedCount;
      Watch(*connection);
    }
    const bool isStalled =
        connection->OutAt < connection->Out.size() && now - connection->LastProgress > kSendStallMs;
    if (isStalled || (!connection->IsPaused && now >= connection->ReadDeadline)) {
      expired.push_back(connection);
    }
  }
  for (const auto& connection : expired) Close(connection, true);
  if (now < FNextSweep) return;
  FNextSweep = now + kSweepMs;
  if (FIndex == 0) FService.FServer.EndSilentRelays();
}

}  // namespace vidpack
