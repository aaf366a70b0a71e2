#include <gtest/gtest.h>
#include <vidpack/foundation/MZVPixelBuffer.h>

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

TEST(PixelBuffer, LargeOnesLieOutsideTheAllocatorsHeaps) {
  if (!kGlibcAllocates) GTEST_SKIP() << "glibc does not allocate under a sanitizer";
  constexpr size_t kPixels = 1 << 20;  // 4 MB
  ReleasePixelPool();
  const size_t before = HeapInUse(), mappedBefore = MappedPixelBytes();
  {
    const TPixelBuffer first(kPixels), second(kPixels + 1);
    EXPECT_LT(HeapInUse(), before + kPixels);
    EXPECT_GE(MappedPixelBytes(), mappedBefore + 2 * kPixels * sizeof(uint32_t));
  }
  ReleasePixelPool();
  EXPECT_EQ(MappedPixelBytes(), mappedBefore);  // the pool gave them back
  const TPixelBuffer small(16);                 // small ones still come from the allocator
  EXPECT_GT(HeapInUse(), before);
}

}  // namespace
}  // namespace vidpack::test
