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
    : TComponent(owner),
      FBufferOptions(this),
      FGUIDMy(StringToGUIDA(kDefaultGUIDMy)),
      FGUIDMyText(kDefaultGUIDMy),
      FRegistry(std::make_unique<TRegistry>()),
      FDump(std::make_unique<TZVDump>()) {}

TZVMediaServer::~TZVMediaServer() {
  BeginDestroy();
  FHTTPActive = false;
  FUDPActive = false;
  FinishClients();
  FHTTPService.reset();
  FUDPService.reset();
  FinishClients();
  // Only now can no thread post any more.
  ZVMessages().UnRegisterObject(this);
  if (!FPrivateFolder.empty()) RemoveDir(FPrivateFolder);
}

void TZVMediaServer::Loaded() {
  TComponent::Loaded();
  if (IsDesigning()) return;
  const bool http = FHTTPActive.exchange(false);
  const bool udp = FUDPActive.exchange(false);
  if (http) SetHTTPActive(true);
  if (udp) SetUDPActive(true);
}

void TZVMediaServer::PostLimit(bool isOver, const TZVBufferInfo& info) {
  ZVMessages().PostCall(this, [this, isOver, info] {
    const TZVLimitBufferEvent& event = isOver ? OnLimitBuffer : OnNotLimitBuffer;
    if (IsDestroying() || !event) return;
    event(this, info.nGUID, info.DataType, info.BufferSize, info.MaxSize, info.KindLimit);
  });
}

// --- Services

void TZVMediaServer::SetHTTPActive(bool value) {
  if (IsDesigning() || IsLoading()) {
    FHTTPActive = value;
    return;
  }
  if (value == static_cast<bool>(FHTTPService)) return;
  value ? StartService(zvpHTTP) : StopService(zvpHTTP);
}

void TZVMediaServer::SetUDPActive(bool value) {
  if (IsDesigning() || IsLoading()) {
    FUDPActive = value;
    return;
  }
  if (value == static_cast<bool>(FUDPService)) return;
  value ? StartService(zvpUDP) : StopService(zvpUDP);
}

void TZVMediaServer::StartService(TZVProtocol protocol) {
  const bool isTCP = protocol != zvpUDP;
  std::unique_ptr<TZVMediaServerThread>& service = isTCP ? FHTTPService : FUDPService;
  std::atomic<bool>& active = isTCP ? FHTTPActive : FUDPActive;
  if (isTCP) ++FSessionKey;
  auto started = std::make_unique<TZVMediaServerThread>(*this, protocol, FSessionKey);
  if (!started->Open(isTCP ? FHTTPPort : FUDPPort)) {
    active = false;
    ZVMessages().PostCall(this, [this, protocol] {
      if (OnError && !IsDestroying()) OnError(this, protocol);
    });
    return;
  }
  active = true;
  service = std::move(started);
  ZVMessages().PostCall(this, [this, protocol] {
    if (OnStart && !IsDestroying()) OnStart(this, protocol);
  });
  service->Start();
}

void TZVMediaServer::StopService(TZVProtocol protocol) {
  const bool isTCP = protocol != zvpUDP;
  std::unique_ptr<TZVMediaServerThread>& service = isTCP ? FHTTPService : FUDPService;
  (isTCP ? FHTTPActive : FUDPActive) = false;
  if (isTCP) FinishClients();
  // The listener waits for the threads of its connections.
  service.reset();
  if (isTCP) FinishClients();
  if (!IsDestroying() && !Application().Terminated() && OnStop) OnStop(this, protocol);
}

// Every stop, also a second one: no relay may outlive its registry.
void TZVMediaServer::FinishClients() {
  std::vector<std::shared_ptr<TZVClientRedirect>> relays;
  {
    const std::lock_guard lock(FMutex);
    for (auto& [guid, client] : FRegistry->ListAllowedSenders) {
      for (auto& relay : client.Relays) {
        if (relay) relays.push_back(std::exchange(relay, nullptr));
      }
    }
    FRegistry->Clear();
  }
  for (const auto& relay : relays) relay->End();
}

