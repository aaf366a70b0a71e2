/*
 * Checks a list index; with a count of 0 every index throws, even 0.
 */
#include <vidpack/platform/Errors.h>

#include <string>

namespace vidpack {

void CheckIndex(long index, size_t count) {
  if (index < 0 || static_cast<size_t>(index) >= count) {
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  }
}

}  // namespace vidpack
