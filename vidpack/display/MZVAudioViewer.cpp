#include <vidpack/display/MZVAudioViewer.h>
#include <vidpack/foundation/MZVUtils.h>
#include <vidpack/platform/MainThread.h>
#include <vidpack/platform/Timer.h>

namespace vidpack {
namespace {

constexpr int kDecayTickMs = 500;
constexpr int64_t kDecayAfterMs = 1000;

}  // namespace

struct TZVAudioViewer::TCore {
  explicit TCore(TZVAudioViewer& viewer) : Viewer(viewer) {}

  void DropOtherLinks(const void* kept);
  void Decay();

  TZVAudioViewer& Viewer;
  TZVAudioSource* AudioSource = nullptr;
  TCustomZVReceiver* ReceiverSource = nullptr;
  TCustomZVAudioOutput* AudioOutput = nullptr;
  std::string GUIDFrom;
  TGUID StreamGUID;  // GUIDFrom, parsed
  std::atomic<int> IndexFrom = 0;
  TZVMicrophoneOrientation Orientation = zvmpoVertical;
  std::unique_ptr<TTimer> Timer;
  std::atomic<int> LockCounter = 0;  // producers read it through IsUpdateLocked
  std::atomic<bool> FullScreen = false;
};

TZVAudioSource* TZVAudioViewer::AudioSource() const { return FCore->AudioSource; }
TCustomZVReceiver* TZVAudioViewer::ReceiverSource() const { return FCore->ReceiverSource; }
TCustomZVAudioOutput* TZVAudioViewer::AudioOutput() const { return FCore->AudioOutput; }
const std::string& TZVAudioViewer::GUIDFrom() const { return FCore->GUIDFrom; }
int TZVAudioViewer::IndexFrom() const { return FCore->IndexFrom; }
void TZVAudioViewer::SetIndexFrom(int value) { FCore->IndexFrom = value; }
TZVMicrophoneOrientation TZVAudioViewer::Orientation() const { return FCore->Orientation; }
void TZVAudioViewer::SetOrientation(TZVMicrophoneOrientation value) { FCore->Orientation = value; }
bool TZVAudioViewer::FullScreen() const { return FCore->FullScreen; }
bool TZVAudioViewer::IsFullScreen() const { return FCore->FullScreen; }
void TZVAudioViewer::LockUpdates() { ++FCore->LockCounter; }
bool TZVAudioViewer::IsUpdateLocked() const { return FCore->LockCounter > 0; }

TZVAudioViewer::TZVAudioViewer(TComponent* owner)
    : TControl(owner), FCore(std::make_unique<TCore>(*this)) {
  if (!IsDesigning())
    FCore->Timer = std::make_unique<TTimer>(kDecayTickMs, [this](TObject*) { FCore->Decay(); });
}

TZVAudioViewer::~TZVAudioViewer() {
  BeginDestroy();
  LockUpdates();
  FCore->Timer.reset();
  SetAudioSource(nullptr);
  SetReceiverSource(nullptr);
  SetAudioOutput(nullptr);
}

void TZVAudioViewer::TCore::DropOtherLinks(const void* kept) {
  if (kept != &AudioSource) Viewer.SetAudioSource(nullptr);
  if (kept != &ReceiverSource) Viewer.SetReceiverSource(nullptr);
  if (kept != &AudioOutput) Viewer.SetAudioOutput(nullptr);
}

void TZVAudioViewer::SetAudioSource(TZVAudioSource* value) {
  AssertMainThread();
  if (value == FCore->AudioSource) return;
  if (value) FCore->DropOtherLinks(&FCore->AudioSource);
  if (FCore->AudioSource) FCore->AudioSource->UnRegisterAudioViewer(this);
  Relink(FCore->AudioSource, value);
  if (value) value->RegisterAudioViewer(this);
}

void TZVAudioViewer::SetAudioOutput(TCustomZVAudioOutput* value) {
  AssertMainThread();
  if (value == FCore->AudioOutput) return;
  if (value) FCore->DropOtherLinks(&FCore->AudioOutput);
  if (FCore->AudioOutput) FCore->AudioOutput->UnRegisterAudioViewer(this);
  Relink(FCore->AudioOutput, value);
  if (value) value->RegisterAudioViewer(this);
}

void TZVAudioViewer::SetReceiverSource(TCustomZVReceiver* value) {
  AssertMainThread();
  if (value == FCore->ReceiverSource) return;
  if (value) FCore->DropOtherLinks(&FCore->ReceiverSource);
  if (FCore->Timer) FCore->Timer->SetEnabled(false);
  if (FCore->ReceiverSource) FCore->ReceiverSource->UnRegisterAudioViewer(this);
  Relink(FCore->ReceiverSource, value);
  if (!value) return;
  value->RegisterAudioViewer(this);
  if (FCore->Timer) FCore->Timer->Restart();
}

void TZVAudioViewer::Notification(TComponent* component) {
  TControl::Notification(component);
  if (component == FCore->AudioSource) SetAudioSource(nullptr);
  if (component == FCore->ReceiverSource) SetReceiverSource(nullptr);
  if (component == FCore->AudioOutput) SetAudioOutput(nullptr);
}

void TZVAudioViewer::SetGUIDFrom(const std::string& value) {
  FCore->StreamGUID = StringToGUIDA(value);
  FCore->GUIDFrom = value;
}

bool TZVAudioViewer::ShowsStream(const TGUID& guidFrom, uint16_t audioIndex) const {
  return FCore->StreamGUID == guidFrom && FCore->IndexFrom == audioIndex;
}

void TZVAudioViewer::SetFullScreen(bool value) {
  if (value == FCore->FullScreen) return;
  FCore->FullScreen = value;
  if (value) RepaintControl();
}

void TZVAudioViewer::ModifyFullScreen(bool value) {
  if (value == FCore->FullScreen) return;
  FCore->FullScreen = value;
  RepaintControl();
}

void TZVAudioViewer::UnlockUpdates(bool allowRedraw) {
  if (FCore->LockCounter == 0) return;
  if (--FCore->LockCounter == 0 && allowRedraw) RepaintControl();
}

void TZVAudioViewer::RepaintControl() {
  if (IsUpdateLocked() || IsDestroying()) return;
  OnRepainting(this);
  if (!IsMultiView) Invalidate();
}

int64_t TZVAudioViewer::GetTimeOfLastData() const { return ZVMGetTickCount(); }

void TZVAudioViewer::TCore::Decay() {
  if (ZVMGetTickCount() - Viewer.GetTimeOfLastData() > kDecayAfterMs && Viewer.GetLevel() != 0) {
    Viewer.SetLevel(0);
    Viewer.RepaintControl();
  }
}

void TZVAudioViewer::Paint() {
  TControl::Paint();
  if (IsMultiView || IsUpdateLocked()) return;
  if (!CustomDraw(Canvas())) Draw(Canvas(), 0, 0);
}

}  // namespace vidpack
