// What a multiview holds and does out of its callers' sight: its settings and cells, the redraw
// batches and their timers, the full-screen copy and the cells that the mouse is over or pressed,
// with the functions that serve them. Only its own files see it. An item reaches the multiview
// through ICellHost, and the multiview reaches an item's private side through Cell(): each item
// attaches it when it is made.
#pragma once

#include <vidpack/display/MZVCamMultiView.h>
#include <vidpack/display/internal/MZVCellHost.h>
#include <vidpack/platform/ThreadSafety.h>
#include <vidpack/platform/Timer.h>

#include <unordered_map>

namespace vidpack {

class TFullScreenWindow;

// What a cell's item holds: its settings, its hidden view and its meter. It is attached to the
// multiview for as long as it lives.
struct TZVCamViewItemCore {
  TZVCamViewItemCore(ICellHost& host, TZVCamViewItem& item, int index);
  ~TZVCamViewItemCore();
  TZVCamViewItemCore(const TZVCamViewItemCore&) = delete;
  TZVCamViewItemCore& operator=(const TZVCamViewItemCore&) = delete;

  void SetPlace(int& field, int value);
  void InitAudioViewer();
  void AssignAudioViewerOrientation();
  void Update();
  void ResizeViewer();
  int Actual(int value96) const;

  ICellHost& Host;
  TZVCamViewItem& Item;
  TZVCamMultiView& MultiView;
  std::unique_ptr<TZVCamView> Viewer;
  std::unique_ptr<TZVMicrophoneView> AViewer;
  TZVVideoSource* VideoSource = nullptr;
  bool MainViewer = false;
  bool UseFramePerSec = false;
  double FramePerSec = 25;
  int Left = 0, Top = 0, Width = 160, Height = 120;
  std::string Title;
  TZVCameraCaptionParts CaptionParts = {zvccpAddress, zvccpAlias};
  bool ShowCaption = true;
  bool ShowCameraSearch = true;
  TZVCamViewMode ViewMode = vvmAspect;
  bool UseOptimalVideoResolution = true;
  std::string GUIDFrom;
  uint16_t IndexFrom = 0;
  TColor Color = 0xE7BE9F;
  TColor CaptionColor = clNone;
  TColor AudioViewerColor = clWindow;
  TZVMFrameScaleQuality FrameScaleQuality = zvmfscNormal;
  bool AudioViewer = false;
  TZVAlignAudioViewer AlignAudioViewer = zvaavRight;
  TZVAlignVideoViewer AlignVideoViewer = zvavvNone;
  TZVMAnchors Anchors = {zvmaLeft, zvmaTop};
  TRect OriginalBounds;
  TPoint OriginalParentSize;
  bool AnchorMove = false;
};

struct TZVCamMultiView::TCore final : ICellHost {
  explicit TCore(TZVCamMultiView& multiView) : View(multiView), Scroll(multiView) {
    Scroll.OnScroll = [this](TObject*) { View.Invalidate(); };
  }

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

  // What the cells and the collection reach.
  TZVCamMultiView& MultiView() const override { return View; }
  void AttachCell(const TZVCamViewItem& item, TZVCamViewItemCore& core) override;
  void DetachCell(const TZVCamViewItem& item) override;
  void HookAppendItem(TZVCamViewItem& item) override;
  void SetRemovingIndex(int index) override { RemovingIndex = index; }
  void HookRemoveItem(TZVCamViewItem& item) override;
  bool IsSourceUsed(const TZVVideoSource* source, const TZVCamViewItem* except) const override;
  TColor CellColor(const TZVCamViewItem& item) const override;
  TColor CellCaptionColor(const TZVCamViewItem& item) const override;
  void UpdateRedrawingTimer() override;
  void HookAudioRepainting(TZVCamViewItem& item) override;
  // The private side of an item of Viewers.
  TZVCamViewItemCore& Cell(const TZVCamViewItem& item) const { return *Cells.at(&item); }

  void HookNewVideoFrame(TZVCamViewItem& item);
  void HookViewerPaint(TZVCamViewItem& item, TZVCamView& cell);
  void HookDrawVideoViewer(TZVCamViewItem& item, bool fullRedraw);
  void HookDrawCameraSearch(TZVCamViewItem& item);
  void HookChangeFocus(TZVCamViewItem& item);
  void HookBeginVideoStream(TZVCamViewItem& item);
  void ForEachCell(const std::function<void(TZVCamViewItem&)>& call);
  void DoSetViewerRenderMode(TZVCamView& cell);
  void ClearLinksToCameraControl();
  TRect AlignViewer(const TZVCamViewItem& item, TRect& area) const;

