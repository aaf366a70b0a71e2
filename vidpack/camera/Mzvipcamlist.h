// The stream addresses of many camera models, as templates for PrepareURL. A search tries the rows
// in order, so the order matters, and the addresses keep the oddities that the cameras expect.
#pragma once

#include <vidpack/foundation/MZVType.h>
#include <vidpack/platform/Export.h>

namespace vidpack {

VIDPACK_EXPORT extern const std::array<TZVCamFormat, 68> CamAnyMJPEG;
// For every video format other than MJPEG; mostly RTSP.
VIDPACK_EXPORT extern const std::array<TZVCamFormat, 76> CamAnyH264;

}  // namespace vidpack
