// The inside of the media server: its state and helpers behind the public calls, its registries,
// the relay that holds one client's data of one type, and the service that reads one port.
#pragma once

#include <vidpack/foundation/MZVPixelBuffer.h>
#include <vidpack/platform/Clock.h>
#include <vidpack/platform/EventPoll.h>
#include <vidpack/platform/Guid.h>
#include <vidpack/platform/ThreadSafety.h>
#include <vidpack/streaming/MZVMediaServer.h>
#include <vidpack/streaming/internal/MZVReceiverThread.h>
#include <vidpack/streaming/internal/MZVSocketList.h>

#include <array>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace vidpack {

class TZVClientRedirect;
class TZVMediaServerCore;
class TZVMediaServerThread;
class TZVServerWorker;

using TSharedBytes = std::shared_ptr<const TBytes>;

// What a limit notice carries.
struct TZVBufferInfo {
  TGUID nGUID;
  uint16_t DataType = 0;
  int BufferSize = 0;
  int MaxSize = 0;
  TZVKindLimit KindLimit = zvmklWarrning;
};

// Records by GUID, listed in the order of their 16 bytes and found through a hash.
template <class TItem>
class TZVListGUID {
 public:
  uint32_t MaxGUIDs = 0;  // 0: no limit

  TItem* Find(const TGUID& guid) {
    const auto found = FIndex.find(guid);
    return found == FIndex.end() ? nullptr : found->second;
  }
  // nullptr at the limit.
  TItem* GetGUID(const TGUID& guid, bool& isNew) {
    isNew = false;
    if (TItem* item = Find(guid)) return item;
    if (MaxGUIDs != 0 && FItems.size() >= MaxGUIDs) return nullptr;
    isNew = true;
    TItem* item = &FItems[guid];
    FIndex.emplace(guid, item);
    return item;
  }
  TItem* Create(const TGUID& guid) {
    bool isNew = false;
    return GetGUID(guid, isNew);
  }
  void FreeGUID(const TGUID& guid) {
    FIndex.erase(guid);
    FItems.erase(guid);
  }
  size_t Count() const { return FItems.size(); }
  auto begin() { return FItems.begin(); }
  auto end() { return FItems.end(); }
  void Clear() {
    FIndex.clear();
    FItems.clear();
  }

 private:
  std::map<TGUID, TItem> FItems;  // nodes stay where they are, so the index may point into them
  std::unordered_map<TGUID, TItem*, TGUIDHash> FIndex;
};

// What peers can make the server hold. A relay is a buffer; it has no thread.
inline constexpr size_t kMostRelays = 4096;
// TCP connections at once; a further one is closed at once.
inline constexpr int kMostServerConnections = 4096;
// The threads that serve them. A worker takes this many connections before the next one is woken
// for any, so that a few clients cost one thread's wake-ups; beyond that the least busy takes a
// newcomer.
inline constexpr size_t kMostWorkers = 4;
inline constexpr size_t kConnectionsPerWorker = 256;
// Groups, when MaxGroupCount sets no lower limit.
inline constexpr uint32_t kMostGroups = 9999;
// The user data that one group keeps, in bytes.
inline constexpr size_t kMostGroupValueBytes = 8192;
// A client record that a command made is dropped this long after, unless a relay serves it or it
// is in a group, and sooner when more than kMostCommandRecords wait.
inline constexpr int64_t kCommandRecordMs = 15000;
inline constexpr size_t kMostCommandRecords = 9999;
// The packets that all relays and the answers on their way hold together, in bytes. Beyond half of
// it, each relay may hold its share of that half; beyond it, nothing more is taken.
inline constexpr int64_t kMostHeldBytes = int64_t{256} << 20;
// What a server made from now on may hold; tests lower it.
VIDPACK_INTERNAL std::atomic<int64_t>& MostHeldBytes();

