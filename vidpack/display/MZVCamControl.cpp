/*
 * Turns presses on a drawn joystick into camera moves and draws the joystick. Mouse and key
 * handlers reduce their input to a set of zones, stop the directions the new set has dropped, keep
 * it in Held and send the move to the registered cameras. A camera's done notice comes back
 * through the event that RegisterCamera sets, and a posted call then sends the held move again.
 * Drawing runs from Paint to Draw, which lays the arrows and the home symbol over a disk kept as a
 * bitmap until its key changes.
 */
#include <vidpack/camera/MZVCamera.h>
#include <vidpack/display/MZVCamControl.h>
#include <vidpack/foundation/MZVCore.h>
#include <vidpack/foundation/MZVCoreCanvas.h>
#include <vidpack/foundation/MZVMessages.h>
#include <vidpack/foundation/MZVUtils.h>
#include <vidpack/platform/Errors.h>
#include <vidpack/platform/MainThread.h>
#include <vidpack/platform/internal/Math.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vidpack {
namespace {

constexpr TColor kFocusMark = 0x808080;

// Picks one byte of the colour: Channel(0x9D6135, 8) gives 0x61.
uint8_t Channel(TColor color, int shift) { return (color >> shift) & 0xFF; }

// One shaded pixel: light `t` over the colour scaled by `k`, grey when disabled.
TColor Shade(TColor color, int k, int t, bool enabled) {
  int c[3];
  for (int n = 0; n < 3; ++n) c[n] = t + Channel(color, 8 * n) * k / 255;
  if (!enabled) c[0] = c[1] = c[2] = (c[0] + c[1] + c[2]) / 3;
  // A colour byte of 127 with k 255 and t 200 comes to 327; without the clamp it would spill into
  // the next byte when the three are packed.
  for (int& v : c) v = std::clamp(v, 0, 255);
  return TColor(c[0] | c[1] << 8 | c[2] << 16);
}

// Wu's line, blended in the pen's colour; straight lines are plain.
void SmoothLine(TCanvas& canvas, double x1, double y1, double x2, double y2) {
  // This also takes the single point, for which the slope below would be 0 / 0.
  if (x1 == x2 || y1 == y2) {
    ZVMDrawLine(canvas, int(x1), int(y1), int(x2), int(y2));
    return;
  }
  // A steep line is walked along y: with the axes swapped, each step goes one pixel along the
  // longer side and at most one across, so the line has no gaps. plot swaps the pair back before
  // it draws.
  const bool steep = std::abs(y2 - y1) > std::abs(x2 - x1);
  if (steep) {
    std::swap(x1, y1);
    std::swap(x2, y2);
  }
  // The loop counts x upwards, so the left end has to come first.
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const double slope = (y2 - y1) / (x2 - x1);
  double y = y1;
  for (int x = int(std::lround(x1)); x <= int(std::lround(x2)); ++x, y += slope) {
    // For y = 3.25 the base is 3, and rows 3 and 4 get 0.75 and 0.25 of the colour. floor, unlike
    // a cast, keeps the fraction between 0 and 1 for a negative y too.
    const int base = int(std::floor(y));
    const double frac = y - base;
    const auto plot = [&](int a, int b, double coverage) {
      if (steep) std::swap(a, b);
      ZVMSetMixerPixel(a, b, coverage, canvas);
    };
    plot(x, base, 1 - frac);
    plot(x, base + 1, frac);
  }
}

// Wu's circle, blended in the pen's colour.
void SmoothCircle(TCanvas& canvas, int x0, int y0, int radius) {
  // The points on the axes are drawn here because the loop below starts at i = 1.
  for (const auto& [dx, dy] : {std::pair{radius, 0}, {-radius, 0}, {0, radius}, {0, -radius}}) {
    ZVMSetMixerPixel(x0 + dx, y0 + dy, 1, canvas);
  }
  const auto plot8 = [&](int a, int b, double coverage) {
    for (const int sa : {-1, 1}) {
      for (const int sb : {-1, 1}) {
        ZVMSetMixerPixel(x0 + sa * a, y0 + sb * b, coverage, canvas);
        ZVMSetMixerPixel(x0 + sb * b, y0 + sa * a, coverage, canvas);
      }
    }
  };
  // Walks one eighth of the circle, up to the diagonal where j falls below i, and plot8 mirrors it
  // into the other seven. The radius must be at least 1: with 0 the first root would be of a
  // negative number.
  for (int i = 1;; ++i) {
    const double y = std::sqrt(double(radius) * radius - double(i) * i);
    const int j = int(std::ceil(y));
    if (j < i) break;
    // With radius 10 and i = 3, y is 9.54 and j is 10: pixel 10 gets 0.54 of the colour and pixel
    // 9 gets 0.46.
    const double rest = j - y;
    plot8(j, i, 1 - rest);
    if (j - 1 >= i) plot8(j - 1, i, rest);
  }
}

}  // namespace

