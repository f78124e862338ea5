// Shadows: a view's shadow radius is twice the Gaussian's deviation, as the graphics context's blur
// radius is; like drawings share one finished mask, found by their pixels, within the cache's bound; a
// reused layer casts the shadow a fresh drawing casts, wherever it lies on the pixel grid, and is composed
// with it into one picture only for that shadow; kept drawing follows animations inside the view and
// places read below it, and layers drawn once leave the cache before layers drawn again. A layer's shadow
// cast from its own alpha, and left out under its opaque pixels, gives the bytes of cairo's plain road, and
// a kept layer painted over only the box of its pixels gives those of a fresh drawing. A mask blurred
// without the middle of its runs of like columns and rows, and widened again on memory left holding other
// bytes, gives the whole blur's bytes,
// and so does the mask of a group with repeats read from the group without their middle, also where its
// repeated rows are left unwritten until a masking may reach them (which brings in none of their memory);
// the blur gives those of three rounded box passes at every size and radius, and the uniform middle of
// such a mask filled as one colour gives the bytes of masking it. A panel over its shadow drawn as one
// column and one row of its repeats, copied along, gives the plain road's bytes, and kept layers over
// their shadows copied as pictures over a window's background give the bytes of drawing them plainly. A
// shadowed layer begun in a group nothing is drawn in yet, drawn straight into it with its shadow laid
// under, gives the bytes of its own group composed over its shadow there, and so does a panel's drawn first
// straight into a frame that starts transparent, also over memory that still holds an earlier frame.
#include <gtest/gtest.h>

#include <cairo.h>
#include <sys/resource.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/runloop/VirtualMainLoop.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/KeptLayerCache.h"
#include "platform/ui/PixelMemoryPool.h"
#include "platform/ui/ShadowMaskCache.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/internal/GraphicsContextParts.h"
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

// A mask that differs from the one last kept with the same parameters in a box has that one's finished
// mask made its own in its place, told the box, only where nothing else holds that finished mask.
TEST(ShadowTest, AChangedMaskTakesThePlaceOfTheFinishedMaskOfALikeOneHeldByNothingElse) {
  ShadowMaskCache cache;
  int finished = 0;
  std::vector<std::array<int, 4>> told;
  auto finish = [&](cairo_surface_t* source) {
    ++finished;
    return cairo_image_surface_create(CAIRO_FORMAT_A8, cairo_image_surface_get_width(source), cairo_image_surface_get_height(source));
  };
  auto refinish = [&](cairo_surface_t*, cairo_surface_t*, const std::array<int, 4>& box) {
    told.push_back(box);
    return true;
  };
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, 32, 32);
  const auto setPixel = [&](int x, int y, unsigned char v) {
    cairo_surface_flush(mask);
    cairo_image_surface_get_data(mask)[y * cairo_image_surface_get_stride(mask) + x] = v;
    cairo_surface_mark_dirty(mask);
  };
  setPixel(5, 5, 200);
  std::shared_ptr<cairo_surface_t> held = cache.mask({mask, 2, 1, 32, 32}, finish, refinish);
  // Held by its drawing still: a mask of its own.
  setPixel(7, 9, 90);
  std::shared_ptr<cairo_surface_t> second = cache.mask({mask, 2, 1, 32, 32}, finish, refinish);
  EXPECT_TRUE(told.empty());
  EXPECT_EQ(finished, 2);
  EXPECT_EQ(cache.count(), 2u);
  // Let go: the last one kept takes the change, in its place.
  cairo_surface_t* const secondSurface = second.get();
  held.reset();
  second.reset();
  setPixel(3, 12, 40);
  setPixel(20, 10, 1);
  const std::shared_ptr<cairo_surface_t> third = cache.mask({mask, 2, 1, 32, 32}, finish, refinish);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], (std::array<int, 4>{3, 10, 21, 13}));
  EXPECT_EQ(third.get(), secondSurface);
  EXPECT_EQ(finished, 2);
  EXPECT_EQ(cache.count(), 2u);
  // Found again as it is now.
  EXPECT_EQ(cache.mask({mask, 2, 1, 32, 32}, finish, refinish), third);
  EXPECT_EQ(finished, 2);
  // Another blur is no like one.
  EXPECT_NE(cache.mask({mask, 3, 1, 32, 32}, finish, refinish), third);
  EXPECT_EQ(told.size(), 1u);
  cairo_surface_destroy(mask);
}

// A shadow too tight to blur (its boxes one pixel wide), cast from a layer drawn anew, is the layer's shape
// moved by the offset, in the shadow's colour, under the layer.
TEST(ShadowTest, ATightShadowOfALayerIsItsShapeMovedInTheShadowsColour) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    Bitmap b(Size{60, 60}, scale);
    GraphicsContext ctx(b);
    ctx.setShadow({4, 4}, 0.5, RGBA{0, 0, 0, 0.5});
    ctx.beginTransparencyLayer(Rect{10, 10, 20, 20});
    ctx.fill(Path(Rect{10, 10, 20, 20}), RGBA{1, 1, 1, 1}, FillRule::nonZero);
    ctx.endTransparencyLayer();
    EXPECT_NEAR(b.colorAt({32, 32}).alpha, 0.5, 0.01);
    EXPECT_NEAR(b.colorAt({31, 16}).alpha, 0.5, 0.01);
    EXPECT_EQ(b.colorAt({36, 36}).alpha, 0);
    EXPECT_EQ(b.colorAt({20, 20}).alpha, 1);
  }
}

