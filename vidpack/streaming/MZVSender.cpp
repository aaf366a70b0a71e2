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

void StoreGUID(TGuarded<std::string>& setting, std::string value) {
  StringToGUIDA(value);  // throws here, and not on a source's thread
  setting.Set(std::move(value));
}

void RegisterMessageHandlers(TZVCamSender& sender) {
  for (const auto& [id, event] : {std::pair{WM_ZV_CONNECTING, &sender.OnConnecting},
                                  {WM_ZV_CONNECTED, &sender.OnConnected},
                                  {WM_ZV_DISCONNECT, &sender.OnDisconnect},
                                  {WM_ZV_CONNECT_ERROR, &sender.OnConnectError}}) {
    ZVMessages().RegisterMessageHandler2(&sender, id, [&sender, event = event](TMessage& message) {
      if (sender.IsDestroying()) return;
      (*event)(&sender, sender.GetSessionKey(), ConvertToMediaTypes(message.WParam),
               message.LParam);
    });
  }
  ZVMessages().RegisterMessageHandler2(&sender, WM_ZV_DEBUG, [&sender](TMessage& message) {
    const auto* text = std::any_cast<std::string>(&message.Payload);
    if (!sender.IsDestroying()) sender.DebugDataSend()(&sender, message.WParam, text ? *text : "");
  });
}

}  // namespace

TZVSenderCore::TZVSenderCore(TZVCamSender& sender)
    : Sender(sender),
      ProxyProperty(sender),
      ImageInfos(std::make_unique<TZVImageInfoList>()),
      WaitingFrames(std::make_unique<TZVWaitingFrames>()) {}

TZVSenderCore::~TZVSenderCore() = default;

TZVCamSender::TZVCamSender(TComponent* owner)
    : TCustomZVSender(owner), FCore(std::make_unique<TZVSenderCore>(*this)) {
  FCore->SourcesChanged();
  if (!IsDesigning()) RegisterMessageHandlers(*this);
}

TZVCamSender::~TZVCamSender() {
  BeginDestroy();
  ZVMessages().UnRegister2(this);
}

void TZVCamSender::StopThreads() {
  FCore->OwnSources.ClearSources();
  FCore->ExtraSources.Clear();
  FCore->ChangeActive(false);
}

void TZVCamSender::DoPostMessage(int message, uintptr_t wParam, intptr_t lParam) {
  ZVMessages().PostMessage2(this, message, wParam, lParam);
}

// --- The connection

bool TZVCamSender::Active() const { return FCore->Active; }

void TZVCamSender::SetActive(bool value) {
  AssertMainThread();
  FCore->ChangeActive(value);
}

void TZVSenderCore::ChangeActive(bool value) {
  if (value == Active) return;
  if (!value) {
    WaitForPending(kDataCommand, std::nullopt, std::max(ConnectionProperties.CmdTimeout(), 0),
                   true);
  }
  Active = value;
  if (Sender.IsLoading() || Sender.IsDesigning()) return;
  value ? StartTransport() : StopTransport();
}

void TZVCamSender::Loaded() {
  TCustomZVSender::Loaded();
  if (FCore->Active && !IsDesigning()) FCore->StartTransport();
}

void TZVSenderCore::StartTransport() {
  StopTransport();
  ++SessionKey;
  StartTick = 0;
  LastVideoTime = 0;
  Sender.RestoreSpeed();
  Sender.NeedSendFullFrame();
  const auto transport = TCPConnectionType == zvtcpSenderToReceiver
                             ? MakePushTransport(*this)
                             : MakePullTransport(*this, SenderPort);
  Transport.Set(transport);
  Active = transport != nullptr;
}

void TZVSenderCore::StopTransport() {
  if (const auto transport = Transport.Exchange(nullptr)) transport->Close();
  Commands.Clear();
  WaitingFrames->Clear();
}

void TZVCamSender::Reconnect() {
  if (!FCore->Active) return;
  SetActive(false);
  SetActive(true);
}

void TZVCamSender::UpdateProxy() { Reconnect(); }

TZVSessionKey TZVCamSender::GetSessionKey() const {
  return FCore->Active ? FCore->SessionKey.load() : 0;
}

TZVTCPConnectionType TZVCamSender::TCPConnectionType() const { return FCore->TCPConnectionType; }

void TZVCamSender::SetTCPConnectionType(TZVTCPConnectionType value) {
  if (FCore->TCPConnectionType.exchange(value) != value) Reconnect();
}

uint16_t TZVCamSender::SenderPort() const { return FCore->SenderPort; }

void TZVCamSender::SetSenderPort(uint16_t value) {
  if (std::exchange(FCore->SenderPort, value) != value) Reconnect();
}

