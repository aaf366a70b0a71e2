// An OpenGL context of a control's own, on a native window that lies over the control.
//
// The window passes the mouse and the keys through to the control, and is shown only while the
// control draws through OpenGL. Main thread.
#pragma once

#include <vidpack/platform/Geometry.h>

#include <functional>
#include <memory>

class QImage;

namespace vidpack {

class TControl;

class TGLSurface {
 public:
  explicit TGLSurface(TControl& control);
  ~TGLSurface();
  TGLSurface(const TGLSurface&) = delete;
  TGLSurface& operator=(const TGLSurface&) = delete;

  // Makes the window and a compatibility context that swaps without waiting; false when there is
  // no OpenGL here.
  bool Create();
  bool MakeCurrent();
  void DoneCurrent();
  void SwapBuffers();

  // Covers the whole control while it is visible.
  void SetVisible(bool value);
  // The control's client size in device pixels.
  TSize DeviceSize() const;

  // The window needs drawing again.
  std::function<void()> OnExpose;

 private:
  class TWindow;
  struct TState;
  friend QImage CaptureOpenGLSurface(const TControl& control, const std::function<void()>& draw);

  std::unique_ptr<TState> FState;
};

}  // namespace vidpack
