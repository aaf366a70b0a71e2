#include <gtest/gtest.h>
#include <vidpack/foundation/MZVBitmap.h>
#include <vidpack/foundation/MZVPixelBuffer.h>

#include <malloc.h>

#include <array>
#include <atomic>
#include <numeric>
#include <thread>
#include <utility>
#include <vector>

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

// What the pool keeps of blocks that many threads let go: the newest of each size, up to its
// bounds, for whichever thread asks next.
TEST(PixelBuffer, ThePoolTakesBlocksBackFromAnyThreadWithinItsBounds) {
  constexpr size_t kMB = 1 << 20;
  ReleasePixelPool();
  const size_t empty = MappedPixelBytes();
  uint8_t* first = nullptr;
  {
    TPooledBytes bytes(kMB);
    first = bytes.data();
    std::thread([held = std::move(bytes)] {}).join();  // let go on another thread
  }
  const size_t oneBlock = MappedPixelBytes() - empty;
  EXPECT_GE(oneBlock, kMB);
  EXPECT_EQ(TPooledBytes(kMB).data(), first) << "the pooled block is handed out again";
  EXPECT_NE(TPooledBytes(kMB + 4096).data(), first) << "only for its own size";

  const struct {
    size_t Bytes, Made, Kept;  // Kept: blocks that the pool may keep of those made
  } rows[] = {{kMB, 60, 48}, {4 * kMB, 40, 32}};
  for (const auto& row : rows) {
    ReleasePixelPool();
    {
      std::vector<TPooledBytes> held;
      for (size_t i = 0; i < row.Made; ++i) held.emplace_back(row.Bytes);
      std::vector<std::jthread> droppers;
      for (auto& bytes : held) droppers.emplace_back([dropped = std::move(bytes)] {});
    }
    const size_t kept = MappedPixelBytes() - empty;
    EXPECT_LE(kept, row.Kept * (row.Bytes + oneBlock - kMB)) << row.Bytes;
    EXPECT_GE(kept, row.Kept * row.Bytes) << row.Bytes;
  }
  ReleasePixelPool();
  EXPECT_EQ(MappedPixelBytes(), empty);
}

// A decoder's picture shown as a frame: read where it lies, never written, and given back once,
// when the last copy lets go on whatever thread that is.
TEST(PixelBuffer, LentPixelsAreReadInPlaceAndGivenBackOnceByTheLastCopy) {
  constexpr int kWidth = 4, kHeight = 2;
  alignas(64) std::array<uint32_t, kWidth * kHeight + 16> picture{};  // with 64 spare bytes
  std::iota(picture.begin(), picture.end(), 1u);
  std::atomic<int> released = 0;
  TZVMBitmap frame;
  frame.Adopt(kWidth, kHeight,
              TPixelBuffer::Lend(
                  {picture.data(), kWidth * kHeight},
                  [](void* count) { ++*static_cast<std::atomic<int>*>(count); }, &released));
  EXPECT_EQ(frame.ConstData().data(), picture.data());
  EXPECT_EQ(std::as_const(frame).ScanLine(1)[2], 7u);
  TZVMBitmap copy = frame;
  frame.Data()[0] = 0;  // takes a copy of its own first
  EXPECT_EQ(picture[0], 1u);
  EXPECT_EQ(frame.ConstData()[1], 2u);
  EXPECT_EQ(released, 0) << "the copy still shows it";
  copy.Overwrite(kWidth, kHeight)[0] = 0;
  EXPECT_EQ(picture[0], 1u);
  EXPECT_EQ(released, 1);

  TZVMBitmap lent;
  lent.Adopt(kWidth, kHeight,
             TPixelBuffer::Lend(
                 {picture.data(), kWidth * kHeight},
                 [](void* count) { ++*static_cast<std::atomic<int>*>(count); }, &released));
  std::thread([held = std::move(lent)] {}).join();
  EXPECT_EQ(released, 2);
}

}  // namespace
}  // namespace vidpack::test
