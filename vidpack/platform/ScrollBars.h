// A control whose content can be larger than itself shows these: a bar at its right edge while the
// content is too tall, and one at its bottom while it is too wide, each over the edge of what the
// control draws. The control draws its content shifted by Position, and turns the points of its
// input back into the content's by adding it.
#pragma once

#include <vidpack/platform/Event.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/Geometry.h>
#include <vidpack/platform/Input.h>

#include <memory>

namespace vidpack {

class TControl;

// Main thread.
class VIDPACK_EXPORT TControlScrollBars {
 public:
  explicit TControlScrollBars(TControl& control);
  ~TControlScrollBars();
  TControlScrollBars(const TControlScrollBars&) = delete;
  TControlScrollBars& operator=(const TControlScrollBars&) = delete;

  // The content's extent from the control's top left, in pixels. The position stays within what
  // the new extent allows.
  TSize ContentSize() const;
  void SetContentSize(TSize size);

  // The point of the content that lies at the control's top left; (0, 0) while all of it fits.
  TPoint Position() const;
  // Clamped to MaxPosition.
  void SetPosition(TPoint value);
  TPoint MaxPosition() const;
  bool IsHorzVisible() const;
  bool IsVertVisible() const;
  // The bars' thickness, whether they show or not.
  int Thickness() const;

  // A turn of the mouse wheel (in eighths of a degree): up and down move the content vertically,
  // sideways or with Shift horizontally. False when the content could not move that way.
  bool Wheel(TShiftState shift, TPoint angleDelta);

  // After the position has changed, by a bar, the wheel or SetPosition.
  TNotifyEvent OnScroll;

 private:
  class TBars;
  const std::unique_ptr<TBars> FBars;
};

}  // namespace vidpack