// Masks that differ in a single pixel, in any row, are masks of their own; the same pixels find the one
// made first.
TEST(ShadowTest, MasksThatDifferInOnePixelOfAnyRowAreMasksOfTheirOwn) {
  ShadowMaskCache cache;
  int finished = 0;
  auto finish = [&](cairo_surface_t* source) {
    ++finished;
    return cairo_surface_reference(source);
  };
  const auto maskWith = [](int row) {
    cairo_surface_t* m = cairo_image_surface_create(CAIRO_FORMAT_A8, 24, 13);
    cairo_t* cr = cairo_create(m);
    cairo_rectangle(cr, 4, 3, 12, 6);
    cairo_fill(cr);
    if (row >= 0) cairo_rectangle(cr, 20, row, 1, 1), cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(m);
    return m;
  };
  std::vector<cairo_surface_t*> masks;
  for (int row = -1; row < 13; ++row) masks.push_back(maskWith(row));
  for (cairo_surface_t* m : masks) cache.mask({m, 2, 1, 24, 13}, finish);
  EXPECT_EQ(finished, static_cast<int>(masks.size()));
  cairo_surface_t* again = maskWith(5);
  EXPECT_EQ(cache.mask({again, 2, 1, 24, 13}, finish).get(), masks[6]);
  EXPECT_EQ(finished, static_cast<int>(masks.size()));
  cairo_surface_destroy(again);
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

TEST(ShadowTest, AFadedKeptDrawingIsFoundAgainAndFollowsItsOpacity) {
  // A faded tile kept whole: the tile's own layer and the faded picture of it.
  auto faded = [](bool on, double opacity) {
    return View(FadingTile{on}).reusingDrawing().opacity(opacity).reusingDrawing().frame(120, 90);
  };
  VirtualMainLoop loop;
  KeptLayerCache::current().removeAll();
  ViewHarness h(loop, faded(false, 0.5), HarnessOptions(Size{120, 90}, 2, false));
  const std::vector<unsigned char> first = bytesOf(h.render());
  const std::size_t kept = KeptLayerCache::current().count();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    EXPECT_TRUE(bytesOf(h.render()) == first);
    EXPECT_EQ(KeptLayerCache::current().count(), kept) << "the faded picture is found again, not kept anew";
  }
  // Another opacity or another tile is drawn anew, as a fresh window draws it.
  for (const auto& [on, opacity] : {std::pair{false, 0.25}, std::pair{true, 0.5}}) {
    SCOPED_TRACE(opacity);
    h.setRoot(faded(on, opacity));
    h.advance(2);
    const std::vector<unsigned char> changed = bytesOf(h.render());
    EXPECT_FALSE(changed == first);
    KeptLayerCache::current().removeAll();
    ViewHarness fresh(loop, faded(on, opacity), HarnessOptions(Size{120, 90}, 2, false));
    EXPECT_TRUE(bytesOf(fresh.render()) == changed);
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

// A shadowed layer holding one shape, over a background of two colours (one of them translucent), under a
// clip and a transform; drawn by the graphics context, or plainly with cairo (the layer's group painted into
// the shadow's mask, blurred, composed in the shadow's colour, then the group composed over it).
struct CastCase {
  const char* name;
  cairo_matrix_t transform;
  RGBA color{0.2, 0.5, 0.9, 1};
  enum class Clip { none, wholePixels, rounded } clip{Clip::none};
  double alpha{1};
  // Points: 5 is a deviation of 5 pixels at scale 2, cast at full resolution; from a deviation of 6 the
  // mask is drawn and blurred at half the resolution and scaled back up.
  double blur{5};
  // A panel's shape is large enough for its mask to be blurred without its middle.
  Rect shape{10, 10, 40, 30};
  // What the target holds first: the background of two colours; nothing; or pixels left unset (holding
  // something opaque), which the context makes transparent. The last two take no transform.
  enum class Start { painted, transparent, unset } start{Start::painted};
  Size canvas{120, 90};
  Rect wholePixelClip{0, 0, 70, 60.5};
  // A reusable layer whose key is its colour, kept by the first drawing and reused by those after it.
  bool kept{false};
};

std::vector<unsigned char> castPixels(const CastCase& c, bool plainly) {
  const double kBlur = c.blur;
  const Size offset{3, 5};
  const RGBA shadow{0, 0, 0.2, 0.6};
  const Rect bounds = c.shape.insetBy(-1, -1);
  const bool unset = !plainly && c.start == CastCase::Start::unset;
  Bitmap b = unset ? Bitmap::unset(c.canvas, 2) : Bitmap(c.canvas, 2);
  // Whatever the memory held never shows.
  if (unset) b.fill(RGBA{0.3, 0.6, 0.9, 0.8});
  {
    GraphicsContext ctx(b, Appearance::aqua, unset ? TargetPixels::unset : TargetPixels::kept);
    if (c.start == CastCase::Start::painted) {
      ctx.fill(Rect{0, 0, c.canvas.width, c.canvas.height}, RGBA{1, 1, 1, 1});
      ctx.fill(Rect{0, c.canvas.height / 2, c.canvas.width, c.canvas.height / 2}, RGBA{0.9, 0.1, 0.1, 0.5});
    }
    if (c.clip == CastCase::Clip::wholePixels) ctx.clipToRect(c.wholePixelClip);
    if (c.clip == CastCase::Clip::rounded) ctx.clip(Path::roundedRect(Rect{3, 3, c.canvas.width - 20, c.canvas.height - 10}, 20));
    // Through cairo only where the target was painted: asking for it makes a target left unset transparent.
    cairo_t* cr = c.start == CastCase::Start::painted || plainly ? ctx.cairo() : nullptr;
    if (cr) cairo_transform(cr, &c.transform);
    const Path shape = Path::roundedRect(c.shape, 8);
    if (!plainly) {
      ctx.setAlpha(c.alpha);
      ctx.setShadow(offset, kBlur, shadow);
      bool draws = true;
      if (c.kept) {
        ctx.setLayerKey(GraphicsContext::LayerKey{std::make_shared<const RGBA>(c.color), [](const void* x, const void* y) {
                                                    return *static_cast<const RGBA*>(x) == *static_cast<const RGBA*>(y);
                                                  }});
        draws = ctx.beginReusableTransparencyLayer(bounds);
      } else {
        ctx.beginTransparencyLayer(bounds);
      }
      if (draws) ctx.fill(shape, c.color);
      ctx.endTransparencyLayer();
    } else {
      cairo_save(cr);
      cairo_rectangle(cr, bounds.minX(), bounds.minY(), bounds.width(), bounds.height());
      cairo_clip(cr);
      cairo_push_group(cr);
      ctx.fill(shape, c.color);
      cairo_pattern_t* group = cairo_pop_group(cr);
      cairo_restore(cr);
      cairo_pattern_set_filter(group, CAIRO_FILTER_NEAREST);
      // The mask's frame: the layer's device bounds grown by three deviations and two pixels.
      double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
      for (Point p : {Point{bounds.minX(), bounds.minY()}, Point{bounds.maxX(), bounds.minY()}, Point{bounds.minX(), bounds.maxY()},
                      Point{bounds.maxX(), bounds.maxY()}}) {
        cairo_user_to_device(cr, &p.x, &p.y);
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
      }
      const double sigma = kBlur / 2 * 2, pad = std::ceil(sigma * 3 + 2);
      x0 = std::floor(x0 - pad), y0 = std::floor(y0 - pad), x1 = std::ceil(x1 + pad), y1 = std::ceil(y1 + pad);
      const int factor = sigma >= 6 ? 2 : 1;
      cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, static_cast<int>(std::ceil((x1 - x0) / factor)),
                                                         static_cast<int>(std::ceil((y1 - y0) / factor)));
      cairo_t* m = cairo_create(mask);
      cairo_scale(m, 1.0 / factor, 1.0 / factor);
      cairo_translate(m, -x0, -y0);
      cairo_matrix_t ctm;
      cairo_get_matrix(cr, &ctm);
      cairo_transform(m, &ctm);
      cairo_set_source(m, group);
      cairo_paint(m);
      cairo_destroy(m);
      blurSurface(mask, sigma / factor);
      if (factor > 1) {
        cairo_surface_t* full = upsampled(mask, factor, static_cast<int>(x1 - x0), static_cast<int>(y1 - y0));
        cairo_surface_destroy(mask);
        mask = full;
      }
      double dx = offset.width, dy = offset.height;
      cairo_user_to_device_distance(cr, &dx, &dy);
      cairo_save(cr);
      cairo_identity_matrix(cr);
      cairo_set_source_rgba(cr, shadow.red, shadow.green, shadow.blue, shadow.alpha * c.alpha);
      cairo_mask_surface(cr, mask, x0 + std::round(dx), y0 + std::round(dy));
      cairo_restore(cr);
      cairo_surface_destroy(mask);
      cairo_set_source(cr, group);
      cairo_paint_with_alpha(cr, c.alpha);
      cairo_pattern_destroy(group);
    }
  }
  return quillmere::testing::bitmapBytes(b);
}

cairo_matrix_t matrix(double xx, double yx, double xy, double yy, double x0, double y0) {
  cairo_matrix_t m;
  cairo_matrix_init(&m, xx, yx, xy, yy, x0, y0);
  return m;
}

TEST(ShadowTest, ALayersShadowAndContentAreThoseItsGroupCastsPlainly) {
  // A layer on whole device pixels takes its shadow's mask from its own alpha and composes no shadow under
  // its opaque pixels, which cover it: the bytes cairo gives painting the group into the mask and composing
  // all of the shadow.
  const RGBA blue{0.2, 0.5, 0.9, 1};
  const CastCase cases[] = {
      {"plain", matrix(1, 0, 0, 1, 0, 0)},
      {"a quarter point over", matrix(1, 0, 0, 1, 0.25, 0.75)},
      {"magnified three times", matrix(3, 0, 0, 3, -30, -30)},
      {"magnified, off the grid", matrix(1.7, 0, 0, 1.7, -12.3, -14.1)},
      {"rotated", matrix(std::cos(0.2), std::sin(0.2), -std::sin(0.2), std::cos(0.2), 0, 0)},
      {"a translucent colour", matrix(1, 0, 0, 1, 0, 0), {0.2, 0.5, 0.9, 0.6}},
      {"cut by a clip on whole pixels", matrix(1, 0, 0, 1, 0, 0), blue, CastCase::Clip::wholePixels},
      {"cut by a rounded clip", matrix(1, 0, 0, 1, -8, -6), blue, CastCase::Clip::rounded},
      {"faded", matrix(1, 0, 0, 1, 0, 0), blue, CastCase::Clip::none, 0.6},
      // Wide: the mask at half the resolution, from every other pixel of the group.
      {"wide", matrix(1, 0, 0, 1, 0, 0), blue, CastCase::Clip::none, 1, 14},
      {"wide, a pixel over", matrix(1, 0, 0, 1, 0.5, 1.5), blue, CastCase::Clip::none, 1, 14},
      {"wide, a translucent colour", matrix(1, 0, 0, 1, 1, 0.5), {0.2, 0.5, 0.9, 0.6}, CastCase::Clip::none, 1, 13},
      {"wide, cut by a clip on whole pixels", matrix(1, 0, 0, 1, 0.5, 0), blue, CastCase::Clip::wholePixels, 1, 12},
      {"wide, a quarter point over", matrix(1, 0, 0, 1, 0.25, 0.75), blue, CastCase::Clip::none, 1, 14},
      {"wide, magnified", matrix(1.7, 0, 0, 1.7, -12.3, -14.1), blue, CastCase::Clip::none, 1, 14},
      {"wide, faded", matrix(1, 0, 0, 1, 0, 0), blue, CastCase::Clip::none, 0.6, 14},
      // A panel: the middle of its mask is one value, filled as one colour where the clip cuts whole pixels.
      {"a translucent panel", matrix(1, 0, 0, 1, 0, 0), {0.2, 0.5, 0.9, 0.6}, CastCase::Clip::none, 1, 12, {8, 6, 100, 76}},
      {"a translucent panel, wide", matrix(1, 0, 0, 1, 0.5, 0), {0.2, 0.5, 0.9, 0.3}, CastCase::Clip::none, 1, 14, {4, 4, 108, 80}},
      {"a translucent panel, faded", matrix(1, 0, 0, 1, 0, 0), {0.2, 0.5, 0.9, 0.6}, CastCase::Clip::none, 0.6, 12, {8, 6, 100, 76}},
      {"a translucent panel cut by a clip on whole pixels", matrix(1, 0, 0, 1, 0, 0), {0.2, 0.5, 0.9, 0.6}, CastCase::Clip::wholePixels, 1,
       12, {8, 6, 100, 76}},
      {"a translucent panel under a rounded clip", matrix(1, 0, 0, 1, 0, 0), {0.2, 0.5, 0.9, 0.6}, CastCase::Clip::rounded, 1, 12,
       {8, 6, 100, 76}},
      {"an opaque panel", matrix(1, 0, 0, 1, 0, 0), blue, CastCase::Clip::none, 1, 12, {8, 6, 100, 76}},
      {"a translucent panel at full resolution", matrix(1, 0, 0, 1, 0, 0), {0.2, 0.5, 0.9, 0.6}, CastCase::Clip::none, 1, 4, {6, 6, 104, 76}},
  };
  for (const CastCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<unsigned char> plain = castPixels(c, true);
    const std::vector<unsigned char> drawn = castPixels(c, false);
    ASSERT_EQ(plain.size(), drawn.size());
    EXPECT_TRUE(std::memcmp(plain.data(), drawn.data(), plain.size()) == 0);
  }
}

TEST(ShadowTest, APanelOverItsShadowDrawnAsRepeatsGivesThePlainBytes) {
  // A large layer whose middle columns and rows repeat, over a shadow whose mask repeats there too, is
  // drawn as one column and one row of them and copied along, where the target holds one pixel under it:
  // the bytes of the plain road, over a target transparent or left unset, cut by a clip on whole pixels, a
  // rounded clip or none, translucent or opaque, kept and reused, and drawn anew when its content changes.
  const cairo_matrix_t none = matrix(1, 0, 0, 1, 0, 0);
  const RGBA glass{0.95, 0.95, 0.97, 0.8}, opaque{0.2, 0.5, 0.9, 1}, tinted{0.9, 0.85, 0.8, 0.7};
  const Rect panel{30, 20, 400, 300};
  const Size canvas{460, 360};
  using Start = CastCase::Start;
  using Clip = CastCase::Clip;
  struct PanelCase {
    CastCase cast;
    int draws{1};
  };
  const Rect cut{0, 0, 330, 250.5};
  const PanelCase cases[] = {
      {{"over a transparent target", none, glass, Clip::none, 1, 24, panel, Start::transparent, canvas}},
      {{"over a target left unset", none, glass, Clip::none, 1, 24, panel, Start::unset, canvas}},
      {{"opaque, over a target left unset", none, opaque, Clip::none, 1, 24, panel, Start::unset, canvas}},
      {{"at full resolution", none, glass, Clip::none, 1, 5, panel, Start::unset, canvas}},
      {{"cut by a clip on whole pixels", none, glass, Clip::wholePixels, 1, 24, panel, Start::unset, canvas, cut}},
      {{"under a rounded clip", none, glass, Clip::rounded, 1, 24, panel, Start::unset, canvas}},
      {{"over a painted target", none, glass, Clip::none, 1, 24, panel, Start::painted, canvas}},
      {{"faded", none, glass, Clip::none, 0.6, 24, panel, Start::unset, canvas}},
      {{"kept and reused", none, glass, Clip::none, 1, 24, panel, Start::unset, canvas, cut, true}, 3},
      {{"kept and reused, cut by a clip", none, glass, Clip::wholePixels, 1, 24, panel, Start::unset, canvas, cut, true}, 3},
      {{"kept and reused over a transparent target", none, opaque, Clip::none, 1, 24, panel, Start::transparent, canvas, cut, true}, 3},
  };
  for (const PanelCase& c : cases) {
    SCOPED_TRACE(c.cast.name);
    KeptLayerCache::current().removeAll();
    const std::vector<unsigned char> plain = castPixels(c.cast, true);
    for (int i = 0; i < c.draws; ++i) {
      SCOPED_TRACE(i);
      const std::vector<unsigned char> drawn = castPixels(c.cast, false);
      ASSERT_EQ(plain.size(), drawn.size());
      EXPECT_TRUE(std::memcmp(plain.data(), drawn.data(), plain.size()) == 0);
    }
    if (!c.cast.kept) continue;
    // The kept layer's repeats are its own: another colour is drawn anew, with repeats of its own.
    CastCase changed = c.cast;
    changed.color = tinted;
    const std::vector<unsigned char> plainChanged = castPixels(changed, true);
    for (int i = 0; i < 2; ++i) {
      const std::vector<unsigned char> drawn = castPixels(changed, false);
      ASSERT_EQ(plainChanged.size(), drawn.size());
      EXPECT_TRUE(std::memcmp(plainChanged.data(), drawn.data(), plainChanged.size()) == 0) << "changed, drawing " << i;
    }
  }
  KeptLayerCache::current().removeAll();
}

// A kept layer with room around its content (a ring and a translucent bar), drawn over a background
// under a clip, a transform and a compositing operation, and optionally a shadow.
struct KeptCase {
  const char* name;
  double x, y;
  enum class Clip { none, wholePixels, rounded } clip{Clip::none};
  CompositingOperation operation{CompositingOperation::sourceOver};
  bool shadow{false};
  double alpha{1};
};

std::vector<unsigned char> keptLayerPixels(const KeptCase& c) {
  Bitmap b(Size{120, 90}, 2);
  {
    GraphicsContext ctx(b);
    ctx.fill(Rect{0, 0, 120, 90}, RGBA{0.95, 0.95, 0.9, 1});
    ctx.fill(Rect{60, 0, 60, 90}, RGBA{0.1, 0.6, 0.2, 0.7});
    if (c.clip == KeptCase::Clip::wholePixels) ctx.clipToRect(Rect{0, 0, 80, 70});
    if (c.clip == KeptCase::Clip::rounded) ctx.clip(Path::roundedRect(Rect{4, 4, 90, 70}, 18));
    ctx.translateBy(c.x, c.y);
    ctx.setCompositingOperation(c.operation);
    ctx.setAlpha(c.alpha);
    if (c.shadow) ctx.setShadow({0, 3}, 4, RGBA{0, 0, 0, 0.4});
    ctx.setLayerKey(GraphicsContext::LayerKey{std::make_shared<const int>(11), [](const void* a, const void* b) {
                                                return *static_cast<const int*>(a) == *static_cast<const int*>(b);
                                              }});
    if (ctx.beginReusableTransparencyLayer(Rect{-24, -24, 98, 78})) {
      ctx.fill(Path::roundedRect(Rect{0, 0, 50, 30}, 6), RGBA{0.3, 0.3, 0.8, 1});
      ctx.fill(Rect{4, 20, 20, 6}, RGBA{1, 1, 1, 0.5});  // off the middle, which stays opaque
      ctx.stroke(Path::ellipse(Rect{-4, -4, 58, 38}), RGBA{0.8, 0.2, 0.1, 0.8}, StrokeStyle(1.5));
    }
    ctx.endTransparencyLayer();
  }
  return quillmere::testing::bitmapBytes(b);
}

TEST(ShadowTest, AKeptLayerPaintedOverItsPixelsBoxGivesTheBytesOfAFreshDrawing) {
  // Composed again, a kept layer is painted over only the box of its pixels that are not transparent and
  // casts no shadow under its opaque box; drawn afresh (a cache of its own, on a thread) it is painted
  // whole and over all of its shadow.
  const KeptCase cases[] = {
      {"inside", 20, 20},
      {"half a pixel over", 20.25, 20.75},
      {"cut by the edge", -10, 50},
      {"cut by a clip on whole pixels", 40, 30, KeptCase::Clip::wholePixels},
      {"cut by a rounded clip", 30, 30, KeptCase::Clip::rounded},
      {"erasing", 20, 20, KeptCase::Clip::none, CompositingOperation::destinationOut},
      {"copied", 20, 20, KeptCase::Clip::none, CompositingOperation::copy},
      {"with a shadow", 20, 20, KeptCase::Clip::none, CompositingOperation::sourceOver, true},
      {"with a shadow, cut by a clip on whole pixels", 40, 30, KeptCase::Clip::wholePixels,
       CompositingOperation::sourceOver, true},
      {"with a shadow, cut by a rounded clip", 30, 30, KeptCase::Clip::rounded, CompositingOperation::sourceOver, true},
      {"faded, with a shadow", 20, 20, KeptCase::Clip::none, CompositingOperation::sourceOver, true, 0.5},
  };
  for (const KeptCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> fresh;
    std::thread([&] { fresh = keptLayerPixels(c); }).join();
    for (const char* round : {"first", "second", "third"}) {
      SCOPED_TRACE(round);
      const std::vector<unsigned char> drawn = keptLayerPixels(c);
      ASSERT_EQ(drawn.size(), fresh.size());
      EXPECT_TRUE(std::memcmp(drawn.data(), fresh.data(), fresh.size()) == 0);
    }
  }
}

// One frame over a target that starts transparent (cleared, or unset and cleared by the context): the
// drawing named, around a kept layer with a shadow (a ring on a panel) that a third drawing composes as
// one picture copied over the target.
struct UnsetCase {
  const char* name;
  enum class Clip { none, holding, cutting, rounded } clip{Clip::none};
  bool fillsFirst{false};    // a bar drawn before the layer
  bool drawsAfter{false};    // text through cairo and a stroke after it
  bool layer{true};
};

std::vector<unsigned char> unsetCasePixels(const UnsetCase& c, TargetPixels start) {
  Bitmap b = start == TargetPixels::unset ? Bitmap::unset(Size{120, 90}, 2) : Bitmap(Size{120, 90}, 2);
  // Whatever the memory held, here something opaque, never shows.
  if (start == TargetPixels::unset) b.fill(RGBA{0.3, 0.6, 0.9, 0.8});
  {
    GraphicsContext ctx(b, Appearance::aqua, start);
    if (c.clip == UnsetCase::Clip::holding) ctx.clipToRect(Rect{0, 0, 110, 85});
    if (c.clip == UnsetCase::Clip::cutting) ctx.clipToRect(Rect{0, 0, 60, 40});
    if (c.clip == UnsetCase::Clip::rounded) ctx.clip(Path::roundedRect(Rect{2, 2, 110, 84}, 16));
    if (c.fillsFirst) ctx.fill(Rect{0, 70, 120, 10}, RGBA{0.1, 0.6, 0.2, 0.7});
    if (c.layer) {
      ctx.saveGState();
      ctx.translateBy(30, 20);
      ctx.setShadow({0, 4}, 6, RGBA{0, 0, 0, 0.4});
      ctx.setLayerKey(GraphicsContext::LayerKey{std::make_shared<const int>(7), [](const void* x, const void* y) {
                                                  return *static_cast<const int*>(x) == *static_cast<const int*>(y);
                                                }});
      if (ctx.beginReusableTransparencyLayer(Rect{-4, -4, 58, 38})) {
        ctx.fill(Path::roundedRect(Rect{0, 0, 50, 30}, 8), RGBA{0.95, 0.95, 0.97, 0.85});
        ctx.stroke(Path::ellipse(Rect{4, 4, 42, 22}), RGBA{0.8, 0.2, 0.1, 1}, StrokeStyle(2));
      }
      ctx.endTransparencyLayer();
      ctx.restoreGState();
    }
    if (c.drawsAfter) {
      cairo_t* cr = ctx.cairo();
      cairo_set_source_rgba(cr, 0.1, 0.1, 0.1, 1);
      cairo_move_to(cr, 10, 80);
      cairo_show_text(cr, "Panel");
      ctx.stroke(Path::ellipse(Rect{70, 5, 40, 20}), RGBA{0, 0, 1, 0.5}, StrokeStyle(1.5));
    }
  }
  return quillmere::testing::bitmapBytes(b);
}

TEST(ShadowTest, ATargetLeftUnsetIsDrawnAsATransparentOne) {
  // A window's frame starts unset: the context clears it before the first drawing, or, where that drawing
  // is a composed picture copied over the target, clears only what the picture leaves. Either way the
  // bytes are those of a drawing over a transparent frame, and a kept layer is reused over it.
  const UnsetCase cases[] = {
      {"nothing drawn", UnsetCase::Clip::none, false, false, false},
      {"a composed picture first"},
      {"a composed picture first, then more", UnsetCase::Clip::none, false, true},
      {"a composed picture under a clip that holds it", UnsetCase::Clip::holding},
      {"a composed picture under a clip that cuts it", UnsetCase::Clip::cutting, false, true},
      {"a composed picture under a rounded clip", UnsetCase::Clip::rounded},
      {"a fill before the composed picture", UnsetCase::Clip::none, true, true},
      {"cairo's own drawing alone", UnsetCase::Clip::none, false, true, false},
  };
  for (const UnsetCase& c : cases) {
    SCOPED_TRACE(c.name);
    KeptLayerCache::current().removeAll();
    // The first drawing keeps the layer, the second composes it with its shadow, the third copies that.
    std::vector<unsigned char> cleared;
    for (int i = 0; i < 3; ++i) cleared = unsetCasePixels(c, TargetPixels::kept);
    for (const char* round : {"first", "second"}) {
      SCOPED_TRACE(round);
      const std::vector<unsigned char> drawn = unsetCasePixels(c, TargetPixels::unset);
      ASSERT_EQ(drawn.size(), cleared.size());
      EXPECT_TRUE(std::memcmp(drawn.data(), cleared.data(), cleared.size()) == 0);
    }
  }
  KeptLayerCache::current().removeAll();
}

// A frame that starts as an opaque window's background: drawn over a bitmap filled with it, and over one
// left unset that the context fills, or leaves to a first opaque fill of whole pixels where that covers it.
struct BackgroundCase {
  const char* name;
  Rect first;  // the first fill's rectangle; empty for none
  RGBA color{0.2, 0.5, 0.8, 1};
  enum class Clip { none, wholePixels, offGrid, rounded } clip{Clip::none};
  bool rounded{false};  // the first fill a rounded rectangle
  double alpha{1};
  bool inLayer{false};  // the first fill inside a transparency layer
};

std::vector<unsigned char> backgroundCasePixels(const BackgroundCase& c, bool unset) {
  const RGBA background{0.93, 0.93, 0.94, 1};
  Bitmap b = unset ? Bitmap::unset(Size{120, 90}, 2) : Bitmap(Size{120, 90}, 2, background);
  // Whatever the memory held never shows.
  if (unset) b.fill(RGBA{0.9, 0.1, 0.3, 0.6});
  {
    GraphicsContext ctx = unset ? GraphicsContext(b, Appearance::aqua, background) : GraphicsContext(b);
    ctx.saveGState();
    if (c.clip == BackgroundCase::Clip::wholePixels) ctx.clipToRect(Rect{0, 0, 60, 40.5});
    if (c.clip == BackgroundCase::Clip::offGrid) ctx.clipToRect(Rect{0, 0, 60.3, 40});
    if (c.clip == BackgroundCase::Clip::rounded) ctx.clip(Path::roundedRect(Rect{2, 2, 110, 84}, 16));
    ctx.setAlpha(c.alpha);
    if (c.inLayer) ctx.beginTransparencyLayer(std::nullopt);
    if (!c.first.isEmpty()) ctx.fill(c.rounded ? Path::roundedRect(c.first, 10) : Path(c.first), c.color);
    if (c.inLayer) ctx.endTransparencyLayer();
    ctx.restoreGState();
    // What follows draws over the first fill and the background alike.
    ctx.fill(Path::ellipse(Rect{40, 20, 70, 60}), RGBA{0.9, 0.6, 0.1, 0.5});
    ctx.stroke(Path::roundedRect(Rect{4.5, 4.5, 100, 60}, 8), RGBA{0, 0, 0, 0.7}, StrokeStyle(1.5));
  }
  return quillmere::testing::bitmapBytes(b);
}

TEST(ShadowTest, AnUnsetTargetStartingAsABackgroundIsDrawnAsAFilledOne) {
  const BackgroundCase cases[] = {
      {"nothing drawn first", Rect{}},
      {"an opaque fill of the whole frame", Rect{0, 0, 120, 90}},
      {"an opaque fill beyond the frame", Rect{-10, -10, 200, 200}},
      {"an opaque fill of a part on whole pixels", Rect{10, 5.5, 50.5, 40}},
      {"an opaque fill off the pixel grid", Rect{10.25, 5, 50, 40}},
      {"a translucent fill of the whole frame", Rect{0, 0, 120, 90}, RGBA{0.2, 0.5, 0.8, 0.6}},
      {"an opaque fill faded", Rect{0, 0, 120, 90}, RGBA{0.2, 0.5, 0.8, 1}, BackgroundCase::Clip::none, false, 0.5},
      {"an opaque fill under a clip on whole pixels", Rect{0, 0, 120, 90}, RGBA{0.2, 0.5, 0.8, 1}, BackgroundCase::Clip::wholePixels},
      {"an opaque fill under a clip off the grid", Rect{0, 0, 120, 90}, RGBA{0.2, 0.5, 0.8, 1}, BackgroundCase::Clip::offGrid},
      {"an opaque fill under a rounded clip", Rect{0, 0, 120, 90}, RGBA{0.2, 0.5, 0.8, 1}, BackgroundCase::Clip::rounded},
      {"an opaque rounded fill", Rect{0, 0, 120, 90}, RGBA{0.2, 0.5, 0.8, 1}, BackgroundCase::Clip::none, true},
      // Over pixels still unset, the part a rounded fill covers fully is left to the fill; its corners and
      // the pixels a clip cuts are set first.
      {"an opaque rounded fill of a part on whole pixels", Rect{10, 5.5, 60.5, 40}, RGBA{0.2, 0.5, 0.8, 1}, BackgroundCase::Clip::none, true},
      {"an opaque rounded fill under a clip on whole pixels", Rect{10, 5.5, 60.5, 40}, RGBA{0.2, 0.5, 0.8, 1},
       BackgroundCase::Clip::wholePixels, true},
      {"an opaque rounded fill under a clip off the grid", Rect{10, 5.5, 60.5, 40}, RGBA{0.2, 0.5, 0.8, 1}, BackgroundCase::Clip::offGrid, true},
      {"an opaque rounded fill off the grid", Rect{10.25, 5, 60, 40}, RGBA{0.2, 0.5, 0.8, 1}, BackgroundCase::Clip::none, true},
      {"a translucent rounded fill", Rect{10, 5.5, 60.5, 40}, RGBA{0.2, 0.5, 0.8, 0.6}, BackgroundCase::Clip::none, true},
      {"an opaque fill in a layer", Rect{0, 0, 120, 90}, RGBA{0.2, 0.5, 0.8, 1}, BackgroundCase::Clip::none, false, 1, true},
  };
  for (const BackgroundCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<unsigned char> filled = backgroundCasePixels(c, false);
    const std::vector<unsigned char> drawn = backgroundCasePixels(c, true);
    ASSERT_EQ(drawn.size(), filled.size());
    EXPECT_TRUE(std::memcmp(drawn.data(), filled.data(), filled.size()) == 0);
  }
}

// Frames of a window whose frame starts as its background, around kept layers with a shadow (cards in a
// row, the second's shadow over the first's, a title's text just above): from the third frame on, each is
// a picture of the layer over its shadow over what lay under it, copied in where that is met again; from
// the second on for a layer drawn again as it is.
struct OverBackgroundCase {
  const char* name;
  bool titled{false};              // a title bar drawn above the cards first, reaching under their pictures
  bool titleChanges{false};        // and drawn in another colour at every frame
  bool cut{false};                 // a clip on whole pixels that cuts the last card's picture
  std::vector<double> places{40};  // each card's left edge: one layer, drawn again at each place
  bool atRest{false};              // the layer keyed as drawn again as it is
  // Drawn under the first card's picture before the cards, at some frames: nothing at all, or a faint
  // veil, each over pixels that were not set when the picture was made.
  enum class Under : std::uint8_t { nothing, setAsTheBackground, veiled };
  std::vector<Under> under{};  // at each frame in turn
};

std::vector<unsigned char> overBackgroundPixels(const OverBackgroundCase& c, int frame, bool unset) {
  const RGBA background{0.93, 0.93, 0.94, 1};
  Bitmap b = unset ? Bitmap::unset(Size{230, 110}, 2) : Bitmap(Size{230, 110}, 2, background);
  {
    GraphicsContext ctx = unset ? GraphicsContext(b, Appearance::aqua, background) : GraphicsContext(b);
    if (c.titled) ctx.fill(Path::roundedRect(Rect{44, 22.5, 60, 8}, 4), RGBA{c.titleChanges ? 0.1 * (frame % 4) : 0.2, 0.2, 0.2, 1});
    if (c.cut) ctx.clipToRect(Rect{0, 0, 170, 110});
    using Under = OverBackgroundCase::Under;
    if (const Under u = c.under.empty() ? Under::nothing : c.under[static_cast<std::size_t>(frame) % c.under.size()]; u != Under::nothing) {
      // Entirely transparent, the drawing still sets the pixels it may reach, to the background's colour.
      ctx.saveGState();
      ctx.setAlpha(u == Under::veiled ? 0.05 : 0);
      ctx.fill(Rect{30, 30, 30, 36}, RGBA{0.1, 0.1, 0.6, 1});
      ctx.restoreGState();
    }
    for (double x : c.places) {
      ctx.saveGState();
      ctx.translateBy(x, 32);
      ctx.setShadow({0, 3}, 8, RGBA{0, 0, 0, 0.3});
      ctx.setLayerKey(GraphicsContext::LayerKey{std::make_shared<const int>(11),
                                                [](const void* l, const void* r) { return *static_cast<const int*>(l) == *static_cast<const int*>(r); },
                                                c.atRest});
      if (ctx.beginReusableTransparencyLayer(Rect{-4, -4, 58, 48})) {
        ctx.fill(Path::roundedRect(Rect{0, 0, 50, 40}, 8), RGBA{0.98, 0.98, 0.99, 1});
        ctx.stroke(Path::roundedRect(Rect{0.5, 0.5, 49, 39}, 7.5), RGBA{0, 0, 0, 0.2}, StrokeStyle(1));
        ctx.fill(Path::ellipse(Rect{8, 8, 30, 20}), RGBA{0.2, 0.5, 0.9, 0.7});
      }
      ctx.endTransparencyLayer();
      ctx.restoreGState();
    }
    ctx.stroke(Path::ellipse(Rect{60, 80, 60, 20}), RGBA{0.8, 0.3, 0.1, 0.6}, StrokeStyle(1.5));
  }
  return quillmere::testing::bitmapBytes(b);
}

TEST(ShadowTest, AKeptLayerOverItsShadowCopiedOverAWindowsBackgroundGivesThePlainBytes) {
  const OverBackgroundCase cases[] = {
      {"one card over the background alone"},
      {"one card under a title", true},
      {"one card under a title that changes", true, true},
      {"cards in a row, each shadow over the last", false, false, false, {40, 88, 136}},
      {"cards in a row under a title", true, false, false, {40, 88, 136}},
      {"cards in a row under a clip that cuts one", true, false, true, {40, 88, 136}},
      {"one card at rest", false, false, false, {40}, true},
      {"one card at rest under a title that changes", true, true, false, {40}, true},
      {"cards at rest in a row under a title", true, false, false, {40, 88, 136}, true},
      {"cards at rest in a row under a clip that cuts one", true, false, true, {40, 88, 136}, true},
      {"cards at rest over pixels set as the background at some frames",
       true,
       false,
       false,
       {40, 88},
       true,
       {OverBackgroundCase::Under::nothing, OverBackgroundCase::Under::setAsTheBackground, OverBackgroundCase::Under::setAsTheBackground}},
      {"cards at rest over pixels set as the background or veiled",
       true,
       false,
       false,
       {40, 88},
       true,
       {OverBackgroundCase::Under::setAsTheBackground, OverBackgroundCase::Under::nothing, OverBackgroundCase::Under::veiled,
        OverBackgroundCase::Under::setAsTheBackground}},
      {"cards over pixels veiled, then left alone or set as the background",
       false,
       false,
       false,
       {40, 88},
       false,
       {OverBackgroundCase::Under::veiled, OverBackgroundCase::Under::veiled, OverBackgroundCase::Under::veiled, OverBackgroundCase::Under::nothing,
        OverBackgroundCase::Under::setAsTheBackground}},
  };
  for (const OverBackgroundCase& c : cases) {
    SCOPED_TRACE(c.name);
    KeptLayerCache::current().removeAll();
    for (int frame = 0; frame < 8; ++frame) {
      SCOPED_TRACE(frame);
      // The plain road: every layer drawn afresh, by a thread with a cache of its own, over a filled frame.
      std::vector<unsigned char> plain;
      std::thread([&] { plain = overBackgroundPixels(c, frame, false); }).join();
      const std::vector<unsigned char> drawn = overBackgroundPixels(c, frame, true);
      ASSERT_EQ(drawn.size(), plain.size());
      EXPECT_TRUE(std::memcmp(drawn.data(), plain.data(), plain.size()) == 0);
    }
  }
  KeptLayerCache::current().removeAll();
}

// A layer drawn again as it is keeps its picture over its shadow from its first frame over a window's
// background: the cache then holds what a layer drawn again holds from its second frame on.
TEST(ShadowTest, ALayerAtRestKeepsItsPictureFromItsFirstFrame) {
  KeptLayerCache& cache = KeptLayerCache::current();
  const auto held = [&](bool atRest, int frames) {
    cache.removeAll();
    for (int frame = 0; frame < frames; ++frame) overBackgroundPixels(OverBackgroundCase{"", true, false, false, {40, 88}, atRest}, frame, true);
    return cache.bytes();
  };
  const std::size_t once = held(false, 1), twice = held(false, 2), onceAtRest = held(true, 1);
  EXPECT_GT(twice, once) << "drawn again, the layer keeps its picture";
  EXPECT_EQ(onceAtRest, twice);
  EXPECT_EQ(held(true, 2), twice) << "and keeps it";
  cache.removeAll();
}

// A kept layer drawn at another place on whole pixels casts the mask it cast from the same frame of its
// pixels before, and a mask of its own for another blur: every frame has the bytes of the cards drawn
// afresh, with nothing kept.
TEST(ShadowTest, AKeptLayersShadowAtAnotherPlaceIsTheShadowDrawnAfresh) {
  struct Card {
    double x, y, blur;
  };
  const std::vector<std::vector<Card>> frames{
      {{40, 30, 8}},
      {{40, 30, 8}, {100, 50, 8}},
      {{100, 50, 4}, {40, 30, 8}},
      {{130, 20, 4}, {60, 60, 8}},
  };
  const auto pixels = [&](const std::vector<Card>& cards) {
    Bitmap b(Size{230, 110}, 2, RGBA{0.93, 0.93, 0.94, 1});
    {
      GraphicsContext ctx(b);
      for (const Card& card : cards) {
        ctx.saveGState();
        ctx.translateBy(card.x, card.y);
        ctx.setShadow({0, 3}, card.blur, RGBA{0, 0, 0, 0.3});
        ctx.setLayerKey(GraphicsContext::LayerKey{std::make_shared<const int>(12), [](const void* l, const void* r) {
                                                    return *static_cast<const int*>(l) == *static_cast<const int*>(r);
                                                  }});
        if (ctx.beginReusableTransparencyLayer(Rect{-4, -4, 58, 48})) {
          ctx.fill(Path::roundedRect(Rect{0, 0, 50, 40}, 8), RGBA{0.98, 0.98, 0.99, 1});
          ctx.fill(Path::ellipse(Rect{8, 8, 30, 20}), RGBA{0.2, 0.5, 0.9, 0.7});
        }
        ctx.endTransparencyLayer();
        ctx.restoreGState();
      }
    }
    return quillmere::testing::bitmapBytes(b);
  };
  KeptLayerCache::current().removeAll();
  for (std::size_t frame = 0; frame < frames.size(); ++frame) {
    SCOPED_TRACE(frame);
    std::vector<unsigned char> plain;
    std::thread([&] { plain = pixels(frames[frame]); }).join();
    const std::vector<unsigned char> drawn = pixels(frames[frame]);
    ASSERT_EQ(drawn.size(), plain.size());
    EXPECT_TRUE(std::memcmp(drawn.data(), plain.data(), plain.size()) == 0);
  }
  KeptLayerCache::current().removeAll();
}

// A faded layer kept and composed again at each frame of a fade gives the bytes of the layer drawn
// afresh, inside another layer too; under a clip that cuts it off the pixel grid it is drawn afresh.
TEST(ShadowTest, AFadedLayerKeptIsComposedAsTheLayerDrawnAfresh) {
  enum class Clip { none, wholePixels, offGrid, rounded };
  struct Case {
    const char* name;
    Clip clip;
    bool nested;
    bool composesKept;  // the clip keeps the layer whole: later frames compose the kept layer
  };
  const Case cases[] = {
      {"no clip", Clip::none, false, true},
      {"a clip on whole pixels", Clip::wholePixels, false, true},
      {"a clip off the grid", Clip::offGrid, false, false},
      {"a rounded clip", Clip::rounded, false, false},
      {"inside a layer", Clip::none, true, true},
      {"inside a layer under a rounded clip", Clip::rounded, true, false},
  };
  bool drew = false;
  const auto frame = [&drew](const Case& c, double alpha, bool kept) {
    Bitmap b(Size{120, 90}, 2);
    {
      GraphicsContext ctx(b);
      ctx.fill(Rect{0, 0, 120, 90}, RGBA{0.96, 0.96, 0.97, 1});
      if (c.clip == Clip::wholePixels) ctx.clipToRect(Rect{0, 0, 70, 50.5});
      if (c.clip == Clip::offGrid) ctx.clipToRect(Rect{0, 0, 70.3, 50.2});
      if (c.clip == Clip::rounded) ctx.clip(Path::roundedRect(Rect{12, 8, 90, 70}, 14));
      if (c.nested) ctx.beginTransparencyLayer(Rect{0, 0, 120, 90});
      ctx.saveGState();
      ctx.translateBy(6.5, 4);
      ctx.setAlpha(alpha);
      const Rect bounds{-20, -20, 140, 110};
      bool draws = true;
      if (kept) {
        ctx.setLayerKey(GraphicsContext::LayerKey{std::make_shared<const int>(3), [](const void* x, const void* y) {
                                                    return *static_cast<const int*>(x) == *static_cast<const int*>(y);
                                                  }});
        draws = ctx.beginReusableTransparencyLayerAsPlain(bounds);
      } else {
        ctx.beginTransparencyLayer(bounds);
      }
      drew = draws;
      if (draws) {
        ctx.fill(Path::ellipse(Rect{10, 10, 60, 40}), RGBA{0.2, 0.4, 0.9, 0.8});
        ctx.stroke(Path::roundedRect(Rect{2.5, 2.5, 96, 66}, 10), RGBA{0.1, 0.5, 1, 1}, StrokeStyle(3));
      }
      ctx.endTransparencyLayer();
      ctx.restoreGState();
      if (c.nested) ctx.endTransparencyLayer();
    }
    return quillmere::testing::bitmapBytes(b);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeptLayerCache::current().removeAll();
    for (double alpha : {0.05, 0.37, 0.8}) {
      SCOPED_TRACE(alpha);
      const std::vector<unsigned char> afresh = frame(c, alpha, false);
      // The first frame keeps the layer, the next ones compose it.
      for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(frame(c, alpha, true) == afresh);
        EXPECT_EQ(drew, !c.composesKept || (i == 0 && alpha == 0.05));
      }
    }
  }
  KeptLayerCache::current().removeAll();
}

