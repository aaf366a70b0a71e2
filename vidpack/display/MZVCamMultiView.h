// Many video sources in one control. Each source has a cell, described by an item of Viewers: a
// hidden camera view does the per-source work (frames, caption, search panel, pan and tilt) and the
// multiview draws it on its own canvas, with an optional level meter beside it. One cell is
// selected: it has the focus mark, its source gets the joystick (CameraControl), and the cells
// marked MainViewer show its source and picture too. The cells follow the multiview's size by
// scaling, by alignment or by their anchors.
//
// Main thread, except that the sources hand their frames to the cells on their own threads. See
// docs/display.md.
#pragma once

#include <vidpack/display/MZVCamView.h>
#include <vidpack/display/MZVMicrophoneViewer.h>
#include <vidpack/platform/Collection.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/ScrollBars.h>

#include <vector>

namespace vidpack {

class ICellHost;
class TZVCamMultiView;
class TZVCamControl;
struct TZVCamViewItemCore;

// The frame that a multiview draws inside its edges: an outer and an inner cut, each one pixel of
// lines and BevelWidth of room, then BorderWidth of its colour.
enum TBevelCut : uint8_t { bvNone, bvLowered, bvRaised, bvSpace };
// bkNone draws no bevel, bkTile plain lines, bkSoft softer ones and bkFlat flat ones.
enum TBevelKind : uint8_t { bkNone, bkTile, bkSoft, bkFlat };
enum TBevelEdge : uint8_t { beLeft, beTop, beRight, beBottom };
using TBevelEdges = TSet<TBevelEdge>;

using TZVSelectCamViewEvent = TEvent<void(TObject* sender, TZVCamView* viewer, int viewerIndex)>;
using TZVCamViewerPaintEvent =
    TEvent<void(TObject* sender, TZVCamView* viewer, int viewerIndex, TBitmap& videoFrame,
                TCanvas& canvas, bool& canDrawFrame)>;

// One cell. Lengths are at 96 pixels an inch; Bounds is in pixels, in the multiview's client area.
class VIDPACK_EXPORT TZVCamViewItem {
 public:
  // Made by the multiview's collection.
  TZVCamViewItem(ICellHost& host, int index);
  ~TZVCamViewItem();
  TZVCamViewItem(const TZVCamViewItem&) = delete;
  TZVCamViewItem& operator=(const TZVCamViewItem&) = delete;

  // Copies the settings of another item through the setters.
  void Assign(const TZVCamViewItem& source);

  TZVCamView* Viewer() const;
  TZVMicrophoneView* AViewer() const;
  TZVCamMultiView& MultiView() const;
  int Index() const;

  TZVVideoSource* VideoSource() const;
  void SetVideoSource(TZVVideoSource* value);
  bool MainViewer() const;
  void SetMainViewer(bool value);
  bool UseFramePerSec() const;
  void SetUseFramePerSec(bool value);
  double FramePerSec() const;
  void SetFramePerSec(double value);

  int Left() const;
  void SetLeft(int value);
  int Top() const;
  void SetTop(int value);
  int Width() const;
  void SetWidth(int value);
  int Height() const;
  void SetHeight(int value);
  int GetActualLeft() const;
  int GetActualTop() const;
  int GetActualWidth() const;
  int GetActualHeight() const;
  TRect GetBounds() const;
  void SetBounds(const TRect& r);
  // The picture's and the meter's parts of the bounds.
  void GetViewerRects(TRect& videoRect, TRect& audioRect) const;

  const std::string& Title() const;
  void SetTitle(std::string value);
  TZVCameraCaptionParts CaptionParts() const;
  void SetCaptionParts(TZVCameraCaptionParts value);
  bool ShowCaption() const;
  void SetShowCaption(bool value);
  bool ShowCameraSearch() const;
  void SetShowCameraSearch(bool value);
  TZVCamViewMode ViewMode() const;
  void SetViewMode(TZVCamViewMode value);
  bool UseOptimalVideoResolution() const;
  void SetUseOptimalVideoResolution(bool value);
  const std::string& GUIDFrom() const;
  void SetGUIDFrom(std::string value);
  uint16_t IndexFrom() const;
  void SetIndexFrom(uint16_t value);
  // clNone takes the multiview's ViewerColor, and CaptionColor its CaptionColor.
  TColor Color() const;
  void SetColor(TColor value);
  TColor CaptionColor() const;
  void SetCaptionColor(TColor value);
  TColor AudioViewerColor() const;
  void SetAudioViewerColor(TColor value);
  TZVMFrameScaleQuality FrameScaleQuality() const;
  void SetFrameScaleQuality(TZVMFrameScaleQuality value);
  bool AudioViewer() const;
  void SetAudioViewer(bool value);
  TZVAlignAudioViewer AlignAudioViewer() const;
  void SetAlignAudioViewer(TZVAlignAudioViewer value);
  TZVAlignVideoViewer AlignVideoViewer() const;
  void SetAlignVideoViewer(TZVAlignVideoViewer value);
  TZVMAnchors Anchors() const;
  void SetAnchors(TZVMAnchors value);

