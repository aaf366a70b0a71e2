// The multiview's component, its cells and their collection.
#include <vidpack/display/MZVCamControl.h>
#include <vidpack/display/MZVCamMultiView.h>
#include <vidpack/display/internal/MZVCamMultiViewCore.h>
#include <vidpack/foundation/MZVCoreCanvas.h>
#include <vidpack/foundation/MZVLocalize.h>
#include <vidpack/platform/internal/FullScreenWindow.h>
#include <vidpack/platform/internal/Math.h>

#include <cmath>

namespace vidpack {
namespace {

constexpr double kSameFramePerSec = 1e-5;
constexpr int kAudioStrip = 10;

}  // namespace

// --- The cell

TZVCamViewItem::TZVCamViewItem(TZVCamMultiView& multiView, int index)
    : FMultiView(multiView), FTitle(mzvmsgCamera) {
  FTitle.replace(FTitle.find("%d"), 2, std::to_string(index + 1));
}

TZVCamViewItem::~TZVCamViewItem() = default;

int TZVCamViewItem::Index() const { return FMultiView.Viewers().IndexOf(this); }

int TZVCamViewItem::Actual(int value96) const {
  return ZVConvertFrom96DPI(value96, FViewer ? static_cast<const TControl*>(FViewer.get())
                                             : static_cast<const TControl*>(&FMultiView));
}
int TZVCamViewItem::GetActualLeft() const { return Actual(FLeft); }
int TZVCamViewItem::GetActualTop() const { return Actual(FTop); }
int TZVCamViewItem::GetActualWidth() const { return Actual(FWidth); }
int TZVCamViewItem::GetActualHeight() const { return Actual(FHeight); }
TRect TZVCamViewItem::GetBounds() const {
  return Bounds(GetActualLeft(), GetActualTop(), GetActualWidth(), GetActualHeight());
}

void TZVCamViewItem::SetBounds(const TRect& r) {
  if (r == GetBounds()) return;
  const TControl* ppi = FViewer ? static_cast<const TControl*>(FViewer.get()) : &FMultiView;
  FLeft = ZVConvertTo96DPI(r.Left, ppi);
  FTop = ZVConvertTo96DPI(r.Top, ppi);
  FWidth = ZVConvertTo96DPI(r.Width(), ppi);
  FHeight = ZVConvertTo96DPI(r.Height(), ppi);
  AdjustViewersPositions();
  UpdateOriginalSize(false);
  Update();
}

void TZVCamViewItem::SetPlace(int& field, int value) {
  if (field == value) return;
  field = value;
  AdjustViewersPositions();
  UpdateOriginalSize(false);
  ResizeViewer();
  Update();
}

void TZVCamViewItem::GetViewerRects(TRect& videoRect, TRect& audioRect) const {
  const TRect b = GetBounds();
  if (!FAViewer) {
    videoRect = b;
    audioRect = {};
    return;
  }
  const int s = ZVConvertFrom96DPI(kAudioStrip, &FMultiView);
  const int l = b.Left, t = b.Top, w = b.Width(), h = b.Height();
  switch (FAlignAudioViewer) {
    case zvaavTop:
      audioRect = Bounds(l, t, w, s);
      videoRect = Bounds(l, audioRect.Bottom, w, h - s);
      break;
    case zvaavBottom:
      videoRect = Bounds(l, t, w, h - s);
      audioRect = Bounds(l, videoRect.Bottom, w, s);
      break;
    case zvaavLeft:
      audioRect = Bounds(l, t, s, h);
      videoRect = Bounds(audioRect.Right, t, w - s, h);
      break;
    case zvaavRight:
      videoRect = Bounds(l, t, w - s, h);
      audioRect = Bounds(videoRect.Right, t, s, h);
      break;
    case zvaavClient:
      audioRect = b;
      videoRect = {};
      break;
  }
}

void TZVCamViewItem::AdjustViewersPositions() {
  TRect video, audio;
  GetViewerRects(video, audio);
  if (FAViewer && FAViewer->BoundsRect() != audio) FAViewer->SetBoundsRect(audio);
  if (FViewer && FViewer->BoundsRect() != video) FViewer->SetBoundsRect(video);
}

void TZVCamViewItem::Update() { FMultiView.RepaintControl(); }

void TZVCamViewItem::ResizeViewer() {
  if (!FMultiView.IsUpdateLocked()) FMultiView.ResizeViewers(-1);
}

void TZVCamViewItem::SetVideoSource(TZVVideoSource* value) {
  if (value == FVideoSource) return;
  TZVVideoSource* old = std::exchange(FVideoSource, value);
  // Another cell may still show the old source, and must still hear when it goes.
  if (old && !FMultiView.IsSourceUsed(old, this)) FMultiView.RemoveFreeNotification(old);
  if (FViewer) FViewer->SetVideoSource(value);
  if (value) {
    if (FUseFramePerSec && std::abs(value->FramePerSec() - FFramePerSec) > kSameFramePerSec) {
      value->SetFramePerSec(FFramePerSec);
    }
    FMultiView.FreeNotification(value);
  }
  if (Index() >= 0 && Index() == FMultiView.ViewerIndex()) FMultiView.UpdateMainViewer();
  Update();
  FMultiView.UpdateRedrawingTimer();
}

void TZVCamViewItem::SetMainViewer(bool value) {
  if (std::exchange(FMainViewer, value) == value) return;
  if (FViewer) value ? FViewer->LockFocus() : FViewer->UnlockFocus();
  Update();
}

void TZVCamViewItem::SetUseFramePerSec(bool value) {
  if (std::exchange(FUseFramePerSec, value) == value) return;
  if (value && FVideoSource) FVideoSource->SetFramePerSec(FFramePerSec);
  Update();
}

void TZVCamViewItem::SetFramePerSec(double value) {
  if (std::exchange(FFramePerSec, value) == value) return;
  if (FUseFramePerSec && FVideoSource) FVideoSource->SetFramePerSec(value);
  Update();
}

void TZVCamViewItem::SetTitle(std::string value) {
  if (FTitle == value) return;
  FTitle = std::move(value);
  if (FViewer) FViewer->SetTitle(FTitle);
  Update();
}

// The setters that hand a value straight to the cell.
#define ZV_CELL_SETTER(Name, Type, Field)      \
  void TZVCamViewItem::Set##Name(Type value) { \
    if (Field == value) return;                \
    Field = value;                             \
    if (FViewer) FViewer->Set##Name(Field);    \
    Update();                                  \
  }