// Counts what the relays and answers of one server hold, packets and their records.
struct TZVHeldBytes {
  std::atomic<int64_t> Count = 0;
  const int64_t Most = MostHeldBytes();
};

// A client's record with the relays that serve it, by the bit of the type.
struct TZVClientRecord : TZVMediaServerSenderItem {
  std::array<std::shared_ptr<TZVClientRedirect>, 5> Relays;
  bool WasOnline = false;  // a relay has served it
};

// Wrong group passwords from one address, or for one group.
struct TZVPasswordFailures {
  int Count = 0;
  int64_t NextTry = 0;  // no password is checked before
  int64_t Last = 0;
};

// The address whose live connections act as a client.
struct TZVClaim {
  uint32_t Host = 0;
  int Connections = 0;
};

struct TZVServerRegistry {
  TZVServerRegistry() { ListGroups.MaxGUIDs = kMostGroups; }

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
  void SetRelay(const TGUID& guid, TZVClientRecord& client, size_t slot,
                std::shared_ptr<TZVClientRedirect> relay) {
    client.Relays[slot] = std::move(relay);
    client.WasOnline = true;
    Served[slot].insert(guid);
    ++RelayCount;
  }
  std::shared_ptr<TZVClientRedirect> TakeRelay(const TGUID& guid, TZVClientRecord& client,
                                               size_t slot) {
    std::shared_ptr<TZVClientRedirect> relay = std::exchange(client.Relays[slot], nullptr);
    if (relay) {
      Served[slot].erase(guid);
      --RelayCount;
    }
    return relay;
  }
  // Calls `call` with each GUID of `list` that a relay of the slot serves, walking the shorter
  // of the two: at most kMostRelays, however long the list.
  template <class TCall>
  void ForEachServed(const TZVGUIDList& list, size_t slot, TCall call) const {
    const auto& served = Served[slot];
    if (list.Count() <= served.size()) {
      list.ForEach([&](const TGUID& guid) {
        if (served.contains(guid)) call(guid);
        return true;
      });
    } else {
      for (const TGUID& guid : served) {
        if (list.Contains(guid)) call(guid);
      }
    }
  }
  // Calls `call` with each GUID of `list` that has a client record, and the record, walking the
  // shorter of the two.
  template <class TCall>
  void ForEachRecorded(const TZVGUIDList& list, TCall call) {
    if (list.Count() <= ListAllowedSenders.Count()) {
      list.ForEach([&](const TGUID& guid) {
        if (TZVClientRecord* client = ListAllowedSenders.Find(guid)) call(guid, *client);
        return true;
      });
    } else {
      for (auto& [guid, client] : ListAllowedSenders) {
        if (list.Contains(guid)) call(guid, client);
      }
    }
  }
  void Clear() {
    ListReceivers.Clear();
    ListAllowedSenders.Clear();
    ListGroups.Clear();
    CommandRecords.clear();
    for (auto& served : Served) served.clear();
    RelayCount = 0;
    GroupFailures.clear();
  }

  TZVListGUID<TZVMediaServerGUIDItem> ListReceivers;
  TZVListGUID<TZVClientRecord> ListAllowedSenders;
  TZVListGUID<TZVMediaServerGroupItem> ListGroups;
  std::deque<std::pair<TGUID, int64_t>> CommandRecords;  // by age
  size_t RelayCount = 0;                                 // in the slots of the records
  // By the bit of the type: the clients that a relay of it serves.
  std::array<std::unordered_set<TGUID, TGUIDHash>, 5> Served;
  // Kept while the service runs, as the groups are.
  std::unordered_map<TGUID, TZVPasswordFailures, TGUIDHash> GroupFailures;
  // Kept across restarts: a restart is no fresh start for a guesser.
  std::unordered_map<uint32_t, TZVPasswordFailures> AddressFailures;
  // The clients that live TCP connections act as, with the address that they come from.
  std::unordered_map<TGUID, TZVClaim, TGUIDHash> Claims;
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

// What one relay holds of packets, in its buffer and in the answer on its way to its client: the
// share of the server's bound that it takes.
using TZVAccount = std::shared_ptr<std::atomic<int64_t>>;

// Pieces in a relay or an answer, counted against the server's bound while they are held, and
// against the account of the relay whose they are. The list keeps its room between answers, so
// that a steady stream allocates nothing.
class TZVPieceList {
 public:
  explicit TZVPieceList(std::shared_ptr<TZVHeldBytes> held) : FHeld(std::move(held)) {}
  TZVPieceList(const TZVPieceList&) = delete;
  TZVPieceList& operator=(const TZVPieceList&) = delete;
  ~TZVPieceList() { Clear(); }

