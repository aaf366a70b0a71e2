/*
 * Draws the search and wait animations from formulas rather than from stored pictures. Each shape
 * is a function from a point to an ink, which Render samples into a 32-bit image. The constructors
 * render their frames once into FImages, so that Draw only picks pictures by the caller's counter
 * and Next only moves that counter on. The wait animation can also draw its dots through a
 * painter, from the same DotRect and DotColor that shape its pictures. At program start the search
 * animation is registered through a function, which leaves the rendering to the first use.
 */
#include <vidpack/display/MZVWaitAnimation.h>
#include <vidpack/platform/internal/Math.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace vidpack {
namespace {

// A colour with its cover, 0 to 1.
struct TInk {
  double Red = 0, Green = 0, Blue = 0, Alpha = 0;
};

// Samples `inkAt` 4 x 4 times in each pixel, which smooths the edges of the shapes.
TZVAnimationImage Render(int width, int height, const std::function<TInk(double, double)>& inkAt) {
  constexpr int kSamples = 4;
  TZVAnimationImage image{{width, height}, std::vector<uint32_t>(size_t(width) * height)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Colours are summed weighted by their cover, so that empty samples do not darken an edge.
      TInk sum;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const TInk ink = inkAt(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples);
          sum.Red += ink.Red * ink.Alpha;
          sum.Green += ink.Green * ink.Alpha;
          sum.Blue += ink.Blue * ink.Alpha;
          sum.Alpha += ink.Alpha;
        }
      }
      // A pixel without ink keeps the zero, fully transparent, that the vector gave it; going on
      // would divide by zero.
      if (sum.Alpha <= 0) continue;
      // Dividing by the summed cover gives back the plain colour, not premultiplied. With white on
      // 8 of 16 samples red is 255 * 8 / 8 = 255, and the alpha below is 127.5, rounded to the
      // even 128.
      const auto channel = [&](double premultiplied) {
        return static_cast<uint32_t>(RoundHalfEven(255 * premultiplied / sum.Alpha));
      };
      const auto alpha =
          static_cast<uint32_t>(RoundHalfEven(255 * sum.Alpha / kSamples / kSamples));
      image.Pixels[size_t(y) * width + x] =
          alpha << 24 | channel(sum.Red) << 16 | channel(sum.Green) << 8 | channel(sum.Blue);
    }
  }
  return image;
}

// A TColor holds red in its lowest byte, while the pixels that Render packs hold blue there.
TInk Ink(TColor color, double alpha = 1) {
  return {(color & 0xFF) / 255.0, (color >> 8 & 0xFF) / 255.0, (color >> 16 & 0xFF) / 255.0, alpha};
}

// The later ink lies over the earlier.
TInk Over(const TInk& below, const TInk& above) {
  // What the upper ink leaves uncovered shows the lower one: 0.25 over 0.5 gives 0.25 + 0.5 * 0.75
  // = 0.625.
  const double alpha = above.Alpha + below.Alpha * (1 - above.Alpha);
  if (alpha <= 0) return {};
  const auto mix = [&](double a, double b) {
    return (b * above.Alpha + a * below.Alpha * (1 - above.Alpha)) / alpha;
  };
  return {mix(below.Red, above.Red), mix(below.Green, above.Green), mix(below.Blue, above.Blue),
          alpha};
}

// Measures the distance to the nearest point of the rectangle shrunk by the radius, which rounds
// the corners alone. Both sides must be at least twice the radius, since std::clamp needs its low
// bound not above its high one.
bool InRoundedRect(double x, double y, double left, double top, double right, double bottom,
                   double radius) {
  const double cx = std::clamp(x, left + radius, right - radius);
  const double cy = std::clamp(y, top + radius, bottom - radius);
  return std::hypot(x - cx, y - cy) <= radius && x >= left && x <= right && y >= top && y <= bottom;
}

// Degrees clockwise from twelve o'clock.
double AngleOf(double dx, double dy) {
  // y grows downwards, hence -dy. A point to the right gives 90; one to the left gives -90, which
  // becomes 270.
  const double degrees = std::atan2(dx, -dy) * 180 / std::numbers::pi;
  return degrees < 0 ? degrees + 360 : degrees;
}

