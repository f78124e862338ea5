// Sidebar glyphs: the art table, the styles' colouring rules, stroke widths that follow the size, the
// optical scale about the centre, the design-space shape's scaling, the icon view's symbol box, and the
// glyph's kept layers, which draw what the layers drawn in place do.
#include <gtest/gtest.h>

#include <cstring>

#include "kit/ui/SidebarGlyph.h"
#include "kit/ui/SidebarGlyphView.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/ui/KeptLayerCache.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/Views.h"
#include "tests/support/BitmapBytes.h"

namespace quillmere {
namespace {

using namespace platform::ui;

// Checks sidebar glyphs from their art table to the finished pixels. The art supplies layers in a
// 24-unit design space, a style resolves them to colour, opacity and fill or stroke, and a design
// transform and the requested size place them in the view. The early tests check these steps as
// plain functions; the later ones render views and measure or compare bitmaps. The last test
// shares the current kept-layer cache with the views it draws, so it empties it before and after.
TEST(SidebarGlyphTest, StylesRoundTripTheirRawValues) {
  for (SidebarGlyphStyle style : kAllSidebarGlyphStyles) {
    EXPECT_EQ(sidebarGlyphStyleFromRawValue(rawValue(style)), style);
  }
  EXPECT_EQ(rawValue(SidebarGlyphStyle::tintedHierarchical), "tintedHierarchical");
  // Unknown text gives no style instead of a default, so the caller has to pick its own fallback.
  EXPECT_EQ(sidebarGlyphStyleFromRawValue("Duotone"), std::nullopt);
  EXPECT_EQ(sidebarGlyphStyleFromRawValue(""), std::nullopt);
}

TEST(SidebarGlyphTest, EveryGlyphHasArtWhosePathsAllParsedInsideTheDesignSpace) {
  for (SidebarGlyph glyph : SidebarGlyph::allCases) {
    const SidebarGlyphArt& art = glyph.art();
    ASSERT_FALSE(art.layers.empty()) << glyph.name();
    for (const auto& layer : art.layers) {
      // An empty path here would mean that the layer's art gave nothing to draw.
      EXPECT_FALSE(layer.path.isEmpty()) << glyph.name();
      const Rect b = layer.path.boundingRect();
      EXPECT_GE(b.minX(), 0) << glyph.name();
      EXPECT_GE(b.minY(), 0) << glyph.name();
      EXPECT_LE(b.maxX(), 24) << glyph.name();
      EXPECT_LE(b.maxY(), 24) << glyph.name();
      // Stroked at the widest line and scaled about the centre, each layer stays inside the glyph's box:
      // the frame the view clips each layer to cuts none of it.
      const Rect drawn = layer.path.applying(SidebarGlyphView::designTransform(art.opticalScale)).boundingRect().insetBy(-0.875, -0.875);
      // 0.875 is half of the 1.75 line, the part of a stroke that falls outside its path, and the
      // negative inset grows the box by it. The about circle runs from 2 to 22, shrinks to 3.2 to
      // 20.8 and grows to 2.325 to 21.675, which fits. Art that reaches 0 or 24 at scale 1 passes
      // the checks above but fails this one.
      EXPECT_TRUE(Rect(0, 0, 24, 24).contains(drawn)) << glyph.name();
    }
    // About is the one glyph with an optical scale; a new scaled glyph has to be added here.
    EXPECT_EQ(art.opticalScale, glyph == SidebarGlyph::about ? 0.88 : 1.0) << glyph.name();
    // Built once: the same object every time.
    EXPECT_EQ(&glyph.art(), &art);
  }
}

TEST(SidebarGlyphTest, StrokeWidthFollowsSizeAndStyle) {
  const StrokeStyle small = SidebarGlyphView::strokeStyle(SidebarGlyphStyle::duotone, 16);
  const StrokeStyle large = SidebarGlyphView::strokeStyle(SidebarGlyphStyle::duotone, 32);
  EXPECT_DOUBLE_EQ(large.lineWidth, 2 * small.lineWidth);
  // The width is the style's base times size / 24, so size 24 shows the base itself: 1.75 for
  // duotone and 1.5 for the tinted hierarchical style. At 48 the monochrome hierarchical one
  // doubles 1.5 to 3.0.
  EXPECT_DOUBLE_EQ(SidebarGlyphView::strokeStyle(SidebarGlyphStyle::duotone, 24).lineWidth, 1.75);
  EXPECT_DOUBLE_EQ(SidebarGlyphView::strokeStyle(SidebarGlyphStyle::tintedHierarchical, 24).lineWidth, 1.5);
  EXPECT_DOUBLE_EQ(SidebarGlyphView::strokeStyle(SidebarGlyphStyle::monochromeHierarchical, 48).lineWidth, 3.0);
  EXPECT_EQ(small.lineCap, LineCap::round);
  EXPECT_EQ(small.lineJoin, LineJoin::round);
  EXPECT_EQ(small.miterLimit, 10);
}

TEST(SidebarGlyphTest, StylesDecideWhichLayersTakeTheTint) {
  // The tint and the foreground differ, so a layer that takes the wrong one is caught by
  // comparison.
  const ShapeStyle tint = Color::sRGB(1, 0, 0);
  const ShapeStyle fg = Color::primary();
  // dock: outline stroke, accent fill 1.0, two outline fills 0.4.
  const SidebarGlyphArt& dock = SidebarGlyph(SidebarGlyph::dock).art();
  using R = SidebarGlyphView::ResolvedLayer;
  // A resolved layer holds colour, opacity and whether it is filled. In duotone the accent alone
  // takes the tint, at full opacity.
  EXPECT_EQ(SidebarGlyphView::resolve(dock, SidebarGlyphStyle::duotone, tint, fg),
            (std::vector<R>{{fg, 1.0, false}, {tint, 1.0, true}, {fg, 0.4, true}, {fg, 0.4, true}}));
  // Here every layer is tinted, and the accent is set apart by opacity instead: its 1.0 drops to
  // 0.45, while the outline fills keep their 0.4.
  EXPECT_EQ(SidebarGlyphView::resolve(dock, SidebarGlyphStyle::tintedHierarchical, tint, fg),
            (std::vector<R>{{tint, 1.0, false}, {tint, 0.45, true}, {tint, 0.4, true}, {tint, 0.4, true}}));
  // The opacities match the tinted style; the foreground simply replaces the tint.
  EXPECT_EQ(SidebarGlyphView::resolve(dock, SidebarGlyphStyle::monochromeHierarchical, tint, fg),
            (std::vector<R>{{fg, 1.0, false}, {fg, 0.45, true}, {fg, 0.4, true}, {fg, 0.4, true}}));
  // A stroked accent is drawn at the accent factor alone.
  const auto about = SidebarGlyphView::resolve(SidebarGlyph(SidebarGlyph::about).art(),
                                               SidebarGlyphStyle::tintedHierarchical, tint, fg);
  // The accent is the last layer of this art, and false marks it as stroked.
  EXPECT_EQ(about.back(), (R{tint, 0.45, false}));
}

TEST(SidebarGlyphTest, OpticalScaleShrinksAboutTheCentre) {
  const Path circle = SidebarGlyph(SidebarGlyph::about).art().layers.front().path;  // circle in (2, 2, 20, 20)
  const Rect scaled = circle.applying(SidebarGlyphView::designTransform(0.88)).boundingRect();
  EXPECT_NEAR(scaled.width(), 20 * 0.88, 1e-6);
  // Scaling about the origin would also give a width of 17.6 but would move the middle from 12 to
  // 10.56, which the two midpoint checks catch.
  EXPECT_NEAR(scaled.midX(), 12, 1e-6);
  EXPECT_NEAR(scaled.midY(), 12, 1e-6);
}

TEST(SidebarGlyphTest, DesignSpaceShapeStretchesIntoANonSquareRectangle) {
  // The 24 is the side of the design space that gets mapped onto the target rectangle.
  const DesignSpaceShape shape{Path(Rect{0, 0, 24, 24}), 24, AffineTransform::identity()};
  // The axes scale separately: x by 48 / 24 = 2 and y by 24 / 24 = 1, after which the rectangle's
  // origin is added.
  const Rect b = shape.pathIn(Rect{10, 5, 48, 24}).boundingRect();
  EXPECT_NEAR(b.minX(), 10, 1e-9);
  EXPECT_NEAR(b.minY(), 5, 1e-9);
  EXPECT_NEAR(b.width(), 48, 1e-9);
  EXPECT_NEAR(b.height(), 24, 1e-9);
  // The transform applies in design units, before scaling.
  const DesignSpaceShape moved{Path(Rect{0, 0, 12, 12}), 24, AffineTransform::translation(12, 0)};
  // Moving 12 units first and then scaling by 2 gives 24; moving after the scaling would give 12.
  EXPECT_NEAR(moved.pathIn(Rect{0, 0, 48, 48}).boundingRect().minX(), 24, 1e-9);
}

TEST(SidebarGlyphTest, IconViewDrawsASymbolInFiveSixthsOfItsBoxAndAGlyphInAllOfIt) {
  platform::VirtualMainLoop loop;
  auto frameOf = [&](SidebarIcon icon) {
    ViewHarness h(loop, View(SidebarIconView(std::move(icon), Color::sRGB(0, 0, 1), 36)).accessibilityIdentifier("icon"),
                  HarnessOptions(std::nullopt));
    return h.find("icon").frame();
  };
  // Both kinds report the full 36-point box, so the symbol's smaller drawing does not shift a
  // row's layout.
  EXPECT_EQ(frameOf(SidebarIcon::glyph(SidebarGlyph::general)).size, (Size{36, 36}));
  EXPECT_EQ(frameOf(SidebarIcon::symbol("gearshape")).size, (Size{36, 36}));

  // The symbol is drawn 5/6 as wide as the same symbol filling the whole box.
  auto inkWidth = [&](View icon) {
    // Scale 2 makes the 36-point box 72 pixels wide, and the white ground keeps the blue ink easy
    // to tell apart.
    ViewHarness h(loop, ZStack({ColorView(Color::white()), std::move(icon)}).frame(36, 36), HarnessOptions(std::nullopt, 2));
    Bitmap bitmap = h.render();
    // These starting values turn a picture without ink into a negative width, here -1 - 72 + 1 =
    // -72, which the check on the full width rejects.
    int minX = bitmap.pixelWidth(), maxX = -1;
    for (int y = 0; y < bitmap.pixelHeight(); ++y) {
      for (int x = 0; x < bitmap.pixelWidth(); ++x) {
        const RGBA p = bitmap.pixel(x, y);
        // White is also strong in blue, so low red is what marks the ink.
        if (p.blue > 0.5 && p.red < 0.5) {
          minX = std::min(minX, x);
          maxX = std::max(maxX, x);
        }
      }
    }
    return maxX - minX + 1;
  };
  const Color blue = Color::sRGB(0, 0, 1);
  const int full = inkWidth(Image::system("square.fill", ImageOptions::resizableImage()).foregroundStyle(blue).frame(36, 36));
  const int icon = inkWidth(View(SidebarIconView(SidebarIcon::symbol("square.fill"), blue, 36)));
  ASSERT_GT(full, 0);
  // Ink 72 pixels wide would call for 60; the two spare pixels absorb soft edges and rounding.
  EXPECT_NEAR(icon, full * 5.0 / 6.0, 2.0);
}

// Each layer is kept and composed again for an equal glyph: drawn after others or over its own kept
// layers, a glyph has the pixels of its layers filled and stroked straight onto the canvas.
TEST(SidebarGlyphTest, KeptLayersDrawAsTheLayersThemselves) {
  struct Case {
    const char* what;
    SidebarGlyph glyph;
    Color tint;
    SidebarGlyphStyle style{SidebarGlyphStyle::duotone};
    double size{18};
  };
  // The order matters. Most rows change the tint, style, size or art of the first, so a layer kept
  // under too loose a match would show up as wrong pixels, and the dock returns at once and again
  // at the end to be drawn from what was kept.
  const Case cases[] = {
      {"dock", SidebarGlyph::dock, Color::sRGB(0, 0, 1)},
      {"dock again", SidebarGlyph::dock, Color::sRGB(0, 0, 1)},
      {"another tint", SidebarGlyph::dock, Color::sRGB(1, 0, 0)},
      {"hierarchical", SidebarGlyph::dock, Color::sRGB(0, 0, 1), SidebarGlyphStyle::tintedHierarchical},
      {"larger", SidebarGlyph::dock, Color::sRGB(0, 0, 1), SidebarGlyphStyle::duotone, 24},
      {"scaled art", SidebarGlyph::about, Color::sRGB(0, 0.5, 0)},
      {"dock once more", SidebarGlyph::dock, Color::sRGB(0, 0, 1)},
  };
  platform::VirtualMainLoop loop;
  auto pixels = [&](const View& glyph, const Case& c) {
    // The 20 extra points leave a margin around the glyph. At scale 2 the offset of (10.5, 10)
    // lands on whole pixels, 21 and 20.
    HarnessOptions options(Size{c.size + 20, c.size + 20}, 2, false);
    // The view takes its style from the environment, not from an argument.
    options.environment = options.environment.setting(sidebarGlyphStyle, c.style);
    ViewHarness h(loop, ZStack({ColorView(Color::white()), glyph.offset(10.5, 10)}, Alignment::topLeading()).frame(c.size + 20, c.size + 20),
                  options);
    return quillmere::testing::bitmapBytes(h.render());
  };
  // Starting empty means the count at the end comes from this test's own drawing.
  KeptLayerCache::current().removeAll();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SidebarGlyphArt& art = c.glyph.art();
    // Resolved layers have the same order as the art's layers, so one index serves both below.
    const auto resolved = SidebarGlyphView::resolve(art, c.style, ShapeStyle(c.tint), ShapeStyle(Color::primary()));
    std::vector<View> layers;
    for (std::size_t i = 0; i < art.layers.size(); ++i) {
      const Shape shape = DesignSpaceShape{art.layers[i].path, 24, SidebarGlyphView::designTransform(art.opticalScale)}.shape();
      const auto& r = resolved[i];
      // The stroke width needs the case's size: duotone at 18 gives 1.75 * 18 / 24 = 1.3125.
      const View drawn = r.isFill ? Fill(shape, r.colour) : Stroke(shape, r.colour, SidebarGlyphView::strokeStyle(c.style, c.size));
      layers.push_back(drawn.opacity(r.opacity));
    }
    const auto expected = pixels(ZStack(std::move(layers)).frame(c.size, c.size), c);
    // The same glyph is drawn twice, so the second round finds the layers the first one left.
    for (const char* round : {"after the one before", "over its own kept layers"}) {
      SCOPED_TRACE(round);
      const auto drawn = pixels(View(SidebarGlyphView(art, c.tint, c.size)), c);
      // This has to stop the test on a mismatch, because memcmp below reads the expected length
      // from both buffers.
      ASSERT_EQ(drawn.size(), expected.size());
      EXPECT_TRUE(std::memcmp(drawn.data(), expected.data(), expected.size()) == 0);
    }
  }
  // Without this check the comparison would also pass if nothing were kept at all.
  EXPECT_GT(KeptLayerCache::current().count(), 0u) << "the layers were kept";
  KeptLayerCache::current().removeAll();
}

}  // namespace
}  // namespace quillmere
