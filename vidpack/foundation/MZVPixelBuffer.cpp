#include <vidpack/foundation/MZVPixelBuffer.h>
#include <vidpack/platform/System.h>
#include <vidpack/platform/ThreadSafety.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <utility>
#include <vector>

namespace vidpack {
namespace {

constexpr size_t kAlignment = 64;
constexpr size_t kMostPooledBlocks = 48;
constexpr size_t kMostPooledBytes = 128 << 20;
// From this size a block has pages of its own. Frames of many sizes, made on one thread and freed
// on another, would otherwise lie in the allocator's per-thread heaps, which keep the holes that
// they leave; and freeing a mapped block of the allocator's raises its threshold, which sends the
// host's own large blocks into those heaps too.
constexpr size_t kMappedFrom = 64 << 10;

// Stands just before the pixels.
struct alignas(kAlignment) TBlock {
  std::atomic<int> Holders;
  size_t Count;

  size_t Bytes() const { return Count * sizeof(uint32_t); }
};

std::atomic<size_t> gMappedBytes = 0;

size_t BlockBytes(size_t count) { return sizeof(TBlock) + count * sizeof(uint32_t) + kAlignment; }

TBlock* NewBlock(size_t count) {
  const size_t bytes = BlockBytes(count);
  if (bytes < kMappedFrom) {
    return new (operator new (bytes, std::align_val_t{kAlignment})) TBlock{0, count};
  }
  void* pages = MapPages(bytes);
  gMappedBytes += bytes;
  return new (pages) TBlock{0, count};
}

void DeleteBlock(TBlock* block) {
  const size_t bytes = BlockBytes(block->Count);
  block->~TBlock();
  if (bytes < kMappedFrom) {
    operator delete (block, std::align_val_t{kAlignment});
  } else {
    UnmapPages(block, bytes);
    gMappedBytes -= bytes;
  }
}

TBlock* BlockOf(std::span<uint32_t> pixels) { return reinterpret_cast<TBlock*>(pixels.data()) - 1; }

class TPool {
 public:
  TPool() { FBlocks.reserve(kMostPooledBlocks + 1); }

  TBlock* Take(size_t count) {
    {
      // The newest block of that size: it is the likeliest to be in the cache.
      const TLockGuard lock(FMutex);
      const auto found = std::ranges::find(FBlocks.rbegin(), FBlocks.rend(), count, &TBlock::Count);
      if (found != FBlocks.rend()) {
        TBlock* block = *found;
        FBlocks.erase(std::next(found).base());
        FBytes -= block->Bytes();
        return block;
      }
    }
    return NewBlock(count);
  }

  void Give(TBlock* block) {
    const TLockGuard lock(FMutex);
    FBlocks.push_back(block);
    FBytes += block->Bytes();
    while (FBlocks.size() > kMostPooledBlocks || FBytes > kMostPooledBytes) FreeOldest();
  }

  void Clear() {
    const TLockGuard lock(FMutex);
    while (!FBlocks.empty()) FreeOldest();
  }

 private:
  void FreeOldest() VIDPACK_REQUIRES(FMutex) {
    FBytes -= FBlocks.front()->Bytes();
    DeleteBlock(FBlocks.front());
    FBlocks.erase(FBlocks.begin());
  }

  TMutex FMutex;
  std::vector<TBlock*> FBlocks VIDPACK_GUARDED_BY(FMutex);
  size_t FBytes VIDPACK_GUARDED_BY(FMutex) = 0;
};

TPool& Pool() {
  static TPool& pool = *new TPool;
  return pool;
}

}  // namespace

TPixelBuffer::TPixelBuffer(size_t count) {
  if (count == 0) return;
  TBlock* block = Pool().Take(count);
  block->Holders = 1;
  FPixels = {reinterpret_cast<uint32_t*>(block + 1), count};
}

TPixelBuffer::TPixelBuffer(const TPixelBuffer& other) noexcept : FPixels(other.FPixels) {
  if (!FPixels.empty()) ++BlockOf(FPixels)->Holders;
}

TPixelBuffer::TPixelBuffer(TPixelBuffer&& other) noexcept
    : FPixels(std::exchange(other.FPixels, {})) {}

TPixelBuffer& TPixelBuffer::operator=(TPixelBuffer other) noexcept {
  std::swap(FPixels, other.FPixels);
  return *this;
}

TPixelBuffer::~TPixelBuffer() {
  if (!FPixels.empty() && --BlockOf(FPixels)->Holders == 0) Pool().Give(BlockOf(FPixels));
}

bool TPixelBuffer::IsShared() const { return !FPixels.empty() && BlockOf(FPixels)->Holders > 1; }

void ReleasePixelPool() { Pool().Clear(); }

size_t MappedPixelBytes() { return gMappedBytes; }

}  // namespace vidpack
