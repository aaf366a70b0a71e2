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

#include <mutex>
#include <vector>

namespace vidpack {

class TFullScreenWindow;
class TZVCamMultiView;
class TZVCamControl;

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
  TZVCamViewItem(TZVCamMultiView& multiView, int index);
  ~TZVCamViewItem();
  TZVCamViewItem(const TZVCamViewItem&) = delete;
  TZVCamViewItem& operator=(const TZVCamViewItem&) = delete;

  // Copies the settings of another item through the setters.
  void Assign(const TZVCamViewItem& source);

  TZVCamView* Viewer() const { return FViewer.get(); }
  TZVMicrophoneView* AViewer() const { return FAViewer.get(); }
  TZVCamMultiView& MultiView() const { return FMultiView; }
  int Index() const;

  TZVVideoSource* VideoSource() const { return FVideoSource; }
  void SetVideoSource(TZVVideoSource* value);
  bool MainViewer() const { return FMainViewer; }
  void SetMainViewer(bool value);
  bool UseFramePerSec() const { return FUseFramePerSec; }
  void SetUseFramePerSec(bool value);
  double FramePerSec() const { return FFramePerSec; }
  void SetFramePerSec(double value);

  int Left() const { return FLeft; }
  void SetLeft(int value) { SetPlace(FLeft, value); }
  int Top() const { return FTop; }
  void SetTop(int value) { SetPlace(FTop, value); }
  int Width() const { return FWidth; }
  void SetWidth(int value) { SetPlace(FWidth, value); }
  int Height() const { return FHeight; }
  void SetHeight(int value) { SetPlace(FHeight, value); }
  int GetActualLeft() const;
  int GetActualTop() const;
  int GetActualWidth() const;
  int GetActualHeight() const;
  TRect GetBounds() const;
  void SetBounds(const TRect& r);
  // The picture's and the meter's parts of the bounds.
  void GetViewerRects(TRect& videoRect, TRect& audioRect) const;

  const std::string& Title() const { return FTitle; }
  void SetTitle(std::string value);
  TZVCameraCaptionParts CaptionParts() const { return FCaptionParts; }
  void SetCaptionParts(TZVCameraCaptionParts value);
  bool ShowCaption() const { return FShowCaption; }
  void SetShowCaption(bool value);
  bool ShowCameraSearch() const { return FShowCameraSearch; }
  void SetShowCameraSearch(bool value);
  TZVCamViewMode ViewMode() const { return FViewMode; }
  void SetViewMode(TZVCamViewMode value);
  bool UseOptimalVideoResolution() const { return FUseOptimalVideoResolution; }
  void SetUseOptimalVideoResolution(bool value);
  const std::string& GUIDFrom() const { return FGUIDFrom; }
  void SetGUIDFrom(std::string value);
  uint16_t IndexFrom() const { return FIndexFrom; }
  void SetIndexFrom(uint16_t value);
  // clNone takes the multiview's ViewerColor, and CaptionColor its CaptionColor.
  TColor Color() const { return FColor; }
  void SetColor(TColor value);
  TColor CaptionColor() const { return FCaptionColor; }
  void SetCaptionColor(TColor value);
  TColor AudioViewerColor() const { return FAudioViewerColor; }
  void SetAudioViewerColor(TColor value);
  TZVMFrameScaleQuality FrameScaleQuality() const { return FFrameScaleQuality; }
  void SetFrameScaleQuality(TZVMFrameScaleQuality value);
  bool AudioViewer() const { return FAudioViewer; }
  void SetAudioViewer(bool value);
  TZVAlignAudioViewer AlignAudioViewer() const { return FAlignAudioViewer; }
  void SetAlignAudioViewer(TZVAlignAudioViewer value);
  TZVAlignVideoViewer AlignVideoViewer() const { return FAlignVideoViewer; }
  void SetAlignVideoViewer(TZVAlignVideoViewer value);
  TZVMAnchors Anchors() const { return FAnchors; }
  void SetAnchors(TZVMAnchors value);