ZV_CELL_SETTER(CaptionParts, TZVCameraCaptionParts, FCaptionParts)
ZV_CELL_SETTER(ShowCaption, bool, FShowCaption)
ZV_CELL_SETTER(ShowCameraSearch, bool, FShowCameraSearch)
ZV_CELL_SETTER(ViewMode, TZVCamViewMode, FViewMode)
ZV_CELL_SETTER(UseOptimalVideoResolution, bool, FUseOptimalVideoResolution)
#undef ZV_CELL_SETTER

void TZVCamViewItem::SetGUIDFrom(std::string value) {
  if (FGUIDFrom == value) return;
  FGUIDFrom = std::move(value);
  if (FViewer) FViewer->SetGUIDFrom(FGUIDFrom);
  if (FAViewer) FAViewer->SetGUIDFrom(FGUIDFrom);
  Update();
}

void TZVCamViewItem::SetIndexFrom(uint16_t value) {
  if (std::exchange(FIndexFrom, value) == value) return;
  if (FViewer) FViewer->SetIndexFrom(value);
  if (FAViewer) FAViewer->SetIndexFrom(value);
  Update();
}

void TZVCamViewItem::SetColor(TColor value) {
  if (std::exchange(FColor, value) == value) return;
  if (FViewer) FViewer->SetColor(FMultiView.CellColor(*this));
  Update();
}

void TZVCamViewItem::SetCaptionColor(TColor value) {
  if (std::exchange(FCaptionColor, value) == value) return;
  if (FViewer) FViewer->SetCaptionColor(FMultiView.CellCaptionColor(*this));
  Update();
}

void TZVCamViewItem::SetAudioViewerColor(TColor value) {
  if (std::exchange(FAudioViewerColor, value) == value) return;
  if (FAViewer) FAViewer->SetColor(value);
  Update();
}

void TZVCamViewItem::SetFrameScaleQuality(TZVMFrameScaleQuality value) {
  if (std::exchange(FFrameScaleQuality, value) == value) return;
  if (FViewer) FViewer->SetFrameScaleQuality(value);
}

