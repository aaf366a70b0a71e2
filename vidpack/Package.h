// The library starts no thread and no timer until the host says so.
#pragma once

#include <vidpack/platform/Export.h>

namespace vidpack {

// Call on the main thread, after the Qt application object is made and before any component is.
// Calls nest: the last Finalize shuts the library down, and Initialize may then start it again.
// The library leaves the allocator's settings to the host. Its frames, its decoders' pictures and
// its read blocks have pages of their own (foundation/MZVPixelBuffer.h); what the codecs that it
// loads keep in the allocator follows glibc's own rules, which docs/architecture.md describes.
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
