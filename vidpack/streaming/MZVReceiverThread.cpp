#include <vidpack/foundation/MZVWire.h>
#include <vidpack/platform/Application.h>
#include <vidpack/platform/Clock.h>
#include <vidpack/streaming/internal/MZVReceiverThread.h>

#include <algorithm>

namespace vidpack {
namespace {

constexpr int kReapIntervalMs = 1000;
constexpr int kFailurePauseMs = 100;
constexpr int kMaxPacketsInProcess = 100;
constexpr size_t kSlowReadSize = 8192;
constexpr int kSlowReadPauseMs = 200;

std::atomic<uint64_t> LastConnectionId = 0;

}  // namespace

TZVConnection::TZVConnection(TOwnedSocket socket, TZVProtocol protocol)
    : Socket(std::move(socket)),
      Protocol(protocol),
      Id(++LastConnectionId),
      AcceptedAt(TickCount()) {}

// A read blocks only between packets of a type that says so, and then for kSilenceMs at most.
// Inside a packet a silent connection is closed after the type's time-out, and before its first
// one when kSilenceMs have passed since it came, however many bytes have come meanwhile.
int64_t ReadLimitOf(const TZVConnectionProperties& properties, uint16_t dataType,
                    bool isBetweenPackets, bool hasPacket, int64_t acceptedAt) {
  const uint16_t type = dataType & kDataTypeMask;
  int64_t limit = GetReadLimit(properties, type);
  if (limit == kInfinite && (type == 0 || !isBetweenPackets)) {
    const int timeout = GetTimeOut(properties, type);
    limit = timeout > 0 ? timeout : kInfinite;
  }
  const auto atMost = [&](int64_t most) {
    return limit == kInfinite ? most : std::min(limit, most);
  };
  if (!hasPacket) return atMost(std::max<int64_t>(acceptedAt + kSilenceMs - TickCount(), 1));
  return isBetweenPackets ? atMost(kSilenceMs) : limit;
}

void TZVAcceptThread::AcceptClients(TZVSocket listener) {
  while (!Terminated() && !Application().Terminated()) {
    const bool isIdle = FClients.With([](TClients& clients) {
      std::erase_if(clients, [](const auto& client) { return client.Thread->IsFinished(); });
      return clients.empty();
    });
    if (WaitForSocket(listener, swRead, isIdle ? kInfinite : kReapIntervalMs, &Termination())) {
      Accept(listener);
    }
  }
  const TClients clients = FClients.Exchange({});
  for (const auto& client : clients) client.Thread->Abort();
  for (const auto& client : clients) client.Thread->WaitFinish();
}

void TZVAcceptThread::Accept(TZVSocket listener) {
  TSocketAddress peer;
  TOwnedSocket socket(ZVMAccept(listener, &peer));
  if (!socket && ZVMSocketError() == kSocketWouldBlock) return;
  // Out of descriptors, a waiting newcomer is closed, so that the listener is not ready again at
  // once.
  if (!socket && IsOutOfDescriptors() && ZVMShedConnection(listener)) return;
  // At the limit a newcomer is closed at once; those that are served go on.
  const bool isFull = FClients.With([&](const TClients& clients) {
    size_t live = 0;
    size_t fromPeer = 0;
    for (const TClient& client : clients) {
      if (client.Thread->IsFinished()) continue;
      ++live;
      fromPeer += client.Host == peer.Host;
    }
    return live >= kMostConnections || fromPeer >= kMostConnectionsPerAddress;
  });
  if (socket && isFull) return;
  TZVDescriptorShare descriptors = TZVDescriptorShare::Take(peer.Host, 2);
  if (socket && !descriptors) return;
  const bool served =
      socket && CallAndReport([&] {
        ZVMSetSockOpt(socket.Get(), soNoDelay, 1);
        ZVMSetSockOpt(socket.Get(), soKeepAlive, 1);  // a blocking read must notice a vanished peer
        std::unique_ptr<TZVBaseThread> client = MakeClient(std::move(socket));
        FClients.With([&](TClients& clients) {
          StartThread(*client);
          clients.push_back({peer.Host, std::move(client), std::move(descriptors)});
        });
      });
  // Out of descriptors or threads, the next try would fail at once.
  if (!served) Pause(kFailurePauseMs);
}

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
    int result = -1;
    CallAndReport([&] { result = ReadConnection(); });
    ZVMShutdownSocket(FConnection->Socket.Get());
    CallAndReport([&] { FReader.DeleteSocket(*FConnection); });
    FConnection.reset();
    FListener.Post(result < 0 ? WM_ZV_CONNECT_ERROR : WM_ZV_DISCONNECT);
    FListener.CountConnections(-1);
  }

  int ReadConnection() {
    TZVSocketReader input(FConnection->Socket.Get(), Termination());
    int result = input.SkipHttpHead(ReadLimit());
    while (result > 0) {
      TCPRead(input.Unread());
      input.Skip(input.Unread().size());
      result = input.Read(ReadLimit(), IsSlowed() ? kSlowReadSize : kReadBlockSize);
    }
    return result;
  }

  int64_t ReadLimit() const {
    const TSettings& settings = FListener.FSettings;
    const TZVConnection& connection = *FConnection;
    const TZVConnectionProperties& properties = connection.DataType & kPollingConnection
                                                    ? settings.ReceiverConnectionProperties
                                                    : settings.SenderConnectionProperties;
    return ReadLimitOf(properties, connection.DataType, connection.IsBetweenPackets,
                       connection.HasPacket, connection.AcceptedAt);
  }

  bool IsSlowed() const { return FConnection->ClientError & kDestinationFull; }

  void TCPRead(TByteView bytes) {
    const bool isCounted = FReader.IsPacketProcessing();
    if (isCounted) CountPackets(+1);
    const bool wasSlowed = IsSlowed();
    if (FConnection->IsBetweenPackets) bytes = WithoutKeepAlives(bytes);
    if (!bytes.empty() && !CallAndReport([&] { FReader.DoRead(FConnection, bytes); })) Terminate();
    if (FConnection->IsRefused) Terminate();
    if (IsSlowed() != wasSlowed) {
      SendBufferNotice(IsSlowed() ? "ZVS_LIMIT_BUFFER" : "ZVS_NOT_LIMIT_BUFFER");
    }
    if (IsSlowed()) Pause(kSlowReadPauseMs);
    if (isCounted) CountPackets(-1);
  }

  void CountPackets(int change) {
    FListener.FPacketCount += change;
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
  CountConnections(0);
  if (FListening->Protocol == zvpUDP) {
    ReadDatagrams();
  } else {
    AcceptClients(FListening->Socket.Get());
  }
}

void TZVListenerThread::Abort() {
  TZVAcceptThread::Abort();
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
    if (Terminated()) break;
    if (size < 0) Pause(kFailurePauseMs);
    const int counted = FSettings.Reader.IsPacketProcessing();
    if (size <= 0 || (counted && FPacketCount > kMaxPacketsInProcess)) continue;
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
  if (!reader.IsCountingConnections() || Terminated() || Application().Terminated()) return;
  CallAndReport([&] { Synchronize([&] { reader.DoConnectionCountChange(FConnectedCount); }); });
}

void TZVListenerThread::Post(int message) const {
  if (FSettings.Parent) ZVMessages().PostMessage2(FSettings.Parent, message);
}

}  // namespace vidpack
