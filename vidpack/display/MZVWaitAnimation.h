// The small animations of the views: the camera search beside the search panel's text, in a
// classic and a modern look, and the four dots that wait for a stream's first frames.
//
// One animation object serves any number of views; the state of each running animation is a
// counter that its runner owns (a camera its search counters, a view its wait counter). Main
// thread.
#pragma once

#include <vidpack/display/MZVCamViewPainter.h>
#include <vidpack/foundation/MZVAnimationCounter.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/Graphics.h>

#include <memory>
#include <vector>

namespace vidpack {

class VIDPACK_EXPORT TZVWaitAnimationCounter : public TZVCustomCameraAnimationCounter {
 public:
  void Reset() override {
    TZVCustomCameraAnimationCounter::Reset();
    ActiveIndex = 0;
  }

  int ActiveIndex = 0;  // the dot that grows, 0 to 3
};

// One frame, 0xAARRGGBB; empty when it could not be made.
struct VIDPACK_EXPORT TZVAnimationImage {
  TSize Size;
  std::vector<uint32_t> Pixels;

  TPixelView View() const { return {Pixels, Size}; }
};

class VIDPACK_EXPORT TZVCustomCameraAnimation {
 public:
  virtual ~TZVCustomCameraAnimation() = default;

  virtual std::unique_ptr<TZVCustomCameraAnimationCounter> CreateCounter() const {
    return std::make_unique<TZVCustomCameraAnimationCounter>();
  }
  virtual int GetWidth() const = 0;
  virtual int GetHeight() const = 0;
  // With a painter the animation may draw through it in place of the canvas.
  virtual void Draw(TCanvas& canvas, int x, int y, const TZVCustomCameraAnimationCounter* counter,
                    const TZVCamViewPainter* painter, TZVCamViewPainterData* painterData) const = 0;
  virtual void Next(TZVCustomCameraAnimationCounter* counter) const = 0;

 protected:
  static void DrawImage(const TZVAnimationImage& image, TCanvas& canvas, int x, int y);
};

// 16 frames of 52 x 32; the counter runs 2, 4, ... 16, and 0 shows nothing.
class VIDPACK_EXPORT TZVCameraSearchAnimation1 : public TZVCustomCameraAnimation {
 public:
  TZVCameraSearchAnimation1();
  int GetWidth() const override { return kWidth; }
  int GetHeight() const override { return kHeight; }
  void Draw(TCanvas& canvas, int x, int y, const TZVCustomCameraAnimationCounter* counter,
            const TZVCamViewPainter* painter, TZVCamViewPainterData* painterData) const override;
  void Next(TZVCustomCameraAnimationCounter* counter) const override;

  static constexpr int kWidth = 52;
  static constexpr int kHeight = 32;
  static constexpr int kFrames = 16;

 private:
  std::vector<TZVAnimationImage> FImages;
};

// A background and 11 frames over it, 48 x 48.
class VIDPACK_EXPORT TZVCameraSearchAnimation2 : public TZVCustomCameraAnimation {
 public:
  TZVCameraSearchAnimation2();
  int GetWidth() const override { return kSide; }
  int GetHeight() const override { return kSide; }
  void Draw(TCanvas& canvas, int x, int y, const TZVCustomCameraAnimationCounter* counter,
            const TZVCamViewPainter* painter, TZVCamViewPainterData* painterData) const override;
  void Next(TZVCustomCameraAnimationCounter* counter) const override;

  static constexpr int kSide = 48;
  static constexpr int kFrames = 12;

 private:
  std::vector<TZVAnimationImage> FImages;
};

// Four dots side by side, 96 x 24: one grows while the two before it fade.
class VIDPACK_EXPORT TZVCameraWaitAnimation : public TZVCustomCameraAnimation {
 public:
  TZVCameraWaitAnimation();
  std::unique_ptr<TZVCustomCameraAnimationCounter> CreateCounter() const override {
    return std::make_unique<TZVWaitAnimationCounter>();
  }
  int GetWidth() const override { return 4 * kDot; }
  int GetHeight() const override { return kDot; }
  // A counter that is no wait counter draws nothing.
  void Draw(TCanvas& canvas, int x, int y, const TZVCustomCameraAnimationCounter* counter,
            const TZVCamViewPainter* painter, TZVCamViewPainterData* painterData) const override;
  void Next(TZVCustomCameraAnimationCounter* counter) const override;

  // The frame of each dot, 0 to 9.
  static std::array<int, 4> DotFrames(const TZVWaitAnimationCounter& counter);
  // The circle of a dot whose left top is (x, y), and its colour.
  static TRect DotRect(int frame, int x, int y);
  static TColor DotColor(int frame);

  static constexpr int kDot = 24;
  static constexpr int kFrames = 10;

 private:
  std::vector<TZVAnimationImage> FImages;
};

// Both search looks; `newStyle` picks the modern one. The searching cameras advance their
// counters through it.
class VIDPACK_EXPORT TZVCameraSearchAnimation : public IZVSearchAnimation {
 public:
  int GetWidth(bool newStyle) const { return Of(newStyle).GetWidth(); }
  int GetHeight(bool newStyle) const { return Of(newStyle).GetHeight(); }
  void Draw(bool newStyle, TCanvas& canvas, int x, int y,
            const TZVCustomCameraAnimationCounter* counter) const {
    Of(newStyle).Draw(canvas, x, y, counter, nullptr, nullptr);
  }
  void Next(bool newStyle, TZVCustomCameraAnimationCounter* counter) const override {
    Of(newStyle).Next(counter);
  }
  std::unique_ptr<TZVCustomCameraAnimationCounter> CreateCounter(bool newStyle) const override {
    return Of(newStyle).CreateCounter();
  }

 private:
  const TZVCustomCameraAnimation& Of(bool newStyle) const {
    return newStyle ? static_cast<const TZVCustomCameraAnimation&>(FAnimation2) : FAnimation1;
  }

  TZVCameraSearchAnimation1 FAnimation1;
  TZVCameraSearchAnimation2 FAnimation2;
};

// Made on first use, and kept until the program ends.
VIDPACK_EXPORT const TZVCameraSearchAnimation& ZVCameraSearchAnimation();
VIDPACK_EXPORT const TZVCameraWaitAnimation& ZVCameraWaitAnimation();

}  // namespace vidpack
