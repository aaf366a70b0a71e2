// Which way a point lies from an origin, for the controls that pan and tilt a camera by hand: four
// wedges of 120 degrees around the axes, so that two of them overlap towards each diagonal.
#pragma once

#include <vidpack/foundation/MZVType.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/Input.h>

#include <optional>

namespace vidpack {

struct VIDPACK_EXPORT TZVMoveZones {
  bool Center = false, Left = false, Up = false, Right = false, Down = false;

  bool Any() const { return Center || Left || Up || Right || Down; }
  bool operator==(const TZVMoveZones&) const = default;
};

// The four wedges around (cx, cy); the centre is left to the caller.
VIDPACK_EXPORT TZVMoveZones ZVMoveZonesAt(int cx, int cy, int x, int y);

// What a key asks for: space the centre, an arrow its direction, any other key nothing.
VIDPACK_EXPORT TZVMoveZones ZVMoveZonesOfKey(TKey key);

// The directions of `held` that `wanted` does not keep, which must be stopped so that nothing
// keeps turning.
VIDPACK_EXPORT TZVMoveZones ZVDroppedZones(const TZVMoveZones& held, const TZVMoveZones& wanted);

// The first that matches: centre home, the four diagonals, then the four straight directions.
VIDPACK_EXPORT std::optional<TZVCamMovementEx> ZVMoveDirection(const TZVMoveZones& zones);

}  // namespace vidpack
