// Shadows: a view's shadow radius is twice the Gaussian's deviation, as the graphics context's blur
// radius is; like drawings share one finished mask, found by their pixels, within the cache's bound; and a
// reused layer casts the shadow a fresh drawing casts, wherever it lies on the pixel grid.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <thread>

#include "platform/runloop/VirtualMainLoop.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/KeptLayerCache.h"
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

// A card with a wide offset shadow, as the palette's cards are, whose drawing follows from its value.
struct ShadowedTile {
  double width{40};
  Color color{Color::white()};
  View body(BodyContext&) const { return ColorView(color).frame(width, 30).shadow(Color::black(), 12, 0, 4); }
  friend bool operator==(const ShadowedTile&, const ShadowedTile&) = default;
};

struct TilePlace {
  const char* name;
  ShadowedTile tile;
  double x, y;                  // the tile's offset on a 120 x 90 canvas
  enum class Clip { none, rectangle, rounded } clip{Clip::none};  // of the canvas' left 45 points
};

std::vector<unsigned char> tilePixels(VirtualMainLoop& loop, const TilePlace& place) {
  View tile = View(place.tile).reusingDrawing().offset(place.x, place.y);
  View canvas = ZStack({tile}).frame(120, 90, Alignment::topLeading());
  if (place.clip != TilePlace::Clip::none) {
    canvas = canvas.frame(45, 90, Alignment::topLeading());
    canvas = place.clip == TilePlace::Clip::rectangle ? canvas.clipped() : canvas.cornerRadius(9);
    canvas = canvas.frame(120, 90, Alignment::topLeading());
  }
  ViewHarness h(loop, canvas, HarnessOptions(Size{120, 90}, 2, false));
  const Bitmap b = h.render();
  cairo_surface_t* s = b.surface();
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  return std::vector<unsigned char>(data, data + static_cast<std::ptrdiff_t>(cairo_image_surface_get_stride(s)) *
                                                    cairo_image_surface_get_height(s));
}

TEST(ShadowTest, AReusedLayerCastsTheShadowOfAFreshDrawing) {
  const TilePlace places[] = {
      {"inside", {}, 20, 20, TilePlace::Clip::none},
      {"elsewhere on whole pixels", {}, 50, 40, TilePlace::Clip::none},
      {"half a pixel over", {}, 20.25, 20, TilePlace::Clip::none},
      {"cut by the left edge", {}, -14, 20, TilePlace::Clip::none},
      {"cut by the top edge, half a pixel over", {}, 20.25, -9, TilePlace::Clip::none},
      {"cut by the bottom and right edges", {}, 96, 72, TilePlace::Clip::none},
      {"a wider tile at the same place", {60, Color::white()}, 20, 20, TilePlace::Clip::none},
      {"another colour at the same place", {40, Color::sRGB(0.9, 0.2, 0.1, 0.8)}, 20, 20, TilePlace::Clip::none},
      {"cut by a clip on whole pixels", {}, 20, 20, TilePlace::Clip::rectangle},
      {"cut by a rounded clip", {}, 20, 20, TilePlace::Clip::rounded},
      {"inside once more", {}, 20, 20, TilePlace::Clip::none},
  };
  VirtualMainLoop loop;
  for (const TilePlace& place : places) {
    SCOPED_TRACE(place.name);
    std::vector<unsigned char> fresh;
    std::thread([&] {
      VirtualMainLoop own;
      fresh = tilePixels(own, place);
    }).join();
    // The first drawing here may keep the layer, the second composes what was kept.
    for (const char* round : {"first", "second"}) {
      SCOPED_TRACE(round);
      const std::vector<unsigned char> drawn = tilePixels(loop, place);
      ASSERT_EQ(drawn.size(), fresh.size());
      EXPECT_TRUE(std::memcmp(drawn.data(), fresh.data(), fresh.size()) == 0);
    }
  }
  // The tile and its shadows were kept.
  EXPECT_GT(KeptLayerCache::current().count(), 0u);
}

