#include <vidpack/camera/MZVCamera.h>
#include <vidpack/display/MZVCamView.h>
#include <vidpack/display/internal/MZVCamViewCore.h>
#include <vidpack/foundation/MZVCoreCanvas.h>
#include <vidpack/foundation/MZVMessages.h>
#include <vidpack/foundation/MZVUtils.h>
#include <vidpack/platform/Screen.h>
#include <vidpack/platform/internal/FullScreenWindow.h>
#include <vidpack/platform/internal/Math.h>
#include <vidpack/platform/internal/ScopeExit.h>

namespace vidpack {
namespace {

// The largest power of two not above `side`, from 2 to 1024.
int GetPowerOfTwoSize(int side) {
  int size = 2;
  while (size * 2 <= side && size < 1024) size *= 2;
  return size;
}

}  // namespace

int ScreenBPP() {
  static const int bitsPerPixel = TScreen().BitsPerPixel();
  return bitsPerPixel;
}

TZVCamView::TZVCamView(TComponent* owner) : TControl(owner), FCore(std::make_unique<TCore>()) {
  LockUpdates();
  SetColor(0xE7BE9F);
  SetTabStop(true);
  SetDoubleBuffered(true);
  FLooks.CaptionFont.Height = MulDiv(FLooks.CaptionFont.Height, CurrentPPI(), 96);
  ZVInitFPS(FCore->FPS);
  FCore->TimerWaitForVideoFrame.OnTimer = [this](TObject*) { TimerWaitForVideoFrame(); };
  FCore->TimerWaitForVideoFrameForAnimation.OnTimer = [this](TObject*) {
    TimerWaitVideoFrameForAnimation();
  };
  FCore->TimerWaitAnimation.OnTimer = [this](TObject*) { ViewerWaitAnimationTimer(); };
  FCore->TimerFullScreenIcon.OnTimer = [this](TObject*) { TimerFullScreenIcon(); };
  if (auto* parent = dynamic_cast<TControl*>(owner)) SetParent(parent);
  ZVMessages().RegisterObjectHandler(this, WM_ZV_REPAINT_FRAME, [this](TMessage& message) {
    if (message.WParam != 0 || FCurRenderMode != zvmrmSoftware) return RepaintControl();
    RepaintClientArea();
  });
  UnlockUpdates(false);
}

TZVCamView::~TZVCamView() {
  BeginDestroy();
  // The copy goes with its window, which must not outlive the view it points back to.
  if (FCore->FormSingleView && !FCore->FullScreenOwner) FCore->FormSingleView->Close(false);
  LockUpdates();
  SetVideoSource(nullptr);
  ZVMessages().UnRegisterObject(this);
  DisarmVideoLostTimer();
  FCore->HasImage = false;
  FCore->PainterData.reset();
}

// --- State

bool TZVCamView::FullScreen() const { return FCore->FullScreen; }
TZVCamView* TZVCamView::FullScreenView() const { return FCore->FullScreenView; }
bool TZVCamView::GetIsFullScreenViewer() const { return FCore->FormSingleView != nullptr; }
bool TZVCamView::HasImage() const { return FCore->HasImage; }
bool TZVCamView::NewFrame() const { return FCore->NewFrame; }
void TZVCamView::MarkFramePainted() { FCore->IsViewerImage = 0; }
bool TZVCamView::IsVideoPresent() const { return FCore->HasImage || FCore->ImgCount > 0; }
bool TZVCamView::IsWaitAnimationPlaying() const {
  return FCore->IsWaitAnimationPlaying && FCore->AniWaitCounter;
}
bool TZVCamView::IsCameraSearchPanelVisible() const { return FCore->CameraSearchPanelVisible; }
bool TZVCamView::IsFullScreenButtonVisible() const { return FCore->FullScreenButtonVisible; }
TZVMBitmap& TZVCamView::GetLastFrame() { return FCore->LastFrame; }
TZVCriticalSection& TZVCamView::LastFrameLock() { return FCore->LastFrameSection; }
TRect TZVCamView::AbortButtonRect() const { return FCore->AbortButtonRect; }
void TZVCamView::LockUpdates() { ++FCore->LockCounter; }
bool TZVCamView::IsUpdateLocked() const { return FCore->LockCounter > 0; }
void TZVCamView::LockFocus() { FCore->IsCanFocus = false; }
void TZVCamView::UnlockFocus() { FCore->IsCanFocus = true; }
TZVCamViewPainterData* TZVCamView::PainterData() const { return FCore->PainterData.get(); }
const TZVCustomCameraAnimationCounter* TZVCamView::WaitCounter() const {
  return FCore->AniWaitCounter.get();
}
bool TZVCamView::IsFullScreen() const { return FCore->FullScreenShown; }
TZVMoveZones TZVCamView::HeldZones() const { return FCore->Held; }
TZVMoveZones TZVCamView::HoverZones() const { return FCore->Hover; }

void TZVCamView::Assign(const TZVCamView& source) {
  AssignControl(source);
  SetAutoSize(source.AutoSize());
  SetFrameScaleQuality(source.FrameScaleQuality());
  SetAllowEmptyGUID(source.AllowEmptyGUID());
  if (std::exchange(FLooks, source.FLooks) != source.FLooks) Repaint();
  SetVideoSource(source.VideoSource());
  FUseOptimalVideoResolution = source.UseOptimalVideoResolution();
  FCamMoveMode = source.CamMoveMode();
  FViewMode = source.ViewMode();
  FRememberLastFrame = source.RememberLastFrame();
  SetGUIDFrom(source.GUIDFrom());
  FIndexFrom = source.IndexFrom();
  FTitle = source.Title();
  FShowCaption = source.ShowCaption();
  FCaptionHeight = source.CaptionHeight();
  OnChangeFocus = source.OnChangeFocus;
  OnPaint = source.OnPaint;
  OnOwnerDraw = source.OnOwnerDraw;
  OnOwnerCameraSearch = source.OnOwnerCameraSearch;
  OnBeginMove = source.OnBeginMove;
  OnEndMove = source.OnEndMove;
  SetIsInFocus(source.IsInFocus());
}

// --- The source

void TZVCamView::SetVideoSource(TZVVideoSource* value) {
  TZVVideoSource* const old = FVideoSource;
  if (value == old) return;
  if (old) {
    old->UnRegisterCamView(this);
    RemoveFreeNotification(old);
    DisableTimerWaitVideoFrameForAnimation();
    StopWaitAnimation();
  }
  FVideoSource = value;
  if (value) {
    value->RegisterCamView(this);
    FreeNotification(value);
  }
  if (const TZVCamera* camera = GetCamera()) {
    FCore->HasImage = camera->IsVideoPlaying();
    // A view given a camera in the middle of its search shows the search too.
    FCore->CameraSearchPanelVisible = camera->IsSearchCamera() && FLooks.ShowCameraSearch;
    if (FCore->CameraSearchPanelVisible) FCore->TxtCameraSearch = SearchText(*camera);
  } else {
    FCore->HasImage = false;
    FCore->CameraSearchPanelVisible = false;
  }
  ClearLastFrame(true);
  RepaintControl();
}

TZVCamera* TZVCamView::GetCamera() const { return dynamic_cast<TZVCamera*>(FVideoSource.load()); }

void TZVCamView::Notification(TComponent* component) {
  TControl::Notification(component);
  if (component == FVideoSource) SetVideoSource(nullptr);
}

std::string TZVCamView::GUIDFilter() const { return FAllowEmptyGUID ? std::string() : GUIDFrom(); }

void TZVCamView::SetUseOptimalVideoResolution(bool value) {
  FUseOptimalVideoResolution = value;
  ApplyOptimalVideoResolution();
}

void TZVCamView::ApplyOptimalVideoResolution() {
  TZVCamera* camera = GetCamera();
  if (!camera || camera->IsFilePlaying() || IsDesigning() || !FUseOptimalVideoResolution) return;
  const TRect frame = GetFrameRect();
  const TZVVideoResolution resolution =
      TZVVideoSource::GetOptimalVideoResolution(frame.Width(), frame.Height());
  if (resolution != camera->VideoResolution()) camera->SetVideoResolution(resolution);
}

// --- Plain settings that repaint

void TZVCamView::SetViewMode(TZVCamViewMode value) {
  if (FViewMode.exchange(value) != value) RepaintControl();
}

void TZVCamView::SetFrameScaleQuality(TZVMFrameScaleQuality value) {
  FFrameScaleQuality = value;
  if (FCore->PainterData) FCore->PainterData->ChangeQuality(value);
}

void TZVCamView::SetTitle(std::string value) {
  if (FTitle == value) return;
  FTitle = std::move(value);
  Repaint();
}

void TZVCamView::SetCaptionParts(TZVCameraCaptionParts value) {
  if (FLooks.CaptionParts == value) return;
  FLooks.CaptionParts = value;
  Repaint();
}

void TZVCamView::SetShowCaption(bool value) {
  if (FShowCaption.exchange(value) != value) Repaint();
}

void TZVCamView::SetCaptionHeight(int value) {
  if (FCaptionHeight.exchange(value) != value) Repaint();
}

void TZVCamView::SetCaptionColor(TColor value) {
  if (std::exchange(FLooks.CaptionColor, value) != value) RepaintControl();
}

void TZVCamView::SetCaptionFont(const TFont& value) {
  if (FLooks.CaptionFont == value) return;
  FLooks.CaptionFont = value;
  Repaint();
}

void TZVCamView::SetShowFrameRect(bool value) {
  if (std::exchange(FLooks.ShowFrameRect, value) != value) Repaint();
}

void TZVCamView::SetFocusLineColor(TColor value) {
  if (std::exchange(FLooks.FocusLineColor, value) != value) RepaintControl();
}

void TZVCamView::SetHoverLineColor(TColor value) {
  if (std::exchange(FLooks.HoverLineColor, value) != value) RepaintControl();
}

void TZVCamView::SetShowCameraSearch(bool value) {
  if (FLooks.ShowCameraSearch == value) return;
  FLooks.ShowCameraSearch = value;
  if (!value) FCore->CameraSearchPanelVisible = false;
  RepaintControl();
}

void TZVCamView::SetSearchPanelColor(TColor value) {
  if (std::exchange(FLooks.SearchPanelColor, value) != value) RepaintControl();
}

void TZVCamView::SetSearchPanelTextColor(TColor value) {
  if (std::exchange(FLooks.SearchPanelTextColor, value) != value) RepaintControl();
}

void TZVCamView::SetIconStyle(TZVMIconStyle value) {
  if (std::exchange(FLooks.IconStyle, value) != value) RepaintControl();
}

void TZVCamView::SetLanguage(TZVMLanguage value) {
  if (std::exchange(FLooks.Language, value) != value) RepaintControl();
}

void TZVCamView::SetIsInFocus(bool value) {
  if (FIsInFocus == value) return;
  FIsInFocus = value;
  OnChangeFocus(this);
}

// --- Render mode

void TZVCamView::SetRenderMode(TZVMRenderMode value) {
  if (value == FRenderMode) return;
  if (IsDesigning()) {
    FRenderMode = value;
    return;
  }
  {
    const std::lock_guard lock(FCore->LastFrameSection);
    ShowPainterSurface(false);
    FCore->PainterData.reset();
    FCurRenderMode = zvmrmSoftware;
    FCore->PainterAnySize = true;
    FRenderMode = value;
    const bool inForce = value == zvmrmAuto ? InitPainter(zvmrmOpenGL) || InitPainter(zvmrmSkia)
                                            : value != zvmrmSoftware && InitPainter(value);
    if (!inForce) SetDoubleBuffered(true);
  }
  Invalidate();
}

bool TZVCamView::InitPainter(TZVMRenderMode mode) {
  TZVCamViewPainter* painter = GetCamViewPainterFor(mode);
  if (!painter) return false;
  SetDoubleBuffered(!painter->IsFullWindowPainter());
  std::unique_ptr<TZVCamViewPainterData> data = painter->CreateData(IsMultiView);
  if (!data->Init(*this, FFrameScaleQuality)) return false;
  FCore->PainterAnySize = data->SupportsAnyBitmapSize();
  FCore->PainterData = std::move(data);
  FCurRenderMode = mode;
  if (!IsMultiView && painter->IsFullWindowPainter()) {
    FCore->PainterData->DoOnControlResize(ClientRect().Width(), ClientRect().Height(), Color());
  }
  return true;
}

void TZVCamView::UpdateWithMultiViewData(const TZVCamViewPainterData& multiView) {
  const std::lock_guard lock(FCore->LastFrameSection);
  if (!FCore->PainterData) return;
  FCore->PainterData->UpdateWithMultiViewData(multiView);
  FCore->PainterAnySize = FCore->PainterData->SupportsAnyBitmapSize();
}

void TZVCamView::ShowPainterSurface(bool value) {
  if (FCore->PainterData) FCore->PainterData->ShowSurface(value);
}

// --- Geometry

int TZVCamView::Scaled(int length96) const { return ZVConvertFrom96DPI(length96, this); }

TRect TZVCamView::GetCaptionRect() const {
  return {0, 0, Width(), Scaled(std::max(FCaptionHeight.load(), 10))};
}

TRect TZVCamView::GetClientArea() const {
  return {0, FShowCaption ? GetCaptionRect().Bottom : 0, Width(), Height()};
}

TRect TZVCamView::GetVideoRect(const TRect& clientArea, int videoWidth, int videoHeight) const {
  const int left = clientArea.Left;
  const int top = clientArea.Top;
  const int width = std::max(clientArea.Width(), 0);
  const int height = std::max(clientArea.Height(), 0);
  if (videoWidth == 0 || videoHeight == 0 || width == 0 || height == 0) return clientArea;
  const double vw = videoWidth, vh = videoHeight, w = width, h = height;
  switch (FViewMode.load()) {
    case vvmNormal:
      return Bounds(left, top, videoWidth, videoHeight);
    case vvmCenter:
      return Bounds(RoundHalfEven((w - vw) / 2 + left), RoundHalfEven((h - vh) / 2 + top),
                    videoWidth, videoHeight);
    case vvmCut:
      if (vh / h >= vw / w) {
        const int fitted = RoundHalfEven(vh * w / vw);
        return Bounds(left, RoundHalfEven((h - fitted) / 2 + top), width, fitted);
      } else {
        const int fitted = RoundHalfEven(vw * h / vh);
        return Bounds(RoundHalfEven((w - fitted) / 2 + left), top, fitted, height);
      }
    case vvmAspect:
      if (w / h >= vw / vh) {
        const int fitted = RoundHalfEven(vw * h / vh);
        return Bounds(RoundHalfEven((w - fitted) / 2 + left), top, fitted, height);
      } else {
        const int fitted = RoundHalfEven(vh * w / vw);
        return Bounds(left, RoundHalfEven((h - fitted) / 2 + top), width, fitted);
      }
    default:
      return clientArea;
  }
}

TRect TZVCamView::GetFrameRect() const {
  return GetVideoRect(GetClientArea(), FCore->OldImageWidth, FCore->OldImageHeight);
}

// --- The frame path

void TZVCamView::ViewerGetImageBMP(TObject* /*sender*/, const TZVMBitmap& frame, const TGUID& guid,
                                   uint16_t videoIndex, bool isCamera) {
  if (IsDesigning() || IsDestroying() || FCore->IsViewerImage > 0) return;
  const std::lock_guard lock(FCore->LastFrameSection);
  const bool accepted = AcceptFrame(frame, guid, videoIndex, isCamera);
  FCore->NewFrame = FCore->NewFrame || accepted;
  if (!accepted) return;
  if (OnNewVideoFrame) {
    OnNewVideoFrame(this);
  } else {
    PostRepaintFrame(false);
  }
}

bool TZVCamView::AcceptFrame(const TZVMBitmap& frame, const TGUID& guid, uint16_t videoIndex,
                             bool isCamera) {
  const TZVVideoSource* source = FVideoSource;
  if (!ViewerHandleAllocated() || !source || FCore->CameraSearchPanelVisible) return false;
  if (!isCamera && !FAllowEmptyGUID &&
      (GUIDToStringA(guid) != FGUIDFrom.Get() || videoIndex != FIndexFrom)) {
    return false;
  }
  if (source->IsAborting()) return false;

  const int width = frame.Width();
  const int height = frame.Height();
  if (FAutoSize && Align() != alClient &&
      (!FCore->HasImage || width != FCore->OldImageWidth || height != FCore->OldImageHeight)) {
    ZVMessages().PostCall(this, [this, width, height] { SetBounds(Left(), Top(), width, height); });
  }
  FCore->HasImage = true;
  FCore->OldImageWidth = width;
  FCore->OldImageHeight = height;

  if (!FRememberLastFrame && !FCore->IsWaitVideoFrame.exchange(true)) {
    ZVMessages().PostCall(this, [this] { ArmVideoLostTimer(); });
  }
  FCore->LastFrameTick = ZVMGetTickCount();
  if ((FCore->IsWaitAnimationPlaying || !FCore->WaitDelayArmed) &&
      !FCore->WaitResetPosted.exchange(true)) {
    ZVMessages().PostCall(this, [this] {
      FCore->WaitResetPosted = false;
      EnableTimerWaitVideoFrameForAnimation();
      StopWaitAnimation();
    });
  }

  const TRect target = GetFrameRect();
  int targetWidth = target.Width();
  int targetHeight = target.Height();
  if (FCore->PainterData) {
    targetWidth = GetPowerOfTwoSize(targetWidth);
    targetHeight = GetPowerOfTwoSize(targetHeight);
  }
  if (!FCore->PainterData || FCore->PainterAnySize ||
      (targetWidth == width && targetHeight == height)) {
    FCore->LastFrame.AssignZVMBitmap(frame);
  } else {
    if (FCore->LastFrame.Width() != targetWidth) FCore->LastFrame.SetWidth(targetWidth);
    if (FCore->LastFrame.Height() != targetHeight) FCore->LastFrame.SetHeight(targetHeight);
    FCore->LastFrame.StretchDraw({0, 0, targetWidth, targetHeight}, frame);
  }
  FCore->IsViewerImage = 1;
  ++FCore->ImgCount;
  return true;
}

bool TZVCamView::ViewerHandleAllocated() const {
  return IsMultiView ? ParentHandleAllocated() : HandleAllocated();
}

TZVCamView::TImageInfo TZVCamView::GetLastImageInfo() {
  const std::lock_guard lock(FCore->LastFrameSection);
  return {FCore->HasImage, FCore->ImgCount, FCore->IsViewerImage, FCore->OldImageWidth,
          FCore->OldImageHeight};
}

void TZVCamView::AssignLastFrame(TZVCamView* view) {
  if (!view || view == this) return;
  {
    // Both locks, in the order of the addresses, so that two views copying each other never
    // wait for each other.
    TZVCriticalSection* first = &FCore->LastFrameSection;
    TZVCriticalSection* second = &view->FCore->LastFrameSection;
    if (second < first) std::swap(first, second);
    const std::lock_guard firstLock(*first);
    const std::lock_guard secondLock(*second);
    FCore->LastFrame.Assign(view->FCore->LastFrame);
    FCore->HasImage = view->FCore->HasImage.load();
    FCore->ImgCount = view->FCore->ImgCount.load();
    FCore->IsViewerImage = view->FCore->IsViewerImage.load();
    FCore->OldImageWidth = view->FCore->OldImageWidth.load();
    FCore->OldImageHeight = view->FCore->OldImageHeight.load();
    FCore->NewFrame = FCore->NewFrame || view->FCore->NewFrame;
  }
  FCore->TxtCameraSearch = view->FCore->TxtCameraSearch;
  RepaintControl();
}

void TZVCamView::ClearLastFrame(bool isCallEvent) {
  if (IsDestroying() || !ViewerHandleAllocated()) return;
  bool hadImage = false;
  {
    const std::lock_guard lock(FCore->LastFrameSection);
    hadImage = FCore->HasImage.exchange(false);
    FCore->IsViewerImage = 0;
    FCore->LastFrame.Reset();
  }
  if (hadImage) RepaintControl();
  if (isCallEvent) OnClearLastFrame(this);
}

// --- Stream notices

void TZVCamView::ViewerBeginVideoStream(TObject* /*sender*/) {
  if (IsMultiView && OnMultiBeginVideoStream) {
    OnMultiBeginVideoStream(this);
  } else {
    ClearLastFrame(true);
    RepaintControl();
    ApplyOptimalVideoResolution();
  }
  FCore->IsVideoStreamPlaying = true;
  EnableTimerWaitVideoFrameForAnimation();
}

void TZVCamView::ViewerDoneVideoStream(TObject* /*sender*/, int /*status*/) {
  FCore->IsVideoStreamPlaying = false;
  DisableTimerWaitVideoFrameForAnimation();
  StopWaitAnimation();
  FCore->HasImage = false;
  RepaintControl();
}

void TZVCamView::ViewerSearchCamera(TObject* /*sender*/) {
  if (IsDesigning()) return;
  ClearLastFrame(true);
  const TZVCamera* camera = GetCamera();
  if (!camera || camera->CameraHost().empty()) return;
  FCore->TxtCameraSearch = SearchText(*camera);
  FCore->CameraSearchPanelVisible = FLooks.ShowCameraSearch;
  Repaint();
}

std::string TZVCamView::SearchText(const TZVCamera& camera) const {
  std::string address = camera.CameraHost();
  if (camera.CameraPort() != 0) address += ":" + std::to_string(camera.CameraPort());
  std::string text = ZVMGetMessage(FLooks.Language, zvmmAccessingCamera);
  if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, address);
  return text;
}