  // While empty.
  void SetAccount(TZVAccount account) { FAccount = std::move(account); }
  void Push(const TZVRelayPiece& piece) {
    FPieces.push_back(piece);
    FHeld->Count += kRecordCost;
    const auto bytes = static_cast<int64_t>(kHeaderPackSize + piece.Bytes->size());
    FBytes += bytes;
    if (FAccount) *FAccount += bytes;
  }
  void Clear() {
    FHeld->Count -= static_cast<int64_t>(FPieces.size()) * kRecordCost;
    if (FAccount) *FAccount -= FBytes;
    FBytes = 0;
    FPieces.clear();
    if (FPieces.capacity() > kKeptRoom) FPieces = {};
  }
  // Both count against the same bound and account.
  void Swap(TZVPieceList& other) noexcept {
    FPieces.swap(other.FPieces);
    std::swap(FBytes, other.FBytes);
  }
  auto begin() const { return FPieces.begin(); }
  auto end() const { return FPieces.end(); }
  size_t size() const { return FPieces.size(); }

 private:
  // With what an answer writes for it: its pack and two views.
  static constexpr int64_t kRecordCost =
      sizeof(TZVRelayPiece) + kHeaderPackSize + 2 * sizeof(TByteView);
  static constexpr size_t kKeptRoom = 64;

  std::shared_ptr<TZVHeldBytes> FHeld;
  TZVAccount FAccount;
  std::vector<TZVRelayPiece> FPieces;
  int64_t FBytes = 0;
};

struct TZVServerSend {
  std::shared_ptr<TZVClientRedirect> Relay;
  TZVRelayPiece Piece;
};

// Answers that wait out a pause of their asker's own, such as the one after a wrong password, so
// that no thread that serves others waits. The first worker sends them when they are due.
class TZVDueAnswers {
 public:
  static constexpr size_t kMost = 4096;

  // Any thread. False when full: the answer is dropped.
  bool Add(int64_t dueAt, TZVServerSend send);
  std::vector<TZVServerSend> TakeDue(int64_t now);
  // INT64_MAX for none.
  int64_t NextDue() const;
  // Called, under the queue's lock, when an answer comes that is due before the others.
  void SetWaker(std::function<void()> waker);
  void Clear();

 private:
  mutable TMutex FMutex;
  std::multimap<int64_t, TZVServerSend> FAnswers VIDPACK_GUARDED_BY(FMutex);
  std::function<void()> FWaker VIDPACK_GUARDED_BY(FMutex);
};

// A TCP connection of the server, read and written by one worker only. Other threads may only
// shut its socket down.
struct TZVServerConnection final : TZVConnection {
  TZVServerConnection(TOwnedSocket socket, TZVServerWorker& worker,
                      std::shared_ptr<TZVHeldBytes> held);

  TZVServerWorker& Worker;
  TZVSocketItem Input;  // bytes wait here until they make a packet
  TBytes Head;          // the first bytes, until an HTTP request head can be told apart
  bool IsHeadDone = false;
  bool IsPaused = false;  // reads wait, because the destination of its packets is full
  uint8_t Watched = swRead;
  int64_t ResumeAt = 0;
  int64_t ReadDeadline = INT64_MAX;

