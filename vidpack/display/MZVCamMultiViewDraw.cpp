// How the multiview draws its cells, batches their frames, passes input to them and shows itself
// full screen.
#include <vidpack/display/MZVCamMultiView.h>
#include <vidpack/display/internal/MZVCamMultiViewCore.h>
#include <vidpack/foundation/MZVCore.h>
#include <vidpack/foundation/MZVCoreCanvas.h>
#include <vidpack/foundation/MZVUtils.h>
#include <vidpack/platform/MainThread.h>
#include <vidpack/platform/ScreenPlacement.h>
#include <vidpack/platform/internal/FullScreenWindow.h>

namespace vidpack {
namespace {

// Compared with the time since the last mouse move, so the button goes at the first timer tick
// that finds 3000 ms or more gone by.
constexpr int kFullScreenButtonHideMs = 3000;

// Right and bottom edges are exclusive: rectangles that only touch, such as 0 to 10 and 10 to 20,
// do not overlap.
bool Overlap(const TRect& a, const TRect& b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

}  // namespace

// When this is true, both PainterData and the current painter exist, and the callers use the two
// without further checks.
bool TZVCamMultiView::TCore::FullWindowPainter() const {
  const TZVCamViewPainter* painter = View.GetCurrentPainter();
  return PainterData && painter && painter->IsFullWindowPainter();
}

void TZVCamMultiView::Paint() { FCore->Draw(); }

void TZVCamMultiView::TCore::Draw() {
  // A locked or dying view draws nothing at all, not even its background.
  if (View.IsUpdateLocked() || View.IsDestroying()) return;
  TCanvas& canvas = View.Canvas();
  const TZVCamViewPainter* painter = View.GetCurrentPainter();
  const bool fullWindow = FullWindowPainter();
  if (fullWindow) {
    // The surface must be shown, initialised and given its background before the first cell draws
    // on it. FinalizeDrawing closes the pass once everything else is drawn.
    PainterData->ShowSurface(true);
    painter->InitializeDrawing(*PainterData, View.Width(), View.Height(), View.Color());
    painter->StartDrawingControl(View.Color(), *PainterData);
  } else {
    // The background goes only where no cell draws over all of its place: 8 MB less to fill
    // for a wall of 1080p.
    TClipScope clip(canvas);
    // These exclusions last only to the end of this block, so the cells drawn afterwards are not
    // held out of their own places.
    for (const auto& item : Viewers) {
      if (!CoversItsPlace(*item)) continue;
      TRect video, audio;
      item->GetViewerRects(video, audio);
      clip.Exclude(Shown(video));
    }
    if (!canvas.ClipRect().IsEmpty()) {
      canvas.Brush = {MZVGetSysColor(View.Color()), bsSolid};
      canvas.FillRect(View.ClientArea());
    }
  }
  // List order is the stacking order: a later cell is drawn over an earlier one, and GetViewerAt
  // searches from the end to match.
  for (const auto& item : Viewers) {
    DrawVideoViewer(*item, true, true);
    DrawAudioViewer(*item, true);
  }
  DrawOverCells();
  if (fullWindow) painter->FinalizeDrawing(*PainterData);
}

// In a full paint: no paint handler may hold the frame back, and the cell shows "No Video" or a
// frame that it has, either of which fills its client area, with its caption above.
bool TZVCamMultiView::TCore::CoversItsPlace(TZVCamViewItem& item) const {
  TZVCamView* cell = item.Viewer();
  if (!cell || View.OnViewerPaint || cell->OnPaint) return false;
  if (!cell->HasImage()) return true;
  // DrawVideoViewer uses the same test to decide whether to draw the frame. If the two differed, a
  // place left out of the background could stay unpainted.
  if (!cell->NewFrame() && !cell->RememberLastFrame()) return false;
  // Only the main thread takes a picture away, so a frame seen here is still there to draw.
  const TLockGuard lock(cell->LastFrameLock());
  return !cell->GetLastFrame().IsEmpty();
}

void TZVCamMultiView::TCore::ClipToItem(TClipScope& clip, const TZVCamViewItem& item,
                                        bool inFullPass) {
  const TRect bounds = Shown(item.GetBounds());
  clip.Intersect(bounds);
  // In a full pass the cells above are drawn later and cover this one anyway, so cutting them out
  // is needed only for a single redraw.
  if (inFullPass) return;
  // A cell redrawn alone never paints over the cells that lie above it.
  for (int n = item.Index() + 1; n < Viewers.Count(); ++n) {
    const TRect above = Shown(Viewers.Items(n).GetBounds());
    if (Overlap(above, bounds)) clip.Exclude(above);
  }
}

void TZVCamMultiView::TCore::DrawVideoViewer(TZVCamViewItem& item, bool inFullPass,
                                             bool drawCaption) {
  // The video half of an item, used both by the full paint and by single redraws. The frame goes
  // either to the painter's surface or to the canvas, and drawCaption counts only for a single
  // redraw on the canvas.
  TZVCamView* cell = item.Viewer();
  if (View.IsDestroying() || View.IsUpdateLocked() || !cell) return;
  TRect video, audio;
  item.GetViewerRects(video, audio);
  video = Shown(video);
  TCanvas& canvas = View.Canvas();
  // This comes before DrawInit so that the cell has a handler for this very draw if OnViewerPaint
  // was set since the last one, and none if it was cleared.
  HookViewerPaint(item, *cell);
  bool canDrawPaint = false;
  cell->DrawInit(canvas, video.Left, video.Top, canDrawPaint);
  const TZVCamViewPainter* painter = View.GetCurrentPainter();
  // The cell needs painter data of its own as well; without it the cell takes the canvas path
  // below, even under a full window painter.
  const bool fullWindow = FullWindowPainter() && cell->PainterData();
  if (canDrawPaint && fullWindow) {
    // The frame goes up to the card under the cell's own lock.
    const TLockGuard lock(cell->LastFrameLock());
    painter->DrawWithBG(video.Left, video.Top, video, CellColor(item), *cell, *cell->PainterData());
  } else if (inFullPass || Overlap(canvas.ClipRect(), video)) {
    // A redraw of the frame alone leaves the caption out, unless the video can lie over the
    // caption or the caption has a part that changes by itself, the time.
    const bool caption = inFullPass || drawCaption || cell->CanVideoCoverCaption() ||
                         item.CaptionParts().Contains(zvccpTime);
    {
      TClipScope clip(canvas);
      // The clip is narrowed before anything is drawn, so neither the picture nor the caption can
      // spill over a neighbour.
      ClipToItem(clip, item, inFullPass);
      if (!cell->HasImage()) {
        cell->DrawBGToSoftware(canvas, video.Left, video.Top);
      } else if (canDrawPaint && (cell->NewFrame() || cell->RememberLastFrame())) {
        // Nothing is drawn here for a frame that is neither new nor remembered, nor when
        // canDrawPaint is false; the other parts of the cell still follow.
        cell->DrawSoftwareClientArea(canvas, video.Left, video.Top, canDrawPaint);
      }
      cell->DrawSoftwareOtherParts(canvas, video.Left, video.Top, caption);
    }
    // A cell whose paint handler kept the frame back was drawn on the canvas, which the painter's
    // surface covers: what it shows goes up as a picture.
    if (fullWindow) {
      painter->DrawImage(*cell->PainterData(), TZVMBitmap(canvas.CopyRect(video)), video);
    }
  }
  // Reached also when the clip left the cell out, so a cell that is out of sight still has its
  // frame marked as painted.
  cell->MarkFramePainted();
}

// A cell makes the frame's bitmap for its paint handler, which costs a copy of every new frame:
// so it has a handler only while OnViewerPaint has one.
void TZVCamMultiView::TCore::HookViewerPaint(TZVCamViewItem& item, TZVCamView& cell) {
  const bool wanted = static_cast<bool>(View.OnViewerPaint);
  // Only the presence of the two handlers is compared. A changed OnViewerPaint needs no new hook,
  // because the lambda reads the current one from the view at each call.
  if (wanted == static_cast<bool>(cell.OnMultiPaint)) return;
  if (!wanted) {
    cell.OnMultiPaint = nullptr;
    return;
  }
  TZVCamViewItem* const at = &item;
  // The lambda keeps the item's address and asks for its index at each call, so the number stays
  // right when cells before it are removed.
  cell.OnMultiPaint = [this, at](TObject* sender, TBitmap& frame, TCanvas& canvas, int, int,
                                 bool& canDraw) {
    View.OnViewerPaint(&View, static_cast<TZVCamView*>(sender), at->Index(), frame, canvas,
                       canDraw);
  };
}

void TZVCamMultiView::TCore::DrawAudioViewer(TZVCamViewItem& item, bool inFullPass) {
  TZVMicrophoneView* meter = item.AViewer();
  if (View.IsDestroying() || View.IsUpdateLocked() || !meter) return;
  TRect video, audio;
  item.GetViewerRects(video, audio);
  audio = Shown(audio);
  // The painter draws the meter through the painter data of the video cell in the same item, so an
  // item without that data shows no meter here.
  if (FullWindowPainter()) {
    TZVCamViewPainterData* data = item.Viewer() ? item.Viewer()->PainterData() : nullptr;
    if (data) View.GetCurrentPainter()->DrawAudioTo(audio.Left, audio.Top, audio, *meter, *data);
    return;
  }
  TCanvas& canvas = View.Canvas();
  if (!inFullPass && !Overlap(canvas.ClipRect(), audio)) return;
  TClipScope clip(canvas);
  ClipToItem(clip, item, inFullPass);
  meter->Draw(canvas, audio.Left, audio.Top);
}

void TZVCamMultiView::TCore::DrawButtons() {
  if (!AllowFullScreen || !FullScreenButtonVisible) return;
  // Under the mouse the button is drawn lighter and with thicker lines. Both lengths are given for
  // 96 DPI and scaled to the view, so a width of 4 becomes 8 at 192 DPI.
  const TColor color =
      ZVMChangeColorLuminance(MZVGetSysColor(View.Color()), FSBtnHot ? 1.3f : 1.2f);
  const int width = ZVConvertFrom96DPI(FSBtnHot ? 5 : 4, &View);
  const int space = ZVConvertFrom96DPI(5, &View);
  if (FullWindowPainter()) {
    View.GetCurrentPainter()->DrawFullScreenButton(*PainterData, View.GetFullScreenButtonRect(),
                                                   color, width, space, View.IsFullScreenViewer());
  } else {
    DrawFullScreenButton(View.Canvas(), View.GetFullScreenButtonRect(), color, width, space,
                         View.IsFullScreenViewer());
  }
}

// --- The frame

// Each cut that is raised or lowered is a line of one pixel, the outer one outside, light at the
// top and left and dark at the bottom and right when raised, the other way round when lowered.
// Each cut but bvNone takes BevelWidth on the chosen edges, and what the lines leave of that is
// the control's colour; BorderWidth of that colour follows on every side.
std::vector<TZVCamMultiView::TFramePart> TZVCamMultiView::GetFrameParts() const {
  // The parts are cut from the client area from the outside inwards: rest is what remains after
  // each cut, and every step takes its strips from the rim of it.
  struct TLine {
    TColor TopLeft, BottomRight;
  };
  const bool soft = FCore->BevelKind == bkSoft;
  // Flat bevels give one colour for both sides, whatever the cut. The colours are worked out for
  // bvNone and bvSpace too, but the loop below does not use them.
  const auto outer = [&](TBevelCut cut) -> TLine {
    if (FCore->BevelKind == bkFlat) return {clBtnShadow, clBtnShadow};
    if (cut == bvRaised) return {soft ? clBtnHighlight : cl3DLight, cl3DDkShadow};
    return {soft ? cl3DDkShadow : clBtnShadow, clBtnHighlight};
  };
  const auto inner = [&](TBevelCut cut) -> TLine {
    if (FCore->BevelKind == bkFlat) return {clBtnFace, clBtnFace};
    if (cut == bvRaised) return {soft ? cl3DLight : clBtnHighlight, clBtnShadow};
    return {soft ? clBtnShadow : cl3DDkShadow, cl3DLight};
  };
  std::vector<TFramePart> parts;
  TRect rest = ClientArea();
  const TBevelEdges all = {beLeft, beTop, beRight, beBottom};
  // Takes width off the chosen edges of rest and returns rest as it was before, so that the caller
  // can fill the band between the two.
  const auto shrink = [&](int width, TBevelEdges edges) {
    const TRect was = rest;
    if (edges.Contains(beLeft)) rest.Left += width;
    if (edges.Contains(beTop)) rest.Top += width;
    if (edges.Contains(beRight)) rest.Right -= width;
    if (edges.Contains(beBottom)) rest.Bottom -= width;
    return was;
  };
  const auto line = [&](const TLine& colors) {
    const TRect r = shrink(1, FCore->BevelEdges);
    const auto add = [&](TBevelEdge edge, const TRect& strip, TColor color) {
      if (FCore->BevelEdges.Contains(edge)) parts.push_back({strip, color});
    };
    // The top and left lines stop one pixel short, which leaves the shared corners to the dark or
    // light of the other pair. For an area of 100 by 50, the top is {0, 0, 99, 1} and the right is
    // {99, 0, 100, 50}.
    add(beTop, {r.Left, r.Top, r.Right - 1, r.Top + 1}, colors.TopLeft);
    add(beLeft, {r.Left, r.Top, r.Left + 1, r.Bottom - 1}, colors.TopLeft);
    add(beBottom, {r.Left, r.Bottom - 1, r.Right, r.Bottom}, colors.BottomRight);
    add(beRight, {r.Right - 1, r.Top, r.Right, r.Bottom}, colors.BottomRight);
  };
  const auto room = [&](int width, TBevelEdges edges) {
    if (width <= 0) return;
    const TRect was = shrink(width, edges);
    const TColor color = Color();
    // The top and bottom strips run the full width and the side strips fit between them, so no
    // pixel is filled twice. An edge that was not chosen gives an empty strip, which is removed at
    // the end.
    parts.push_back({{was.Left, was.Top, was.Right, rest.Top}, color});
    parts.push_back({{was.Left, rest.Bottom, was.Right, was.Bottom}, color});
    parts.push_back({{was.Left, rest.Top, rest.Left, rest.Bottom}, color});
    parts.push_back({{rest.Right, rest.Top, was.Right, rest.Bottom}, color});
  };
  if (FCore->BevelKind != bkNone) {
    // Collects what the lines leave over, to be filled in one band inside both of them. With a
    // BevelWidth of 2 and two raised cuts it goes 2, 1, 3, 2: two lines and a band of 2, which
    // make 4 pixels in all.
    int width = 0;
    for (const auto& [cut, colors] : {std::pair{FCore->BevelOuter, outer(FCore->BevelOuter)},
                                      std::pair{FCore->BevelInner, inner(FCore->BevelInner)}}) {
      if (cut == bvNone) continue;
      width += FCore->BevelWidth;
      // A bvSpace cut draws no line, so its whole BevelWidth stays in the band.
      if (cut == bvSpace) continue;
      line(colors);
      --width;
    }
    room(width, FCore->BevelEdges);
  }
  room(FCore->BorderWidth, all);
  std::erase_if(parts, [](const TFramePart& part) { return part.Rect.IsEmpty(); });
  return parts;
}

void TZVCamMultiView::TCore::DrawFrame() {
  const std::vector<TFramePart> parts = View.GetFrameParts();
  if (parts.empty()) return;
  // The painter is given the part's colour as it is, while the canvas path turns it into a real
  // colour with MZVGetSysColor first.
  if (FullWindowPainter()) {
    for (const TFramePart& part : parts) {
      View.GetCurrentPainter()->FillRect(*PainterData, part.Color, part.Rect);
    }
    return;
  }
  TCanvas& canvas = View.Canvas();
  for (const TFramePart& part : parts) {
    canvas.Brush = {MZVGetSysColor(part.Color), bsSolid};
    canvas.FillRect(part.Rect);
  }
}

void TZVCamMultiView::TCore::DrawOverCells() {
  // The frame, the button and the corner lie over the cells, and a cell redrawn alone may have
  // painted on them. So every direct redraw of a cell on the canvas must end with a call of this
  // method, as the full paint does.
  DrawFrame();
  DrawButtons();
  // The square that the two scroll bars leave in the corner.
  if (!Scroll.IsHorzVisible() || !Scroll.IsVertVisible()) return;
  // With bars 17 pixels thick in a view of 640 by 480, the corner is {623, 463, 640, 480}.
  const int thickness = Scroll.Thickness();
  const TRect corner = {View.Width() - thickness, View.Height() - thickness, View.Width(),
                        View.Height()};
  if (FullWindowPainter()) {
    View.GetCurrentPainter()->FillRect(*PainterData, clBtnFace, corner);
    return;
  }
  View.Canvas().Brush = {MZVGetSysColor(clBtnFace), bsSolid};
  View.Canvas().FillRect(corner);
}

TRect TZVCamMultiView::GetFullScreenButtonRect() const {
  // The result is in the control's own coordinates and does not move with the scrolling, so the
  // mouse handlers test it with x and y as they come. At 96 DPI, in an area 800 wide without a
  // bar, the button spans 760 to 790.
  const TRect area = ClientArea();
  const auto s = [this](int length) { return ZVConvertFrom96DPI(length, this); };
  // Left of the vertical scroll bar, when that shows.
  const int bar = FCore->Scroll.IsVertVisible() ? FCore->Scroll.Thickness() : 0;
  return Bounds(area.Right - bar - s(40), area.Top + s(10), s(30), s(30));
}

TRect TZVCamMultiView::GetVisibleRect() const {
  // The result is a single rectangle: the client area cut to the work area and to the client area
  // of its top level window, then trimmed for each window in Later. It is empty when nothing is
  // left after the first two cuts.
  const TScreenPlacement placement = ScreenPlacement(*this);
  TRect visible = placement.Client.Intersected(placement.WorkArea);
  if (visible.IsEmpty()) return visible;
  visible = visible.Intersected(placement.TopLevelClient);
  if (visible.IsEmpty()) return visible;
  // What lies over a part of it cuts that side off.
  for (const TRect& other : placement.Later) {
    if (!Overlap(other, visible)) continue;
    const auto within = [](int edge, int from, int to) { return edge >= from && edge <= to; };
    // Each axis is trimmed by itself. If {0, 0, 100, 100} is visible and a window at {60, 70, 200,
    // 200} lies over its corner, {0, 0, 60, 70} is left.
    if (within(other.Left, visible.Left, visible.Right)) {
      visible.Right = other.Left;
    } else if (within(other.Right, visible.Left, visible.Right)) {
      visible.Left = other.Right;
    }
    if (within(other.Top, visible.Top, visible.Bottom)) {
      visible.Bottom = other.Top;
    } else if (within(other.Bottom, visible.Top, visible.Bottom)) {
      visible.Top = other.Bottom;
    }
  }
  return visible;
}

// --- Frames and redraws

// The source's thread, under the cell's last-frame lock.
void TZVCamMultiView::TCore::HookNewVideoFrame(TZVCamViewItem& item) {
  // While the full screen clone is shown, it does the drawing and this view's cells stay still.
  // The other hooks below begin with the same test.
  if (CloneShown) return;
  if (RedrawByTimer) {
    // The main thread empties this list in TimerRedrawing, hence the lock. An item is listed once
    // however many frames arrive between two ticks, so a fast source costs one redraw a tick.
    const TLockGuard lock(RedrawViewersListCriticalSection);
    if (std::ranges::find(RedrawViewersList, &item) == RedrawViewersList.end()) {
      RedrawViewersList.push_back(&item);
    }
    return;
  }
  // The redraw is posted because this is not the main thread, which does the drawing.
  item.Viewer()->PostRepaintFrame(false);
}

void TZVCamMultiView::TCore::HookDrawVideoViewer(TZVCamViewItem& item, bool fullRedraw) {
  // With a refresh rate set, ordinary redraws are left to the timer. A full one, such as the one
  // after a mouse release, is drawn at once.
  if (CloneShown || (RedrawByTimer && !fullRedraw)) return;
  // A full window painter builds the whole picture in one pass from InitializeDrawing to
  // FinalizeDrawing, so one cell cannot be redrawn alone and the whole view is invalidated.
  if (FullWindowPainter()) return View.Invalidate();
  DrawVideoViewer(item, false, fullRedraw);
  DrawAudioViewer(item, false);
  DrawOverCells();
}

void TZVCamMultiView::TCore::HookDrawCameraSearch(TZVCamViewItem& item) {
  if (CloneShown) return;
  if (FullWindowPainter()) return View.Invalidate();
  TZVCamView* cell = item.Viewer();
  // The lock is tested here because this path draws on the cell directly and does not pass through
  // the checks of DrawVideoViewer.
  if (!cell || View.IsUpdateLocked()) return;
  TRect video, audio;
  item.GetViewerRects(video, audio);
  video = Shown(video);
  TClipScope clip(View.Canvas());
  ClipToItem(clip, item, false);
  cell->DrawCameraSearch(View.Canvas(), video.Left, video.Top);
  DrawOverCells();
}

void TZVCamMultiView::TCore::HookAudioRepainting(TZVCamViewItem& item) {
  if (CloneShown) return;
  if (FullWindowPainter()) return View.Invalidate();
  // Meters do not wait for the refresh timer, which redraws only the video cells.
  DrawAudioViewer(item, false);
  DrawOverCells();
}

void TZVCamMultiView::SetRefreshRate(int value) {
  AssertMainThread();
  // Setting the rate that is already in use leaves the running timer alone.
  if (std::exchange(FCore->RefreshRate, value) == value) return;
  FCore->UpdateRedrawingTimer();
}

void TZVCamMultiView::TCore::UpdateRedrawingTimer() {
  if (View.IsDesigning() || View.IsDestroying()) return;
  // Zero or less turns the timer off, and each new frame posts its own redraw again.
  if (RefreshRate <= 0) {
    RedrawByTimer = false;
    RedrawingTimer.reset();
    return;
  }
  if (!RedrawingTimer) {
    RedrawingTimer = std::make_unique<TTimer>();
    RedrawingTimer->OnTimer = [this](TObject*) { TimerRedrawing(); };
  }
  // Above 1000 a second the interval would be 0, which never fires.
  RedrawingTimer->SetInterval(std::max(1, 1000 / RefreshRate));
  // The interval is in whole milliseconds, so a rate of 25 gives 40 and a rate of 30 gives 33. The
  // timer ticks only while HasAssignedViewers holds, so this method must run again when that may
  // have changed, as HookRemoveItem does.
  RedrawingTimer->SetEnabled(View.HasAssignedViewers());
  RedrawByTimer = true;
}

void TZVCamMultiView::TCore::TimerRedrawing() {
  if (View.IsDestroying()) return;
  std::vector<TZVCamViewItem*> items;
  {
    // The list is swapped out and its lock released before any drawing. HookNewVideoFrame takes
    // this lock while it holds a cell's last-frame lock, and DrawVideoViewer can take a last-frame
    // lock too, so drawing with the list locked could deadlock.
    const TLockGuard lock(RedrawViewersListCriticalSection);
    items.swap(RedrawViewersList);
  }
  if (items.empty()) return;
  if (FullWindowPainter()) {
    // The cells are drawn only when the invalidated view paints, so their frames are marked here
    // at once.
    for (TZVCamViewItem* item : items) item->Viewer()->MarkFramePainted();
    return View.Invalidate();
  }
  // A tick draws the frames without their captions, save where DrawVideoViewer finds that the
  // caption is needed.
  for (TZVCamViewItem* item : items) DrawVideoViewer(*item, false, false);
  DrawOverCells();
}

void TZVCamMultiView::Resize() {
  // The cells get their new places first and the painter's surface its new size next, so that the
  // repaint finds both in order.
  ResizeViewers(-1);
  if (FCore->FullWindowPainter()) FCore->PainterData->DoOnControlResize(Width(), Height(), Color());
  RepaintControl();
}

// --- Input

TPoint TZVCamMultiView::TCore::CellPoint(const TZVCamViewItem& item, int x, int y) const {
  // Cells take mouse positions relative to the top left of their video as it shows now. With a
  // video placed at 200, 100 and the view scrolled 50 to the right, the mouse at 180, 120 is at
  // 30, 20 in the cell.
  TRect video, audio;
  item.GetViewerRects(video, audio);
  video = Shown(video);
  return {x - video.Left, y - video.Top};
}

// --- Scrolling

TRect TZVCamMultiView::TCore::Shown(const TRect& placed) const {
  // Item bounds are kept in unscrolled coordinates. Shown turns them into the control's own for
  // drawing, and Placed goes the other way for the mouse; mixing the two goes unnoticed until the
  // view is scrolled.
  const TPoint at = Scroll.Position();
  return placed.Moved(-at.X, -at.Y);
}

TPoint TZVCamMultiView::TCore::Placed(int x, int y) const {
  const TPoint at = Scroll.Position();
  return {x + at.X, y + at.Y};
}

void TZVCamMultiView::TCore::UpdateScrollRange() {
  // The content reaches to the furthest right and bottom edge of the cells that have a size. Cells
  // at {0, 0, 640, 480} and {640, 0, 1280, 360} give 1280 by 480.
  TSize extent;
  for (const auto& item : Viewers) {
    const TRect bounds = item->GetBounds();
    if (bounds.IsEmpty()) continue;
    extent = {std::max(extent.Width, bounds.Right), std::max(extent.Height, bounds.Bottom)};
  }
  Scroll.SetContentSize(extent);
}

// The least move that shows all of it, or its top left when it is larger than what shows.
void TZVCamMultiView::TCore::ScrollIntoView(const TRect& placed) {
  const int shownWidth = View.Width() - (Scroll.IsVertVisible() ? Scroll.Thickness() : 0);
  const int shownHeight = View.Height() - (Scroll.IsHorzVisible() ? Scroll.Thickness() : 0);
  // For one axis, with 600 showing from 0, a cell from 500 to 700 gives 100. One from 500 to 1300
  // would give 700, but the minimum holds it at its own start, 500. The same minimum scrolls back
  // to a cell that starts before the position.
  const auto follow = [](int at, int low, int high, int shown) {
    if (high > at + shown) at = high - shown;
    return std::min(at, low);
  };
  const TPoint at = Scroll.Position();
  Scroll.SetPosition({follow(at.X, placed.Left, placed.Right, shownWidth),
                      follow(at.Y, placed.Top, placed.Bottom, shownHeight)});
}

const TControlScrollBars& TZVCamMultiView::ScrollBars() const { return FCore->Scroll; }

void TZVCamMultiView::SetScrollPosition(TPoint value) {
  AssertMainThread();
  // The range is refreshed first, so that the position is set against where the cells are now.
  FCore->UpdateScrollRange();
  FCore->Scroll.SetPosition(value);
}

bool TZVCamMultiView::ScrollByWheel(TShiftState shift, TPoint angleDelta) {
  return FCore->Scroll.Wheel(shift, angleDelta);
}

void TZVCamMultiView::MouseMove(TShiftState shift, int x, int y) {
  TControl::MouseMove(shift, x, y);
  bool repaint = false;
  // The first move after the button was hidden shows it again and starts the timer that hides it.
  if (FCore->AllowFullScreen && !FCore->FullScreenButtonVisible) {
    FCore->FullScreenButtonVisible = true;
    FCore->STimer.SetEnabled(true);
    repaint = true;
  }
  // Every move puts the hiding off, also one over the button.
  FCore->SLastTime = ZVMGetTickCount();
  const bool hot = FCore->FullScreenButtonVisible && GetFullScreenButtonRect().Contains({x, y});
  repaint |= std::exchange(FCore->FSBtnHot, hot) != hot;
  // Over the button the move stops here, so the cell below neither gets it nor changes the cursor.
  if (!hot) {
    const TPoint placed = FCore->Placed(x, y);
    TZVCamViewItem* under = GetViewerAt(placed.X, placed.Y);
    // The old cell is told that the mouse has left before the new one is told that it has entered.
    // Either may be null, for a place without a cell.
    if (under != FCore->MouseMoveVI) {
      if (FCore->MouseMoveVI && FCore->MouseMoveVI->Viewer())
        FCore->MouseMoveVI->Viewer()->MouseLeave();
      FCore->MouseMoveVI = under;
      if (under && under->Viewer()) under->Viewer()->MouseEnter();
      repaint = true;
    }
    // While a button is down, the cell that took the press follows the mouse.
    TZVCamViewItem* target = FCore->PressedVI ? FCore->PressedVI : under;
    if (target && target->Viewer()) {
      TZVCamView* cell = target->Viewer();
      const TPoint at = FCore->CellPoint(*target, x, y);
      cell->LockUpdates();
      cell->MouseMove(shift, at.X, at.Y);
      cell->UnlockUpdates(false);
      SetCursor(cell->Cursor());
    } else {
      SetCursor(crDefault);
    }
  }
  if (repaint) Repaint();
}

void TZVCamMultiView::TCore::TimerFullScreenIcon() {
  // The timer keeps ticking until the mouse has been still for long enough, then stops itself; the
  // next MouseMove starts it again.
  if (ZVMGetTickCount() - SLastTime < kFullScreenButtonHideMs) return;
  STimer.SetEnabled(false);
  FullScreenButtonVisible = false;
  FSBtnHot = false;
  View.Repaint();
}

void TZVCamMultiView::MouseLeave() {
  if (FCore->MouseMoveVI && FCore->MouseMoveVI->Viewer()) {
    TZVCamView* cell = FCore->MouseMoveVI->Viewer();
    cell->LockUpdates();
    cell->MouseLeave();
    cell->UnlockUpdates(false);
  }
  // Forgetting the cell makes the next move count as entering, even if the mouse comes back to the
  // same one.
  FCore->MouseMoveVI = nullptr;
  RepaintControl();
  TControl::MouseLeave();
}

void TZVCamMultiView::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TControl::MouseDown(button, shift, x, y);
  // The button lies over the cells, so it is tried first, and a press on it neither selects a cell
  // nor sets PressedVI.
  if (FCore->FullScreenButtonVisible && GetFullScreenButtonRect().Contains({x, y})) {
    FCore->DownButtonFullScreen();
    return;
  }
  // Focus and selection change under one lock, so that no state between the two is drawn. Each way
  // out from here has to unlock.
  LockUpdates();
  if (CanFocus() && !Focused()) SetFocus();
  const TPoint placed = FCore->Placed(x, y);
  TZVCamViewItem* item = GetViewerAt(placed.X, placed.Y);
  if (!item || !item->Viewer()) {
    UnlockUpdates(false);
    return;
  }
  const bool changed = item != GetActiveViewer();
  if (changed) SetActiveViewer(item);
  UnlockUpdates(false);
  // From now until the release, MouseMove and MouseUp go to this cell. HookRemoveItem clears the
  // pointer if the item is removed in between.
  FCore->PressedVI = item;
  TZVCamView* cell = item->Viewer();
  const TPoint at = FCore->CellPoint(*item, x, y);
  cell->LockUpdates();
  cell->MouseDown(button, shift, at.X, at.Y);
  cell->UnlockUpdates(false);
  SetCursor(cell->Cursor());
  if (changed) Repaint();
}

void TZVCamMultiView::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TControl::MouseUp(button, shift, x, y);
  // The cell that took the press takes the release, wherever the mouse is now, so that its camera
  // stops.
  TZVCamViewItem* item = std::exchange(FCore->PressedVI, nullptr);
  // Only when no cell took the press does the cell under the mouse get the release.
  if (const TPoint placed = FCore->Placed(x, y); !item) item = GetViewerAt(placed.X, placed.Y);
  if (!item || !item->Viewer()) return;
  TZVCamView* cell = item->Viewer();
  const TPoint at = FCore->CellPoint(*item, x, y);
  cell->LockUpdates();
  cell->MouseUp(button, shift, at.X, at.Y);
  cell->UnlockUpdates(false);
  SetCursor(cell->Cursor());
  // The value true gets this redraw past the refresh timer and has the caption drawn too.
  FCore->HookDrawVideoViewer(*item, true);
}

