/*
 * Takes frames from a video source, keeps the last accepted one, and paints it with a caption,
 * search panel and buttons, through a graphics painter or on the plain canvas. A frame enters at
 * ViewerGetImageBMP, AcceptFrame checks and stores it, and a posted message leads to painting,
 * which clears the pending mark so that the next frame can enter. Both ends share the frame, its
 * size and the painter data under LastFrameSection. Paint holds that lock while the methods it
 * calls take it again, so it must admit its own thread twice. Stream and search notices reset the
 * picture, and a timer drops it when frames stop.
 */
#include <vidpack/camera/MZVCamera.h>
#include <vidpack/display/MZVCamView.h>
#include <vidpack/display/internal/MZVCamViewCore.h>
#include <vidpack/foundation/MZVCoreCanvas.h>
#include <vidpack/foundation/MZVMessages.h>
#include <vidpack/foundation/MZVUtils.h>
#include <vidpack/platform/MainThread.h>
#include <vidpack/platform/Screen.h>
#include <vidpack/platform/internal/FullScreenWindow.h>
#include <vidpack/platform/internal/Math.h>
#include <vidpack/platform/internal/ScopeExit.h>

namespace vidpack {
namespace {

// The largest power of two not above `side`, from 2 to 1024.
int GetPowerOfTwoSize(int side) {
  // Zero, negative and tiny sides also give 2. A side of 800 doubles up to 512 and stops because
  // 1024 is above it; 1920 stops at 1024 because of the limit.
  int size = 2;
  while (size * 2 <= side && size < 1024) size *= 2;
  return size;
}

}  // namespace

int ScreenBPP() {
  // Read once, on the first call, and kept for the life of the process, so a later change of the
  // screen's colour depth is not seen.
  static const int bitsPerPixel = TScreen().BitsPerPixel();
  return bitsPerPixel;
}

TZVCamView::TZVCamView(TComponent* owner) : TControl(owner), FCore(std::make_unique<TCore>(*this)) {
  // The lock swallows the repaints that setup would ask for; UnlockUpdates(false) at the end lifts
  // it without painting.
  LockUpdates();
  SetColor(0xE7BE9F);
  SetTabStop(true);
  SetDoubleBuffered(true);
  TFont& font = FCore->Looks.CaptionFont;
  // The stored height is meant for 96 DPI and is brought to the control's own density here: 12
  // becomes 18 at 144 PPI. ChangeScale keeps it in step afterwards.
  font.Height = MulDiv(font.Height, CurrentPPI(), 96);
  ZVInitFPS(FCore->FPS);
  FCore->TimerWaitForVideoFrame.OnTimer = [this](TObject*) { FCore->VideoLostTick(); };
  FCore->TimerWaitForVideoFrameForAnimation.OnTimer = [this](TObject*) { FCore->WaitDelayTick(); };
  FCore->TimerWaitAnimation.OnTimer = [this](TObject*) { FCore->WaitAnimationTick(); };
  FCore->TimerFullScreenIcon.OnTimer = [this](TObject*) { FCore->FullScreenIconTick(); };
  if (auto* parent = dynamic_cast<TControl*>(owner)) SetParent(parent);
  ZVMessages().RegisterMessageHandler2(this, WM_ZV_REPAINT_FRAME, [this](TMessage& message) {
    // A WParam other than 0 asks for the whole control. With a painter in force the whole control
    // is repainted too, and just the software mode gets by with the area under the caption.
    if (message.WParam != 0 || FCore->CurRenderMode != zvmrmSoftware) return RepaintControl();
    RepaintClientArea();
  });
  UnlockUpdates(false);
}

TZVCamView::~TZVCamView() {
  // Comes first because the frame, repaint and clear methods test IsDestroying and return early
  // from here on. The source is let go before the message handler and the painter data, so that no
  // new frame is aimed at them.
  BeginDestroy();
  // The copy goes with its window, which must not outlive the view it points back to.
  if (FCore->FormSingleView && !FCore->FullScreenOwner) FCore->FormSingleView->Close(false);
  LockUpdates();
  SetVideoSource(nullptr);
  ZVMessages().UnRegister2(this);
  FCore->DisarmVideoLostTimer();
  FCore->HasImage = false;
  FCore->PainterData.reset();
}

// --- Settings

TZVVideoSource* TZVCamView::VideoSource() const { return FCore->VideoSource; }
bool TZVCamView::AllowEmptyGUID() const { return FCore->AllowEmptyGUID; }
void TZVCamView::SetAllowEmptyGUID(bool value) { FCore->AllowEmptyGUID = value; }
std::string TZVCamView::GUIDFrom() const { return FCore->GUIDFrom.Get(); }
void TZVCamView::SetGUIDFrom(std::string value) { FCore->GUIDFrom.Set(std::move(value)); }
uint16_t TZVCamView::IndexFrom() const { return FCore->IndexFrom; }
void TZVCamView::SetIndexFrom(uint16_t value) { FCore->IndexFrom = value; }
bool TZVCamView::RememberLastFrame() const { return FCore->RememberLastFrame; }
void TZVCamView::SetRememberLastFrame(bool value) { FCore->RememberLastFrame = value; }
bool TZVCamView::UseOptimalVideoResolution() const { return FCore->UseOptimalVideoResolution; }
TZVCamViewMode TZVCamView::ViewMode() const { return FCore->ViewMode; }
TZVMFrameScaleQuality TZVCamView::FrameScaleQuality() const { return FCore->FrameScaleQuality; }
TZVMRenderMode TZVCamView::RenderMode() const { return FCore->RenderMode; }
TZVMRenderMode TZVCamView::CurrentRenderMode() const { return FCore->CurRenderMode; }
TZVCamMoveMode TZVCamView::CamMoveMode() const { return FCore->CamMoveMode; }
void TZVCamView::SetCamMoveMode(TZVCamMoveMode value) { FCore->CamMoveMode = value; }
bool TZVCamView::AutoSize() const { return FCore->AutoSize; }
void TZVCamView::SetAutoSize(bool value) { FCore->AutoSize = value; }
const std::string& TZVCamView::Title() const { return FCore->Title; }
TZVCameraCaptionParts TZVCamView::CaptionParts() const { return FCore->Looks.CaptionParts; }
bool TZVCamView::ShowCaption() const { return FCore->ShowCaption; }
int TZVCamView::CaptionHeight() const { return FCore->CaptionHeight; }
TColor TZVCamView::CaptionColor() const { return FCore->Looks.CaptionColor; }
const TFont& TZVCamView::CaptionFont() const { return FCore->Looks.CaptionFont; }
bool TZVCamView::ShowFrameRect() const { return FCore->Looks.ShowFrameRect; }
TColor TZVCamView::FocusLineColor() const { return FCore->Looks.FocusLineColor; }
TColor TZVCamView::HoverLineColor() const { return FCore->Looks.HoverLineColor; }
bool TZVCamView::ShowCameraSearch() const { return FCore->Looks.ShowCameraSearch; }
TColor TZVCamView::SearchPanelColor() const { return FCore->Looks.SearchPanelColor; }
TColor TZVCamView::SearchPanelTextColor() const { return FCore->Looks.SearchPanelTextColor; }
TZVMIconStyle TZVCamView::IconStyle() const { return FCore->Looks.IconStyle; }
int TZVCamView::WaitAnimationDelay() const { return FCore->Looks.WaitAnimationDelay; }
void TZVCamView::SetWaitAnimationDelay(int value) { FCore->Looks.WaitAnimationDelay = value; }
TZVMLanguage TZVCamView::Language() const { return FCore->Looks.Language; }
bool TZVCamView::AllowFullScreen() const { return FCore->Looks.AllowFullScreen; }
void TZVCamView::SetAllowFullScreen(bool value) { FCore->Looks.AllowFullScreen = value; }
bool TZVCamView::IsInFocus() const { return FCore->IsInFocus; }
bool TZVCamView::CanVideoCoverCaption() const {
  // In vvmCenter a video taller than the client area gets a top above that area, which is where
  // the caption lies.
  return FCore->ShowCaption && FCore->ViewMode == vvmCenter;
}
TZVCamViewPainter* TZVCamView::GetCurrentPainter() const {
  return GetCamViewPainterFor(FCore->CurRenderMode);
}

// --- State

bool TZVCamView::FullScreen() const { return FCore->FullScreen; }
TZVCamView* TZVCamView::FullScreenView() const { return FCore->FullScreenView; }
bool TZVCamView::GetIsFullScreenViewer() const { return FCore->FormSingleView != nullptr; }
bool TZVCamView::HasImage() const { return FCore->HasImage; }
bool TZVCamView::NewFrame() const { return FCore->NewFrame; }
// Lets the next frame in for code that paints the frame by itself: while the mark is set,
// ViewerGetImageBMP drops whatever arrives.
void TZVCamView::MarkFramePainted() { FCore->IsViewerImage = 0; }
bool TZVCamView::IsVideoPresent() const { return FCore->HasImage || FCore->ImgCount > 0; }
bool TZVCamView::IsWaitAnimationPlaying() const {
  return FCore->IsWaitAnimationPlaying && FCore->AniWaitCounter;
}
bool TZVCamView::IsCameraSearchPanelVisible() const { return FCore->CameraSearchPanelVisible; }
bool TZVCamView::IsFullScreenButtonVisible() const { return FCore->FullScreenButtonVisible; }
// Hands out the frame itself and takes no lock. Hold LastFrameLock for as long as the reference is
// used, since the next accepted frame overwrites the same bitmap.
TZVMBitmap& TZVCamView::GetLastFrame() { return FCore->LastFrame; }
TZVCriticalSection& TZVCamView::LastFrameLock() { return FCore->LastFrameSection; }
TRect TZVCamView::AbortButtonRect() const { return FCore->AbortButtonRect; }
// Locks nest by counting, so each call needs its own UnlockUpdates. RepaintControl calls made
// meanwhile are dropped, while a missed frame repaint is remembered.
void TZVCamView::LockUpdates() { ++FCore->LockCounter; }
bool TZVCamView::IsUpdateLocked() const { return FCore->LockCounter > 0; }
// A plain flag, unlike LockUpdates: one UnlockFocus ends any number of LockFocus calls.
void TZVCamView::LockFocus() { FCore->IsCanFocus = false; }
void TZVCamView::UnlockFocus() { FCore->IsCanFocus = true; }
TZVCamViewPainterData* TZVCamView::PainterData() const { return FCore->PainterData.get(); }
const TZVCustomCameraAnimationCounter* TZVCamView::WaitCounter() const {
  return FCore->AniWaitCounter.get();
}
bool TZVCamView::IsFullScreen() const { return FCore->FullScreenShown; }
TZVMoveZones TZVCamView::HeldZones() const { return FCore->Held; }
TZVMoveZones TZVCamView::HoverZones() const { return FCore->Hover; }

// Copies settings, handlers and the source, but neither the render mode nor the last picture;
// AssignLastFrame copies the picture.
void TZVCamView::Assign(const TZVCamView& source) {
  AssertMainThread();
  AssignControl(source);
  SetAutoSize(source.AutoSize());
  SetFrameScaleQuality(source.FrameScaleQuality());
  SetAllowEmptyGUID(source.AllowEmptyGUID());
  // The exchange returns the old looks, so the repaint is asked for just when something in them
  // differs. It has to come before SetVideoSource, which reads ShowCameraSearch from the new
  // looks.
  if (std::exchange(FCore->Looks, source.FCore->Looks) != source.FCore->Looks) Repaint();
  SetVideoSource(source.VideoSource());
  // Written straight to the field: the setter would also ask the camera for another resolution.
  FCore->UseOptimalVideoResolution = source.UseOptimalVideoResolution();
  FCore->CamMoveMode = source.CamMoveMode();
  FCore->ViewMode = source.ViewMode();
  FCore->RememberLastFrame = source.RememberLastFrame();
  SetGUIDFrom(source.GUIDFrom());
  FCore->IndexFrom = source.IndexFrom();
  FCore->Title = source.Title();
  FCore->ShowCaption = source.ShowCaption();
  FCore->CaptionHeight = source.CaptionHeight();
  OnChangeFocus = source.OnChangeFocus;
  OnPaint = source.OnPaint;
  OnOwnerDraw = source.OnOwnerDraw;
  OnOwnerCameraSearch = source.OnOwnerCameraSearch;
  OnBeginMove = source.OnBeginMove;
  OnEndMove = source.OnEndMove;
  // Comes after OnChangeFocus is copied, so a change of focus is reported to the handler taken
  // from the source view.
  SetIsInFocus(source.IsInFocus());
}

// --- The source

void TZVCamView::SetVideoSource(TZVVideoSource* value) {
  AssertMainThread();
  TZVVideoSource* const old = FCore->VideoSource;
  // Setting the same source again is a no-op, so a running stream keeps its picture.
  if (value == old) return;
  if (old) {
    // The old source is detached completely, its timers and animation included, before the new one
    // is stored. The pointer is in place before the new source learns of the view, because
    // AcceptFrame refuses frames while it is null.
    old->UnRegisterCamView(this);
    RemoveFreeNotification(old);
    FCore->DisableTimerWaitVideoFrameForAnimation();
    FCore->StopWaitAnimation();
  }
  FCore->VideoSource = value;
  if (value) {
    value->RegisterCamView(this);
    FreeNotification(value);
  }
  if (const TZVCamera* camera = GetCamera()) {
    // ClearLastFrame below turns this off again if the view has a window, and repaints if it was
    // on. Without a window that call returns at once and the value stays.
    FCore->HasImage = camera->IsVideoPlaying();
    // A view given a camera in the middle of its search shows the search too.
    FCore->CameraSearchPanelVisible = camera->IsSearchCamera() && FCore->Looks.ShowCameraSearch;
    if (FCore->CameraSearchPanelVisible) FCore->TxtCameraSearch = FCore->SearchText(*camera);
  } else {
    FCore->HasImage = false;
    FCore->CameraSearchPanelVisible = false;
  }
  ClearLastFrame(true);
  RepaintControl();
}

TZVCamera* TZVCamView::GetCamera() const {
  // Null both when there is no source and when the source is of another kind, so every caller has
  // to test the result.
  return dynamic_cast<TZVCamera*>(FCore->VideoSource.load());
}

void TZVCamView::Notification(TComponent* component) {
  TControl::Notification(component);
  // The source is being freed: dropping it here keeps the view from holding a dangling pointer.
  if (component == FCore->VideoSource) SetVideoSource(nullptr);
}

std::string TZVCamView::GUIDFilter() const {
  return FCore->AllowEmptyGUID ? std::string() : GUIDFrom();
}

void TZVCamView::SetUseOptimalVideoResolution(bool value) {
  FCore->UseOptimalVideoResolution = value;
  FCore->ApplyOptimalVideoResolution();
}

// Asks the camera for the resolution that best suits the size of the picture on screen. It runs on
// a resize, at the start of a stream and when the setting is written, and does nothing for file
// playback, at design time or without a camera.
void TZVCamView::TCore::ApplyOptimalVideoResolution() {
  TZVCamera* camera = View.GetCamera();
  if (!camera || camera->IsFilePlaying() || View.IsDesigning() || !UseOptimalVideoResolution)
    return;
  // This is the picture's rectangle, without caption and borders. In vvmNormal and vvmCenter it
  // has the size of the video itself, so there the view's size has no influence.
  const TRect frame = View.GetFrameRect();
  const TZVVideoResolution resolution =
      TZVVideoSource::GetOptimalVideoResolution(frame.Width(), frame.Height());
  // Resizing calls this again and again, so the camera is addressed just when the answer changes.
  if (resolution != camera->VideoResolution()) camera->SetVideoResolution(resolution);
}

// --- Plain settings that repaint

void TZVCamView::SetViewMode(TZVCamViewMode value) {
  if (FCore->ViewMode.exchange(value) != value) RepaintControl();
}

void TZVCamView::SetFrameScaleQuality(TZVMFrameScaleQuality value) {
  FCore->FrameScaleQuality = value;
  // A painter holds its own copy of the setting and has to be told. The software path reads the
  // field at each paint.
  if (FCore->PainterData) FCore->PainterData->ChangeQuality(value);
}

void TZVCamView::SetTitle(std::string value) {
  if (FCore->Title == value) return;
  FCore->Title = std::move(value);
  Repaint();
}

void TZVCamView::SetCaptionParts(TZVCameraCaptionParts value) {
  if (FCore->Looks.CaptionParts == value) return;
  FCore->Looks.CaptionParts = value;
  Repaint();
}

void TZVCamView::SetShowCaption(bool value) {
  if (FCore->ShowCaption.exchange(value) != value) Repaint();
}

void TZVCamView::SetCaptionHeight(int value) {
  if (FCore->CaptionHeight.exchange(value) != value) Repaint();
}

void TZVCamView::SetCaptionColor(TColor value) {
  if (std::exchange(FCore->Looks.CaptionColor, value) != value) RepaintControl();
}

void TZVCamView::SetCaptionFont(const TFont& value) {
  if (FCore->Looks.CaptionFont == value) return;
  FCore->Looks.CaptionFont = value;
  Repaint();
}

void TZVCamView::SetShowFrameRect(bool value) {
  if (std::exchange(FCore->Looks.ShowFrameRect, value) != value) Repaint();
}

void TZVCamView::SetFocusLineColor(TColor value) {
  if (std::exchange(FCore->Looks.FocusLineColor, value) != value) RepaintControl();
}

void TZVCamView::SetHoverLineColor(TColor value) {
  if (std::exchange(FCore->Looks.HoverLineColor, value) != value) RepaintControl();
}

void TZVCamView::SetShowCameraSearch(bool value) {
  if (FCore->Looks.ShowCameraSearch == value) return;
  FCore->Looks.ShowCameraSearch = value;
  // Turning the setting off hides the panel at once, which also lets AcceptFrame take frames
  // again. Turning it on shows nothing until the next search notice or change of source.
  if (!value) FCore->CameraSearchPanelVisible = false;
  RepaintControl();
}

void TZVCamView::SetSearchPanelColor(TColor value) {
  if (std::exchange(FCore->Looks.SearchPanelColor, value) != value) RepaintControl();
}

void TZVCamView::SetSearchPanelTextColor(TColor value) {
  if (std::exchange(FCore->Looks.SearchPanelTextColor, value) != value) RepaintControl();
}

void TZVCamView::SetIconStyle(TZVMIconStyle value) {
  if (std::exchange(FCore->Looks.IconStyle, value) != value) RepaintControl();
}

void TZVCamView::SetLanguage(TZVMLanguage value) {
  if (std::exchange(FCore->Looks.Language, value) != value) RepaintControl();
}

void TZVCamView::SetIsInFocus(bool value) {
  if (FCore->IsInFocus == value) return;
  // Stored before the event, so a handler that asks IsInFocus gets the new value.
  FCore->IsInFocus = value;
  OnChangeFocus(this);
}

// --- Render mode

void TZVCamView::SetRenderMode(TZVMRenderMode value) {
  AssertMainThread();
  if (value == FCore->RenderMode) return;
  if (IsDesigning()) {
    // At design time the wish is stored and no painter is created.
    FCore->RenderMode = value;
    return;
  }
  {
    const TLockGuard lock(FCore->LastFrameSection);
    // The old surface is hidden and its data freed before another painter starts. The software
    // state is set up first, so if every attempt below fails the view is already in a consistent
    // mode.
    FCore->ShowPainterSurface(false);
    FCore->PainterData.reset();
    FCore->CurRenderMode = zvmrmSoftware;
    FCore->PainterAnySize = true;
    FCore->RenderMode = value;
    // Auto tries OpenGL and then Skia, stopping at the first that starts. Software goes through
    // neither branch and ends up not in force, which is right for it.
    const bool inForce = value == zvmrmAuto
                             ? FCore->InitPainter(zvmrmOpenGL) || FCore->InitPainter(zvmrmSkia)
                             : value != zvmrmSoftware && FCore->InitPainter(value);
    // Needed after a failure too: InitPainter may have switched double buffering off before it
    // gave up.
    if (!inForce) SetDoubleBuffered(true);
  }
  Invalidate();
}

// Starts a painter and puts it in force. The caller holds LastFrameSection. PainterData,
// PainterAnySize and CurRenderMode change only after Init succeeds, so false leaves those three as
// they were.
bool TZVCamView::TCore::InitPainter(TZVMRenderMode mode) {
  TZVCamViewPainter* painter = GetCamViewPainterFor(mode);
  if (!painter) return false;
  View.SetDoubleBuffered(!painter->IsFullWindowPainter());
  std::unique_ptr<TZVCamViewPainterData> data = painter->CreateData(View.IsMultiView);
  if (!data->Init(View, FrameScaleQuality)) return false;
  PainterAnySize = data->SupportsAnyBitmapSize();
  PainterData = std::move(data);
  CurRenderMode = mode;
  if (!View.IsMultiView && painter->IsFullWindowPainter()) {
    // A new full-window painter has seen no resize yet, so it gets the present size here; later
    // sizes come through Resize.
    PainterData->DoOnControlResize(View.ClientRect().Width(), View.ClientRect().Height(),
                                   View.Color());
  }
  return true;
}

void TZVCamView::UpdateWithMultiViewData(const TZVCamViewPainterData& multiView) {
  const TLockGuard lock(FCore->LastFrameSection);
  if (!FCore->PainterData) return;
  FCore->PainterData->UpdateWithMultiViewData(multiView);
  // Asked again because the shared data can change the answer, and AcceptFrame uses it to choose
  // between storing a frame as it is and scaling it.
  FCore->PainterAnySize = FCore->PainterData->SupportsAnyBitmapSize();
}

void TZVCamView::TCore::ShowPainterSurface(bool value) {
  if (PainterData) PainterData->ShowSurface(value);
}

// --- Geometry

int TZVCamView::TCore::Scaled(int length96) const { return ZVConvertFrom96DPI(length96, &View); }

TRect TZVCamView::GetCaptionRect() const {
  // Heights under 10 count as 10, before scaling: a setting of 4 at 144 DPI gives 15 pixels. The
  // rectangle is the same whether or not the caption is shown.
  return {0, 0, Width(), FCore->Scaled(std::max(FCore->CaptionHeight.load(), 10))};
}

TRect TZVCamView::GetClientArea() const {
  // In a view lower than its caption the bottom lies above the top. GetVideoRect treats such a
  // height as zero.
  return {0, FCore->ShowCaption ? GetCaptionRect().Bottom : 0, Width(), Height()};
}

// Places the video by view mode, in the coordinates of the client area. The result may be larger
// than that area and start at negative positions. When a size is zero there is no ratio to work
// with, and the whole area is returned.
TRect TZVCamView::GetVideoRect(const TRect& clientArea, int videoWidth, int videoHeight) const {
  const int left = clientArea.Left;
  const int top = clientArea.Top;
  const int width = std::max(clientArea.Width(), 0);
  const int height = std::max(clientArea.Height(), 0);
  if (videoWidth == 0 || videoHeight == 0 || width == 0 || height == 0) return clientArea;
  const double vw = videoWidth, vh = videoHeight, w = width, h = height;
  switch (FCore->ViewMode.load()) {
    case vvmNormal:
      return Bounds(left, top, videoWidth, videoHeight);
    case vvmCenter:
      return Bounds(RoundHalfEven((w - vw) / 2 + left), RoundHalfEven((h - vh) / 2 + top),
                    videoWidth, videoHeight);
    case vvmCut:
      // Fills the area and lets the longer side stick out. For 1920x1080 in 800x600, 1.8 is below
      // 2.4, so the height fits and the width becomes 1067, starting at -134.
      if (vh / h >= vw / w) {
        const int fitted = RoundHalfEven(vh * w / vw);
        return Bounds(left, RoundHalfEven((h - fitted) / 2 + top), width, fitted);
      } else {
        const int fitted = RoundHalfEven(vw * h / vh);
        return Bounds(RoundHalfEven((w - fitted) / 2 + left), top, fitted, height);
      }
    case vvmAspect:
      // Shows the whole video with bars. For 1920x1080 in 800x600, 1.33 is below 1.78, so the
      // width fits, the height becomes 450 and the top is 75.
      if (w / h >= vw / vh) {
        const int fitted = RoundHalfEven(vw * h / vh);
        return Bounds(RoundHalfEven((w - fitted) / 2 + left), top, fitted, height);
      } else {
        const int fitted = RoundHalfEven(vh * w / vw);
        return Bounds(left, RoundHalfEven((h - fitted) / 2 + top), width, fitted);
      }
    default:
      // Other modes stretch the video over the whole area, whatever its proportions.
      return clientArea;
  }
}

TRect TZVCamView::GetFrameRect() const {
  return GetVideoRect(GetClientArea(), FCore->OldImageWidth, FCore->OldImageHeight);
}

// --- The frame path

void TZVCamView::ViewerGetImageBMP(TObject* /*sender*/, const TZVMBitmap& frame, const TGUID& guid,
                                   uint16_t videoIndex, bool isCamera) {
  // One frame waits at a time: until it is painted or cleared, new ones are dropped rather than
  // queued, so a slow paint cannot pile up work.
  if (IsDesigning() || IsDestroying() || FCore->IsViewerImage > 0) return;
  const TLockGuard lock(FCore->LastFrameSection);
  const bool accepted = FCore->AcceptFrame(frame, guid, videoIndex, isCamera);
  // Once on, the mark stays on here: a refused frame does not take it back.
  FCore->NewFrame = FCore->NewFrame || accepted;
  if (!accepted) return;
  if (OnNewVideoFrame) {
    // The handler replaces the posted repaint and runs with the lock held. It has to bring about a
    // paint or a MarkFramePainted call, or the view takes no further frame.
    OnNewVideoFrame(this);
  } else {
    PostRepaintFrame(false);
  }
}

// Decides whether a frame belongs to this view and stores it. The caller holds LastFrameSection.
// False means the picture and its counters are untouched.
bool TZVCamView::TCore::AcceptFrame(const TZVMBitmap& frame, const TGUID& guid, uint16_t videoIndex,
                                    bool isCamera) {
  const TZVVideoSource* source = VideoSource;
  if (!ViewerHandleAllocated() || !source || CameraSearchPanelVisible) return false;
  // Frames from a camera skip this test. Others need both the GUID and the index to match, unless
  // AllowEmptyGUID is set.
  if (!isCamera && !AllowEmptyGUID &&
      (GUIDToStringA(guid) != GUIDFrom.Get() || videoIndex != IndexFrom)) {
    return false;
  }
  if (source->IsAborting()) return false;

  const int width = frame.Width();
  const int height = frame.Height();
  // Must run before the old sizes are overwritten below, since it looks for a change of size. A
  // view with alClient gets its size from its parent and is left alone. The resize is posted, so
  // it runs after this method has let go of the lock.
  if (AutoSize && View.Align() != alClient &&
      (!HasImage || width != OldImageWidth || height != OldImageHeight)) {
    ZVMessages().PostCall(
        &View, [this, width, height] { View.SetBounds(View.Left(), View.Top(), width, height); });
  }
  HasImage = true;
  // GetFrameRect below works from these two values, so they have to be stored before the target
  // size is computed.
  OldImageWidth = width;
  OldImageHeight = height;

  // The exchange lets one frame post the call and keeps the following ones quiet until the timer
  // is disarmed or declines to start.
  if (!RememberLastFrame && !IsWaitVideoFrame.exchange(true)) {
    ZVMessages().PostCall(&View, [this] { ArmVideoLostTimer(); });
  }
  LastFrameTick = ZVMGetTickCount();
  // At most one reset is under way at a time. The flag is cleared at the start of the posted call,
  // so a frame that comes during it can ask for another.
  if ((IsWaitAnimationPlaying || !WaitDelayArmed) && !WaitResetPosted.exchange(true)) {
    ZVMessages().PostCall(&View, [this] {
      WaitResetPosted = false;
      EnableTimerWaitVideoFrameForAnimation();
      StopWaitAnimation();
    });
  }

  const TRect target = View.GetFrameRect();
  int targetWidth = target.Width();
  int targetHeight = target.Height();
  if (PainterData) {
    // A painter without support for any size gets sides that are powers of two: a picture of
    // 800x450 on screen is stored as 512x256 and stretched back when drawn.
    targetWidth = GetPowerOfTwoSize(targetWidth);
    targetHeight = GetPowerOfTwoSize(targetHeight);
  }
  if (!PainterData || PainterAnySize || (targetWidth == width && targetHeight == height)) {
    LastFrame.AssignZVMBitmap(frame);
  } else {
    // The bitmap is resized just when a side differs, so a steady stream keeps reusing the same
    // one.
    if (LastFrame.Width() != targetWidth) LastFrame.SetWidth(targetWidth);
    if (LastFrame.Height() != targetHeight) LastFrame.SetHeight(targetHeight);
    LastFrame.StretchDraw({0, 0, targetWidth, targetHeight}, frame);
  }
  // Three separate marks: a paint is due, the frame is still to be counted for the FPS, and the
  // video-lost timer has seen a sign of life.
  IsViewerImage = 1;
  FrameToCount = true;
  ++ImgCount;
  return true;
}

bool TZVCamView::TCore::ViewerHandleAllocated() const {
  // Inside a multi view the parent's window is the one that counts.
  return View.IsMultiView ? View.ParentHandleAllocated() : View.HandleAllocated();
}

TZVCamView::TImageInfo TZVCamView::GetLastImageInfo() {
  // One lock around all the values, so that they describe the same frame.
  const TLockGuard lock(FCore->LastFrameSection);
  return {FCore->HasImage, FCore->ImgCount, FCore->IsViewerImage, FCore->OldImageWidth,
          FCore->OldImageHeight};
}

void TZVCamView::AssignLastFrame(TZVCamView* view) {
  AssertMainThread();
  if (!view || view == this) return;
  // The other view's frame is taken under its lock and handed over under this one's, so that no
  // thread holds both and two views copying each other never wait for each other. The copy shares
  // the pixels.
  TZVMBitmap frame;
  TImageInfo info;
  bool newFrame = false;
  {
    const TLockGuard lock(view->FCore->LastFrameSection);
    frame.Assign(view->FCore->LastFrame);
    info = {view->FCore->HasImage, view->FCore->ImgCount, view->FCore->IsViewerImage,
            view->FCore->OldImageWidth, view->FCore->OldImageHeight};
    newFrame = view->FCore->NewFrame;
  }
  {
    const TLockGuard lock(FCore->LastFrameSection);
    FCore->LastFrame.Assign(frame);
    FCore->HasImage = info.HasImage;
    FCore->ImgCount = info.ImgCount;
    FCore->IsViewerImage = info.IsViewerImage;
    // A frame the other view had already painted is not counted in this view's FPS.
    FCore->FrameToCount = info.IsViewerImage > 0;
    FCore->OldImageWidth = info.OldImageWidth;
    FCore->OldImageHeight = info.OldImageHeight;
    FCore->NewFrame = FCore->NewFrame || newFrame;
  }
  FCore->TxtCameraSearch = view->FCore->TxtCameraSearch;
  RepaintControl();
}

void TZVCamView::ClearLastFrame(bool isCallEvent) {
  // Without a window, or during destruction, nothing is cleared and no event is raised.
  if (IsDestroying() || !FCore->ViewerHandleAllocated()) return;
  bool hadImage = false;
  {
    const TLockGuard lock(FCore->LastFrameSection);
    hadImage = FCore->HasImage.exchange(false);
    // Clearing also drops the pending mark; otherwise a frame that was never painted would block
    // those that follow.
    FCore->IsViewerImage = 0;
    FCore->FrameToCount = false;
    FCore->LastFrame.Reset();
  }
  if (hadImage) RepaintControl();
  // Raised after the lock is released, and also when there was no picture to clear.
  if (isCallEvent) OnClearLastFrame(this);
}

// --- Stream notices

void TZVCamView::ViewerBeginVideoStream(TObject* /*sender*/) {
  if (IsMultiView && OnMultiBeginVideoStream) {
    // The handler takes over clearing and repainting for a view in a multi view. The playing flag
    // and the wait for frames below apply either way.
    OnMultiBeginVideoStream(this);
  } else {
    ClearLastFrame(true);
    RepaintControl();
    FCore->ApplyOptimalVideoResolution();
  }
  FCore->IsVideoStreamPlaying = true;
  FCore->EnableTimerWaitVideoFrameForAnimation();
}

void TZVCamView::ViewerDoneVideoStream(TObject* /*sender*/, int /*status*/) {
  FCore->IsVideoStreamPlaying = false;
  FCore->DisableTimerWaitVideoFrameForAnimation();
  FCore->StopWaitAnimation();
  // The stored bitmap is left in place: with HasImage off, DrawControl paints the background
  // instead.
  FCore->HasImage = false;
  RepaintControl();
}

void TZVCamView::ViewerSearchCamera(TObject* /*sender*/) {
  if (IsDesigning()) return;
  ClearLastFrame(true);
  const TZVCamera* camera = GetCamera();
  if (!camera || camera->CameraHost().empty()) return;
  FCore->TxtCameraSearch = FCore->SearchText(*camera);
  // While the panel is visible AcceptFrame refuses frames, until ViewerDoneSearchCamera hides it.
  // With ShowCameraSearch off, frames go on being accepted.
  FCore->CameraSearchPanelVisible = FCore->Looks.ShowCameraSearch;
  Repaint();
}

std::string TZVCamView::TCore::SearchText(const TZVCamera& camera) const {
  std::string address = camera.CameraHost();
  // Port 0 is left out: host "cam" with port 8080 gives "cam:8080", with port 0 just "cam". A
  // message without "%s" is shown unchanged.
  if (camera.CameraPort() != 0) address += ":" + std::to_string(camera.CameraPort());
  std::string text = ZVMGetMessage(Looks.Language, zvmmAccessingCamera);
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
  // A held direction goes again, once the camera has taken this notice: until then it still counts
  // the move as under way, and refuses another. Home goes once a press: sent again, a camera that
  // is already home answers at once, and would be sent it without end.
  if (FCore->Held.Center) return;
  ZVMessages().PostCall(this, [this] {
    // Tested again because the view may have begun destruction, or the held button may have
    // changed, between the post and this call.
    if (!IsDestroying() && !FCore->Held.Center) MoveStateDownButton();
  });
}

// --- Repaints

void TZVCamView::PostRepaintFrame(bool fullRepaint) {
  if (IsUpdateLocked()) {
    // The frame is already marked pending, so losing this request would stop the flow of frames.
    // UnlockUpdates sends it later.
    FCore->RepaintMissed = true;
    return;
  }
  if (IsDestroying() || !FCore->ViewerHandleAllocated()) return;
  ZVMessages().PostMessage2(this, WM_ZV_REPAINT_FRAME, fullRepaint ? 1 : 0);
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
  // The time in the caption has to move on with the picture, so the caption is repainted too.
  if (FCore->Looks.CaptionParts.Contains(zvccpTime)) return RepaintControl();
  if (IsUpdateLocked() || IsDestroying()) return;
  if (IsMultiView) {
    DoOwnerDraw(false);
    return;
  }
  InvalidateRect(GetClientArea());
}

// Returns whether a handler did the drawing, which tells Paint to skip its own. The handler counts
// as having painted the frame, so the next one may come in.
bool TZVCamView::DoOwnerDraw(bool fullRedraw) {
  if (IsDesigning() || !OnOwnerDraw) return false;
  OnOwnerDraw(this, fullRedraw);
  FCore->IsViewerImage = 0;
  return true;
}

void TZVCamView::UnlockUpdates(bool allowRedraw) {
  // An unlock without a matching lock is ignored, which keeps the counter from going below zero.
  // Just the last of nested unlocks goes on to repaint.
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
  // Held for the whole paint, handlers included, so the frame cannot be replaced halfway through.
  const TLockGuard lock(FCore->LastFrameSection);
  if (DoOwnerDraw(true)) return;
  FCore->DrawControl();
}

void TZVCamView::TCore::DrawControl() {
  if (View.IsMultiView || View.IsUpdateLocked()) return;
  // Clears the pending mark on every way out from here on, including the early return after a
  // painter has drawn.
  const TScopeExit painted([this] { IsViewerImage = 0; });
  TCanvas& canvas = View.Canvas();
  bool canDrawPaint = true;
  // A handler may draw the picture itself and set canDrawPaint to false, which turns off both the
  // painter and the software drawing of the frame.
  if (HasImage) View.DrawInit(canvas, 0, 0, canDrawPaint);
  const TZVCamViewPainter* painter = View.GetCurrentPainter();
  const bool painterDraws =
      HasImage && canDrawPaint && PainterData && painter && painter->IsFullWindowPainter();
  // The surface is hidden whenever the canvas is used, so that it does not lie over what is drawn
  // there.
  ShowPainterSurface(painterDraws);
  if (painterDraws) {
    if (NewFrame || RememberLastFrame) painter->Draw(View, *PainterData);
    return;
  }
  if (HasImage) {
    View.DrawSoftwareClientArea(canvas, 0, 0, canDrawPaint);
  } else {
    View.DrawBGToSoftware(canvas, 0, 0);
  }
  View.DrawSoftwareOtherParts(canvas, 0, 0, true);
}

void TZVCamView::DrawInit(TCanvas& canvas, int offX, int offY, bool& canDrawPaint) {
  canDrawPaint = true;
  if (OnPaint || OnMultiPaint) {
    const TLockGuard lock(FCore->LastFrameSection);
    TBitmap& frame = FCore->LastFrame.GetBitmap();
    OnPaint(this, frame, canvas, canDrawPaint);
    OnMultiPaint(this, frame, canvas, offX, offY, canDrawPaint);
  }
  // Each accepted frame counts once. Repaints of the same frame, such as after a window was
  // uncovered, leave the rate alone.
  if (FCore->FrameToCount.exchange(false)) ZVRecalcFPS(1, FCore->FPS);
}

// Passing 0 asks for the rate without adding a frame.
double TZVCamView::GetFPS() { return ZVRecalcFPS(0, FCore->FPS); }

void TZVCamView::DrawSoftwareClientArea(TCanvas& canvas, int offX, int offY, bool canDrawPaint) {
  const TRect area = GetClientArea().Moved(offX, offY);
  const TRect frame = GetFrameRect().Moved(offX, offY);
  {
    const TLockGuard lock(FCore->LastFrameSection);
    if ((FCore->NewFrame || FCore->RememberLastFrame) && canDrawPaint) {
      const TZVCamViewPainter* painter = GetCurrentPainter();
      // A painter that does not own the window draws just the frame's rectangle, and the bars
      // below are still filled here.
      if (FCore->PainterData && painter && !painter->IsFullWindowPainter()) {
        painter->DrawVideoFrame(frame, *this, *FCore->PainterData);
      } else if (!FCore->LastFrame.IsEmpty()) {
        const TPixelView pixels{FCore->LastFrame.ConstData(),
                                {FCore->LastFrame.Width(), FCore->LastFrame.Height()},
                                FCore->LastFrame.IsOpaque()};
        canvas.StretchDraw(frame, pixels, FCore->FrameScaleQuality == zvmfscNormal);
      }
    }
  }
  if (frame == area) return;
  ZVMSetBrushColor(canvas, MZVGetSysColor(Color()));
  // Top, bottom, left and right of the picture. With the area 800x600 and the picture 450 high
  // from 75, the top strip is 0 to 75, the bottom one 525 to 600, and the side strips have no
  // width.
  const TRect strips[] = {{area.Left, area.Top, area.Right, frame.Top},
                          {area.Left, frame.Bottom, area.Right, area.Bottom},
                          {area.Left, frame.Top, frame.Left, frame.Bottom},
                          {frame.Right, frame.Top, area.Right, frame.Bottom}};
  for (const TRect& strip : strips) {
    if (!strip.IsEmpty()) canvas.FillRect(strip);
  }
}

void TZVCamView::DrawSoftwareOtherParts(TCanvas& canvas, int offX, int offY, bool drawCaption) {
  // Later parts lie over earlier ones, and all of them over the video, which is already on the
  // canvas.
  DrawCameraSearch(canvas, offX, offY);
  DrawWaitAnimation(canvas, offX, offY);
  DrawFrameRect(canvas, offX, offY);
  if (drawCaption) DrawCaption(canvas, offX, offY);
  DrawButtons(canvas);
}

void TZVCamView::Resize() {
  {
    const TLockGuard lock(FCore->LastFrameSection);
    const TZVCamViewPainter* painter = GetCurrentPainter();
    if (FCore->PainterData && !IsMultiView && painter && painter->IsFullWindowPainter()) {
      // The painter's surface gets its new size before the repaint posted below, under the lock
      // that painting holds.
      FCore->PainterData->DoOnControlResize(ClientRect().Width(), ClientRect().Height(), Color());
    }
  }
  FCore->ApplyOptimalVideoResolution();
  PostRepaintFrame(true);
}

void TZVCamView::ChangeScale(int multiplier, int divisor) {
  TControl::ChangeScale(multiplier, divisor);
  // The caption font belongs to the view's own looks, so it is scaled here, next to the base
  // class's work.
  FCore->Looks.CaptionFont.Height = MulDiv(FCore->Looks.CaptionFont.Height, multiplier, divisor);
}

// --- The video-lost timer

void TZVCamView::TCore::ArmVideoLostTimer() {
  if (View.IsDestroying() || View.IsDesigning() || RememberLastFrame) {
    // Gives back the mark AcceptFrame set before posting this call, so that a later frame can try
    // again.
    IsWaitVideoFrame = false;
    return;
  }
  IsWaitVideoFrame = true;
  TimerWaitForVideoFrame.SetInterval(5000);
  TimerWaitForVideoFrame.SetEnabled(true);
}

void TZVCamView::TCore::DisarmVideoLostTimer() {
  TimerWaitForVideoFrame.SetEnabled(false);
  IsWaitVideoFrame = false;
}

void TZVCamView::TCore::VideoLostTick() {
  // Disarmed before the count is read again under the lock, so a frame arriving between the two
  // finds the mark off and arms the timer anew.
  if (ImgCount == 0) DisarmVideoLostTimer();
  if (RememberLastFrame) return;
  bool cameNone = false;
  {
    const TLockGuard lock(LastFrameSection);
    // Counts the frames since the last tick. At 25 frames a second a tick sees about 125 and sets
    // the count to zero; a tick that finds zero drops the picture. It therefore goes between 5 and
    // 10 seconds after the last frame.
    cameNone = ImgCount == 0;
    HasImage = !cameNone;
    ImgCount = 0;
  }
  if (!cameNone) return;
  View.ClearLastFrame(true);
  // HasImage is already off, so the clear itself would leave the old picture on the screen.
  View.RepaintControl();
}

}  // namespace vidpack