  // The answer on its way: views into the held bytes.
  std::vector<TByteView> Out;
  size_t OutAt = 0;
  TZVPieceList OutPieces;  // whose bytes it sends
  TBytes OutHeads;         // the session and header packs of the answer
  TBytes OutPiece;         // a piece of a file buffer
  int64_t LastProgress = 0;
  // A file buffer's answer that is still to be read from the file.
  int64_t FileFrom = 0;
  int64_t FileLeft = 0;
  int64_t FileCount = 0;
  bool IsPollWaiting = false;  // a poll came while an answer was on its way
  std::weak_ptr<TZVClientRedirect> Relay;

  bool IsWriting() const { return OutAt < Out.size() || FileLeft > 0 || FileCount > 0; }
};

// Holds one client's data of one type until it polls, and answers each poll with all of it. It has
// no thread: the worker that reads a poll writes the answer.
class TZVClientRedirect final : public std::enable_shared_from_this<TZVClientRedirect> {
 public:
  // Throws EStreamError when a file buffer cannot be made.
  TZVClientRedirect(TZVMediaServerCore& server, const TGUID& guidTo, uint16_t dataType,
                    TZVSessionKey sessionKey, const std::string& fileName);
  ~TZVClientRedirect();

  const TGUID GUIDTo;
  const uint16_t DataType;
  const TZVSessionKey ServerSessionKey;

  // Any thread. Gives the client-error word: kDestinationFull while the buffer is in its warning
  // state.
  int AddData(const TZVRelayPiece& piece);
  // The connection has ended: a packet that it left unfinished no longer holds the sender's turn.
  void ForgetSource(uint64_t source);
  // False when another live connection is bound to it.
  bool Bind(const std::shared_ptr<TZVServerConnection>& connection);
  // The worker of `connection`: answers its poll, now or when its last answer is out.
  void Poll(TZVServerConnection& connection);
  // Puts the answer into the connection's output.
  void Answer(TZVServerConnection& connection);
  // The worker of `connection`: the next piece of a file answer, or the end of it.
  bool ContinueFile(TZVServerConnection& connection);
  // True once: the relay ends, its connection is shut down unless it is `asker`, and what it held
  // goes.
  bool End(const TZVConnection* asker = nullptr);
  bool IsEnded() const { return FIsEnded; }
  // Any thread: what it holds in memory, with the answer on its way.
  int64_t Held() const { return *FAccount; }
  int64_t LastPoll() const { return FLastPoll; }

 private:
  int64_t Limit() const VIDPACK_REQUIRES(FBufferMutex);
  void Empty() VIDPACK_REQUIRES(FBufferMutex);
  int64_t HeldLocked() const VIDPACK_REQUIRES(FBufferMutex);

  TZVMediaServerCore& FServer;
  const std::string FFileName;
  const TZVAccount FAccount = std::make_shared<std::atomic<int64_t>>(0);
  std::atomic<bool> FIsEnded = false;
  std::atomic<int64_t> FLastPoll;

  mutable TMutex FBufferMutex;
  TZVPieceList FPieces VIDPACK_GUARDED_BY(FBufferMutex);  // a memory buffer
  int64_t FPieceBytes VIDPACK_GUARDED_BY(FBufferMutex) = 0;
  // Or a file buffer.
  std::unique_ptr<TFileStream> FFile VIDPACK_GUARDED_BY(FBufferMutex);
  int64_t FFileTaken VIDPACK_GUARDED_BY(FBufferMutex) = 0;
  struct TOpenPacket {
    uint64_t Packet = 0;
    TGUID GUIDFrom;
  };
  // By source: packets of which only some pieces are in.
  std::map<uint64_t, TOpenPacket> FOpen VIDPACK_GUARDED_BY(FBufferMutex);
  int FClientError VIDPACK_GUARDED_BY(FBufferMutex) = 0;

