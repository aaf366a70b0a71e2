#include <vidpack/camera/MZVCamera.h>
#include <vidpack/display/MZVCamView.h>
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

TZVCamView::TZVCamView(TComponent* owner) : TControl(owner) {
  LockUpdates();
  SetColor(0xE7BE9F);
  SetTabStop(true);
  SetDoubleBuffered(true);
  FCaptionFont.Height = MulDiv(FCaptionFont.Height, CurrentPPI(), 96);
  ZVInitFPS(FFPS);
  FTimerWaitForVideoFrame.OnTimer = [this](TObject*) { TimerWaitForVideoFrame(); };
  FTimerWaitForVideoFrameForAnimation.OnTimer = [this](TObject*) {
    TimerWaitVideoFrameForAnimation();
  };
  FTimerWaitAnimation.OnTimer = [this](TObject*) { ViewerWaitAnimationTimer(); };
  FTimerFullScreenIcon.OnTimer = [this](TObject*) { TimerFullScreenIcon(); };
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
  if (FFormSingleView && !FFullScreenOwner) FFormSingleView->Close(false);
  LockUpdates();
  SetVideoSource(nullptr);
  ZVMessages().UnRegisterObject(this);
  DisarmVideoLostTimer();
  FHasImage = false;
  FPainterData.reset();
}

void TZVCamView::Assign(const TZVCamView& source) {
  AssignControl(source);
  SetAutoSize(source.AutoSize());
  SetCaptionFont(source.CaptionFont());
  SetFrameScaleQuality(source.FrameScaleQuality());
  SetAllowEmptyGUID(source.AllowEmptyGUID());
  FCaptionColor = source.FCaptionColor;
  FSearchPanelColor = source.FSearchPanelColor;
  FSearchPanelTextColor = source.FSearchPanelTextColor;
  FFocusLineColor = source.FFocusLineColor;
  FHoverLineColor = source.FHoverLineColor;
  SetVideoSource(source.VideoSource());
  FUseOptimalVideoResolution = source.UseOptimalVideoResolution();
  FCamMoveMode = source.CamMoveMode();
  FViewMode = source.ViewMode();
  FRememberLastFrame = source.RememberLastFrame();
  SetGUIDFrom(source.GUIDFrom());
  FIndexFrom = source.IndexFrom();
  FTitle = source.Title();
  FCaptionParts = source.CaptionParts();
  FShowCaption = source.ShowCaption();
  FCaptionHeight = source.CaptionHeight();
  FShowCameraSearch = source.ShowCameraSearch();
  FShowFrameRect = source.ShowFrameRect();
  FLanguage = source.Language();
  FWaitAnimationDelay = source.WaitAnimationDelay();
  SetIconStyle(source.IconStyle());
  OnChangeFocus = source.OnChangeFocus;
  OnPaint = source.OnPaint;
  OnOwnerDraw = source.OnOwnerDraw;
  OnOwnerCameraSearch = source.OnOwnerCameraSearch;
  OnBeginMove = source.OnBeginMove;
  OnEndMove = source.OnEndMove;
  SetIsInFocus(source.IsInFocus());
  FAllowFullScreen = source.AllowFullScreen();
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
    FHasImage = camera->IsVideoPlaying();
    // A view given a camera in the middle of its search shows the search too.
    FCameraSearchPanelVisible = camera->IsSearchCamera() && FShowCameraSearch;
    if (FCameraSearchPanelVisible) FTxtCameraSearch = SearchText(*camera);
  } else {
    FHasImage = false;
    FCameraSearchPanelVisible = false;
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
  if (FPainterData) FPainterData->ChangeQuality(value);
}

void TZVCamView::SetTitle(std::string value) {
  if (FTitle == value) return;
  FTitle = std::move(value);
  Repaint();
}

void TZVCamView::SetCaptionParts(TZVCameraCaptionParts value) {
  if (FCaptionParts == value) return;
  FCaptionParts = value;
  Repaint();
}

void TZVCamView::SetShowCaption(bool value) {
  if (FShowCaption.exchange(value) != value) Repaint();
}

void TZVCamView::SetCaptionHeight(int value) {
  if (FCaptionHeight.exchange(value) != value) Repaint();
}

void TZVCamView::SetCaptionColor(TColor value) {
  if (std::exchange(FCaptionColor, value) != value) RepaintControl();
}

void TZVCamView::SetCaptionFont(const TFont& value) {
  if (FCaptionFont == value) return;
  FCaptionFont = value;
  Repaint();
}

