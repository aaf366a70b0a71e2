// How the multiview places its cells when its size changes, and which cell is selected.
#include <vidpack/camera/MZVCamera.h>
#include <vidpack/display/MZVCamControl.h>
#include <vidpack/display/MZVCamMultiView.h>
#include <vidpack/display/internal/MZVCamMultiViewCore.h>
#include <vidpack/foundation/MZVCore.h>
#include <vidpack/platform/MainThread.h>
#include <vidpack/platform/internal/Math.h>
#include <vidpack/platform/internal/ScopeExit.h>

#include <cmath>

namespace vidpack {
namespace {

// Rates closer than this count as equal, so that rounding in a stored rate does not make the
// source be set again.
constexpr double kSameFramePerSec = 1e-5;

// One axis of an item that keeps its size, follows one edge or both, or keeps its place
// relative to the middle.
void Anchor(int& low, int& high, int originalLow, int originalHigh, int parent, int originalParent,
            bool lowAnchor, bool highAnchor) {
  if (originalParent == parent) return;
  // Take an item from 100 to 300 in a parent that grew from 800 to 1000. With both anchors it
  // spans 100 to 500, with the high one 300 to 500, and with the low one it stays. With neither,
  // its middle goes from 200 to 250, so it spans 150 to 350.
  const int delta = parent - originalParent;
  const int size = high - low;
  if (highAnchor && lowAnchor) {
    // In a parent that has become too small the size stops at zero and does not turn negative.
    high = std::max(low, originalHigh + delta);
  } else if (highAnchor) {
    low = originalLow + delta;
    high = low + size;
  } else if (!lowAnchor) {
    low = RoundHalfEven(double(originalLow + originalHigh) * parent /
                        (2.0 * std::max(originalParent, 1))) -
          size / 2;
    high = low + size;
  }
}

}  // namespace

void TZVCamMultiView::UpdateOriginalSizes(bool force) {
  for (const auto& item : FCore->Viewers) item->UpdateOriginalSize(force);
}

void TZVCamMultiView::SetScaleViewers(bool value) {
  if (std::exchange(FCore->ScaleViewers, value) == value) return;
  // ResizeViewers works from the original bounds, so these are brought up to date before the new
  // mode uses them.
  UpdateOriginalSizes(false);
  ResizeViewers(-1);
}

// Each aligned item cuts its strip from area and leaves the rest to the items after it, so list
// order decides the layout. In 800 by 600, a top item 100 high gets {0, 0, 800, 100}, and a left
// item 200 wide after it gets {0, 100, 200, 600}.
TRect TZVCamMultiView::TCore::AlignViewer(const TZVCamViewItem& item, TRect& area) const {
  const int w = item.GetActualWidth(), h = item.GetActualHeight();
  TRect r;
  switch (item.AlignVideoViewer()) {
    case zvavvTop:
      r = Bounds(area.Left, area.Top, area.Width(), h);
      area.Top = r.Bottom;
      break;
    case zvavvBottom:
      r = Bounds(area.Left, area.Bottom - h, area.Width(), h);
      area.Bottom = r.Top;
      break;
    case zvavvLeft:
      r = Bounds(area.Left, area.Top, w, area.Height());
      area.Left = r.Right;
      break;
    case zvavvRight:
      r = Bounds(area.Right - w, area.Top, w, area.Height());
      area.Right = r.Left;
      break;
    case zvavvClient:
      r = area;
      // The client item takes all that is left, so aligned items after it start from an empty
      // area.
      area = {};
      break;
    case zvavvNone:
      r = item.GetBounds();
      break;
  }
  return r;
}

void TZVCamMultiView::ResizeViewers(int exceptIndex) {
  if (IsDestroying()) return;
  const TRect client = ClientArea();
  const int cw = client.Width(), ch = client.Height();
  TRect area = client;
  for (int n = 0; n < FCore->Viewers.Count(); ++n) {
    // The item left out keeps its bounds and takes no strip from area. A value of -1 leaves none
    // out.
    if (n == exceptIndex) continue;
    TZVCamViewItem& item = FCore->Viewers.Items(n);
    const TRect original = item.OriginalBounds();
    const TPoint parent = item.OriginalParentSize();
    TRect r;
    if (FCore->ScaleViewers) {
      // An item placed before the multiview had a size keeps its place.
      if (parent.X <= 0 || parent.Y <= 0) continue;
      // Scaling starts from the original bounds each time, so rounding does not add up over many
      // resizes. A view twice as wide as the original parent doubles the left and right edges and
      // leaves top and bottom.
      r = ZVMScaleRect(original, double(cw) / parent.X, double(ch) / parent.Y);
    } else if (item.AlignVideoViewer() != zvavvNone) {
      r = FCore->AlignViewer(item, area);
    } else {
      r = item.GetBounds();
      const TZVMAnchors anchors = item.Anchors();
      Anchor(r.Left, r.Right, original.Left, original.Right, cw, parent.X,
             anchors.Contains(zvmaLeft), anchors.Contains(zvmaRight));
      Anchor(r.Top, r.Bottom, original.Top, original.Bottom, ch, parent.Y,
             anchors.Contains(zvmaTop), anchors.Contains(zvmaBottom));
    }
    // The flag is up just while SetBounds runs, which lets code called from there tell this move
    // from one asked for by the user of the item. The scope exit lowers it even if SetBounds
    // throws.
    bool& anchorMove = FCore->Cell(item).AnchorMove;
    anchorMove = true;
    const TScopeExit moved([&] { anchorMove = false; });
    item.SetBounds(r);
  }
}

// --- Selection

int TZVCamMultiView::GetFirstViewer() const {
  // Main viewers mirror the selected cell and cannot be selected themselves, so this and the three
  // methods below pass over them. The result is -1 when there are no other cells.
  for (int n = 0; n < FCore->Viewers.Count(); ++n) {
    if (!FCore->Viewers.Items(n).MainViewer()) return n;
  }
  return -1;
}

int TZVCamMultiView::GetLastViewer() const {
  for (int n = FCore->Viewers.Count() - 1; n >= 0; --n) {
    if (!FCore->Viewers.Items(n).MainViewer()) return n;
  }
  return -1;
}

// Wraps round at the end, and starts from the first cell when index is negative. With a main
// viewer at 0 and cells at 1 to 3, the one after 3 is 1.
int TZVCamMultiView::GetNextViewer(int index) const {
  if (index >= 0) {
    for (int n = index + 1; n < FCore->Viewers.Count(); ++n) {
      if (!FCore->Viewers.Items(n).MainViewer()) return n;
    }
  }
  return GetFirstViewer();
}

int TZVCamMultiView::GetPrevViewer(int index) const {
  if (index >= 0) {
    // An index beyond the end is brought back to the count, so 10 in a list of 4 starts the search
    // at 3.
    for (int n = std::min(index, FCore->Viewers.Count()) - 1; n >= 0; --n) {
      if (!FCore->Viewers.Items(n).MainViewer()) return n;
    }
  }
  return GetLastViewer();
}

// Searched from the end, because later cells are drawn on top. The point is in unscrolled
// coordinates, as Placed gives them.
TZVCamViewItem* TZVCamMultiView::GetViewerAt(int x, int y) {
  for (int n = FCore->Viewers.Count() - 1; n >= 0; --n) {
    if (FCore->Viewers.Items(n).GetBounds().Contains({x, y})) return &FCore->Viewers.Items(n);
  }
  return nullptr;
}

// Goes by the focus mark of the cells and not by ViewerIndex.
TZVCamViewItem* TZVCamMultiView::GetActiveViewer() {
  for (const auto& item : FCore->Viewers) {
    if (item->Viewer() && item->Viewer()->IsInFocus()) return item.get();
  }
  return nullptr;
}

void TZVCamMultiView::SetActiveViewer(TZVCamViewItem* active) {
  // The other marks are cleared before the new one is set, so that two cells are not marked at
  // once. Null clears them all.
  for (const auto& item : FCore->Viewers) {
    if (item.get() != active && item->Viewer()) item->Viewer()->SetIsInFocus(false);
  }
  if (active && active->Viewer()) active->Viewer()->SetIsInFocus(true);
}

void TZVCamMultiView::TCore::ClearLinksToCameraControl() {
  if (!CameraControl) return;
  for (const auto& item : Viewers) {
    TZVVideoSource* source = item->VideoSource();
    // A source that has been given a different control keeps it.
    if (source && source->CameraControl() == CameraControl) source->SetCameraControl(nullptr);
  }
}

void TZVCamMultiView::SetViewerIndex(int index) {
  AssertMainThread();
  // -1 only when there is nothing to choose.
  index = FCore->Viewers.Count() == 0 ? -1 : std::clamp(index, 0, FCore->Viewers.Count() - 1);
  if (index >= 0 && FCore->Viewers.Items(index).MainViewer()) return;
  // The control is unlinked from the old source here and linked to the selected one at the end, so
  // the old camera does not keep answering to it.
  FCore->ClearLinksToCameraControl();
  if (index != FCore->ViewerIndex) {
    if (FCore->ViewerIndex >= 0 && FCore->ViewerIndex < FCore->Viewers.Count()) {
      TZVCamViewItem& old = FCore->Viewers.Items(FCore->ViewerIndex);
      TZVVideoSource* source = old.VideoSource();
      // The cell that loses the selection puts its source back to its own rate, which the main
      // viewers may have raised.
      if (old.UseFramePerSec() && source &&
          std::abs(source->FramePerSec() - old.FramePerSec()) > kSameFramePerSec) {
        source->SetFramePerSec(old.FramePerSec());
      }
      if (old.Viewer()) old.Viewer()->SetIsInFocus(false);
    }
    // Set before the new cell gets its mark: HookChangeFocus compares the cell's index with this
    // one, and would call back into this method if it still held the old value.
    FCore->ViewerIndex = index;
    if (index >= 0) {
      TZVCamViewItem& item = FCore->Viewers.Items(index);
      if (TZVVideoSource* source = item.VideoSource(); source && item.UseFramePerSec()) {
        // The main viewers show this source too, at their own rate if it is higher.
        double rate = source->FramePerSec();
        // The rate is only ever raised here: a source at 5 with main viewers at 15 and 25 goes to
        // 25.
        for (const auto& other : FCore->Viewers) {
          if (other->MainViewer()) rate = std::max(rate, other->FramePerSec());
        }
        if (std::abs(source->FramePerSec() - rate) > kSameFramePerSec) {
          source->SetFramePerSec(rate);
        }
      }
      if (item.Viewer()) item.Viewer()->SetIsInFocus(true);
    }
  }
  // Runs also when the index is unchanged, so the main viewers pick up a new source in the cell
  // that is already selected.
  UpdateMainViewer();
  if (FCore->CameraControl && FCore->ViewerIndex >= 0) {
    if (TZVVideoSource* source = FCore->Viewers.Items(FCore->ViewerIndex).VideoSource()) {
      source->SetCameraControl(FCore->CameraControl);
    }
  }
}

void TZVCamMultiView::UpdateMainViewer() {
  if (IsDestroying()) return;
  TZVCamViewItem* selected = FCore->ViewerIndex >= 0 && FCore->ViewerIndex < FCore->Viewers.Count()
                                 ? &FCore->Viewers.Items(FCore->ViewerIndex)
                                 : nullptr;
  for (const auto& item : FCore->Viewers) {
    if (!item->MainViewer() || !item->Viewer()) continue;
    // With nothing selected, the main viewers lose both their source and the picture left from it.
    if (!selected) {
      item->SetVideoSource(nullptr);
      item->Viewer()->ClearLastFrame(true);
      continue;
    }
    item->SetGUIDFrom(selected->GUIDFrom());
    item->SetIndexFrom(selected->IndexFrom());
    item->SetVideoSource(selected->VideoSource());
    // The selected cell's picture is copied so that the main viewer need not wait for the next
    // frame. Without one, the picture of the previous source has to go.
    if (selected->Viewer() && selected->Viewer()->IsVideoPresent()) {
      item->Viewer()->AssignLastFrame(selected->Viewer());
    } else {
      item->Viewer()->ClearLastFrame(true);
    }
  }
}

void TZVCamMultiView::TCore::HookChangeFocus(TZVCamViewItem& item) {
  if (!item.Viewer() || !item.Viewer()->IsInFocus()) return;
  // A main viewer cannot keep the focus, so the mark goes back to the selected cell. Clearing it
  // first is harmless if it leads back here, since the check above returns for a cell without the
  // mark.
  if (item.MainViewer()) {
    item.Viewer()->SetIsInFocus(false);
    if (ViewerIndex >= 0 && ViewerIndex < Viewers.Count()) {
      TZVCamViewItem& selected = Viewers.Items(ViewerIndex);
      if (!selected.MainViewer() && selected.Viewer()) selected.Viewer()->SetIsInFocus(true);
    }
    return;
  }
  const int index = item.Index();
  if (index < 0) return;
  if (index == ViewerIndex) {
    View.UpdateMainViewer();
  } else {
    View.SetViewerIndex(index);
  }
  View.OnSelectViewer(&View, item.Viewer(), index);
}

void TZVCamMultiView::TCore::HookRemoveItem(TZVCamViewItem& item) {
  // The item is no longer in the list, so its old position comes from RemovingIndex.
  const int index = RemovingIndex;
  {
    // The source's thread adds to this list, hence the lock. An entry left behind would have
    // TimerRedrawing draw a removed item.
    const TLockGuard lock(RedrawViewersListCriticalSection);
    std::erase(RedrawViewersList, &item);
  }
  if (MouseMoveVI == &item) MouseMoveVI = nullptr;
  if (PressedVI == &item) PressedVI = nullptr;
  if (View.IsDestroying()) return;
  if (index == ViewerIndex) {
    // The item has left the list: the one before it, or the last, is selected.
    int next = -1;
    for (int n = std::min(index, Viewers.Count()) - 1; n >= 0 && next < 0; --n) {
      if (!Viewers.Items(n).MainViewer()) next = n;
    }
    if (next < 0) next = View.GetLastViewer();
    // The old number may now belong to the next cell. With main viewers at 0 and 1 and cell 2 of
    // four removed, the last cell is 2 again, and SetViewerIndex would see no change without this
    // reset.
    ViewerIndex = -1;
    if (next < 0) {
      View.UpdateMainViewer();
      // SetViewerIndex, which otherwise unlinks the control, does not run when no cell is left,
      // and the removed item can no longer be found through the list.
      if (CameraControl && item.VideoSource()) item.VideoSource()->SetCameraControl(nullptr);
    } else {
      View.SetViewerIndex(next);
    }
  } else if (index >= 0 && index < ViewerIndex) {
    // The selected cell has moved down by one, so the index follows it and the selection stays the
    // same.
    --ViewerIndex;
  }
  View.ResizeViewers(-1);
  // The removed item may have been the last one that kept the refresh timer running.
  UpdateRedrawingTimer();
  View.RepaintControl();
}

void TZVCamMultiView::SetCameraControl(TZVCamControl* value) {
  AssertMainThread();
  if (value == FCore->CameraControl) return;
  if (FCore->CameraControl) {
    // The old control is unlinked while the field still holds it, because
    // ClearLinksToCameraControl finds the sources by comparing with that field.
    RemoveFreeNotification(&FCore->CameraControl->AsComponent());
    FCore->ClearLinksToCameraControl();
  }
  FCore->CameraControl = value;
  if (!value) return;
  FreeNotification(value);
  if (FCore->ViewerIndex >= 0 && FCore->ViewerIndex < FCore->Viewers.Count()) {
    if (TZVVideoSource* source = FCore->Viewers.Items(FCore->ViewerIndex).VideoSource()) {
      source->SetCameraControl(value);
    }
  }
}

void TZVCamMultiView::TCore::HookBeginVideoStream(TZVCamViewItem& item) {
  TZVCamView* cell = item.Viewer();
  // The cast gives null for a missing source and for one that is not a camera, and either is left
  // alone.
  auto* camera = dynamic_cast<TZVCamera*>(item.VideoSource());
  if (!cell || !camera || !item.UseOptimalVideoResolution()) return;
  int w = cell->GetFrameRect().Width(), h = cell->GetFrameRect().Height();
  // One camera can feed several cells, so the largest width and the largest height among them are
  // taken, each by itself: frames of 640 by 200 and 300 by 480 ask for 640 by 480.
  for (const auto& other : Viewers) {
    if (other->VideoSource() != camera || !other->Viewer()) continue;
    w = std::max(w, other->Viewer()->GetFrameRect().Width());
    h = std::max(h, other->Viewer()->GetFrameRect().Height());
  }
  const TZVVideoResolution wanted = TZVVideoSource::GetOptimalVideoResolution(w, h);
  if (wanted != camera->VideoResolution()) camera->SetVideoResolution(wanted);
}

}  // namespace vidpack
