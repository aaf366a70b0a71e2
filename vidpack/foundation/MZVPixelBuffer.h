// A 1080p frame is 8 MB and is handed on many times a second. Its memory is therefore shared by
// all who hold the frame, and goes back to a pool, not to the system, when the last lets go.
#pragma once

#include <vidpack/platform/Export.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace vidpack {

struct TPixelBlock;

// Starts on a 64-byte boundary and has 64 spare bytes at its end, for SIMD code that overshoots.
// Copies may live on different threads.
class VIDPACK_EXPORT TPixelBuffer {
 public:
  TPixelBuffer() = default;
  // The pixels are whatever the memory held before.
  explicit TPixelBuffer(size_t count);
  TPixelBuffer(const TPixelBuffer& other) noexcept;
  TPixelBuffer(TPixelBuffer&& other) noexcept;
  TPixelBuffer& operator=(TPixelBuffer other) noexcept;
  ~TPixelBuffer();

  // Pixels that belong to someone else, such as a decoder's picture, lent until the last copy lets
  // go: then `release(context)` runs, on that copy's thread. They must be laid out as the pool's
  // are (64-byte start, 64 spare bytes). Lent pixels are never written: IsShared is always true, so
  // a writer takes a copy of its own first.
  static TPixelBuffer Lend(std::span<uint32_t> pixels, void (*release)(void* context),
                           void* context);

  // Write to them only while the buffer is not shared.
  std::span<uint32_t> Pixels() const { return FPixels; }
  bool IsShared() const;

 private:
  TPixelBlock* FBlock = nullptr;
  std::span<uint32_t> FPixels;
};

// A byte buffer in the same pages and pool, for one that a thread reads into for as long as it
// runs (a socket's read block). Made anew with each connection and dropped when it ends, such a
// buffer would otherwise come from the heap of whichever thread ran it, and stay there. Not shared.
class VIDPACK_EXPORT TPooledBytes {
 public:
  explicit TPooledBytes(size_t size)
      : FBlock((size + sizeof(uint32_t) - 1) / sizeof(uint32_t)), FSize(size) {}
  TPooledBytes(TPooledBytes&&) noexcept = default;
  TPooledBytes& operator=(TPooledBytes&&) noexcept = default;

  uint8_t* data() const { return reinterpret_cast<uint8_t*>(FBlock.Pixels().data()); }
  size_t size() const { return FSize; }

 private:
  TPixelBuffer FBlock;
  size_t FSize;
};

// Gives the pooled memory back to the system.
VIDPACK_EXPORT void ReleasePixelPool();
// What the buffers that have pages of their own hold, in use and pooled: memory that the
// allocator's figures leave out.
VIDPACK_EXPORT size_t MappedPixelBytes();

}  // namespace vidpack
