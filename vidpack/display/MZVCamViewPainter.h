// The back ends through which views draw when they do not draw on their canvas themselves.
//
// A painter is one stateless object of its kind; what it keeps for a view or a multiview cell
// lives in that control's painter data, which the control owns. Everything here runs on the main
// thread.
#pragma once

#include <vidpack/foundation/MZVTypeEnums.h>
#include <vidpack/platform/Color.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/Geometry.h>

#include <memory>

namespace vidpack {

class TControl;
class TZVCamView;
class TZVMBitmap;
class TZVMicrophoneView;

class VIDPACK_EXPORT TZVCamViewPainterData {
 public:
  virtual ~TZVCamViewPainterData() = default;

  // False when frames must be kept with sides that are powers of two.
  virtual bool SupportsAnyBitmapSize() const = 0;
  // Prepares drawing on the control; false when that cannot be done here.
  virtual bool Init(TControl& viewer, TZVMFrameScaleQuality quality) = 0;
  // A cell takes what it needs from its multiview's data.
  virtual void UpdateWithMultiViewData(const TZVCamViewPainterData& /*multiView*/) {}
  virtual void ChangeQuality(TZVMFrameScaleQuality /*quality*/) {}
  virtual void DoOnControlResize(int /*width*/, int /*height*/, TColor /*color*/) {}
  // A full-window painter that draws on a surface of its own shows it only while it draws; the
  // control's canvas lies under it.
  virtual void ShowSurface(bool /*value*/) {}
};

class VIDPACK_EXPORT TZVCamViewPainter {
 public:
  virtual ~TZVCamViewPainter() = default;

  // True when it draws the whole control; false when it draws only the frame into the software
  // path.
  virtual bool IsFullWindowPainter() const = 0;
  virtual std::unique_ptr<TZVCamViewPainterData> CreateData(bool isInMultiView) const = 0;
  // For a whole multiview, which has one window for its cells.
  virtual std::unique_ptr<TZVCamViewPainterData> CreateDataMultiView() const = 0;

  // Draws a view or a cell with its client coordinates moved by (x, y).
  virtual void DrawTo(int /*x*/, int /*y*/, const TRect& /*clipRect*/, TZVCamView& /*viewer*/,
                      TZVCamViewPainterData& /*data*/) const {}
  // Draws a cell's audio level meter with its top-left at (x, y).
  virtual void DrawAudioTo(int /*x*/, int /*y*/, const TRect& /*clipRect*/,
                           TZVMicrophoneView& /*audioViewer*/,
                           TZVCamViewPainterData& /*data*/) const {}
  // Fills a cell's client area with `color` (unless clNone), then draws it as DrawTo does.
  virtual void DrawWithBG(int /*x*/, int /*y*/, const TRect& /*clipRect*/, TColor /*color*/,
                          TZVCamView& /*viewer*/, TZVCamViewPainterData& /*data*/) const {}
  // Paints a stand-alone view completely.
  virtual void Draw(TZVCamView& /*viewer*/, TZVCamViewPainterData& /*data*/) const {}
  virtual void InitializeDrawing(TZVCamViewPainterData& /*data*/, int /*width*/, int /*height*/,
                                 TColor /*color*/) const {}
  virtual void StartDrawingControl(TColor /*color*/, TZVCamViewPainterData& /*data*/) const {}
  virtual void FinalizeDrawing(TZVCamViewPainterData& /*data*/) const {}
  // A rectangle of one colour, over whatever was drawn there.
  virtual void FillRect(TZVCamViewPainterData& /*data*/, TColor /*color*/,
                        const TRect& /*rect*/) const {}
  // A filled circle inside `rect`.
  virtual void DrawCircle(TZVCamViewPainterData& /*data*/, TColor /*color*/,
                          const TRect& /*rect*/) const {}
  virtual void DrawFullScreenButton(TZVCamViewPainterData& /*data*/, const TRect& /*buttonRect*/,
                                    TColor /*color*/, int /*lineWidth*/, int /*space*/,
                                    bool /*fullScreen*/) const {}
  // Puts up a picture of what was drawn on the canvas, over `rect` of a view or a cell, for a
  // full-window painter whose surface lies above the canvas.
  virtual void DrawImage(TZVCamViewPainterData& /*data*/, const TZVMBitmap& /*image*/,
                         const TRect& /*rect*/) const {}
  // Draws the view's last frame into `frameRect` of its canvas; only for painters that are not
  // full-window painters.
  virtual void DrawVideoFrame(const TRect& /*frameRect*/, TZVCamView& /*viewer*/,
                              TZVCamViewPainterData& /*data*/) const {}
};

// The OpenGL painter, which the library makes at start-up.
VIDPACK_EXPORT extern TZVCamViewPainter* ZVCamViewPainterOpenGL;
// An add-on may set this; the library never does.
VIDPACK_EXPORT extern TZVCamViewPainter* ZVCamViewPainterSkia;

// The painter of a render mode; null for software and for a painter that is not here.
VIDPACK_EXPORT TZVCamViewPainter* GetCamViewPainterFor(TZVMRenderMode mode);

}  // namespace vidpack