// Held is what moves are sent for and what done notices repeat; Hover only picks the arrows'
// colours.
struct TZVCamControl::TCore {
  explicit TCore(TZVCamControl& control) : Control(control) {}

  // An equal value returns without a repaint, so the setters can be called freely.
  template <class T>
  void Change(T& field, T value) {
    if (field != value) {
      field = value;
      Control.RepaintControl();
    }
  }
  void HookDoneControl(TObject* camera, int status);
  void StopDirections(const TZVMoveZones& dropped);
  TColor GetArrowFillColor(bool hot, bool clicked) const;
  TColor DrawDisk(TCanvas& canvas);

  TZVCamControl& Control;
  int LockCounter = 0;
  bool ShowFocus = true;
  // True while the pointer is over the control; MouseMove hands it to HitTest, so nothing lights
  // up once the pointer has left.
  bool IsInMove = false;
  bool Pressed = false;  // a mouse button went down here and is not up yet
  TZVMoveZones Hover, Held;
  std::vector<TZVCamera*> Cams;  // weak, in registration order
  TColor BorderColor = 0x9D6135;
  TColor ArrowLineColor = 0xFFFFFF;
  TColor ArrowColor = 0x9D6135;
  TColor ArrowColorClicked = 0x0E94DC;
  TColor ArrowColorHot = 0xDDA67D;
  TColor DiskColor = 0x7F7F7F;
  int DiskBrightness = 100;

  // The shaded ring and centre button, drawn again only when their looks change.
  struct TDiskKey {
    int Width = -1, Height = -1;
    TColor Disk = 0, Border = 0, Background = 0;
    int Brightness = 0;
    bool Enabled = false, Focus = false;
    bool operator==(const TDiskKey&) const = default;
  };
  // What Disk was drawn for. A new setting that changes the ring or the button has to join this
  // key, or the old bitmap stays on screen.
  TDiskKey DiskKey;
  std::unique_ptr<TBitmap> Disk;
  // Sampled from the finished button; kept because DrawDisk returns it also when it only copies
  // the bitmap.
  TColor CenterShade = 0;
};

bool TZVCamControl::ShowFocus() const { return FCore->ShowFocus; }
void TZVCamControl::SetShowFocus(bool value) { FCore->Change(FCore->ShowFocus, value); }
TColor TZVCamControl::BorderColor() const { return FCore->BorderColor; }
void TZVCamControl::SetBorderColor(TColor value) { FCore->Change(FCore->BorderColor, value); }
TColor TZVCamControl::ArrowLineColor() const { return FCore->ArrowLineColor; }
void TZVCamControl::SetArrowLineColor(TColor value) { FCore->Change(FCore->ArrowLineColor, value); }
TColor TZVCamControl::ArrowColor() const { return FCore->ArrowColor; }
void TZVCamControl::SetArrowColor(TColor value) { FCore->Change(FCore->ArrowColor, value); }
TColor TZVCamControl::ArrowColorClicked() const { return FCore->ArrowColorClicked; }
void TZVCamControl::SetArrowColorClicked(TColor value) {
  FCore->Change(FCore->ArrowColorClicked, value);
}
TColor TZVCamControl::ArrowColorHot() const { return FCore->ArrowColorHot; }
void TZVCamControl::SetArrowColorHot(TColor value) { FCore->Change(FCore->ArrowColorHot, value); }
TColor TZVCamControl::DiskColor() const { return FCore->DiskColor; }
void TZVCamControl::SetDiskColor(TColor value) { FCore->Change(FCore->DiskColor, value); }
int TZVCamControl::DiskBrightness() const { return FCore->DiskBrightness; }
void TZVCamControl::SetDiskBrightness(int value) { FCore->Change(FCore->DiskBrightness, value); }
const std::vector<TZVCamera*>& TZVCamControl::Cameras() const { return FCore->Cams; }
TZVMoveZones TZVCamControl::HeldZones() const { return FCore->Held; }
TZVMoveZones TZVCamControl::HoverZones() const { return FCore->Hover; }
void TZVCamControl::LockUpdates() { ++FCore->LockCounter; }
bool TZVCamControl::IsUpdateLocked() const { return FCore->LockCounter > 0; }

