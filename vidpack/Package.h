// The library starts no thread and no timer until the host says so.
#pragma once

#include <vidpack/platform/Export.h>

namespace vidpack {

// Call on the main thread, after the Qt application object is made and before any component is.
// Calls nest: the last Finalize shuts the library down, and Initialize may then start it again.
// The first call also fixes glibc's mmap threshold at 128 KB (see mallopt). The library's frames
// and its decoders' pictures have pages of their own, but the codecs that it loads free blocks of
// several megabytes (an H.264 encoder at the end of each recording), which would move glibc's own
// threshold, and a process that runs for weeks would grow by the holes that every library's blocks
// then leave in glibc's per-thread heaps. A host that wants otherwise sets its own after this call.
VIDPACK_EXPORT void Initialize();
// Call after the last component has gone.
VIDPACK_EXPORT void Finalize();

// Initialize now, Finalize when it goes.
class VIDPACK_EXPORT TPackage {
 public:
  TPackage() { Initialize(); }
  ~TPackage() { Finalize(); }
  TPackage(const TPackage&) = delete;
  TPackage& operator=(const TPackage&) = delete;
};

}  // namespace vidpack
