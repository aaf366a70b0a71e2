// The library starts no thread and no timer until the host says so.
#pragma once

#include <vidpack/platform/Export.h>

namespace vidpack {

// Call on the main thread, after the Qt application object is made and before any component is.
// Calls nest: the last Finalize shuts the library down, and Initialize may then start it again.
// The library leaves the allocator's settings to the host: the frames, pictures and buffers that
// it hands between threads have pages of their own or come from its own pools, so they leave no
// holes in glibc's per-thread heaps whatever threshold glibc has found or the host has set.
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