TEST(ShadowTest, ABlurGivesTheBytesOfThreeRoundedBoxPassesAlongTheRowsThenDownTheColumns) {
  // Each pass averages 2r + 1 neighbours along each row and then down each column, zeros beyond the
  // edges, rounding to the nearest byte after each; every channel of a colour surface alone. Whatever the
  // size (rows and columns left over from the blur's groups of eight included) and the radius (small
  // windows take sixteen-bit sums, wide ones thirty-two-bit ones).
  unsigned seed = 11;
  auto next = [&seed] { return static_cast<unsigned char>((seed = seed * 1103515245u + 12345u) >> 16); };
  const auto reference = [](std::vector<int>& plane, int w, int h, double sigma) {
    const int r = static_cast<int>(std::floor(std::sqrt(4.0 * sigma * sigma + 1) / 2.0)), window = 2 * r + 1;
    std::vector<int> row(plane.size());
    for (int pass = 0; pass < 3 && r > 0; ++pass) {
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          int sum = 0;
          for (int i = std::max(0, x - r); i <= std::min(w - 1, x + r); ++i) sum += plane[y * w + i];
          row[y * w + x] = (sum + window / 2) / window;
        }
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          int sum = 0;
          for (int i = std::max(0, y - r); i <= std::min(h - 1, y + r); ++i) sum += row[i * w + x];
          plane[y * w + x] = (sum + window / 2) / window;
        }
    }
  };
  struct Size2 {
    int w, h;
  };
  for (cairo_format_t format : {CAIRO_FORMAT_A8, CAIRO_FORMAT_ARGB32}) {
    for (Size2 size : {Size2{1, 1}, Size2{5, 3}, Size2{7, 9}, Size2{8, 8}, Size2{17, 16}, Size2{130, 97}, Size2{33, 120}}) {
      for (double sigma : {1.0, 2.0, 3.0, 3.36, 4.0, 6.0, 7.5, 12.0, 40.0}) {
        if (format == CAIRO_FORMAT_ARGB32 && size.w * size.h > 2000 && sigma > 4) continue;
        SCOPED_TRACE(::testing::Message() << (format == CAIRO_FORMAT_A8 ? "A8 " : "ARGB32 ") << size.w << " x " << size.h << ", sigma " << sigma);
        cairo_surface_t* surface = cairo_image_surface_create(format, size.w, size.h);
        cairo_surface_flush(surface);
        unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const int channels = format == CAIRO_FORMAT_A8 ? 1 : 4;
        // Runs of like pixels among noise, as a shape's mask holds.
        for (int y = 0; y < size.h; ++y)
          for (int x = 0; x < size.w * channels; ++x) data[y * stride + x] = (x / 5 + y / 3) % 3 == 0 ? 255 : next();
        std::vector<std::vector<int>> expected(channels, std::vector<int>(static_cast<size_t>(size.w * size.h)));
        for (int c = 0; c < channels; ++c) {
          for (int y = 0; y < size.h; ++y)
            for (int x = 0; x < size.w; ++x) expected[c][y * size.w + x] = data[y * stride + x * channels + c];
          reference(expected[c], size.w, size.h, sigma);
        }
        cairo_surface_mark_dirty(surface);
        blurSurface(surface, sigma);
        cairo_surface_flush(surface);
        int wrong = 0;
        for (int c = 0; c < channels; ++c)
          for (int y = 0; y < size.h; ++y)
            for (int x = 0; x < size.w; ++x) wrong += data[y * stride + x * channels + c] != expected[c][y * size.w + x];
        EXPECT_EQ(wrong, 0);
        cairo_surface_destroy(surface);
      }
    }
  }
}

