/*
 * Runs the relay server: it starts and stops a TCP and a UDP listener, keeps the registry of
 * clients, groups and relays, and puts commands into the relays of their receivers. The
 * component's public calls pass straight to the core, which holds the state. FMutex guards the
 * registry, and FSettingsMutex the GUID, the folders and the command options. Relays are gathered
 * under FMutex but ended after it is released. Events for the host are posted through ZVMessages,
 * except OnStop, which is called directly.
 */
#include <vidpack/foundation/MZVWire.h>
#include <vidpack/platform/Application.h>
#include <vidpack/platform/System.h>
#include <vidpack/streaming/internal/MZVMediaServerCore.h>
#include <vidpack/streaming/internal/Mzvsocketutil.h>

namespace vidpack {
namespace {

constexpr std::string_view kDefaultGUIDMy = "{00000000-0000-0000-0000-000000000001}";

}  // namespace

TZVMediaServer::TZVMediaServer(TComponent* owner)
    : TComponent(owner), FCore(std::make_unique<TZVMediaServerCore>(*this)) {
  // RestartServer posts this message, so the restart runs from the message handler and not inside
  // the call that asked for it.
  ZVMessages().RegisterMessageHandler2(this, WM_ZV_RESTART_SERVER, [this](TMessage&) {
    if (!IsDestroying()) Restart();
  });
}

TZVMediaServer::~TZVMediaServer() {
  BeginDestroy();
  // Ends the listeners while the core and the message handler still exist, since their threads use
  // both.
  FCore->Finish();
  // Only now can no thread post any more.
  ZVMessages().UnRegister2(this);
}

void TZVMediaServer::Loaded() {
  TComponent::Loaded();
  FCore->Loaded();
}

// --- The public calls

bool TZVMediaServer::HTTPActive() const { return FCore->FHTTPActive; }
void TZVMediaServer::SetHTTPActive(bool value) { FCore->SetHTTPActive(value); }
bool TZVMediaServer::UDPActive() const { return FCore->FUDPActive; }
void TZVMediaServer::SetUDPActive(bool value) { FCore->SetUDPActive(value); }
uint16_t TZVMediaServer::HTTPPort() const { return FCore->FHTTPPort; }
void TZVMediaServer::SetHTTPPort(uint16_t value) { FCore->SetHTTPPort(value); }
uint16_t TZVMediaServer::UDPPort() const { return FCore->FUDPPort; }
void TZVMediaServer::SetUDPPort(uint16_t value) { FCore->SetUDPPort(value); }
std::string TZVMediaServer::GUIDMy() const { return FCore->GUIDMy(); }
void TZVMediaServer::SetGUIDMy(const std::string& value) { FCore->SetGUIDMy(value); }
std::string TZVMediaServer::TempFolder() const { return FCore->TempFolder(); }
void TZVMediaServer::SetTempFolder(const std::string& value) { FCore->SetTempFolder(value); }
bool TZVMediaServer::FilterUserCmd() const { return FCore->FFilterUserCmd; }
void TZVMediaServer::SetFilterUserCmd(bool value) { FCore->FFilterUserCmd = value; }
TZVCmdOptions TZVMediaServer::CmdOptions() const { return FCore->CmdOptions(); }
void TZVMediaServer::SetCmdOptions(TZVCmdOptions value) { FCore->SetCmdOptions(value); }
uint32_t TZVMediaServer::MaxGroupCount() const { return FCore->FMaxGroupCount; }
void TZVMediaServer::SetMaxGroupCount(uint32_t value) { FCore->SetMaxGroupCount(value); }
TZVKeepClientInfoMode TZVMediaServer::KeepClientInfoMode() const {
  return FCore->FKeepClientInfoMode;
}
void TZVMediaServer::SetKeepClientInfoMode(TZVKeepClientInfoMode value) {
  FCore->FKeepClientInfoMode = value;
}
bool TZVMediaServer::UseDumpMemory() const { return FCore->UseDumpMemory(); }
void TZVMediaServer::SetUseDumpMemory(bool value) { FCore->SetUseDumpMemory(value); }
void TZVMediaServer::SaveDump(const std::string& fileName) const { FCore->SaveDump(fileName); }
void TZVMediaServer::ClearDump() { FCore->ClearDump(); }

TZVConnectionProperties& TZVMediaServer::SenderConnectionProperties() {
  return FCore->FSenderConnectionProperties;
}
void TZVMediaServer::SetSenderConnectionProperties(const TZVConnectionProperties& value) {
  FCore->FSenderConnectionProperties.Assign(value);
}
TZVReceiverConnectionProperties& TZVMediaServer::ReceiverConnectionProperties() {
  return FCore->FReceiverConnectionProperties;
}
void TZVMediaServer::SetReceiverConnectionProperties(const TZVConnectionProperties& value) {
  FCore->FReceiverConnectionProperties.Assign(value);
}
TZVBufferOptions& TZVMediaServer::BufferOptions() { return FCore->FBufferOptions; }
void TZVMediaServer::SetBufferOptions(const TZVBufferOptions& value) {
  FCore->FBufferOptions.Assign(value);
}

void TZVMediaServer::Restart() { FCore->Restart(); }
void TZVMediaServer::RestartServer() { FCore->RestartServer(); }
TZVSessionKey TZVMediaServer::GetSessionKey() const { return FCore->GetSessionKey(); }

bool TZVMediaServer::SendCommandToGUID(const TZVCmd& cmd, const TGUID& guidFrom,
                                       const TGUID& guidTo, const TGUID& guidGroup) {
  return FCore->SendCommandToGUID(cmd, guidFrom, guidTo, guidGroup);
}
bool TZVMediaServer::SendCmdToUser(const TZVCmd& cmd, const TGUID& guidFrom, const TGUID& guidTo) {
  return FCore->SendCmdToUser(cmd, guidFrom, guidTo);
}
int TZVMediaServer::SendCmdToGroup(const TZVCmd& cmd, const TGUID& guidFrom,
                                   const TGUID& guidGroup) {
  return FCore->SendCmdToGroup(cmd, guidFrom, guidGroup);
}

TZVMediaServerGUIDItem TZVMediaServer::GetSenderGUID(const TGUID& guid, bool& isNew) {
  return FCore->GetSenderGUID(guid, isNew);
}
TZVMediaServerSenderItem TZVMediaServer::GetRecvGUID(const TGUID& guid, bool& isNew) {
  return FCore->GetRecvGUID(guid, isNew);
}
std::optional<TZVMediaServerGroupItem> TZVMediaServer::GetGroupGUID(const TGUID& guid,
                                                                    bool& isNew) {
  return FCore->GetGroupGUID(guid, isNew);
}
void TZVMediaServer::FreeSenderGUID(const TGUID& guid) { FCore->FreeSenderGUID(guid); }
void TZVMediaServer::FreeRecvGUID(const TGUID& guid) { FCore->FreeRecvGUID(guid); }
void TZVMediaServer::FreeGroupGUID(const TGUID& guid) { FCore->FreeGroupGUID(guid); }

// --- The state behind them

TZVMediaServerCore::TZVMediaServerCore(TZVMediaServer& server)
    : Server(server),
      FBufferOptions(&server),
      FGUIDMy(StringToGUIDA(kDefaultGUIDMy)),
      FGUIDMyText(kDefaultGUIDMy),
      FRegistry(std::make_unique<TRegistry>()),
      FDump(std::make_unique<TZVDump>()) {}

TZVMediaServerCore::~TZVMediaServerCore() {
  // Only the folder that TempFolder created is removed; one that the host has set stays.
  if (!FPrivateFolder.empty()) RemoveDir(FPrivateFolder);
}

void TZVMediaServerCore::Finish() {
  FHTTPActive = false;
  FUDPActive = false;
  // Relays are ended before the listeners go, and once more afterwards for those that a connection
  // added in the meantime.
  FinishClients();
  FHTTPService.reset();
  FUDPService.reset();
  FinishClients();
}

void TZVMediaServerCore::Loaded() {
  if (Server.IsDesigning()) return;
  // While loading, the flags only recorded what was wanted. They are cleared first because from
  // here on they tell what runs: a service that fails to open leaves its flag false.
  const bool http = FHTTPActive.exchange(false);
  const bool udp = FUDPActive.exchange(false);
  if (http) SetHTTPActive(true);
  if (udp) SetUDPActive(true);
}

std::atomic<int64_t>& MostHeldBytes() {
  static std::atomic<int64_t> most = kMostHeldBytes;
  return most;
}

namespace {

// A packet's bytes, and what they count against the bound of the server that holds them.
struct THeldPacket {
  THeldPacket(TBytes bytes, std::shared_ptr<TZVHeldBytes> held)
      : Bytes(std::move(bytes)), Held(std::move(held)) {
    // Bytes is const, so its capacity cannot change and the destructor takes off exactly what is
    // added here.
    Held->Count += Cost();
  }
  THeldPacket(const THeldPacket&) = delete;
  THeldPacket& operator=(const THeldPacket&) = delete;
  ~THeldPacket() { Held->Count -= Cost(); }
  // With the block that the shared pointer keeps beside it.
  int64_t Cost() const { return static_cast<int64_t>(sizeof(*this) + 32 + Bytes.capacity()); }

