// Takes pushed streams for the receiver and the media server: one thread listens and reads
// datagrams, one more reads each TCP connection. They interpret nothing; every block of bytes goes
// to their TZVStreamReader.
#pragma once

#include <vidpack/foundation/MZVBaseThread.h>
#include <vidpack/foundation/MZVMessages.h>
#include <vidpack/streaming/MZVCmd.h>
#include <vidpack/streaming/MZVConnectionProp.h>
#include <vidpack/streaming/internal/Mzvsocketutil.h>

namespace vidpack {

// The messages that connection threads post to their component. WParam is the data type, LParam
// the other side's session key.
inline constexpr int WM_ZV_CONNECTED = 1025;
inline constexpr int WM_ZV_DISCONNECT = 1026;
inline constexpr int WM_ZV_CONNECTING = 1028;
inline constexpr int WM_ZV_OPEN_CHANNEL_CONNECTION = 1029;
inline constexpr int WM_ZV_CLOSE_CHANNEL_CONNECTION = 1030;

// Set in TZVConnection::DataType for a connection on which a receiver polls.
inline constexpr uint16_t kPollingConnection = 0x8000;
// Set in TZVConnection::ClientError while the destination of its packets is over its limit.
inline constexpr int kDestinationFull = 1;
// The most TCP connections that one listener serves at once; a further one is closed at once.
inline constexpr size_t kMostConnections = 1024;

// A TCP connection, or the socket on which datagrams come. The socket closes with the last holder,
// so its number is never another's while somebody can still use it.
struct TZVConnection {
  TZVConnection(TOwnedSocket socket, TZVProtocol protocol);

  const TOwnedSocket Socket;
  const TZVProtocol Protocol;  // zvpTCP or zvpUDP
  // Never another connection's, unlike the socket number or the address of this object.
  const uint64_t Id;

  // What DoRead has found, for the reading thread only.
  TZVHeaderPack HeaderPack;
  uint16_t DataType = 0;  // chooses the time-out of the next read
  int ClientError = 0;    // from the last packet routed; a read that routes none keeps it
  bool IsBetweenPackets = true;
  TGUID Polled;  // the client whose relay a polling connection serves
  // The relays that hold a packet of which it has sent only some pieces.
  std::vector<std::weak_ptr<class TZVClientRedirect>> OpenRelays;
  uint32_t PeerHost = 0;       // IPv4, in network order; of the last datagram for UDP
  std::vector<TGUID> Claimed;  // the clients that it acts as, at a media server
};

// Accepts connections until it is stopped, and ends only after the threads that serve them.
class TZVAcceptThread : public TZVBaseThread {
 protected:
  void AcceptClients(TZVSocket listener);
  // The thread that will serve the connection, not yet started.
  virtual std::unique_ptr<TZVBaseThread> MakeClient(TOwnedSocket socket) = 0;
  // Any thread; the list is locked meanwhile. Some may have ended.
  template <class TCall>
  void ForEachClient(TCall call) const {
    FClients.With([&](const TClients& clients) {
      for (const auto& client : clients) call(*client);
    });
  }

 private:
  using TClients = std::vector<std::unique_ptr<TZVBaseThread>>;

  void Accept(TZVSocket listener);

  TGuarded<TClients> FClients;
};

// The owner of a listener. All its threads call it at once, but one connection comes from one
// thread only.
class TZVStreamReader {
 public:
  // What it throws is reported, and ends a TCP connection.
  virtual void DoRead(const std::shared_ptr<TZVConnection>& connection, TByteView bytes) = 0;
  // A TCP connection has ended.
  virtual void DeleteSocket(TZVConnection& /*connection*/) {}
  // Main thread: the number of blocks in DoRead has changed. Only while IsPacketProcessing.
  virtual void DoPacketProcessing(int /*packetCount*/) {}
  // Any thread; asked before each block, so that the owner may switch it at any time.
  virtual bool IsPacketProcessing() const { return false; }
  // Main thread, with the number of TCP connections; only while IsCountingConnections.
  virtual void DoConnectionCountChange(int /*count*/) {}
  virtual bool IsCountingConnections() const { return false; }
  // These two tell a sender that its destination is full, or has room again.
  virtual TGUID GetGUIDMy() const { return {}; }
  virtual bool SendCommandToGUID(const TZVCmd& /*cmd*/, const TGUID& /*guidFrom*/,
                                 const TGUID& /*guidTo*/, const TGUID& /*guidGroup*/) {
    return false;
  }

 protected:
  ~TZVStreamReader() = default;
};

class TZVListenerThread final : public TZVAcceptThread {
 public:
  struct TSettings {
    TZVStreamReader& Reader;
    const TZVConnectionProperties& SenderConnectionProperties;
    const TZVConnectionProperties& ReceiverConnectionProperties;
    const void* Parent = nullptr;  // gets the connection messages
  };

  // `socket` comes from OpenListeningSocket.
  TZVListenerThread(TOwnedSocket socket, TZVProtocol protocol, const TSettings& settings);
  ~TZVListenerThread() override { StopAndWait(); }

  void Abort() override;

 private:
  class TCPClientThread;

  void Execute() override;
  void ReadDatagrams();
  std::unique_ptr<TZVBaseThread> MakeClient(TOwnedSocket socket) override;
  void CountConnections(int change);
  void Post(int message) const;

  const std::shared_ptr<TZVConnection> FListening;
  const TSettings FSettings;
  std::atomic<int> FConnectedCount = 0;
  std::atomic<int> FPacketCount = 0;
};

}  // namespace vidpack