  // The placement that scaling and anchoring start from, and the multiview's size then.
  TRect OriginalBounds() const { return FOriginalBounds; }
  TPoint OriginalParentSize() const { return FOriginalParentSize; }
  void UpdateOriginalSize(bool force);
  void AdjustViewersPositions();
  void AssignAudioViewerProperties();

 private:
  friend class TZVCamMultiView;

  void SetPlace(int& field, int value);
  void InitAudioViewer();
  void AssignAudioViewerOrientation();
  void Update();
  void ResizeViewer();
  int Actual(int value96) const;

  TZVCamMultiView& FMultiView;
  std::unique_ptr<TZVCamView> FViewer;
  std::unique_ptr<TZVMicrophoneView> FAViewer;
  TZVVideoSource* FVideoSource = nullptr;
  bool FMainViewer = false;
  bool FUseFramePerSec = false;
  double FFramePerSec = 25;
  int FLeft = 0, FTop = 0, FWidth = 160, FHeight = 120;
  std::string FTitle;
  TZVCameraCaptionParts FCaptionParts = {zvccpAddress, zvccpAlias};
  bool FShowCaption = true;
  bool FShowCameraSearch = true;
  TZVCamViewMode FViewMode = vvmAspect;
  bool FUseOptimalVideoResolution = true;
  std::string FGUIDFrom;
  uint16_t FIndexFrom = 0;
  TColor FColor = 0xE7BE9F;
  TColor FCaptionColor = clNone;
  TColor FAudioViewerColor = clWindow;
  TZVMFrameScaleQuality FFrameScaleQuality = zvmfscNormal;
  bool FAudioViewer = false;
  TZVAlignAudioViewer FAlignAudioViewer = zvaavRight;
  TZVAlignVideoViewer FAlignVideoViewer = zvavvNone;
  TZVMAnchors FAnchors = {zvmaLeft, zvmaTop};
  TRect FOriginalBounds;
  TPoint FOriginalParentSize;
  bool FAnchorMove = false;
};

class VIDPACK_EXPORT TZVCamViewCollection : public TCollection<TZVCamViewItem> {
 public:
  explicit TZVCamViewCollection(TZVCamMultiView& owner) : FOwner(owner) {}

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
  TZVCamMultiView& FOwner;
  int FRemoving = -1;
};

class VIDPACK_EXPORT TZVCamMultiView : public TControl {
 public:
  explicit TZVCamMultiView(TComponent* owner = nullptr);
  ~TZVCamMultiView() override;

  // Copies the settings and recreates every cell like those of `source`.
  void Assign(const TZVCamMultiView& source);

  TZVCamViewCollection& Viewers() { return FViewers; }
  const TZVCamViewCollection& Viewers() const { return FViewers; }
  TRect ClientArea() const { return {0, 0, Width(), Height()}; }

  // --- Selection

  // -1 nothing; a value is clamped to the items, and a main viewer is never selected.
  int ViewerIndex() const { return FViewerIndex; }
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
  TZVCamControl* CameraControl() const { return FCameraControl; }
  void SetCameraControl(TZVCamControl* value);
  // The main viewers show the selected cell's source and picture.
  void UpdateMainViewer();
  bool HasAssignedViewers() const;
  void ClearVideoSource();

  // --- Layout

  // Scales every cell with the multiview, from its last placement.
  bool ScaleViewers() const { return FScaleViewers; }
  void SetScaleViewers(bool value);
  void ResizeViewers(int exceptIndex = -1);
  void UpdateOriginalSizes(bool force);
  void AdjustViewersPositions();

  // --- What the cells take