void TZVCamMultiView::KeyDown(TKey& key, TShiftState shift) {
  TControl::KeyDown(key, shift);
  // A key set to 0 was used up by the base class or its handler.
  if (key == 0) return;
  if (shift.IsEmpty()) {
    int index = -1;
    switch (key) {
      case VK_ESCAPE:
        // The owner and the clone both hold the window, but only the clone has a CloneOwner, so
        // Escape works only in full screen.
        if (FCore->FormMultiView && FCore->CloneOwner) FCore->FormMultiView->Close(true);
        break;
      case VK_END:
        index = GetLastViewer();
        break;
      case VK_HOME:
        index = GetFirstViewer();
        break;
      case VK_LEFT:
      case VK_UP:
        index = GetPrevViewer(FCore->ViewerIndex);
        break;
      case VK_RIGHT:
      case VK_DOWN:
        index = GetNextViewer(FCore->ViewerIndex);
        break;
      default:
        break;
    }
    // The index stays at -1 for other keys and when there is no cell to select. The key then goes
    // on to the active cell, while a key that moved the selection does not.
    if (index >= 0) {
      SetViewerIndex(index);
      if (FCore->ViewerIndex >= 0) {
        FCore->ScrollIntoView(FCore->Viewers.Items(FCore->ViewerIndex).GetBounds());
      }
      RepaintControl();
      return;
    }
  }
  if (TZVCamViewItem* active = GetActiveViewer(); active && active->Viewer()) {
    active->Viewer()->KeyDown(key, shift);
  }
}