  const TBytes Bytes;
  const std::shared_ptr<TZVHeldBytes> Held;
};

}  // namespace

TSharedBytes TZVMediaServerCore::HoldBytes(TBytes bytes) const {
  const auto held = std::make_shared<const THeldPacket>(std::move(bytes), FHeld);
  // The result points at the bytes but shares ownership of the whole packet. The count therefore
  // falls only when the last holder lets go, and Held keeps the counter alive even after the
  // server.
  return {held, &held->Bytes};
}

// Checks but reserves nothing; the count rises only when HoldBytes is called. A size that fills
// the bound exactly still fits.
bool TZVMediaServerCore::HasRoomFor(int64_t size, uint16_t dataType) {
  const int64_t held = FHeld->Count;
  if (held + size <= FHeld->Most) return true;
  NoteHolding(true, held, dataType);
  return false;
}

void TZVMediaServerCore::NoteHolding(bool isRefusing, int64_t held, uint16_t dataType) {
  // Reports only a change of state, not every packet. The load spares the usual case a write, and
  // the exchange lets just one of several threads post the event.
  if (isRefusing == FIsHoldingMost.load() || FIsHoldingMost.exchange(isRefusing) == isRefusing) {
    return;
  }
  const int64_t half = FHeld->Most / 2;
  // The sizes in the event are ints, so both are cut off at INT32_MAX: 3221225472 bytes held are
  // reported as 2147483647.
  PostLimit(isRefusing, {{},
                         dataType,
                         static_cast<int>(std::min<int64_t>(held, INT32_MAX)),
                         static_cast<int>(std::min<int64_t>(half, INT32_MAX)),
                         zvmklWarrning});
}

void TZVMediaServerCore::PostLimit(bool isOver, const TZVBufferInfo& info) {
  // The event is picked when the call runs, not when it is posted, so a handler that was changed
  // in between is respected. The info is captured by value because the caller's is gone by then.
  ZVMessages().PostCall(&Server, [this, isOver, info] {
    const TZVLimitBufferEvent& event = isOver ? Server.OnLimitBuffer : Server.OnNotLimitBuffer;
    if (Server.IsDestroying() || !event) return;
    event(&Server, info.nGUID, info.DataType, info.BufferSize, info.MaxSize, info.KindLimit);
  });
}

// --- Services

void TZVMediaServerCore::SetHTTPActive(bool value) {
  // Only the wish is noted here; Loaded starts the service once all properties have been read.
  if (Server.IsDesigning() || Server.IsLoading()) {
    FHTTPActive = value;
    return;
  }
  // The service pointer decides, not the flag, so a repeated call with the same value does
  // nothing, and after a failed start true tries again.
  if (value == static_cast<bool>(FHTTPService)) return;
  value ? StartService(zvpHTTP) : StopService(zvpHTTP);
}

void TZVMediaServerCore::SetUDPActive(bool value) {
  if (Server.IsDesigning() || Server.IsLoading()) {
    FUDPActive = value;
    return;
  }
  if (value == static_cast<bool>(FUDPService)) return;
  value ? StartService(zvpUDP) : StopService(zvpUDP);
}

// Opens the port before anything is stored, so a failure leaves no service behind, only a false
// flag and a posted OnError. On success the service is stored and OnStart posted before its thread
// starts, so OnStart is in the queue ahead of whatever that thread posts.
void TZVMediaServerCore::StartService(TZVProtocol protocol) {
  const bool isTCP = protocol != zvpUDP;
  std::unique_ptr<TZVMediaServerThread>& service = isTCP ? FHTTPService : FUDPService;
  std::atomic<bool>& active = isTCP ? FHTTPActive : FUDPActive;
  // Each TCP start gets a new session key, also one that then fails to open; a UDP start uses the
  // current key.
  if (isTCP) ++FSessionKey;
  auto started = std::make_unique<TZVMediaServerThread>(*this, protocol, FSessionKey);
  if (!started->Open(isTCP ? FHTTPPort : FUDPPort)) {
    active = false;
    ZVMessages().PostCall(&Server, [this, protocol] {
      if (Server.OnError && !Server.IsDestroying()) Server.OnError(&Server, protocol);
    });
    return;
  }
  active = true;
  service = std::move(started);
  ZVMessages().PostCall(&Server, [this, protocol] {
    if (Server.OnStart && !Server.IsDestroying()) Server.OnStart(&Server, protocol);
  });
  service->Start();
}

// The flag goes down first, so that relays ending during a TCP stop do not also disconnect their
// clients one by one in EndRelay.
void TZVMediaServerCore::StopService(TZVProtocol protocol) {
  const bool isTCP = protocol != zvpUDP;
  std::unique_ptr<TZVMediaServerThread>& service = isTCP ? FHTTPService : FUDPService;
  (isTCP ? FHTTPActive : FUDPActive) = false;
  // UDP has no part in this: stopping it leaves the clients and their relays alone.
  if (isTCP) FinishClients();
  // The listener waits for the threads of its connections.
  service.reset();
  if (isTCP) FinishClients();
  // Called directly, so in a restart the host sees OnStop before the OnStart that StartService
  // posts.
  if (!Server.IsDestroying() && !Application().Terminated() && Server.OnStop) {
    Server.OnStop(&Server, protocol);
  }
}

// Every stop, also a second one: no relay may outlive its registry.
void TZVMediaServerCore::FinishClients() {
  std::vector<std::shared_ptr<TZVClientRedirect>> relays;
  {
    const TLockGuard lock(FMutex);
    for (auto& [guid, client] : FRegistry->ListAllowedSenders) {
      for (auto& relay : client.Relays) {
        // Moved out of the slot, so that the relay is ended, and perhaps destroyed, only after
        // FMutex is free.
        if (relay) relays.push_back(std::exchange(relay, nullptr));
      }
    }
    FRegistry->Clear();
  }
  for (const auto& relay : relays) relay->End();
}

void TZVMediaServerCore::EndRelay(TZVClientRedirect& relay, bool isStop,
                                  const TZVConnection* asker) {
  // Everything below happens only when End gives true; otherwise the slot and the client's records
  // stay as they are.
  if (!relay.End(asker)) return;
  const TGUID guid = relay.GUIDTo;
  const TZVMediaType type = ConvertToMediaType(relay.DataType);
  isStop = isStop || Application().Terminated();
  if (!isStop) {
    // The command relay stands for the client's presence, so its end takes the client out by all
    // three calls. The end of any other relay is just reported to the host.
    if (relay.DataType == kDataCommand && FHTTPActive) {
      DisconnectGUIDGroup(guid);
      DisconnectGUIDRecv(guid);
      DisconnectGUIDSender(guid);
    }
    // The GUID is captured as text and the type by value, because the relay may no longer exist
    // when the call runs.
    ZVMessages().PostCall(&Server, [this, text = GUIDToStringA(guid), type] {
      if (Server.OnUserDisconnect && !Server.IsDestroying())
        Server.OnUserDisconnect(&Server, text, type);
    });
  }
  // The slot goes last, so that the relay's memory goes with the last one who uses it.
  std::shared_ptr<TZVClientRedirect> ended;
  // The pointer above is declared before the lock and so is destroyed after it. If it is the last
  // one, the relay's memory is freed outside FMutex.
  const TLockGuard lock(FMutex);
  TZVClientRecord* client = FRegistry->ListAllowedSenders.Find(guid);
  // Data types are single bits and the bit's number is the slot: a type of 4 would use slot 2.
  const size_t slot = std::countr_zero(relay.DataType);
  // The client may be gone, or a newer relay may have taken the slot while FMutex was free; the
  // newer one must stay.
  if (!client || client->Relays[slot].get() != &relay) return;
  ended = FRegistry->TakeRelay(guid, *client, slot);
  const bool isIdle = std::ranges::all_of(client->Relays, [](const auto& other) { return !other; });
  // In this mode a client is forgotten with its last relay. In the others its records outlive the
  // connection.
  if (isIdle && FKeepClientInfoMode == zvkclmWhileOnline) {
    FRegistry->ListAllowedSenders.FreeGUID(guid);
    FRegistry->ListReceivers.FreeGUID(guid);
  }
}

// Gathers the relays under FMutex and ends them afterwards, because EndRelay locks FMutex itself.
// The shared pointers keep them alive in between.
void TZVMediaServerCore::EndSilentRelays() {
  constexpr int64_t kPollTimeoutMs = 15000;
  const int64_t now = TickCount();
  std::vector<std::shared_ptr<TZVClientRedirect>> silent;
  {
    const TLockGuard lock(FMutex);
    // Comes before the early return, so that command records are swept even while there are no
    // relays.
    FRegistry->SweepCommandRecords();
    if (FRegistry->RelayCount == 0) return;
    for (auto& [guid, client] : FRegistry->ListAllowedSenders) {
      for (const auto& relay : client.Relays) {
        // A relay polled exactly 15000 ms ago is kept; at 15001 ms it is ended.
        if (relay && now - relay->LastPoll() > kPollTimeoutMs) silent.push_back(relay);
      }
    }
  }
  for (const auto& relay : silent) EndRelay(*relay, false);
}

size_t TZVMediaServerCore::RelayCount() const {
  const TLockGuard lock(FMutex);
  return FRegistry->RelayCount;
}

void TZVMediaServerCore::SetHTTPPort(uint16_t value) {
  if (value == FHTTPPort) return;
  FHTTPPort = value;
  // A running listener keeps its old port, so it has to be replaced. When none runs, the value
  // just waits for the next start.
  if (FHTTPService) {
    StopService(zvpHTTP);
    StartService(zvpHTTP);
  }
}

void TZVMediaServerCore::SetUDPPort(uint16_t value) {
  if (value == FUDPPort) return;
  FUDPPort = value;
  if (FUDPService) {
    StopService(zvpUDP);
    StartService(zvpUDP);
  }
}

void TZVMediaServerCore::Restart() {
  for (const TZVProtocol protocol : {zvpHTTP, zvpUDP}) {
    // Only services that are running are restarted; one that is off stays off.
    if (!(protocol == zvpHTTP ? FHTTPService : FUDPService)) continue;
    StopService(protocol);
    StartService(protocol);
  }
}

void TZVMediaServerCore::RestartServer() {
  ZVMessages().PostMessage2(&Server, WM_ZV_RESTART_SERVER);
}

TZVSessionKey TZVMediaServerCore::GetSessionKey() const {
  // 0 stands for no session while the TCP service is off, although the last key is kept for the
  // next start.
  return FHTTPActive ? FSessionKey.load() : 0;
}

// --- Settings

std::string TZVMediaServerCore::GUIDMy() const {
  const TLockGuard lock(FSettingsMutex);
  return FGUIDMyText;
}

void TZVMediaServerCore::SetGUIDMy(const std::string& value) {
  {
    const TGUID guid = StringToGUIDA(value);  // throws before anything has changed
    const TLockGuard lock(FSettingsMutex);
    // Compares the text, so another spelling of the same GUID counts as a change and restarts the
    // services.
    if (value == FGUIDMyText) return;
    FGUIDMy = guid;
    FGUIDMyText = value;
  }
  // Called after the block has released FSettingsMutex, which must not be held while the restart
  // waits for the listener's threads.
  Restart();
}

// A folder set by the host comes first. Otherwise a private one is created at the first call and
// kept, so it is found again if the host's folder is later set back to empty.
std::string TZVMediaServerCore::TempFolder() const {
  const TLockGuard lock(FSettingsMutex);
  if (!FTempFolder.empty()) return FTempFolder;
  if (FPrivateFolder.empty()) {
    FPrivateFolder = CreatePrivateTempFolder("vidpack-relay-");
  }
  return FPrivateFolder;
}

void TZVMediaServerCore::SetTempFolder(const std::string& value) {
  const TLockGuard lock(FSettingsMutex);
  // Slashes at the end are then taken off, so "/tmp//" becomes "/tmp" while "/" alone stays.
  FTempFolder = value;
  while (FTempFolder.size() > 1 && FTempFolder.ends_with('/')) FTempFolder.pop_back();
}

TZVCmdOptions TZVMediaServerCore::CmdOptions() const {
  const TLockGuard lock(FSettingsMutex);
  return FCmdOptions;
}

void TZVMediaServerCore::SetCmdOptions(TZVCmdOptions value) {
  const TLockGuard lock(FSettingsMutex);
  FCmdOptions = value;
}

void TZVMediaServerCore::SetMaxGroupCount(uint32_t value) {
  if (value == FMaxGroupCount) return;
  FMaxGroupCount = value;
  {
    const TLockGuard lock(FMutex);
    // 0 selects kMostGroups as the list's bound, while the getter still gives 0.
    FRegistry->ListGroups.MaxGUIDs = value == 0 ? kMostGroups : value;
  }
  Restart();
}

bool TZVMediaServerCore::UseDumpMemory() const { return FDump->Enabled(); }
void TZVMediaServerCore::SetUseDumpMemory(bool value) { FDump->SetEnabled(value); }
void TZVMediaServerCore::SaveDump(const std::string& fileName) const {
  FDump->SaveToFile(fileName);
}
void TZVMediaServerCore::ClearDump() { FDump->Clear(); }

TZVMediaServerGUIDItem TZVMediaServerCore::GetSenderGUID(const TGUID& guid, bool& isNew) {
  const TLockGuard lock(FMutex);
  // Mind the crossed names: the sender calls work on ListReceivers and the receiver calls on
  // ListAllowedSenders. The item is copied under the lock, so the caller may keep it.
  return *FRegistry->ListReceivers.GetGUID(guid, isNew);
}

TZVMediaServerSenderItem TZVMediaServerCore::GetRecvGUID(const TGUID& guid, bool& isNew) {
  const TLockGuard lock(FMutex);
  const TZVClientRecord& client = *FRegistry->ListAllowedSenders.GetGUID(guid, isNew);
  // A copy that held the relays would keep them, and their file buffers, after they end.
  TZVMediaServerSenderItem copy = client;
  // For each slot the copy says only whether a relay is there.
  std::ranges::transform(client.Relays, copy.ClientRedirect.begin(),
                         [](const auto& relay) { return relay != nullptr; });
  return copy;
}

std::optional<TZVMediaServerGroupItem> TZVMediaServerCore::GetGroupGUID(const TGUID& guid,
                                                                        bool& isNew) {
  const TLockGuard lock(FMutex);
  const TZVMediaServerGroupItem* group = FRegistry->ListGroups.GetGUID(guid, isNew);
  // The group list can give null, unlike the two above, whose result is used unchecked; the caller
  // then gets nullopt.
  return group ? std::optional(*group) : std::nullopt;
}

void TZVMediaServerCore::FreeSenderGUID(const TGUID& guid) {
  const TLockGuard lock(FMutex);
  FRegistry->ListReceivers.FreeGUID(guid);
}

// Takes the relays out under the lock, ends them without it, and locks again to drop the record.
// The record is looked up anew because it may have changed in the gap.
void TZVMediaServerCore::FreeRecvGUID(const TGUID& guid) {
  std::vector<std::shared_ptr<TZVClientRedirect>> relays;
  {
    const TLockGuard lock(FMutex);
    if (TZVClientRecord* client = FRegistry->ListAllowedSenders.Find(guid)) {
      for (size_t slot = 0; slot < client->Relays.size(); ++slot) {
        if (auto relay = FRegistry->TakeRelay(guid, *client, slot)) relays.push_back(relay);
      }
    }
  }
  for (const auto& relay : relays) relay->End();
  const TLockGuard lock(FMutex);
  FRegistry->ListAllowedSenders.FreeGUID(guid);
}

void TZVMediaServerCore::FreeGroupGUID(const TGUID& guid) {
  const TLockGuard lock(FMutex);
  FRegistry->ListGroups.FreeGUID(guid);
}

// --- Commands of the server

TZVMediaServerCore::TSend TZVMediaServerCore::MakeCommandSend(const TZVCmd& cmd,
                                                              const TGUID& guidFrom,
                                                              const TGUID& guidTo,
                                                              const TGUID& guidGroup) const {
  const TBytes payload = MakeCmdPayload(cmd);
  // Room for the longest header, cut to the size that FillHeader reports before the payload is
  // added. With a header of 40 bytes and a payload of 50, the packet and LenPack are 90.
  TBytes bytes(kLongestMediaHeader);
  const int size = FillHeader(bytes, {.DataType = kDataCommand,
                                      .Length = std::ssize(payload),
                                      .GUIDFrom = guidFrom,
                                      .GUIDTo = guidTo,
                                      .GUIDGroup = guidGroup});
  bytes.resize(size);
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  // Taken here because bytes is moved away below. The relay stays null for the caller to fill in.
  const int64_t length = std::ssize(bytes);
  return {nullptr,
          {.Pack = {.MARKER = HEADER_MARKER_TCP,
                    .LenPack = length,
                    .GUIDTo = guidTo,
                    .GUIDFrom = guidFrom,
                    .GUIDGroup = guidGroup},
           .Bytes = HoldBytes(std::move(bytes))}};
}

bool TZVMediaServerCore::SendCommandToGUID(const TZVCmd& cmd, const TGUID& guidFrom,
                                           const TGUID& guidTo, const TGUID& guidGroup) {
  TSend send = MakeCommandSend(cmd, guidFrom, guidTo, guidGroup);
  {
    const TLockGuard lock(FMutex);
    if (TZVClientRecord* client = FRegistry->ListAllowedSenders.Find(guidTo)) {
      send.Relay = client->Relays[std::countr_zero(kDataCommand)];
    }
  }
  // Done after the unlock; the shared pointer keeps the relay alive. Without a command relay for
  // the receiver the command is dropped, and the result is true all the same, so it does not
  // confirm delivery.
  if (send.Relay) send.Relay->AddData(send.Piece);
  return true;
}

bool TZVMediaServerCore::SendCmdToUser(const TZVCmd& cmd, const TGUID& guidFrom,
                                       const TGUID& guidTo) {
  return SendCommandToGUID(cmd, guidFrom, guidTo, {});
}

int TZVMediaServerCore::SendCmdToGroup(const TZVCmd& cmd, const TGUID& guidFrom,
                                       const TGUID& guidGroup) {
  // The members are copied because SendCommandToGUID takes FMutex for each of them. One that
  // leaves meanwhile may still be sent the command.
  std::vector<TGUID> members;
  {
    const TLockGuard lock(FMutex);
    if (TZVMediaServerGroupItem* group = FRegistry->ListGroups.Find(guidGroup)) {
      members = group->GUIDs.Items();
    }
  }
  for (const TGUID& member : members) SendCommandToGUID(cmd, guidFrom, member, guidGroup);
  // Counts the members, not the deliveries, and includes the sender if it belongs to the group. An
  // unknown group gives 0.
  return static_cast<int>(members.size());
}

}  // namespace vidpack
