// How a step of playing or writing fails. TZVMFFMPEG catches it and reports it through OnError, so
// it never reaches a host.
#pragma once

#include <vidpack/engines/MZVFFMPEGObject.h>

namespace vidpack {

struct EFFmpegFailure {
  TZVFFMError Code;
  TStrings Arguments;
};

}  // namespace vidpack
