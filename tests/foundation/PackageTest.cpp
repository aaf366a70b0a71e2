#include <gtest/gtest.h>
#include <vidpack/Package.h>
#include <vidpack/foundation/MZVPixelBuffer.h>

#include <cstdlib>

#include <malloc.h>

namespace vidpack::test {
namespace {

// The sanitizers bring allocators of their own, which glibc's figures do not see.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kGlibcAllocates = false;
#else
constexpr bool kGlibcAllocates = true;
#endif

// What glibc has handed out, from its heaps and in blocks of their own pages.
size_t HeapInUse() {
  const struct mallinfo2 heap = mallinfo2();
  return heap.uordblks + heap.hblkhd;
}

// glibc maps a large block on its own and, once such a block is freed, raises its threshold to
// that size, so that the next block of the size comes from its heap. A host that has set the
// threshold itself keeps getting mapped blocks: the second one shows which of the two rules holds.
bool IsSecondLargeBlockMapped() {
  constexpr size_t kLarge = 4 << 20;
  bool mapped = false;
  for (int i = 0; i < 2; ++i) {
    const size_t before = mallinfo2().hblkhd;
    void* volatile block = std::malloc(kLarge);
    static_cast<char*>(block)[kLarge - 1] = 1;
    mapped = mallinfo2().hblkhd >= before + kLarge;
    std::free(block);
  }
  return mapped;
}

TEST(Package, LeavesTheAllocatorsThresholdWhereTheHostHasIt) {
  if (!kGlibcAllocates) GTEST_SKIP() << "glibc does not allocate under a sanitizer";
  Finalize();  // the test program's package, so that this is a first Initialize again
  Initialize();
  EXPECT_FALSE(IsSecondLargeBlockMapped());
}

TEST(Package, LargePixelBuffersLieOutsideTheAllocatorsHeaps) {
  if (!kGlibcAllocates) GTEST_SKIP() << "glibc does not allocate under a sanitizer";
  constexpr size_t kPixels = 1 << 20;  // 4 MB
  const size_t before = HeapInUse();
  {
    const TPixelBuffer first(kPixels), second(kPixels + 1);
    EXPECT_LT(HeapInUse(), before + kPixels);
  }
  ReleasePixelPool();
  const TPixelBuffer small(16);  // small ones still come from the allocator
  EXPECT_GT(HeapInUse(), before);
}

}  // namespace
}  // namespace vidpack::test
