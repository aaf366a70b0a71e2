// The GStreamer player's own error codes. GStreamer's errors keep GStreamer's codes.
#pragma once

#include <vidpack/platform/Export.h>

#include <string>

namespace vidpack {

class TZVMGstreamer;

inline constexpr int kGstFirstErrorCode = 4097;
inline constexpr int kGstLastErrorCode = 4145;

// Empty for a code that is not the player's.
VIDPACK_INTERNAL std::string GetErrorMessage(int errorCode);
// OnError, then OnLog, with the code's text. Nothing for a null player.
VIDPACK_INTERNAL void ShowError(TZVMGstreamer* player, int errorCode);

}  // namespace vidpack
