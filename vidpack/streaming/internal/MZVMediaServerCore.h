// The inside of the media server: its registries, the relay that holds one client's data of one
// type, and the service that reads one port.
#pragma once

#include <vidpack/platform/Clock.h>
#include <vidpack/streaming/MZVMediaServer.h>
#include <vidpack/streaming/internal/MZVReceiverThread.h>
#include <vidpack/streaming/internal/MZVSocketList.h>

#include <array>
#include <deque>
#include <map>

namespace vidpack {

using TSharedBytes = std::shared_ptr<const TBytes>;

// The bus messages of the server.
inline constexpr int WM_ZV_RESTART_SERVER = 1024;
inline constexpr int WM_ZV_LIMIT_BUFFER = 1025;
inline constexpr int WM_ZV_NOT_LIMIT_BUFFER = 1026;

// What a limit notice carries.
struct TZVBufferInfo {
  TGUID nGUID;
  uint16_t DataType = 0;
  int BufferSize = 0;
  int MaxSize = 0;
  TZVKindLimit KindLimit = zvmklWarrning;
};

// Records by GUID, listed in the order of their 16 bytes.
template <class TItem>
class TZVListGUID {
 public:
  uint32_t MaxGUIDs = 0;  // 0: no limit

  TItem* Find(const TGUID& guid) {
    const auto found = FItems.find(guid);
    return found == FItems.end() ? nullptr : &found->second;
  }
  // nullptr at the limit.
  TItem* GetGUID(const TGUID& guid, bool& isNew) {
    isNew = false;
    if (TItem* item = Find(guid)) return item;
    if (MaxGUIDs != 0 && FItems.size() >= MaxGUIDs) return nullptr;
    isNew = true;
    return &FItems[guid];
  }
  TItem* Create(const TGUID& guid) {
    bool isNew = false;
    return GetGUID(guid, isNew);
  }
  void FreeGUID(const TGUID& guid) { FItems.erase(guid); }
  auto begin() { return FItems.begin(); }
  auto end() { return FItems.end(); }
  void Clear() { FItems.clear(); }

 private:
  std::map<TGUID, TItem> FItems;
};

// What peers can make the server hold. A relay is a thread and a buffer.
inline constexpr size_t kMostRelays = 1024;
// Groups, when MaxGroupCount sets no lower limit.
inline constexpr uint32_t kMostGroups = 9999;
// The user data that one group keeps, in bytes.
inline constexpr size_t kMostGroupValueBytes = 8192;
// A client record that a command made is dropped this long after, unless a relay serves it or it
// is in a group, and sooner when more than kMostCommandRecords wait.
inline constexpr int64_t kCommandRecordMs = 15000;
inline constexpr size_t kMostCommandRecords = 9999;

// A client's record with the relays that serve it, by the bit of the type.
struct TZVClientRecord : TZVMediaServerSenderItem {
  std::array<std::shared_ptr<TZVClientRedirect>, 5> Relays;
  bool WasOnline = false;  // a relay has served it
};

struct TZVMediaServer::TRegistry {
  TRegistry() { ListGroups.MaxGUIDs = kMostGroups; }

  // The record of a client named by a command. A new one waits in CommandRecords.
  TZVClientRecord* CommandRecord(const TGUID& guid) {
    bool isNew = false;
    TZVClientRecord* client = ListAllowedSenders.GetGUID(guid, isNew);
    if (isNew) CommandRecords.emplace_back(guid, TickCount());
    return client;
  }
  // Drops the command records that nothing has come to need.
  void SweepCommandRecords() {
    const int64_t now = TickCount();
    while (!CommandRecords.empty()) {
      const auto& [guid, made] = CommandRecords.front();
      if (CommandRecords.size() <= kMostCommandRecords && now - made < kCommandRecordMs) break;
      const TZVClientRecord* client = ListAllowedSenders.Find(guid);
      if (client && !client->WasOnline && client->Groups.Count() == 0) {
        ListAllowedSenders.FreeGUID(guid);
      }
      CommandRecords.pop_front();
    }
  }
  void Clear() {
    ListReceivers.Clear();
    ListAllowedSenders.Clear();
    ListGroups.Clear();
    CommandRecords.clear();
    RelayCount = 0;
  }

