/*
 * Integer points, sizes and rectangles, as plain values that compare field by field. A rectangle
 * keeps its edges, so its size is derived, and nothing stops a pair of edges from being reversed;
 * such a rectangle counts as empty. The operations return new rectangles and leave their operands
 * as they are.
 */
#pragma once

#include <vidpack/platform/Export.h>

#include <algorithm>

namespace vidpack {

struct VIDPACK_EXPORT TPoint {
  int X = 0;
  int Y = 0;

  bool operator==(const TPoint&) const = default;
};

struct VIDPACK_EXPORT TSize {
  int Width = 0;
  int Height = 0;

  bool operator==(const TSize&) const = default;
};

// Right and Bottom lie just outside the rectangle.
struct VIDPACK_EXPORT TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;

  constexpr int Width() const { return Right - Left; }
  constexpr int Height() const { return Bottom - Top; }
  constexpr TSize Size() const { return {Width(), Height()}; }
  constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }

  // A pixel at Left is inside and one at Right is not, so rectangles that merely touch share none.
  constexpr bool Contains(TPoint point) const {
    return point.X >= Left && point.X < Right && point.Y >= Top && point.Y < Bottom;
  }

  constexpr TRect Moved(int dx, int dy) const {
    return {Left + dx, Top + dy, Right + dx, Bottom + dy};
  }
  // Both sides move, so the width grows by twice dx; negative values shrink it and can leave it
  // empty.
  constexpr TRect Inflated(int dx, int dy) const {
    return {Left - dx, Top - dy, Right + dx, Bottom + dy};
  }

  // All zero when they share no pixel.
  constexpr TRect Intersected(const TRect& other) const {
    // {0, 0, 10, 10} and {10, 0, 20, 10} give Left 10 and Right 10, which is empty.
    const TRect shared = {std::max(Left, other.Left), std::max(Top, other.Top),
                          std::min(Right, other.Right), std::min(Bottom, other.Bottom)};
    return shared.IsEmpty() ? TRect() : shared;
  }

  // The smallest rectangle around both; an empty one does not count.
  constexpr TRect United(const TRect& other) const {
    if (other.IsEmpty()) return IsEmpty() ? TRect() : *this;
    if (IsEmpty()) return other;
    return {std::min(Left, other.Left), std::min(Top, other.Top), std::max(Right, other.Right),
            std::max(Bottom, other.Bottom)};
  }

  bool operator==(const TRect&) const = default;
};

constexpr TRect Bounds(int left, int top, int width, int height) {
  return {left, top, left + width, top + height};
}

}  // namespace vidpack
