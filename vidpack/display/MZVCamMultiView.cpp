// The multiview's component, its cells and their collection.
#include <vidpack/display/MZVCamControl.h>
#include <vidpack/display/MZVCamMultiView.h>
#include <vidpack/display/internal/MZVCamMultiViewCore.h>
#include <vidpack/foundation/MZVCoreCanvas.h>
#include <vidpack/foundation/MZVLocalize.h>
#include <vidpack/platform/MainThread.h>
#include <vidpack/platform/internal/FullScreenWindow.h>
#include <vidpack/platform/internal/Math.h>

#include <cmath>

namespace vidpack {
namespace {

// Rates closer than this count as equal, so a source is not set again over a rounding difference.
constexpr double kSameFramePerSec = 1e-5;
// The meter's thickness at 96 DPI; GetViewerRects converts it to the multiview's DPI.
constexpr int kAudioStrip = 10;

}  // namespace

// --- The cell

TZVCamViewItemCore::TZVCamViewItemCore(ICellHost& host, TZVCamViewItem& item, int index)
    : Host(host), Item(item), MultiView(host.MultiView()), Title(mzvmsgCamera) {
  // Cell 0 gets the number 1. The localized text has to contain "%d": without it find returns npos
  // and replace throws.
  Title.replace(Title.find("%d"), 2, std::to_string(index + 1));
  // Enters the cell in the host's map, through which HookAppendItem finds this core when it hands
  // over the viewer.
  Host.AttachCell(Item, *this);
}

// The map is keyed by the item's address, so the entry has to go with the item; a later item may
// get the same address.
TZVCamViewItemCore::~TZVCamViewItemCore() { Host.DetachCell(Item); }

TZVCamViewItem::TZVCamViewItem(ICellHost& host, int index)
    : FCore(std::make_unique<TZVCamViewItemCore>(host, *this, index)) {}

TZVCamViewItem::~TZVCamViewItem() = default;

TZVCamView* TZVCamViewItem::Viewer() const { return FCore->Viewer.get(); }
TZVMicrophoneView* TZVCamViewItem::AViewer() const { return FCore->AViewer.get(); }
TZVCamMultiView& TZVCamViewItem::MultiView() const { return FCore->MultiView; }
TZVVideoSource* TZVCamViewItem::VideoSource() const { return FCore->VideoSource; }
bool TZVCamViewItem::MainViewer() const { return FCore->MainViewer; }
bool TZVCamViewItem::UseFramePerSec() const { return FCore->UseFramePerSec; }
double TZVCamViewItem::FramePerSec() const { return FCore->FramePerSec; }
int TZVCamViewItem::Left() const { return FCore->Left; }
// The four place setters share SetPlace. The stored lengths are for 96 DPI, and the GetActual
// methods convert them.
void TZVCamViewItem::SetLeft(int value) { FCore->SetPlace(FCore->Left, value); }
int TZVCamViewItem::Top() const { return FCore->Top; }
void TZVCamViewItem::SetTop(int value) { FCore->SetPlace(FCore->Top, value); }
int TZVCamViewItem::Width() const { return FCore->Width; }
void TZVCamViewItem::SetWidth(int value) { FCore->SetPlace(FCore->Width, value); }
int TZVCamViewItem::Height() const { return FCore->Height; }
void TZVCamViewItem::SetHeight(int value) { FCore->SetPlace(FCore->Height, value); }
const std::string& TZVCamViewItem::Title() const { return FCore->Title; }
TZVCameraCaptionParts TZVCamViewItem::CaptionParts() const { return FCore->CaptionParts; }
bool TZVCamViewItem::ShowCaption() const { return FCore->ShowCaption; }
bool TZVCamViewItem::ShowCameraSearch() const { return FCore->ShowCameraSearch; }
TZVCamViewMode TZVCamViewItem::ViewMode() const { return FCore->ViewMode; }
bool TZVCamViewItem::UseOptimalVideoResolution() const { return FCore->UseOptimalVideoResolution; }
const std::string& TZVCamViewItem::GUIDFrom() const { return FCore->GUIDFrom; }
uint16_t TZVCamViewItem::IndexFrom() const { return FCore->IndexFrom; }
TColor TZVCamViewItem::Color() const { return FCore->Color; }
TColor TZVCamViewItem::CaptionColor() const { return FCore->CaptionColor; }
TColor TZVCamViewItem::AudioViewerColor() const { return FCore->AudioViewerColor; }
TZVMFrameScaleQuality TZVCamViewItem::FrameScaleQuality() const { return FCore->FrameScaleQuality; }
bool TZVCamViewItem::AudioViewer() const { return FCore->AudioViewer; }
TZVAlignAudioViewer TZVCamViewItem::AlignAudioViewer() const { return FCore->AlignAudioViewer; }
TZVAlignVideoViewer TZVCamViewItem::AlignVideoViewer() const { return FCore->AlignVideoViewer; }
TZVMAnchors TZVCamViewItem::Anchors() const { return FCore->Anchors; }
TRect TZVCamViewItem::OriginalBounds() const { return FCore->OriginalBounds; }
TPoint TZVCamViewItem::OriginalParentSize() const { return FCore->OriginalParentSize; }

// Negative while the item is not in the collection; SetVideoSource tests for that before it
// compares with the selected index.
int TZVCamViewItem::Index() const { return FCore->MultiView.Viewers().IndexOf(this); }

// Converts with the viewer's own DPI once there is a viewer, and with the multiview's until then.
// HookAppendItem scales a new viewer to the multiview's DPI first, so that both give the same
// lengths.
int TZVCamViewItemCore::Actual(int value96) const {
  return ZVConvertFrom96DPI(value96, Viewer ? static_cast<const TControl*>(Viewer.get())
                                            : static_cast<const TControl*>(&MultiView));
}
int TZVCamViewItem::GetActualLeft() const { return FCore->Actual(FCore->Left); }
int TZVCamViewItem::GetActualTop() const { return FCore->Actual(FCore->Top); }
int TZVCamViewItem::GetActualWidth() const { return FCore->Actual(FCore->Width); }
int TZVCamViewItem::GetActualHeight() const { return FCore->Actual(FCore->Height); }
TRect TZVCamViewItem::GetBounds() const {
  return Bounds(GetActualLeft(), GetActualTop(), GetActualWidth(), GetActualHeight());
}

// Takes real pixels and stores them for 96 DPI: at 144 DPI a width of 300 is kept as 200. Unlike
// SetPlace it does not ask for a layout pass, only for a repaint.
void TZVCamViewItem::SetBounds(const TRect& r) {
  if (r == GetBounds()) return;
  const TControl* ppi =
      FCore->Viewer ? static_cast<const TControl*>(FCore->Viewer.get()) : &FCore->MultiView;
  FCore->Left = ZVConvertTo96DPI(r.Left, ppi);
  FCore->Top = ZVConvertTo96DPI(r.Top, ppi);
  FCore->Width = ZVConvertTo96DPI(r.Width(), ppi);
  FCore->Height = ZVConvertTo96DPI(r.Height(), ppi);
  AdjustViewersPositions();
  UpdateOriginalSize(false);
  FCore->Update();
}

// The viewers are moved and the new place is recorded as the original before ResizeViewer runs, so
// the layout starts from the new place and not from the one before it.
void TZVCamViewItemCore::SetPlace(int& field, int value) {
  if (field == value) return;
  field = value;
  Item.AdjustViewersPositions();
  Item.UpdateOriginalSize(false);
  ResizeViewer();
  Update();
}

// Splits the cell between picture and meter. For a cell of 320 by 240 at 96 DPI with the meter on
// top, the meter gets 320 by 10 at y = 0 and the picture 320 by 230 at y = 10. Without a meter the
// picture takes the whole cell.
void TZVCamViewItem::GetViewerRects(TRect& videoRect, TRect& audioRect) const {
  const TRect b = GetBounds();
  if (!FCore->AViewer) {
    videoRect = b;
    audioRect = {};
    return;
  }
  const int s = ZVConvertFrom96DPI(kAudioStrip, &FCore->MultiView);
  const int l = b.Left, t = b.Top, w = b.Width(), h = b.Height();
  switch (FCore->AlignAudioViewer) {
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
    // The meter takes the whole cell here, and the picture gets an empty rectangle.
    case zvaavClient:
      audioRect = b;
      videoRect = {};
      break;
  }
}

// Bounds that already fit are left alone, so calling this often causes no needless resizing.
void TZVCamViewItem::AdjustViewersPositions() {
  TRect video, audio;
  GetViewerRects(video, audio);
  if (FCore->AViewer && FCore->AViewer->BoundsRect() != audio) FCore->AViewer->SetBoundsRect(audio);
  if (FCore->Viewer && FCore->Viewer->BoundsRect() != video) FCore->Viewer->SetBoundsRect(video);
}

void TZVCamViewItemCore::Update() { MultiView.RepaintControl(); }

// No layout pass starts while the multiview is locked; only the fields are changed.
void TZVCamViewItemCore::ResizeViewer() {
  if (!MultiView.IsUpdateLocked()) MultiView.ResizeViewers(-1);
}

// Swaps the source of this cell and of its viewer. The notification for the old source belongs to
// the multiview and is shared by the cells, so it is given up only when the last cell lets go. The
// same source again returns at once.
void TZVCamViewItem::SetVideoSource(TZVVideoSource* value) {
  AssertMainThread();
  if (value == FCore->VideoSource) return;
  TZVVideoSource* old = std::exchange(FCore->VideoSource, value);
  // Another cell may still show the old source, and must still hear when it goes.
  if (old && !FCore->Host.IsSourceUsed(old, this)) FCore->MultiView.RemoveFreeNotification(old);
  if (FCore->Viewer) FCore->Viewer->SetVideoSource(value);
  if (value) {
    // The cell's rate is forced on the source only when the cell asks for it and the two really
    // differ.
    if (FCore->UseFramePerSec &&
        std::abs(value->FramePerSec() - FCore->FramePerSec) > kSameFramePerSec) {
      value->SetFramePerSec(FCore->FramePerSec);
    }
    FCore->MultiView.FreeNotification(value);
  }
  // The selected cell's source has changed, so what depends on the selection has to follow. An
  // item outside the collection has index -1 and must not match a ViewerIndex of -1.
  if (Index() >= 0 && Index() == FCore->MultiView.ViewerIndex())
    FCore->MultiView.UpdateMainViewer();
  FCore->Update();
  FCore->Host.UpdateRedrawingTimer();
}

// The early return keeps LockFocus and UnlockFocus in pairs: each is called once per real change,
// not once per call.
void TZVCamViewItem::SetMainViewer(bool value) {
  if (std::exchange(FCore->MainViewer, value) == value) return;
  if (FCore->Viewer) value ? FCore->Viewer->LockFocus() : FCore->Viewer->UnlockFocus();
  FCore->Update();
}

void TZVCamViewItem::SetUseFramePerSec(bool value) {
  if (std::exchange(FCore->UseFramePerSec, value) == value) return;
  // Switching this on applies the stored rate at once; switching it off leaves the source at the
  // rate it has.
  if (value && FCore->VideoSource) FCore->VideoSource->SetFramePerSec(FCore->FramePerSec);
  FCore->Update();
}

void TZVCamViewItem::SetFramePerSec(double value) {
  if (std::exchange(FCore->FramePerSec, value) == value) return;
  // The rate is kept even when it is not in use, for a later SetUseFramePerSec or a new source.
  if (FCore->UseFramePerSec && FCore->VideoSource) FCore->VideoSource->SetFramePerSec(value);
  FCore->Update();
}

void TZVCamViewItem::SetTitle(std::string value) {
  if (FCore->Title == value) return;
  FCore->Title = std::move(value);
  if (FCore->Viewer) FCore->Viewer->SetTitle(FCore->Title);
  FCore->Update();
}

// The setters that hand a value straight to the cell.
#define ZV_CELL_SETTER(Name, Type, Field)               \
  void TZVCamViewItem::Set##Name(Type value) {          \
    if (Field == value) return;                         \
    Field = value;                                      \
    if (FCore->Viewer) FCore->Viewer->Set##Name(Field); \
    FCore->Update();                                    \
  }