void TZVCamViewItem::SetAudioViewer(bool value) {
  if (std::exchange(FAudioViewer, value) == value) return;
  InitAudioViewer();
  Update();
}

void TZVCamViewItem::SetAlignAudioViewer(TZVAlignAudioViewer value) {
  if (std::exchange(FAlignAudioViewer, value) == value) return;
  AssignAudioViewerOrientation();
  AdjustViewersPositions();
  Update();
}

void TZVCamViewItem::SetAlignVideoViewer(TZVAlignVideoViewer value) {
  if (std::exchange(FAlignVideoViewer, value) == value) return;
  switch (value) {
    case zvavvTop:
      FAnchors = {zvmaLeft, zvmaTop, zvmaRight};
      break;
    case zvavvBottom:
      FAnchors = {zvmaLeft, zvmaRight, zvmaBottom};
      break;
    case zvavvLeft:
      FAnchors = {zvmaLeft, zvmaTop, zvmaBottom};
      break;
    case zvavvRight:
      FAnchors = {zvmaTop, zvmaRight, zvmaBottom};
      break;
    case zvavvClient:
      FAnchors = {zvmaLeft, zvmaTop, zvmaRight, zvmaBottom};
      break;
    case zvavvNone:
      break;
  }
  UpdateOriginalSize(false);
  ResizeViewer();
  Update();
}

void TZVCamViewItem::SetAnchors(TZVMAnchors value) {
  if (std::exchange(FAnchors, value) == value) return;
  UpdateOriginalSize(false);
  ResizeViewer();
  Update();
}

void TZVCamViewItem::UpdateOriginalSize(bool /*force*/) {
  if (FAnchorMove || FMultiView.IsDestroying()) return;
  FOriginalBounds = GetBounds();
  FOriginalParentSize = {FMultiView.Width(), FMultiView.Height()};
}

void TZVCamViewItem::InitAudioViewer() {
  if (!FAudioViewer) {
    FAViewer.reset();
  } else if (!FAViewer) {
    FAViewer = std::make_unique<TZVMicrophoneView>();
    FAViewer->ScaleForPPI(FMultiView.CurrentPPI());
    FAViewer->SetParentColor(false);
    FAViewer->SetColor(clWindow);
    FAViewer->IsMultiView = true;
    FAViewer->SetParent(&FMultiView);
    FAViewer->SetVisible(false);
    FAViewer->SetGUIDFrom(FGUIDFrom);
    AssignAudioViewerOrientation();
    AssignAudioViewerProperties();
    FAViewer->OnRepainting = [this](TObject*) { FMultiView.HookAudioRepainting(*this); };
  }
  AdjustViewersPositions();
}

void TZVCamViewItem::AssignAudioViewerOrientation() {
  if (!FAViewer) return;
  FAViewer->LockUpdates();
  const bool upright = FAlignAudioViewer == zvaavLeft || FAlignAudioViewer == zvaavRight ||
                       FAlignAudioViewer == zvaavClient;
  FAViewer->SetOrientation(upright ? zvmpoVertical : zvmpoHorizontal);
  FAViewer->UnlockUpdates(false);
}

void TZVCamViewItem::AssignAudioViewerProperties() {
  if (!FAViewer) return;
  FAViewer->LockUpdates();
  FAViewer->SetGUIDFrom(FGUIDFrom);
  FAViewer->SetIndexFrom(FIndexFrom);
  FAViewer->SetStyle(FMultiView.AudioViewerStyle());
  FAViewer->SetColor(FAudioViewerColor);
  if (auto* receiver = dynamic_cast<TCustomZVReceiver*>(FVideoSource)) {
    FAViewer->SetReceiverSource(receiver);
  } else {
    FAViewer->SetAudioSource(FMultiView.AudioSource());
  }
  FAViewer->UnlockUpdates(false);
}