  TZVListGUID<TZVMediaServerGUIDItem> ListReceivers;
  TZVListGUID<TZVClientRecord> ListAllowedSenders;
  TZVListGUID<TZVMediaServerGroupItem> ListGroups;
  std::deque<std::pair<TGUID, int64_t>> CommandRecords;  // by age
  size_t RelayCount = 0;                                 // in the slots of the records
  // Relays that have ended or were stopped, not yet joined.
  std::vector<std::shared_ptr<TZVClientRedirect>> Retired;
};

// One packet, or one piece of a file, for one relay.
struct TZVRelayPiece {
  TZVHeaderPack Pack;  // GUIDTo is the relay's client
  TSharedBytes Bytes;
  uint64_t Source = 0;  // the Id of the connection it came on
  uint64_t Packet = 0;  // counts the packets of that connection
  bool IsFirst = true;
  bool IsLast = true;
};

struct TZVMediaServer::TSend {
  std::shared_ptr<TZVClientRedirect> Relay;
  TZVRelayPiece Piece;
};

// Holds one client's data of one type until it polls, and answers each poll with all of it.
class TZVClientRedirect final : public TZVBaseThread {
 public:
  // Throws EStreamError when a file buffer cannot be made.
  TZVClientRedirect(TZVMediaServer& server, const TGUID& guidTo, uint16_t dataType,
                    TZVSessionKey sessionKey, const std::string& fileName);
  ~TZVClientRedirect() override;

  const TGUID GUIDTo;
  const uint16_t DataType;
  const TZVSessionKey ServerSessionKey;

  // Reading threads. Gives the client-error word: kDestinationFull while the buffer is in its
  // warning state.
  int AddData(const TZVRelayPiece& piece);
  // The connection has ended: a packet that it left unfinished no longer holds the sender's turn.
  void ForgetSource(uint64_t source);
  // False when another live connection is bound to it.
  bool Bind(const std::shared_ptr<TZVConnection>& connection);
  // The connection is polling.
  void Poll() { Event.SetEvent(); }
  void Abort() override;
  // Abort, for a clearing poll on `asker`, which stays open.
  void StopFor(const TZVConnection& asker);
  // True after Abort or the server's stop, when no disconnect commands are sent.
  bool IsStopped() const { return FIsStopped; }

 private:
  void Execute() override;
  bool RedirectData();
  bool SendFileBuffer(TZVSocket socket, int64_t count);
  int64_t Limit() const;
  void Empty();
  int64_t HeldLocked() const;

  TZVMediaServer& FServer;
  const std::string FFileName;
  std::atomic<bool> FIsStopped = false;
  std::atomic<const TZVConnection*> FAsker = nullptr;

  mutable std::mutex FBufferMutex;
  std::deque<TZVRelayPiece> FPieces;  // a memory buffer
  int64_t FPieceBytes = 0;
  std::unique_ptr<TFileStream> FFile;  // or a file buffer
  int64_t FFileTaken = 0;
  struct TOpenPacket {
    uint64_t Packet = 0;
    TGUID GUIDFrom;
  };
  std::map<uint64_t, TOpenPacket> FOpen;  // by source: packets of which only some pieces are in
  int FClientError = 0;

  mutable std::mutex FConnectionMutex;
  std::weak_ptr<TZVConnection> FConnection;
};

// Reads one port: polls bind connections to relays, packets are routed.
class TZVMediaServerThread final : private TZVStreamReader {
 public:
  TZVMediaServerThread(TZVMediaServer& server, TZVProtocol protocol, TZVSessionKey sessionKey);
  ~TZVMediaServerThread();

  // False when the port cannot be opened.
  bool Open(uint16_t port);
  void Start();

  const TZVProtocol FProtocol;
  const TZVSessionKey ServerSessionKey;

 private:
  friend class TZVMediaServer;

  void DoRead(const std::shared_ptr<TZVConnection>& connection, TByteView bytes) override;
  void DeleteSocket(TZVConnection& connection) override;
  void DoPacketProcessing(int packetCount) override;
  bool IsPacketProcessing() const override;
  void DoConnectionCountChange(int count) override;
  bool IsCountingConnections() const override;
  TGUID GetGUIDMy() const override;
  bool SendCommandToGUID(const TZVCmd& cmd, const TGUID& guidFrom, const TGUID& guidTo,
                         const TGUID& guidGroup) override;
  void ReadTCP(const std::shared_ptr<TZVConnection>& connection, TByteView bytes);
  void Route(TZVConnection& connection, const TZVPacket& packet);

  TZVMediaServer& FServer;
  TZVSocketList FSocketList;
  std::unique_ptr<TZVListenerThread> FListener;
};

// The 60-byte record that stands before each relayed packet, and its session packs.
TBytes MakeRelayAnswer(TZVSessionKey key, const std::deque<TZVRelayPiece>& pieces, int64_t size);

}  // namespace vidpack