// Each use makes a setter of the item that calls the viewer's setter of the same name, so the name
// has to exist in both classes. Before there is a viewer only the field changes, and
// HookAppendItem hands the fields over when it makes one.
ZV_CELL_SETTER(CaptionParts, TZVCameraCaptionParts, FCore->CaptionParts)
ZV_CELL_SETTER(ShowCaption, bool, FCore->ShowCaption)
ZV_CELL_SETTER(ShowCameraSearch, bool, FCore->ShowCameraSearch)
ZV_CELL_SETTER(ViewMode, TZVCamViewMode, FCore->ViewMode)
ZV_CELL_SETTER(UseOptimalVideoResolution, bool, FCore->UseOptimalVideoResolution)
#undef ZV_CELL_SETTER

void TZVCamViewItem::SetGUIDFrom(std::string value) {
  if (FCore->GUIDFrom == value) return;
  FCore->GUIDFrom = std::move(value);
  if (FCore->Viewer) FCore->Viewer->SetGUIDFrom(FCore->GUIDFrom);
  // Picture and meter have to show the same sender, so both get the GUID; SetIndexFrom does the
  // same with the index.
  if (FCore->AViewer) FCore->AViewer->SetGUIDFrom(FCore->GUIDFrom);
  FCore->Update();
}