void TZVCamViewItem::Assign(const TZVCamViewItem& source) {
  if (FViewer) FViewer->LockUpdates();
  TZVMicrophoneView* meterBefore = FAViewer.get();
  if (meterBefore) meterBefore->LockUpdates();
  SetTitle(source.Title());
  SetVideoSource(source.VideoSource());
  SetMainViewer(source.MainViewer());
  SetUseFramePerSec(source.UseFramePerSec());
  SetFramePerSec(source.FramePerSec());
  SetLeft(source.Left());
  SetTop(source.Top());
  SetWidth(source.Width());
  SetHeight(source.Height());
  SetCaptionParts(source.CaptionParts());
  SetShowCaption(source.ShowCaption());
  SetShowCameraSearch(source.ShowCameraSearch());
  SetViewMode(source.ViewMode());
  SetUseOptimalVideoResolution(source.UseOptimalVideoResolution());
  SetAlignAudioViewer(source.AlignAudioViewer());
  SetAlignVideoViewer(source.AlignVideoViewer());
  SetAnchors(source.Anchors());
  SetGUIDFrom(source.GUIDFrom());
  SetIndexFrom(source.IndexFrom());
  SetColor(source.Color());
  SetCaptionColor(source.CaptionColor());
  SetAudioViewerColor(source.AudioViewerColor());
  SetAudioViewer(source.AudioViewer());
  SetFrameScaleQuality(source.FrameScaleQuality());
  if (FViewer) FViewer->UnlockUpdates(true);
  if (meterBefore && meterBefore == FAViewer.get()) meterBefore->UnlockUpdates(true);
}

// --- The collection

TZVCamViewItem& TZVCamViewCollection::Add() {
  TZVCamViewItem& item = Append(std::make_unique<TZVCamViewItem>(FOwner, Count()));
  FOwner.HookAppendItem(item);
  return item;
}

void TZVCamViewCollection::Delete(int index) {
  TZVCamViewItem& item = Items(index);
  item.SetVideoSource(nullptr);  // no frames come while it goes
  FRemoving = index;
  TCollection::Delete(index);
  FRemoving = -1;
}

void TZVCamViewCollection::Clear() {
  BeginUpdate();
  while (Count() > 0) Delete(Count() - 1);
  EndUpdate();
}

void TZVCamViewCollection::Removed(TZVCamViewItem& item) { FOwner.HookRemoveItem(item, FRemoving); }

void TZVCamViewCollection::Update() { FOwner.RepaintControl(); }

int TZVCamViewCollection::FindViewer(const TZVCamView* viewer) const {
  for (int n = 0; n < Count(); ++n) {
    if (Items(n).Viewer() == viewer) return n;
  }
  return -1;
}

std::vector<std::string> TZVCamViewCollection::Titles() const {
  std::vector<std::string> titles;
  for (const auto& item : *this) titles.push_back(item->Title());
  return titles;
}

// --- The multiview

TZVCamMultiView::TZVCamMultiView(TComponent* owner)
    : TControl(owner), FCore(std::make_unique<TCore>()) {
  SetColor(0xE7BE9F);
  SetTabStop(true);
  SetDoubleBuffered(true);
  FCore->STimer.OnTimer = [this](TObject*) { TimerFullScreenIcon(); };
}

TZVCamMultiView::~TZVCamMultiView() {
  BeginDestroy();
  if (FCore->FormMultiView && !FCore->CloneOwner)
    FCore->FormMultiView->Close(false);  // it points at this one
  LockUpdates();
  FCore->STimer.SetEnabled(false);
  FCore->RedrawingTimer.reset();
  SetCameraControl(nullptr);
  FViewers.Clear();
  FCore->PainterData.reset();
}

void TZVCamMultiView::ForEachCell(const std::function<void(TZVCamViewItem&)>& call) {
  for (const auto& item : FViewers) {
    if (item->Viewer()) call(*item);
  }
}

TColor TZVCamMultiView::CellColor(const TZVCamViewItem& item) const {
  return item.Color() == clNone ? FLooks.ViewerColor : item.Color();
}

TColor TZVCamMultiView::CellCaptionColor(const TZVCamViewItem& item) const {
  return item.CaptionColor() == clNone ? FLooks.CaptionColor : item.CaptionColor();
}

bool TZVCamMultiView::IsSourceUsed(const TZVVideoSource* source,
                                   const TZVCamViewItem* except) const {
  for (const auto& item : FViewers) {
    if (item.get() != except && item->VideoSource() == source) return true;
  }
  return false;
}