  mutable TMutex FConnectionMutex;
  std::weak_ptr<TZVServerConnection> FConnection VIDPACK_GUARDED_BY(FConnectionMutex);
};

// One of the few threads that serve all TCP connections of the server: it reads them, routes what
// they bring and writes the answers to their polls.
class TZVServerWorker final : public TZVBaseThread {
 public:
  TZVServerWorker(TZVMediaServerThread& service, size_t index);
  ~TZVServerWorker() override;

  // Any thread: the worker takes the connection over. `host` is its peer's address.
  void Adopt(TOwnedSocket socket, uint32_t host);
  void Abort() override;
  // The worker's own thread.
  void Flush(TZVServerConnection& connection);
  void Queue(TZVServerConnection& connection, TBytes bytes);
  // Any thread: the connections it serves or has been given.
  size_t Count() const { return FCount; }

 private:
  void Execute() override;
  void TakeNewcomers();
  void Accept();
  void Read(const std::shared_ptr<TZVServerConnection>& connection);
  void Consume(const std::shared_ptr<TZVServerConnection>& connection, TByteView bytes);
  void Process(const std::shared_ptr<TZVServerConnection>& connection, TByteView bytes);
  void SendBufferNotice(TZVServerConnection& connection, const char* name);
  void SetDeadline(TZVServerConnection& connection) const;
  void Watch(TZVServerConnection& connection);
  void Close(const std::shared_ptr<TZVServerConnection>& connection, bool hasFailed);
  void Sweep();

  TZVMediaServerThread& FService;
  const size_t FIndex;
  TSocketPoller FPoller;
  const TPooledBytes FBuffer{kReadBlockSize};  // a worker comes and goes with the server's port
  std::unordered_map<uint64_t, std::shared_ptr<TZVServerConnection>> FConnections;
  std::atomic<size_t> FCount = 0;
  struct TNewcomer {
    TOwnedSocket Socket;
    uint32_t Host;
  };
  TGuarded<std::vector<TNewcomer>> FNewcomers;
  std::atomic<bool> FHasNewcomers = false;
  size_t FPausedCount = 0;
  int64_t FNextSweep = 0;
  bool FIsTicking = false;
};

// Reads one port: polls bind connections to relays, packets are routed. TCP is served by a few
// workers, UDP by one listener thread.
class TZVMediaServerThread final : private TZVStreamReader {
 public:
  TZVMediaServerThread(TZVMediaServerCore& server, TZVProtocol protocol, TZVSessionKey sessionKey);
  ~TZVMediaServerThread();

  // False when the port cannot be opened.
  bool Open(uint16_t port);
  void Start();

  const TZVProtocol FProtocol;
  const TZVSessionKey ServerSessionKey;

 private:
  friend class TZVMediaServerCore;
  friend class TZVServerWorker;

  void DoRead(const std::shared_ptr<TZVConnection>& connection, TByteView bytes) override;
  void DeleteSocket(TZVConnection& connection) override;
  void DoPacketProcessing(int packetCount) override;
  bool IsPacketProcessing() const override;
  void DoConnectionCountChange(int count) override;
  bool IsCountingConnections() const override;
  TGUID GetGUIDMy() const override;
  bool SendCommandToGUID(const TZVCmd& cmd, const TGUID& guidFrom, const TGUID& guidTo,
                         const TGUID& guidGroup) override;
  void ReadTCP(const std::shared_ptr<TZVServerConnection>& connection, TByteView bytes);
  void Route(TZVConnection& connection, const TZVPacket& packet);
  void DumpRead(TByteView bytes);
  void RaiseDataRead(TZVConnection& connection, TByteView bytes);
  // Workers.
  void CountConnections(int change);
  void CountPackets(int change);
  bool IsFull() const { return FConnectionCount >= kMostServerConnections; }
  TZVServerWorker& NextWorker();