void TZVCamView::ViewerDoneSearchCamera(TObject* /*sender*/, int /*status*/) {
  FCore->CameraSearchPanelVisible = false;
  ClearLastFrame(true);
  RepaintControl();
}

void TZVCamView::ViewerDoneControl(TObject* sender, int status) {
  OnEndMove(sender, status);
  // A held direction goes again. Home goes once a press: sent again, a camera that is already
  // home answers at once, and would be sent it without end.
  if (FCore->Held.Center) return;
  MoveStateDownButton();
}

// --- Repaints

void TZVCamView::PostRepaintFrame(bool fullRepaint) {
  if (IsUpdateLocked()) {
    FCore->RepaintMissed = true;
    return;
  }
  if (IsDestroying() || !ViewerHandleAllocated()) return;
  ZVMessages().PostObjectMessage(this, WM_ZV_REPAINT_FRAME, fullRepaint ? 1 : 0);
}

void TZVCamView::RepaintControl() {
  if (IsUpdateLocked() || IsDestroying()) return;
  if (IsMultiView) {
    DoOwnerDraw(true);
    return;
  }
  Invalidate();
}

void TZVCamView::RepaintClientArea() {
  if (FLooks.CaptionParts.Contains(zvccpTime)) return RepaintControl();
  if (IsUpdateLocked() || IsDestroying()) return;
  if (IsMultiView) {
    DoOwnerDraw(false);
    return;
  }
  InvalidateRect(GetClientArea());
}