void TZVCamMultiView::HookAppendItem(TZVCamViewItem& item) {
  auto cell = std::make_unique<TZVCamView>();
  cell->ScaleForPPI(CurrentPPI());  // a cell's lengths are converted with its own
  cell->IsMultiView = true;
  cell->SetParent(this);
  cell->SetVisible(false);
  cell->LockUpdates();
  cell->SetVideoSource(item.VideoSource());
  cell->SetBoundsRect(item.GetBounds());
  cell->SetLanguage(FLooks.Language);
  DoSetViewerRenderMode(*cell);
  cell->SetTitle(item.Title());
  cell->SetCaptionParts(item.CaptionParts());
  cell->SetShowCaption(item.ShowCaption());
  cell->SetCaptionHeight(FLooks.CaptionHeight);
  cell->SetShowCameraSearch(item.ShowCameraSearch());
  cell->SetUseOptimalVideoResolution(item.UseOptimalVideoResolution());
  cell->SetViewMode(item.ViewMode());
  cell->SetAllowEmptyGUID(FAllowEmptyGUID);
  TZVCamViewItem* const at = &item;
  cell->OnNewVideoFrame = [this, at](TObject*) { HookNewVideoFrame(*at); };
  cell->OnOwnerDraw = [this, at](TObject*, bool full) { HookDrawVideoViewer(*at, full); };
  cell->OnOwnerCameraSearch = [this, at](TObject*) { HookDrawCameraSearch(*at); };
  cell->OnMultiBeginVideoStream = [this, at](TObject*) { HookBeginVideoStream(*at); };
  cell->OnButtonAbortClick = [this, at](TObject*) { HookDrawVideoViewer(*at, true); };
  cell->SetColor(CellColor(item));
  cell->SetCaptionColor(CellCaptionColor(item));
  cell->SetFocusLineColor(FLooks.FocusLineColor);
  cell->SetHoverLineColor(FLooks.HoverLineColor);
  cell->SetSearchPanelColor(FLooks.SearchPanelColor);
  cell->SetSearchPanelTextColor(FLooks.SearchPanelTextColor);
  cell->SetIconStyle(FLooks.IconStyle);
  cell->SetCamMoveMode(FCamMoveMode);
  cell->SetRememberLastFrame(FRememberLastFrame);
  cell->SetFont(Font());
  cell->SetCaptionFont(FLooks.CaptionFont);
  cell->SetWaitAnimationDelay(FLooks.WaitAnimationDelay);
  cell->OnChangeFocus = [this, at](TObject*) { HookChangeFocus(*at); };
  item.FViewer = std::move(cell);
  item.FViewer->UnlockUpdates(true);
  if (!item.OriginalParentSize().X) item.UpdateOriginalSize(true);
  RepaintControl();
  UpdateRedrawingTimer();
}

void TZVCamMultiView::LockUpdates() {
  ++FCore->LockCounter;
  ForEachCell([](TZVCamViewItem& item) {
    item.Viewer()->LockUpdates();
    if (item.AViewer()) item.AViewer()->LockUpdates();
  });
}

void TZVCamMultiView::UnlockUpdates(bool allowRedraw) {
  if (FCore->LockCounter == 0) return;
  --FCore->LockCounter;
  ForEachCell([](TZVCamViewItem& item) {
    item.Viewer()->UnlockUpdates(false);
    if (item.AViewer()) item.AViewer()->UnlockUpdates(false);
  });
  if (FCore->LockCounter == 0 && allowRedraw) RepaintControl();
}

void TZVCamMultiView::RepaintControl() {
  if (IsUpdateLocked() || IsDestroying()) return;
  Invalidate();
}

void TZVCamMultiView::Notification(TComponent* component) {
  TControl::Notification(component);
  if (FCameraControl && component == &FCameraControl->AsComponent()) SetCameraControl(nullptr);
  if (FAudioSource && component == FAudioSource) SetAudioSource(nullptr);
  for (const auto& item : FViewers) {
    if (item->VideoSource() && component == item->VideoSource()) item->SetVideoSource(nullptr);
  }
}

void TZVCamMultiView::LooksChanged() {
  ForEachCell([this](TZVCamViewItem& item) { item.Viewer()->SetFont(Font()); });
  RepaintControl();
}

bool TZVCamMultiView::HasAssignedViewers() const {
  return std::ranges::any_of(FViewers, [](const auto& item) { return item->VideoSource(); });
}

void TZVCamMultiView::ClearVideoSource() {
  for (const auto& item : FViewers) item->SetVideoSource(nullptr);
}

