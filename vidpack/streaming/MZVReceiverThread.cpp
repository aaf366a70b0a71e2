/*
 * Listens on a socket and feeds what arrives to a TZVStreamReader. With TCP, the accept loop gives
 * each client a thread of its own, which reads until the connection ends; with UDP, the listener
 * thread reads every datagram itself and reuses one TZVConnection for them. That object carries
 * the state between reader and thread: its type and packet position decide how long a read may
 * wait, and its error flags slow the reading down.
 */
#include <vidpack/foundation/MZVWire.h>
#include <vidpack/platform/Application.h>
#include <vidpack/streaming/internal/MZVReceiverThread.h>

#include <algorithm>

namespace vidpack {
namespace {

constexpr int kReapIntervalMs = 1000;
constexpr int kFailurePauseMs = 100;
constexpr int kMaxPacketsInProcess = 100;
// With the pause below, a slowed connection gets at most about five such reads a second, some 40
// KB.
constexpr size_t kSlowReadSize = 8192;
constexpr int kSlowReadPauseMs = 200;

// Incremented before use, so the first connection is 1. Unlike socket handles, these numbers are
// not reused.
std::atomic<uint64_t> LastConnectionId = 0;

}  // namespace

TZVConnection::TZVConnection(TOwnedSocket socket, TZVProtocol protocol)
    : Socket(std::move(socket)), Protocol(protocol), Id(++LastConnectionId) {}

void TZVAcceptThread::AcceptClients(TZVSocket listener) {
  while (!Terminated() && !Application().Terminated()) {
    const bool isIdle = FClients.With([](TClients& clients) {
      std::erase_if(clients, [](const auto& client) { return client->IsFinished(); });
      return clients.empty();
    });
    // Without clients there is nothing to reap, and only a newcomer or a stop ends the wait. With
    // clients it wakes up every second, so that finished threads do not pile up.
    if (WaitForSocket(listener, swRead, isIdle ? kInfinite : kReapIntervalMs, &Termination())) {
      Accept(listener);
    }
  }
  // The list is taken out first, so the lock is not held during the waits. All clients are aborted
  // before the first wait, so they wind down side by side and not one after another.
  const TClients clients = FClients.Exchange({});
  for (const auto& client : clients) client->Abort();
  for (const auto& client : clients) client->WaitFinish();
}

void TZVAcceptThread::Accept(TZVSocket listener) {
  TOwnedSocket socket(ZVMAccept(listener));
  // The newcomer can vanish between the wait and the accept. That is no failure and needs no
  // pause.
  if (!socket && ZVMSocketError() == kSocketWouldBlock) return;
  // At the limit a newcomer is closed at once; those that are served go on.
  const bool isFull = FClients.With([](const TClients& clients) {
    // Finished threads that await reaping do not take up a place.
    const auto live =
        std::ranges::count_if(clients, [](const auto& client) { return !client->IsFinished(); });
    return std::cmp_greater_equal(live, kMostConnections);
  });
  if (socket && isFull) return;
  const bool served =
      socket && CallAndReport([&] {
        ZVMSetSockOpt(socket.Get(), soNoDelay, 1);
        ZVMSetSockOpt(socket.Get(), soKeepAlive, 1);  // a blocking read must notice a vanished peer
        std::unique_ptr<TZVBaseThread> client = MakeClient(std::move(socket));
        FClients.With([&](TClients& clients) {
          // Started before it is listed, so a thread that cannot start never enters the list.
          StartThread(*client);
          clients.push_back(std::move(client));
        });
      });
  // Out of descriptors or threads, the next try would fail at once.
  if (!served) Pause(kFailurePauseMs);
}

// Serves one TCP connection from its first byte to its end. It uses the listener's counters and
// settings, so the listener has to outlive it.
class TZVListenerThread::TCPClientThread final : public TZVBaseThread {
 public:
  TCPClientThread(TZVListenerThread& listener, TOwnedSocket socket)
      : FListener(listener),
        FReader(listener.FSettings.Reader),
        FConnection(std::make_shared<TZVConnection>(std::move(socket), zvpTCP)) {}
  ~TCPClientThread() override { StopAndWait(); }

 private:
  void Execute() override {
    FListener.CountConnections(+1);
    // An exception leaves -1, which is reported as a connect error.
    int result = -1;
    CallAndReport([&] { result = ReadConnection(); });
    ZVMShutdownSocket(FConnection->Socket.Get());
    // The reader forgets the socket while the handle is still open. Once it is closed, a new
    // connection could get the same handle and lose its entry here.
    CallAndReport([&] { FReader.DeleteSocket(*FConnection); });
    FConnection.reset();
    FListener.Post(result < 0 ? WM_ZV_CONNECT_ERROR : WM_ZV_DISCONNECT);
    FListener.CountConnections(-1);
  }

  int ReadConnection() {
    TZVSocketReader input(FConnection->Socket.Get(), Termination());
    int result = input.SkipHttpHead(ReadLimit());
    // Bytes that came along with the HTTP head are handled before the next read.
    while (result > 0) {
      TCPRead(input.Unread());
      input.Skip(input.Unread().size());
      result = input.Read(ReadLimit(), IsSlowed() ? kSlowReadSize : kReadBlockSize);
    }
    return result;
  }