bool TZVCamView::DoOwnerDraw(bool fullRedraw) {
  if (IsDesigning() || !OnOwnerDraw) return false;
  OnOwnerDraw(this, fullRedraw);
  FCore->IsViewerImage = 0;
  return true;
}

void TZVCamView::UnlockUpdates(bool allowRedraw) {
  if (FCore->LockCounter == 0) return;
  if (--FCore->LockCounter != 0) return;
  if (allowRedraw) RepaintControl();
  // A frame taken while locked asked for no paint, and no other frame is taken until it is
  // painted.
  if (FCore->RepaintMissed.exchange(false)) PostRepaintFrame(false);
}

// --- Painting

void TZVCamView::Paint() {
  if (IsUpdateLocked() || IsDestroying()) return;
  const std::lock_guard lock(FCore->LastFrameSection);
  if (DoOwnerDraw(true)) return;
  DrawControl();
}

void TZVCamView::DrawControl() {
  if (IsMultiView || IsUpdateLocked()) return;
  const TScopeExit painted([this] { FCore->IsViewerImage = 0; });
  TCanvas& canvas = Canvas();
  bool canDrawPaint = true;
  if (FCore->HasImage) DrawInit(canvas, 0, 0, canDrawPaint);
  const TZVCamViewPainter* painter = GetCurrentPainter();
  const bool painterDraws = FCore->HasImage && canDrawPaint && FCore->PainterData && painter &&
                            painter->IsFullWindowPainter();
  ShowPainterSurface(painterDraws);
  if (painterDraws) {
    if (FCore->NewFrame || FRememberLastFrame) painter->Draw(*this, *FCore->PainterData);
    return;
  }
  if (FCore->HasImage) {
    DrawSoftwareClientArea(canvas, 0, 0, canDrawPaint);
  } else {
    DrawBGToSoftware(canvas, 0, 0);
  }
  DrawSoftwareOtherParts(canvas, 0, 0, true);
}