TEST(ShadowTest, AMasksUniformMiddleFilledAsOneColourGivesTheBytesOfMaskingIt) {
  // A panel's finished mask keeps the box where its widened columns and rows cross; the shadow masked
  // with that box filled by one repeated pixel gives the bytes of masking it whole, over any pixels, in
  // any colour, at any value of the box (copied over a clear target), and leaves the drawing to cairo under
  // a clip that is not one of whole pixels or another operation.
  unsigned seed = 5;
  auto next = [&seed] { return static_cast<unsigned char>((seed = seed * 1103515245u + 12345u) >> 16); };
  const int width = 260, height = 200;
  struct MaskCase {
    const char* name;
    int level;  // of the unblurred shape's middle
    RGBA colour;
    enum class Clip { none, wholePixels, rounded } clip{Clip::none};
    cairo_operator_t operation{CAIRO_OPERATOR_OVER};
    bool clearTarget{false};
  };
  const MaskCase cases[] = {
      {"opaque middle, translucent colour", 255, {0, 0, 0.2, 0.6}},
      {"translucent middle", 143, {0.1, 0.3, 0.2, 0.45}},
      {"a faint middle, opaque colour", 7, {0.9, 0.2, 0.1, 1}},
      {"a transparent middle", 0, {0, 0, 0, 0.5}},
      {"cut by a clip on whole pixels", 200, {0, 0, 0.2, 0.6}, MaskCase::Clip::wholePixels},
      {"under a rounded clip", 200, {0, 0, 0.2, 0.6}, MaskCase::Clip::rounded},
      {"another operation", 200, {0, 0, 0.2, 0.6}, MaskCase::Clip::none, CAIRO_OPERATOR_ADD},
      {"over a clear target", 190, {0, 0, 0.2, 0.6}, MaskCase::Clip::none, CAIRO_OPERATOR_OVER, true},
      {"over a clear target, cut by a clip on whole pixels", 255, {0.3, 0, 0.2, 0.35}, MaskCase::Clip::wholePixels, CAIRO_OPERATOR_OVER, true},
  };
  for (const MaskCase& c : cases) {
    SCOPED_TRACE(c.name);
    cairo_surface_t* shape = cairo_image_surface_create(CAIRO_FORMAT_A8, width / 2, height / 2);
    {
      cairo_t* m = cairo_create(shape);
      cairo_set_source_rgba(m, 0, 0, 0, c.level / 255.0);
      cairo_new_path(m);
      cairo_rectangle(m, 14.5, 12, 100, 76);
      cairo_fill(m);
      cairo_destroy(m);
    }
    cairo_surface_t* mask = finishedShadowMask(shape, 6, 2, width, height);
    cairo_surface_destroy(shape);
    const UniformMaskBox* uniform = uniformMaskBox(mask);
    ASSERT_NE(uniform, nullptr);
    EXPECT_GE((uniform->box[2] - uniform->box[0]) * (uniform->box[3] - uniform->box[1]), 64 * 64);
    cairo_surface_t* targets[2];
    for (int road = 0; road < 2; ++road) {
      seed = 5;
      cairo_surface_t* target = targets[road] = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width + 20, height + 20);
      cairo_surface_flush(target);
      unsigned char* data = cairo_image_surface_get_data(target);
      const int stride = cairo_image_surface_get_stride(target);
      for (int y = 0; y < height + 20; ++y)
        for (int x = 0; x < width + 20; ++x) {
          unsigned char* p = data + y * stride + x * 4;
          // Over a clear target the box is copied rather than composed.
          p[3] = c.clearTarget || (x / 7 + y / 5) % 4 == 0 ? 0 : next();
          for (int k = 0; k < 3; ++k) p[k] = static_cast<unsigned char>(p[3] ? next() % (p[3] + 1) : 0);
        }
      cairo_surface_mark_dirty(target);
      cairo_t* cr = cairo_create(target);
      if (c.clip == MaskCase::Clip::wholePixels) {
        cairo_rectangle(cr, 30, 20, 190, 140);
        cairo_clip(cr);
      }
      if (c.clip == MaskCase::Clip::rounded) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, 140, 110, 90.5, 0, 2 * M_PI);
        cairo_clip(cr);
      }
      cairo_set_operator(cr, c.operation);
      cairo_set_source_rgba(cr, c.colour.red, c.colour.green, c.colour.blue, c.colour.alpha);
      if (road == 0)
        cairo_mask_surface(cr, mask, 9, 11);
      else
        maskShadow(cr, mask, 9, 11);
      cairo_destroy(cr);
      cairo_surface_flush(target);
    }
    const int stride = cairo_image_surface_get_stride(targets[0]);
    EXPECT_EQ(std::memcmp(cairo_image_surface_get_data(targets[0]), cairo_image_surface_get_data(targets[1]),
                          static_cast<size_t>(stride) * (height + 20)),
              0);
    cairo_surface_destroy(targets[0]);
    cairo_surface_destroy(targets[1]);
    cairo_surface_destroy(mask);
  }
}