  // The placement that scaling and anchoring start from, and the multiview's size then.
  TRect OriginalBounds() const;
  TPoint OriginalParentSize() const;
  void UpdateOriginalSize(bool force);
  void AdjustViewersPositions();
  void AssignAudioViewerProperties();

 private:
  // The settings, the cell and its meter (display/internal/MZVCamMultiViewCore.h).
  const std::unique_ptr<TZVCamViewItemCore> FCore;
};

// The bare collection would delete a cell without letting go of its source, so it is not
// reachable from outside.
class VIDPACK_EXPORT TZVCamViewCollection : private TCollection<TZVCamViewItem> {
 public:
  // Made by the multiview.
  explicit TZVCamViewCollection(ICellHost& host) : FHost(host) {}

  using TCollection::begin;
  using TCollection::BeginUpdate;
  using TCollection::Changed;
  using TCollection::Count;
  using TCollection::end;
  using TCollection::EndUpdate;
  using TCollection::IndexOf;
  using TCollection::IsUpdating;
  using TCollection::Items;

  TZVCamViewItem& Add();
  // A negative index is taken as 0.
  TZVCamViewItem& operator[](int index) { return Items(std::max(index, 0)); }
  void Delete(int index);
  void Clear();
  // -1 when no item has that cell.
  int FindViewer(const TZVCamView* viewer) const;
  // The titles, in order.
  std::vector<std::string> Titles() const;

 protected:
  void Removed(TZVCamViewItem& item) override;
  void Update() override;

 private:
  ICellHost& FHost;
};

class VIDPACK_EXPORT TZVCamMultiView : public TControl {
 public:
  explicit TZVCamMultiView(TComponent* owner = nullptr);
  ~TZVCamMultiView() override;

  // Copies the settings and recreates every cell like those of `source`.
  void Assign(const TZVCamMultiView& source);

  TZVCamViewCollection& Viewers();
  const TZVCamViewCollection& Viewers() const;
  TRect ClientArea() const { return {0, 0, Width(), Height()}; }

  // --- Selection

  // -1 nothing; a value is clamped to the items, and a main viewer is never selected.
  int ViewerIndex() const;
  void SetViewerIndex(int index);
  TZVCamViewItem* GetActiveViewer();
  void SetActiveViewer(TZVCamViewItem* item);
  int GetFirstViewer() const;
  int GetLastViewer() const;
  int GetNextViewer(int index) const;
  int GetPrevViewer(int index) const;
  // The topmost item at a point, or null.
  TZVCamViewItem* GetViewerAt(int x, int y);
  // The joystick that the selected cell's source gets.
  TZVCamControl* CameraControl() const;
  void SetCameraControl(TZVCamControl* value);
  // The main viewers show the selected cell's source and picture.
  void UpdateMainViewer();
  bool HasAssignedViewers() const;
  void ClearVideoSource();

  // --- Layout

  // Scales every cell with the multiview, from its last placement.
  bool ScaleViewers() const;
  void SetScaleViewers(bool value);
  void ResizeViewers(int exceptIndex = -1);
  void UpdateOriginalSizes(bool force);
  void AdjustViewersPositions();

  // --- Scrolling. Cells may lie beyond the client area, right and below: the bars at the right
  // and bottom edges reach them, as do the mouse wheel (Shift for sideways) and the arrow keys
  // that select a cell. Bounds, GetViewerAt and what the cells get of the mouse stay in the
  // coordinates that the cells were placed in; the client area shows them from ScrollBars'
  // Position on.

  const TControlScrollBars& ScrollBars() const;
  // Clamped to what the cells need.
  void SetScrollPosition(TPoint value);

  // --- What the cells take

