// The size that an H.264 stream's parameter sets claim, read before any decoder sees them: a
// decoder sizes its tables by it, and a forged one claims gigabytes.
#pragma once

#include <vidpack/platform/Bytes.h>
#include <vidpack/platform/Export.h>

namespace vidpack {

// The most pixels that any sequence parameter set in `parameterSets` claims, before cropping; 0
// when there is none that can be read. Takes start codes, as RTSP gives them, and the avcC record
// of a file.
VIDPACK_INTERNAL int64_t ClaimedH264Pixels(TByteView parameterSets);

}  // namespace vidpack