// A two-coloured layer with a shadow drawn straight on a context, under a clip on whole pixels.
std::vector<unsigned char> clippedLayerPixels(const Rect& clip) {
  Bitmap b(Size{120, 90}, 2);
  {
    GraphicsContext ctx(b);
    ctx.saveGState();
    ctx.clipToRect(clip);
    ctx.translateBy(20, 20);
    ctx.setShadow({0, 4}, 12, RGBA{0, 0, 0, 0.5});
    ctx.setLayerKey(GraphicsContext::LayerKey{std::make_shared<const int>(7), [](const void* a, const void* b) {
                                                return *static_cast<const int*>(a) == *static_cast<const int*>(b);
                                              }});
    if (ctx.beginReusableTransparencyLayer(Rect{-20, -20, 80, 70})) {
      ctx.fill(Rect{0, 0, 20, 30}, RGBA{1, 0, 0, 1});
      ctx.fill(Rect{20, 0, 20, 30}, RGBA{0, 0, 1, 1});
    }
    ctx.endTransparencyLayer();
    ctx.restoreGState();
  }
  cairo_surface_t* s = b.surface();
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  return std::vector<unsigned char>(data, data + static_cast<std::ptrdiff_t>(cairo_image_surface_get_stride(s)) *
                                                    cairo_image_surface_get_height(s));
}

TEST(ShadowTest, AKeptLayerIsNeverComposedUnderAnotherCut) {
  // The layer spans 0...80 points across. Cutting 10 points off its left or off its right leaves groups of
  // one size at one transform: only where the cut fell tells them apart.
  struct Case {
    const char* name;
    Rect clip;
  };
  const Case cases[] = {
      {"whole", {0, 0, 120, 90}},
      {"cut on the left", {10, 0, 110, 90}},
      {"cut on the right", {0, 0, 70, 90}},
      {"cut on the left again", {10, 0, 110, 90}},
      {"whole again", {0, 0, 120, 90}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> fresh;
    std::thread([&] { fresh = clippedLayerPixels(c.clip); }).join();
    const std::vector<unsigned char> drawn = clippedLayerPixels(c.clip);
    ASSERT_EQ(drawn.size(), fresh.size());
    EXPECT_TRUE(std::memcmp(drawn.data(), fresh.data(), fresh.size()) == 0);
  }
}

TEST(ShadowTest, AKeptLayerCountsItsShadowsWithinTheCachesBound) {
  auto surface = [](int w, int h) {
    return std::shared_ptr<cairo_surface_t>(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h), cairo_surface_destroy);
  };
  auto mask = [](int w, int h) {
    return std::shared_ptr<cairo_surface_t>(cairo_image_surface_create(CAIRO_FORMAT_A8, w, h), cairo_surface_destroy);
  };
  auto placement = [](int n) {
    LayerPlacement p;
    p.key = {std::make_shared<const int>(n),
             [](const void* a, const void* b) { return *static_cast<const int*>(a) == *static_cast<const int*>(b); }};
    p.width = p.height = 32;
    return p;
  };
  auto geometry = [](double x0) {
    CastShadowGeometry g;
    g.x0 = x0;
    g.width = g.height = g.fullWidth = g.fullHeight = 32;
    return g;
  };
  // Room for two 32 x 32 layers (4 KiB each) and two of their 32 x 32 masks.
  KeptLayerCache cache(2 * 4096 + 2 * 1024);
  const auto first = cache.keep(placement(1), surface(32, 32).get());
  const auto second = cache.keep(placement(2), surface(32, 32).get());
  ASSERT_TRUE(first && second);
  cache.rememberShadow(first, geometry(0), mask(32, 32));
  cache.rememberShadow(second, geometry(0), mask(32, 32));
  EXPECT_EQ(cache.bytes(), 2u * 4096 + 2 * 1024);
  EXPECT_TRUE(first->shadow(geometry(0)));
  EXPECT_FALSE(first->shadow(geometry(1))) << "another place on the grid is another mask";
  // One more mask: the least recently used layer leaves with its shadow.
  ASSERT_TRUE(cache.find(placement(1)));
  cache.rememberShadow(first, geometry(1), mask(32, 32));
  EXPECT_EQ(cache.count(), 1u);
  EXPECT_FALSE(cache.find(placement(2)));
  EXPECT_EQ(cache.bytes(), 4096u + 2 * 1024);
  // A layer keeps the masks of its last few places only.
  for (int i = 2; i < 10; ++i) cache.rememberShadow(first, geometry(i), mask(32, 32));
  EXPECT_EQ(cache.bytes(), 4096u + KeptLayer::kMaximumShadows * 1024);
  EXPECT_FALSE(first->shadow(geometry(1)));
  EXPECT_TRUE(first->shadow(geometry(9)));
  // A layer larger than the whole budget is not kept.
  EXPECT_FALSE(cache.keep(placement(3), surface(128, 128).get()));
}

}  // namespace
}  // namespace quillmere::platform::ui
