// The full-screen window: a copy of the view, registered with the same source, in a borderless
// window above all others. Closing it in any way gives the view the copy's newest picture back.
#include <vidpack/display/MZVCamView.h>
#include <vidpack/display/internal/MZVCamViewCore.h>
#include <vidpack/platform/MainThread.h>
#include <vidpack/platform/internal/FullScreenWindow.h>

namespace vidpack {

void TZVCamView::TCore::DownButtonFullScreen() {
  if (View.IsMultiView) return;
  if (FormSingleView) {
    // This may run inside a handler of the copy, which must outlive it.
    FormSingleView->Close(true);
    return;
  }
  FullScreen = true;
  auto copy = std::make_unique<TZVCamView>();
  copy->FCore->FullScreen = false;
  copy->SetBounds(0, 0, View.Width(), View.Height());
  copy->SetRenderMode(RenderMode);
  copy->Assign(View);
  copy->FCore->FullScreenOwner = &View;
  TZVCamView* shown = copy.get();
  FormSingleView =
      TFullScreenWindow::Open(View, std::move(copy), [this] { HookFormSingleViewClose(); });
  shown->FCore->FormSingleView = FormSingleView;
  shown->AssignLastFrame(&View);
  FullScreenView = shown;
  FullScreenShown = true;
  View.OnFullScreen(&View, true);
  shown->SetFocus();
}

void TZVCamView::TCore::HookFormSingleViewClose() {
  if (TZVCamView* copy = FullScreenView) {
    View.AssignLastFrame(copy);
    copy->SetVideoSource(nullptr);
  }
  FullScreenShown = false;
  FormSingleView = nullptr;
  FullScreen = false;
  FullScreenView = nullptr;
  View.OnFullScreen(&View, false);
  View.RepaintControl();
}

void TZVCamView::SetFullScreen(bool value) {
  AssertMainThread();
  if (value == FCore->FullScreen) return;
  FCore->DownButtonFullScreen();
  RepaintControl();
}

void TZVCamView::ModifyFullScreen(bool value) {
  AssertMainThread();
  if (std::exchange(FCore->FullScreen, value) != value) RepaintControl();
}

}  // namespace vidpack
