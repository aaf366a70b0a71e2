// Lines that only a developer wants to see, such as what a third-party library says about its
// work. They go to Qt's logging in the category "vidpack.<area>" at debug level, which is off until
// the host turns it on, for example with QT_LOGGING_RULES="vidpack.ffmpeg.debug=true". A host's
// terminal shows only what the host prints.
#pragma once

#include <vidpack/platform/Export.h>

#include <string_view>

namespace vidpack {

// Any thread.
VIDPACK_EXPORT bool IsDebugTextOn(std::string_view area);
VIDPACK_EXPORT void DebugText(std::string_view area, std::string_view line);

}  // namespace vidpack
