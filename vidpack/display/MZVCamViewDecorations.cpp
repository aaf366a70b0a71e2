// What a view draws around and over its picture, and the mouse over those parts.
#include <vidpack/camera/MZVCamera.h>
#include <vidpack/display/MZVCamView.h>
#include <vidpack/display/internal/MZVCamViewCore.h>
#include <vidpack/foundation/MZVCoreCanvas.h>
#include <vidpack/foundation/MZVUtils.h>
#include <vidpack/platform/System.h>
#include <vidpack/platform/Text.h>
#include <vidpack/platform/internal/Math.h>

#include <ctime>

namespace vidpack {
namespace {

// This and the next colour stand in for a search panel setting that is clNone when the icon style
// is not zvisClassic; a colour that the host has set wins over them.
constexpr TColor kModernSearchPanelColor = 0xB48145;
constexpr TColor kModernSearchTextColor = 0xF9F4EE;
constexpr int kFullScreenButtonHideMs = 3000;

// The date or the time in the form of the C library's locale.
std::string NowText(const char* format) {
  // localtime_r fills the caller's own struct, so the result does not pass through the static
  // buffer that localtime shares between threads.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64] = {};
  std::strftime(text, sizeof text, format, &local);
  return text;
}

// The union equals the available area only when the rectangle adds nothing to it. {0, 0, 60, 35}
// in {0, 0, 54, 84} gives a union 60 wide, so the answer is false.
bool IsRectInside(const TRect& rect, const TRect& available) {
  return rect.United(available) == available;
}

// Centres a rectangle of its own size in an area of that width and height.
TRect CentredIn(const TRect& rect, int width, int height) {
  // Only the size of the rectangle counts, its position is dropped. A width of 100 in 300 starts
  // at 100; a rectangle larger than the area gets a negative start and sticks out on both sides.
  return Bounds((width - rect.Width()) / 2, (height - rect.Height()) / 2, rect.Width(),
                rect.Height());
}

// Keeps the horizontal place that the layout gave the part, moved by dx, and replaces the vertical
// one. A part 32 high in a panel from 50 to 120 starts at (50 + 120 - 32) / 2 = 69.
TRect CentredVertically(const TRect& rect, const TRect& panel, int dx) {
  return Bounds(rect.Left + dx, (panel.Top + panel.Bottom - rect.Height()) / 2, rect.Width(),
                rect.Height());
}

}  // namespace

// --- Caption

std::string TZVCamView::GetCaptionText() const {
  // The text is put together from left to right: title, address in square brackets, alias in angle
  // brackets, date, time. It is built anew on each call, so the date and time are those of the
  // call.
  std::string text = FCore->Title;
  TZVCamera* camera = GetCamera();
  if (!camera) {
    // Without a source the title stands alone, even when date and time are among the caption
    // parts.
    if (!FCore->VideoSource) return text;
    if (FCore->Looks.CaptionParts.Contains(zvccpDate)) {
      if (!text.empty()) text += " - ";
      text += NowText("%x");
    }
    if (FCore->Looks.CaptionParts.Contains(zvccpTime)) {
      // After a date one space is enough. Without a date, " - " parts the time from the title, and
      // an empty title gets no separator, so the caption does not begin with a dash.
      text += FCore->Looks.CaptionParts.Contains(zvccpDate) ? " " : text.empty() ? "" : " - ";
      text += NowText("%X");
    }
    return text;
  }
  const bool address = FCore->Looks.CaptionParts.Contains(zvccpAddress);
  if (address) {
    // A search may have written a login into the address; it is never shown.
    const auto bracketed = [](const std::string& inside) { return " [" + inside + "]"; };
    switch (camera->DeviceType()) {
      case zvdtIPCamera:
        // The first of these that applies is shown: the file being played, then the URL, then the
        // host. A port of 0 is left out, so host "cam" gives " [cam:8080]" with port 8080 and "
        // [cam]" with port 0.
        if (camera->IsFilePlaying() && !camera->Filename().empty()) {
          text += bracketed(camera->Filename());
        } else if (!camera->URL().empty()) {
          text += bracketed(HideSecretsInURL(camera->URL()));
        } else if (!camera->CameraHost().empty()) {
          const uint16_t port = camera->CameraPort();
          text += bracketed(camera->CameraHost() + (port ? ":" + std::to_string(port) : ""));
        }
        break;
      case zvdtWebCamera:
        text += bracketed(ZVMGetMessage(FCore->Looks.Language, zvmmWebCamera));
        break;
      case zvdtDesktop:
        text += bracketed(ZVMGetMessage(FCore->Looks.Language, zvmmDesktop));
        break;
      case zvdtFile:
        text += bracketed(std::string(ExtractFileName(camera->SourceFileName())));
        break;
      case zvdtRTSP:
      case zvdtHTTP:
        text += bracketed(HideSecretsInURL(camera->URL()));
        break;
      default:
        break;
    }
    // Each bracketed part begins with a space, which would lead the caption when the title is
    // empty.
    text = std::string(Trim(text));
  }
  // A file shows its name in place of the camera's alias.
  bool alias = false;
  if (FCore->Looks.CaptionParts.Contains(zvccpAlias) && !camera->IsFilePlaying()) {
    const std::string name = camera->Parameters().Alias();
    if (!name.empty()) {
      text = std::string(Trim(text + " <" + name + ">"));
      alias = true;
    }
  }
  const bool separated = address || alias;
  if (FCore->Looks.CaptionParts.Contains(zvccpDate)) {
    if (separated) text += " - ";
    text += NowText("%x");
  }
  if (FCore->Looks.CaptionParts.Contains(zvccpTime)) {
    if (FCore->Looks.CaptionParts.Contains(zvccpDate)) {
      text += " ";
    } else if (separated) {
      text += " - ";
    }
    text += NowText("%X");
  }
  return text;
}

// Fills the bar and writes the caption text over it. The offset moves client coordinates to those
// of the canvas, so the same code serves the control and the picture made by DrawCaptionImg.
void TZVCamView::DrawCaption(TCanvas& canvas, int offX, int offY) {
  if (!FCore->ShowCaption) return;
  const TRect bar = GetCaptionRect();
  // Only the client area is being drawn.
  if (canvas.ClipRect().Top >= bar.Bottom + offY) return;
  ZVMSetBrushColor(canvas, MZVGetSysColor(FCore->Looks.CaptionColor));
  // The bar's right and bottom edges serve as width and height here, which relies on a bar that
  // starts at client point 0, 0.
  canvas.FillRect(Bounds(offX, offY, bar.Right, bar.Bottom));
  const std::string text = GetCaptionText();
  if (text.empty()) return;
  // The character set of the language goes into a copy, so the font that the host has set stays as
  // it was.
  TFont font = FCore->Looks.CaptionFont;
  ZVMSetCharset(font, ZVMGetCharset(FCore->Looks.Language));
  canvas.Font = font;
  canvas.Brush.Style = bsClear;
  ZVMDrawText(canvas, {offX + 10, offY + 4, bar.Right + offX, bar.Bottom + offY}, text, true);
}

// --- Frame line

TColor TZVCamView::GetFrameColor() const {
  // Focus wins over hover, and both need IsCanFocus. A colour of clNone passes the choice on to
  // the next one, down to the caption colour.
  if (FCore->IsInFocus && FCore->IsCanFocus && FCore->Looks.FocusLineColor != clNone)
    return FCore->Looks.FocusLineColor;
  if (FCore->IsInMove && FCore->IsCanFocus && FCore->Looks.HoverLineColor != clNone)
    return FCore->Looks.HoverLineColor;
  return FCore->Looks.CaptionColor;
}

void TZVCamView::DrawFrameRect(TCanvas& canvas, int offX, int offY) {
  const TColor color = GetFrameColor();
  // The caption colour is the last choice and may itself be clNone; then no line is drawn at all.
  if (!FCore->Looks.ShowFrameRect || color == clNone) return;
  ZVMSetPenColor(canvas, MZVGetSysColor(color));
  ZVMSetPenThickness(canvas, 1);
  ZVMSetBrushColor(canvas, MZVGetSysColor(color));
  ZVMDrawFrame(canvas, GetClientArea().Moved(offX, offY));
}

// --- "No Video"

void TZVCamView::DrawBGToSoftware(TCanvas& canvas, int offX, int offY) {
  // Fills the client area with the control's colour and writes the "No Video" text in its middle.
  // While the wait animation plays, only the fill is done, since the animation is drawn in the
  // same middle.
  const TRect area = GetClientArea().Moved(offX, offY);
  ZVMSetBrushColor(canvas, MZVGetSysColor(Color()));
  canvas.FillRect(area);
  if (IsWaitAnimationPlaying()) return;
  TFont font = Font();
  ZVMSetCharset(font, ZVMGetCharset(FCore->Looks.Language));
  canvas.Font = font;
  canvas.Brush.Style = bsClear;
  const std::string text = ZVMGetMessage(FCore->Looks.Language, zvmmNoVideo);
  const TSize size = canvas.TextExtent(text);
  canvas.TextOut((GetClientAreaWidth() - size.Width) / 2 + area.Left,
                 (GetClientAreaHeight() - size.Height) / 2 + area.Top, text);
}

// --- Search panel

TColor TZVCamView::TCore::ActualSearchPanelColor() const {
  if (Looks.SearchPanelColor != clNone) return MZVGetSysColor(Looks.SearchPanelColor);
  return MZVGetSysColor(Looks.IconStyle == zvisClassic ? clInfoBk : kModernSearchPanelColor);
}

TColor TZVCamView::TCore::ActualSearchPanelTextColor() const {
  if (Looks.SearchPanelTextColor != clNone) return MZVGetSysColor(Looks.SearchPanelTextColor);
  return MZVGetSysColor(Looks.IconStyle == zvisClassic ? clInfoText : kModernSearchTextColor);
}

TColor TZVCamView::TCore::AbortButtonColor() const {
  // Pressed is tested before hot, because a button that is being pressed can be under the mouse as
  // well.
  if (BtnAbortClick) return MZVGetSysColor(clBtnShadow);
  return MZVGetSysColor(BtnAbortHot ? clBtnHighlight : clBtnFace);
}

// Places the parts of the search panel in a row from 0, 0: button, icon, text. Then it centres the
// whole and moves it to client coordinates. It measures on the view's own canvas, whose font it
// changes, and stores the button's rectangle in AbortButtonRect. Every call computes the layout
// anew, so it follows the current size, language and text.
TZVCamView::TCore::TSearchPanelLayout TZVCamView::TCore::LayoutSearchPanel() {
  const bool aborting = VideoSource && VideoSource.load()->IsAborting();
  TCanvas& canvas = View.Canvas();
  TFont font = View.Font();
  ZVMSetCharset(font, ZVMGetCharset(Looks.Language));
  canvas.Font = font;
  const int p20 = Scaled(20), p16 = Scaled(16), p5 = Scaled(5);
  const std::string text = aborting ? ZVMGetMessage(Looks.Language, zvmmAborting) : TxtCameraSearch;
  const TSize textSize = canvas.TextExtent(text);
  const TSize abortSize = canvas.TextExtent(ZVMGetMessage(Looks.Language, zvmmAbort));
  const int bw = abortSize.Width + p20, bh = abortSize.Height + p20;
  const int width = View.GetClientAreaWidth(), height = View.GetClientAreaHeight();
  // The scaled 16 pixels held back in each direction leave room for the margins that are added to
  // the panel afterwards.
  const TRect available = {0, 0, width - p16, height - p16};
  const auto fits = [&](const TRect& rect) { return IsRectInside(rect, available); };

  TSearchPanelLayout layout;
  layout.Text = {0, 0, textSize.Width, textSize.Height};
  layout.Icon = Looks.IconStyle == zvisClassic ? TRect{0, 0, 52, 32} : TRect{0, 0, 48, 48};
  // The button shrinks in steps: with its caption, as a narrow strip without one, then with no
  // width. Unscaled, a caption of 40 by 15 needs 60 by 35. A client area 70 wide offers 54, so the
  // strip of 20 is taken if the area is at least 51 high.
  layout.ShowButtonCaption = fits({0, 0, bw, bh});
  layout.Panel = layout.ShowButtonCaption ? TRect{0, 0, bw, bh}
                 : fits({0, 0, p20, bh})  ? TRect{0, 0, p20, bh}
                                          : TRect{0, 0, 0, bh};
  // Copied before the panel grows around the icon and text; later the button would take the size
  // of the whole panel.
  layout.Abort = layout.Panel;

  if (aborting) {
    layout.ShowText = true;
    // The button is not drawn while aborting, but its height still sets that of the panel: 35 plus
    // two margins of 5 gives 45. The width is twice that of the text, at most the client width.
    const TRect panel = {0, 0, std::min(width, 2 * textSize.Width), layout.Abort.Bottom + 2 * p5};
    layout.Panel = CentredIn(panel, width, height);
    layout.Text =
        layout.Text.Moved(layout.Panel.Left + (layout.Panel.Width() - layout.Text.Width()) / 2,
                          layout.Panel.Top + (layout.Panel.Height() - layout.Text.Height()) / 2);
  } else if (layout.Panel.Width() > 0) {
    // A panel of no width takes neither branch and stays empty, and DrawCameraSearch then draws
    // nothing.
    TRect& panel = layout.Panel;
    layout.Icon = layout.Icon.Moved(panel.Right + p5, 0);
    // An icon that does not fit leaves the panel's right edge alone, so the text moves up to the
    // place beside the button.
    if (fits(panel.United(layout.Icon))) {
      layout.ShowIcon = true;
      panel = panel.United(layout.Icon);
    }
    TRect& textRect = layout.Text;
    textRect = textRect.Moved(panel.Right + p5, 0);
    // The text is cut at the available edge rather than dropped. With a button of 60 and an icon
    // of 52 it starts at 122; a text 100 wide in a client width of 200 ends at 184 instead of 222.
    // It is hidden only when no width is left.
    textRect.Right = std::min(textRect.Right, available.Right);
    textRect.Bottom = std::min(textRect.Bottom, available.Bottom);
    layout.ShowText = textRect.Left < textRect.Right;
    // A text that has no room leaves the panel as wide as what it holds.
    panel.Right = std::max(panel.Right, textRect.Right);
    // Both margins are added on the right and at the bottom. Centring and the shift by one margin
    // in dx then leave p5 on each side of the row. Continuing the example, 184 becomes 194, the
    // panel starts at 3 and the button at 8.
    panel.Right += 2 * p5;
    panel.Bottom += 2 * p5;
    panel = CentredIn(panel, width, height);
    const int dx = panel.Left + p5;
    layout.Abort = CentredVertically(layout.Abort, panel, dx);
    layout.Icon = CentredVertically(layout.Icon, panel, dx);
    textRect = CentredVertically(textRect, panel, dx);
  }
  const TRect area = View.GetClientArea();
  // So far the origin was the corner of the client area; a caption above it makes that differ from
  // the control's own corner.
  for (TRect* rect : {&layout.Panel, &layout.Abort, &layout.Icon, &layout.Text}) {
    *rect = rect->Moved(area.Left, area.Top);
  }
  // While aborting no button is drawn, so its rectangle is reset instead of keeping the last
  // place.
  AbortButtonRect = aborting ? TRect() : layout.Abort;
  return layout;
}

TRect TZVCamView::GetSearchPanelRect() { return FCore->LayoutSearchPanel().Panel; }

void TZVCamView::DrawCameraSearch(TCanvas& canvas, int offX, int offY) {
  if (!FCore->CameraSearchPanelVisible || IsDestroying()) return;
  const bool aborting = FCore->VideoSource && FCore->VideoSource.load()->IsAborting();
  TCore::TSearchPanelLayout layout = FCore->LayoutSearchPanel();
  // A view too narrow for even the strip ends here, before anything is painted.
  if (layout.Panel.IsEmpty()) return;
  for (TRect* rect : {&layout.Panel, &layout.Abort, &layout.Icon, &layout.Text}) {
    *rect = rect->Moved(offX, offY);
  }
  TFont font = Font();
  ZVMSetCharset(font, ZVMGetCharset(FCore->Looks.Language));
  canvas.Font = font;
  ZVMSetPenThickness(canvas, 1);
  ZVMSetBrushColor(canvas, FCore->ActualSearchPanelColor());
  canvas.FillRect(layout.Panel);
  if (!aborting) {
    const TColor button = FCore->AbortButtonColor();
    ZVMSetBrushColor(canvas, button);
    // In the modern style the border has the colour of the button, so no edge shows; the classic
    // style gets a shadow line.
    ZVMSetPenColor(canvas,
                   FCore->Looks.IconStyle == zvisModern ? button : MZVGetSysColor(clBtnShadow));
    ZVMDrawRect(canvas, layout.Abort);
    if (layout.ShowButtonCaption) {
      const std::string abort = ZVMGetMessage(FCore->Looks.Language, zvmmAbort);
      const TSize size = canvas.TextExtent(abort);
      const int x = (layout.Abort.Left + layout.Abort.Right - size.Width) / 2;
      const int y = (layout.Abort.Top + layout.Abort.Bottom - size.Height) / 2;
      canvas.Brush.Style = bsClear;
      ZVMDrawText(canvas, Bounds(x, y, size.Width + 1, size.Height + 1), abort, false);
    }
  }
  if (layout.ShowText) {
    canvas.Font.Color = FCore->ActualSearchPanelTextColor();
    canvas.Brush.Style = bsClear;
    ZVMDrawText(
        canvas, layout.Text,
        aborting ? ZVMGetMessage(FCore->Looks.Language, zvmmAborting) : FCore->TxtCameraSearch,
        false);
  }
  // The icon's animation state belongs to the camera. With no source, or one that is not a camera,
  // the cast gives null and the panel appears without its icon.
  const auto* camera = dynamic_cast<const TZVCamera*>(FCore->VideoSource.load());
  const bool newStyle = FCore->Looks.IconStyle == zvisModern;
  const TZVCustomCameraAnimationCounter* counter =
      camera ? camera->SearchAnimationCounter(newStyle) : nullptr;
  if (layout.ShowIcon && counter) {
    ZVCameraSearchAnimation().Draw(newStyle, canvas, layout.Icon.Left, layout.Icon.Top, counter);
  }
}

// Draws the next step of the search animation. A host's OnOwnerCameraSearch handler takes this
// over entirely; otherwise the panel alone is drawn straight onto the control's canvas, without
// repainting the rest.
void TZVCamView::ViewerSearchAnimationTimer() {
  if (IsDestroying()) return;
  if (OnOwnerCameraSearch) {
    OnOwnerCameraSearch(this);
    return;
  }
  if (FCore->CameraSearchPanelVisible) DrawCameraSearch(Canvas(), 0, 0);
}

// --- Wait animation

TRect TZVCamView::GetWaitAnimationRect() const {
  const TRect area = GetClientArea();
  const TZVCameraWaitAnimation& animation = ZVCameraWaitAnimation();
  const int width = animation.GetWidth(), height = animation.GetHeight();
  // The division by 2.0 keeps the half pixel of an odd sum, so RoundHalfEven decides it and not
  // integer truncation.
  return Bounds(RoundHalfEven((area.Left + area.Right - width) / 2.0),
                RoundHalfEven((area.Top + area.Bottom - height) / 2.0), width, height);
}

// Starts the countdown to the wait animation, or moves its starting point when it already runs.
// WaitDelayTick ends it or extends it.
void TZVCamView::TCore::EnableTimerWaitVideoFrameForAnimation() {
  if (View.IsDestroying() || View.IsDesigning() || Looks.WaitAnimationDelay <= 0) return;
  WaitDelayFrom = ZVMGetTickCount();
  WaitDelayArmed = true;
  // A running countdown goes on; its tick counts from the latest frame.
  if (TimerWaitForVideoFrameForAnimation.Enabled()) return;
  TimerWaitForVideoFrameForAnimation.SetInterval(Looks.WaitAnimationDelay);
  TimerWaitForVideoFrameForAnimation.SetEnabled(true);
}

void TZVCamView::TCore::DisableTimerWaitVideoFrameForAnimation() {
  TimerWaitForVideoFrameForAnimation.SetEnabled(false);
  WaitDelayArmed = false;
}

// Shows the animation once the full delay has passed since the later of two moments: the arming
// and the latest frame. The timer therefore need not be restarted for every frame.
void TZVCamView::TCore::WaitDelayTick() {
  if (!IsVideoStreamPlaying) return;
  const int64_t since = std::max(WaitDelayFrom, LastFrameTick.load());
  // With a delay of 5000, armed at 0 and a last frame at 3200, the tick at 5000 finds 1800 elapsed
  // and 3200 remaining. The next tick is then due at 8200, which is 5000 after that frame.
  const int64_t remaining = Looks.WaitAnimationDelay - (ZVMGetTickCount() - since);
  if (remaining > 0) {
    TimerWaitForVideoFrameForAnimation.SetInterval(static_cast<int>(remaining));
    return;
  }
  // The countdown stops first, otherwise its next tick would start the animation over again from
  // its first step.
  DisableTimerWaitVideoFrameForAnimation();
  StartWaitAnimation();
}

void TZVCamView::TCore::StartWaitAnimation() {
  if (View.IsDestroying() || View.IsDesigning()) return;
  // The counter is made once and reset for later runs; StopWaitAnimation leaves it in place.
  if (AniWaitCounter) {
    AniWaitCounter->Reset();
  } else {
    AniWaitCounter = ZVCameraWaitAnimation().CreateCounter();
  }
  TimerWaitAnimation.SetEnabled(false);
  TimerWaitAnimation.SetInterval(100);
  TimerWaitAnimation.SetEnabled(true);
  // Raised once the counter exists, because drawing hands that counter to the animation, and
  // before the repaint, which has to see the flag.
  IsWaitAnimationPlaying = true;
  View.RepaintClientArea();
}

void TZVCamView::TCore::StopWaitAnimation() {
  TimerWaitAnimation.SetEnabled(false);
  // The exchange tells whether the animation was playing, so repeated calls cause no needless
  // repaint.
  if (IsWaitAnimationPlaying.exchange(false)) View.RepaintClientArea();
}

void TZVCamView::TCore::WaitAnimationTick() {
  if (!AniWaitCounter) return;
  ZVCameraWaitAnimation().Next(AniWaitCounter.get());
  View.RepaintClientArea();
}

void TZVCamView::DrawWaitAnimation(TCanvas& canvas, int offX, int offY) {
  if (!IsWaitAnimationPlaying()) return;
  const TRect rect = GetWaitAnimationRect();
  ZVCameraWaitAnimation().Draw(canvas, rect.Left + offX, rect.Top + offY,
                               FCore->AniWaitCounter.get(), nullptr, nullptr);
}

// --- Full-screen button

TRect TZVCamView::GetFullScreenButtonRect() const {
  const TRect area = GetClientArea();
  // The left edge lies 40 from the right and the button is 30 wide, so 10 remain to the right as
  // well as above. For a client area from 0, 20 to 320, 240 the unscaled button spans 280 to 310
  // and 30 to 60.
  return Bounds(area.Right - FCore->Scaled(40), area.Top + FCore->Scaled(10), FCore->Scaled(30),
                FCore->Scaled(30));
}

int TZVCamView::GetFullScreenButtonThickness() const {
  return FCore->Scaled(FCore->FSBtnHot ? 5 : 4);
}
int TZVCamView::GetFullScreenButtonSpace() const { return FCore->Scaled(5); }
float TZVCamView::GetFullScreenButtonColorRatio() const { return FCore->FSBtnHot ? 1.3F : 1.2F; }

std::array<TZVButtonLine, 8> FullScreenButtonLines(const TRect& rect, int space, bool fullScreen) {
  const int l = rect.Left, t = rect.Top, r = rect.Right, b = rect.Bottom, s = space;
  if (!fullScreen) {
    // The arms of the outer corners stop `space` short of the middle. A side of 30 with a space of
    // 5 gives arms of 10 and a gap of 10 between them.
    const int f = RoundHalfEven((r - l) / 2.0 - s);
    const int g = RoundHalfEven((b - t) / 2.0 - s);
    return {{{{l, t}, {l + f, t}},
             {{r, t}, {r - f, t}},
             {{l, b}, {l + f, b}},
             {{r, b}, {r - f, b}},
             {{l, t}, {l, t + g}},
             {{l, b}, {l, b - g}},
             {{r, t}, {r, t + g}},
             {{r, b}, {r, b - g}}}};
  }
  // The inner corners lie `space` away from the middle, with arms that run out to the edges. For a
  // rectangle from 0 to 30 and a space of 5 they meet at 10 and 20.
  const int cx = RoundHalfEven((l + r) / 2.0);
  const int cy = RoundHalfEven((t + b) / 2.0);
  return {{{{cx - s, t}, {cx - s, cy - s}},
           {{cx - s, b}, {cx - s, cy + s}},
           {{cx + s, t}, {cx + s, cy - s}},
           {{cx + s, b}, {cx + s, cy + s}},
           {{l, cy - s}, {cx - s, cy - s}},
           {{r, cy - s}, {cx + s, cy - s}},
           {{l, cy + s}, {cx - s, cy + s}},
           {{r, cy + s}, {cx + s, cy + s}}}};
}

void DrawFullScreenButton(TCanvas& canvas, const TRect& rect, TColor color, int lineWidth,
                          int space, bool fullScreen) {
  canvas.Pen = {color, lineWidth, psSolid};
  for (const auto& [from, to] : FullScreenButtonLines(rect, space, fullScreen)) {
    ZVMDrawLine(canvas, from.X, from.Y, to.X, to.Y);
  }
}

void TZVCamView::DrawButtons(TCanvas& canvas) {
  if (!FCore->FullScreenButtonVisible) return;
  DrawFullScreenButton(
      canvas, GetFullScreenButtonRect(),
      ZVMChangeColorLuminance(MZVGetSysColor(Color()), GetFullScreenButtonColorRatio()),
      GetFullScreenButtonThickness(), GetFullScreenButtonSpace(), GetIsFullScreenViewer());
}

void TZVCamView::TCore::FullScreenIconTick() {
  // The timer keeps ticking until 3000 ms have passed since SLastTime, so a newer value there
  // keeps the button visible without touching the timer.
  if (ZVMGetTickCount() - SLastTime < kFullScreenButtonHideMs) return;
  TimerFullScreenIcon.SetEnabled(false);
  FullScreenButtonVisible = false;
  // Cleared along with the button, so that it does not come back thick and bright as if the mouse
  // were still on it.
  FSBtnHot = false;
  View.Repaint();
}

// --- Pictures of the parts, for painters

void TZVCamView::DrawTextImg(TZVMBitmap& image) {
  // With a picture present the image is left untouched, so the caller keeps whatever it held
  // before.
  if (FCore->HasImage) return;
  const TRect area = GetClientArea();
  image.SetSize(std::max(area.Width(), 0), std::max(area.Height(), 0));
  // The negative offset brings the corner of the client area to 0, 0 of the image. With a caption
  // of 20 above it, offY is -20 and the fill starts at row 0.
  DrawBGToSoftware(image.GetBitmap().Canvas(), -area.Left, -area.Top);
  image.UpdateData();
}

void TZVCamView::DrawCaptionImg(TZVMBitmap& image) {
  if (!FCore->ShowCaption) return;
  const TRect bar = GetCaptionRect();
  image.SetSize(bar.Width(), bar.Height());
  DrawCaption(image.GetBitmap().Canvas(), 0, 0);
  image.UpdateData();
}

// When the panel is hidden, neither the image nor `left` and `top` are written; the caller's
// values stay. Otherwise they receive the panel's place in client coordinates, since the image
// itself starts at 0, 0.
void TZVCamView::DrawSearchCameraPanelImg(TZVMBitmap& image, int& left, int& top) {
  if (!FCore->CameraSearchPanelVisible) return;
  const TRect panel = GetSearchPanelRect();
  image.SetSize(std::max(panel.Width(), 0), std::max(panel.Height(), 0));
  DrawCameraSearch(image.GetBitmap().Canvas(), -panel.Left, -panel.Top);
  image.UpdateData();
  left = panel.Left;
  top = panel.Top;
}

void TZVCamView::DrawWaitAnimationImg(TZVMBitmap& image) {
  if (!IsWaitAnimationPlaying()) return;
  const TRect rect = GetWaitAnimationRect();
  image.SetSize(rect.Width(), rect.Height());
  TCanvas& canvas = image.GetBitmap().Canvas();
  // The animation is drawn over a white ground that covers the whole image, so nothing from an
  // earlier step remains.
  ZVMSetBrushColor(canvas, clWhite);
  canvas.FillRect(image.ClientRect());
  ZVCameraWaitAnimation().Draw(canvas, 0, 0, FCore->AniWaitCounter.get(), nullptr, nullptr);
  image.UpdateData();
}

}  // namespace vidpack