  // Drawing, on the canvas; single cells clip out the cells above them.
  bool FullWindowPainter() const;
  void Draw();
  void DrawVideoViewer(TZVCamViewItem& item, bool inFullPass, bool drawCaption);
  void DrawAudioViewer(TZVCamViewItem& item, bool inFullPass);
  void DrawButtons();
  template <class T>
  void SetFrameValue(T& field, T value) {
    if (std::exchange(field, value) != value) View.RepaintControl();
  }
  void DrawFrame();
  // What lies over the cells: the frame and the full-screen button.
  void DrawOverCells();
  void ClipToItem(TClipScope& clip, const TZVCamViewItem& item, bool inFullPass);
  bool CoversItsPlace(TZVCamViewItem& item) const;
  void TimerRedrawing();
  void TimerFullScreenIcon();
  void DownButtonFullScreen();
  void HookMultiViewClose();
  void ChildFullScreen(bool value);
  // Sends the input to a cell at its own coordinates.
  TPoint CellPoint(const TZVCamViewItem& item, int x, int y) const;

  // Where a rectangle of the cells' coordinates shows in the client area, and where a point of
  // the client area lies among the cells.
  TRect Shown(const TRect& placed) const;
  TPoint Placed(int x, int y) const;
  // The bars follow the cells' extent.
  void UpdateScrollRange();
  void ScrollIntoView(const TRect& placed);

  TZVCamMultiView& View;
  TControlScrollBars Scroll;

  bool FullScreen = false;
  bool AllowFullScreen = false;
  TZVAudioSource* AudioSource = nullptr;
  TZVMicrophoneStyle AudioViewerStyle = zvmpsHistogram;
  bool AllowEmptyGUID = true;
  TZVCamMoveMode CamMoveMode = vcmmToCursor;
  int ViewerIndex = -1;
  bool RememberLastFrame = true;
  TWindowDragMode WindowDragMode = mwmCaption;
  TZVCamControl* CameraControl = nullptr;
  TLooks Looks;
  bool ScaleViewers = true;
  int RefreshRate = 0;
  TZVMRenderMode CurRenderMode = zvmrmSoftware;
  TZVMRenderMode RenderMode = zvmrmSoftware;
  TBevelKind BevelKind = bkSoft;
  TBevelCut BevelInner = bvRaised;
  TBevelCut BevelOuter = bvLowered;
  TBevelEdges BevelEdges = {beLeft, beTop, beRight, beBottom};
  int BevelWidth = 1;
  int BorderWidth = 0;

  std::unique_ptr<TZVCamViewPainterData> PainterData;
  int LockCounter = 0;
  bool FullScreenButtonVisible = false;
  TTimer STimer{1000};
  std::unique_ptr<TTimer> RedrawingTimer;
  std::atomic<bool> RedrawByTimer = false;  // read by the sources' threads
  TFullScreenWindow* FormMultiView = nullptr;
  std::atomic<bool> CloneShown = false;  // read by the sources' threads
  int64_t SLastTime = 0;
  bool FSBtnHot = false;
  TZVCamViewItem* MouseMoveVI = nullptr;
  TZVCamViewItem* PressedVI = nullptr;  // gets the release, wherever it is
  TZVCamMultiView* FullScreenMultiView = nullptr;
  TZVCamMultiView* CloneOwner = nullptr;  // in the clone: the multiview it copies
  // The cells whose frames wait for the next batch; the sources' threads add to it.
  TMutex RedrawViewersListCriticalSection;
  std::vector<TZVCamViewItem*> RedrawViewersList
      VIDPACK_GUARDED_BY(RedrawViewersListCriticalSection);

  // The items' private sides, and the index of the item that is leaving the collection.
  std::unordered_map<const TZVCamViewItem*, TZVCamViewItemCore*> Cells;
  int RemovingIndex = -1;

  // Last, so that the cells go before everything above, which they reach while they go.
  TZVCamViewCollection Viewers{*this};
};

}  // namespace vidpack