void TZVCamMultiView::KeyUp(TKey& key, TShiftState shift) {
  TControl::KeyUp(key, shift);
  if (TZVCamViewItem* active = GetActiveViewer(); active && active->Viewer()) {
    active->Viewer()->KeyUp(key, shift);
  }
}

void TZVCamMultiView::FocusChanged() {
  // The selected cell keeps its mark, but lets go of what it held.
  if (Focused()) return;
  if (TZVCamViewItem* active = GetActiveViewer(); active && active->Viewer()) {
    active->Viewer()->ResetStateButton();
  }
}

// --- Full screen

void TZVCamMultiView::SetFullScreen(bool value) {
  AssertMainThread();
  if (value == FCore->FullScreen) return;
  // DownButtonFullScreen is a toggle, so it gives the wanted state only because an equal value has
  // already returned above.
  FCore->DownButtonFullScreen();
  RepaintControl();
}

void TZVCamMultiView::TCore::ChildFullScreen(bool value) {
  ForEachCell([value](TZVCamViewItem& item) {
    item.Viewer()->ModifyFullScreen(value);
    if (item.AViewer()) item.AViewer()->ModifyFullScreen(value);
  });
  FullScreen = value;
  View.RepaintControl();
}

void TZVCamMultiView::AssignLastFrame(TZVCamMultiView& multiView) {
  AssertMainThread();
  // Cells are paired by their index, which has a meaning only when both views have the same number
  // of them; otherwise nothing is copied.
  if (multiView.Viewers().Count() != FCore->Viewers.Count()) return;
  for (int n = 0; n < FCore->Viewers.Count(); ++n) {
    TZVCamView* from = multiView.Viewers().Items(n).Viewer();
    if (TZVCamView* to = FCore->Viewers.Items(n).Viewer(); to && from) to->AssignLastFrame(from);
  }
}