void TZVCamViewItem::SetIndexFrom(uint16_t value) {
  if (std::exchange(FCore->IndexFrom, value) == value) return;
  if (FCore->Viewer) FCore->Viewer->SetIndexFrom(value);
  if (FCore->AViewer) FCore->AViewer->SetIndexFrom(value);
  FCore->Update();
}

void TZVCamViewItem::SetColor(TColor value) {
  if (std::exchange(FCore->Color, value) == value) return;
  // Goes through CellColor because clNone stands for the multiview's colour and must not reach the
  // viewer as it is.
  if (FCore->Viewer) FCore->Viewer->SetColor(FCore->Host.CellColor(*this));
  FCore->Update();
}

void TZVCamViewItem::SetCaptionColor(TColor value) {
  if (std::exchange(FCore->CaptionColor, value) == value) return;
  if (FCore->Viewer) FCore->Viewer->SetCaptionColor(FCore->Host.CellCaptionColor(*this));
  FCore->Update();
}

void TZVCamViewItem::SetAudioViewerColor(TColor value) {
  if (std::exchange(FCore->AudioViewerColor, value) == value) return;
  // The meter takes the value as it is; there is no common meter colour in the multiview to fall
  // back on.
  if (FCore->AViewer) FCore->AViewer->SetColor(value);
  FCore->Update();
}

void TZVCamViewItem::SetFrameScaleQuality(TZVMFrameScaleQuality value) {
  if (std::exchange(FCore->FrameScaleQuality, value) == value) return;
  if (FCore->Viewer) FCore->Viewer->SetFrameScaleQuality(value);
}

void TZVCamViewItem::SetAudioViewer(bool value) {
  if (std::exchange(FCore->AudioViewer, value) == value) return;
  // Makes or destroys the meter; a pointer taken from AViewer() before this call may no longer be
  // valid after it.
  FCore->InitAudioViewer();
  FCore->Update();
}

void TZVCamViewItem::SetAlignAudioViewer(TZVAlignAudioViewer value) {
  if (std::exchange(FCore->AlignAudioViewer, value) == value) return;
  // A move from an upper or lower edge to a side also turns the meter, so the orientation is set
  // before the new rectangles.
  FCore->AssignAudioViewerOrientation();
  AdjustViewersPositions();
  FCore->Update();
}

void TZVCamViewItem::SetAlignVideoViewer(TZVAlignVideoViewer value) {
  if (std::exchange(FCore->AlignVideoViewer, value) == value) return;
  // Each alignment stands for a set of anchors: zvavvTop ties the left, top and right edges.
  // zvavvNone leaves the anchors as they are, so a set of one's own stays in force.
  switch (value) {
    case zvavvTop:
      FCore->Anchors = {zvmaLeft, zvmaTop, zvmaRight};
      break;
    case zvavvBottom:
      FCore->Anchors = {zvmaLeft, zvmaRight, zvmaBottom};
      break;
    case zvavvLeft:
      FCore->Anchors = {zvmaLeft, zvmaTop, zvmaBottom};
      break;
    case zvavvRight:
      FCore->Anchors = {zvmaTop, zvmaRight, zvmaBottom};
      break;
    case zvavvClient:
      FCore->Anchors = {zvmaLeft, zvmaTop, zvmaRight, zvmaBottom};
      break;
    case zvavvNone:
      break;
  }
  UpdateOriginalSize(false);
  FCore->ResizeViewer();
  FCore->Update();
}

void TZVCamViewItem::SetAnchors(TZVMAnchors value) {
  if (std::exchange(FCore->Anchors, value) == value) return;
  UpdateOriginalSize(false);
  FCore->ResizeViewer();
  FCore->Update();
}

// Records the cell's place and the multiview's size as the pair that later layouts start from.
// While AnchorMove is set nothing is recorded: taking a moved place for the original would add up
// the rounding of each pass.
void TZVCamViewItem::UpdateOriginalSize(bool /*force*/) {
  if (FCore->AnchorMove || FCore->MultiView.IsDestroying()) return;
  FCore->OriginalBounds = GetBounds();
  FCore->OriginalParentSize = {FCore->MultiView.Width(), FCore->MultiView.Height()};
}

