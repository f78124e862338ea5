// Shadows: a view's shadow radius is twice the Gaussian's deviation, as the graphics context's blur
// radius is; like drawings share one finished mask, found by their pixels, within the cache's bound; a
// reused layer casts the shadow a fresh drawing casts, wherever it lies on the pixel grid, and is composed
// with it into one picture only for that shadow; kept drawing follows animations inside the view and
// places read below it, and layers drawn once leave the cache before layers drawn again.
#include <gtest/gtest.h>

#include <cairo.h>

#include <array>
#include <cmath>
#include <cstring>
#include <thread>

#include "platform/runloop/VirtualMainLoop.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/KeptLayerCache.h"
#include "platform/ui/ShadowMaskCache.h"
#include "platform/ui/ViewHarness.h"
#include "platform/ui/Views.h"
#include "tests/support/BitmapBytes.h"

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
  return quillmere::testing::bitmapBytes(h.render());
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
    // The first drawing here may keep the layer, the second composes what was kept over the shadow it cast
    // into one picture, the third paints that picture.
    for (const char* round : {"first", "second", "third"}) {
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
std::vector<unsigned char> clippedLayerPixels(const Rect& clip, RGBA shadow = RGBA{0, 0, 0, 0.5}) {
  Bitmap b(Size{120, 90}, 2);
  {
    GraphicsContext ctx(b);
    ctx.saveGState();
    ctx.clipToRect(clip);
    ctx.translateBy(20, 20);
    ctx.setShadow({0, 4}, 12, shadow);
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

// The layer drawn here, where earlier drawings may be kept, matches it drawn afresh on a thread of its
// own (whose cache holds nothing), byte for byte.
void expectLayerDrawnAsFresh(const Rect& clip, RGBA shadow = RGBA{0, 0, 0, 0.5}) {
  std::vector<unsigned char> fresh;
  std::thread([&] { fresh = clippedLayerPixels(clip, shadow); }).join();
  const std::vector<unsigned char> drawn = clippedLayerPixels(clip, shadow);
  ASSERT_EQ(drawn.size(), fresh.size());
  EXPECT_TRUE(std::memcmp(drawn.data(), fresh.data(), fresh.size()) == 0);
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
    expectLayerDrawnAsFresh(c.clip);
  }
}

TEST(ShadowTest, ALayerComposedWithItsShadowIsDrawnAnewUnderAnotherShadow) {
  // The key says nothing of the shadow, which is set outside the layer: a picture composed with one
  // shadow never stands for the layer under another.
  struct Case {
    const char* name;
    RGBA shadow;
  };
  const Rect whole{0, 0, 120, 90};
  const Case cases[] = {
      {"black", {0, 0, 0, 0.5}},
      {"black, composed", {0, 0, 0, 0.5}},
      {"black, the composed picture", {0, 0, 0, 0.5}},
      {"red", {1, 0, 0, 0.5}},
      {"red again", {1, 0, 0, 0.5}},
      {"black once more", {0, 0, 0, 0.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectLayerDrawnAsFresh(whole, c.shadow);
  }
}

// A tile whose colour animates when `on` changes.
struct FadingTile {
  bool on{false};
  View body(BodyContext&) const {
    return ColorView(on ? Color::sRGB(1, 0, 0, 1) : Color::sRGB(0, 0, 1, 1))
        .frame(40, 30)
        .shadow(Color::black(), 12, 0, 4)
        .animation(Animation::linear(1), on);
  }
  friend bool operator==(const FadingTile&, const FadingTile&) = default;
};

// The premultiplied BGRA pixel at a point of a bitmap drawn at scale 2.
std::array<unsigned char, 4> pixelAt(const Bitmap& b, double x, double y) {
  cairo_surface_t* s = b.surface();
  cairo_surface_flush(s);
  const unsigned char* p = cairo_image_surface_get_data(s) + static_cast<std::ptrdiff_t>(y * 2) * cairo_image_surface_get_stride(s) +
                           static_cast<std::ptrdiff_t>(x * 2) * 4;
  return {p[0], p[1], p[2], p[3]};
}

std::vector<unsigned char> bytesOf(const Bitmap& b) {
  cairo_surface_t* s = b.surface();
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  return std::vector<unsigned char>(data, data + static_cast<std::ptrdiff_t>(cairo_image_surface_get_stride(s)) *
                                                    cairo_image_surface_get_height(s));
}

TEST(ShadowTest, KeptDrawingFollowsAnAnimationInsideTheViewAndIsReusedUnderAnAncestorsOwn) {
  VirtualMainLoop loop;
  KeptLayerCache::current().removeAll();
  // Inside: the colour animates from blue to red; a kept layer would hold the blue.
  ViewHarness h(loop, View(FadingTile{false}).reusingDrawing().frame(120, 90), HarnessOptions(Size{120, 90}, 2, false));
  h.render();
  EXPECT_EQ(pixelAt(h.render(), 60, 45)[0], 255) << "blue, kept and composed again";
  h.setRoot(View(FadingTile{true}).reusingDrawing().frame(120, 90));
  h.advance(0.5);
  const auto halfway = pixelAt(h.render(), 60, 45);
  EXPECT_GT(halfway[0], 60);
  EXPECT_LT(halfway[0], 200);
  EXPECT_GT(halfway[2], 60) << "red comes in as the animation runs";
  h.advance(1);
  EXPECT_EQ(pixelAt(h.render(), 60, 45)[2], 255);

  // Above: an ancestor's scale animates; the tile below it is kept and composed again, in its place.
  auto scaled = [](double scale) {
    return View(FadingTile{false}).reusingDrawing().scaleEffect(scale).animation(Animation::linear(1), scale).frame(120, 90);
  };
  ViewHarness g(loop, scaled(0.9), HarnessOptions(Size{120, 90}, 2, false));
  g.setRoot(scaled(1.0));
  g.advance(0.25);
  KeptLayerCache::current().removeAll();
  const std::vector<unsigned char> first = bytesOf(g.render());
  EXPECT_EQ(KeptLayerCache::current().count(), 1u) << "kept while only the ancestor animates";
  for (const char* round : {"composed", "the composed picture"}) {
    SCOPED_TRACE(round);
    EXPECT_TRUE(bytesOf(g.render()) == first);
  }
  g.advance(0.25);
  const auto later = bytesOf(g.render());
  EXPECT_FALSE(later == first) << "the scale moved on: drawn at its new size";
}

// Red where its frame in the "space" coordinate space begins right of x = 30, blue elsewhere.
struct PlaceTintedTile {
  View body(BodyContext&) const {
    return GeometryReader([](const GeometryProxy& proxy) {
             const bool right = proxy.frame(CoordinateSpace::named("space")).minX() > 30;
             return ColorView(right ? Color::sRGB(1, 0, 0, 1) : Color::sRGB(0, 0, 1, 1));
           })
        .frame(40, 30)
        .shadow(Color::black(), 12, 0, 4);
  }
  friend bool operator==(const PlaceTintedTile&, const PlaceTintedTile&) = default;
};

TEST(ShadowTest, KeptDrawingIsNotReusedBelowAReaderOfItsPlace) {
  // The tile stays at x = 40 of the window while the space it reads moves under it: the same place on the
  // pixel grid, another drawing.
  auto canvas = [](double shift) {
    View tile = View(PlaceTintedTile{}).reusingDrawing().padding(Edges::leading, 40 - shift).padding(Edges::top, 30);
    return tile.coordinateSpace("space").padding(Edges::leading, shift).frame(120, 90, Alignment::topLeading());
  };
  VirtualMainLoop loop;
  for (double shift : {0.0, 0.0, 20.0, 20.0, 0.0}) {
    SCOPED_TRACE(shift);
    ViewHarness h(loop, canvas(shift), HarnessOptions(Size{120, 90}, 2, false));
    const auto centre = pixelAt(h.render(), 60, 45);
    EXPECT_EQ(centre[2], shift == 0 ? 255 : 0) << "red where the tile begins at 40 of the space";
    EXPECT_EQ(centre[0], shift == 0 ? 0 : 255);
  }
}

TEST(ShadowTest, LayersNeverDrawnAgainLeaveTheCacheFirst) {
  auto surface = [](int w, int h) {
    return std::shared_ptr<cairo_surface_t>(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h), cairo_surface_destroy);
  };
  auto placement = [](int n) {
    LayerPlacement p;
    p.key = {std::make_shared<const int>(n),
             [](const void* a, const void* b) { return *static_cast<const int*>(a) == *static_cast<const int*>(b); }};
    p.width = p.height = 32;
    return p;
  };
  KeptLayerCache cache(2 * 4096);
  ASSERT_TRUE(cache.keep(placement(1), surface(32, 32).get()));
  ASSERT_TRUE(cache.find(placement(1))) << "the first layer is drawn again";
  ASSERT_TRUE(cache.keep(placement(2), surface(32, 32).get()));
  // The frames of a moving picture, each drawn once: they take each other's room, not the first layer's.
  for (int frame = 3; frame < 8; ++frame) ASSERT_TRUE(cache.keep(placement(frame), surface(32, 32).get()));
  EXPECT_EQ(cache.count(), 2u);
  EXPECT_TRUE(cache.find(placement(1)));
  EXPECT_TRUE(cache.find(placement(7)));
  EXPECT_FALSE(cache.find(placement(2)));
  // A layer kept again in the place of an equal one takes its place.
  ASSERT_TRUE(cache.keep(placement(1), surface(32, 32).get()));
  EXPECT_EQ(cache.count(), 2u);
  EXPECT_EQ(cache.bytes(), 2u * 4096);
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