TZVProtocol TZVCamSender::Protocol() const { return FCore->Protocol; }

void TZVCamSender::SetProtocol(TZVProtocol value) {
  FCore->Protocol = value;
  if (value == zvpUDP && FCore->BufferSize > kMaxDatagramSize) SetBufferSize(kMaxDatagramSize);
}

std::string TZVCamSender::ReceiverHost() const { return FCore->ReceiverHost.Get(); }
void TZVCamSender::SetReceiverHost(std::string value) { FCore->ReceiverHost.Set(std::move(value)); }
uint16_t TZVCamSender::ReceiverPort() const { return FCore->ReceiverPort; }
void TZVCamSender::SetReceiverPort(uint16_t value) { FCore->ReceiverPort = value; }

uint32_t TZVCamSender::BufferSize() const { return FCore->BufferSize; }

void TZVCamSender::SetBufferSize(uint32_t value) {
  FCore->BufferSize = FCore->Protocol == zvpUDP ? std::min(value, kMaxDatagramSize) : value;
  RestoreSpeed();
}

TZVMediaTypes TZVCamSender::SendMediaTypes() const { return FCore->SendMediaTypes.Get(); }
void TZVCamSender::SetSendMediaTypes(TZVMediaTypes value) { FCore->SendMediaTypes.Set(value); }

TZVProxyProperty& TZVCamSender::ProxyProperty() { return FCore->ProxyProperty; }
void TZVCamSender::SetProxyProperty(const TZVProxyProperty& value) {
  FCore->ProxyProperty.Assign(value);
}

TZVConnectionProperties& TZVCamSender::ConnectionProperties() {
  return FCore->ConnectionProperties;
}

void TZVCamSender::SetConnectionProperties(const TZVConnectionProperties& value) {
  FCore->ConnectionProperties.Assign(value);
  NeedSendFullFrame();
}

TZVCompressionOptions& TZVCamSender::CompressionOptions() { return FCore->CompressionOptions; }

void TZVCamSender::SetCompressionOptions(const TZVCompressionOptions& value) {
  FCore->CompressionOptions.Assign(value);
  NeedSendFullFrame();
}

TZVSendOptions& TZVCamSender::SendOptions() { return FCore->SendOptions; }

void TZVCamSender::SetSendOptions(const TZVSendOptions& value) {
  FCore->SendOptions.Assign(value);
  NeedSendFullFrame();
}

// --- Addressing

bool TZVCamSender::UseGUID() const { return FCore->UseGUID; }
void TZVCamSender::SetUseGUID(bool value) { FCore->UseGUID = value; }
std::string TZVCamSender::GUIDFrom() const { return FCore->GUIDFrom.Get(); }
void TZVCamSender::SetGUIDFrom(std::string value) { StoreGUID(FCore->GUIDFrom, std::move(value)); }
std::string TZVCamSender::GUIDTo() const { return FCore->GUIDTo.Get(); }
void TZVCamSender::SetGUIDTo(std::string value) { StoreGUID(FCore->GUIDTo, std::move(value)); }
std::string TZVCamSender::GUIDGroup() const { return FCore->GUIDGroup.Get(); }
void TZVCamSender::SetGUIDGroup(std::string value) {
  StoreGUID(FCore->GUIDGroup, std::move(value));
}

// --- Pushing connections

void TZVCamSender::StopVideoStream() { FCore->StopStream(kDataVideo); }
void TZVCamSender::StopAudioStream() { FCore->StopStream(kDataAudio); }
void TZVCamSender::StopUserStream() { FCore->StopStream(kDataUser); }
void TZVCamSender::StopFileStream() { FCore->StopStream(kDataFile); }
void TZVCamSender::StopCmdStream() { FCore->StopStream(kDataCommand); }
bool TZVCamSender::IsSendThreadVideo() const { return FCore->IsPushing(kDataVideo); }
bool TZVCamSender::IsSendThreadAudio() const { return FCore->IsPushing(kDataAudio); }
bool TZVCamSender::IsSendThreadUserData() const { return FCore->IsPushing(kDataUser); }
bool TZVCamSender::IsSendThreadFileData() const { return FCore->IsPushing(kDataFile); }
bool TZVCamSender::IsSendThreadCmdData() const { return FCore->IsPushing(kDataCommand); }

void TZVSenderCore::StopStream(uint16_t dataType) {
  if (const auto transport = Transport.Get()) transport->StopPushing(dataType);
  if (dataType == kDataVideo) Sender.NeedSendFullFrame();
}

bool TZVSenderCore::IsPushing(uint16_t dataTypes) const {
  const auto transport = Transport.Get();
  return transport && transport->IsPushing(dataTypes);
}

