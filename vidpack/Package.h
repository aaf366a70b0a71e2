// The library starts no thread and no timer until the host says so.
#pragma once

namespace vidpack {

// Call on the main thread, after the Qt application object is made and before any component is.
// Calls nest: the last Finalize shuts the library down, and Initialize may then start it again.
// The host's allocator keeps its settings: frame memory lies in pages of the library's own
// (foundation/MZVPixelBuffer.h), outside the allocator's heaps.
void Initialize();
// Call after the last component has gone.
void Finalize();

// Initialize now, Finalize when it goes.
class TPackage {
 public:
  TPackage() { Initialize(); }
  ~TPackage() { Finalize(); }
  TPackage(const TPackage&) = delete;
  TPackage& operator=(const TPackage&) = delete;
};

}  // namespace vidpack