  // A read blocks only between packets of a type that says so. Before its first packet or poll,
  // and inside a packet, a silent connection is closed after the type's time-out.
  int64_t ReadLimit() const {
    const TSettings& settings = FListener.FSettings;
    const uint16_t type = FConnection->DataType;
    const TZVConnectionProperties& properties = type & kPollingConnection
                                                    ? settings.ReceiverConnectionProperties
                                                    : settings.SenderConnectionProperties;
    const int64_t limit = GetReadLimit(properties, type & kDataTypeMask);
    // A finite limit applies as it is. An infinite one stands only between packets of a known
    // type.
    if (limit != kInfinite || (type != 0 && FConnection->IsBetweenPackets)) return limit;
    const int timeout = GetTimeOut(properties, type & kDataTypeMask);
    // A time-out of 0 or less means none.
    return timeout > 0 ? timeout : kInfinite;
  }

  bool IsSlowed() const { return FConnection->ClientError & kDestinationFull; }

  void TCPRead(TByteView bytes) {
    // Asked once, so that the count goes down exactly if it went up, even when the reader's answer
    // changes meanwhile.
    const bool isCounted = FReader.IsPacketProcessing();
    if (isCounted) CountPackets(+1);
    const bool wasSlowed = IsSlowed();
    // Inside a packet the same bytes would be data, so keep-alives are taken out only between
    // packets.
    if (FConnection->IsBetweenPackets) bytes = WithoutKeepAlives(bytes);
    // An exception in the reader ends this connection only.
    if (!bytes.empty() && !CallAndReport([&] { FReader.DoRead(FConnection, bytes); })) Terminate();
    // The peer is told when the state changes, not on every read.
    if (IsSlowed() != wasSlowed) {
      SendBufferNotice(IsSlowed() ? "ZVS_LIMIT_BUFFER" : "ZVS_NOT_LIMIT_BUFFER");
    }
    // While this thread sleeps, unread bytes fill the socket's buffer, and TCP then holds the peer
    // back.
    if (IsSlowed()) Pause(kSlowReadPauseMs);
    if (isCounted) CountPackets(-1);
  }

  void CountPackets(int change) {
    FListener.FPacketCount += change;
    // The client thread waits for the main thread here. The count is read when the call runs, so
    // it may include changes by other clients.
    Synchronize([this] { FReader.DoPacketProcessing(FListener.FPacketCount); });
  }

  void SendBufferNotice(const char* name) {
    TZVCmd notice(name);
    notice.AddInteger("DATA_TYPE", FConnection->DataType);
    notice.AddString("GUIDTo", GUIDToStringA(FConnection->HeaderPack.GUIDTo));
    FReader.SendCommandToGUID(notice, FReader.GetGUIDMy(), FConnection->HeaderPack.GUIDFrom, {});
  }

  TZVListenerThread& FListener;
  TZVStreamReader& FReader;
  std::shared_ptr<TZVConnection> FConnection;
};

TZVListenerThread::TZVListenerThread(TOwnedSocket socket, TZVProtocol protocol,
                                     const TSettings& settings)
    : FListening(
          std::make_shared<TZVConnection>(std::move(socket), protocol == zvpUDP ? zvpUDP : zvpTCP)),
      FSettings(settings) {}

void TZVListenerThread::Execute() {
  // Changes nothing, but reports the initial count.
  CountConnections(0);
  if (FListening->Protocol == zvpUDP) {
    ReadDatagrams();
  } else {
    AcceptClients(FListening->Socket.Get());
  }
}

void TZVListenerThread::Abort() {
  TZVAcceptThread::Abort();
  // A TCP listener needs no shutdown, since its wait watches Termination.
  if (FListening->Protocol == zvpUDP) ZVMShutdownSocket(FListening->Socket.Get());
}

// Datagrams come one at a time, and a blocking read costs each one system call; Abort ends the
// read by shutting the socket down.
void TZVListenerThread::ReadDatagrams() {
  TBytes buffer(kMaxDatagramSize);
  const TZVSocket socket = FListening->Socket.Get();
  ZVMRestoreSocket(socket, 0);
  while (!Terminated() && !Application().Terminated()) {
    TSocketAddress peer;
    const int size = ZVMRecvFrom(socket, buffer, sfNone, peer);
    // The shutdown in Abort also ends the read; checked first, it is not taken for a failure.
    if (Terminated()) break;
    if (size < 0) Pause(kFailurePauseMs);
    // Kept as 0 or 1 and used for both changes of the count, so that they match.
    const int counted = FSettings.Reader.IsPacketProcessing();
    if (size <= 0 || (counted && FPacketCount > kMaxPacketsInProcess)) continue;
    // The object is shared by all datagrams, so nothing of the previous one may remain.
    FListening->HeaderPack = {.MARKER = HEADER_MARKER_UDP};
    FListening->DataType = 0;
    FListening->ClientError = 0;
    FListening->PeerHost = peer.Host;
    FPacketCount += counted;
    CallAndReport([&] { FSettings.Reader.DoRead(FListening, TByteView(buffer).first(size)); });
    FPacketCount -= counted;
  }
}

std::unique_ptr<TZVBaseThread> TZVListenerThread::MakeClient(TOwnedSocket socket) {
  Post(WM_ZV_CONNECTING);
  return std::make_unique<TCPClientThread>(*this, std::move(socket));
}

void TZVListenerThread::CountConnections(int change) {
  FConnectedCount += change;
  TZVStreamReader& reader = FSettings.Reader;
  // The count is kept even when nobody is told. During a stop the call is left out, as the main
  // thread may be waiting for this thread to end.
  if (!reader.IsCountingConnections() || Terminated() || Application().Terminated()) return;
  CallAndReport([&] { Synchronize([&] { reader.DoConnectionCountChange(FConnectedCount); }); });
}

void TZVListenerThread::Post(int message) const {
  if (FSettings.Parent) ZVMessages().PostMessage2(FSettings.Parent, message);
}

}  // namespace vidpack