// A camera on the left that sends three waves to the right; the waves light up in turn.
TZVAnimationImage ClassicFrame(int frame) {
  constexpr TColor kBody = RGB(0x3C, 0x4B, 0x5F);
  constexpr TColor kLens = RGB(0x9C, 0xC8, 0xF0);
  constexpr TColor kWave = RGB(0x1E, 0x78, 0xD2);
  constexpr double kWaveX = 30, kWaveY = 16;
  // Runs from 0 to 3.75 over the 16 frames: one unit for each of the three waves and one more for
  // a pause.
  const double phase = 4.0 * frame / TZVCameraSearchAnimation1::kFrames;
  return Render(TZVCameraSearchAnimation1::kWidth, TZVCameraSearchAnimation1::kHeight,
                [&](double x, double y) {
                  // The shapes of the camera replace each other, so their order matters: the lens
                  // must come after the body.
                  TInk ink;
                  if (InRoundedRect(x, y, 3, 9, 25, 25, 3)) ink = Ink(kBody);
                  if (InRoundedRect(x, y, 7, 6, 14, 10, 1)) ink = Ink(kBody);
                  // The hood widens from 2 above and below its axis at x = 25 to 6 at x = 30.
                  if (x >= 25 && x <= 30 && std::abs(y - 17) <= (x - 25) * 0.8 + 2)
                    ink = Ink(kBody);
                  const double lens = std::hypot(x - 14, y - 17);
                  if (lens <= 5) ink = Ink(lens <= 2.5 ? kBody : kLens);
                  const double distance = std::hypot(x - kWaveX, y - kWaveY);
                  const double angle = AngleOf(x - kWaveX, y - kWaveY);
                  if (x > kWaveX && angle > 45 && angle < 135) {
                    for (int wave = 0; wave < 3; ++wave) {
                      if (std::abs(distance - (6 + 6 * wave)) > 1.4) continue;
                      // The lit wave moves outwards and the others fade behind it.
                      const double behind = std::fmod(phase - wave + 4, 4);
                      ink = Over(ink, Ink(kWave, std::max(0.25, 1 - behind / 2.5)));
                    }
                  }
                  return ink;
                });
}

// The radius of the ring's middle line, shared so that the arc covers the ring exactly, from 14 to
// 20.
constexpr int kModernRing = 17;

// A ring on a round plate; the frames lay a bright arc over it.
TZVAnimationImage ModernBackground() {
  constexpr double kCenter = TZVCameraSearchAnimation2::kSide / 2.0;
  return Render(TZVCameraSearchAnimation2::kSide, TZVCameraSearchAnimation2::kSide,
                [](double x, double y) {
                  const double distance = std::hypot(x - kCenter, y - kCenter);
                  TInk ink;
                  // Each later ink replaces the earlier one without blending, so the ring has
                  // alpha 0.35 whatever the plate has.
                  if (distance <= 23) ink = Ink(clWhite, 0.12);
                  if (std::abs(distance - kModernRing) <= 3) ink = Ink(clWhite, 0.35);
                  // A small camera lens in the middle.
                  if (distance <= 8) ink = Ink(clWhite, 0.9);
                  if (distance <= 4.5) ink = Ink(RGB(0x45, 0x81, 0xB4), 1);
                  return ink;
                });
}

TZVAnimationImage ModernFrame(int frame) {
  constexpr double kCenter = TZVCameraSearchAnimation2::kSide / 2.0;
  // Frames 1 to 11 split the turn evenly, about 32.7 degrees apart; frame 11 ends at twelve
  // o'clock.
  const double head = 360.0 * frame / 11;
  return Render(
      TZVCameraSearchAnimation2::kSide, TZVCameraSearchAnimation2::kSide, [&](double x, double y) {
        const double distance = std::hypot(x - kCenter, y - kCenter);
        if (std::abs(distance - kModernRing) > 3) return TInk();
        // The arc runs 120 degrees behind its head and fades towards its tail.
        const double behind = std::fmod(head - AngleOf(x - kCenter, y - kCenter) + 360, 360);
        return behind > 120 ? TInk() : Ink(clWhite, 1 - behind / 140);
      });
}

TZVAnimationImage WaitFrame(int frame) {
  constexpr int kDot = TZVCameraWaitAnimation::kDot;
  // Taken at the origin only for its radius; the picture centres the circle itself.
  const TRect circle = TZVCameraWaitAnimation::DotRect(frame, 0, 0);
  const double radius = circle.Width() / 2.0;
  const TColor color = TZVCameraWaitAnimation::DotColor(frame);
  return Render(kDot, kDot, [&](double x, double y) {
    return std::hypot(x - kDot / 2.0, y - kDot / 2.0) <= radius ? Ink(color) : TInk();
  });
}

}  // namespace

void TZVCustomCameraAnimation::DrawImage(const TZVAnimationImage& image, TCanvas& canvas, int x,
                                         int y) {
  if (!image.Pixels.empty()) canvas.DrawTransparent(x, y, image.View());
}

TZVCameraSearchAnimation1::TZVCameraSearchAnimation1() {
  for (int frame = 0; frame < kFrames; ++frame) FImages.push_back(ClassicFrame(frame));
}

void TZVCameraSearchAnimation1::Draw(TCanvas& canvas, int x, int y,
                                     const TZVCustomCameraAnimationCounter* counter,
                                     const TZVCamViewPainter*, TZVCamViewPainterData*) const {
  if (counter && counter->Counter >= 1 && counter->Counter <= kFrames) {
    DrawImage(FImages[counter->Counter - 1], canvas, x, y);
  }
}

void TZVCameraSearchAnimation1::Next(TZVCustomCameraAnimationCounter* counter) const {
  // Steps by two: 0, 2, 4 and on to 16, then 17 % 16 + 1 = 2 again.
  if (counter) counter->Counter = (counter->Counter + 1) % kFrames + 1;
}