TZVCamControl::TZVCamControl(TComponent* owner)
    : TControl(owner), FCore(std::make_unique<TCore>(*this)) {
  SetBounds(Left(), Top(), 50, 50);
  SetDoubleBuffered(true);
  SetTabStop(true);
}

TZVCamControl::~TZVCamControl() {
  BeginDestroy();
  ZVMessages().UnRegister2(this);
  // The cameras forget this joystick; each unregisters itself.
  while (!FCore->Cams.empty()) FCore->Cams.back()->SetCameraControl(nullptr);
}

void TZVCamControl::RegisterCamera(TZVVideoSource& source) {
  AssertMainThread();
  auto* camera = dynamic_cast<TZVCamera*>(&source);
  if (!camera) return;
  FCore->Cams.push_back(camera);
  // The handler holds this joystick's address, so UnRegisterCamera has to clear it before the
  // joystick goes.
  camera->CtrlDoneControlEvent = [this](TObject* sender, int status) {
    FCore->HookDoneControl(sender, status);
  };
}

void TZVCamControl::UnRegisterCamera(TZVVideoSource& source) {
  AssertMainThread();
  auto* camera = dynamic_cast<TZVCamera*>(&source);
  if (!camera) return;
  const auto found = std::ranges::find(FCore->Cams, camera);
  // Checked before the erase, since erasing the end iterator is undefined.
  Assert(found != FCore->Cams.end());
  camera->CtrlDoneControlEvent = nullptr;
  FCore->Cams.erase(found);
}

// One camera that can move is enough; with none registered the answer is false, and HitTest then
// finds no direction.
bool TZVCamControl::CameraCanMove(TZVCamMovementEx direction) const {
  return std::ranges::any_of(FCore->Cams,
                             [&](const TZVCamera* c) { return c->CanMove(direction); });
}

TZVMoveZones TZVCamControl::HitTest(int x, int y, bool active) const {
  if (!active) return {};
  const int cx = Width() / 2, cy = Height() / 2;
  const double dx = x - cx, dy = y - cy;
  // Whole pixels, as the centre circle is drawn.
  const double centerRadius = Width() * 45 / 100 / 2;  // NOLINT(bugprone-integer-division)
  TZVMoveZones zones;
  // In a control 100 wide the radius is 100 * 45 / 100 / 2 = 22, so a point 10 pixels from the
  // middle is the button, while one exactly 22 away goes to the arrows.
  if (std::sqrt(dx * dx + dy * dy) < centerRadius) {
    zones.Center = true;
  } else {
    zones = ZVMoveZonesAt(cx, cy, x, y);
  }
  const auto direction = ZVMoveDirection(zones);
  if (direction && !CameraCanMove(*direction)) return {};
  return zones;
}

// Serves the first send and the repeats alike. Disabling the joystick while a direction is held
// therefore ends the repeats at the next done notice.
void TZVCamControl::MoveStateDownButton() {
  if (!Enabled()) return;
  const auto direction = ZVMoveDirection(FCore->Held);
  if (!direction) return;
  // A copy: a move's done notice may come from inside the call.
  for (TZVCamera* camera : std::vector(FCore->Cams)) camera->Move(*direction);
}

// The flags go first, so that a stop's done notice, which may come from inside the stop, does not
// send the move again.
void TZVCamControl::TCore::StopDirections(const TZVMoveZones& dropped) {
  // Each axis is stopped by itself, so a dropped diagonal takes two stops but raises OnBeginMove
  // once per camera. With nothing dropped, no stop is sent and no event raised. The centre has no
  // stop.
  for (TZVCamera* camera : std::vector(Cams)) {
    bool stopped = false;
    if (dropped.Left) stopped |= camera->MoveLeftStop();
    if (dropped.Right) stopped |= camera->MoveRightStop();
    if (dropped.Up) stopped |= camera->MoveUpStop();
    if (dropped.Down) stopped |= camera->MoveDownStop();
    if (stopped) Control.OnBeginMove(camera);
  }
}

