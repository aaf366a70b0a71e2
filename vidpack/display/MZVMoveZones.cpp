/*
 * Turns a key or a point into direction flags, and the flags into one camera movement. The
 * functions keep no state: a caller holds the flags it acted on and passes them back to learn
 * which directions have ended.
 */
#include <vidpack/display/MZVMoveZones.h>
#include <vidpack/platform/internal/Math.h>

#include <cmath>
#include <cstdlib>

namespace vidpack {

TZVMoveZones ZVMoveZonesOfKey(TKey key) {
  TZVMoveZones wanted;
  switch (key) {
    case VK_SPACE:
      wanted.Center = true;
      break;
    case VK_LEFT:
      wanted.Left = true;
      break;
    case VK_RIGHT:
      wanted.Right = true;
      break;
    case VK_UP:
      wanted.Up = true;
      break;
    case VK_DOWN:
      wanted.Down = true;
      break;
    default:
      break;
  }
  return wanted;
}

TZVMoveZones ZVDroppedZones(const TZVMoveZones& held, const TZVMoveZones& wanted) {
  // Center is never reported as dropped, even when it was held.
  return {false, held.Left && !wanted.Left, held.Up && !wanted.Up, held.Right && !wanted.Right,
          held.Down && !wanted.Down};
}

TZVMoveZones ZVMoveZonesAt(int cx, int cy, int x, int y) {
  const double tan60 = std::sqrt(3.0);
  // From (100, 100), the point (110, 105) gives dv 17 and dh 9: it is in the row but not in the
  // column, so only Right is set. (110, 110) sets Right and Down; the origin itself sets nothing.
  const int dv = RoundHalfEven(std::abs(x - cx) * tan60);
  const int dh = RoundHalfEven(std::abs(y - cy) * tan60);
  const bool inRow = cy - dv <= y && y <= cy + dv;
  const bool inColumn = cx - dh <= x && x <= cx + dh;
  TZVMoveZones zones;
  zones.Left = x < cx && inRow;
  zones.Right = x > cx && inRow;
  zones.Up = y < cy && inColumn;
  zones.Down = y > cy && inColumn;
  return zones;
}

std::optional<TZVCamMovementEx> ZVMoveDirection(const TZVMoveZones& z) {
  if (z.Center) return zvdHome;
  // Diagonals come before the straight directions, because a diagonal also has Left or Right set
  // and would match there first.
  if (z.Left && z.Up) return zvdUpLeft;
  if (z.Left && z.Down) return zvdDownLeft;
  if (z.Right && z.Up) return zvdUpRight;
  if (z.Right && z.Down) return zvdDownRight;
  if (z.Left) return zvdLeft;
  if (z.Right) return zvdRight;
  if (z.Up) return zvdUp;
  if (z.Down) return zvdDown;
  return std::nullopt;
}

}  // namespace vidpack
