// What a view holds beside its settings: the frame and its lock, the timers and what they
// watch, the search panel, the full-screen window and the state of pan and tilt. Only the view's
// own files see it.
#pragma once

#include <vidpack/display/MZVCamView.h>

namespace vidpack {

struct TZVCamView::TCore {
  bool IsCanFocus = true;
  bool IsInMove = false;  // the mouse is over the view

  // The frame and what goes with it, under LastFrameSection.
  TZVCriticalSection LastFrameSection;
  TZVMBitmap LastFrame;
  std::atomic<bool> HasImage = false;
  std::atomic<int> IsViewerImage = 0;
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