  bool AllowFullScreen() const;
  void SetAllowFullScreen(bool value);
  TZVAudioSource* AudioSource() const;
  void SetAudioSource(TZVAudioSource* value);
  TZVMicrophoneStyle AudioViewerStyle() const;
  void SetAudioViewerStyle(TZVMicrophoneStyle value);
  bool AllowEmptyGUID() const;
  void SetAllowEmptyGUID(bool value);
  TColor CaptionColor() const;
  void SetCaptionColor(TColor value);
  int CaptionHeight() const;
  void SetCaptionHeight(int value);
  const TFont& CaptionFont() const;
  void SetCaptionFont(const TFont& value);
  TColor FocusLineColor() const;
  void SetFocusLineColor(TColor value);
  TColor HoverLineColor() const;
  void SetHoverLineColor(TColor value);
  TZVCamMoveMode CamMoveMode() const;
  void SetCamMoveMode(TZVCamMoveMode value);
  bool RememberLastFrame() const;
  void SetRememberLastFrame(bool value);
  TWindowDragMode WindowDragMode() const;
  void SetWindowDragMode(TWindowDragMode value);
  TColor ViewerColor() const;
  void SetViewerColor(TColor value);
  TZVMLanguage Language() const;
  void SetLanguage(TZVMLanguage value);
  TColor SearchPanelColor() const;
  void SetSearchPanelColor(TColor value);
  TColor SearchPanelTextColor() const;
  void SetSearchPanelTextColor(TColor value);
  int WaitAnimationDelay() const;
  void SetWaitAnimationDelay(int value);
  TZVMIconStyle IconStyle() const;
  void SetIconStyle(TZVMIconStyle value);
  // Above 0, frames are drawn at most this many times a second, in batches.
  int RefreshRate() const;
  void SetRefreshRate(int value);
  TZVMRenderMode RenderMode() const;
  void SetRenderMode(TZVMRenderMode value);
  TZVMRenderMode CurRenderMode() const;
  TZVCamViewPainter* GetCurrentPainter() const;
  TZVCamViewPainterData* PainterData() const;

  // --- The frame, drawn over the cells' edges: the client area stays the whole control.

  TBevelKind BevelKind() const;
  void SetBevelKind(TBevelKind value);
  TBevelCut BevelInner() const;
  void SetBevelInner(TBevelCut value);
  TBevelCut BevelOuter() const;
  void SetBevelOuter(TBevelCut value);
  TBevelEdges BevelEdges() const;
  void SetBevelEdges(TBevelEdges value);
  // At least 1.
  int BevelWidth() const;
  void SetBevelWidth(int value);
  int BorderWidth() const;
  void SetBorderWidth(int value);
  // The rectangles of the frame and their colours, outside in.
  struct TFramePart {
    TRect Rect;
    TColor Color;
  };
  std::vector<TFramePart> GetFrameParts() const;

  // --- Full screen

  bool FullScreen() const;
  void SetFullScreen(bool value);
  TZVCamMultiView* FullScreenMultiView() const;
  bool IsFullScreenViewer() const;
  bool IsFullScreenButtonVisible() const;
  TRect GetFullScreenButtonRect() const;
  // The part of the control that its window shows on the screen, in screen coordinates: within
  // the screen's work area and the window, less the sides that later controls of the window
  // cover.
  TRect GetVisibleRect() const;
  // Takes the pictures of another multiview, cell by cell.
  void AssignLastFrame(TZVCamMultiView& multiView);

  // --- Painting

  void LockUpdates();
  void UnlockUpdates(bool allowRedraw);
  bool IsUpdateLocked() const;
  void RepaintControl();

  // --- Events, main thread

  TZVSelectCamViewEvent OnSelectViewer;
  TZVCamViewerPaintEvent OnViewerPaint;
  TZVFullScreenEvent OnFullScreen;

  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseLeave() override;
  void KeyDown(TKey& key, TShiftState shift) override;
  void KeyUp(TKey& key, TShiftState shift) override;
  bool ScrollByWheel(TShiftState shift, TPoint angleDelta) override;

 protected:
  void Paint() override;
  void Resize() override;
  void ChangeScale(int multiplier, int divisor) override;
  void Notification(TComponent* component) override;
  void FocusChanged() override;
  void LooksChanged() override;

 private:
  // The settings, the cells, the redraw batches, the full-screen copy and the cells under the
  // mouse, with the functions that serve them (display/internal/MZVCamMultiViewCore.h).
  struct TCore;
  const std::unique_ptr<TCore> FCore;
};

}  // namespace vidpack