TZVCameraSearchAnimation2::TZVCameraSearchAnimation2() {
  // The background must be at index 0, so that an arc's index equals its counter.
  FImages.push_back(ModernBackground());
  for (int frame = 1; frame < kFrames; ++frame) FImages.push_back(ModernFrame(frame));
}

void TZVCameraSearchAnimation2::Draw(TCanvas& canvas, int x, int y,
                                     const TZVCustomCameraAnimationCounter* counter,
                                     const TZVCamViewPainter*, TZVCamViewPainterData*) const {
  if (!counter || counter->Counter < 0 || counter->Counter >= kFrames) return;
  DrawImage(FImages[0], canvas, x, y);
  DrawImage(FImages[counter->Counter], canvas, x, y);
}

void TZVCameraSearchAnimation2::Next(TZVCustomCameraAnimationCounter* counter) const {
  // Steps by two through 1 to 11. As 11 is odd, 10 leads to 1 and 11 to 2, so two turns show all
  // the arcs, and the head moves by the same angle at each step.
  if (counter) counter->Counter = (counter->Counter + 1) % (kFrames - 1) + 1;
}

TZVCameraWaitAnimation::TZVCameraWaitAnimation() {
  for (int frame = 0; frame < kFrames; ++frame) FImages.push_back(WaitFrame(frame));
}

std::array<int, 4> TZVCameraWaitAnimation::DotFrames(const TZVWaitAnimationCounter& counter) {
  std::array<int, 4> frames{};
  const int active = counter.ActiveIndex;
  frames[active % 4] = counter.Counter;
  // The steps join up when the active dot changes: a dot ends its growth at 9, falls from 9 to 5
  // while the next one grows, then from 4 to 0. With ActiveIndex 1 and Counter 6, dots 0 to 3 get
  // frames 6, 6, 0 and 1. Adding 3 or 2 stands for going back 1 or 2 without a negative index.
  frames[(active + 3) % 4] = 9 - counter.Counter / 2;
  frames[(active + 2) % 4] = std::max(0, 4 - counter.Counter / 2);
  return frames;
}

TRect TZVCameraWaitAnimation::DotRect(int frame, int x, int y) {
  // Grows from 3 in frame 0 to 9 in frame 9 (9.48 rounded), which stays inside the half cell of
  // 12.
  const int radius = RoundHalfEven(frame * 0.6 * 24 / 20 + 3);
  const int cx = x + kDot / 2;
  const int cy = y + kDot / 2;
  return {cx - radius, cy - radius, cx + radius, cy + radius};
}

TColor TZVCameraWaitAnimation::DotColor(int frame) {
  // Darkens as the dot grows, from 229 in frame 0 to 0 in frame 9.
  const auto grey = static_cast<uint8_t>((9 - frame) * 255 / 10);
  return RGB(grey, grey, grey);
}

void TZVCameraWaitAnimation::Draw(TCanvas& canvas, int x, int y,
                                  const TZVCustomCameraAnimationCounter* counter,
                                  const TZVCamViewPainter* painter,
                                  TZVCamViewPainterData* painterData) const {
  const auto* wait = dynamic_cast<const TZVWaitAnimationCounter*>(counter);
  // The range check keeps the frames of DotFrames within FImages; a null counter also ends here,
  // since its cast gives null.
  if (!wait || wait->Counter < 0 || wait->Counter >= kFrames) return;
  for (const int frame : DotFrames(*wait)) {
    // Both ways advance by the same 24 pixels, as the pictures are kDot wide.
    if (painter && painterData) {
      painter->DrawCircle(*painterData, DotColor(frame), DotRect(frame, x, y));
      x += kDot;
      continue;
    }
    DrawImage(FImages[frame], canvas, x, y);
    x += FImages[frame].Size.Width;
  }
}

void TZVCameraWaitAnimation::Next(TZVCustomCameraAnimationCounter* counter) const {
  auto* wait = dynamic_cast<TZVWaitAnimationCounter*>(counter);
  if (!wait) return;
  // Each dot grows for ten steps before the next takes over, so the whole cycle takes 40.
  if (wait->Counter == kFrames - 1) {
    wait->Counter = 0;
    wait->ActiveIndex = (wait->ActiveIndex + 1) % 4;
    return;
  }
  ++wait->Counter;
}

const TZVCameraSearchAnimation& ZVCameraSearchAnimation() {
  static const TZVCameraSearchAnimation animation;
  return animation;
}

namespace {

// The cameras below reach the search animation only through this; its pictures load on first use.
[[maybe_unused]] const bool gSearchAnimationNamed = [] {
  // Only the function is handed over; calling it here would render the pictures during static
  // initialisation.
  SetZVSearchAnimation([]() -> const IZVSearchAnimation& { return ZVCameraSearchAnimation(); });
  return true;
}();

}  // namespace

const TZVCameraWaitAnimation& ZVCameraWaitAnimation() {
  static const TZVCameraWaitAnimation animation;
  return animation;
}

}  // namespace vidpack