// Brings the meter in line with the AudioViewer flag: destroys it, makes it, or keeps the one
// there is. The positions are adjusted in each case, since the picture gains or loses the strip.
void TZVCamViewItemCore::InitAudioViewer() {
  if (!AudioViewer) {
    AViewer.reset();
  } else if (!AViewer) {
    AViewer = std::make_unique<TZVMicrophoneView>();
    AViewer->ScaleForPPI(MultiView.CurrentPPI());
    AViewer->SetParentColor(false);
    AViewer->SetColor(clWindow);
    // Set before the meter gets a parent, so that it does not erase its background as a control of
    // its own.
    AViewer->IsMultiView = true;
    AViewer->SetParent(&MultiView);
    // Stays hidden: the multiview draws it, and the meter's wish to repaint arrives through
    // OnRepainting.
    AViewer->SetVisible(false);
    AViewer->SetGUIDFrom(GUIDFrom);
    AssignAudioViewerOrientation();
    Item.AssignAudioViewerProperties();
    // Connected last, so that none of the settings above asks the host to draw a half-made meter.
    // The handler may hold `this` because the core owns the meter.
    AViewer->OnRepainting = [this](TObject*) { Host.HookAudioRepainting(Item); };
  }
  Item.AdjustViewersPositions();
}

void TZVCamViewItemCore::AssignAudioViewerOrientation() {
  if (!AViewer) return;
  AViewer->LockUpdates();
  // A meter at the left or right, or over the whole cell, runs upwards; one at the top or bottom
  // runs across.
  const bool upright = AlignAudioViewer == zvaavLeft || AlignAudioViewer == zvaavRight ||
                       AlignAudioViewer == zvaavClient;
  AViewer->SetOrientation(upright ? zvmpoVertical : zvmpoHorizontal);
  AViewer->UnlockUpdates(false);
}

// Brings an existing meter up to date with the cell and the multiview; it is called again whenever
// the common audio source or style changes. The lock makes the changes count as one, and the
// unlock leaves the repaint to the caller.
void TZVCamViewItem::AssignAudioViewerProperties() {
  if (!FCore->AViewer) return;
  FCore->AViewer->LockUpdates();
  FCore->AViewer->SetGUIDFrom(FCore->GUIDFrom);
  FCore->AViewer->SetIndexFrom(FCore->IndexFrom);
  FCore->AViewer->SetStyle(FCore->MultiView.AudioViewerStyle());
  FCore->AViewer->SetColor(FCore->AudioViewerColor);
  // A receiver brings its own sound, so the meter listens to it; the meters of other cells share
  // the multiview's audio source. Setting either producer drops the other in the meter.
  if (auto* receiver = dynamic_cast<TCustomZVReceiver*>(FCore->VideoSource)) {
    FCore->AViewer->SetReceiverSource(receiver);
  } else {
    FCore->AViewer->SetAudioSource(FCore->MultiView.AudioSource());
  }
  FCore->AViewer->UnlockUpdates(false);
}

// Copies through the setters, so that each value also reaches the viewer, the meter and the
// layout. The video source is shared with the other cell, not copied.
void TZVCamViewItem::Assign(const TZVCamViewItem& source) {
  if (FCore->Viewer) FCore->Viewer->LockUpdates();
  // Remembered because SetAudioViewer below may destroy this meter or make a first one.
  TZVMicrophoneView* meterBefore = FCore->AViewer.get();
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
  // Has to follow SetAlignVideoViewer, which overwrites the anchors; in the other order anchors
  // set by hand would be lost.
  SetAnchors(source.Anchors());
  SetGUIDFrom(source.GUIDFrom());
  SetIndexFrom(source.IndexFrom());
  SetColor(source.Color());
  SetCaptionColor(source.CaptionColor());
  SetAudioViewerColor(source.AudioViewerColor());
  SetAudioViewer(source.AudioViewer());
  SetFrameScaleQuality(source.FrameScaleQuality());
  if (FCore->Viewer) FCore->Viewer->UnlockUpdates(true);
  // Only the meter that was locked above is unlocked. If it was destroyed, AViewer is null and the
  // old pointer is compared but not used; a meter made meanwhile was never locked here.
  if (meterBefore && meterBefore == FCore->AViewer.get()) meterBefore->UnlockUpdates(true);
}

// --- The collection

TZVCamViewItem& TZVCamViewCollection::Add() {
  AssertMainThread();
  // Count() is read before the append, so the first cell gets index 0. The item joins the
  // collection before the hook runs, because the hook's calls may look it up there.
  TZVCamViewItem& item = Append(std::make_unique<TZVCamViewItem>(FHost, Count()));
  // Gives the item its viewer; until then Viewer() is null.
  FHost.HookAppendItem(item);
  return item;
}

void TZVCamViewCollection::Delete(int index) {
  TZVCamViewItem& item = Items(index);
  item.SetVideoSource(nullptr);  // no frames come while it goes
  // Tells the host which cell is on its way out while the base class removes it; -1 afterwards
  // means none.
  FHost.SetRemovingIndex(index);
  TCollection::Delete(index);
  FHost.SetRemovingIndex(-1);
}

void TZVCamViewCollection::Clear() {
  // The cells go from the last to the first, so those still there keep their indexes, and each
  // goes through Delete and so loses its source first.
  BeginUpdate();
  while (Count() > 0) Delete(Count() - 1);
  EndUpdate();
}

void TZVCamViewCollection::Removed(TZVCamViewItem& item) { FHost.HookRemoveItem(item); }

void TZVCamViewCollection::Update() { FHost.MultiView().RepaintControl(); }

// Gives the position of the cell that owns this viewer, or -1 when none does.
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

// --- Settings

