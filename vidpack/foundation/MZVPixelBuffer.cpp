#include <vidpack/foundation/MZVPixelBuffer.h>
#include <vidpack/platform/Errors.h>
#include <vidpack/platform/System.h>
#include <vidpack/platform/ThreadSafety.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <utility>
#include <vector>

namespace vidpack {

// Stands just before the pixels, unless they are lent.
struct alignas(64) TPixelBlock {
  std::atomic<int> Holders;
  size_t Count;
  void (*Release)(void*) = nullptr;  // of lent pixels
  void* Context = nullptr;

  size_t Bytes() const { return Count * sizeof(uint32_t); }
};

namespace {

using TBlock = TPixelBlock;

constexpr size_t kAlignment = 64;
constexpr size_t kMostPooledBlocks = 48;
constexpr size_t kMostPooledBytes = 128 << 20;
// From this size a block has pages of its own. Frames of many sizes, made on one thread and freed
// on another, would otherwise lie in the allocator's per-thread heaps, which keep the holes that
// they leave; and freeing a mapped block of the allocator's raises its threshold, which sends the
// host's own large blocks into those heaps too.
constexpr size_t kMappedFrom = 64 << 10;

static_assert(alignof(TBlock) == kAlignment && sizeof(TBlock) == kAlignment);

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
  FBlock = Pool().Take(count);
  FBlock->Holders = 1;
  FPixels = {reinterpret_cast<uint32_t*>(FBlock + 1), count};
}

TPixelBuffer TPixelBuffer::Lend(std::span<uint32_t> pixels, void (*release)(void*), void* context) {
  Assert(reinterpret_cast<uintptr_t>(pixels.data()) % kAlignment == 0);
  TPixelBuffer lent;
  lent.FBlock = new TBlock{1, pixels.size(), release, context};
  lent.FPixels = pixels;
  return lent;
}

TPixelBuffer::TPixelBuffer(const TPixelBuffer& other) noexcept
    : FBlock(other.FBlock), FPixels(other.FPixels) {
  if (FBlock) ++FBlock->Holders;
}

TPixelBuffer::TPixelBuffer(TPixelBuffer&& other) noexcept
    : FBlock(std::exchange(other.FBlock, nullptr)), FPixels(std::exchange(other.FPixels, {})) {}

TPixelBuffer& TPixelBuffer::operator=(TPixelBuffer other) noexcept {
  std::swap(FBlock, other.FBlock);
  std::swap(FPixels, other.FPixels);
  return *this;
}

TPixelBuffer::~TPixelBuffer() {
  if (!FBlock || --FBlock->Holders != 0) return;
  if (!FBlock->Release) {
    Pool().Give(FBlock);
    return;
  }
  FBlock->Release(FBlock->Context);
  delete FBlock;
}

bool TPixelBuffer::IsShared() const { return FBlock && (FBlock->Release || FBlock->Holders > 1); }

void ReleasePixelPool() { Pool().Clear(); }

size_t MappedPixelBytes() { return gMappedBytes; }

}  // namespace vidpack