TEST(ShadowTest, AMaskScaledUpSamplesEachPixelBilinearlyAtItsCentre) {
  // Every output pixel's centre, carried into the small mask, blends the two nearest columns of the two
  // nearest rows (clamped at the edges) by its distance from them, in 8.8 fixed point: whatever the sizes.
  unsigned seed = 7;
  auto next = [&seed] { return static_cast<unsigned char>((seed = seed * 1103515245u + 12345u) >> 16); };
  for (int factor : {2, 3}) {
    for (int sw : {1, 2, 3, 8, 37, 64, 131}) {
      for (int sh : {1, 2, 5}) {
        for (int w : {factor * sw - 1, factor * sw}) {
          const int h = factor * sh;
          SCOPED_TRACE(::testing::Message() << "factor " << factor << ", " << sw << " x " << sh << " to " << w << " x " << h);
          cairo_surface_t* small = cairo_image_surface_create(CAIRO_FORMAT_A8, sw, sh);
          cairo_surface_flush(small);
          unsigned char* data = cairo_image_surface_get_data(small);
          const int stride = cairo_image_surface_get_stride(small);
          for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x) data[y * stride + x] = next();
          cairo_surface_mark_dirty(small);
          cairo_surface_t* big = upsampled(small, factor, w, h);
          const unsigned char* out = cairo_image_surface_get_data(big);
          const int outStride = cairo_image_surface_get_stride(big);
          auto place = [factor](int i, int limit, int& first, int& second, int& weight) {
            const double at = std::clamp((i + 0.5) / factor - 0.5, 0.0, static_cast<double>(limit - 1));
            first = static_cast<int>(at);
            second = std::min(first + 1, limit - 1);
            weight = static_cast<int>((at - first) * 256 + 0.5);
          };
          int wrong = 0;
          for (int y = 0; y < h; ++y) {
            int r0, r1, rw;
            place(y, sh, r0, r1, rw);
            for (int x = 0; x < w; ++x) {
              int c0, c1, cw;
              place(x, sw, c0, c1, cw);
              const int a = data[r0 * stride + c0] * (256 - cw) + data[r0 * stride + c1] * cw;
              const int b = data[r1 * stride + c0] * (256 - cw) + data[r1 * stride + c1] * cw;
              wrong += out[y * outStride + x] != ((a * (256 - rw) + b * rw + (1 << 15)) >> 16);
            }
          }
          EXPECT_EQ(wrong, 0);
          cairo_surface_destroy(big);
          cairo_surface_destroy(small);
        }
      }
    }
  }
}

