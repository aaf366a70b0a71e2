// The OpenGL painter: it draws a view's frame and every decoration as textured and coloured
// shapes, in a projection whose units are the control's pixels with y growing downwards.
//
// A view owns one context, on a surface of its own that covers it while the painter draws; a
// multiview cell draws into its multiview's context at the cell's place. Main thread.
#pragma once

#include <vidpack/display/MZVCamViewPainter.h>
#include <vidpack/foundation/MZVBitmap.h>
#include <vidpack/platform/Export.h>

#include <array>
#include <memory>

namespace vidpack {

class TGLSurface;

// Owns the context; a multiview uses it alone.
class VIDPACK_EXPORT TZVCustomCamViewPainterDataOpenGL : public TZVCamViewPainterData {
 public:
  ~TZVCustomCamViewPainterDataOpenGL() override;

  bool SupportsAnyBitmapSize() const override { return FIsAnySize; }
  bool Init(TControl& viewer, TZVMFrameScaleQuality quality) override;
  void DoOnControlResize(int width, int height, TColor color) override;
  void ShowSurface(bool value) override;

  bool Initialized() const { return FInitialized; }
  // Makes the context current; false when there is none.
  virtual bool SetContext();
  void SwapBuffers();
  bool IsNonFirstDrawing() const { return FIsNonFirstDrawing; }
  TSize ViewportSize() const { return FViewport; }

  // Shared, so that a cell reaches its multiview's context for as long as it lives and not
  // after: the context's textures go with it.
  const std::shared_ptr<TGLSurface>& Surface() const { return FSurface; }

 protected:
  bool DoInit(TControl& viewer);
  void Done();

  bool FIsAnySize = false;
  bool FIsNonFirstDrawing = false;
  bool FInitialized = false;

 private:
  std::shared_ptr<TGLSurface> FSurface;
  TSize FViewport;
};

class VIDPACK_EXPORT TZVCamViewPainterDataOpenGL : public TZVCustomCamViewPainterDataOpenGL {
 public:
  explicit TZVCamViewPainterDataOpenGL(bool isInMultiView);
  ~TZVCamViewPainterDataOpenGL() override;

  bool Init(TControl& viewer, TZVMFrameScaleQuality quality) override;
  // A cell takes its multiview's context, and sets up its textures there.
  void UpdateWithMultiViewData(const TZVCamViewPainterData& multiView) override;
  void ChangeQuality(TZVMFrameScaleQuality quality) override;
  // A cell's is its multiview's.
  bool SetContext() override;

  // Texture names: the frame, "No Video", the caption, the search panel, and in a cell the audio
  // meter (0 elsewhere).
  enum TTexture : uint8_t { kFrame, kText, kCaption, kSearchCamera, kAudioViewer };
  unsigned TextureName(TTexture texture) const { return FNames[texture]; }
  // The filter that the frame's texture uses: GL_LINEAR or GL_NEAREST.
  int TextureFilter() const { return FFilter; }

  // Uploads the image as the texture, at once when its size is new and in place when not, and
  // draws it over `rect`.
  void DrawTexturedRect(const TZVMBitmap& image, TTexture texture, const TRect& rect);

  TZVMBitmap imgSearchCamera;
  TZVMBitmap imgCaption;
  TZVMBitmap imgText;
  TZVMBitmap imgAudioViewer;
  int SearchPanelLeft = 0;
  int SearchPanelTop = 0;

 private:
  void InitTextures(TZVMFrameScaleQuality quality);
  void ReleaseTextures();

  bool FIsInMultiView;
  std::weak_ptr<TGLSurface> FMultiViewSurface;
  TZVMFrameScaleQuality FQuality = zvmfscNormal;
  std::array<unsigned, 5> FNames{};
  std::array<TSize, 5> FUploaded{};
  int FFilter = 0;
};

class VIDPACK_EXPORT TZVCamViewPainterOpenGL : public TZVCamViewPainter {
 public:
  bool IsFullWindowPainter() const override { return true; }
  std::unique_ptr<TZVCamViewPainterData> CreateData(bool isInMultiView) const override;
  std::unique_ptr<TZVCamViewPainterData> CreateDataMultiView() const override;

  void DrawTo(int x, int y, const TRect& clipRect, TZVCamView& viewer,
              TZVCamViewPainterData& data) const override;
  void DrawAudioTo(int x, int y, const TRect& clipRect, TZVMicrophoneView& audioViewer,
                   TZVCamViewPainterData& data) const override;
  void DrawWithBG(int x, int y, const TRect& clipRect, TColor color, TZVCamView& viewer,
                  TZVCamViewPainterData& data) const override;
  void Draw(TZVCamView& viewer, TZVCamViewPainterData& data) const override;
  void InitializeDrawing(TZVCamViewPainterData& data, int width, int height,
                         TColor color) const override;
  void StartDrawingControl(TColor color, TZVCamViewPainterData& data) const override;
  void FinalizeDrawing(TZVCamViewPainterData& data) const override;
  void FillRect(TZVCamViewPainterData& data, TColor color, const TRect& rect) const override;
  void DrawCircle(TZVCamViewPainterData& data, TColor color, const TRect& rect) const override;
  void DrawImage(TZVCamViewPainterData& data, const TZVMBitmap& image,
                 const TRect& rect) const override;
  void DrawFullScreenButton(TZVCamViewPainterData& data, const TRect& buttonRect, TColor color,
                            int lineWidth, int space, bool fullScreen) const override;

  // Renders the caption and the search panel, and in a cell "No Video", into their images.
  void UpdateBitmaps(TZVCamView& view, TZVCamViewPainterDataOpenGL& data) const;
};

}  // namespace vidpack
