// The GStreamer player's own error codes. GStreamer's errors keep GStreamer's codes.
#pragma once

#include <string>

namespace vidpack {

class TZVMGstreamer;

inline constexpr int kGstFirstErrorCode = 4097;
inline constexpr int kGstLastErrorCode = 4145;

// Empty for a code that is not the player's.
std::string GetErrorMessage(int errorCode);
// OnError, then OnLog, with the code's text. Nothing for a null player.
void ShowError(TZVMGstreamer* player, int errorCode);

}  // namespace vidpack