TEST(ShadowTest, AFadedLayerUnderARoundedClipGivesTheBytesOfCairosPlainRoad) {
  // A faded layer whose bounds cross a rounded clip, holding drawing that stays inside the clip's interior
  // or reaches its corner, gives the bytes cairo gives composing the group with its alpha under the clip.
  struct Case {
    const char* name;
    Rect content;
    Point at;
  };
  const Case cases[] = {
      {"inside the interior", Rect{10, 6, 40, 24}, {30, 20}},
      {"off the pixel grid, inside", Rect{10.3, 6.6, 40, 24}, {30.25, 20.5}},
      {"into the corner", Rect{-4, -8, 40, 24}, {8, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> bytes[2];
    for (int plainly = 0; plainly < 2; ++plainly) {
      Bitmap b(Size{120, 90}, 2);
      {
        GraphicsContext ctx(b);
        ctx.fill(Rect{0, 0, 120, 90}, RGBA{0.95, 0.95, 0.9, 1});
        ctx.clip(Path::roundedRect(Rect{4, 4, 100, 76}, 16), FillRule::nonZero, Shape::roundedRectangle(16).interiorRects(Rect{4, 4, 100, 76}));
        ctx.translateBy(c.at.x, c.at.y);
        const Rect bounds{-20, -20, 90, 70};  // beyond the clip's interior
        auto draw = [&] {
          ctx.fill(Path::roundedRect(c.content, 6), RGBA{0.3, 0.3, 0.8, 1});
          ctx.stroke(Path::ellipse(c.content.insetBy(4, 4)), RGBA{0.8, 0.2, 0.1, 0.8}, StrokeStyle(1.5));
        };
        if (!plainly) {
          ctx.setAlpha(0.5);
          ctx.beginTransparencyLayer(bounds);
          draw();
          ctx.endTransparencyLayer();
        } else {
          cairo_t* cr = ctx.cairo();
          cairo_save(cr);
          cairo_rectangle(cr, bounds.minX(), bounds.minY(), bounds.width(), bounds.height());
          cairo_clip(cr);
          cairo_push_group(cr);
          draw();
          cairo_pattern_t* group = cairo_pop_group(cr);
          cairo_restore(cr);
          cairo_pattern_set_filter(group, CAIRO_FILTER_NEAREST);
          cairo_set_source(cr, group);
          cairo_paint_with_alpha(cr, 0.5);
          cairo_pattern_destroy(group);
        }
      }
      bytes[plainly] = quillmere::testing::bitmapBytes(b);
    }
    ASSERT_EQ(bytes[0].size(), bytes[1].size());
    EXPECT_TRUE(std::memcmp(bytes[0].data(), bytes[1].data(), bytes[0].size()) == 0);
  }
}

TEST(ShadowTest, ALayersPixelBoxesHoldItsContentAndOnlyOpaquePixels) {
  struct Case {
    const char* name;
    std::vector<std::pair<Rect, RGBA>> fills;  // in pixels of a 40 x 30 surface
    std::array<int, 4> content, opaque;
  };
  const Case cases[] = {
      {"empty", {}, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"one opaque block", {{{5, 4, 20, 10}, {1, 0, 0, 1}}}, {5, 4, 25, 14}, {5, 4, 25, 14}},
      {"a translucent middle", {{{5, 4, 20, 10}, {1, 0, 0, 0.5}}}, {5, 4, 25, 14}, {0, 0, 0, 0}},
      {"an opaque cross: the middle row's run, grown while whole rows of it are opaque",
       {{{0, 10, 40, 10}, {0, 0, 1, 1}}, {{15, 0, 10, 30}, {0, 0, 1, 1}}},
       {0, 0, 40, 30},
       {0, 10, 40, 20}},
      {"a faint pixel in a corner", {{{0, 0, 1, 1}, {0, 0, 0, 0.1}}, {{10, 10, 20, 10}, {0, 1, 0, 1}}}, {0, 0, 30, 20},
       {10, 10, 30, 20}},
      {"rows between the first and the last reaching past both, the last the widest",
       {{{10, 2, 4, 2}, {1, 0, 0, 1}}, {{6, 8, 2, 3}, {1, 0, 0, 0.3}}, {{30, 12, 3, 1}, {1, 0, 0, 1}}, {{1, 27, 38, 1}, {0, 0, 1, 1}}},
       {1, 2, 39, 28},
       {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 30);
    cairo_t* cr = cairo_create(s);
    for (const auto& [r, color] : c.fills) {
      cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
      cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
      cairo_fill(cr);
    }
    cairo_destroy(cr);
    const LayerPixelBoxes boxes = measureLayerPixels(s);
    cairo_surface_destroy(s);
    EXPECT_EQ(boxes.content, c.content);
    EXPECT_EQ(boxes.opaque, c.opaque);
  }
}

// A rounded rectangle's outline from the origin, as cairo's arcs draw it.
void roundedRectangle(cairo_t* cr, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, w - r, r, r, -M_PI / 2, 0);
  cairo_arc(cr, w - r, h - r, r, 0, M_PI / 2);
  cairo_arc(cr, r, h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, r, r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// The unblurred mask of a shape `w` x `h` device pixels drawn at (pad, pad) in a frame grown by `pad`
// on each side: a rounded rectangle, or one with a notch of varied alpha cut into its top edge.
struct MaskCase {
  const char* name;
  int w, h;
  double radius;  // of the corners, in device pixels
  double sigma;   // of the blur, in the mask's pixels
  int factor;
  bool notch;
};

cairo_surface_t* shapeMask(const MaskCase& c, int pad, int& fullWidth, int& fullHeight) {
  fullWidth = c.w + 2 * pad;
  fullHeight = c.h + 2 * pad;
  const int mw = (fullWidth + c.factor - 1) / c.factor, mh = (fullHeight + c.factor - 1) / c.factor;
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, mw, mh);
  cairo_t* cr = cairo_create(mask);
  cairo_scale(cr, 1.0 / c.factor, 1.0 / c.factor);
  cairo_translate(cr, pad + 0.3, pad + 0.6);
  roundedRectangle(cr, c.w, c.h, c.radius);
  cairo_fill(cr);
  if (c.notch) {
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.4);
    cairo_rectangle(cr, c.w / 3.0, -1.5, 7.7, 9.2);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  return mask;
}

std::vector<unsigned char> maskBytes(cairo_surface_t* s) {
  cairo_surface_flush(s);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  std::vector<unsigned char> out;
  for (int y = 0; y < h; ++y) out.insert(out.end(), cairo_image_surface_get_data(s) + y * stride, cairo_image_surface_get_data(s) + y * stride + w);
  return out;
}

TEST(ShadowTest, AMaskBlurredWithoutItsLikeColumnsAndRowsGivesTheBytesOfTheWholeBlur) {
  const MaskCase cases[] = {
      {"a panel at twice the size", 1600, 900, 24, 20 / 2.0, 2, false},
      {"a panel with a notch", 1600, 900, 24, 20 / 2.0, 2, true},
      {"an odd-sized sheet", 1201, 777, 20, 7.5, 2, false},
      {"a card, blur at full size", 400, 180, 16, 4, 1, false},
      {"a card with a notch", 400, 180, 16, 3, 1, true},
      {"a wide strip", 900, 40, 6, 2.5, 1, false},
      {"a tall strip", 40, 900, 6, 5.5, 1, false},
      {"too small to leave anything out", 60, 60, 8, 4, 1, false},
      {"a circle", 300, 300, 150, 4, 1, false},
      {"a tight edge shadow, its boxes one pixel wide", 400, 180, 16, 0.5, 1, true},
      {"the widest blur of one-pixel boxes", 176, 110, 11, 0.86, 1, false},
  };
  for (const MaskCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int pad = static_cast<int>(std::ceil(c.sigma * c.factor * 3 + 2));
    int fullWidth = 0, fullHeight = 0;
    cairo_surface_t* whole = shapeMask(c, pad, fullWidth, fullHeight);
    cairo_surface_t* copy = shapeMask(c, pad, fullWidth, fullHeight);
    // The plain road: the whole mask blurred, then scaled up.
    blurSurface(whole, c.sigma);
    cairo_surface_t* expected = c.factor > 1 ? upsampled(whole, c.factor, fullWidth, fullHeight) : cairo_surface_reference(whole);
    const ShadowMaskReduction cut = shadowMaskReduction(copy, c.sigma);
    if (std::string(c.name) != "too small to leave anything out" && std::string(c.name) != "a circle") {
      EXPECT_TRUE(cut.any());
    }
    // The widened mask lies on memory left as the last mask drew it: memory of the pool's the size of the
    // finished mask is let go holding other bytes first.
    cairo_surface_t* used = PixelMemoryPool::shared().makeUnsetA8Surface(fullWidth, fullHeight);
    cairo_surface_flush(used);
    std::memset(cairo_image_surface_get_data(used), 0xa5,
                static_cast<std::size_t>(cairo_image_surface_get_stride(used)) * static_cast<std::size_t>(fullHeight));
    cairo_surface_destroy(used);
    cairo_surface_t* finished = finishedShadowMask(copy, c.sigma, c.factor, fullWidth, fullHeight);
    EXPECT_EQ(cairo_image_surface_get_width(finished), fullWidth);
    EXPECT_EQ(cairo_image_surface_get_height(finished), fullHeight);
    EXPECT_TRUE(maskBytes(finished) == maskBytes(expected));
    // Where the mask was widened (boxes wider than a pixel, and a cut), its rows' padding holds none of
    // those bytes either.
    const bool widened = cut.any() && std::sqrt(4 * c.sigma * c.sigma + 1) >= 2;
    const int stride = cairo_image_surface_get_stride(finished);
    bool paddingClear = true;
    for (int y = 0; y < fullHeight && widened; ++y)
      for (int x = fullWidth; x < stride; ++x) paddingClear &= cairo_image_surface_get_data(finished)[static_cast<std::ptrdiff_t>(y) * stride + x] == 0;
    EXPECT_TRUE(paddingClear);
    for (cairo_surface_t* s : {whole, copy, expected, finished}) cairo_surface_destroy(s);
  }
}

// A mask changed in a box since its finished mask was made: worked out again around the box alone, the
// finished mask is, byte for byte, that of the changed mask finished whole, wherever the box lies.
TEST(ShadowTest, AFinishedMaskWorkedOutAgainAroundAChangedBoxIsTheChangedMaskFinishedWhole) {
  const MaskCase shapes[] = {
      {"a card at twice the size", 500, 300, 24, 3, 2, false},
      {"a card at full size", 400, 180, 16, 4, 1, true},
  };
  struct Change {
    const char* name;
    // The box (left, top, right, bottom) in a mask of w x h pixels.
    std::array<int, 4> (*box)(int w, int h);
  };
  const Change changes[] = {
      {"at a corner of the shape", [](int, int) { return std::array<int, 4>{20, 20, 34, 36}; }},
      {"on an edge of the shape", [](int, int) { return std::array<int, 4>{120, 18, 150, 30}; }},
      {"inside the shape", [](int, int) { return std::array<int, 4>{90, 60, 110, 75}; }},
      {"touching the mask's top-left border", [](int, int) { return std::array<int, 4>{0, 0, 12, 9}; }},
      {"touching the mask's bottom-right border", [](int w, int h) { return std::array<int, 4>{w - 15, h - 11, w, h}; }},
      {"a single pixel", [](int, int) { return std::array<int, 4>{40, 40, 41, 41}; }},
  };
  for (const MaskCase& shape : shapes)
    for (const Change& change : changes) {
      SCOPED_TRACE(std::string(shape.name) + ", " + change.name);
      const int pad = static_cast<int>(std::ceil(shape.sigma * shape.factor * 3 + 2));
      int fullWidth = 0, fullHeight = 0;
      cairo_surface_t* before = shapeMask(shape, pad, fullWidth, fullHeight);
      cairo_surface_t* after = shapeMask(shape, pad, fullWidth, fullHeight);
      const int w = cairo_image_surface_get_width(after), h = cairo_image_surface_get_height(after);
      const std::array<int, 4> box = change.box(w, h);
      // Alpha of every kind in the box: a fading outline's translucent edge.
      cairo_surface_flush(after);
      for (int y = box[1]; y < box[3]; ++y)
        for (int x = box[0]; x < box[2]; ++x)
          cairo_image_surface_get_data(after)[static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(after) + x] =
              static_cast<unsigned char>((x * 37 + y * 11) % 256);
      cairo_surface_mark_dirty(after);
      cairo_surface_t* afterCopy = shapeMask(shape, pad, fullWidth, fullHeight);
      cairo_surface_flush(afterCopy);
      for (int y = 0; y < h; ++y)
        std::memcpy(cairo_image_surface_get_data(afterCopy) + static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(afterCopy),
                    cairo_image_surface_get_data(after) + static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(after), static_cast<size_t>(w));
      cairo_surface_mark_dirty(afterCopy);
      cairo_surface_t* expected = finishedShadowMask(afterCopy, shape.sigma, shape.factor, fullWidth, fullHeight);
      cairo_surface_t* finished = finishedShadowMask(before, shape.sigma, shape.factor, fullWidth, fullHeight);
      ASSERT_TRUE(refinishShadowMask(after, finished, box, shape.sigma, shape.factor));
      EXPECT_TRUE(maskBytes(finished) == maskBytes(expected));
      for (cairo_surface_t* s : {before, after, afterCopy, expected, finished}) cairo_surface_destroy(s);
    }
}

// A group of `w` x `h` pixels: a rounded rectangle, its colour changing across the middle (where its alpha
// stays), optionally with a notch of varied alpha in its top edge.
struct GroupCase {
  const char* name;
  int w, h;
  double radius;
  double sigma;  // of the blur, in the mask's pixels
  int factor;
  int originX, originY;  // the mask's first pixel, in the group's pixels
  bool notch;
};

cairo_surface_t* groupSurface(const GroupCase& c) {
  cairo_surface_t* group = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, c.w, c.h);
  cairo_t* cr = cairo_create(group);
  roundedRectangle(cr, c.w, c.h, c.radius);
  cairo_clip(cr);
  cairo_set_source_rgba(cr, 0.8, 0.8, 0.85, 0.75);
  cairo_paint(cr);
  cairo_set_source_rgba(cr, 0.6, 0.2, 0.2, 0.75);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_rectangle(cr, c.w / 2 + 3, 0, 5, c.h);
  cairo_fill(cr);
  if (c.notch) {
    cairo_set_source_rgba(cr, 0, 0, 0, 0.4);
    cairo_rectangle(cr, c.w / 3, 0, 7, 9);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  return group;
}

// A group case drawn, its whole mask finished the plain way, and the cut its repeats allow.
struct GroupMasks {
  cairo_surface_t* group;
  int fullWidth, fullHeight, w, h;
  cairo_surface_t* whole;
  cairo_surface_t* expected;
  ShadowMaskReduction cut;

  explicit GroupMasks(const GroupCase& c)
      : group(groupSurface(c)),
        fullWidth(c.w - 2 * c.originX),
        fullHeight(c.h - 2 * c.originY),
        w((fullWidth + c.factor - 1) / c.factor),
        h((fullHeight + c.factor - 1) / c.factor),
        whole(cairo_image_surface_create(CAIRO_FORMAT_A8, w, h)) {
    copyAlpha(group, whole, c.originX, c.originY, c.factor);
    expected = finishedShadowMask(whole, c.sigma, c.factor, fullWidth, fullHeight);
    cut = repeatsMaskReduction(repeatsAround(group, c.w / 2 - 20, c.h / 2), c.originX, c.originY, c.factor, w, h, c.sigma);
  }
  GroupMasks(const GroupMasks&) = delete;
  GroupMasks& operator=(const GroupMasks&) = delete;
  ~GroupMasks() {
    for (cairo_surface_t* s : {group, whole, expected}) cairo_surface_destroy(s);
  }
  // The group's alpha without the cut's middle columns and rows; the caller destroys it.
  cairo_surface_t* reduced(const GroupCase& c) const {
    cairo_surface_t* r = cairo_image_surface_create(CAIRO_FORMAT_A8, w - cut.columns, h - cut.rows);
    copyReducedAlpha(group, r, c.originX, c.originY, c.factor, cut);
    return r;
  }
};

TEST(ShadowTest, AGroupsMaskMadeWithoutItsRepeatedMiddleFinishesToTheBytesOfItsWholeMask) {
  // The mask of a group whose middle columns and rows repeat is read from the group without their middle,
  // wherever it lies on the mask's grid, and finishes to the bytes the whole mask does; a group whose
  // repeats are too short to leave anything out is made whole.
  const GroupCase cases[] = {
      {"a panel at twice the size", 1200, 700, 32, 6, 2, -38, -30, false},
      {"a panel a pixel over, at twice the size", 1200, 700, 32, 6, 2, -37, -29, true},
      {"an odd-sized panel at twice the size", 1201, 777, 20, 7.5, 2, -49, -48, false},
      {"a card at full size", 400, 180, 16, 4, 1, -14, -15, true},
      {"a card, a wide blur", 500, 300, 16, 11, 1, -35, -35, false},
      {"too short to leave anything out", 90, 70, 12, 6, 1, -20, -20, false},
  };
  for (const GroupCase& c : cases) {
    SCOPED_TRACE(c.name);
    const GroupMasks m(c);
    if (std::string(c.name) == "too short to leave anything out") {
      EXPECT_FALSE(m.cut.any());
    } else {
      ASSERT_TRUE(m.cut.columns > 0 && m.cut.rows > 0);
      cairo_surface_t* reduced = m.reduced(c);
      cairo_surface_t* finished = finishedReducedShadowMask(reduced, m.cut, c.sigma, c.factor, m.fullWidth, m.fullHeight);
      EXPECT_EQ(cairo_image_surface_get_width(finished), m.fullWidth);
      EXPECT_EQ(cairo_image_surface_get_height(finished), m.fullHeight);
      EXPECT_TRUE(maskBytes(finished) == maskBytes(m.expected));
      ASSERT_NE(uniformMaskBox(finished), nullptr);
      const UniformMaskBox& box = *uniformMaskBox(finished);
      const std::vector<unsigned char> bytes = maskBytes(finished);
      for (int y = box.box[1]; y < box.box[3]; y += 7)
        for (int x = box.box[0]; x < box.box[2]; x += 5) ASSERT_EQ(bytes[static_cast<std::size_t>(y) * m.fullWidth + x], box.value);
      cairo_surface_destroy(finished);
      cairo_surface_destroy(reduced);
    }
  }
}

TEST(ShadowTest, AMaskLeftUnwrittenInItsMiddleIsWrittenBeforeAnyMaskingThatReachesIt) {
  // A group's mask finished with its repeated rows (but the first) left on memory holding other bytes
  // gives the whole mask's bytes everywhere else; masked through clips above those rows they stay
  // unwritten and give the bytes of the whole mask, and a clip reaching into them, or a masking with no
  // clip, writes them first.
  const GroupCase cases[] = {
      {"a panel at twice the size", 1200, 700, 32, 6, 2, -38, -30, false},
      {"an odd-sized panel at twice the size", 1201, 777, 20, 7.5, 2, -49, -48, false},
      {"a card, a wide blur", 500, 300, 16, 11, 1, -35, -35, false},
  };
  enum class Clip { beside, reaching, none };
  for (const GroupCase& c : cases) {
    for (const Clip clip : {Clip::beside, Clip::reaching, Clip::none}) {
      SCOPED_TRACE(std::string(c.name) + (clip == Clip::beside ? ", clipped beside" : clip == Clip::reaching ? ", clipped into it" : ", no clip"));
      const GroupMasks m(c);
      const int fullWidth = m.fullWidth, fullHeight = m.fullHeight;
      cairo_surface_t* expected = m.expected;
      const ShadowMaskReduction cut = m.cut;
      ASSERT_TRUE(cut.columns > 0 && cut.rows > 0);
      cairo_surface_t* reduced = m.reduced(c);
      cairo_surface_t* used = PixelMemoryPool::shared().makeUnsetA8Surface(fullWidth, fullHeight);
      cairo_surface_flush(used);
      std::memset(cairo_image_surface_get_data(used), 0xa5,
                  static_cast<std::size_t>(cairo_image_surface_get_stride(used)) * static_cast<std::size_t>(fullHeight));
      cairo_surface_destroy(used);
      cairo_surface_t* finished = finishedReducedShadowMask(reduced, cut, c.sigma, c.factor, fullWidth, fullHeight, true);
      ASSERT_NE(uniformMaskBox(finished), nullptr);
      const UniformMaskBox box = *uniformMaskBox(finished);
      const std::array<int, 4> u = box.unwritten;
      ASSERT_TRUE(u[2] - u[0] > 16 && u[3] - u[1] > 16);
      EXPECT_EQ(u[0], 0);
      EXPECT_EQ(u[1], box.box[1] + 1);
      EXPECT_EQ(u[2], fullWidth);
      EXPECT_EQ(u[3], box.box[3]);
      const std::vector<unsigned char> bytes = maskBytes(finished), wanted = maskBytes(expected);
      std::size_t differ = 0;
      for (int y = 0; y < fullHeight; ++y)
        for (int x = 0; x < fullWidth; ++x)
          if (!(x >= u[0] && x < u[2] && y >= u[1] && y < u[3]))
            differ += bytes[static_cast<std::size_t>(y) * fullWidth + x] != wanted[static_cast<std::size_t>(y) * fullWidth + x];
      EXPECT_EQ(differ, 0u);
      // Masked at (7, 5) on a target of varied pixels, through cairo's own masking of the whole mask beside.
      const int at[2] = {7, 5};
      cairo_surface_t* targets[2];
      for (int road = 0; road < 2; ++road) {
        cairo_surface_t* target = targets[road] = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, fullWidth + 20, fullHeight + 20);
        cairo_t* cr = cairo_create(target);
        cairo_set_source_rgba(cr, 0.2, 0.4, 0.6, 0.5);
        cairo_paint(cr);
        if (clip == Clip::beside) {
          // The box's first row and what lies above it.
          cairo_rectangle(cr, 0, 0, fullWidth + 20, at[1] + box.box[1] + 1);
          cairo_clip(cr);
        } else if (clip == Clip::reaching) {
          cairo_rectangle(cr, 0, 0, at[0] + box.box[0] + 1, fullHeight + 20);
          cairo_clip(cr);
        }
        cairo_set_source_rgba(cr, 0, 0, 0.1, 0.6);
        if (road == 0)
          maskPlainly(cr, finished, at[0], at[1]);
        else
          cairo_mask_surface(cr, expected, at[0], at[1]);
        cairo_destroy(cr);
      }
      EXPECT_TRUE(quillmere::testing::surfaceBytes(targets[0]) == quillmere::testing::surfaceBytes(targets[1]));
      const std::array<int, 4> left = uniformMaskBox(finished)->unwritten;
      EXPECT_EQ(left[2] > left[0], clip == Clip::beside);
      if (clip != Clip::beside) {
        EXPECT_TRUE(maskBytes(finished) == wanted);
      }
      for (cairo_surface_t* s : {reduced, finished, targets[0], targets[1]}) cairo_surface_destroy(s);
    }
  }
}

// A panel's mask finished on memory fresh from the kernel with its repeated rows (but the first) left
// unwritten brings in only the pages of the rows it writes; laid under a panel it reads those rows from the
// first, the bytes of the whole mask masked over nothing, and leaves them unwritten.
TEST(ShadowTest, APanelsMaskBringsInOnlyThePagesOfTheRowsItWrites) {
  const auto faults = [] {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt + u.ru_majflt;
  };
  const GroupCase c{"a panel at twice the size", 2400, 1400, 32, 6, 2, -38, -30, false};
  const GroupMasks m(c);
  cairo_surface_t* reduced = m.reduced(c);
  PixelMemoryPool::shared().removeAll();
  const long before = faults();
  cairo_surface_t* finished = finishedReducedShadowMask(reduced, m.cut, c.sigma, c.factor, m.fullWidth, m.fullHeight, true);
  const long brought = faults() - before;
  ASSERT_NE(uniformMaskBox(finished), nullptr);
  const std::array<int, 4> u = uniformMaskBox(finished)->unwritten;
  ASSERT_GT(u[3] - u[1], m.fullHeight * 4 / 5);
  // The rows written are a sixth of the mask: with the blur's own memory, less than half its pages.
  const long pages = static_cast<long>(m.fullHeight) * cairo_image_surface_get_stride(finished) / 4096;
  EXPECT_LT(brought, pages / 2);
  cairo_surface_t* targets[2];
  for (int road = 0; road < 2; ++road) {
    cairo_surface_t* target = targets[road] = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, m.fullWidth + 20, m.fullHeight + 20);
    cairo_t* cr = cairo_create(target);
    cairo_set_source_rgba(cr, 0, 0, 0.1, 0.6);
    if (road == 0)
      EXPECT_TRUE(maskShadowUnder(cr, finished, 7, 5, {}));
    else
      cairo_mask_surface(cr, m.expected, 7, 5);
    cairo_destroy(cr);
  }
  EXPECT_TRUE(quillmere::testing::surfaceBytes(targets[0]) == quillmere::testing::surfaceBytes(targets[1]));
  EXPECT_TRUE(uniformMaskBox(finished)->unwritten == u);
  for (cairo_surface_t* s : {reduced, finished, targets[0], targets[1]}) cairo_surface_destroy(s);
}

TEST(ShadowTest, APanelsKeptShadowDrawsTheBytesOfAFreshOneAndAnotherBlurOrColourDrawsAnew) {
  // A panel-sized rounded rectangle with a wide shadow, at scale 2, as the switcher's panel casts it.
  const auto draw = [](double blur, RGBA colour) {
    Bitmap b(Size{500, 300}, 2);
    GraphicsContext ctx(b);
    ctx.setShadow({0, 6}, blur, colour);
    ctx.fill(Path::roundedRect(Rect{40, 30, 420, 220}, 14), RGBA{0.95, 0.95, 0.95, 1});
    return quillmere::testing::bitmapBytes(b);
  };
  ShadowMaskCache& cache = ShadowMaskCache::current();
  cache.removeAll();
  const auto fresh = draw(30, RGBA{0, 0, 0, 0.4});
  EXPECT_EQ(cache.count(), 1u);
  EXPECT_TRUE(draw(30, RGBA{0, 0, 0, 0.4}) == fresh);
  EXPECT_EQ(cache.count(), 1u);
  // Another blur is another mask; another colour composes the kept mask in that colour.
  EXPECT_FALSE(draw(24, RGBA{0, 0, 0, 0.4}) == fresh);
  EXPECT_EQ(cache.count(), 2u);
  EXPECT_FALSE(draw(30, RGBA{0.2, 0, 0, 0.6}) == fresh);
  EXPECT_EQ(cache.count(), 2u);
  cache.removeAll();
  EXPECT_TRUE(draw(30, RGBA{0, 0, 0, 0.4}) == fresh);
}


// The alpha copied into a mask, at factors 1 and 2, for every source width about the sixteen-pixel steps
// and offsets in and out of the source: the bytes a pixel-by-pixel reading gives, and no read past the
// source's rows (the sanitizers watch the last row, whose end is the end of its memory).
TEST(ShadowTest, AlphaCopiedIntoAMaskIsEachPixelsOwnAtEveryWidthAndOffset) {
  for (int factor : {1, 2}) {
    for (int sw = 1; sw <= 70; ++sw) {
      for (int dx : {-3, 0, 1, 5}) {
        const int sh = 3;
        std::vector<std::uint32_t> words(static_cast<std::size_t>(sw) * sh);
        for (std::size_t i = 0; i < words.size(); ++i) words[i] = static_cast<std::uint32_t>((i * 37 + 11) % 256) << 24;
        // The source's words end exactly at the end of their own memory.
        std::vector<std::uint32_t> exact(words);
        cairo_surface_t* argb = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(exact.data()), CAIRO_FORMAT_ARGB32, sw, sh,
                                                                    sw * 4);
        const int mw = sw / factor + 4, mh = sh;
        cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, mw, mh);
        copyAlpha(argb, mask, dx, 0, factor);
        cairo_surface_flush(mask);
        const unsigned char* m = cairo_image_surface_get_data(mask);
        const int mstride = cairo_image_surface_get_stride(mask);
        for (int y = 0; y < mh; ++y) {
          const int sy = factor * y;
          for (int x = 0; x < mw; ++x) {
            const int sx = factor * x + dx;
            const unsigned expected = sx >= 0 && sx < sw && sy < sh ? words[static_cast<std::size_t>(sy) * sw + sx] >> 24 : 0;
            ASSERT_EQ(m[y * mstride + x], expected) << "factor " << factor << " width " << sw << " dx " << dx << " at " << x << "," << y;
          }
        }
        cairo_surface_destroy(mask);
        cairo_surface_destroy(argb);
      }
    }
  }
}

