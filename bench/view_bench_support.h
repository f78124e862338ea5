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

inline constexpr platform::ui::RGBA kBackground{1, 1, 1, 1};

// Draws over what the bitmap holds.
inline void drawOver(platform::ui::ViewHost& host, platform::ui::Bitmap& bitmap) {
  host.updateIfNeeded();
  platform::ui::GraphicsContext ctx(bitmap);
  host.draw(ctx);
  benchmark::DoNotOptimize(bitmap.surface());
}

inline void draw(platform::ui::ViewHost& host, platform::ui::Bitmap& bitmap) {
  bitmap.fill(kBackground);
  drawOver(host, bitmap);
}

// A later frame of a window: its backing store starts again as the background, which the context fills
// in its first pass but where the drawing replaces it whole, as a window's frame does.
inline void drawFrame(platform::ui::ViewHost& host, platform::ui::Bitmap& bitmap) {
  host.updateIfNeeded();
  platform::ui::GraphicsContext ctx(bitmap, platform::ui::Appearance::aqua, kBackground);
  host.draw(ctx);
  benchmark::DoNotOptimize(bitmap.surface());
}

// A window's first frame: its backing store is made in the background colour, in the one pass that
// clears its memory, and drawn.
inline void drawFirstFrame(platform::ui::ViewHost& host) {
  host.updateIfNeeded();
  platform::ui::Bitmap bitmap(host.size(), 2, kBackground);
  drawOver(host, bitmap);
}

}  // namespace quillmere::bench
