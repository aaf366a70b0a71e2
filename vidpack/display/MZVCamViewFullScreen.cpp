// The full-screen window: a copy of the view, registered with the same source, in a borderless
// window above all others. Closing it in any way gives the view the copy's newest picture back.
#include <vidpack/display/MZVCamView.h>
#include <vidpack/platform/internal/FullScreenWindow.h>

namespace vidpack {

void TZVCamView::DownButtonFullScreen() {
  if (IsMultiView) return;
  if (FFormSingleView) {
    // This may run inside a handler of the copy, which must outlive it.
    FFormSingleView->Close(true);
    return;
  }
  FFullScreen = true;
  auto copy = std::make_unique<TZVCamView>();
  copy->FFullScreen = false;
  copy->SetBounds(0, 0, Width(), Height());
  copy->SetRenderMode(FRenderMode);
  copy->Assign(*this);
  copy->FFullScreenOwner = this;
  TZVCamView* shown = copy.get();
  FFormSingleView =
      TFullScreenWindow::Open(*this, std::move(copy), [this] { HookFormSingleViewClose(); });
  shown->FFormSingleView = FFormSingleView;
  shown->AssignLastFrame(this);
  FFullScreenView = shown;
  FFullScreenShown = true;
  OnFullScreen(this, true);
  shown->SetFocus();
}

void TZVCamView::HookFormSingleViewClose() {
  if (TZVCamView* copy = FFullScreenView) {
    AssignLastFrame(copy);
    copy->SetVideoSource(nullptr);
  }
  FFullScreenShown = false;
  FFormSingleView = nullptr;
  FFullScreen = false;
  FFullScreenView = nullptr;
  OnFullScreen(this, false);
  RepaintControl();
}

void TZVCamView::SetFullScreen(bool value) {
  if (value == FFullScreen) return;
  DownButtonFullScreen();
  RepaintControl();
}

void TZVCamView::ModifyFullScreen(bool value) {
  if (std::exchange(FFullScreen, value) != value) RepaintControl();
}

}  // namespace vidpack