TZVCamViewCollection& TZVCamMultiView::Viewers() { return FCore->Viewers; }
const TZVCamViewCollection& TZVCamMultiView::Viewers() const { return FCore->Viewers; }
int TZVCamMultiView::ViewerIndex() const { return FCore->ViewerIndex; }
TZVCamControl* TZVCamMultiView::CameraControl() const { return FCore->CameraControl; }
bool TZVCamMultiView::ScaleViewers() const { return FCore->ScaleViewers; }
bool TZVCamMultiView::AllowFullScreen() const { return FCore->AllowFullScreen; }
void TZVCamMultiView::SetAllowFullScreen(bool value) { FCore->AllowFullScreen = value; }
TZVAudioSource* TZVCamMultiView::AudioSource() const { return FCore->AudioSource; }
TZVMicrophoneStyle TZVCamMultiView::AudioViewerStyle() const { return FCore->AudioViewerStyle; }
bool TZVCamMultiView::AllowEmptyGUID() const { return FCore->AllowEmptyGUID; }
TColor TZVCamMultiView::CaptionColor() const { return FCore->Looks.CaptionColor; }
int TZVCamMultiView::CaptionHeight() const { return FCore->Looks.CaptionHeight; }
const TFont& TZVCamMultiView::CaptionFont() const { return FCore->Looks.CaptionFont; }
TColor TZVCamMultiView::FocusLineColor() const { return FCore->Looks.FocusLineColor; }
TColor TZVCamMultiView::HoverLineColor() const { return FCore->Looks.HoverLineColor; }
TZVCamMoveMode TZVCamMultiView::CamMoveMode() const { return FCore->CamMoveMode; }
bool TZVCamMultiView::RememberLastFrame() const { return FCore->RememberLastFrame; }
TWindowDragMode TZVCamMultiView::WindowDragMode() const { return FCore->WindowDragMode; }
void TZVCamMultiView::SetWindowDragMode(TWindowDragMode value) { FCore->WindowDragMode = value; }
TColor TZVCamMultiView::ViewerColor() const { return FCore->Looks.ViewerColor; }
TZVMLanguage TZVCamMultiView::Language() const { return FCore->Looks.Language; }
TColor TZVCamMultiView::SearchPanelColor() const { return FCore->Looks.SearchPanelColor; }
TColor TZVCamMultiView::SearchPanelTextColor() const { return FCore->Looks.SearchPanelTextColor; }
int TZVCamMultiView::WaitAnimationDelay() const { return FCore->Looks.WaitAnimationDelay; }
TZVMIconStyle TZVCamMultiView::IconStyle() const { return FCore->Looks.IconStyle; }
int TZVCamMultiView::RefreshRate() const { return FCore->RefreshRate; }
// RenderMode is what was asked for, CurRenderMode what is in force; they differ for zvmrmAuto or
// after a fallback to software.
TZVMRenderMode TZVCamMultiView::RenderMode() const { return FCore->RenderMode; }
TZVMRenderMode TZVCamMultiView::CurRenderMode() const { return FCore->CurRenderMode; }
TZVCamViewPainter* TZVCamMultiView::GetCurrentPainter() const {
  // Looks up by the mode in force, so callers get the painter that really draws.
  return GetCamViewPainterFor(FCore->CurRenderMode);
}
TBevelKind TZVCamMultiView::BevelKind() const { return FCore->BevelKind; }
void TZVCamMultiView::SetBevelKind(TBevelKind value) {
  FCore->SetFrameValue(FCore->BevelKind, value);
}
TBevelCut TZVCamMultiView::BevelInner() const { return FCore->BevelInner; }
void TZVCamMultiView::SetBevelInner(TBevelCut value) {
  FCore->SetFrameValue(FCore->BevelInner, value);
}
TBevelCut TZVCamMultiView::BevelOuter() const { return FCore->BevelOuter; }
void TZVCamMultiView::SetBevelOuter(TBevelCut value) {
  FCore->SetFrameValue(FCore->BevelOuter, value);
}
TBevelEdges TZVCamMultiView::BevelEdges() const { return FCore->BevelEdges; }
void TZVCamMultiView::SetBevelEdges(TBevelEdges value) {
  FCore->SetFrameValue(FCore->BevelEdges, value);
}
int TZVCamMultiView::BevelWidth() const { return FCore->BevelWidth; }
void TZVCamMultiView::SetBevelWidth(int value) {
  // The width is raised to at least 1 before it is compared and stored, so 0 and -5 both give 1.
  FCore->SetFrameValue(FCore->BevelWidth, std::max(value, 1));
}
int TZVCamMultiView::BorderWidth() const { return FCore->BorderWidth; }
void TZVCamMultiView::SetBorderWidth(int value) {
  FCore->SetFrameValue(FCore->BorderWidth, std::max(value, 0));
}
bool TZVCamMultiView::FullScreen() const { return FCore->FullScreen; }

TZVCamMultiView::TZVCamMultiView(TComponent* owner)
    : TControl(owner), FCore(std::make_unique<TCore>(*this)) {
  SetColor(0xE7BE9F);
  SetTabStop(true);
  SetDoubleBuffered(true);
  FCore->STimer.OnTimer = [this](TObject*) { FCore->TimerFullScreenIcon(); };
}

TZVCamMultiView::~TZVCamMultiView() {
  // The order below matters. The full-screen window goes first, as it refers to this multiview;
  // then updates are locked and both timers stopped, so that nothing draws while the cells go. The
  // painter data goes after the cells, because they were handed it to draw with.
  BeginDestroy();
  if (FCore->FormMultiView && !FCore->CloneOwner)
    FCore->FormMultiView->Close(false);  // it points at this one
  LockUpdates();
  FCore->STimer.SetEnabled(false);
  FCore->RedrawingTimer.reset();
  SetCameraControl(nullptr);
  FCore->Viewers.Clear();
  FCore->PainterData.reset();
}

// Visits only the cells that have a viewer. Inside Add an item is in the collection for a moment
// without one, and the callers use Viewer() untested.
void TZVCamMultiView::TCore::ForEachCell(const std::function<void(TZVCamViewItem&)>& call) {
  for (const auto& item : Viewers) {
    if (item->Viewer()) call(*item);
  }
}

