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

#include <atomic>
#include <memory>
#include <optional>

namespace vidpack {

// The server's own message ids (see foundation/MZVMessages.h). A WM_ZV_RESTART_SERVER posted to
// the server restarts it on the main thread, as RestartServer does; the buffer notices reach a
// host as OnLimitBuffer and OnNotLimitBuffer.
inline constexpr int WM_ZV_RESTART_SERVER = 1024;
inline constexpr int WM_ZV_LIMIT_BUFFER = 1025;
inline constexpr int WM_ZV_NOT_LIMIT_BUFFER = 1026;

class TZVMediaServer;
class TZVMediaServerCore;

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
  bool HTTPActive() const;
  void SetHTTPActive(bool value);
  // Pushed datagrams only.
  bool UDPActive() const;
  void SetUDPActive(bool value);
  uint16_t HTTPPort() const;
  void SetHTTPPort(uint16_t value);
  uint16_t UDPPort() const;
  void SetUDPPort(uint16_t value);
  // The sender of the server's own commands.
  std::string GUIDMy() const;
  void SetGUIDMy(const std::string& value);
  // Empty: a private folder of its own under the system's temporary folder.
  std::string TempFolder() const;
  void SetTempFolder(const std::string& value);
  bool FilterUserCmd() const;
  void SetFilterUserCmd(bool value);
  TZVCmdOptions CmdOptions() const;
  void SetCmdOptions(TZVCmdOptions value);
  // 0: no limit. A change restarts the services.
  uint32_t MaxGroupCount() const;
  void SetMaxGroupCount(uint32_t value);
  TZVKeepClientInfoMode KeepClientInfoMode() const;
  void SetKeepClientInfoMode(TZVKeepClientInfoMode value);
  // Keeps every block read, behind "+++".
  bool UseDumpMemory() const;
  void SetUseDumpMemory(bool value);
  void SaveDump(const std::string& fileName) const;
  void ClearDump();

  TZVConnectionProperties& SenderConnectionProperties();
  void SetSenderConnectionProperties(const TZVConnectionProperties& value);
  TZVReceiverConnectionProperties& ReceiverConnectionProperties();
  void SetReceiverConnectionProperties(const TZVConnectionProperties& value);
  TZVBufferOptions& BufferOptions();
  void SetBufferOptions(const TZVBufferOptions& value);

  // Each running service is switched off and on.
  void Restart();
  // Any thread: posts WM_ZV_RESTART_SERVER, and so Restart, later on the main thread.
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
  // Its state, services and relays (streaming/internal/MZVMediaServerCore.h).
  const std::unique_ptr<TZVMediaServerCore> FCore;
};

}  // namespace vidpack