TEST(ShadowTest, AShadowedLayerDrawnStraightIntoAClearGroupGivesTheBytesOfItsOwnGroup) {
  struct Case {
    const char* name;
    RGBA color;
    Size offset;
    double blur;
    double scale;  // of the user space, within a target of two pixels a point
    Rect outer;    // the enclosing layer's bounds
    double width{120};
    bool hollow{false};  // the card outlined, transparent inside its opaque ring
  };
  const RGBA opaque{0.95, 0.96, 0.98, 1}, translucent{0.2, 0.5, 0.9, 0.55};
  const Rect wide{-22, -20, 210, 180};
  const Case cases[] = {
      {"opaque", opaque, {0, 3}, 8, 1, wide},
      {"translucent", translucent, {0, 3}, 8, 1, wide},
      {"a shadow reaching far past the layer", translucent, {14, 18}, 10, 1, wide},
      {"a wide blur at half resolution", opaque, {-6, 9}, 16, 1, wide},
      {"a scale off whole pixels", translucent, {3, 5}, 9, 1.25, wide},
      // Rows whose runs end a few pixels past a step of eight, and opaque runs beside transparent ones.
      {"an odd width", translucent, {1, 4}, 7, 1, wide, 117.5},
      {"a hollow card of an odd width", opaque, {-3, 5}, 9, 1, wide, 101.5, true},
      // The enclosing layer's bounds cut the shadow: the layer takes a group of its own.
      {"a shadow cut by the enclosing bounds", translucent, {14, 18}, 10, 1, Rect{4, 4, 132, 102}},
  };
  const auto draw = [](const Case& c, bool clearGroup) {
    Bitmap b(Size{260, 220}, 2);
    {
      GraphicsContext ctx(b);
      ctx.fill(Rect{0, 0, 260, 220}, RGBA{0.9, 0.91, 0.93, 1});
      ctx.translateBy(24, 22);
      ctx.scaleBy(c.scale, c.scale);
      ctx.saveGState();
      ctx.setShadow({0, 4}, 12, RGBA{0, 0, 0, 0.3});
      ctx.beginTransparencyLayer(c.outer);
      // A drawing that marks nothing: the group is no longer known to be clear.
      if (!clearGroup) ctx.stroke(Path::ellipse(Rect{0, 0, 10, 10}), RGBA{0, 0, 0, 0}, StrokeStyle(1));
      ctx.saveGState();
      ctx.setShadow(c.offset, c.blur, RGBA{0.1, 0, 0.3, 0.45});
      ctx.beginTransparencyLayer(Rect{10, 10, c.width, 90});
      const Path card = Path::roundedRect(Rect{12.5, 12.25, c.width - 5, 85.5}, 11);
      if (c.hollow)
        ctx.stroke(card, c.color, StrokeStyle(5));
      else
        ctx.fill(card, c.color);
      ctx.fill(Path::ellipse(Rect{30.3, 25.6, 50, 30}), RGBA{0.9, 0.3, 0.1, 0.6});
      ctx.endTransparencyLayer();
      ctx.restoreGState();
      ctx.endTransparencyLayer();
      ctx.restoreGState();
    }
    return quillmere::testing::bitmapBytes(b);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(draw(c, true) == draw(c, false));
  }
}