// clNone in a cell means that it takes the multiview's colour. CellCaptionColor works the same
// way.
TColor TZVCamMultiView::TCore::CellColor(const TZVCamViewItem& item) const {
  return item.Color() == clNone ? Looks.ViewerColor : item.Color();
}

TColor TZVCamMultiView::TCore::CellCaptionColor(const TZVCamViewItem& item) const {
  return item.CaptionColor() == clNone ? Looks.CaptionColor : item.CaptionColor();
}

void TZVCamMultiView::TCore::AttachCell(const TZVCamViewItem& item, TZVCamViewItemCore& core) {
  Cells.emplace(&item, &core);
}

void TZVCamMultiView::TCore::DetachCell(const TZVCamViewItem& item) { Cells.erase(&item); }

// Tells whether a cell other than `except` still shows the source. SetVideoSource leaves itself
// out, so that it does not keep the notification alive on its own account.
bool TZVCamMultiView::TCore::IsSourceUsed(const TZVVideoSource* source,
                                          const TZVCamViewItem* except) const {
  for (const auto& item : Viewers) {
    if (item.get() != except && item->VideoSource() == source) return true;
  }
  return false;
}

void TZVCamMultiView::TCore::HookAppendItem(TZVCamViewItem& item) {
  // The viewer is set up as a local and reaches the item only at the end. Until then the item's
  // setters and ForEachCell do not see it, so nothing works on a half-made viewer.
  auto cell = std::make_unique<TZVCamView>();
  cell->ScaleForPPI(View.CurrentPPI());  // a cell's lengths are converted with its own
  cell->IsMultiView = true;
  cell->SetParent(&View);
  // Never shown as a control: the multiview draws the cell from the hooks set below.
  cell->SetVisible(false);
  // Held until the viewer is in its item, so that the many settings below end in one update.
  cell->LockUpdates();
  cell->SetVideoSource(item.VideoSource());
  cell->SetBoundsRect(item.GetBounds());
  cell->SetLanguage(Looks.Language);
  // The multiview's painter data goes along, if there is any, so a cell added later draws through
  // the same context as the others.
  DoSetViewerRenderMode(*cell);
  cell->SetTitle(item.Title());
  cell->SetCaptionParts(item.CaptionParts());
  cell->SetShowCaption(item.ShowCaption());
  cell->SetCaptionHeight(Looks.CaptionHeight);
  cell->SetShowCameraSearch(item.ShowCameraSearch());
  cell->SetUseOptimalVideoResolution(item.UseOptimalVideoResolution());
  cell->SetViewMode(item.ViewMode());
  cell->SetAllowEmptyGUID(AllowEmptyGUID);
  // The hooks keep the item's address. It stays good for as long as they can be called, since the
  // item owns the core and the core owns the viewer.
  TZVCamViewItem* const at = &item;
  cell->OnNewVideoFrame = [this, at](TObject*) { HookNewVideoFrame(*at); };
  cell->OnOwnerDraw = [this, at](TObject*, bool full) { HookDrawVideoViewer(*at, full); };
  cell->OnOwnerCameraSearch = [this, at](TObject*) { HookDrawCameraSearch(*at); };
  cell->OnMultiBeginVideoStream = [this, at](TObject*) { HookBeginVideoStream(*at); };
  cell->OnButtonAbortClick = [this, at](TObject*) { HookDrawVideoViewer(*at, true); };
  // Resolved here, so that a cell without a colour of its own starts with the common one.
  cell->SetColor(CellColor(item));
  cell->SetCaptionColor(CellCaptionColor(item));
  cell->SetFocusLineColor(Looks.FocusLineColor);
  cell->SetHoverLineColor(Looks.HoverLineColor);
  cell->SetSearchPanelColor(Looks.SearchPanelColor);
  cell->SetSearchPanelTextColor(Looks.SearchPanelTextColor);
  cell->SetIconStyle(Looks.IconStyle);
  cell->SetCamMoveMode(CamMoveMode);
  cell->SetRememberLastFrame(RememberLastFrame);
  cell->SetFont(View.Font());
  cell->SetCaptionFont(Looks.CaptionFont);
  cell->SetWaitAnimationDelay(Looks.WaitAnimationDelay);
  cell->OnChangeFocus = [this, at](TObject*) { HookChangeFocus(*at); };
  TZVCamViewItemCore& core = Cell(item);
  core.Viewer = std::move(cell);
  core.Viewer->UnlockUpdates(true);
  // Only an item with no recorded parent width takes its present place as the original; a recorded
  // one is kept for the layout.
  if (!item.OriginalParentSize().X) item.UpdateOriginalSize(true);
  View.RepaintControl();
  UpdateRedrawingTimer();
}

// Locks the multiview and, once per call, each viewer and meter it has at the time; UnlockUpdates
// undoes it level by level.
void TZVCamMultiView::LockUpdates() {
  ++FCore->LockCounter;
  FCore->ForEachCell([](TZVCamViewItem& item) {
    item.Viewer()->LockUpdates();
    if (item.AViewer()) item.AViewer()->LockUpdates();
  });
}

void TZVCamMultiView::UnlockUpdates(bool allowRedraw) {
  // A surplus unlock stops here and does not reach the cells, which may be locked by someone else.
  if (FCore->LockCounter == 0) return;
  --FCore->LockCounter;
  FCore->ForEachCell([](TZVCamViewItem& item) {
    // The cells unlock without drawing; when the last lock goes, one repaint of the multiview
    // covers them all.
    item.Viewer()->UnlockUpdates(false);
    if (item.AViewer()) item.AViewer()->UnlockUpdates(false);
  });
  if (FCore->LockCounter == 0 && allowRedraw) RepaintControl();
}

void TZVCamMultiView::RepaintControl() {
  if (IsUpdateLocked() || IsDestroying()) return;
  // Repaints may be asked for from other threads; the scroll range is worked out only on the main
  // one.
  if (IsMainThread()) FCore->UpdateScrollRange();
  Invalidate();
}

