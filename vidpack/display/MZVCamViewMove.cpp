// Pan and tilt by hand in a camera view: the mouse by zones or by dragging, and the arrow keys.
// While a direction is held, every completed move of the camera is followed by the same move;
// home goes once a press. Letting go stops each direction that was held, and so does a press that
// holds another.
#include <vidpack/camera/MZVCamera.h>
#include <vidpack/display/MZVCamView.h>
#include <vidpack/display/internal/MZVCamViewCore.h>
#include <vidpack/foundation/MZVUtils.h>
#include <vidpack/platform/internal/FullScreenWindow.h>
#include <vidpack/platform/internal/Math.h>

#include <cmath>
#include <numbers>

namespace vidpack {
namespace {

// Arrows from the middle of a 32-pixel square, a house for home and an octagon for stop, all with
// the hot spot in the middle. Registered once, by Initialize or at the first cursor a view asks
// for.
void RegisterMoveCursors() {
  static bool registered = false;
  if (std::exchange(registered, true)) return;
  const TPoint middle = {16, 16};
  // An arrow pointing right; the others turn it.
  const double arrow[][2] = {{-2, -4}, {6, -4}, {6, -10}, {15, 0}, {6, 10}, {6, 4}, {-2, 4}};
  const struct {
    TCursor Id;
    double Degrees;
  } arrows[] = {{TZVCamView::crZVRight, 0},  {TZVCamView::crZVRightDown, 45},
                {TZVCamView::crZVDown, 90},  {TZVCamView::crZVLeftDown, 135},
                {TZVCamView::crZVLeft, 180}, {TZVCamView::crZVLeftUp, 225},
                {TZVCamView::crZVUp, 270},   {TZVCamView::crZVRightUp, 315}};
  for (const auto& [id, degrees] : arrows) {
    const double angle = degrees * std::numbers::pi / 180;
    std::vector<TPoint> shape;
    for (const auto& [x, y] : arrow) {
      shape.push_back({middle.X + RoundHalfEven(x * std::cos(angle) - y * std::sin(angle)),
                       middle.Y + RoundHalfEven(x * std::sin(angle) + y * std::cos(angle))});
    }
    RegisterCursor(id, std::move(shape), middle);
  }
  RegisterCursor(TZVCamView::crZVCenter,
                 {{16, 4}, {28, 15}, {24, 15}, {24, 27}, {8, 27}, {8, 15}, {4, 15}}, middle);
  RegisterCursor(TZVCamView::crZVStop,
                 {{11, 4}, {21, 4}, {28, 11}, {28, 21}, {21, 28}, {11, 28}, {4, 21}, {4, 11}},
                 middle);
}

}  // namespace

bool TZVCamView::CanCommandCamera() const {
  const TZVCamera* camera = GetCamera();
  return camera && FCore->CamMoveMode != vcmmNone && camera->IsVideoPlaying() &&
         camera->GetAccessibleCamMethods().Contains(zvcm_Move);
}

TZVMoveZones TZVCamView::TCore::ZonesAt(TPoint origin, int x, int y, bool withCenter) const {
  if (withCenter) {
    const int radius = View.GetClientAreaWidth() * 45 / 100 / 2;
    const double dx = x - origin.X, dy = y - origin.Y;
    if (dx * dx + dy * dy < double(radius) * radius) return {.Center = true};
  }
  return ZVMoveZonesAt(origin.X, origin.Y, x, y);
}

void TZVCamView::MoveStateDownButton() {
  if (!CanCommandCamera()) return;
  if (const auto direction = ZVMoveDirection(FCore->Held)) GetCamera()->Move(*direction);
}

// The flags go first: in the waiting command mode a stop's done notice runs inside the stop and
// would otherwise send the move again.
void TZVCamView::TCore::StopDirections(const TZVMoveZones& dropped) {
  TZVCamera* camera = View.GetCamera();
  if (!camera || CamMoveMode == vcmmNone) return;
  bool stopped = false;
  if (dropped.Left) stopped |= camera->MoveLeftStop();
  if (dropped.Right) stopped |= camera->MoveRightStop();
  if (dropped.Up) stopped |= camera->MoveUpStop();
  if (dropped.Down) stopped |= camera->MoveDownStop();
  if (stopped) View.OnBeginMove(camera);
}

void TZVCamView::ResetStateDownButton() { FCore->StopDirections(std::exchange(FCore->Held, {})); }

void TZVCamView::ResetStateButton() {
  ResetStateDownButton();
  FCore->BtnAbortHot = FCore->BtnAbortClick = false;
  FCore->Hover = {};
  FCore->FSBtnHot = false;
  RepaintControl();
}

void TZVCamView::TCore::SetMoveCursor(const TZVMoveZones& z) {
  const TZVCamera* camera = View.GetCamera();
  if (!camera || !camera->IsVideoPlaying() ||
      !camera->GetAccessibleCamMethods().Contains(zvcm_Move)) {
    return;
  }
  RegisterMoveCursors();
  TCursor cursor = crDefault;
  if (z.Center)
    cursor = crZVCenter;
  else if (z.Left && z.Up)
    cursor = crZVLeftUp;
  else if (z.Left && z.Down)
    cursor = crZVLeftDown;
  else if (z.Left)
    cursor = crZVLeft;
  else if (z.Right && z.Up)
    cursor = crZVRightUp;
  else if (z.Right && z.Down)
    cursor = crZVRightDown;
  else if (z.Right)
    cursor = crZVRight;
  else if (z.Up)
    cursor = crZVUp;
  else if (z.Down)
    cursor = crZVDown;
  View.SetCursor(cursor);
}

void TZVCamView::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (FCore->FullScreenButtonVisible && GetFullScreenButtonRect().Contains({x, y})) {
    TControl::MouseDown(button, shift, x, y);
    FCore->DownButtonFullScreen();
    return;
  }
  // The focus comes later than the press; it must not let go of what the press holds.
  FCore->MouseDownPos = {x, y};
  if (Visible() && !Focused() && !IsMultiView) SetFocus();
  const bool onAbort = FCore->VideoSource && FCore->CameraSearchPanelVisible &&
                       FCore->AbortButtonRect.Contains({x, y});
  FCore->BtnAbortClick = onAbort;
  const TPoint center = {GetClientAreaWidth() / 2, GetClientAreaHeight() / 2};
  TZVMoveZones wanted;  // none on the abort button, and a drag starts without a direction
  if (!onAbort && FCore->CamMoveMode == vcmmToCursor) wanted = FCore->ZonesAt(center, x, y, true);
  // What a key or another button held, and this press does not keep, stops.
  FCore->StopDirections(ZVDroppedZones(std::exchange(FCore->Held, {}), wanted));
  FCore->Held = wanted;
  TControl::MouseDown(button, shift, x, y);
  FCore->SetMoveCursor(FCore->Held);
  MoveStateDownButton();
  RepaintControl();
}

