#include <vidpack/foundation/MZVUtils.h>
#include <vidpack/platform/MainThread.h>
#include <vidpack/streaming/internal/MZVReceiverThread.h>
#include <vidpack/streaming/internal/MZVSenderEncoder.h>
#include <vidpack/streaming/internal/MZVSenderPull.h>
#include <vidpack/streaming/internal/MZVSenderPush.h>

namespace vidpack {
namespace {

// By media type.
constexpr TZVSendParam kSlowParams[] = {
    {16384, 100}, {8192, 200}, {8192, 1000}, {8192, 1000}, {8192, 500}};

bool IsDataType(uint16_t dataType) {
  return dataType <= kDataTypeMask && std::has_single_bit(dataType);
}

}  // namespace

TZVCamSender::TZVCamSender(TComponent* owner)
    : TCustomZVSender(owner),
      FImageInfos(std::make_unique<TZVImageInfoList>()),
      FWaitingFrames(std::make_unique<TZVWaitingFrames>()),
      FCore(std::make_unique<TZVSenderCore>(*this)) {
  FCore->VideoFreed = [this](uint16_t mediaIndex) { SendWaitingFrame(mediaIndex); };
  PublishSources();
  if (!IsDesigning()) RegisterMessageHandlers();
}

TZVCamSender::~TZVCamSender() {
  BeginDestroy();
  ZVMessages().UnRegisterObject(this);
}

void TZVCamSender::StopThreads() {
  FOwnSources.ClearSources();
  FExtraSources.Clear();
  ChangeActive(false);
}

void TZVCamSender::RegisterMessageHandlers() {
  for (const auto& [id, event] : {std::pair{WM_ZV_CONNECTING, &OnConnecting},
                                  {WM_ZV_CONNECTED, &OnConnected},
                                  {WM_ZV_DISCONNECT, &OnDisconnect},
                                  {WM_ZV_CONNECT_ERROR, &OnConnectError}}) {
    ZVMessages().RegisterObjectHandler(this, id, [this, event = event](TMessage& message) {
      if (IsDestroying()) return;
      (*event)(this, GetSessionKey(), ConvertToMediaTypes(message.WParam), message.LParam);
    });
  }
  ZVMessages().RegisterObjectHandler(this, WM_ZV_DEBUG, [this](TMessage& message) {
    const auto* text = std::any_cast<std::string>(&message.Payload);
    if (!IsDestroying()) DebugDataSend()(this, message.WParam, text ? *text : "");
  });
}

void TZVCamSender::DoPostMessage(int message, uintptr_t wParam, intptr_t lParam) {
  ZVMessages().PostObjectMessage(this, message, wParam, lParam);
}

// --- The connection

void TZVCamSender::SetActive(bool value) {
  AssertMainThread();
  ChangeActive(value);
}

void TZVCamSender::ChangeActive(bool value) {
  if (value == FActive) return;
  if (!value) {
    WaitForPending(kDataCommand, std::nullopt, std::max(FConnectionProperties.CmdTimeout(), 0),
                   true);
  }
  FActive = value;
  if (IsLoading() || IsDesigning()) return;
  value ? StartTransport() : StopTransport();
}

void TZVCamSender::Loaded() {
  TCustomZVSender::Loaded();
  if (FActive && !IsDesigning()) StartTransport();
}

void TZVCamSender::StartTransport() {
  StopTransport();
  ++FSessionKey;
  FStartTick = 0;
  FLastVideoTime = 0;
  RestoreSpeed();
  NeedSendFullFrame();
  const auto transport = FTCPConnectionType == zvtcpSenderToReceiver
                             ? MakePushTransport(*FCore)
                             : MakePullTransport(*FCore, FSenderPort);
  FTransport.Set(transport);
  FActive = transport != nullptr;
}

void TZVCamSender::StopTransport() {
  if (const auto transport = FTransport.Exchange(nullptr)) transport->Close();
  FCore->Commands.Clear();
  FWaitingFrames->Clear();
}

void TZVCamSender::Reconnect() {
  if (!FActive) return;
  SetActive(false);
  SetActive(true);
}

void TZVCamSender::SetTCPConnectionType(TZVTCPConnectionType value) {
  if (FTCPConnectionType.exchange(value) != value) Reconnect();
}

void TZVCamSender::SetSenderPort(uint16_t value) {
  if (std::exchange(FSenderPort, value) != value) Reconnect();
}

void TZVCamSender::SetProtocol(TZVProtocol value) {
  FProtocol = value;
  if (value == zvpUDP && FBufferSize > kMaxDatagramSize) SetBufferSize(kMaxDatagramSize);
}

void TZVCamSender::SetBufferSize(uint32_t value) {
  FBufferSize = FProtocol == zvpUDP ? std::min(value, kMaxDatagramSize) : value;
  RestoreSpeed();
}

void TZVCamSender::SetConnectionProperties(const TZVConnectionProperties& value) {
  FConnectionProperties.Assign(value);
  NeedSendFullFrame();
}

void TZVCamSender::SetCompressionOptions(const TZVCompressionOptions& value) {
  FCompressionOptions.Assign(value);
  NeedSendFullFrame();
}

void TZVCamSender::SetSendOptions(const TZVSendOptions& value) {
  FSendOptions.Assign(value);
  NeedSendFullFrame();
}

void TZVCamSender::StoreGUID(TGuarded<std::string>& setting, std::string value) {
  StringToGUIDA(value);  // throws here, and not on a source's thread
  setting.Set(std::move(value));
}

void TZVCamSender::StopStream(uint16_t dataType) {
  if (const auto transport = FTransport.Get()) transport->StopPushing(dataType);
  if (dataType == kDataVideo) NeedSendFullFrame();
}

bool TZVCamSender::IsPushing(uint16_t dataTypes) const {
  const auto transport = FTransport.Get();
  return transport && transport->IsPushing(dataTypes);
}

void TZVCamSender::WaitForSenderStream() {
  WaitUntil([this] { return !IsPushing(kDataTypeMask); });
}

// --- Pacing and time

bool TZVCamSender::SpeedDown(uint16_t dataType) {
  if (!IsDataType(dataType)) return false;
  FSlowedTypes.With([&](TZVMediaTypes& types) { types.Include(ConvertToMediaType(dataType)); });
  return true;
}

bool TZVCamSender::SpeedUp(uint16_t dataType) {
  if (!IsDataType(dataType)) return false;
  FSlowedTypes.With([&](TZVMediaTypes& types) { types.Exclude(ConvertToMediaType(dataType)); });
  return true;
}

void TZVCamSender::RestoreSpeed() { FSlowedTypes.Set({}); }

std::optional<TZVSendParam> TZVCamSender::UpdateSendParam(uint16_t dataType) const {
  if (!IsDataType(dataType)) return std::nullopt;
  const TZVMediaType type = ConvertToMediaType(dataType);
  return FSlowedTypes.Get().Contains(type) ? kSlowParams[type] : TZVSendParam{FBufferSize, 0};
}

int64_t TZVCamSender::GetStartTickCount() {
  int64_t start = 0;
  const int64_t now = ZVMGetTickCount();
  return FStartTick.compare_exchange_strong(start, now) ? now : start;
}

int64_t TZVCamSender::GetTickCountSinceStart() {
  const int64_t start = GetStartTickCount();
  return std::max<int64_t>(ZVMGetTickCount() - start, 0);
}

double TZVCamSender::GetFPS() {
  return FCore->FPS.With([](TZVFPS& counter) { return ZVRecalcFPS(0, counter); });
}

// --- Sources

void TZVCamSender::SetVideoSource(TZVVideoSource* value) {
  FOwnSources.SetVideoSource(value);
  NeedSendFullFrame();
}

void TZVCamSender::Notification(TComponent* component) {
  FOwnSources.Forget(component);
  for (const auto& item : FExtraSources) item->Forget(component);
}

void TZVCamSender::PublishSources() {
  std::vector<TZVMediaSourceLink> sources = {FOwnSources.Link()};
  for (const auto& item : FExtraSources) sources.push_back(item->Link());
  FSources.Set(std::move(sources));
}

// --- Debugging

bool TZVCamSender::UseDumpMemory() const { return FCore->Dump.Enabled(); }
void TZVCamSender::SetUseDumpMemory(bool value) { FCore->Dump.SetEnabled(value); }
void TZVCamSender::SaveDump(const std::string& fileName) const { FCore->Dump.SaveToFile(fileName); }
void TZVCamSender::ClearDump() { FCore->Dump.Clear(); }

}  // namespace vidpack