void TZVCamControl::ResetStateDownButton() {
  FCore->StopDirections(std::exchange(FCore->Held, {}));
}

void TZVCamControl::ResetButtonState() {
  ResetStateDownButton();
  FCore->Hover = {};
  RepaintControl();
}

void TZVCamControl::TCore::HookDoneControl(TObject* camera, int status) {
  Control.OnEndMove(camera, status);
  // Home goes once a press; a held direction goes again, once the camera has taken this notice
  // and counts the move as ended.
  if (Held.Center) return;
  ZVMessages().PostCall(&Control, [this] {
    // Held is read again when the posted call runs: a release in between has emptied it, and
    // nothing is sent. The repeat goes to all registered cameras, not only to the one that
    // reported.
    if (!Held.Center) Control.MoveStateDownButton();
  });
}

void TZVCamControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // The focus comes later than the press; it must not let go of what the press holds.
  FCore->Pressed = true;
  if (CanFocus() && !Focused()) SetFocus();
  // What a key latched or another button holds, and this press does not keep, stops.
  const TZVMoveZones wanted = HitTest(x, y, true);
  // If a key latched Right and the press lands between Up and Right, Right is kept and gets no
  // stop; the diagonal move simply follows.
  FCore->StopDirections(ZVDroppedZones(std::exchange(FCore->Held, {}), wanted));
  FCore->Held = wanted;
  TControl::MouseDown(button, shift, x, y);
  MoveStateDownButton();
  RepaintControl();
}

void TZVCamControl::MouseMove(TShiftState shift, int x, int y) {
  TControl::MouseMove(shift, x, y);
  if (FCore->Cams.empty()) return;
  const TZVMoveZones hover = HitTest(x, y, FCore->IsInMove);
  // Repaints only when another zone is entered, not at every pixel. Held is left alone, so
  // dragging off an arrow keeps its move going.
  if (std::exchange(FCore->Hover, hover) != hover) RepaintControl();
}

void TZVCamControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  FCore->Pressed = false;
  ResetStateDownButton();
  TControl::MouseUp(button, shift, x, y);
  RepaintControl();
}

void TZVCamControl::MouseEnter() {
  FCore->IsInMove = true;
  RepaintControl();
  TControl::MouseEnter();
}

void TZVCamControl::MouseLeave() {
  FCore->IsInMove = false;
  // Only the highlight goes; the held move ends with the button's release or the loss of focus.
  FCore->Hover = {};
  RepaintControl();
  TControl::MouseLeave();
}

void TZVCamControl::KeyUp(TKey& key, TShiftState shift) {
  const TZVMoveZones wanted = ZVMoveZonesOfKey(key);
  // The released key becomes the held set, so the move repeats with no key down until something
  // clears Held.
  FCore->StopDirections(ZVDroppedZones(std::exchange(FCore->Held, {}), wanted));
  FCore->Held = wanted;
  MoveStateDownButton();
  TControl::KeyUp(key, shift);
  RepaintControl();
}

void TZVCamControl::KeyDown(TKey& key, TShiftState shift) {
  // Repeated key-down events find Held already empty and send no further stops.
  ResetStateDownButton();
  TControl::KeyDown(key, shift);
  RepaintControl();
}

void TZVCamControl::DoEnter() {
  TControl::DoEnter();
  if (!FCore->Pressed) ResetButtonState();
}

void TZVCamControl::DoExit() {
  TControl::DoExit();
  // Losing the focus counts as letting go, even if the button's release never arrives here.
  FCore->Pressed = false;
  ResetButtonState();
}

void TZVCamControl::UnlockUpdates(bool allowRedraw) {
  // An unlock without a lock is ignored, so the counter cannot go below zero.
  if (FCore->LockCounter == 0) return;
  if (--FCore->LockCounter == 0 && allowRedraw) RepaintControl();
}

void TZVCamControl::RepaintControl() {
  if (IsUpdateLocked() || IsDestroying()) return;
  Invalidate();
}

void TZVCamControl::Paint() {
  if (IsUpdateLocked()) return;
  Draw(Canvas());
}

// Disabled wins over held, and held wins over hovered.
TColor TZVCamControl::TCore::GetArrowFillColor(bool hot, bool clicked) const {
  if (!Control.Enabled()) return ColorToRGB(clBtnShadow);
  return ColorToRGB(
      MZVGetSysColor(clicked ? ArrowColorClicked : (hot ? ArrowColorHot : ArrowColor)));
}

