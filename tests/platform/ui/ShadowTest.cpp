// Shadows: a view's shadow radius is twice the Gaussian's deviation, as the graphics context's blur
// radius is; and like drawings share one finished mask, found by their pixels, within the cache's bound.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>

#include "platform/runloop/VirtualMainLoop.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ShadowMaskCache.h"
#include "platform/ui/ViewHarness.h"
#include "platform/ui/Views.h"

namespace quillmere::platform::ui {
namespace {

// The alpha a Gaussian of deviation `sigma` casts at `distance` outside a long straight edge.
double edgeProfile(double distance, double sigma) { return 0.5 * std::erfc(distance / (sigma * std::sqrt(2.0))); }

TEST(ShadowTest, AViewsRadiusIsTwiceTheDeviation) {
  VirtualMainLoop loop;
  // A wide black bar with an opaque black shadow of radius 8: deviation 4 points.
  const View bar = ColorView(Color::black()).frame(200, 40).shadow(Color::black(), 8).padding(30);
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    ViewHarness h(loop, bar, HarnessOptions(std::nullopt, scale, false));
    const Bitmap b = h.render();
    // Below the bar's middle: the three box passes stay within a few hundredths of the Gaussian.
    for (double d : {2.0, 4.0, 6.0, 8.0}) {
      SCOPED_TRACE(d);
      EXPECT_NEAR(b.colorAt({130, 70 + d}).alpha, edgeProfile(d, 4), 0.04);
    }
    // Twice as soft (deviation 8) would still cast a quarter at 6 points.
    EXPECT_LT(b.colorAt({130, 76}).alpha, 0.1);
  }
}

TEST(ShadowTest, LikeDrawingsShareOneMaskAndTheCacheKeepsItsBound) {
  ShadowMaskCache& cache = ShadowMaskCache::current();
  cache.removeAll();
  Bitmap b(Size{300, 100}, 1);
  GraphicsContext ctx(b);
  ctx.setShadow({0, 4}, 8, RGBA{0, 0, 0, 1});
  ctx.fill(Rect{20, 20, 40, 40}, RGBA{1, 1, 1, 1});
  ctx.fill(Rect{120, 20, 40, 40}, RGBA{1, 1, 1, 1});
  EXPECT_EQ(cache.count(), 1u);
  // The second square's shadow is the first one's, moved.
  for (int y = 55; y < 80; y += 3) EXPECT_EQ(b.pixel(40, y), b.pixel(140, y)) << y;
  // Another shape, or the same one with another blur, is a mask of its own.
  ctx.fill(Rect{220, 20, 40, 30}, RGBA{1, 1, 1, 1});
  ctx.setShadow({0, 4}, 4, RGBA{0, 0, 0, 1});
  ctx.fill(Rect{220, 20, 40, 40}, RGBA{1, 1, 1, 1});
  EXPECT_EQ(cache.count(), 3u);

  // A small bound keeps the most recently used masks only.
  ShadowMaskCache small(2 * 2 * 32 * 32);  // two 32 x 32 masks, source and finished
  cairo_surface_t* masks[3];
  int finished = 0;
  auto finish = [&](cairo_surface_t* source) {
    ++finished;
    return cairo_surface_reference(source);
  };
  for (int i = 0; i < 3; ++i) {
    masks[i] = cairo_image_surface_create(CAIRO_FORMAT_A8, 32, 32);
    cairo_t* cr = cairo_create(masks[i]);
    cairo_rectangle(cr, i, i, 10, 10);
    cairo_fill(cr);
    cairo_destroy(cr);
  }
  small.mask({masks[0], 2, 1, 32, 32}, finish);
  small.mask({masks[1], 2, 1, 32, 32}, finish);
  small.mask({masks[0], 2, 1, 32, 32}, finish);  // a hit: the first mask is now the newer
  small.mask({masks[2], 2, 1, 32, 32}, finish);  // the second one leaves
  EXPECT_EQ(finished, 3);
  EXPECT_EQ(small.count(), 2u);
  EXPECT_LE(small.bytes(), 2u * 2 * 32 * 32);
  small.mask({masks[0], 2, 1, 32, 32}, finish);
  EXPECT_EQ(finished, 3);
  small.mask({masks[1], 2, 1, 32, 32}, finish);
  EXPECT_EQ(finished, 4);
  for (auto* m : masks) cairo_surface_destroy(m);
}

}  // namespace
}  // namespace quillmere::platform::ui
