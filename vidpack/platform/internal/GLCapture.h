// A paint of a control's widget that goes elsewhere than its window, such as QWidget::grab() or
// render(), does not see the OpenGL surface that lies over the control on the screen. For such a
// paint the surface draws once more and is read back before it swaps. Main thread.
#pragma once

#include <functional>

class QImage;

namespace vidpack {

class TControl;

// What the control's OpenGL surface shows, as `draw` (the control's own paint) draws it again; a
// null image when the surface is hidden or `draw` drew nothing through it.
QImage CaptureOpenGLSurface(const TControl& control, const std::function<void()>& draw);

}  // namespace vidpack