// The background, the ring and the centre button; they change only with the looks, so they are
// kept. Returns the shade that the home symbol's diagonals take.
TColor TZVCamControl::TCore::DrawDisk(TCanvas& target) {
  const int w = Control.Width(), h = Control.Height();
  const TColor background =
      ColorToRGB(Control.ParentColor() || Control.Color() == clNone ? Control.BackgroundColor()
                                                                    : Control.Color());
  const TDiskKey key = {w,
                        h,
                        ColorToRGB(DiskColor),
                        ColorToRGB(BorderColor),
                        background,
                        DiskBrightness,
                        Control.Enabled(),
                        ShowFocus && Control.Focused()};
  if (Disk && key == DiskKey) {
    target.Draw(0, 0, *Disk);
    return CenterShade;
  }
  DiskKey = key;
  // A control of zero size still gets a bitmap of one pixel.
  Disk = std::make_unique<TBitmap>(std::max(w, 1), std::max(h, 1));
  TCanvas& canvas = Disk->Canvas();
  canvas.Brush = {background, bsSolid};
  canvas.FillRect({0, 0, w, h});

  const int cx = w / 2, cy = h / 2;
  const int l = w * 45 / 100;
  const double diagonal = std::hypot(2.0 * cx, 2.0 * cy);
  // Light grows towards the top left.
  const auto light = [&](int x, int y, double amplitude) {
    // The light follows the distance from the bottom right corner: an amplitude of 250 gives 250
    // at the top left, 125 in the middle and 0 at the bottom right. The test avoids dividing by
    // zero.
    return diagonal == 0
               ? 0
               : RoundHalfEven(std::hypot(2.0 * cx - x, 2.0 * cy - y) * amplitude / diagonal);
  };
  const int r = l;  // the ring's radius, half its square
  if (r > 0) {      // too small a control has no disk
    const double amplitude = DiskBrightness * 250 / 100.0;
    // One quarter is computed and mirrored into four. r comes from the width alone, so the limits
    // cx - 1 and cy - 1 keep the pixels of a low control inside the bitmap.
    for (int dx = 0; dx <= std::min(r, cx - 1); ++dx) {
      for (int dy = 0; dy <= std::min(r, cy - 1); ++dy) {
        const int d = RoundHalfEven(std::hypot(dx, dy));
        if (d < r / 2 || d > r) continue;
        // Brightest at three quarters of the radius: with r = 45, k is 255 at d = 33 and falls to
        // 187 at the outer edge, 45.
        const int k = 255 - std::abs(d - r * 3 / 4) * 255 / r;
        for (const int sx : {-1, 1}) {
          for (const int sy : {-1, 1}) {
            const int x = cx + sx * dx, y = cy + sy * dy;
            canvas.SetPixel(x, y, Shade(key.Disk, k, light(x, y, amplitude), key.Enabled));
          }
        }
      }
    }
    canvas.Brush.Style = bsClear;
    canvas.Pen = {ZVMChangeColorLuminance(key.Disk, DiskBrightness * 1.8f / 100), 1, psSolid};
    SmoothCircle(canvas, cx, cy, r + 2);
    canvas.Pen.Color = ZVMChangeColorLuminance(key.Disk, DiskBrightness * 1.51f / 100);
    SmoothCircle(canvas, cx, cy, r);
    if (BorderColor != clNone) canvas.Pen.Color = key.Border;
    // Drawn last, between the two other circles. Without a border colour it keeps the pen of the
    // circle before it.
    SmoothCircle(canvas, cx, cy, r + 1);
    if (key.Focus) {
      canvas.Pen = {kFocusMark, 1, psDot};
      canvas.Ellipse({cx - r + 1, cy - r + 1, cx + r - 1, cy + r - 1});
    }
  }
  // The centre button.
  const int br = l / 2;
  if (br > 0) {
    const double amplitude = DiskBrightness * 280 / 100.0;
    for (int dx = 0; dx <= br; ++dx) {
      for (int dy = 0; dy <= br; ++dy) {
        const int d = RoundHalfEven(std::hypot(dx, dy));
        if (d > br) continue;
        // Darkens towards the rim: with br = 22, k is 255 in the middle and 128 at d = 22.
        const int k = 255 - (d / 2) * 255 / br;
        for (const int sx : {-1, 1}) {
          for (const int sy : {-1, 1}) {
            const int x = cx + sx * dx, y = cy + sy * dy;
            canvas.SetPixel(x, y, Shade(key.Disk, k, light(x, y, amplitude), key.Enabled));
          }
        }
      }
    }
  }
  // Read before Draw puts the home symbol over the button, so it is the bare disk's colour.
  CenterShade = canvas.GetPixel(std::max(0, cx - br / 2), cy);
  target.Draw(0, 0, *Disk);
  return CenterShade;
}