// A component that was being watched is going away, and each reference to it is dropped through
// its setter.
void TZVCamMultiView::Notification(TComponent* component) {
  TControl::Notification(component);
  if (FCore->CameraControl && component == &FCore->CameraControl->AsComponent())
    SetCameraControl(nullptr);
  if (FCore->AudioSource && component == FCore->AudioSource) SetAudioSource(nullptr);
  // The loop does not stop at the first match, as several cells may show the same source.
  for (const auto& item : FCore->Viewers) {
    if (item->VideoSource() && component == item->VideoSource()) item->SetVideoSource(nullptr);
  }
}

void TZVCamMultiView::LooksChanged() {
  // Only the font is handed down here; the colours and the caption font have setters of their own.
  FCore->ForEachCell([this](TZVCamViewItem& item) { item.Viewer()->SetFont(Font()); });
  RepaintControl();
}

bool TZVCamMultiView::HasAssignedViewers() const {
  return std::ranges::any_of(FCore->Viewers, [](const auto& item) { return item->VideoSource(); });
}

void TZVCamMultiView::ClearVideoSource() {
  for (const auto& item : FCore->Viewers) item->SetVideoSource(nullptr);
}

void TZVCamMultiView::AdjustViewersPositions() {
  for (const auto& item : FCore->Viewers) item->AdjustViewersPositions();
}

// --- What the cells take

void TZVCamMultiView::SetAudioSource(TZVAudioSource* value) {
  AssertMainThread();
  if (value == FCore->AudioSource) return;
  // The old source's notification is given up before the field changes, while its address is still
  // at hand.
  if (FCore->AudioSource) RemoveFreeNotification(FCore->AudioSource);
  FCore->AudioSource = value;
  if (value) FreeNotification(value);
  // Cells that show a receiver keep listening to it; the others are bound to the new source, or to
  // none when it is null.
  for (const auto& item : FCore->Viewers) item->AssignAudioViewerProperties();
}

void TZVCamMultiView::SetAudioViewerStyle(TZVMicrophoneStyle value) {
  if (std::exchange(FCore->AudioViewerStyle, value) == value) return;
  // The style reaches the meters through the same path as the audio source, which also sets their
  // colour, GUID and index again.
  for (const auto& item : FCore->Viewers) item->AssignAudioViewerProperties();
  RepaintControl();
}

void TZVCamMultiView::SetAllowEmptyGUID(bool value) {
  FCore->AllowEmptyGUID = value;
  FCore->ForEachCell([value](TZVCamViewItem& item) { item.Viewer()->SetAllowEmptyGUID(value); });
}

void TZVCamMultiView::SetCaptionColor(TColor value) {
  if (std::exchange(FCore->Looks.CaptionColor, value) == value) return;
  FCore->ForEachCell([this](TZVCamViewItem& item) {
    // Resolved for each cell, so a cell with a caption colour of its own keeps it.
    item.Viewer()->SetCaptionColor(FCore->CellCaptionColor(item));
  });
  RepaintControl();
}

void TZVCamMultiView::SetCaptionHeight(int value) {
  if (std::exchange(FCore->Looks.CaptionHeight, value) == value) return;
  FCore->ForEachCell([value](TZVCamViewItem& item) { item.Viewer()->SetCaptionHeight(value); });
  RepaintControl();
}

void TZVCamMultiView::SetCaptionFont(const TFont& value) {
  if (FCore->Looks.CaptionFont == value) return;
  FCore->Looks.CaptionFont = value;
  FCore->ForEachCell([&](TZVCamViewItem& item) { item.Viewer()->SetCaptionFont(value); });
  RepaintControl();
}

