// The heap grown ahead of a new surface: the allocations that follow on the main thread find their pages
// in (a second call while the first bring-in runs changes nothing), and so does the main thread's stack.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/foundation/Sanitizers.h"
#include "platform/ui/HeapAhead.h"
#include "platform/ui/PixelMemoryPool.h"

namespace quillmere::platform::ui {
namespace {

long threadFaults() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return u.ru_minflt + u.ru_majflt;
}

TEST(HeapAhead, TheAllocationsThatFollowFindTheirPagesIn) {
#ifndef __GLIBC__
  GTEST_SKIP() << "the heap grown ahead is the GNU allocator's";
#endif
  if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer's allocator takes no block from a heap's top";
  PixelMemoryPool::tuneAllocator();
  // A window the settings' size.
  constexpr std::size_t kSurface = 2080u * 1280u * 4u;
  HeapAhead::grow(kSurface);
  HeapAhead::grow(kSurface);
  HeapAhead::finish();
  const long before = threadFaults();
  // A node tree's worth of small blocks and a small bitmap's, each written whole, as building and drawing
  // a surface writes them.
  constexpr std::size_t kBlock = 3000, kBlocks = 1800;  // 5.4 MB, as the largest first drawings take
  std::vector<void*> blocks(kBlocks);
  for (void*& b : blocks) {
    b = std::malloc(kBlock);
    ASSERT_NE(b, nullptr);
    std::memset(b, 1, kBlock);
  }
  const long faults = threadFaults() - before;
  for (void* b : blocks) std::free(b);
  EXPECT_LT(faults, 60) << "of some 1,300 pages written";
}

// The faults taken writing each page of `bytes` of stack below the caller's frame.
[[gnu::noinline]] long faultsWritingStackBelow(std::size_t bytes) {
  const long before = threadFaults();
  auto* below = static_cast<volatile unsigned char*>(__builtin_alloca(bytes));
  for (std::size_t at = bytes; at >= 4096; at -= 4096) below[at - 4096] = 1;
  return threadFaults() - before;
}

TEST(HeapAhead, TheMainThreadsStackComesInWithTheHeap) {
#ifndef __GLIBC__
  GTEST_SKIP() << "the heap grown ahead is the GNU allocator's";
#endif
  if (kAddressSanitizer) GTEST_SKIP() << "nothing is grown ahead under the sanitizer";
  HeapAhead::grow(HeapAhead::kBytesPerBlock);
  HeapAhead::finish();
  // A deep node tree's mounting, some 30 pages below where the surface came on screen.
  EXPECT_LT(faultsWritingStackBelow(128u << 10), 4) << "of 32 pages of stack written";
}

}  // namespace
}  // namespace quillmere::platform::ui
