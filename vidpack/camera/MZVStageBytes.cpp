#include <vidpack/camera/internal/MZVStageBytes.h>
#include <vidpack/platform/System.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace vidpack {
namespace {

constexpr size_t kMappedFrom = 128 << 10;

uint8_t* Allocate(size_t bytes) {
  return static_cast<uint8_t*>(bytes >= kMappedFrom ? MapPages(bytes) : ::operator new(bytes));
}

void Free(uint8_t* block, size_t bytes) {
  if (!block) return;
  if (bytes >= kMappedFrom) {
    UnmapPages(block, bytes);
  } else {
    ::operator delete(block);
  }
}

}  // namespace

TStageBytes& TStageBytes::operator=(TStageBytes&& other) noexcept {
  TStageBytes taken(std::move(other));
  swap(taken);
  return *this;
}

void TStageBytes::swap(TStageBytes& other) noexcept {
  std::swap(FData, other.FData);
  std::swap(FSize, other.FSize);
  std::swap(FCapacity, other.FCapacity);
}

void TStageBytes::shrink_to_fit() {
  if (FCapacity > FSize) Reallocate(FSize);
}

void TStageBytes::Append(TByteView bytes) {
  if (bytes.empty()) return;
  if (FSize + bytes.size() > FCapacity) Reallocate(std::max(FSize + bytes.size(), 2 * FCapacity));
  std::memcpy(FData + FSize, bytes.data(), bytes.size());
  FSize += bytes.size();
}

void TStageBytes::Assign(TByteView bytes) {
  clear();
  Append(bytes);
}

void TStageBytes::DropFront(size_t count) {
  count = std::min(count, FSize);
  if (count == 0) return;
  if (count < FSize) std::memmove(FData, FData + count, FSize - count);
  FSize -= count;
}

void TStageBytes::Reallocate(size_t capacity) {
  uint8_t* const data = capacity == 0 ? nullptr : Allocate(capacity);
  if (FSize > 0) std::memcpy(data, FData, FSize);
  Free(FData, FCapacity);
  FData = data;
  FCapacity = capacity;
}

void TStageBytes::Release() {
  Free(FData, FCapacity);
  FData = nullptr;
  FSize = FCapacity = 0;
}

}  // namespace vidpack
