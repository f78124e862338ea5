// Pages brought in on threads of their own: each way leaves the memory as it should be (fresh memory
// zero, memory that holds something as it was) with every page in once finished, and memory let go
// before its bring-in is left alone rather than written.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/ui/PagesComingIn.h"

namespace quillmere::platform::ui {
namespace {

std::size_t pagesIn(unsigned char* at, std::size_t bytes) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> in((bytes + page - 1) / page);
  if (mincore(at, bytes, in.data()) != 0) return 0;
  std::size_t count = 0;
  for (unsigned char p : in) count += p & 1;
  return count;
}

TEST(PagesComingIn, EachWayLeavesTheMemoryAsItWasWithEveryPageIn) {
  using Way = PagesComingIn::Way;
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), bytes = 3u << 20;
  for (const Way way : {Way::writeZero, Way::populateOrRewrite, Way::populate}) {
    SCOPED_TRACE(static_cast<int>(way));
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    auto* at = static_cast<unsigned char*>(mapped);
    // Memory that holds something on its first page (fresh memory holds nothing).
    if (way != Way::writeZero) std::memset(at, 7, page);
    {
      PagesComingIn coming(at, bytes, way, 2, 256u << 10);
      coming.finish();
      EXPECT_TRUE(coming.done());
    }
    EXPECT_EQ(pagesIn(at, bytes), bytes / page);
    EXPECT_EQ(at[0], way == Way::writeZero ? 0 : 7);
    EXPECT_EQ(at[page + 5], 0);
    munmap(mapped, bytes);
  }
}

TEST(PagesComingIn, MemoryLetGoBeforeItsBringInIsLeftAlone) {
  const std::size_t bytes = 1u << 20;
  void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  munmap(mapped, bytes);
  // The heap's top trimmed away under its bring-in: nothing is written there.
  PagesComingIn coming(mapped, bytes, PagesComingIn::Way::populate, 1, 64u << 10);
  coming.finish();
  EXPECT_TRUE(coming.done());
}

}  // namespace
}  // namespace quillmere::platform::ui