// Makes a setter for a setting that cells cannot override: it is stored once and passed as it is
// to each viewer, followed by one repaint. A cell added later gets it from HookAppendItem, so a
// setting added to this list needs a line there too, or new cells start without it.
#define ZV_HAND_DOWN(Name, Type, Field)                                                     \
  void TZVCamMultiView::Set##Name(Type value) {                                             \
    if (std::exchange(Field, value) == value) return;                                       \
    FCore->ForEachCell([value](TZVCamViewItem& item) { item.Viewer()->Set##Name(value); }); \
    RepaintControl();                                                                       \
  }
ZV_HAND_DOWN(FocusLineColor, TColor, FCore->Looks.FocusLineColor)
ZV_HAND_DOWN(HoverLineColor, TColor, FCore->Looks.HoverLineColor)
ZV_HAND_DOWN(Language, TZVMLanguage, FCore->Looks.Language)
ZV_HAND_DOWN(SearchPanelColor, TColor, FCore->Looks.SearchPanelColor)
ZV_HAND_DOWN(SearchPanelTextColor, TColor, FCore->Looks.SearchPanelTextColor)
ZV_HAND_DOWN(IconStyle, TZVMIconStyle, FCore->Looks.IconStyle)
ZV_HAND_DOWN(CamMoveMode, TZVCamMoveMode, FCore->CamMoveMode)
ZV_HAND_DOWN(RememberLastFrame, bool, FCore->RememberLastFrame)
ZV_HAND_DOWN(WaitAnimationDelay, int, FCore->Looks.WaitAnimationDelay)
#undef ZV_HAND_DOWN

void TZVCamMultiView::SetViewerColor(TColor value) {
  if (std::exchange(FCore->Looks.ViewerColor, value) == value) return;
  FCore->ForEachCell(
      [this](TZVCamViewItem& item) { item.Viewer()->SetColor(FCore->CellColor(item)); });
  RepaintControl();
}

// Puts a painter in force and makes the cells follow. Asking for the mode already asked for
// returns at once, even if it fell back to software, so that mode is not tried again.
void TZVCamMultiView::SetRenderMode(TZVMRenderMode value) {
  AssertMainThread();
  if (value == FCore->RenderMode) return;
  FCore->PainterData.reset();
  FCore->RenderMode = value;
  // Software counts as the mode in force until an attempt succeeds, so a failed one needs nothing
  // undone here.
  FCore->CurRenderMode = zvmrmSoftware;
  const auto attempt = [this](TZVMRenderMode mode) {
    TZVCamViewPainter* painter = GetCamViewPainterFor(mode);
    if (!painter || IsDesigning() || IsDestroying()) return false;
    // A painter that fills the whole window does without the control's own buffer. This is set
    // before Init, so the painter starts on the window as it will be used.
    SetDoubleBuffered(!painter->IsFullWindowPainter());
    std::unique_ptr<TZVCamViewPainterData> data = painter->CreateDataMultiView();
    if (!data->Init(*this, zvmfscNormal)) return false;
    // Kept only after Init has succeeded; on failure the local pointer destroys the data.
    FCore->PainterData = std::move(data);
    if (painter->IsFullWindowPainter()) {
      // The new data has not seen a resize yet, so it is told the present size at once.
      FCore->PainterData->DoOnControlResize(ClientRect().Width(), ClientRect().Height(), Color());
    }
    FCore->CurRenderMode = mode;
    return true;
  };
  // Auto tries OpenGL and then Skia, and the second only if the first fails. If OpenGL fails and
  // Skia starts, RenderMode stays zvmrmAuto and CurRenderMode becomes zvmrmSkia.
  const bool inForce = value == zvmrmAuto ? attempt(zvmrmOpenGL) || attempt(zvmrmSkia)
                                          : value != zvmrmSoftware && attempt(value);
  // A failed attempt may have switched the buffer off, and software drawing needs it against
  // flicker.
  if (!inForce) SetDoubleBuffered(true);
  // The cells are told in the software case too, so that they leave the mode they had before.
  FCore->ForEachCell(
      [this](TZVCamViewItem& item) { FCore->DoSetViewerRenderMode(*item.Viewer()); });
  Invalidate();
}

// The cells have been scaled already; what they were placed from is scaled with them, so that
// the layout that the new size brings puts them where they were.
void TZVCamMultiView::ChangeScale(int multiplier, int divisor) {
  const auto scaled = [&](int value) { return MulDiv(value, multiplier, divisor); };
  for (const auto& item : FCore->Viewers) {
    TZVCamViewItemCore& cell = FCore->Cell(*item);
    const TRect r = cell.OriginalBounds;
    // From 96 to 144 DPI a corner at 100 goes to 150. Corners are scaled, not widths, so cells
    // that shared an edge still share it after rounding. Left, Top, Width and Height are kept for
    // 96 DPI and need no scaling.
    cell.OriginalBounds = {scaled(r.Left), scaled(r.Top), scaled(r.Right), scaled(r.Bottom)};
    cell.OriginalParentSize = {scaled(cell.OriginalParentSize.X),
                               scaled(cell.OriginalParentSize.Y)};
  }
  TControl::ChangeScale(multiplier, divisor);
  // The caption font is kept in Looks, apart from the control's own font, so it is scaled by hand.
  FCore->Looks.CaptionFont.Height = MulDiv(FCore->Looks.CaptionFont.Height, multiplier, divisor);
}

// The cells draw through the multiview's context.
void TZVCamMultiView::TCore::DoSetViewerRenderMode(TZVCamView& cell) {
  // Takes the mode in force and not the one asked for, so a cell never tries a painter that the
  // multiview could not start.
  cell.SetRenderMode(CurRenderMode);
  // In software mode there is no painter data, and the cell gets the mode alone.
  if (PainterData) cell.UpdateWithMultiViewData(*PainterData);
}

TZVCamViewPainterData* TZVCamMultiView::PainterData() const { return FCore->PainterData.get(); }
TZVCamMultiView* TZVCamMultiView::FullScreenMultiView() const { return FCore->FullScreenMultiView; }
bool TZVCamMultiView::IsFullScreenViewer() const { return FCore->FormMultiView != nullptr; }
bool TZVCamMultiView::IsFullScreenButtonVisible() const { return FCore->FullScreenButtonVisible; }
bool TZVCamMultiView::IsUpdateLocked() const { return FCore->LockCounter != 0; }

// Makes this multiview a copy that shows the same sources. The source has to be another multiview:
// the cells are cleared before they are copied, so copying from itself would leave none.
void TZVCamMultiView::Assign(const TZVCamMultiView& source) {
  AssertMainThread();
  SetCursor(source.Cursor());
  SetHint(source.Hint());
  SetPopupMenu(source.PopupMenu());
  SetShowHint(source.ShowHint());
  SetAudioSource(source.AudioSource());
  SetAudioViewerStyle(source.AudioViewerStyle());
  FCore->AllowEmptyGUID = source.FCore->AllowEmptyGUID;
  // Written past the setters, which would hand each value to cells that are cleared further down
  // anyway. The cells made there read Looks, AllowEmptyGUID and RememberLastFrame in
  // HookAppendItem, so these lines have to stay above that loop.
  FCore->Looks = source.FCore->Looks;
  SetCameraControl(source.CameraControl());
  SetCamMoveMode(source.CamMoveMode());
  FCore->RememberLastFrame = source.FCore->RememberLastFrame;
  FCore->WindowDragMode = source.FCore->WindowDragMode;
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
  FCore->Viewers.Clear();
  for (const auto& item : source.Viewers()) {
    // Add makes the viewer with the common settings, and the item's Assign then brings the cell's
    // own.
    FCore->Viewers.Add().Assign(*item);
  }
  // Copied after the cells, so that the index refers to cells that already exist here.
  FCore->ViewerIndex = source.FCore->ViewerIndex;
  FCore->ScaleViewers = source.FCore->ScaleViewers;
  FCore->AllowFullScreen = source.FCore->AllowFullScreen;
  FCore->RefreshRate = source.FCore->RefreshRate;
}

}  // namespace vidpack