  TZVMediaServerCore& FServer;
  std::unique_ptr<TZVListenerThread> FListener;  // UDP
  TOwnedSocket FListening;                       // TCP
  std::vector<std::unique_ptr<TZVServerWorker>> FWorkers;
  std::atomic<int> FConnectionCount = 0;
  std::atomic<int> FPacketCount = 0;
};

// What TZVMediaServer keeps behind its API. Main thread, but for the calls marked otherwise and the
// fields that are atomic or guarded.
class TZVMediaServerCore {
 public:
  explicit TZVMediaServerCore(TZVMediaServer& server);
  ~TZVMediaServerCore();

  void Loaded();
  // Stops both services and ends every relay; the server is being destroyed.
  void Finish();

  void SetHTTPActive(bool value);
  void SetUDPActive(bool value);
  void SetHTTPPort(uint16_t value);
  void SetUDPPort(uint16_t value);
  std::string GUIDMy() const;
  void SetGUIDMy(const std::string& value);
  std::string TempFolder() const;
  void SetTempFolder(const std::string& value);
  TZVCmdOptions CmdOptions() const;
  void SetCmdOptions(TZVCmdOptions value);
  void SetMaxGroupCount(uint32_t value);
  bool UseDumpMemory() const;
  void SetUseDumpMemory(bool value);
  void SaveDump(const std::string& fileName) const;
  void ClearDump();

  void Restart();
  // Any thread.
  void RestartServer();
  TZVSessionKey GetSessionKey() const;
  bool SendCommandToGUID(const TZVCmd& cmd, const TGUID& guidFrom, const TGUID& guidTo,
                         const TGUID& guidGroup);
  bool SendCmdToUser(const TZVCmd& cmd, const TGUID& guidFrom, const TGUID& guidTo);
  int SendCmdToGroup(const TZVCmd& cmd, const TGUID& guidFrom, const TGUID& guidGroup);
  TZVMediaServerGUIDItem GetSenderGUID(const TGUID& guid, bool& isNew);
  TZVMediaServerSenderItem GetRecvGUID(const TGUID& guid, bool& isNew);
  std::optional<TZVMediaServerGroupItem> GetGroupGUID(const TGUID& guid, bool& isNew);
  void FreeSenderGUID(const TGUID& guid);
  void FreeRecvGUID(const TGUID& guid);
  void FreeGroupGUID(const TGUID& guid);

  // Whose events are raised, and to which calls are posted.
  TZVMediaServer& Server;

 private:
  friend class TZVMediaServer;
  friend class TZVClientRedirect;
  friend class TZVMediaServerThread;
  friend class TZVServerWorker;
  using TRegistry = TZVServerRegistry;
  using TSend = TZVServerSend;
  using TSends = std::vector<TSend>;

  void StartService(TZVProtocol protocol);
  void StopService(TZVProtocol protocol);
  void FinishClients();

