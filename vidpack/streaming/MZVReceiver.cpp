#include <vidpack/foundation/MZVUtils.h>
#include <vidpack/streaming/MZVReceiver.h>
#include <vidpack/streaming/internal/MZVReceiverSession.h>

namespace vidpack {

TZVCamReceiver::TZVCamReceiver(TComponent* owner)
    : TCustomZVReceiver(owner), FDump(std::make_unique<TZVDump>()) {
  if (!IsDesigning()) RegisterMessageHandlers();
}

TZVCamReceiver::~TZVCamReceiver() {
  BeginDestroy();
  ZVMessages().UnRegisterObject(this);
}

// --- Activation

void TZVCamReceiver::SetActive(bool value) {
  if (value) StringToGUIDA(FGUIDMy);  // throws before anything has changed
  FActive = value;
  if (IsLoading() || IsDesigning()) return;
  value ? StartSession() : StopSession();
}

void TZVCamReceiver::Loaded() {
  TCustomZVReceiver::Loaded();
  if (FActive) SetActive(true);
}

void TZVCamReceiver::StartSession() {
  if (FSession) return;
  FState = zvmsConnecting;
  FSession = std::make_unique<TZVReceiverSession>(*this, ++FSessionKey);
  if (IsPulling()) return FSession->SetChannels(ReceiveMediaTypes());
  if (!FSession->Listen()) return;
  FState = zvmsConnect;
  DoPostMessage(WM_ZV_CONNECTING, 0, 0);
  DoPostMessage(WM_ZV_CONNECTED, 0, 0);
  FSession->StartListener();
}

void TZVCamReceiver::StopSession() {
  // Events may run while its threads are waited for, and must find no session.
  const std::unique_ptr<TZVReceiverSession> session = std::move(FSession);
  if (!session) return;
  // The last channel to close ends a pulled session.
  if (FState != zvmsDisconnect)
    FState = session->HasChannels() ? zvmsDisconnecting : zvmsDisconnect;
}

void TZVCamReceiver::Restart() {
  if (!FActive) return;
  SetActive(false);
  SetActive(true);
}

TZVSessionKey TZVCamReceiver::GetSessionKey() const {
  return FActive && FState == zvmsConnect ? FSessionKey.load() : 0;
}

// --- Messages

void TZVCamReceiver::RegisterMessageHandlers() {
  const auto relay = [this](int id, const TZVSocketEvent& event,
                            void (TZVCamReceiver::*then)() = nullptr) {
    ZVMessages().RegisterObjectHandler(this, id, [this, &event, then](TMessage& message) {
      if (IsDestroying()) return;
      event(this, GetSessionKey(), ConvertToMediaTypes(message.WParam), message.LParam);
      if (then) (this->*then)();
    });
  };
  relay(WM_ZV_CONNECTING, OnConnecting);
  relay(WM_ZV_CONNECTED, OnConnected, &TZVCamReceiver::Connected);
  relay(WM_ZV_DISCONNECT, OnDisconnect);
  relay(WM_ZV_CONNECT_ERROR, OnConnectError);
  relay(WM_ZV_OPEN_CHANNEL_CONNECTION, OnOpenChannel);
  relay(WM_ZV_CLOSE_CHANNEL_CONNECTION, OnCloseChannel, &TZVCamReceiver::ChannelClosed);
  ZVMessages().RegisterObjectHandler(this, WM_ZV_DEBUG, [this](TMessage& message) {
    const auto* text = std::any_cast<std::string>(&message.Payload);
    if (!IsDestroying()) DebugDataRead()(this, message.WParam, text ? *text : "");
  });
}

void TZVCamReceiver::Connected() {
  if (!IsPulling() || !FSession || FState == zvmsConnect) return;
  if (GetOpenChannelCount() != GetMaxChannelCount()) return;
  FState = zvmsConnect;
  OnSessionConnected(this, GetSessionKey());
}

void TZVCamReceiver::ChannelClosed() {
  if (FSession && !FSession->HasEnded()) return Connected();
  if (GetOpenChannelCount() > 0 || FState == zvmsDisconnect) return;
  FState = zvmsDisconnect;
  OnSessionDisconnected(this, FSessionKey);
}

void TZVCamReceiver::DoPostMessage(int message, uintptr_t wParam, intptr_t lParam) {
  ZVMessages().PostObjectMessage(this, message, wParam, lParam);
}

void TZVCamReceiver::PostCall(std::function<void()> call) {
  ZVMessages().PostCall(this, [this, call = std::move(call)] {
    if (!IsDestroying()) call();
  });
}

// --- Properties

void TZVCamReceiver::SetTCPConnectionType(TZVTCPConnectionType value) {
  if (std::exchange(FTCPConnectionType, value) != value) Restart();
}

void TZVCamReceiver::SetPort(uint16_t value) {
  if (std::exchange(FPort, value) != value) Restart();
}

void TZVCamReceiver::SetProtocol(TZVProtocol value) {
  const bool isChanged = std::exchange(FProtocol, value) != value;
  SetBufferSize(FBufferSize);
  if (isChanged) Restart();
}

void TZVCamReceiver::SetGUIDMy(std::string value) {
  const bool isChanged = !SameText(FGUIDMy, value);
  FGUIDMy = std::move(value);
  if (isChanged) Restart();
}

void TZVCamReceiver::SetBufferSize(uint32_t value) {
  FBufferSize = FProtocol == zvpUDP ? std::min(value, kMaxDatagramSize) : value;
}

void TZVCamReceiver::SetReceiveMediaTypes(TZVMediaTypes value) {
  FReceiveMediaTypes.Set(value);
  if (FSession && IsPulling()) FSession->SetChannels(value);
}

int TZVCamReceiver::GetMaxChannelCount() const {
  return IsPulling() ? ReceiveMediaTypes().Count() : 1;
}

int TZVCamReceiver::GetOpenChannelCount() const {
  if (!FSession) return 0;
  return IsPulling() ? FSession->OpenChannelCount() : 1;
}

TZVMediaTypes TZVCamReceiver::LastMediaType() const {
  for (const TZVMediaType type : {zvmtFileData, zvmtCmdData, zvmtUserData, zvmtAudio, zvmtVideo}) {
    if (IsPulling() && ReceiveMediaTypes().Contains(type)) return {type};
  }
  return {};
}

void TZVCamReceiver::SetConnectionProperties(const TZVConnectionProperties& value) {
  FConnectionProperties.Assign(value);
}

bool TZVCamReceiver::AddSender(TZVMediaType mediaType, const std::string& guidFrom) {
  const TGUID guid = StringToGUIDA(guidFrom);
  bool isListed = false;
  for (const auto& entry : FSenders) {
    if (!entry->Matches(guid)) continue;
    isListed = true;
    if (!entry->SendersOf(mediaType).AddGUID(guidFrom)) break;
  }
  return isListed;
}

bool TZVCamReceiver::RemoveSender(TZVMediaType mediaType, const std::string& guidFrom) {
  const TGUID guid = StringToGUIDA(guidFrom);
  bool isRemoved = false;
  for (const auto& entry : FSenders) {
    TZVSenderCollection& listed = entry->SendersOf(mediaType);
    const auto found = std::ranges::find(listed, guid, &TZVSenderItem::nGUIDFrom);
    if (!entry->Matches(guid) || found == listed.end()) continue;
    listed.Delete(static_cast<int>(found - listed.begin()));
    isRemoved = true;
  }
  return isRemoved;
}

void TZVCamReceiver::SetVideoLatency(uint16_t value) {
  FVideoLatency = value;
  if (FSession) FSession->Reschedule();
}

void TZVCamReceiver::SetMotionDetectorProperties(const TZVMultiMotionDetectorProperties& value) {
  FMotionProperties.Assign(value);
}

double TZVCamReceiver::GetFPS() {
  return FFPS.With([](TZVFPS& counter) { return ZVRecalcFPS(0, counter); });
}

void TZVCamReceiver::StopVideo(const std::string& guid) {
  CamViews().Notify([&](IVideoViewer& view) {
    const std::string filter = view.GUIDFilter();
    if (filter.empty() || SameText(filter, guid)) view.ClearLastFrame(true);
  });
}

bool TZVCamReceiver::UseDumpMemory() const { return FDump->Enabled(); }
void TZVCamReceiver::SetUseDumpMemory(bool value) { FDump->SetEnabled(value); }
void TZVCamReceiver::SaveDump(const std::string& fileName) const { FDump->SaveToFile(fileName); }
void TZVCamReceiver::ClearDump() { FDump->Clear(); }

}  // namespace vidpack