void TZVCamView::MouseMove(TShiftState shift, int x, int y) {
  const bool dragging = FCore->CamMoveMode == vcmmDrag && FCore->MouseDownPos.X >= 0;
  FCore->SLastTime = ZVMGetTickCount();
  bool repaint = false;
  if (FCore->Looks.AllowFullScreen && !FCore->FullScreenButtonVisible && !IsMultiView) {
    FCore->FullScreenButtonVisible = true;
    repaint = true;
    FCore->TimerFullScreenIcon.SetEnabled(true);
  }
  if (FCore->CamMoveMode == vcmmToCursor && FCore->IsInMove) {
    FCore->Hover =
        FCore->ZonesAt({GetClientAreaWidth() / 2, GetClientAreaHeight() / 2}, x, y, true);
  } else if (dragging && FCore->IsInMove) {
    FCore->Hover = FCore->ZonesAt(FCore->MouseDownPos, x, y, false);
  } else {
    FCore->Hover = {};
  }
  if (dragging && shift.Contains(ssLeft)) {
    const TZVMoveZones wanted = {false, FCore->Hover.Left, FCore->Hover.Up, FCore->Hover.Right,
                                 FCore->Hover.Down};
    if (!(wanted == FCore->Held)) {
      ResetStateDownButton();
      FCore->Held = wanted;
      MoveStateDownButton();
    }
  }
  const bool buttonHot =
      FCore->FullScreenButtonVisible && GetFullScreenButtonRect().Contains({x, y});
  repaint |= std::exchange(FCore->FSBtnHot, buttonHot) != buttonHot;
  const bool abortHot = FCore->VideoSource && FCore->CameraSearchPanelVisible &&
                        FCore->AbortButtonRect.Contains({x, y});
  repaint |= std::exchange(FCore->BtnAbortHot, abortHot) != abortHot;
  if (repaint) RepaintControl();
  TControl::MouseMove(shift, x, y);
  FCore->SetMoveCursor(FCore->Hover);
}

void TZVCamView::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  ResetStateDownButton();
  TControl::MouseUp(button, shift, x, y);
  TZVVideoSource* source = FCore->VideoSource;
  FCore->BtnAbortClick = false;
  if (source && FCore->CameraSearchPanelVisible && FCore->AbortButtonRect.Contains({x, y})) {
    source->Abort();
    OnButtonAbortClick(this);
  }
  FCore->MouseDownPos = {-1, -1};
  SetCursor(crDefault);
  RepaintControl();
}

void TZVCamView::MouseEnter() {
  FCore->IsInMove = true;
  RepaintControl();
  TControl::MouseEnter();
}

void TZVCamView::MouseLeave() {
  FCore->IsInMove = false;
  FCore->FSBtnHot = false;
  FCore->BtnAbortHot = FCore->BtnAbortClick = false;
  FCore->Hover = {};
  if (!FCore->Held.Any()) SetCursor(crDefault);
  RepaintControl();
  TControl::MouseLeave();
}

void TZVCamView::KeyDown(TKey& key, TShiftState shift) {
  if (key == VK_ESCAPE && shift.IsEmpty() && FCore->FormSingleView && FCore->FullScreenOwner) {
    TControl::KeyDown(key, shift);
    key = 0;
    FCore->FormSingleView->Close(true);
    return;
  }
  const TZVMoveZones wanted = ZVMoveZonesOfKey(key);
  const TZVMoveZones held = std::exchange(FCore->Held, {});
  FCore->StopDirections(ZVDroppedZones(held, wanted));
  FCore->Held = wanted;
  // A held arrow's repeats move again; home goes once a press.
  if (!(wanted.Center && held.Center)) MoveStateDownButton();
  TControl::KeyDown(key, shift);
}

void TZVCamView::KeyUp(TKey& key, TShiftState shift) {
  ResetStateDownButton();
  TControl::KeyUp(key, shift);
}

void TZVCamView::DoEnter() {
  TControl::DoEnter();
  if (FCore->MouseDownPos.X < 0) ResetStateButton();
}

void TZVCamView::FocusChanged() {
  // A cell's focus mark is its multiview's to give, and so is letting go of what it held.
  if (IsMultiView) return;
  SetIsInFocus(Focused());
  if (!Focused() || FCore->MouseDownPos.X < 0) ResetStateButton();
}

void RegisterPanTiltCursors() { RegisterMoveCursors(); }

}  // namespace vidpack