  bool AllowFullScreen() const { return FAllowFullScreen; }
  void SetAllowFullScreen(bool value) { FAllowFullScreen = value; }
  TZVAudioSource* AudioSource() const { return FAudioSource; }
  void SetAudioSource(TZVAudioSource* value);
  TZVMicrophoneStyle AudioViewerStyle() const { return FAudioViewerStyle; }
  void SetAudioViewerStyle(TZVMicrophoneStyle value);
  bool AllowEmptyGUID() const { return FAllowEmptyGUID; }
  void SetAllowEmptyGUID(bool value);
  TColor CaptionColor() const { return FLooks.CaptionColor; }
  void SetCaptionColor(TColor value);
  int CaptionHeight() const { return FLooks.CaptionHeight; }
  void SetCaptionHeight(int value);
  const TFont& CaptionFont() const { return FLooks.CaptionFont; }
  void SetCaptionFont(const TFont& value);
  TColor FocusLineColor() const { return FLooks.FocusLineColor; }
  void SetFocusLineColor(TColor value);
  TColor HoverLineColor() const { return FLooks.HoverLineColor; }
  void SetHoverLineColor(TColor value);
  TZVCamMoveMode CamMoveMode() const { return FCamMoveMode; }
  void SetCamMoveMode(TZVCamMoveMode value);
  bool RememberLastFrame() const { return FRememberLastFrame; }
  void SetRememberLastFrame(bool value);
  TWindowDragMode WindowDragMode() const { return FWindowDragMode; }
  void SetWindowDragMode(TWindowDragMode value) { FWindowDragMode = value; }
  TColor ViewerColor() const { return FLooks.ViewerColor; }
  void SetViewerColor(TColor value);
  TZVMLanguage Language() const { return FLooks.Language; }
  void SetLanguage(TZVMLanguage value);
  TColor SearchPanelColor() const { return FLooks.SearchPanelColor; }
  void SetSearchPanelColor(TColor value);
  TColor SearchPanelTextColor() const { return FLooks.SearchPanelTextColor; }
  void SetSearchPanelTextColor(TColor value);
  int WaitAnimationDelay() const { return FLooks.WaitAnimationDelay; }
  void SetWaitAnimationDelay(int value);
  TZVMIconStyle IconStyle() const { return FLooks.IconStyle; }
  void SetIconStyle(TZVMIconStyle value);
  // Above 0, frames are drawn at most this many times a second, in batches.
  int RefreshRate() const { return FRefreshRate; }
  void SetRefreshRate(int value);
  TZVMRenderMode RenderMode() const { return FRenderMode; }
  void SetRenderMode(TZVMRenderMode value);
  TZVMRenderMode CurRenderMode() const { return FCurRenderMode; }
  TZVCamViewPainter* GetCurrentPainter() const { return GetCamViewPainterFor(FCurRenderMode); }
  TZVCamViewPainterData* PainterData() const;

  // --- The frame, drawn over the cells' edges: the client area stays the whole control.

