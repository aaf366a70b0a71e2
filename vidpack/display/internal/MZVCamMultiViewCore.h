// What a multiview holds beside its settings and cells: the redraw batches and their timers, the
// full-screen copy and the cells that the mouse is over or pressed. Only its own files see it.
#pragma once

#include <vidpack/display/MZVCamMultiView.h>

namespace vidpack {

struct TZVCamMultiView::TCore {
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
  std::vector<TZVCamViewItem*> RedrawViewersList;
  std::mutex RedrawViewersListCriticalSection;
};

}  // namespace vidpack