TEST(ShadowTest, AShadowedLayerDrawnStraightIntoAFrameThatStartsClearGivesTheBytesOfItsOwnGroup) {
  // A panel's shadowed plate drawn first onto a frame that starts transparent is drawn into the frame's
  // own pixels, with its shadow laid under it, in place of a group of pooled memory the size of the
  // panel. The bytes are those of the plate's own group composed over its shadow on a cleared frame: on
  // memory that is clear, and on memory that still holds an earlier frame (the plate drawn elsewhere, as
  // the frame before in a grow-in), where every pixel the plate and its shadow reach is set afresh.
  struct Case {
    const char* name;
    RGBA plate;
    double scale;
    Rect bounds;  // the layer's; the plate fills it but for a margin
    Size offset;
    double blur;
    Size frame;
  };
  const RGBA opaque{0.95, 0.95, 0.96, 1}, translucent{0.85, 0.86, 0.9, 0.75};
  const Size frame{480, 400};
  const Case cases[] = {
      {"an opaque plate", opaque, 2, Rect{30, 26, 420, 330}, {0, 6}, 20, frame},
      {"a translucent plate", translucent, 2, Rect{30, 26, 420, 330}, {0, 6}, 20, frame},
      {"a blur at full resolution", translucent, 2, Rect{30, 26, 420, 330}, {2, 3}, 5, frame},
      {"at one pixel a point", translucent, 1, Rect{30, 26, 820, 660}, {0, 6}, 20, Size{880, 720}},
      // The shadow falls past the frame's edges: only its part on the frame is laid.
      {"a shadow past the frame's edges", translucent, 2, Rect{4, 6, 466, 380}, {0, 8}, 20, frame},
  };
  const auto drawPlate = [](GraphicsContext& ctx, const Case& c, double dx, double dy) {
    ctx.saveGState();
    ctx.translateBy(dx, dy);
    ctx.setShadow(c.offset, c.blur, RGBA{0, 0, 0, 0.35});
    ctx.beginTransparencyLayer(c.bounds);
    ctx.fill(Path::roundedRect(c.bounds.insetBy(3, 3), 14), c.plate);
    ctx.stroke(Path::roundedRect(c.bounds.insetBy(3.5, 3.5), 13.5), RGBA{1, 1, 1, 0.4}, StrokeStyle(1));
    ctx.endTransparencyLayer();
    ctx.restoreGState();
    // The panel's content over the plate.
    ctx.fill(Path::ellipse(Rect{dx + 60, dy + 50, 70, 40}), RGBA{0.2, 0.5, 0.9, 1});
  };
  enum class Start { cleared, clear, earlierFrame };
  const auto draw = [&](const Case& c, Start start) {
    Bitmap b = start == Start::cleared ? Bitmap(c.frame, c.scale) : Bitmap::unset(c.frame, c.scale);
    if (start == Start::clear) b.fill(RGBA{0, 0, 0, 0});
    if (start == Start::earlierFrame) {
      GraphicsContext earlier(b, Appearance::aqua, TargetPixels::unset);
      drawPlate(earlier, c, -9, 7);
    }
    {
      // A frame that starts cleared draws the plate through its own group.
      GraphicsContext ctx(b, Appearance::aqua, start == Start::cleared ? TargetPixels::kept : TargetPixels::unset);
      drawPlate(ctx, c, 0, 0);
    }
    return quillmere::testing::bitmapBytes(b);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<unsigned char> throughGroup = draw(c, Start::cleared);
    EXPECT_TRUE(draw(c, Start::clear) == throughGroup) << "first draw";
    EXPECT_TRUE(draw(c, Start::earlierFrame) == throughGroup) << "redraw over an earlier frame";
  }
}

}  // namespace
}  // namespace quillmere::platform::ui