void TZVCamView::DrawInit(TCanvas& canvas, int offX, int offY, bool& canDrawPaint) {
  canDrawPaint = true;
  if (OnPaint || OnMultiPaint) {
    const std::lock_guard lock(FCore->LastFrameSection);
    TBitmap& frame = FCore->LastFrame.GetBitmap();
    OnPaint(this, frame, canvas, canDrawPaint);
    OnMultiPaint(this, frame, canvas, offX, offY, canDrawPaint);
  }
  if (FCore->IsViewerImage > 0) ZVRecalcFPS(1, FCore->FPS);
}

double TZVCamView::GetFPS() { return ZVRecalcFPS(0, FCore->FPS); }

void TZVCamView::DrawSoftwareClientArea(TCanvas& canvas, int offX, int offY, bool canDrawPaint) {
  const TRect area = GetClientArea().Moved(offX, offY);
  const TRect frame = GetFrameRect().Moved(offX, offY);
  {
    const std::lock_guard lock(FCore->LastFrameSection);
    if ((FCore->NewFrame || FRememberLastFrame) && canDrawPaint) {
      const TZVCamViewPainter* painter = GetCurrentPainter();
      if (FCore->PainterData && painter && !painter->IsFullWindowPainter()) {
        painter->DrawVideoFrame(frame, *this, *FCore->PainterData);
      } else if (!FCore->LastFrame.IsEmpty()) {
        const TPixelView pixels{FCore->LastFrame.ConstData(),
                                {FCore->LastFrame.Width(), FCore->LastFrame.Height()},
                                FCore->LastFrame.IsOpaque()};
        canvas.StretchDraw(frame, pixels, FFrameScaleQuality == zvmfscNormal);
      }
    }
  }
  if (frame == area) return;
  ZVMSetBrushColor(canvas, MZVGetSysColor(Color()));
  const TRect strips[] = {{area.Left, area.Top, area.Right, frame.Top},
                          {area.Left, frame.Bottom, area.Right, area.Bottom},
                          {area.Left, frame.Top, frame.Left, frame.Bottom},
                          {frame.Right, frame.Top, area.Right, frame.Bottom}};
  for (const TRect& strip : strips) {
    if (!strip.IsEmpty()) canvas.FillRect(strip);
  }
}