void TZVCamMultiView::AdjustViewersPositions() {
  for (const auto& item : FViewers) item->AdjustViewersPositions();
}

// --- What the cells take

void TZVCamMultiView::SetAudioSource(TZVAudioSource* value) {
  if (value == FAudioSource) return;
  if (FAudioSource) RemoveFreeNotification(FAudioSource);
  FAudioSource = value;
  if (value) FreeNotification(value);
  for (const auto& item : FViewers) item->AssignAudioViewerProperties();
}

void TZVCamMultiView::SetAudioViewerStyle(TZVMicrophoneStyle value) {
  if (std::exchange(FAudioViewerStyle, value) == value) return;
  for (const auto& item : FViewers) item->AssignAudioViewerProperties();
  RepaintControl();
}

void TZVCamMultiView::SetAllowEmptyGUID(bool value) {
  FAllowEmptyGUID = value;
  ForEachCell([value](TZVCamViewItem& item) { item.Viewer()->SetAllowEmptyGUID(value); });
}

void TZVCamMultiView::SetCaptionColor(TColor value) {
  if (std::exchange(FLooks.CaptionColor, value) == value) return;
  ForEachCell(
      [this](TZVCamViewItem& item) { item.Viewer()->SetCaptionColor(CellCaptionColor(item)); });
  RepaintControl();
}

void TZVCamMultiView::SetCaptionHeight(int value) {
  if (std::exchange(FLooks.CaptionHeight, value) == value) return;
  ForEachCell([value](TZVCamViewItem& item) { item.Viewer()->SetCaptionHeight(value); });
  RepaintControl();
}

void TZVCamMultiView::SetCaptionFont(const TFont& value) {
  if (FLooks.CaptionFont == value) return;
  FLooks.CaptionFont = value;
  ForEachCell([&](TZVCamViewItem& item) { item.Viewer()->SetCaptionFont(value); });
  RepaintControl();
}

