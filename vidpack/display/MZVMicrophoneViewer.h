// A level meter drawn as a bar: plain, in blocks, or as a red gradient, across or upward.
#pragma once

#include <vidpack/display/MZVAudioViewer.h>
#include <vidpack/platform/Export.h>

namespace vidpack {

// Levels come on the producer's thread; the meter repaints on the main thread.
class VIDPACK_EXPORT TZVMicrophoneView : public TZVAudioViewer {
 public:
  explicit TZVMicrophoneView(TComponent* owner = nullptr);
  ~TZVMicrophoneView() override;

  TZVMicrophoneStyle Style() const;
  void SetStyle(TZVMicrophoneStyle value);
  void SetOrientation(TZVMicrophoneOrientation value) override;
  int Level() const { return GetLevel(); }

  int GetLevel() const override;
  void SetLevel(int value) override;
  void GetViewerAudio(TObject* sender, uint16_t level) override;
  int64_t GetTimeOfLastData() const override;
  void Draw(TCanvas& canvas, int offX, int offY) override;
  // Draws the meter into a frame of its size, for a painter that shows frames.
  void DrawAudioViewerImg(TZVMBitmap& image);

  // With it set, a meter of its own raises it in place of drawing; one inside a multi-camera
  // view only with the owner-draw style.
  TZVMicrophonePaintEvent OnPaint;

 protected:
  bool CustomDraw(TCanvas& canvas) override;

 private:
  // The level, when it came, and the style.
  struct TCore;
  const std::unique_ptr<TCore> FCore;
};

}  // namespace vidpack
