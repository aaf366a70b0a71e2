#include <vidpack/display/MZVAudioViewer.h>
#include <vidpack/foundation/MZVUtils.h>

namespace vidpack {
namespace {

constexpr int kDecayTickMs = 500;
constexpr int64_t kDecayAfterMs = 1000;

}  // namespace

TZVAudioViewer::TZVAudioViewer(TComponent* owner) : TControl(owner) {
  if (!IsDesigning())
    FTimer = std::make_unique<TTimer>(kDecayTickMs, [this](TObject*) { Decay(); });
}

TZVAudioViewer::~TZVAudioViewer() {
  BeginDestroy();
  LockUpdates();
  FTimer.reset();
  SetAudioSource(nullptr);
  SetReceiverSource(nullptr);
  SetAudioOutput(nullptr);
}

void TZVAudioViewer::DropOtherLinks(const void* kept) {
  if (kept != &FAudioSource) SetAudioSource(nullptr);
  if (kept != &FReceiverSource) SetReceiverSource(nullptr);
  if (kept != &FAudioOutput) SetAudioOutput(nullptr);
}

void TZVAudioViewer::SetAudioSource(TZVAudioSource* value) {
  if (value == FAudioSource) return;
  if (value) DropOtherLinks(&FAudioSource);
  if (FAudioSource) FAudioSource->UnRegisterAudioViewer(this);
  Relink(FAudioSource, value);
  if (value) value->RegisterAudioViewer(this);
}

void TZVAudioViewer::SetAudioOutput(TCustomZVAudioOutput* value) {
  if (value == FAudioOutput) return;
  if (value) DropOtherLinks(&FAudioOutput);
  if (FAudioOutput) FAudioOutput->UnRegisterAudioViewer(this);
  Relink(FAudioOutput, value);
  if (value) value->RegisterAudioViewer(this);
}

void TZVAudioViewer::SetReceiverSource(TCustomZVReceiver* value) {
  if (value == FReceiverSource) return;
  if (value) DropOtherLinks(&FReceiverSource);
  if (FTimer) FTimer->SetEnabled(false);
  if (FReceiverSource) FReceiverSource->UnRegisterAudioViewer(this);
  Relink(FReceiverSource, value);
  if (!value) return;
  value->RegisterAudioViewer(this);
  if (FTimer) FTimer->Restart();
}

void TZVAudioViewer::Notification(TComponent* component) {
  TControl::Notification(component);
  if (component == FAudioSource) SetAudioSource(nullptr);
  if (component == FReceiverSource) SetReceiverSource(nullptr);
  if (component == FAudioOutput) SetAudioOutput(nullptr);
}

void TZVAudioViewer::SetGUIDFrom(const std::string& value) {
  nGUID = StringToGUIDA(value);
  FGUIDFrom = value;
}

bool TZVAudioViewer::ShowsStream(const TGUID& guidFrom, uint16_t audioIndex) const {
  return nGUID == guidFrom && FIndexFrom == audioIndex;
}

void TZVAudioViewer::SetFullScreen(bool value) {
  if (value == FFullScreen) return;
  FFullScreen = value;
  if (value) RepaintControl();
}

void TZVAudioViewer::ModifyFullScreen(bool value) {
  if (value == FFullScreen) return;
  FFullScreen = value;
  RepaintControl();
}

void TZVAudioViewer::UnlockUpdates(bool allowRedraw) {
  if (FLockCounter == 0) return;
  if (--FLockCounter == 0 && allowRedraw) RepaintControl();
}

void TZVAudioViewer::RepaintControl() {
  if (IsUpdateLocked() || IsDestroying()) return;
  OnRepainting(this);
  if (!IsMultiView) Invalidate();
}

int64_t TZVAudioViewer::GetTimeOfLastData() const { return ZVMGetTickCount(); }

void TZVAudioViewer::Decay() {
  if (ZVMGetTickCount() - GetTimeOfLastData() > kDecayAfterMs && GetLevel() != 0) {
    SetLevel(0);
    RepaintControl();
  }
}

void TZVAudioViewer::Paint() {
  TControl::Paint();
  if (IsMultiView || IsUpdateLocked()) return;
  if (!CustomDraw(Canvas())) Draw(Canvas(), 0, 0);
}

}  // namespace vidpack
