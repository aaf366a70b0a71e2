// Relays streams between senders and receivers that cannot reach each other. A sender pushes its
// packets to the server; the server keeps them, for each destination and data type, until that
// receiver polls for them. Clients steer it with system commands: whose data they accept, which
// groups they are in, and listings. It needs no display.
//
// Clients are known only by the GUID they claim; nothing is authenticated but a group's password.
// A client that is slow or hostile holds no other back, and the memory that it can make the
// server use is bounded by the buffer options.
#pragma once

#include <vidpack/foundation/MZVBufferOptions.h>
#include <vidpack/platform/Component.h>
#include <vidpack/platform/Export.h>
#include <vidpack/streaming/MZVCmd.h>
#include <vidpack/streaming/MZVConnectionProp.h>
#include <vidpack/streaming/MZVMediaServerItems.h>

#include <memory>
#include <mutex>
#include <optional>

namespace vidpack {

class TZVMediaServer;
class TZVClientRedirect;
class TZVMediaServerThread;
struct TZVConnection;
struct TZVServerConnection;
class TZVServerWorker;
struct TZVPacket;
struct TZVBufferInfo;
class TZVDump;

enum TZVCmdOption : uint8_t {
  zvcpUseSystemCmd,
  zvcpCmdAllGroups,
  zvcpCmdAllUsers,
  zvcpCmdAllOnline,
  zvcpCmdResetServer
};
using TZVCmdOptions = TSet<TZVCmdOption>;

enum TZVKeepClientInfoMode : uint8_t { zvkclmWhileOnline, zvkclmAlways };

using TZVServerEvent = TEvent<void(TZVMediaServer* sender, TZVProtocol protocol)>;
using TZVServerUserEvent =
    TEvent<void(TZVMediaServer* sender, const std::string& guidUser, TZVMediaType mediaType)>;
using TZVServerCmdEvent =
    TEvent<void(TZVMediaServer* sender, const std::string& guidUser, const std::string& guidToUser,
                const std::string& guidGroupUser, TZVCmd& serverCmd)>;
using TZVServerCountEvent = TEvent<void(TZVMediaServer* sender, int count)>;

// True lets a file relay buffer keep what an earlier run left in it; it is emptied all the same.
VIDPACK_EXPORT extern std::atomic<bool> ContinueFileTransfer;

// Main thread, except where an event says otherwise.
class VIDPACK_EXPORT TZVMediaServer final : public TComponent {
 public:
  explicit TZVMediaServer(TComponent* owner = nullptr);
  ~TZVMediaServer() override;
  void Loaded() override;

  // The TCP service also takes HTTP-headed pushes and every poll. Switching it off drops all
  // clients, groups and buffered data.
  bool HTTPActive() const { return FHTTPActive; }
  void SetHTTPActive(bool value);
  // Pushed datagrams only.
  bool UDPActive() const { return FUDPActive; }
  void SetUDPActive(bool value);
  uint16_t HTTPPort() const { return FHTTPPort; }
  void SetHTTPPort(uint16_t value);
  uint16_t UDPPort() const { return FUDPPort; }
  void SetUDPPort(uint16_t value);
  // The sender of the server's own commands.
  std::string GUIDMy() const;
  void SetGUIDMy(const std::string& value);
  // Empty: a private folder of its own under the system's temporary folder.
  std::string TempFolder() const;
  void SetTempFolder(const std::string& value);
  bool FilterUserCmd() const { return FFilterUserCmd; }
  void SetFilterUserCmd(bool value) { FFilterUserCmd = value; }
  TZVCmdOptions CmdOptions() const;
  void SetCmdOptions(TZVCmdOptions value);
  // 0: no limit. A change restarts the services.
  uint32_t MaxGroupCount() const { return FMaxGroupCount; }
  void SetMaxGroupCount(uint32_t value);
  TZVKeepClientInfoMode KeepClientInfoMode() const { return FKeepClientInfoMode; }
  void SetKeepClientInfoMode(TZVKeepClientInfoMode value) { FKeepClientInfoMode = value; }
  // Keeps every block read, behind "+++".
  bool UseDumpMemory() const;
  void SetUseDumpMemory(bool value);
  void SaveDump(const std::string& fileName) const;
  void ClearDump();

