// The bytes that wait between the stages of a camera. A camera that falls behind, or sends a large
// picture, makes them grow to megabytes for a while. Blocks that large have pages of their own from
// the system and go back to it when freed: from the allocator, freeing one would raise its mapping
// threshold, and every later block of that size would stay in the heap of the thread that freed it.
#pragma once

#include <vidpack/platform/Bytes.h>
#include <vidpack/platform/Export.h>

namespace vidpack {

// Moves, never copies. The names that ranges and spans look for are theirs.
class VIDPACK_INTERNAL TStageBytes {
 public:
  TStageBytes() = default;
  explicit TStageBytes(TByteView bytes) { Append(bytes); }
  TStageBytes(TStageBytes&& other) noexcept { swap(other); }
  TStageBytes& operator=(TStageBytes&& other) noexcept;
  ~TStageBytes() { Release(); }

  operator TByteView() const { return {FData, FSize}; }  // NOLINT(google-explicit-constructor)
  uint8_t* data() const { return FData; }
  size_t size() const { return FSize; }
  uint8_t* begin() const { return FData; }
  uint8_t* end() const { return FData + FSize; }
  uint8_t& operator[](size_t index) const { return FData[index]; }
  bool empty() const { return FSize == 0; }
  size_t capacity() const { return FCapacity; }

  void clear() { FSize = 0; }
  void swap(TStageBytes& other) noexcept;
  void shrink_to_fit();
  void Append(TByteView bytes);
  void Assign(TByteView bytes);
  void DropFront(size_t count);

 private:
  void Reallocate(size_t capacity);
  void Release();

  uint8_t* FData = nullptr;
  size_t FSize = 0;
  size_t FCapacity = 0;
};

}  // namespace vidpack