void TZVCamView::DrawSoftwareOtherParts(TCanvas& canvas, int offX, int offY, bool drawCaption) {
  DrawCameraSearch(canvas, offX, offY);
  DrawWaitAnimation(canvas, offX, offY);
  DrawFrameRect(canvas, offX, offY);
  if (drawCaption) DrawCaption(canvas, offX, offY);
  DrawButtons(canvas);
}

void TZVCamView::Resize() {
  {
    const std::lock_guard lock(FCore->LastFrameSection);
    const TZVCamViewPainter* painter = GetCurrentPainter();
    if (FCore->PainterData && !IsMultiView && painter && painter->IsFullWindowPainter()) {
      FCore->PainterData->DoOnControlResize(ClientRect().Width(), ClientRect().Height(), Color());
    }
  }
  ApplyOptimalVideoResolution();
  PostRepaintFrame(true);
}

void TZVCamView::ChangeScale(int multiplier, int divisor) {
  TControl::ChangeScale(multiplier, divisor);
  FLooks.CaptionFont.Height = MulDiv(FLooks.CaptionFont.Height, multiplier, divisor);
}

// --- The video-lost timer

void TZVCamView::ArmVideoLostTimer() {
  if (IsDestroying() || IsDesigning() || FRememberLastFrame) {
    FCore->IsWaitVideoFrame = false;
    return;
  }
  FCore->IsWaitVideoFrame = true;
  FCore->TimerWaitForVideoFrame.SetInterval(5000);
  FCore->TimerWaitForVideoFrame.SetEnabled(true);
}

void TZVCamView::DisarmVideoLostTimer() {
  FCore->TimerWaitForVideoFrame.SetEnabled(false);
  FCore->IsWaitVideoFrame = false;
}

void TZVCamView::TimerWaitForVideoFrame() {
  if (FCore->ImgCount == 0) DisarmVideoLostTimer();
  if (FRememberLastFrame) return;
  bool cameNone = false;
  {
    const std::lock_guard lock(FCore->LastFrameSection);
    cameNone = FCore->ImgCount == 0;
    FCore->HasImage = !cameNone;
    FCore->ImgCount = 0;
  }
  if (!cameNone) return;
  ClearLastFrame(true);
  // HasImage is already off, so the clear itself would leave the old picture on the screen.
  RepaintControl();
}

}  // namespace vidpack
