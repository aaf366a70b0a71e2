#include <vidpack/foundation/MZVUtils.h>
#include <vidpack/platform/MainThread.h>
#include <vidpack/streaming/MZVReceiver.h>
#include <vidpack/streaming/internal/MZVReceiverCore.h>
#include <vidpack/streaming/internal/MZVReceiverSession.h>

namespace vidpack {

TZVCamReceiver::TZVCamReceiver(TComponent* owner)
    : TCustomZVReceiver(owner), FCore(std::make_unique<TZVReceiverCore>(*this, CustomCore())) {}

TZVCamReceiver::~TZVCamReceiver() {
  BeginDestroy();
  ZVMessages().UnRegister2(this);
}

// --- The public calls

bool TZVCamReceiver::Active() const { return FCore->Active; }
void TZVCamReceiver::SetActive(bool value) {
  AssertMainThread();
  FCore->SetActive(value);
}
void TZVCamReceiver::Restart() {
  AssertMainThread();
  FCore->Restart();
}
void TZVCamReceiver::Abort() { FCore->SetActive(false); }
void TZVCamReceiver::StopThreads() { FCore->SetActive(false); }
TZVMState TZVCamReceiver::State() const { return FCore->State; }
TZVSessionKey TZVCamReceiver::GetSessionKey() const { return FCore->GetSessionKey(); }

TZVTCPConnectionType TZVCamReceiver::TCPConnectionType() const { return FCore->TCPConnectionType; }
void TZVCamReceiver::SetTCPConnectionType(TZVTCPConnectionType value) {
  if (std::exchange(FCore->TCPConnectionType, value) != value) Restart();
}
uint16_t TZVCamReceiver::Port() const { return FCore->Port; }
void TZVCamReceiver::SetPort(uint16_t value) {
  if (std::exchange(FCore->Port, value) != value) Restart();
}
TZVProtocol TZVCamReceiver::Protocol() const { return FCore->Protocol; }
void TZVCamReceiver::SetProtocol(TZVProtocol value) {
  const bool isChanged = std::exchange(FCore->Protocol, value) != value;
  SetBufferSize(FCore->BufferSize);
  if (isChanged) Restart();
}
const std::string& TZVCamReceiver::GUIDMy() const { return FCore->GUIDMy; }
void TZVCamReceiver::SetGUIDMy(std::string value) {
  const bool isChanged = !SameText(FCore->GUIDMy, value);
  FCore->GUIDMy = std::move(value);
  if (isChanged) Restart();
}

uint32_t TZVCamReceiver::BufferSize() const { return FCore->BufferSize; }
void TZVCamReceiver::SetBufferSize(uint32_t value) {
  FCore->BufferSize = FCore->Protocol == zvpUDP ? std::min(value, kMaxDatagramSize) : value;
}
int TZVCamReceiver::RetryCount() const { return FCore->RetryCount; }
void TZVCamReceiver::SetRetryCount(int value) { FCore->RetryCount = value; }
TZVMediaTypes TZVCamReceiver::ReceiveMediaTypes() const { return FCore->ReceiveMediaTypes.Get(); }
void TZVCamReceiver::SetReceiveMediaTypes(TZVMediaTypes value) {
  FCore->ReceiveMediaTypes.Set(value);
  if (FCore->Session && FCore->IsPulling()) FCore->Session->SetChannels(value);
}

int TZVCamReceiver::GetMaxChannelCount() const {
  return FCore->IsPulling() ? ReceiveMediaTypes().Count() : 1;
}

int TZVCamReceiver::GetOpenChannelCount() const {
  if (!FCore->Session) return 0;
  return FCore->IsPulling() ? FCore->Session->OpenChannelCount() : 1;
}

TZVMediaTypes TZVCamReceiver::LastMediaType() const {
  for (const TZVMediaType type : {zvmtFileData, zvmtCmdData, zvmtUserData, zvmtAudio, zvmtVideo}) {
    if (FCore->IsPulling() && ReceiveMediaTypes().Contains(type)) return {type};
  }
  return {};
}

TZVConnectionProperties& TZVCamReceiver::ConnectionProperties() {
  return FCore->ConnectionProperties;
}
void TZVCamReceiver::SetConnectionProperties(const TZVConnectionProperties& value) {
  FCore->ConnectionProperties.Assign(value);
}
TZVProxyProperty& TZVCamReceiver::ProxyProperty() { return FCore->ProxyProperty; }
void TZVCamReceiver::SetProxyProperty(const TZVProxyProperty& value) {
  FCore->ProxyProperty.Assign(value);
}
TZVSenderCollectionEx& TZVCamReceiver::Senders() { return FCore->Senders; }
void TZVCamReceiver::SetSenders(const TZVSenderCollectionEx& value) {
  FCore->Senders.Assign(value);
}

bool TZVCamReceiver::AddSender(TZVMediaType mediaType, const std::string& guidFrom) {
  const TGUID guid = StringToGUIDA(guidFrom);
  bool isListed = false;
  for (const auto& entry : FCore->Senders) {
    if (!entry->Matches(guid)) continue;
    isListed = true;
    if (!entry->SendersOf(mediaType).AddGUID(guidFrom)) break;
  }
  return isListed;
}

bool TZVCamReceiver::RemoveSender(TZVMediaType mediaType, const std::string& guidFrom) {
  const TGUID guid = StringToGUIDA(guidFrom);
  bool isRemoved = false;
  for (const auto& entry : FCore->Senders) {
    TZVSenderCollection& listed = entry->SendersOf(mediaType);
    const auto found = std::ranges::find(listed, guid, &TZVSenderItem::nGUIDFrom);
    if (!entry->Matches(guid) || found == listed.end()) continue;
    listed.Delete(static_cast<int>(found - listed.begin()));
    isRemoved = true;
  }
  return isRemoved;
}

uint16_t TZVCamReceiver::VideoLatency() const { return FCore->VideoLatency; }
void TZVCamReceiver::SetVideoLatency(uint16_t value) {
  FCore->VideoLatency = value;
  if (FCore->Session) FCore->Session->Reschedule();
}
bool TZVCamReceiver::SmoothImage() const { return FCore->SmoothImage; }
void TZVCamReceiver::SetSmoothImage(bool value) { FCore->SmoothImage = value; }
bool TZVCamReceiver::IgnoreCorruptedFrames() const { return FCore->IgnoreCorruptedFrames; }
void TZVCamReceiver::SetIgnoreCorruptedFrames(bool value) { FCore->IgnoreCorruptedFrames = value; }
TColor TZVCamReceiver::Color() const { return FCore->Color; }
void TZVCamReceiver::SetColor(TColor value) { FCore->Color = value; }
TZVJpegIntegrity TZVCamReceiver::JpegIntegrity() const { return FCore->JpegIntegrity; }
void TZVCamReceiver::SetJpegIntegrity(TZVJpegIntegrity value) { FCore->JpegIntegrity = value; }
TZVMultiMotionDetectorProperties& TZVCamReceiver::MotionDetectorProperties() {
  return FCore->MotionProperties;
}
void TZVCamReceiver::SetMotionDetectorProperties(const TZVMultiMotionDetectorProperties& value) {
  FCore->MotionProperties.Assign(value);
}

double TZVCamReceiver::GetFPS() {
  return FCore->FPS.With([](TZVFPS& counter) { return ZVRecalcFPS(0, counter); });
}

void TZVCamReceiver::StopVideo(const std::string& guid) {
  CamViews().Notify([&](IVideoViewer& view) {
    const std::string filter = view.GUIDFilter();
    if (filter.empty() || SameText(filter, guid)) view.ClearLastFrame(true);
  });
}

bool TZVCamReceiver::SynchonizedReceiveUserData() const {
  return FCore->SynchonizedReceiveUserData;
}
void TZVCamReceiver::SetSynchonizedReceiveUserData(bool value) {
  FCore->SynchonizedReceiveUserData = value;
}
bool TZVCamReceiver::FilterSystemCmd() const { return FCore->FilterSystemCmd; }
void TZVCamReceiver::SetFilterSystemCmd(bool value) { FCore->FilterSystemCmd = value; }

bool TZVCamReceiver::UseDumpMemory() const { return FCore->Dump.Enabled(); }
void TZVCamReceiver::SetUseDumpMemory(bool value) { FCore->Dump.SetEnabled(value); }
void TZVCamReceiver::SaveDump(const std::string& fileName) const {
  FCore->Dump.SaveToFile(fileName);
}
void TZVCamReceiver::ClearDump() { FCore->Dump.Clear(); }

void TZVCamReceiver::DoPostMessage(int message, uintptr_t wParam, intptr_t lParam) {
  ZVMessages().PostMessage2(this, message, wParam, lParam);
}

void TZVCamReceiver::Loaded() {
  TCustomZVReceiver::Loaded();
  if (FCore->Active) SetActive(true);
}

// --- Activation

TZVReceiverCore::TZVReceiverCore(TZVCamReceiver& receiver, TZVCustomReceiverCore& sound)
    : Receiver(receiver), Sound(sound), ProxyProperty(receiver), MotionProperties(&receiver) {
  if (!receiver.IsDesigning()) RegisterMessageHandlers();
}

TZVReceiverCore::~TZVReceiverCore() = default;

void TZVReceiverCore::SetActive(bool value) {
  if (value) StringToGUIDA(GUIDMy);  // throws before anything has changed
  Active = value;
  if (Receiver.IsLoading() || Receiver.IsDesigning()) return;
  value ? StartSession() : StopSession();
}

void TZVReceiverCore::StartSession() {
  if (Session) return;
  State = zvmsConnecting;
  Session = std::make_unique<TZVReceiverSession>(*this, ++SessionKey);
  if (IsPulling()) return Session->SetChannels(Receiver.ReceiveMediaTypes());
  if (!Session->Listen()) {
    // The port is taken, or not ours to take: the receiver is off again, and says so.
    Session.reset();
    Active = false;
    State = zvmsDisconnect;
    return Receiver.DoPostMessage(WM_ZV_CONNECT_ERROR, 0, 0);
  }
  State = zvmsConnect;
  Receiver.DoPostMessage(WM_ZV_CONNECTING, 0, 0);
  Receiver.DoPostMessage(WM_ZV_CONNECTED, 0, 0);
  Session->StartListener();
}

void TZVReceiverCore::StopSession() {
  // Events may run while its threads are waited for, and must find no session.
  const std::unique_ptr<TZVReceiverSession> session = std::move(Session);
  if (!session) return;
  // The last channel to close ends a pulled session.
  if (State != zvmsDisconnect) State = session->HasChannels() ? zvmsDisconnecting : zvmsDisconnect;
}

void TZVReceiverCore::Restart() {
  if (!Active) return;
  SetActive(false);
  SetActive(true);
}

TZVSessionKey TZVReceiverCore::GetSessionKey() const {
  return Active && State == zvmsConnect ? SessionKey.load() : 0;
}

// --- Messages

void TZVReceiverCore::RegisterMessageHandlers() {
  TZVCamReceiver* const receiver = &Receiver;
  const auto relay = [this, receiver](int id, const TZVSocketEvent& event,
                                      void (TZVReceiverCore::*then)() = nullptr) {
    ZVMessages().RegisterMessageHandler2(
        receiver, id, [this, receiver, &event, then](TMessage& message) {
          if (receiver->IsDestroying()) return;
          event(receiver, GetSessionKey(), ConvertToMediaTypes(message.WParam), message.LParam);
          if (then) (this->*then)();
        });
  };
  relay(WM_ZV_CONNECTING, Receiver.OnConnecting);
  relay(WM_ZV_CONNECTED, Receiver.OnConnected, &TZVReceiverCore::Connected);
  relay(WM_ZV_DISCONNECT, Receiver.OnDisconnect);
  relay(WM_ZV_CONNECT_ERROR, Receiver.OnConnectError);
  relay(WM_ZV_OPEN_CHANNEL_CONNECTION, Receiver.OnOpenChannel);
  relay(WM_ZV_CLOSE_CHANNEL_CONNECTION, Receiver.OnCloseChannel, &TZVReceiverCore::ChannelClosed);
  ZVMessages().RegisterMessageHandler2(receiver, WM_ZV_DEBUG, [receiver](TMessage& message) {
    const auto* text = std::any_cast<std::string>(&message.Payload);
    if (!receiver->IsDestroying())
      receiver->DebugDataRead()(receiver, message.WParam, text ? *text : "");
  });
}

void TZVReceiverCore::Connected() {
  if (!IsPulling() || !Session || State == zvmsConnect) return;
  if (Receiver.GetOpenChannelCount() != Receiver.GetMaxChannelCount()) return;
  State = zvmsConnect;
  Receiver.OnSessionConnected(&Receiver, GetSessionKey());
}

void TZVReceiverCore::ChannelClosed() {
  if (Session && !Session->HasEnded()) return Connected();
  if (Receiver.GetOpenChannelCount() > 0 || State == zvmsDisconnect) return;
  State = zvmsDisconnect;
  Receiver.OnSessionDisconnected(&Receiver, SessionKey);
}

void TZVReceiverCore::PostCall(std::function<void()> call) {
  ZVMessages().PostCall(&Receiver, [&receiver = Receiver, call = std::move(call)] {
    if (!receiver.IsDestroying()) call();
  });
}

void TZVReceiverCore::CountDecodedFrame() {
  FPS.With([](TZVFPS& counter) { ZVRecalcFPS(1, counter); });
}

}  // namespace vidpack