void TZVCamMultiView::TCore::DownButtonFullScreen() {
  // An open window means that this call is to close it. The clone holds the same window, so its
  // own button ends up here as well.
  if (FormMultiView) {
    FormMultiView->Close(true);
    return;
  }
  ChildFullScreen(true);
  auto clone = std::make_unique<TZVCamMultiView>();
  TZVCamMultiView* shown = clone.get();
  // The clone is built under a lock. It has this view's size when Assign copies the cells, and is
  // set to fill its parent only after that. The last frames come after Assign because they need
  // the cells to be there.
  shown->LockUpdates();
  shown->SetBounds(0, 0, View.Width(), View.Height());
  shown->SetRenderMode(RenderMode);
  shown->Assign(View);
  shown->SetAlign(alClient);
  shown->AssignLastFrame(View);
  shown->FCore->CloneOwner = &View;
  shown->UnlockUpdates(true);
  FullScreenMultiView = shown;
  // Set before the window opens, so that this view's cells have stopped drawing by the time the
  // clone shows.
  CloneShown = true;
  // The window takes over the clone, and from here on it is reached only through the plain
  // pointers shown and FullScreenMultiView.
  FormMultiView = TFullScreenWindow::Open(View, std::move(clone), [this] { HookMultiViewClose(); });
  shown->FCore->FormMultiView = FormMultiView;
  View.OnFullScreen(&View, true);
  shown->SetFocus();
  if (shown->ViewerIndex() >= 0 && shown->ViewerIndex() < shown->Viewers().Count()) {
    shown->Viewers().Items(shown->ViewerIndex()).Viewer()->SetIsInFocus(true);
  }
}

void TZVCamMultiView::TCore::HookMultiViewClose() {
  // Both are reset before anything else, so that the redraws caused by the steps below are no
  // longer dropped as if the clone still showed.
  TZVCamMultiView* clone = std::exchange(FullScreenMultiView, nullptr);
  CloneShown = false;
  if (clone) {
    // The order matters. Clearing the clone's camera control unlinks it from the clone's sources,
    // which this view may share, so it must come before SetViewerIndex links the control again.
    // Frames and selection are read before the clone loses its sources.
    clone->SetCameraControl(nullptr);
    View.AssignLastFrame(*clone);
    View.SetViewerIndex(clone->ViewerIndex());
    clone->ClearVideoSource();
    clone->SetAudioSource(nullptr);
    clone->FCore->FormMultiView = nullptr;
  }
  FormMultiView = nullptr;
  // The window pointer and FullScreen are both up to date before OnFullScreen runs, so a handler
  // that reads or sets the state finds it settled.
  ChildFullScreen(false);
  View.OnFullScreen(&View, false);
  View.RepaintControl();
}

}  // namespace vidpack