  TBevelKind BevelKind() const { return FBevelKind; }
  void SetBevelKind(TBevelKind value) { SetFrameValue(FBevelKind, value); }
  TBevelCut BevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut value) { SetFrameValue(FBevelInner, value); }
  TBevelCut BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut value) { SetFrameValue(FBevelOuter, value); }
  TBevelEdges BevelEdges() const { return FBevelEdges; }
  void SetBevelEdges(TBevelEdges value) { SetFrameValue(FBevelEdges, value); }
  // At least 1.
  int BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int value) { SetFrameValue(FBevelWidth, std::max(value, 1)); }
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int value) { SetFrameValue(FBorderWidth, std::max(value, 0)); }
  // The rectangles of the frame and their colours, outside in.
  struct TFramePart {
    TRect Rect;
    TColor Color;
  };
  std::vector<TFramePart> GetFrameParts() const;

  // --- Full screen

  bool FullScreen() const { return FFullScreen; }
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

 protected:
  void Paint() override;
  void Resize() override;
  void ChangeScale(int multiplier, int divisor) override;
  void Notification(TComponent* component) override;
  void FocusChanged() override;
  void LooksChanged() override;

 private:
  friend class TZVCamViewItem;
  friend class TZVCamViewCollection;

  void HookAppendItem(TZVCamViewItem& item);
  void HookRemoveItem(TZVCamViewItem& item, int index);
  void HookNewVideoFrame(TZVCamViewItem& item);
  void HookViewerPaint(TZVCamViewItem& item, TZVCamView& cell);
  void HookDrawVideoViewer(TZVCamViewItem& item, bool fullRedraw);
  void HookDrawCameraSearch(TZVCamViewItem& item);
  void HookAudioRepainting(TZVCamViewItem& item);
  void HookChangeFocus(TZVCamViewItem& item);
  void HookBeginVideoStream(TZVCamViewItem& item);
  void ForEachCell(const std::function<void(TZVCamViewItem&)>& call);
  void DoSetViewerRenderMode(TZVCamView& cell);
  TColor CellColor(const TZVCamViewItem& item) const;
  TColor CellCaptionColor(const TZVCamViewItem& item) const;
  void ClearLinksToCameraControl();
  bool IsSourceUsed(const TZVVideoSource* source, const TZVCamViewItem* except) const;
  TRect AlignViewer(const TZVCamViewItem& item, TRect& area) const;

  // Drawing, on the canvas; single cells clip out the cells above them.
  bool FullWindowPainter() const;
  void Draw();
  void DrawVideoViewer(TZVCamViewItem& item, bool inFullPass, bool drawCaption);
  void DrawAudioViewer(TZVCamViewItem& item, bool inFullPass);
  void DrawButtons();
  template <class T>
  void SetFrameValue(T& field, T value) {
    if (std::exchange(field, value) != value) RepaintControl();
  }
  void DrawFrame();
  // What lies over the cells: the frame and the full-screen button.
  void DrawOverCells();
  void ClipToItem(TClipScope& clip, const TZVCamViewItem& item, bool inFullPass);
  bool CoversItsPlace(TZVCamViewItem& item) const;
  void UpdateRedrawingTimer();
  void TimerRedrawing();
  void TimerFullScreenIcon();
  void DownButtonFullScreen();
  void HookMultiViewClose();
  void ChildFullScreen(bool value);
  // Sends the input to a cell at its own coordinates.
  TPoint CellPoint(const TZVCamViewItem& item, int x, int y) const;

  // How the cells and their decorations look. Main thread only, and copied whole by Assign; a
  // cell takes them when it is made.
  struct TLooks {
    TColor ViewerColor = 0xE7BE9F;
    TColor CaptionColor = 0xA77E4F;
    int CaptionHeight = 20;
    TFont CaptionFont;
    TColor FocusLineColor = clRed;
    TColor HoverLineColor = 0xB78E5F;
    TZVMLanguage Language = zvmlEnglish;
    TZVMIconStyle IconStyle = zvisClassic;
    TColor SearchPanelColor = clNone;
    TColor SearchPanelTextColor = clNone;
    int WaitAnimationDelay = 3000;
  };

  // The redraw batches, the full-screen copy and the cells under the mouse. Before the cells, so
  // that it outlives them.
  struct TCore;
  const std::unique_ptr<TCore> FCore;
  TZVCamViewCollection FViewers{*this};
  bool FFullScreen = false;
  bool FAllowFullScreen = false;
  TZVAudioSource* FAudioSource = nullptr;
  TZVMicrophoneStyle FAudioViewerStyle = zvmpsHistogram;
  bool FAllowEmptyGUID = true;
  TZVCamMoveMode FCamMoveMode = vcmmToCursor;
  int FViewerIndex = -1;
  bool FRememberLastFrame = true;
  TWindowDragMode FWindowDragMode = mwmCaption;
  TZVCamControl* FCameraControl = nullptr;
  TLooks FLooks;
  bool FScaleViewers = true;
  int FRefreshRate = 0;
  TZVMRenderMode FCurRenderMode = zvmrmSoftware;
  TZVMRenderMode FRenderMode = zvmrmSoftware;
  TBevelKind FBevelKind = bkSoft;
  TBevelCut FBevelInner = bvRaised;
  TBevelCut FBevelOuter = bvLowered;
  TBevelEdges FBevelEdges = {beLeft, beTop, beRight, beBottom};
  int FBevelWidth = 1;
  int FBorderWidth = 0;
};

}  // namespace vidpack