void TZVCamView::SetShowFrameRect(bool value) {
  if (std::exchange(FShowFrameRect, value) != value) Repaint();
}

void TZVCamView::SetFocusLineColor(TColor value) {
  if (std::exchange(FFocusLineColor, value) != value) RepaintControl();
}

void TZVCamView::SetHoverLineColor(TColor value) {
  if (std::exchange(FHoverLineColor, value) != value) RepaintControl();
}

void TZVCamView::SetShowCameraSearch(bool value) {
  if (FShowCameraSearch == value) return;
  FShowCameraSearch = value;
  if (!value) FCameraSearchPanelVisible = false;
  RepaintControl();
}

void TZVCamView::SetSearchPanelColor(TColor value) {
  if (std::exchange(FSearchPanelColor, value) != value) RepaintControl();
}

void TZVCamView::SetSearchPanelTextColor(TColor value) {
  if (std::exchange(FSearchPanelTextColor, value) != value) RepaintControl();
}

void TZVCamView::SetIconStyle(TZVMIconStyle value) {
  if (std::exchange(FIconStyle, value) != value) RepaintControl();
}

void TZVCamView::SetLanguage(TZVMLanguage value) {
  if (std::exchange(FLanguage, value) != value) RepaintControl();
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
    const std::lock_guard lock(FLastFrameSection);
    ShowPainterSurface(false);
    FPainterData.reset();
    FCurRenderMode = zvmrmSoftware;
    FPainterAnySize = true;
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
  FPainterAnySize = data->SupportsAnyBitmapSize();
  FPainterData = std::move(data);
  FCurRenderMode = mode;
  if (!IsMultiView && painter->IsFullWindowPainter()) {
    FPainterData->DoOnControlResize(ClientRect().Width(), ClientRect().Height(), Color());
  }
  return true;
}

void TZVCamView::UpdateWithMultiViewData(const TZVCamViewPainterData& multiView) {
  const std::lock_guard lock(FLastFrameSection);
  if (!FPainterData) return;
  FPainterData->UpdateWithMultiViewData(multiView);
  FPainterAnySize = FPainterData->SupportsAnyBitmapSize();
}

void TZVCamView::ShowPainterSurface(bool value) {
  if (FPainterData) FPainterData->ShowSurface(value);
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
  return GetVideoRect(GetClientArea(), FOldImageWidth, FOldImageHeight);
}

// --- The frame path

void TZVCamView::ViewerGetImageBMP(TObject* /*sender*/, const TZVMBitmap& frame, const TGUID& guid,
                                   uint16_t videoIndex, bool isCamera) {
  if (IsDesigning() || IsDestroying() || FIsViewerImage > 0) return;
  const std::lock_guard lock(FLastFrameSection);
  const bool accepted = AcceptFrame(frame, guid, videoIndex, isCamera);
  FNewFrame = FNewFrame || accepted;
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
  if (!ViewerHandleAllocated() || !source || FCameraSearchPanelVisible) return false;
  if (!isCamera && !FAllowEmptyGUID &&
      (GUIDToStringA(guid) != FGUIDFrom.Get() || videoIndex != FIndexFrom)) {
    return false;
  }
  if (source->IsAborting()) return false;

  const int width = frame.Width();
  const int height = frame.Height();
  if (FAutoSize && Align() != alClient &&
      (!FHasImage || width != FOldImageWidth || height != FOldImageHeight)) {
    ZVMessages().PostCall(this, [this, width, height] { SetBounds(Left(), Top(), width, height); });
  }
  FHasImage = true;
  FOldImageWidth = width;
  FOldImageHeight = height;

  if (!FRememberLastFrame && !FIsWaitVideoFrame.exchange(true)) {
    ZVMessages().PostCall(this, [this] { ArmVideoLostTimer(); });
  }
  FLastFrameTick = ZVMGetTickCount();
  if ((FIsWaitAnimationPlaying || !FWaitDelayArmed) && !FWaitResetPosted.exchange(true)) {
    ZVMessages().PostCall(this, [this] {
      FWaitResetPosted = false;
      EnableTimerWaitVideoFrameForAnimation();
      StopWaitAnimation();
    });
  }

  const TRect target = GetFrameRect();
  int targetWidth = target.Width();
  int targetHeight = target.Height();
  if (FPainterData) {
    targetWidth = GetPowerOfTwoSize(targetWidth);
    targetHeight = GetPowerOfTwoSize(targetHeight);
  }
  if (!FPainterData || FPainterAnySize || (targetWidth == width && targetHeight == height)) {
    FLastFrame.AssignZVMBitmap(frame);
  } else {
    if (FLastFrame.Width() != targetWidth) FLastFrame.SetWidth(targetWidth);
    if (FLastFrame.Height() != targetHeight) FLastFrame.SetHeight(targetHeight);
    FLastFrame.StretchDraw({0, 0, targetWidth, targetHeight}, frame);
  }
  FIsViewerImage = 1;
  ++FImgCount;
  return true;
}

