// What the view benchmarks share: a host on the benchmark's loop drawing at scale 2, and one frame of it
// brought up to date and drawn into a bitmap.
#pragma once

#include <benchmark/benchmark.h>

#include "platform/runloop/VirtualMainLoop.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ViewHost.h"

namespace quillmere::bench {

inline platform::ui::ViewHostOptions hostOptions(platform::VirtualMainLoop& loop) {
  platform::ui::ViewHostOptions options;
  options.loop = &loop;
  options.environment = options.environment.setting(platform::ui::env::displayScale, 2.0);
  return options;
}

inline void draw(platform::ui::ViewHost& host, platform::ui::Bitmap& bitmap) {
  host.updateIfNeeded();
  bitmap.fill(platform::ui::RGBA{1, 1, 1, 1});
  platform::ui::GraphicsContext ctx(bitmap);
  host.draw(ctx);
  benchmark::DoNotOptimize(bitmap.surface());
}

}  // namespace quillmere::bench