void TZVCamControl::Draw(TCanvas& canvas) {
  const int w = Width();
  const int cx = w / 2, cy = Height() / 2;
  // For a width of 100 these are 45, 42 and 16: the Up arrow's box starts at x = 42, y = 16, and
  // the Down box at y = 68.
  const int l = w * 45 / 100, g = w * 42 / 100, a = w * 16 / 100;
  const TColor shade = FCore->DrawDisk(canvas);
  const TColor line = ColorToRGB(MZVGetSysColor(FCore->ArrowLineColor));

  struct TArrow {
    bool Hot, Held;
    TRect Box;
    double Angle;
  };
  const TArrow arrows[] = {
      {FCore->Hover.Up, FCore->Held.Up, Bounds(cx - a / 2, cy - g + a / 2, a, a), 0},
      {FCore->Hover.Right, FCore->Held.Right, Bounds(cx + g - 3 * a / 2, cy - a / 2, a, a), 90},
      {FCore->Hover.Down, FCore->Held.Down, Bounds(cx - a / 2, cy + g - 3 * a / 2, a, a), 180},
      {FCore->Hover.Left, FCore->Held.Left, Bounds(cx - g + a / 2, cy - a / 2, a, a), -90},
  };
  for (const TArrow& arrow : arrows) {
    const int m = arrow.Box.Width(), h = m / 2;
    const double x0 = (arrow.Box.Left + arrow.Box.Right) / 2.0;
    const double y0 = (arrow.Box.Top + arrow.Box.Bottom) / 2.0;
    const double theta = arrow.Angle * std::numbers::pi / 180;
    const auto at = [&](double angle, double length) {
      return TPoint{RoundHalfEven(x0 + std::cos(angle) * length),
                    RoundHalfEven(y0 + std::sin(angle) * length)};
    };
    // Half a box to either side and a full box ahead of its centre: at angle 0 the tip points up,
    // and the other angles turn it clockwise or back.
    const TPoint p[] = {at(theta, h), at(theta - std::numbers::pi / 2, m),
                        at(theta + std::numbers::pi, h)};
    const TColor fill = FCore->GetArrowFillColor(arrow.Hot, arrow.Held);
    canvas.Brush = {fill, bsSolid};
    canvas.Pen = {fill, 1, psSolid};
    canvas.Polygon(p);
    canvas.Pen.Color = line;
    // The edges are drawn again with blending, over the plain ones of the polygon.
    for (int n = 0; n < 3; ++n) {
      const TPoint& from = p[n];
      const TPoint& to = p[(n + 1) % 3];
      SmoothLine(canvas, from.X, from.Y, to.X, to.Y);
    }
  }

  // The home symbol on the centre button.
  const int s = l / 2;
  const TColor centerFill = FCore->GetArrowFillColor(FCore->Hover.Center, FCore->Held.Center);
  canvas.Pen = {centerFill, std::max(1, w * 3 / 100), psSolid};
  canvas.Brush = {centerFill, bsSolid};
  const int dot = s / 3;
  canvas.Ellipse({cx - dot, cy - dot, cx + dot, cy + dot});
  ZVMDrawLine(canvas, cx - 3 * s / 5, cy, cx + 3 * s / 5, cy);
  ZVMDrawLine(canvas, cx, cy - 3 * s / 5, cx, cy + 3 * s / 5);
  // The diagonals end one pixel past the dot's rim: with dot = 7, e is 5 + 1 = 6.
  const int e = RoundHalfEven(dot / std::numbers::sqrt2) + 1;
  canvas.Pen.Color = shade;
  ZVMDrawLine(canvas, cx - e, cy - e, cx + e, cy + e);
  ZVMDrawLine(canvas, cx - e, cy + e, cx + e, cy - e);
  canvas.Pen.Width = 1;
}

}  // namespace vidpack