void TZVMediaServer::EndRelay(TZVClientRedirect& relay, bool isStop, const TZVConnection* asker) {
  if (!relay.End(asker)) return;
  const TGUID guid = relay.GUIDTo;
  const TZVMediaType type = ConvertToMediaType(relay.DataType);
  isStop = isStop || Application().Terminated();
  if (!isStop) {
    if (relay.DataType == kDataCommand && FHTTPActive) {
      DisconnectGUIDGroup(guid);
      DisconnectGUIDRecv(guid);
      DisconnectGUIDSender(guid);
    }
    ZVMessages().PostCall(this, [this, text = GUIDToStringA(guid), type] {
      if (OnUserDisconnect && !IsDestroying()) OnUserDisconnect(this, text, type);
    });
  }
  // The slot goes last, so that the relay's memory goes with the last one who uses it.
  std::shared_ptr<TZVClientRedirect> ended;
  const std::lock_guard lock(FMutex);
  TZVClientRecord* client = FRegistry->ListAllowedSenders.Find(guid);
  auto* const slot = client ? &client->Relays[std::countr_zero(relay.DataType)] : nullptr;
  if (!slot || slot->get() != &relay) return;
  ended = std::exchange(*slot, nullptr);
  --FRegistry->RelayCount;
  const bool isIdle = std::ranges::all_of(client->Relays, [](const auto& other) { return !other; });
  if (isIdle && FKeepClientInfoMode == zvkclmWhileOnline) {
    FRegistry->ListAllowedSenders.FreeGUID(guid);
    FRegistry->ListReceivers.FreeGUID(guid);
  }
}

void TZVMediaServer::EndSilentRelays() {
  constexpr int64_t kPollTimeoutMs = 15000;
  const int64_t now = TickCount();
  std::vector<std::shared_ptr<TZVClientRedirect>> silent;
  {
    const std::lock_guard lock(FMutex);
    if (FRegistry->RelayCount == 0) return;
    for (auto& [guid, client] : FRegistry->ListAllowedSenders) {
      for (const auto& relay : client.Relays) {
        if (relay && now - relay->LastPoll() > kPollTimeoutMs) silent.push_back(relay);
      }
    }
  }
  for (const auto& relay : silent) EndRelay(*relay, false);
}

size_t TZVMediaServer::RelayCount() const {
  const std::lock_guard lock(FMutex);
  return FRegistry->RelayCount;
}

void TZVMediaServer::SetHTTPPort(uint16_t value) {
  if (value == FHTTPPort) return;
  FHTTPPort = value;
  if (FHTTPService) {
    StopService(zvpHTTP);
    StartService(zvpHTTP);
  }
}

void TZVMediaServer::SetUDPPort(uint16_t value) {
  if (value == FUDPPort) return;
  FUDPPort = value;
  if (FUDPService) {
    StopService(zvpUDP);
    StartService(zvpUDP);
  }
}

void TZVMediaServer::Restart() {
  for (const TZVProtocol protocol : {zvpHTTP, zvpUDP}) {
    if (!(protocol == zvpHTTP ? FHTTPService : FUDPService)) continue;
    StopService(protocol);
    StartService(protocol);
  }
}

void TZVMediaServer::RestartServer() {
  ZVMessages().PostCall(this, [this] {
    if (!IsDestroying()) Restart();
  });
}

TZVSessionKey TZVMediaServer::GetSessionKey() const { return FHTTPActive ? FSessionKey.load() : 0; }

// --- Settings

std::string TZVMediaServer::GUIDMy() const {
  const std::lock_guard lock(FSettingsMutex);
  return FGUIDMyText;
}

void TZVMediaServer::SetGUIDMy(const std::string& value) {
  {
    const TGUID guid = StringToGUIDA(value);  // throws before anything has changed
    const std::lock_guard lock(FSettingsMutex);
    if (value == FGUIDMyText) return;
    FGUIDMy = guid;
    FGUIDMyText = value;
  }
  Restart();
}

std::string TZVMediaServer::TempFolder() const {
  const std::lock_guard lock(FSettingsMutex);
  if (!FTempFolder.empty()) return FTempFolder;
  if (FPrivateFolder.empty()) {
    FPrivateFolder = CreatePrivateTempFolder("vidpack-relay-");
  }
  return FPrivateFolder;
}

void TZVMediaServer::SetTempFolder(const std::string& value) {
  const std::lock_guard lock(FSettingsMutex);
  FTempFolder = value;
  while (FTempFolder.size() > 1 && FTempFolder.ends_with('/')) FTempFolder.pop_back();
}

TZVCmdOptions TZVMediaServer::CmdOptions() const {
  const std::lock_guard lock(FSettingsMutex);
  return FCmdOptions;
}

void TZVMediaServer::SetCmdOptions(TZVCmdOptions value) {
  const std::lock_guard lock(FSettingsMutex);
  FCmdOptions = value;
}

void TZVMediaServer::SetMaxGroupCount(uint32_t value) {
  if (value == FMaxGroupCount) return;
  FMaxGroupCount = value;
  {
    const std::lock_guard lock(FMutex);
    FRegistry->ListGroups.MaxGUIDs = value == 0 ? kMostGroups : value;
  }
  Restart();
}

bool TZVMediaServer::UseDumpMemory() const { return FDump->Enabled(); }
void TZVMediaServer::SetUseDumpMemory(bool value) { FDump->SetEnabled(value); }
void TZVMediaServer::SaveDump(const std::string& fileName) const { FDump->SaveToFile(fileName); }
void TZVMediaServer::ClearDump() { FDump->Clear(); }