  // The reading threads.
  void RoutePacket(TZVMediaServerThread& service, TZVConnection& connection,
                   const TZVPacket& packet);
  void HandlePoll(TZVMediaServerThread& service,
                  const std::shared_ptr<TZVServerConnection>& connection, uint16_t dataType,
                  bool isClear, const TGUID& guid);
  // False when nothing of the packet is to be routed; `rest` gets the commands to route when
  // they are not all of the packet's.
  bool CheckSysCmd(const TZVPacket& packet, uint32_t host, std::optional<TBytes>& rest);
  // `host` is the address that the command came from.
  bool HandleServerCommand(TZVCmd& cmd, const TGUID& guidFrom, const TGUID& guidTo,
                           const TGUID& guidGroup, uint32_t host);
  // Whether a wrong password from `host` or for the group keeps this try from being checked.
  bool IsPasswordLocked(const TGUID& group, uint32_t host) VIDPACK_REQUIRES(FMutex);
  void NotePassword(const TGUID& group, uint32_t host, bool isRight) VIDPACK_REQUIRES(FMutex);
  // False when live connections from another address act as `guid`. A TCP connection that may
  // act as it claims it, up to a few GUIDs a connection.
  bool MayActAs(TZVConnection& connection, const TGUID& guid) VIDPACK_REQUIRES(FMutex);
  void ReleaseClaims(TZVConnection& connection);
  bool HandleOptionCommand(const TZVCmd& cmd, const TGUID& guidFrom, const TGUID& guidGroup);
  void RaiseServerCmd(const TGUID& from, const std::string& to, const std::string& group,
                      TZVCmd& cmd);
  // Relay ends.
  void DisconnectGUIDGroup(const TGUID& guid);
  void DisconnectGUIDRecv(const TGUID& guid);
  void DisconnectGUIDSender(const TGUID& guid);
  // Any thread. A stop sends no disconnect commands and raises no event; `asker` is the
  // connection of a clearing poll, which stays open.
  void EndRelay(TZVClientRedirect& relay, bool isStop, const TZVConnection* asker = nullptr);
  // Ends the relays that have had no poll for their time-out.
  void EndSilentRelays();
  size_t RelayCount() const;
  static void RememberOpen(TZVConnection& connection,
                           const std::shared_ptr<TZVClientRedirect>& relay);
  void Deliver(const TSends& sends);
  TSend MakeCommandSend(const TZVCmd& cmd, const TGUID& guidFrom, const TGUID& guidTo,
                        const TGUID& guidGroup) const;
  // Raises OnLimitBuffer, or OnNotLimitBuffer, on the main thread.
  void PostLimit(bool isOver, const TZVBufferInfo& info);
  // Any thread. False when a packet of `size` bytes would take the relays beyond their bound.
  bool HasRoomFor(int64_t size, uint16_t dataType);
  // Any thread: packets are refused for the bound, or no longer. Each change is reported once,
  // with the null GUID, as the bound is the whole server's.
  void NoteHolding(bool isRefusing, int64_t held, uint16_t dataType);
  // The bytes of a packet, shared by the relays and answers that hold it and counted while they do.
  TSharedBytes HoldBytes(TBytes bytes) const;

  std::atomic<bool> FHTTPActive = false;
  std::atomic<bool> FUDPActive = false;
  uint16_t FHTTPPort = 8080;
  uint16_t FUDPPort = 8081;
  std::atomic<bool> FFilterUserCmd = true;
  std::atomic<uint32_t> FMaxGroupCount = 0;
  std::atomic<TZVKeepClientInfoMode> FKeepClientInfoMode = zvkclmWhileOnline;
  std::atomic<TZVSessionKey> FSessionKey = 0;
  TZVConnectionProperties FSenderConnectionProperties;
  TZVReceiverConnectionProperties FReceiverConnectionProperties;
  TZVBufferOptions FBufferOptions;

  mutable TMutex FSettingsMutex;
  TGUID FGUIDMy VIDPACK_GUARDED_BY(FSettingsMutex);
  std::string FGUIDMyText VIDPACK_GUARDED_BY(FSettingsMutex);
  std::string FTempFolder VIDPACK_GUARDED_BY(FSettingsMutex);
  // Made on first use when TempFolder is empty.
  mutable std::string FPrivateFolder VIDPACK_GUARDED_BY(FSettingsMutex);
  TZVCmdOptions FCmdOptions VIDPACK_GUARDED_BY(FSettingsMutex);

  // The registries and every relay slot. Never held over an event, a wait or a send.
  mutable TMutex FMutex;
  const std::unique_ptr<TRegistry> FRegistry VIDPACK_PT_GUARDED_BY(FMutex);
  std::unique_ptr<TZVDump> FDump;

  TZVDueAnswers FDue;

  // What all relays and answers hold, and whether new packets are refused for it.
  const std::shared_ptr<TZVHeldBytes> FHeld = std::make_shared<TZVHeldBytes>();
  std::atomic<bool> FIsHoldingMost = false;

  std::unique_ptr<TZVMediaServerThread> FHTTPService;
  std::unique_ptr<TZVMediaServerThread> FUDPService;
};

}  // namespace vidpack
