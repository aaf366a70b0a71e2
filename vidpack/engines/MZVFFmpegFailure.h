// How a step of playing or writing fails. TZVMFFMPEG catches it and reports it through OnError, so
// it never reaches a host.
#pragma once

#include <vidpack/engines/MZVFFMPEGObject.h>
#include <vidpack/platform/Export.h>

namespace vidpack {

struct VIDPACK_EXPORT EFFmpegFailure {
  TZVFFMError Code;
  TStrings Arguments;
};

}  // namespace vidpack
