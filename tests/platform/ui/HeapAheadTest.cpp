// The heap grown ahead of a new surface: the allocations that follow on the main thread find their pages
// in (a second call while the first bring-in runs changes nothing).
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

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
  HeapAhead::grow();
  HeapAhead::grow();
  HeapAhead::finish();
  const long before = threadFaults();
  // A node tree's worth of small blocks and a small bitmap's, each written whole, as building and drawing
  // a surface writes them.
  constexpr std::size_t kBlock = 3000, kBlocks = 400;  // 1.2 MB
  void* blocks[kBlocks];
  for (void*& b : blocks) {
    b = std::malloc(kBlock);
    ASSERT_NE(b, nullptr);
    std::memset(b, 1, kBlock);
  }
  const long faults = threadFaults() - before;
  for (void* b : blocks) std::free(b);
  EXPECT_LT(faults, 30) << "of some 300 pages written";
}

}  // namespace
}  // namespace quillmere::platform::ui