TZVMediaServerGUIDItem TZVMediaServer::GetSenderGUID(const TGUID& guid, bool& isNew) {
  const std::lock_guard lock(FMutex);
  return *FRegistry->ListReceivers.GetGUID(guid, isNew);
}

TZVMediaServerSenderItem TZVMediaServer::GetRecvGUID(const TGUID& guid, bool& isNew) {
  const std::lock_guard lock(FMutex);
  const TZVClientRecord& client = *FRegistry->ListAllowedSenders.GetGUID(guid, isNew);
  // A copy that held the relays would keep them, and their file buffers, after they end.
  TZVMediaServerSenderItem copy = client;
  std::ranges::transform(client.Relays, copy.ClientRedirect.begin(),
                         [](const auto& relay) { return relay != nullptr; });
  return copy;
}

std::optional<TZVMediaServerGroupItem> TZVMediaServer::GetGroupGUID(const TGUID& guid,
                                                                    bool& isNew) {
  const std::lock_guard lock(FMutex);
  const TZVMediaServerGroupItem* group = FRegistry->ListGroups.GetGUID(guid, isNew);
  return group ? std::optional(*group) : std::nullopt;
}

void TZVMediaServer::FreeSenderGUID(const TGUID& guid) {
  const std::lock_guard lock(FMutex);
  FRegistry->ListReceivers.FreeGUID(guid);
}

void TZVMediaServer::FreeRecvGUID(const TGUID& guid) {
  std::vector<std::shared_ptr<TZVClientRedirect>> relays;
  {
    const std::lock_guard lock(FMutex);
    if (TZVClientRecord* client = FRegistry->ListAllowedSenders.Find(guid)) {
      for (auto& relay : client->Relays) {
        if (relay) relays.push_back(std::exchange(relay, nullptr));
      }
    }
    FRegistry->RelayCount -= relays.size();
  }
  for (const auto& relay : relays) relay->End();
  const std::lock_guard lock(FMutex);
  FRegistry->ListAllowedSenders.FreeGUID(guid);
}

void TZVMediaServer::FreeGroupGUID(const TGUID& guid) {
  const std::lock_guard lock(FMutex);
  FRegistry->ListGroups.FreeGUID(guid);
}

// --- Commands of the server

TZVMediaServer::TSend TZVMediaServer::MakeCommandSend(const TZVCmd& cmd, const TGUID& guidFrom,
                                                      const TGUID& guidTo,
                                                      const TGUID& guidGroup) const {
  const TBytes payload = MakeCmdPayload(cmd);
  TBytes bytes(kLongestMediaHeader);
  const int size = FillHeader(bytes, {.DataType = kDataCommand,
                                      .Length = std::ssize(payload),
                                      .GUIDFrom = guidFrom,
                                      .GUIDTo = guidTo,
                                      .GUIDGroup = guidGroup});
  bytes.resize(size);
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  const int64_t length = std::ssize(bytes);
  return {nullptr,
          {.Pack = {.MARKER = HEADER_MARKER_TCP,
                    .LenPack = length,
                    .GUIDTo = guidTo,
                    .GUIDFrom = guidFrom,
                    .GUIDGroup = guidGroup},
           .Bytes = std::make_shared<const TBytes>(std::move(bytes))}};
}

bool TZVMediaServer::SendCommandToGUID(const TZVCmd& cmd, const TGUID& guidFrom,
                                       const TGUID& guidTo, const TGUID& guidGroup) {
  TSend send = MakeCommandSend(cmd, guidFrom, guidTo, guidGroup);
  {
    const std::lock_guard lock(FMutex);
    if (TZVClientRecord* client = FRegistry->ListAllowedSenders.Find(guidTo)) {
      send.Relay = client->Relays[std::countr_zero(kDataCommand)];
    }
  }
  if (send.Relay) send.Relay->AddData(send.Piece);
  return true;
}

bool TZVMediaServer::SendCmdToUser(const TZVCmd& cmd, const TGUID& guidFrom, const TGUID& guidTo) {
  return SendCommandToGUID(cmd, guidFrom, guidTo, {});
}

int TZVMediaServer::SendCmdToGroup(const TZVCmd& cmd, const TGUID& guidFrom,
                                   const TGUID& guidGroup) {
  std::vector<TGUID> members;
  {
    const std::lock_guard lock(FMutex);
    if (TZVMediaServerGroupItem* group = FRegistry->ListGroups.Find(guidGroup)) {
      members = group->GUIDs.Items();
    }
  }
  for (const TGUID& member : members) SendCommandToGUID(cmd, guidFrom, member, guidGroup);
  return static_cast<int>(members.size());
}

}  // namespace vidpack
