// What drawing keeps goes back once the program has rested after a surface let its memory go (memory
// brought in for a bitmap never drawn counts as let go, and so does a window that goes); of the
// allocator's free memory below the heap's top, a bounded amount stays in for the next drawing.
#include <gtest/gtest.h>

#include <cairo.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/Platform.h"
#include "platform/foundation/Sanitizers.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/ui/MemoryAtRest.h"
#include "platform/ui/PixelMemoryPool.h"
#include "platform/ui/Window.h"

namespace quillmere::platform::ui {
namespace {

// A program's main loop on the virtual clock, installed for the rest to be counted on.
struct ProgramLoop {
  VirtualMainLoop loop;
  Platform record = [this] {
    Platform p;
    p.mainLoop = &loop;
    return p;
  }();
  ScopedPlatform installed{record};
};

// Memory brought in for a bitmap about to be drawn that none takes (a window shown and never drawn)
// counts as let go: it goes back at rest like a released bitmap's.
TEST(MemoryAtRest, MemoryBroughtInForABitmapNeverDrawnGoesBackAtRest) {
  ProgramLoop program;
  VirtualMainLoop& loop = program.loop;
  PixelMemoryPool& pool = PixelMemoryPool::shared();
  pool.removeAll();
  loop.advance(seconds(MemoryAtRest::kRest * 2));
  ASSERT_FALSE(MemoryAtRest::waiting());
  ASSERT_TRUE(pool.prepare(2080, 1280));
  EXPECT_EQ(pool.count(), 1u);
  EXPECT_TRUE(MemoryAtRest::waiting());
  loop.advance(seconds(MemoryAtRest::kRest + 0.01));
  EXPECT_EQ(pool.count(), 0u) << "given back at rest";
}

TEST(MemoryAtRest, ThePoolsBuffersGoBackOnceTheProgramHasRestedAfterTheLastLetGo) {
  ProgramLoop program;
  VirtualMainLoop& loop = program.loop;
  PixelMemoryPool& pool = PixelMemoryPool::shared();
  pool.removeAll();
  const auto drawAndLetGo = [&] { cairo_surface_destroy(pool.makeARGBSurface(1000, 1000)); };
  drawAndLetGo();
  EXPECT_EQ(pool.count(), 1u);
  EXPECT_TRUE(MemoryAtRest::waiting());
  loop.advance(seconds(MemoryAtRest::kRest * 0.75));
  // Drawing again before the rest is over counts it again from the new let-go.
  drawAndLetGo();
  loop.advance(seconds(MemoryAtRest::kRest * 0.75));
  EXPECT_EQ(pool.count(), 1u) << "kept while the program draws";
  loop.advance(seconds(MemoryAtRest::kRest * 0.25 + 0.01));
  EXPECT_EQ(pool.count(), 0u) << "given back at rest";
  EXPECT_FALSE(MemoryAtRest::waiting());
  // The next drawing takes fresh memory, and the rest is counted again.
  drawAndLetGo();
  EXPECT_EQ(pool.count(), 1u);
  EXPECT_TRUE(MemoryAtRest::waiting());
  loop.advance(seconds(MemoryAtRest::kRest));
  EXPECT_EQ(pool.count(), 0u);
}

// A cache that keeps bitmaps on the pool's memory (kept layers, shadow masks) lets them go at rest: their
// memory goes back with that rest, not a rest later, and leaves no second rest to count.
TEST(MemoryAtRest, MemoryACacheLetsGoAtRestGoesBackWithThatRest) {
  ProgramLoop program;
  VirtualMainLoop& loop = program.loop;
  PixelMemoryPool& pool = PixelMemoryPool::shared();
  pool.removeAll();
  static cairo_surface_t* kept = nullptr;
  MemoryAtRest::add("a cache of pooled bitmaps", [] {
    if (kept) cairo_surface_destroy(std::exchange(kept, nullptr));
  });
  kept = pool.makeARGBSurface(1000, 1000);
  cairo_surface_destroy(pool.makeARGBSurface(800, 800));
  ASSERT_EQ(pool.count(), 1u);
  loop.advance(seconds(MemoryAtRest::kRest + 0.01));
  EXPECT_EQ(kept, nullptr);
  EXPECT_EQ(pool.count(), 0u) << "the cache's bitmap given back with the rest";
  EXPECT_FALSE(MemoryAtRest::waiting());
}

// A window kept past its close and let go at the rest's end (its content's nodes and drawings freed
// then): a rest follows it, which gives that memory back.
TEST(MemoryAtRest, AWindowThatGoesIsFollowedByARest) {
  ProgramLoop program;
  auto window = std::make_unique<Window>(Rect{0, 0, 200, 100}, kTitled);
  program.loop.advance(seconds(MemoryAtRest::kRest * 2));
  ASSERT_FALSE(MemoryAtRest::waiting());
  window.reset();
  EXPECT_TRUE(MemoryAtRest::waiting());
  program.loop.advance(seconds(MemoryAtRest::kRest + 0.01));
  EXPECT_FALSE(MemoryAtRest::waiting());
}

bool inMemory(const void* at) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  unsigned char in = 0;
  return mincore(reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(at) / page * page), page, &in) == 0 && (in & 1) != 0;
}

// The small blocks a drawing frees lie below the heap's top, where the next drawing takes them again: at
// rest they stay in while they are few, and go back to the kernel once they are more than the bound.
TEST(MemoryAtRest, TheHeapsFreeBlocksStayInUpToTheBoundAndGoBackBeyond) {
#ifndef __GLIBC__
  GTEST_SKIP() << "the allocator's own";
#endif
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer's allocator holds freed blocks itself";
  const struct {
    const char* name;
    std::size_t bytes;
    bool stay;
  } cases[] = {{"a drawing's small blocks", 1u << 20, true}, {"more than the bound", MemoryAtRest::kFreeKept + (4u << 20), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramLoop program;
    constexpr std::size_t kBlock = 48u << 10;
    std::vector<void*> blocks;
    for (std::size_t made = 0; made < c.bytes; made += kBlock) {
      blocks.push_back(std::malloc(kBlock));
      std::memset(blocks.back(), 1, kBlock);
    }
    // Held above them, so that what they free is not the heap's top.
    void* above = std::malloc(kBlock);
    std::memset(above, 1, kBlock);
    const auto* middle = static_cast<const unsigned char*>(blocks[blocks.size() / 2]) + kBlock / 2;
    for (void* block : blocks) std::free(block);
    ASSERT_TRUE(inMemory(middle));
    MemoryAtRest::memoryLetGo();
    program.loop.advance(seconds(MemoryAtRest::kRest + 0.01));
    EXPECT_EQ(inMemory(middle), c.stay);
    std::free(above);
  }
}

}  // namespace
}  // namespace quillmere::platform::ui