void TZVCamSender::WaitForSenderStream() {
  WaitUntil([this] { return !FCore->IsPushing(kDataTypeMask); });
}

// --- Pacing and time

bool TZVCamSender::SpeedDown(uint16_t dataType) {
  if (!IsDataType(dataType)) return false;
  FCore->SlowedTypes.With(
      [&](TZVMediaTypes& types) { types.Include(ConvertToMediaType(dataType)); });
  return true;
}

bool TZVCamSender::SpeedUp(uint16_t dataType) {
  if (!IsDataType(dataType)) return false;
  FCore->SlowedTypes.With(
      [&](TZVMediaTypes& types) { types.Exclude(ConvertToMediaType(dataType)); });
  return true;
}

void TZVCamSender::RestoreSpeed() { FCore->SlowedTypes.Set({}); }

std::optional<TZVSendParam> TZVCamSender::UpdateSendParam(uint16_t dataType) const {
  if (!IsDataType(dataType)) return std::nullopt;
  const TZVMediaType type = ConvertToMediaType(dataType);
  return FCore->SlowedTypes.Get().Contains(type) ? kSlowParams[type]
                                                 : TZVSendParam{FCore->BufferSize, 0};
}

int64_t TZVCamSender::GetStartTickCount() {
  int64_t start = 0;
  const int64_t now = ZVMGetTickCount();
  return FCore->StartTick.compare_exchange_strong(start, now) ? now : start;
}

int64_t TZVCamSender::GetTickCountSinceStart() {
  const int64_t start = GetStartTickCount();
  return std::max<int64_t>(ZVMGetTickCount() - start, 0);
}

double TZVCamSender::GetFPS() {
  return FCore->FPS.With([](TZVFPS& counter) { return ZVRecalcFPS(0, counter); });
}

// --- Sources

TZVVideoSource* TZVCamSender::VideoSource() const { return FCore->OwnSources.VideoSource(); }

void TZVCamSender::SetVideoSource(TZVVideoSource* value) {
  FCore->OwnSources.SetVideoSource(value);
  NeedSendFullFrame();
}

TZVAudioSource* TZVCamSender::AudioSource() const { return FCore->OwnSources.AudioSource(); }
void TZVCamSender::SetAudioSource(TZVAudioSource* value) {
  FCore->OwnSources.SetAudioSource(value);
}
const std::string& TZVCamSender::SourceGUID() const { return FCore->OwnSources.SourceGUID(); }
void TZVCamSender::SetSourceGUID(std::string value) {
  FCore->OwnSources.SetSourceGUID(std::move(value));
}
uint16_t TZVCamSender::SourceVideoIndex() const { return FCore->OwnSources.SourceVideoIndex(); }
void TZVCamSender::SetSourceVideoIndex(uint16_t value) {
  FCore->OwnSources.SetSourceVideoIndex(value);
}
uint16_t TZVCamSender::SourceAudioIndex() const { return FCore->OwnSources.SourceAudioIndex(); }
void TZVCamSender::SetSourceAudioIndex(uint16_t value) {
  FCore->OwnSources.SetSourceAudioIndex(value);
}

TZVMediaSourceCollection& TZVCamSender::ExtraMediaSources() { return FCore->ExtraSources; }
void TZVCamSender::SetExtraMediaSources(const TZVMediaSourceCollection& value) {
  FCore->ExtraSources.Assign(value);
}

void TZVCamSender::Notification(TComponent* component) {
  FCore->OwnSources.Forget(component);
  for (const auto& item : FCore->ExtraSources) item->Forget(component);
}

TComponent& TZVSenderCore::SenderComponent() { return Sender; }
IMediaSender& TZVSenderCore::MediaSender() { return Sender; }

void TZVSenderCore::SourcesChanged() {
  std::vector<TZVMediaSourceLink> sources = {OwnSources.Link()};
  for (const auto& item : ExtraSources) sources.push_back(item->Link());
  Sources.Set(std::move(sources));
}

// --- Debugging

bool TZVCamSender::UsePostDebug() const { return FCore->UsePostDebug; }
void TZVCamSender::SetUsePostDebug(bool value) { FCore->UsePostDebug = value; }

bool TZVCamSender::UseDumpMemory() const { return FCore->Dump.Enabled(); }
void TZVCamSender::SetUseDumpMemory(bool value) { FCore->Dump.SetEnabled(value); }
void TZVCamSender::SaveDump(const std::string& fileName) const { FCore->Dump.SaveToFile(fileName); }
void TZVCamSender::ClearDump() { FCore->Dump.Clear(); }

}  // namespace vidpack