bool TZVCamView::ViewerHandleAllocated() const {
  return IsMultiView ? ParentHandleAllocated() : HandleAllocated();
}

TZVCamView::TImageInfo TZVCamView::GetLastImageInfo() {
  const std::lock_guard lock(FLastFrameSection);
  return {FHasImage, FImgCount, FIsViewerImage, FOldImageWidth, FOldImageHeight};
}

void TZVCamView::AssignLastFrame(TZVCamView* view) {
  if (!view || view == this) return;
  {
    // Both locks, in the order of the addresses, so that two views copying each other never
    // wait for each other.
    TZVCriticalSection* first = &FLastFrameSection;
    TZVCriticalSection* second = &view->FLastFrameSection;
    if (second < first) std::swap(first, second);
    const std::lock_guard firstLock(*first);
    const std::lock_guard secondLock(*second);
    FLastFrame.Assign(view->FLastFrame);
    FHasImage = view->FHasImage.load();
    FImgCount = view->FImgCount.load();
    FIsViewerImage = view->FIsViewerImage.load();
    FOldImageWidth = view->FOldImageWidth.load();
    FOldImageHeight = view->FOldImageHeight.load();
    FNewFrame = FNewFrame || view->FNewFrame;
  }
  FTxtCameraSearch = view->FTxtCameraSearch;
  RepaintControl();
}

void TZVCamView::ClearLastFrame(bool isCallEvent) {
  if (IsDestroying() || !ViewerHandleAllocated()) return;
  bool hadImage = false;
  {
    const std::lock_guard lock(FLastFrameSection);
    hadImage = FHasImage.exchange(false);
    FIsViewerImage = 0;
    FLastFrame.Reset();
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
  FIsVideoStreamPlaying = true;
  EnableTimerWaitVideoFrameForAnimation();
}

void TZVCamView::ViewerDoneVideoStream(TObject* /*sender*/, int /*status*/) {
  FIsVideoStreamPlaying = false;
  DisableTimerWaitVideoFrameForAnimation();
  StopWaitAnimation();
  FHasImage = false;
  RepaintControl();
}

void TZVCamView::ViewerSearchCamera(TObject* /*sender*/) {
  if (IsDesigning()) return;
  ClearLastFrame(true);
  const TZVCamera* camera = GetCamera();
  if (!camera || camera->CameraHost().empty()) return;
  FTxtCameraSearch = SearchText(*camera);
  FCameraSearchPanelVisible = FShowCameraSearch;
  Repaint();
}

std::string TZVCamView::SearchText(const TZVCamera& camera) const {
  std::string address = camera.CameraHost();
  if (camera.CameraPort() != 0) address += ":" + std::to_string(camera.CameraPort());
  std::string text = ZVMGetMessage(FLanguage, zvmmAccessingCamera);
  if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, address);
  return text;
}

void TZVCamView::ViewerDoneSearchCamera(TObject* /*sender*/, int /*status*/) {
  FCameraSearchPanelVisible = false;
  ClearLastFrame(true);
  RepaintControl();
}

void TZVCamView::ViewerDoneControl(TObject* sender, int status) {
  OnEndMove(sender, status);
  // A held direction goes again. Home goes once a press: sent again, a camera that is already
  // home answers at once, and would be sent it without end.
  if (FHeld.Center) return;
  MoveStateDownButton();
}

// --- Repaints

