// The full-screen window: a copy of the view, registered with the same source, in a borderless
// window above all others. Closing it in any way gives the view the copy's newest picture back.
#include <vidpack/display/MZVCamView.h>
#include <vidpack/display/internal/MZVCamViewCore.h>
#include <vidpack/platform/internal/FullScreenWindow.h>

namespace vidpack {

void TZVCamView::DownButtonFullScreen() {
  if (IsMultiView) return;
  if (FCore->FormSingleView) {
    // This may run inside a handler of the copy, which must outlive it.
    FCore->FormSingleView->Close(true);
    return;
  }
  FCore->FullScreen = true;
  auto copy = std::make_unique<TZVCamView>();
  copy->FCore->FullScreen = false;
  copy->SetBounds(0, 0, Width(), Height());
  copy->SetRenderMode(FRenderMode);
  copy->Assign(*this);
  copy->FCore->FullScreenOwner = this;
  TZVCamView* shown = copy.get();
  FCore->FormSingleView =
      TFullScreenWindow::Open(*this, std::move(copy), [this] { HookFormSingleViewClose(); });
  shown->FCore->FormSingleView = FCore->FormSingleView;
  shown->AssignLastFrame(this);
  FCore->FullScreenView = shown;
  FCore->FullScreenShown = true;
  OnFullScreen(this, true);
  shown->SetFocus();
}

void TZVCamView::HookFormSingleViewClose() {
  if (TZVCamView* copy = FCore->FullScreenView) {
    AssignLastFrame(copy);
    copy->SetVideoSource(nullptr);
  }
  FCore->FullScreenShown = false;
  FCore->FormSingleView = nullptr;
  FCore->FullScreen = false;
  FCore->FullScreenView = nullptr;
  OnFullScreen(this, false);
  RepaintControl();
}

void TZVCamView::SetFullScreen(bool value) {
  if (value == FCore->FullScreen) return;
  DownButtonFullScreen();
  RepaintControl();
}

void TZVCamView::ModifyFullScreen(bool value) {
  if (std::exchange(FCore->FullScreen, value) != value) RepaintControl();
}

}  // namespace vidpack
