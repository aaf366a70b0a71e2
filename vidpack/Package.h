// The library starts no thread and no timer until the host says so.
#pragma once

#include <vidpack/platform/Export.h>

namespace vidpack {

// Call on the main thread, after the Qt application object is made and before any component is.
// Calls nest: the last Finalize shuts the library down, and Initialize may then start it again.
// The first call also fixes glibc's mmap threshold at 128 KB (see mallopt), so that frame-sized
// blocks go back to the system when freed and a process that runs for weeks does not grow by the
// holes they leave; a host that wants otherwise sets its own after this call.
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