void TZVCamView::PostRepaintFrame(bool fullRepaint) {
  if (IsUpdateLocked()) {
    FRepaintMissed = true;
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
  if (FCaptionParts.Contains(zvccpTime)) return RepaintControl();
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
  FIsViewerImage = 0;
  return true;
}

void TZVCamView::UnlockUpdates(bool allowRedraw) {
  if (FLockCounter == 0) return;
  if (--FLockCounter != 0) return;
  if (allowRedraw) RepaintControl();
  // A frame taken while locked asked for no paint, and no other frame is taken until it is
  // painted.
  if (FRepaintMissed.exchange(false)) PostRepaintFrame(false);
}

// --- Painting

void TZVCamView::Paint() {
  if (IsUpdateLocked() || IsDestroying()) return;
  const std::lock_guard lock(FLastFrameSection);
  if (DoOwnerDraw(true)) return;
  DrawControl();
}

void TZVCamView::DrawControl() {
  if (IsMultiView || IsUpdateLocked()) return;
  const TScopeExit painted([this] { FIsViewerImage = 0; });
  TCanvas& canvas = Canvas();
  bool canDrawPaint = true;
  if (FHasImage) DrawInit(canvas, 0, 0, canDrawPaint);
  const TZVCamViewPainter* painter = GetCurrentPainter();
  const bool painterDraws =
      FHasImage && canDrawPaint && FPainterData && painter && painter->IsFullWindowPainter();
  ShowPainterSurface(painterDraws);
  if (painterDraws) {
    if (FNewFrame || FRememberLastFrame) painter->Draw(*this, *FPainterData);
    return;
  }
  if (FHasImage) {
    DrawSoftwareClientArea(canvas, 0, 0, canDrawPaint);
  } else {
    DrawBGToSoftware(canvas, 0, 0);
  }
  DrawSoftwareOtherParts(canvas, 0, 0, true);
}

void TZVCamView::DrawInit(TCanvas& canvas, int offX, int offY, bool& canDrawPaint) {
  canDrawPaint = true;
  if (OnPaint || OnMultiPaint) {
    const std::lock_guard lock(FLastFrameSection);
    TBitmap& frame = FLastFrame.GetBitmap();
    OnPaint(this, frame, canvas, canDrawPaint);
    OnMultiPaint(this, frame, canvas, offX, offY, canDrawPaint);
  }
  if (FIsViewerImage > 0) ZVRecalcFPS(1, FFPS);
}

double TZVCamView::GetFPS() { return ZVRecalcFPS(0, FFPS); }

void TZVCamView::DrawSoftwareClientArea(TCanvas& canvas, int offX, int offY, bool canDrawPaint) {
  const TRect area = GetClientArea().Moved(offX, offY);
  const TRect frame = GetFrameRect().Moved(offX, offY);
  {
    const std::lock_guard lock(FLastFrameSection);
    if ((FNewFrame || FRememberLastFrame) && canDrawPaint) {
      const TZVCamViewPainter* painter = GetCurrentPainter();
      if (FPainterData && painter && !painter->IsFullWindowPainter()) {
        painter->DrawVideoFrame(frame, *this, *FPainterData);
      } else if (!FLastFrame.IsEmpty()) {
        const TPixelView pixels{FLastFrame.ConstData(),
                                {FLastFrame.Width(), FLastFrame.Height()},
                                FLastFrame.IsOpaque()};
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
    const std::lock_guard lock(FLastFrameSection);
    const TZVCamViewPainter* painter = GetCurrentPainter();
    if (FPainterData && !IsMultiView && painter && painter->IsFullWindowPainter()) {
      FPainterData->DoOnControlResize(ClientRect().Width(), ClientRect().Height(), Color());
    }
  }
  ApplyOptimalVideoResolution();
  PostRepaintFrame(true);
}

void TZVCamView::ChangeScale(int multiplier, int divisor) {
  TControl::ChangeScale(multiplier, divisor);
  FCaptionFont.Height = MulDiv(FCaptionFont.Height, multiplier, divisor);
}

// --- The video-lost timer

void TZVCamView::ArmVideoLostTimer() {
  if (IsDestroying() || IsDesigning() || FRememberLastFrame) {
    FIsWaitVideoFrame = false;
    return;
  }
  FIsWaitVideoFrame = true;
  FTimerWaitForVideoFrame.SetInterval(5000);
  FTimerWaitForVideoFrame.SetEnabled(true);
}

void TZVCamView::DisarmVideoLostTimer() {
  FTimerWaitForVideoFrame.SetEnabled(false);
  FIsWaitVideoFrame = false;
}

void TZVCamView::TimerWaitForVideoFrame() {
  if (FImgCount == 0) DisarmVideoLostTimer();
  if (FRememberLastFrame) return;
  bool cameNone = false;
  {
    const std::lock_guard lock(FLastFrameSection);
    cameNone = FImgCount == 0;
    FHasImage = !cameNone;
    FImgCount = 0;
  }
  if (!cameNone) return;
  ClearLastFrame(true);
  // HasImage is already off, so the clear itself would leave the old picture on the screen.
  RepaintControl();
}

}  // namespace vidpack
