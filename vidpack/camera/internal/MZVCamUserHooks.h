// What the camera's account hooks tell the list that runs them.
#pragma once

#include <vidpack/platform/Export.h>

namespace vidpack {

// From OnAppend or OnRemove of an account list, on the thread that runs it: the change did not
// reach the camera, so the list does not keep it either (an added account is taken out again, a
// removed one stays). Elsewhere it does nothing.
VIDPACK_INTERNAL void RefuseUserChange();

}  // namespace vidpack
