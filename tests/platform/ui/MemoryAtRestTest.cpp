// What drawing keeps goes back once the program has rested after a surface let its memory go.
#include <gtest/gtest.h>

#include <cairo.h>

#include "platform/Platform.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/ui/MemoryAtRest.h"
#include "platform/ui/PixelMemoryPool.h"

namespace quillmere::platform::ui {
namespace {

TEST(MemoryAtRest, ThePoolsBuffersGoBackOnceTheProgramHasRestedAfterTheLastLetGo) {
  VirtualMainLoop loop;
  Platform record;
  record.mainLoop = &loop;
  ScopedPlatform installed{record};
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

}  // namespace
}  // namespace quillmere::platform::ui
