// How the multiview places its cells when its size changes, and which cell is selected.
#include <vidpack/camera/MZVCamera.h>
#include <vidpack/display/MZVCamControl.h>
#include <vidpack/display/MZVCamMultiView.h>
#include <vidpack/display/internal/MZVCamMultiViewCore.h>
#include <vidpack/foundation/MZVCore.h>
#include <vidpack/platform/internal/Math.h>
#include <vidpack/platform/internal/ScopeExit.h>

#include <cmath>

namespace vidpack {
namespace {

constexpr double kSameFramePerSec = 1e-5;

// One axis of an item that keeps its size, follows one edge or both, or keeps its place
// relative to the middle.
void Anchor(int& low, int& high, int originalLow, int originalHigh, int parent, int originalParent,
            bool lowAnchor, bool highAnchor) {
  if (originalParent == parent) return;
  const int delta = parent - originalParent;
  const int size = high - low;
  if (highAnchor && lowAnchor) {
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
  for (const auto& item : FViewers) item->UpdateOriginalSize(force);
}

void TZVCamMultiView::SetScaleViewers(bool value) {
  if (std::exchange(FScaleViewers, value) == value) return;
  UpdateOriginalSizes(false);
  ResizeViewers(-1);
}

TRect TZVCamMultiView::AlignViewer(const TZVCamViewItem& item, TRect& area) const {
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
  for (int n = 0; n < FViewers.Count(); ++n) {
    if (n == exceptIndex) continue;
    TZVCamViewItem& item = FViewers.Items(n);
    const TRect original = item.OriginalBounds();
    const TPoint parent = item.OriginalParentSize();
    TRect r;
    if (FScaleViewers) {
      // An item placed before the multiview had a size keeps its place.
      if (parent.X <= 0 || parent.Y <= 0) continue;
      r = ZVMScaleRect(original, double(cw) / parent.X, double(ch) / parent.Y);
    } else if (item.AlignVideoViewer() != zvavvNone) {
      r = AlignViewer(item, area);
    } else {
      r = item.GetBounds();
      const TZVMAnchors anchors = item.Anchors();
      Anchor(r.Left, r.Right, original.Left, original.Right, cw, parent.X,
             anchors.Contains(zvmaLeft), anchors.Contains(zvmaRight));
      Anchor(r.Top, r.Bottom, original.Top, original.Bottom, ch, parent.Y,
             anchors.Contains(zvmaTop), anchors.Contains(zvmaBottom));
    }
    item.FAnchorMove = true;
    const TScopeExit moved([&] { item.FAnchorMove = false; });
    item.SetBounds(r);
  }
}

// --- Selection

int TZVCamMultiView::GetFirstViewer() const {
  for (int n = 0; n < FViewers.Count(); ++n) {
    if (!FViewers.Items(n).MainViewer()) return n;
  }
  return -1;
}

int TZVCamMultiView::GetLastViewer() const {
  for (int n = FViewers.Count() - 1; n >= 0; --n) {
    if (!FViewers.Items(n).MainViewer()) return n;
  }
  return -1;
}

int TZVCamMultiView::GetNextViewer(int index) const {
  if (index >= 0) {
    for (int n = index + 1; n < FViewers.Count(); ++n) {
      if (!FViewers.Items(n).MainViewer()) return n;
    }
  }
  return GetFirstViewer();
}

int TZVCamMultiView::GetPrevViewer(int index) const {
  if (index >= 0) {
    for (int n = std::min(index, FViewers.Count()) - 1; n >= 0; --n) {
      if (!FViewers.Items(n).MainViewer()) return n;
    }
  }
  return GetLastViewer();
}

TZVCamViewItem* TZVCamMultiView::GetViewerAt(int x, int y) {
  for (int n = FViewers.Count() - 1; n >= 0; --n) {
    if (FViewers.Items(n).GetBounds().Contains({x, y})) return &FViewers.Items(n);
  }
  return nullptr;
}

TZVCamViewItem* TZVCamMultiView::GetActiveViewer() {
  for (const auto& item : FViewers) {
    if (item->Viewer() && item->Viewer()->IsInFocus()) return item.get();
  }
  return nullptr;
}

void TZVCamMultiView::SetActiveViewer(TZVCamViewItem* active) {
  for (const auto& item : FViewers) {
    if (item.get() != active && item->Viewer()) item->Viewer()->SetIsInFocus(false);
  }
  if (active && active->Viewer()) active->Viewer()->SetIsInFocus(true);
}

void TZVCamMultiView::ClearLinksToCameraControl() {
  if (!FCameraControl) return;
  for (const auto& item : FViewers) {
    TZVVideoSource* source = item->VideoSource();
    if (source && source->CameraControl() == FCameraControl) source->SetCameraControl(nullptr);
  }
}

void TZVCamMultiView::SetViewerIndex(int index) {
  // -1 only when there is nothing to choose.
  index = FViewers.Count() == 0 ? -1 : std::clamp(index, 0, FViewers.Count() - 1);
  if (index >= 0 && FViewers.Items(index).MainViewer()) return;
  ClearLinksToCameraControl();
  if (index != FViewerIndex) {
    if (FViewerIndex >= 0 && FViewerIndex < FViewers.Count()) {
      TZVCamViewItem& old = FViewers.Items(FViewerIndex);
      TZVVideoSource* source = old.VideoSource();
      if (old.UseFramePerSec() && source &&
          std::abs(source->FramePerSec() - old.FramePerSec()) > kSameFramePerSec) {
        source->SetFramePerSec(old.FramePerSec());
      }
      if (old.Viewer()) old.Viewer()->SetIsInFocus(false);
    }
    FViewerIndex = index;
    if (index >= 0) {
      TZVCamViewItem& item = FViewers.Items(index);
      if (TZVVideoSource* source = item.VideoSource(); source && item.UseFramePerSec()) {
        // The main viewers show this source too, at their own rate if it is higher.
        double rate = source->FramePerSec();
        for (const auto& other : FViewers) {
          if (other->MainViewer()) rate = std::max(rate, other->FramePerSec());
        }
        if (std::abs(source->FramePerSec() - rate) > kSameFramePerSec) {
          source->SetFramePerSec(rate);
        }
      }
      if (item.Viewer()) item.Viewer()->SetIsInFocus(true);
    }
  }
  UpdateMainViewer();
  if (FCameraControl && FViewerIndex >= 0) {
    if (TZVVideoSource* source = FViewers.Items(FViewerIndex).VideoSource()) {
      source->SetCameraControl(FCameraControl);
    }
  }
}

void TZVCamMultiView::UpdateMainViewer() {
  if (IsDestroying()) return;
  TZVCamViewItem* selected = FViewerIndex >= 0 && FViewerIndex < FViewers.Count()
                                 ? &FViewers.Items(FViewerIndex)
                                 : nullptr;
  for (const auto& item : FViewers) {
    if (!item->MainViewer() || !item->Viewer()) continue;
    if (!selected) {
      item->SetVideoSource(nullptr);
      item->Viewer()->ClearLastFrame(true);
      continue;
    }
    item->SetGUIDFrom(selected->GUIDFrom());
    item->SetIndexFrom(selected->IndexFrom());
    item->SetVideoSource(selected->VideoSource());
    if (selected->Viewer() && selected->Viewer()->IsVideoPresent()) {
      item->Viewer()->AssignLastFrame(selected->Viewer());
    } else {
      item->Viewer()->ClearLastFrame(true);
    }
  }
}

void TZVCamMultiView::HookChangeFocus(TZVCamViewItem& item) {
  if (!item.Viewer() || !item.Viewer()->IsInFocus()) return;
  if (item.MainViewer()) {
    item.Viewer()->SetIsInFocus(false);
    if (FViewerIndex >= 0 && FViewerIndex < FViewers.Count()) {
      TZVCamViewItem& selected = FViewers.Items(FViewerIndex);
      if (!selected.MainViewer() && selected.Viewer()) selected.Viewer()->SetIsInFocus(true);
    }
    return;
  }
  const int index = item.Index();
  if (index < 0) return;
  if (index == FViewerIndex) {
    UpdateMainViewer();
  } else {
    SetViewerIndex(index);
  }
  OnSelectViewer(this, item.Viewer(), index);
}

void TZVCamMultiView::HookRemoveItem(TZVCamViewItem& item, int index) {
  {
    const std::scoped_lock lock(FCore->RedrawViewersListCriticalSection);
    std::erase(FCore->RedrawViewersList, &item);
  }
  if (FCore->MouseMoveVI == &item) FCore->MouseMoveVI = nullptr;
  if (FCore->PressedVI == &item) FCore->PressedVI = nullptr;
  if (IsDestroying()) return;
  if (index == FViewerIndex) {
    // The item has left the list: the one before it, or the last, is selected.
    int next = -1;
    for (int n = std::min(index, FViewers.Count()) - 1; n >= 0 && next < 0; --n) {
      if (!FViewers.Items(n).MainViewer()) next = n;
    }
    if (next < 0) next = GetLastViewer();
    FViewerIndex = -1;
    if (next < 0) {
      UpdateMainViewer();
      if (FCameraControl && item.VideoSource()) item.VideoSource()->SetCameraControl(nullptr);
    } else {
      SetViewerIndex(next);
    }
  } else if (index >= 0 && index < FViewerIndex) {
    --FViewerIndex;
  }
  ResizeViewers(-1);
  UpdateRedrawingTimer();
  RepaintControl();
}

void TZVCamMultiView::SetCameraControl(TZVCamControl* value) {
  if (value == FCameraControl) return;
  if (FCameraControl) {
    RemoveFreeNotification(&FCameraControl->AsComponent());
    ClearLinksToCameraControl();
  }
  FCameraControl = value;
  if (!value) return;
  FreeNotification(value);
  if (FViewerIndex >= 0 && FViewerIndex < FViewers.Count()) {
    if (TZVVideoSource* source = FViewers.Items(FViewerIndex).VideoSource()) {
      source->SetCameraControl(value);
    }
  }
}

void TZVCamMultiView::HookBeginVideoStream(TZVCamViewItem& item) {
  TZVCamView* cell = item.Viewer();
  auto* camera = dynamic_cast<TZVCamera*>(item.VideoSource());
  if (!cell || !camera || !item.UseOptimalVideoResolution()) return;
  int w = cell->GetFrameRect().Width(), h = cell->GetFrameRect().Height();
  for (const auto& other : FViewers) {
    if (other->VideoSource() != camera || !other->Viewer()) continue;
    w = std::max(w, other->Viewer()->GetFrameRect().Width());
    h = std::max(h, other->Viewer()->GetFrameRect().Height());
  }
  const TZVVideoResolution wanted = TZVVideoSource::GetOptimalVideoResolution(w, h);
  if (wanted != camera->VideoResolution()) camera->SetVideoResolution(wanted);
}

}  // namespace vidpack