  TZVConnectionProperties& SenderConnectionProperties() { return FSenderConnectionProperties; }
  void SetSenderConnectionProperties(const TZVConnectionProperties& value) {
    FSenderConnectionProperties.Assign(value);
  }
  TZVReceiverConnectionProperties& ReceiverConnectionProperties() {
    return FReceiverConnectionProperties;
  }
  void SetReceiverConnectionProperties(const TZVConnectionProperties& value) {
    FReceiverConnectionProperties.Assign(value);
  }
  TZVBufferOptions& BufferOptions() { return FBufferOptions; }
  void SetBufferOptions(const TZVBufferOptions& value) { FBufferOptions.Assign(value); }

  // Each running service is switched off and on.
  void Restart();
  // Any thread: Restart, later on the main thread.
  void RestartServer();
  // Any thread. Counts up each time the TCP service starts; 0 while it is off.
  TZVSessionKey GetSessionKey() const;

  // Any thread. Queue a command for a client's command relay. True when the client is known,
  // also when it is not polling, and then nothing is stored.
  bool SendCommandToGUID(const TZVCmd& cmd, const TGUID& guidFrom, const TGUID& guidTo,
                         const TGUID& guidGroup);
  bool SendCmdToUser(const TZVCmd& cmd, const TGUID& guidFrom, const TGUID& guidTo);
  // The number of members that were sent it.
  int SendCmdToGroup(const TZVCmd& cmd, const TGUID& guidFrom, const TGUID& guidGroup);

  // Any thread: copies of the records, made when missing. A group beyond MaxGroupCount is
  // nothing.
  TZVMediaServerGUIDItem GetSenderGUID(const TGUID& guid, bool& isNew);
  TZVMediaServerSenderItem GetRecvGUID(const TGUID& guid, bool& isNew);
  std::optional<TZVMediaServerGroupItem> GetGroupGUID(const TGUID& guid, bool& isNew);
  // A client's relays end with its record.
  void FreeSenderGUID(const TGUID& guid);
  void FreeRecvGUID(const TGUID& guid);
  void FreeGroupGUID(const TGUID& guid);

  TZVServerEvent OnStart;
  TZVServerEvent OnStop;
  TZVServerEvent OnError;
  // The reading thread of the first poll.
  TZVServerUserEvent OnUserConnect;
  TZVServerUserEvent OnUserDisconnect;
  // The reading thread of the command, or the thread of an ending relay.
  TZVServerCmdEvent OnServerCmd;
  // The reading thread.
  TZVServerDataReadEvent OnDataRead;
  TZVServerCountEvent OnPacketProcessing;
  TZVServerCountEvent OnConnectionCountChanged;
  TZVLimitBufferEvent OnLimitBuffer;
  TZVLimitBufferEvent OnNotLimitBuffer;

 private:
  friend class TZVClientRedirect;
  friend class TZVMediaServerThread;
  friend class TZVServerWorker;
  struct TRegistry;
  struct TSend;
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
  bool CheckSysCmd(const TZVPacket& packet, std::optional<TBytes>& rest);
  bool HandleServerCommand(TZVCmd& cmd, const TGUID& guidFrom, const TGUID& guidTo,
                           const TGUID& guidGroup);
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

  mutable std::mutex FSettingsMutex;
  TGUID FGUIDMy;
  std::string FGUIDMyText;
  std::string FTempFolder;
  mutable std::string FPrivateFolder;  // made on first use when TempFolder is empty
  TZVCmdOptions FCmdOptions;

  // The registries and every relay slot. Never held over an event, a wait or a send.
  mutable std::mutex FMutex;
  std::unique_ptr<TRegistry> FRegistry;
  std::unique_ptr<TZVDump> FDump;

  std::unique_ptr<TZVMediaServerThread> FHTTPService;
  std::unique_ptr<TZVMediaServerThread> FUDPService;
};

}  // namespace vidpack