#define ZV_HAND_DOWN(Name, Type, Field)                                              \
  void TZVCamMultiView::Set##Name(Type value) {                                      \
    if (std::exchange(Field, value) == value) return;                                \
    ForEachCell([value](TZVCamViewItem& item) { item.Viewer()->Set##Name(value); }); \
    RepaintControl();                                                                \
  }
ZV_HAND_DOWN(FocusLineColor, TColor, FLooks.FocusLineColor)
ZV_HAND_DOWN(HoverLineColor, TColor, FLooks.HoverLineColor)
ZV_HAND_DOWN(Language, TZVMLanguage, FLooks.Language)
ZV_HAND_DOWN(SearchPanelColor, TColor, FLooks.SearchPanelColor)
ZV_HAND_DOWN(SearchPanelTextColor, TColor, FLooks.SearchPanelTextColor)
ZV_HAND_DOWN(IconStyle, TZVMIconStyle, FLooks.IconStyle)
ZV_HAND_DOWN(CamMoveMode, TZVCamMoveMode, FCamMoveMode)
ZV_HAND_DOWN(RememberLastFrame, bool, FRememberLastFrame)
ZV_HAND_DOWN(WaitAnimationDelay, int, FLooks.WaitAnimationDelay)
#undef ZV_HAND_DOWN

void TZVCamMultiView::SetViewerColor(TColor value) {
  if (std::exchange(FLooks.ViewerColor, value) == value) return;
  ForEachCell([this](TZVCamViewItem& item) { item.Viewer()->SetColor(CellColor(item)); });
  RepaintControl();
}

void TZVCamMultiView::SetRenderMode(TZVMRenderMode value) {
  if (value == FRenderMode) return;
  FCore->PainterData.reset();
  FRenderMode = value;
  FCurRenderMode = zvmrmSoftware;
  const auto attempt = [this](TZVMRenderMode mode) {
    TZVCamViewPainter* painter = GetCamViewPainterFor(mode);
    if (!painter || IsDesigning() || IsDestroying()) return false;
    SetDoubleBuffered(!painter->IsFullWindowPainter());
    std::unique_ptr<TZVCamViewPainterData> data = painter->CreateDataMultiView();
    if (!data->Init(*this, zvmfscNormal)) return false;
    FCore->PainterData = std::move(data);
    if (painter->IsFullWindowPainter()) {
      FCore->PainterData->DoOnControlResize(ClientRect().Width(), ClientRect().Height(), Color());
    }
    FCurRenderMode = mode;
    return true;
  };
  const bool inForce = value == zvmrmAuto ? attempt(zvmrmOpenGL) || attempt(zvmrmSkia)
                                          : value != zvmrmSoftware && attempt(value);
  if (!inForce) SetDoubleBuffered(true);
  ForEachCell([this](TZVCamViewItem& item) { DoSetViewerRenderMode(*item.Viewer()); });
  Invalidate();
}

// The cells have been scaled already; what they were placed from is scaled with them, so that
// the layout that the new size brings puts them where they were.
void TZVCamMultiView::ChangeScale(int multiplier, int divisor) {
  const auto scaled = [&](int value) { return MulDiv(value, multiplier, divisor); };
  for (const auto& item : FViewers) {
    const TRect r = item->FOriginalBounds;
    item->FOriginalBounds = {scaled(r.Left), scaled(r.Top), scaled(r.Right), scaled(r.Bottom)};
    item->FOriginalParentSize = {scaled(item->FOriginalParentSize.X),
                                 scaled(item->FOriginalParentSize.Y)};
  }
  TControl::ChangeScale(multiplier, divisor);
  FLooks.CaptionFont.Height = MulDiv(FLooks.CaptionFont.Height, multiplier, divisor);
}

// The cells draw through the multiview's context.
void TZVCamMultiView::DoSetViewerRenderMode(TZVCamView& cell) {
  cell.SetRenderMode(FCurRenderMode);
  if (FCore->PainterData) cell.UpdateWithMultiViewData(*FCore->PainterData);
}

TZVCamViewPainterData* TZVCamMultiView::PainterData() const { return FCore->PainterData.get(); }
TZVCamMultiView* TZVCamMultiView::FullScreenMultiView() const { return FCore->FullScreenMultiView; }
bool TZVCamMultiView::IsFullScreenViewer() const { return FCore->FormMultiView != nullptr; }
bool TZVCamMultiView::IsFullScreenButtonVisible() const { return FCore->FullScreenButtonVisible; }
bool TZVCamMultiView::IsUpdateLocked() const { return FCore->LockCounter != 0; }

void TZVCamMultiView::Assign(const TZVCamMultiView& source) {
  SetCursor(source.Cursor());
  SetHint(source.Hint());
  SetPopupMenu(source.PopupMenu());
  SetShowHint(source.ShowHint());
  SetAudioSource(source.AudioSource());
  SetAudioViewerStyle(source.AudioViewerStyle());
  FAllowEmptyGUID = source.FAllowEmptyGUID;
  FLooks = source.FLooks;
  SetCameraControl(source.CameraControl());
  SetCamMoveMode(source.CamMoveMode());
  FRememberLastFrame = source.FRememberLastFrame;
  FWindowDragMode = source.FWindowDragMode;
  OnGesture = source.OnGesture;
  Touch().Assign(source.Touch());
  SetBevelWidth(source.BevelWidth());
  SetBevelInner(source.BevelInner());
  SetBevelOuter(source.BevelOuter());
  SetBevelKind(source.BevelKind());
  SetBevelEdges(source.BevelEdges());
  SetFont(source.Font());
  SetParentFont(source.ParentFont());
  SetBorderWidth(0);  // the copy fills its window
  SetColor(source.Color());
  OnKeyPress = source.OnKeyPress;
  OnSelectViewer = source.OnSelectViewer;
  OnViewerPaint = source.OnViewerPaint;
  OnClick = source.OnClick;
  OnDblClick = source.OnDblClick;
  OnContextPopup = source.OnContextPopup;
  OnEnter = source.OnEnter;
  OnExit = source.OnExit;
  OnKeyDown = source.OnKeyDown;
  OnKeyUp = source.OnKeyUp;
  OnMouseDown = source.OnMouseDown;
  OnMouseMove = source.OnMouseMove;
  OnMouseUp = source.OnMouseUp;
  // Every cell is made again with what was copied so far.
  FViewers.Clear();
  for (const auto& item : source.Viewers()) {
    FViewers.Add().Assign(*item);
  }
  FViewerIndex = source.FViewerIndex;
  FScaleViewers = source.FScaleViewers;
  FAllowFullScreen = source.FAllowFullScreen;
  FRefreshRate = source.FRefreshRate;
}

}  // namespace vidpack
