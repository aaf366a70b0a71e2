// What a view holds and does out of its callers' sight: its settings, the frame and its lock, the
// timers and what they watch, the search panel, the full-screen window and the state of pan and
// tilt, with the functions that serve them. Only the view's own files see it, so a change here
// rebuilds them alone.
#pragma once

#include <vidpack/display/MZVCamView.h>
#include <vidpack/platform/ThreadSafety.h>

namespace vidpack {

struct TZVCamView::TCore {
  explicit TCore(TZVCamView& view) : View(view) {}

  // How the caption, the lines, the search panel and the buttons look. Main thread only, and
  // copied whole by Assign.
  struct TLooks {
    TZVCameraCaptionParts CaptionParts = {zvccpAddress, zvccpAlias};
    TColor CaptionColor = 0xA77E4F;
    TFont CaptionFont;
    bool ShowFrameRect = true;
    TColor FocusLineColor = clRed;
    TColor HoverLineColor = 0xB78E5F;
    bool ShowCameraSearch = true;
    TColor SearchPanelColor = clNone;
    TColor SearchPanelTextColor = clNone;
    TZVMIconStyle IconStyle = zvisClassic;
    int WaitAnimationDelay = 3000;
    TZVMLanguage Language = zvmlEnglish;
    bool AllowFullScreen = false;

    bool operator==(const TLooks&) const = default;
  };

  struct TSearchPanelLayout {
    TRect Panel, Abort, Icon, Text;
    bool ShowButtonCaption = false, ShowIcon = false, ShowText = false;
  };

  void DrawControl();
  bool ViewerHandleAllocated() const;
  bool InitPainter(TZVMRenderMode mode);
  void ApplyOptimalVideoResolution();
  int Scaled(int length96) const;
  TSearchPanelLayout LayoutSearchPanel();
  // "Accessing camera at host:port...".
  std::string SearchText(const TZVCamera& camera) const;
  TColor ActualSearchPanelColor() const;
  TColor ActualSearchPanelTextColor() const;
  TColor AbortButtonColor() const;
  // A full-window painter's surface covers the control only while the painter draws.
  void ShowPainterSurface(bool value);

  // Timers, main thread.
  void ArmVideoLostTimer();
  void DisarmVideoLostTimer();
  void VideoLostTick();
  void EnableTimerWaitVideoFrameForAnimation();
  void DisableTimerWaitVideoFrameForAnimation();
  void WaitDelayTick();
  void StartWaitAnimation();
  void StopWaitAnimation();
  void WaitAnimationTick();
  void FullScreenIconTick();

  void DownButtonFullScreen();
  void HookFormSingleViewClose();

  // Pan and tilt.
  TZVMoveZones ZonesAt(TPoint origin, int x, int y, bool withCenter) const;
  void SetMoveCursor(const TZVMoveZones& zones);
  void StopDirections(const TZVMoveZones& dropped);

  // Frame path, delivering thread.
  bool AcceptFrame(const TZVMBitmap& frame, const TGUID& guid, uint16_t videoIndex, bool isCamera)
      VIDPACK_REQUIRES(LastFrameSection);

  TZVCamView& View;

  // The settings. Those that the frame path reads are atomic.
  std::atomic<TZVVideoSource*> VideoSource = nullptr;
  TGuarded<std::string> GUIDFrom;
  std::atomic<bool> AllowEmptyGUID = true;
  std::atomic<uint16_t> IndexFrom = 0;
  std::atomic<bool> RememberLastFrame = true;
  std::atomic<bool> UseOptimalVideoResolution = false;
  std::atomic<TZVCamViewMode> ViewMode = vvmAspect;
  std::atomic<TZVMFrameScaleQuality> FrameScaleQuality = zvmfscNormal;
  TZVMRenderMode RenderMode = zvmrmSoftware;
  std::atomic<TZVMRenderMode> CurRenderMode = zvmrmSoftware;
  TZVCamMoveMode CamMoveMode = vcmmDrag;
  std::atomic<bool> AutoSize = false;
  std::string Title;
  std::atomic<bool> ShowCaption = true;
  std::atomic<int> CaptionHeight = 20;
  TLooks Looks;
  bool IsInFocus = false;

  bool IsCanFocus = true;
  bool IsInMove = false;  // the mouse is over the view

  // The frame and what goes with it, under LastFrameSection.
  TZVCriticalSection LastFrameSection;
  TZVMBitmap LastFrame VIDPACK_GUARDED_BY(LastFrameSection);
  std::atomic<bool> HasImage = false;
  std::atomic<int> IsViewerImage = 0;
  // A frame taken since the last paint counted one. Apart from IsViewerImage, which a multiview
  // clears when it asks for its paint: under a full-window painter that paint comes later.
  std::atomic<bool> FrameToCount = false;
  std::atomic<int> ImgCount = 0;
  std::atomic<int> OldImageWidth = 0;
  std::atomic<int> OldImageHeight = 0;
  std::atomic<bool> NewFrame = false;
  std::unique_ptr<TZVCamViewPainterData> PainterData;
  // Whether the painter data takes frames of any size; read by the frame path.
  std::atomic<bool> PainterAnySize = true;

  std::atomic<int> LockCounter = 0;
  std::atomic<bool> RepaintMissed = false;  // a frame came while updates were locked

  // Timers. The frame path only flips these flags and posts a call when one must change.
  TTimer TimerWaitForVideoFrame{5000};
  TTimer TimerWaitForVideoFrameForAnimation;
  TTimer TimerWaitAnimation{100};
  TTimer TimerFullScreenIcon{1000};
  std::atomic<bool> IsWaitVideoFrame = false;  // the video-lost timer is armed
  std::atomic<bool> WaitDelayArmed = false;
  std::atomic<bool> WaitResetPosted = false;
  std::atomic<bool> IsWaitAnimationPlaying = false;
  std::atomic<int64_t> LastFrameTick = 0;
  int64_t WaitDelayFrom = 0;
  bool IsVideoStreamPlaying = false;
  std::unique_ptr<TZVCustomCameraAnimationCounter> AniWaitCounter;

  // The search panel.
  std::atomic<bool> CameraSearchPanelVisible = false;
  std::string TxtCameraSearch;
  TRect AbortButtonRect;
  bool BtnAbortHot = false;
  bool BtnAbortClick = false;

  // Full screen.
  bool FullScreen = false;
  bool FullScreenButtonVisible = false;
  bool FSBtnHot = false;
  int64_t SLastTime = 0;
  TFullScreenWindow* FormSingleView = nullptr;  // deletes itself
  TZVCamView* FullScreenView = nullptr;         // the window owns it
  std::atomic<bool> FullScreenShown = false;    // so the copy alone takes the frames
  TZVCamView* FullScreenOwner = nullptr;        // in the copy: the view it copies

  // Pan and tilt: where the mouse is, and what is being commanded.
  TZVMoveZones Hover;
  TZVMoveZones Held;
  TPoint MouseDownPos{-1, -1};

  TZVFPS FPS;
};

}  // namespace vidpack
