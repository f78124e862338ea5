// Values and drawing: colours per appearance, paths and shapes, the graphics context (fills, strokes,
// gradients, clips, shadows, transparency layers), text through pango, and views drawn to PNG.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <numbers>
#include <optional>
#include <set>
#include <vector>

#include "platform/foundation/TemporaryDirectory.h"
#include "platform/Platform.h"
#include "platform/appkit/ApplicationColour.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"
#include "platform/ui/MemoryAtRest.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/TextEngine.h"
#include "tests/support/MetricsTableTextEngine.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/UndoManager.h"
#include "platform/ui/Views.h"
#include "platform/ui/KeptLayerCache.h"
#include "platform/ui/PixelMemoryPool.h"
#include "platform/ui/BodyContext.h"
#include "tests/support/BitmapBytes.h"
#include "tests/support/CountedFill.h"

namespace quillmere::platform::ui {
namespace {

TEST(ColorTest, DynamicAndSystemColoursResolvePerAppearance) {
  const Color tint = Color::dynamic(Color::rgb8(255, 141, 40), Color::rgb8(255, 146, 48));
  EXPECT_NEAR(tint.resolve(Appearance::aqua).green, 141 / 255.0, 1e-9);
  EXPECT_NEAR(tint.resolve(Appearance::darkAqua).green, 146 / 255.0, 1e-9);
  const Color sep = Color::separator().opacity(0.6);
  EXPECT_EQ(sep.systemName(), SystemColor::separator);
  EXPECT_NEAR(sep.resolve(Appearance::aqua).alpha, 0.098 * 0.6, 1e-9);
  EXPECT_GT(Color::separator().resolve(Appearance::accessibilityHighContrastAqua).alpha, Color::separator().resolve(Appearance::aqua).alpha);
  EXPECT_EQ(Color::system(SystemColor::red), Color::system(SystemColor::red));
  EXPECT_NE(Color::system(SystemColor::red), Color::system(SystemColor::systemRed));
  EXPECT_EQ(systemColorNamed("controlAccentColor"), SystemColor::controlAccent);
}

// A symbol drawn again alike composes the picture kept from before; another colour or place is drawn anew.
TEST(SymbolTest, ASymbolDrawnAgainIsTheSameAndAnotherColourOrPlaceIsDrawnAnew) {
  ImageSource chevron;
  chevron.name = "chevron.right";
  auto draw = [&](const Rect& rect, const RGBA& tint) {
    Bitmap b(Size{40, 40}, 2, RGBA{1, 1, 1, 1});
    GraphicsContext ctx(b);
    Image::drawSource(ctx, chevron, rect, tint);
    return b;
  };
  auto darkest = [](const Bitmap& b) {
    std::pair<int, int> at{0, 0};
    double least = 4;
    for (int y = 0; y < b.pixelHeight(); ++y)
      for (int x = 0; x < b.pixelWidth(); ++x) {
        const RGBA p = b.pixel(x, y);
        if (p.red + p.green + p.blue < least) least = p.red + p.green + p.blue, at = {x, y};
      }
    return at;
  };
  const Rect here{10, 10, 16, 16};
  const Bitmap first = draw(here, RGBA{1, 0, 0, 1});
  EXPECT_EQ(testing::bitmapBytes(draw(here, RGBA{1, 0, 0, 1})), testing::bitmapBytes(first));
  const auto [x, y] = darkest(first);
  EXPECT_GT(first.pixel(x, y).red, 0.9);
  const Bitmap blue = draw(here, RGBA{0, 0, 1, 1});
  EXPECT_GT(blue.pixel(x, y).blue, 0.9);
  EXPECT_LT(blue.pixel(x, y).red, 0.5);
  const Bitmap moved = draw(here.offsetBy(6, 3), RGBA{1, 0, 0, 1});
  EXPECT_EQ(darkest(moved), (std::pair<int, int>{x + 12, y + 6}));
}

// Drawing inside a rounded clip's straight-edged interior leaves the clip's mask out: it gives the bytes
// the drawing gives without that clip, while every rectangular clip, and the rounded one for drawing that
// reaches its corners or is faded by a layer, still applies.
TEST(ClipTest, AShapedClipLeftOutInsideItsInteriorKeepsEveryOtherClip) {
  const Rect box{0, 0, 100, 100};
  const Shape rounded = Shape::roundedRectangle(20);
  const Path circle = Path::ellipse({30.3, 35.7, 30, 30});
  auto draw = [&](bool roundedClip, auto&& body) {
    Bitmap b(Size{100, 100}, 1);
    b.fill(RGBA{1, 1, 1, 1});
    GraphicsContext ctx(b);
    ctx.clipToRect({0, 0, 70, 100});
    if (roundedClip) ctx.clip(rounded.path(box), FillRule::nonZero, rounded.interiorRects(box));
    body(ctx);
    return b;
  };
  auto blueCircle = [&](GraphicsContext& ctx) { ctx.fill(circle, RGBA{0, 0, 1, 1}); };
  EXPECT_EQ(testing::bitmapBytes(draw(true, blueCircle)), testing::bitmapBytes(draw(false, blueCircle)));

  // A fill over everything: the rectangle cuts it at x 70, the rounded corner at the top left.
  const Bitmap all = draw(true, [](GraphicsContext& ctx) { ctx.fill(Rect{0, 0, 100, 100}, RGBA{1, 0, 0, 1}); });
  EXPECT_EQ(all.pixel(50, 50), (RGBA{1, 0, 0, 1}));
  EXPECT_EQ(all.pixel(80, 50), (RGBA{1, 1, 1, 1}));
  EXPECT_EQ(all.pixel(1, 1), (RGBA{1, 1, 1, 1}));

  // Inside the interior, in a layer of its own: the layer's rectangle and the outer rectangle still cut.
  const Bitmap layered = draw(true, [](GraphicsContext& ctx) {
    ctx.beginTransparencyLayer(Rect{10, 40, 80, 20});
    ctx.fill(Rect{0, 30, 100, 40}, RGBA{0, 1, 0, 1});
    ctx.endTransparencyLayer();
  });
  EXPECT_EQ(layered.pixel(50, 50), (RGBA{0, 1, 0, 1}));
  EXPECT_EQ(layered.pixel(5, 50), (RGBA{1, 1, 1, 1}));
  EXPECT_EQ(layered.pixel(75, 50), (RGBA{1, 1, 1, 1}));
  EXPECT_EQ(layered.pixel(50, 35), (RGBA{1, 1, 1, 1}));
}

// A fill clipped to its own outline (a wash of the shape its area clips to) gives the bytes of the fill
// alone, so such a clip may be left out: translucent and opaque, on whole pixels and off them, at both
// scales, over a backdrop of one colour and over one that changes along the edges.
TEST(ClipTest, AFillClippedToItsOwnOutlineHasTheBytesOfTheFillAlone) {
  struct Case {
    const char* name;
    Shape shape;
    Rect box;
    double scale;
    RGBA colour;
    bool stripedBackdrop;
  };
  const Case cases[] = {
      {"faint wash on whole points at scale two", Shape::roundedRectangle(12), {10, 8, 150, 70}, 2, {0, 0, 0, 0.03}, false},
      {"faint wash over a changing backdrop", Shape::roundedRectangle(12), {10, 8, 150, 70}, 2, {0, 0, 0, 0.03}, true},
      {"half-opaque card off whole pixels", Shape::roundedRectangle(9), {10.25, 8.5, 140.5, 60.75}, 2, {0.1, 0.3, 0.9, 0.5}, false},
      {"opaque card at scale one", Shape::roundedRectangle(16), {6, 5, 150, 80}, 1, {0.2, 0.6, 0.3, 1}, true},
      {"circular corners off whole pixels at scale one", Shape::roundedRectangle(10, RoundedCornerStyle::circular), {7.5, 6.3, 120, 50},
       1, {0.9, 0.2, 0.1, 0.4}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto draw = [&](bool clipped) {
      Bitmap b(Size{180, 100}, c.scale);
      b.fill(RGBA{0.95, 0.93, 0.9, 1});
      GraphicsContext ctx(b);
      if (c.stripedBackdrop)
        for (int i = 0; i < 18; ++i) ctx.fill(Path(Rect{i * 10.0, 0, 5, 100}), RGBA{0.2, 0.4, 0.8, 0.3});
      const Path outline = c.shape.path(c.box);
      if (clipped) ctx.clip(outline, FillRule::nonZero, c.shape.interiorRects(c.box));
      ctx.fill(outline, c.colour);
      return b;
    };
    const Bitmap alone = draw(false);
    EXPECT_EQ(testing::bitmapBytes(draw(true)), testing::bitmapBytes(alone));
    // The fill was drawn (a case that drew nothing would compare equal too).
    EXPECT_NE(alone.colorAt({c.box.midX(), c.box.midY()}), alone.colorAt({2, 2}));
  }
}

// A rectangular clip off whole pixels (a layer's bounds on half points) cuts only the pixels along its
// edges: shadows, fills and strokes among its whole pixels inside give the bytes they give under a clip of
// whole pixels around them, at both scales, in a layer and plainly; one that reaches the clip's edge is
// still cut there, partly covering its edge pixels.
TEST(ClipTest, ARectangleOffWholePixelsLeavesOutWhatLiesAmongItsWholePixels) {
  struct Case {
    const char* name;
    double scale;
    bool inLayer;
  };
  const Case cases[] = {{"at scale 2", 2, false}, {"at scale 1", 1, false}, {"in a layer at scale 2", 2, true}};
  const Rect offPixels{10.25, 8.75, 150.5, 100.5}, wholePixels{5, 5, 165, 110};
  auto scene = [](GraphicsContext& ctx) {
    ctx.saveGState();
    ctx.setShadow({0, 2}, 8, RGBA{0, 0, 0, 0.3});
    ctx.beginTransparencyLayer(Rect{30, 25, 80, 50});
    ctx.fill(Path::roundedRect(Rect{40, 30, 60, 36}, 8), RGBA{1, 1, 1, 1});
    ctx.endTransparencyLayer();
    ctx.restoreGState();
    ctx.fill(Path::roundedRect(Rect{45.3, 35.6, 40, 20}, 5), RGBA{0.2, 0.4, 0.9, 0.35});
    ctx.stroke(Path::roundedRect(Rect{40.5, 30.5, 59, 35}, 8), RGBA{0.1, 0.1, 0.1, 0.6}, StrokeStyle(1));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto draw = [&](const Rect& clip, auto&& body) {
      Bitmap b(Size{180, 130}, c.scale);
      b.fill(RGBA{0.9, 0.92, 0.95, 1});
      GraphicsContext ctx(b);
      if (c.inLayer) ctx.beginTransparencyLayer(Rect{0, 0, 180, 130});
      ctx.clipToRect(clip);
      body(ctx);
      if (c.inLayer) ctx.endTransparencyLayer();
      return b;
    };
    const Bitmap off = draw(offPixels, scene);
    EXPECT_EQ(testing::bitmapBytes(off), testing::bitmapBytes(draw(wholePixels, scene)));
    EXPECT_NE(testing::bitmapBytes(off), testing::bitmapBytes(draw(wholePixels, [](GraphicsContext&) {})));
    // A fill over everything is cut at the clip's edges, whose pixels it covers partly.
    const auto everything = [](GraphicsContext& ctx) { ctx.fill(Rect{0, 0, 180, 130}, RGBA{1, 0, 0, 1}); };
    const Bitmap cut = draw(offPixels, everything);
    EXPECT_EQ(cut.pixel(static_cast<int>(80 * c.scale), static_cast<int>(60 * c.scale)), (RGBA{1, 0, 0, 1}));
    const RGBA backdrop = draw(wholePixels, [](GraphicsContext&) {}).pixel(0, 0);
    EXPECT_EQ(cut.pixel(static_cast<int>(5 * c.scale), static_cast<int>(60 * c.scale)), backdrop);
    const RGBA edge = cut.pixel(static_cast<int>(std::floor(offPixels.minX() * c.scale)), static_cast<int>(60 * c.scale));
    EXPECT_GT(edge.red, backdrop.red);
    EXPECT_LT(edge.red, 1.0);
  }
}

// A shadowed layer that reaches over a rounded clip's straight edge, away from its corners, is clipped
// there as by the clip's bounding rectangle, byte for byte; one reaching a corner still has it cut.
TEST(ClipTest, DrawingOverAShapedClipsStraightEdgeIsClippedAsByItsRectangle) {
  const Rect box{0, 0, 120, 80};
  const Shape rounded = Shape::roundedRectangle(12);
  auto draw = [&](bool roundedClip, Rect layer) {
    Bitmap b(Size{120, 80}, 2);
    b.fill(RGBA{1, 1, 1, 1});
    GraphicsContext ctx(b);
    if (roundedClip) {
      ctx.clip(rounded.path(box), FillRule::nonZero, rounded.interiorRects(box));
    } else {
      ctx.clipToRect(box);
    }
    ctx.saveGState();
    ctx.setShadow(Size{0, 1}, 6, RGBA{0, 0, 0, 0.4});
    ctx.beginTransparencyLayer(layer);
    ctx.fill(Path::roundedRect(layer, 4), RGBA{0.2, 0.4, 0.9, 1});
    ctx.endTransparencyLayer();
    ctx.restoreGState();
    return b;
  };
  const Rect overTheTop{40, 2, 40, 30};
  EXPECT_EQ(testing::bitmapBytes(draw(true, overTheTop)), testing::bitmapBytes(draw(false, overTheTop)));
  const Rect inTheCorner{2, 2, 30, 30};
  EXPECT_NE(testing::bitmapBytes(draw(true, inTheCorner)), testing::bitmapBytes(draw(false, inTheCorner)));
  EXPECT_EQ(draw(true, inTheCorner).pixel(0, 0), (RGBA{1, 1, 1, 1}));
}

// Culling bounds never cut a path short: they hold the flattened path, and equal it where the curves end
// at their extremes, as a rounded rectangle's corners do.
TEST(PathTest, ControlPointBoundsHoldThePath) {
  const Rect r{3, 5, 100, 50};
  Path bulge;
  bulge.move({0, 0});
  bulge.addCurve({40, 0}, {10, -40}, {30, 60});
  const std::vector<Path> paths{Shape::capsule().path(r), Shape::circle().path(r), Path::roundedRect(r, 10, RoundedCornerStyle::continuous),
                                Path::roundedRect(r, 10, RoundedCornerStyle::circular), bulge};
  for (const Path& p : paths) {
    const Rect tight = p.boundingRect(), culling = p.controlPointBounds();
    EXPECT_LE(culling.minX(), tight.minX());
    EXPECT_LE(culling.minY(), tight.minY());
    EXPECT_GE(culling.maxX(), tight.maxX());
    EXPECT_GE(culling.maxY(), tight.maxY());
  }
  EXPECT_EQ(Path::roundedRect(r, 10, RoundedCornerStyle::circular).controlPointBounds(), r);
  EXPECT_EQ(Path().controlPointBounds(), Rect{});
}

// A path's bounding rectangle is the box of the points it flattens to, to the last bit, whether its curves
// stay within the points it passes through (found without flattening) or bulge past them.
TEST(PathTest, BoundingRectIsTheBoxOfTheFlattenedPath) {
  const Rect r{3.3, 5.7, 100.25, 50.5};
  Path bulge;
  bulge.move({0, 0});
  bulge.addCurve({40, 0}, {10, -40}, {30, 60});
  Path quads;
  quads.move({1, 1});
  quads.addLine({20, 10});
  quads.addQuadCurve({20, 1}, {10, 8});
  Path quadsPast = quads;
  quadsPast.addQuadCurve({1, 1}, {30, -9});
  Path reopened;  // lines after a close start again where the closed subpath began
  reopened.move({5, 5});
  reopened.addLine({9, 5});
  reopened.closeSubpath();
  reopened.addLine({-2, 7});
  reopened.addCurve({-1, 12}, {-2, 8}, {-1.5, 11});
  Path fromNowhere;  // a curve with no start begins at the origin
  fromNowhere.addCurve({7, 3}, {2, 1}, {5, 2});
  const std::vector<Path> paths{Shape::capsule().path(r),
                                Shape::circle().path(r),
                                Shape::ellipse().path(r),
                                Path::roundedRect(r, 10, RoundedCornerStyle::continuous),
                                Path::roundedRect(r, 10, RoundedCornerStyle::circular),
                                Path::roundedRect(Rect{0.1, 0.2, 7.3, 3.1}, 40, RoundedCornerStyle::continuous),
                                Shape::unevenRoundedRectangle({2, 9, 0, 14}).path(r),
                                Path(r),
                                bulge,
                                quads,
                                quadsPast,
                                reopened,
                                fromNowhere,
                                Path()};
  for (const Path& p : paths) {
    bool any = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (const auto& line : p.flattened(0.01))
      for (const Point& q : line.points) {
        if (!any) x0 = x1 = q.x, y0 = y1 = q.y, any = true;
        x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
      }
    const Rect flattened = any ? Rect{x0, y0, x1 - x0, y1 - y0} : Rect{};
    const Rect bounds = p.boundingRect();
    EXPECT_EQ(bounds.minX(), flattened.minX());
    EXPECT_EQ(bounds.minY(), flattened.minY());
    EXPECT_EQ(bounds.width(), flattened.width());
    EXPECT_EQ(bounds.height(), flattened.height());
  }
}

// A shape's interior rectangles lie inside its outline: every corner of each is inside the path.
TEST(PathTest, InteriorRectanglesLieInsideTheShape) {
  const Rect r{2, 3, 120, 48};
  const std::vector<Shape> shapes{Shape::rectangle(), Shape::roundedRectangle(10), Shape::roundedRectangle(30, RoundedCornerStyle::circular),
                                  Shape::roundedRectangle(12).inset(3), Shape::capsule(), Shape::circle(), Shape::ellipse()};
  for (const Shape& shape : shapes) {
    const Path outline = shape.path(r);
    const auto interior = shape.interiorRects(r);
    EXPECT_FALSE(interior.empty());
    for (const Rect& in : interior)
      for (Point p : {Point{in.minX() + 0.01, in.minY() + 0.01}, Point{in.maxX() - 0.01, in.minY() + 0.01},
                      Point{in.minX() + 0.01, in.maxY() - 0.01}, Point{in.maxX() - 0.01, in.maxY() - 0.01}})
        EXPECT_TRUE(outline.contains(p)) << p;
  }
  EXPECT_TRUE(Shape::custom([](Rect x) { return Path(x); }).interiorRects(r).empty());
}

TEST(PathTest, ShapesContainmentTrimAndFillRules) {
  const Rect r{0, 0, 100, 50};
  EXPECT_TRUE(Shape::capsule().path(r).contains({50, 25}));
  EXPECT_FALSE(Shape::capsule().path(r).contains({1, 1}));
  EXPECT_TRUE(Shape::rectangle().path(r).contains({1, 1}));
  // Insetting a rounded rectangle shrinks the rectangle and its radius.
  EXPECT_EQ(Shape::roundedRectangle(10).inset(2).path(r).boundingRect(), Rect(2, 2, 96, 46));
  // Continuous corners start further along the edge than circular ones.
  const Path cont = Path::roundedRect(r, 10, RoundedCornerStyle::continuous);
  const Path circ = Path::roundedRect(r, 10, RoundedCornerStyle::circular);
  EXPECT_EQ(cont.elements()[0].points[0].x, 10 * 1.528665);
  EXPECT_EQ(circ.elements()[0].points[0].x, 10);
  // A ring: even-odd leaves the middle out, non-zero (same direction) fills it.
  Path ring;
  ring.addEllipse({0, 0, 100, 100});
  ring.addEllipse({25, 25, 50, 50});
  EXPECT_FALSE(ring.contains({50, 50}, FillRule::evenOdd));
  EXPECT_TRUE(ring.contains({50, 50}, FillRule::nonZero));
  // Half of a square's outline.
  const Path half = Path(Rect{0, 0, 10, 10}).trimmedPath(0, 0.5);
  EXPECT_NEAR(half.length(), 20, 0.01);
  Path arc;
  arc.addArc({0, 0}, 10, Angle::degrees(0), Angle::degrees(90), false);
  EXPECT_NEAR(arc.currentPoint().y, 10, 1e-9);
}

// Each continuous corner passes through the midpoint of the circular arc of its radius: for capsules
// (the corner takes the whole short side) and for small radii alike.
// Containment flattens only the curves near the point; it must answer as the crossings of the whole
// flattened outline do, near every corner, edge and curve, for both fill rules.
TEST(PathTest, ContainmentMatchesTheWholeFlattenedOutline) {
  auto reference = [](const Path& path, Point p, FillRule rule) {
    int winding = 0, crossings = 0;
    for (const auto& pl : path.flattened(0.05)) {
      const auto& pts = pl.points;
      if (pts.size() < 2) continue;
      for (std::size_t i = 0; i < pts.size(); ++i) {
        const Point a = pts[i], b = pts[(i + 1) % pts.size()];
        if ((a.y <= p.y) == (b.y <= p.y)) continue;
        if (a.x + (p.y - a.y) / (b.y - a.y) * (b.x - a.x) > p.x) {
          ++crossings;
          winding += b.y > a.y ? 1 : -1;
        }
      }
    }
    return rule == FillRule::evenOdd ? crossings % 2 == 1 : winding != 0;
  };
  const Rect r{3, 5, 80, 40};
  Path ring;
  ring.addEllipse({0, 0, 60, 60});
  ring.addEllipse({15, 15, 30, 30});
  Path open;  // an open subpath of a quad, a line and a curve, then one started by a line after a close
  open.move({0, 0});
  open.addQuadCurve({40, 40}, {60, -10});
  open.addLine({10, 50});
  open.addCurve({0, 0}, {-20, 30}, {30, 10});
  open.closeSubpath();
  open.addLine({70, 20});
  open.addArc({40, 30}, 20, Angle::degrees(10), Angle::degrees(250), true);
  const std::pair<const char*, Path> paths[] = {
      {"continuous", Shape::roundedRectangle(12, RoundedCornerStyle::continuous).path(r)},
      {"circular", Shape::roundedRectangle(12, RoundedCornerStyle::circular).path(r)},
      {"capsule", Shape::capsule().path(r)},
      {"circle", Shape::circle().path(r)},
      {"uneven", Shape::unevenRoundedRectangle(RectangleCornerRadii{2, 18, 0, 9}).path(r)},
      {"ring", ring},
      {"open", open},
  };
  for (const auto& [name, path] : paths) {
    int inside = 0, checked = 0;
    for (double y = -12; y <= 62; y += 0.7) {
      for (double x = -12; x <= 92; x += 0.9) {
        for (FillRule rule : {FillRule::nonZero, FillRule::evenOdd}) {
          const bool want = reference(path, {x, y}, rule);
          ASSERT_EQ(path.contains({x, y}, rule), want) << name << " at " << x << ", " << y;
          inside += want;
          ++checked;
        }
      }
    }
    EXPECT_GT(inside, 0) << name;
    EXPECT_LT(inside, checked) << name;
  }
}

TEST(PathTest, ContinuousCornersPassThroughTheCircularArcsMidpoint) {
  struct Row {
    Rect rect;
    double radius;
  };
  const Row rows[] = {{{0, 0, 200, 40}, 20}, {{0, 0, 36, 120}, 18}, {{0, 0, 100, 50}, 10}, {{0, 0, 100, 50}, 3},
                      {{0, 0, 100, 50}, 0.5}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.radius);
    const Path p = Path::roundedRect(row.rect, row.radius, RoundedCornerStyle::continuous);
    // The top-trailing corner: the first cubic, from the top edge down the trailing one.
    const auto cubic = std::find_if(p.elements().begin(), p.elements().end(),
                                    [](const Path::Element& e) { return e.kind == Path::Element::Kind::cubic; });
    ASSERT_NE(cubic, p.elements().end());
    const Point start = std::prev(cubic)->points[0];
    const auto& [c1, c2, end] = cubic->points;
    const Point mid{(start.x + 3 * c1.x + 3 * c2.x + end.x) / 8, (start.y + 3 * c1.y + 3 * c2.y + end.y) / 8};
    const double r = row.radius, inward = r * (1 - std::numbers::sqrt2 / 2);
    EXPECT_NEAR(mid.x, row.rect.maxX() - inward, 0.01);
    EXPECT_NEAR(mid.y, row.rect.minY() + inward, 0.01);
  }
}

TEST(GraphicsContextTest, FillsGradientsClipsShadowsAndLayers) {
  Bitmap b(Size{100, 100}, 1);
  GraphicsContext ctx(b);
  ctx.setFillColor(RGBA{0, 0, 1, 1});
  ctx.addRect({0, 0, 50, 50});
  ctx.fillPath();
  EXPECT_EQ(b.pixel(10, 10), (RGBA{0, 0, 1, 1}));
  ctx.saveGState();
  ctx.clipToRect({50, 0, 50, 50});
  Gradient g{Color::black(), Color::white()};
  ctx.drawLinearGradient(g, {50, 0}, {100, 0});
  ctx.restoreGState();
  EXPECT_LT(b.pixel(52, 10).red, 0.1);
  EXPECT_GT(b.pixel(97, 10).red, 0.9);
  EXPECT_EQ(b.pixel(10, 60).alpha, 0);  // the clip kept the gradient out
  ctx.saveGState();
  ctx.setShadow({0, 10}, 4, RGBA{0, 0, 0, 1});
  ctx.fill(Rect{10, 60, 20, 20}, RGBA{1, 1, 1, 1});
  ctx.restoreGState();
  EXPECT_GT(b.pixel(20, 85).alpha, 0.5);  // the shadow below the square
  ctx.setAlpha(0.5);
  ctx.beginTransparencyLayer();
  ctx.fill(Rect{60, 60, 20, 20}, RGBA{1, 0, 0, 1});
  ctx.fill(Rect{70, 60, 20, 20}, RGBA{1, 0, 0, 1});
  ctx.endTransparencyLayer();
  // The overlap is not darker: the layer is composed once at half alpha.
  EXPECT_NEAR(b.pixel(75, 70).alpha, 0.5, 0.01);
  EXPECT_NEAR(b.pixel(65, 70).alpha, 0.5, 0.01);
}

// A faded layer without a shadow is composed straight from its group: it must give the very pixels of
// the same single shape faded on its own, under every compositing operation, transform, clip and bound,
// over a backdrop that is partly transparent (so a wrong operation or alpha shows).
TEST(GraphicsContextTest, FadedLayerMatchesTheFadedShapeItHolds) {
  struct Case {
    const char* name;
    CompositingOperation operation;
    double alpha;
    double rotation;
    Point offset;
    std::optional<Rect> bounds;
    bool clipped;
  };
  const Case cases[] = {
      {"over", CompositingOperation::sourceOver, 0.5, 0, {0, 0}, std::nullopt, false},
      {"over, bounded, half-point offset", CompositingOperation::sourceOver, 0.3, 0, {0.5, 0.25}, Rect{8, 8, 40, 30}, false},
      {"over, rotated and clipped", CompositingOperation::sourceOver, 0.7, 0.3, {3, 2}, std::nullopt, true},
      {"copy clears the rest of the clip", CompositingOperation::copy, 0.6, 0, {0, 0}, Rect{8, 8, 40, 30}, true},
      {"destination out", CompositingOperation::destinationOut, 0.4, 0.2, {0, 0}, std::nullopt, false},
      {"source in", CompositingOperation::sourceIn, 0.8, 0, {1.5, 0}, Rect{0, 0, 70, 50}, true},
      {"plus lighter", CompositingOperation::plusLighter, 0.5, 0, {0, 0}, std::nullopt, false},
  };
  const Rect shape{12, 10, 30, 22};
  auto draw = [&](const Case& c, bool inLayer) {
    Bitmap b(Size{64, 48}, 2);
    b.fill(RGBA{0.1, 0.6, 0.3, 0.5});
    GraphicsContext ctx(b);
    ctx.translateBy(c.offset.x, c.offset.y);
    ctx.rotateBy(c.rotation);
    if (c.clipped) ctx.clipToRect({4, 6, 50, 33.5});
    ctx.setCompositingOperation(c.operation);
    ctx.setAlpha(c.alpha);
    if (inLayer) {
      ctx.beginTransparencyLayer(c.bounds);
      ctx.fill(Path::roundedRect(shape, 6), RGBA{0.9, 0.2, 0.1, 0.8});
      ctx.endTransparencyLayer();
    } else {
      ctx.fill(Path::roundedRect(shape, 6), RGBA{0.9, 0.2, 0.1, 0.8});
    }
    return b;
  };
  for (const Case& c : cases) {
    const Bitmap layered = draw(c, true), plain = draw(c, false);
    auto same = [](const RGBA& a, const RGBA& e) {
      return std::abs(a.red - e.red) < 0.02 && std::abs(a.green - e.green) < 0.02 && std::abs(a.blue - e.blue) < 0.02 &&
             std::abs(a.alpha - e.alpha) <= 1.5 / 255;
    };
    const RGBA backdrop = plain.pixel(120, 90);  // a corner that no case draws over
    int differing = 0, changed = 0;
    for (int y = 0; y < plain.pixelHeight(); ++y)
      for (int x = 0; x < plain.pixelWidth(); ++x) {
        if (!same(layered.pixel(x, y), plain.pixel(x, y))) ++differing;
        if (!same(layered.pixel(x, y), backdrop)) ++changed;
      }
    EXPECT_EQ(differing, 0) << c.name;
    // The layer reached the backdrop (a case that drew nothing would pass the comparison too).
    EXPECT_GT(changed, 400) << c.name;
  }
}

namespace {

// The path as cairo takes it from the context.
void cairoPath(cairo_t* cr, const Path& p) {
  cairo_new_path(cr);
  using K = Path::Element::Kind;
  Point cur{};
  for (const auto& e : p.elements()) {
    if (e.kind == K::move) cairo_move_to(cr, e.points[0].x, e.points[0].y);
    if (e.kind == K::line) cairo_line_to(cr, e.points[0].x, e.points[0].y);
    if (e.kind == K::quad) {
      const Point c = e.points[0], to = e.points[1];
      cairo_curve_to(cr, cur.x + 2.0 / 3 * (c.x - cur.x), cur.y + 2.0 / 3 * (c.y - cur.y), to.x + 2.0 / 3 * (c.x - to.x),
                     to.y + 2.0 / 3 * (c.y - to.y), to.x, to.y);
    }
    if (e.kind == K::cubic) cairo_curve_to(cr, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x, e.points[2].y);
    if (e.kind == K::close) cairo_close_path(cr);
    if (e.kind != K::close) cur = e.points[e.kind == K::cubic ? 2 : e.kind == K::quad ? 1 : 0];
    double x = 0, y = 0;
    if (e.kind == K::close && cairo_has_current_point(cr)) cairo_get_current_point(cr, &x, &y), cur = {x, y};
  }
}

// Cairo's own radial pattern for the gradient over `b`, as the context set it up before it drew gradients
// through images of their pixels.
cairo_pattern_t* cairoGradient(const ShapeStyle& style, const Rect& b) {
  cairo_pattern_t* pat = nullptr;
  const Gradient* g = nullptr;
  if (const auto* eg = std::get_if<EllipticalGradient>(&style.value())) {
    const Point c = eg->center.in(b);
    pat = cairo_pattern_create_radial(0, 0, eg->startRadiusFraction * 2, 0, 0, std::max(eg->endRadiusFraction * 2, 1e-6));
    cairo_matrix_t m;
    cairo_matrix_init(&m, std::max(b.width() / 2, 1e-6), 0, 0, std::max(b.height() / 2, 1e-6), c.x, c.y);
    cairo_matrix_invert(&m);
    cairo_pattern_set_matrix(pat, &m);
    g = &eg->gradient;
  } else {
    const auto& rg = std::get<RadialGradient>(style.value());
    const Point c = rg.center.in(b);
    pat = cairo_pattern_create_radial(c.x, c.y, rg.startRadius, c.x, c.y, std::max(rg.endRadius, 1e-6));
    g = &rg.gradient;
  }
  for (const auto& s : g->stops) {
    const RGBA c = s.color.resolve(Appearance::aqua);
    cairo_pattern_add_color_stop_rgba(pat, std::clamp(s.location, 0.0, 1.0), c.red, c.green, c.blue, c.alpha);
  }
  cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
  return pat;
}

// The In Use card's accent wash, between two fractions of its radius.
EllipticalGradient accentWash(double startFraction, double endFraction) {
  const Color accent = Color::sRGB(0.0, 0.48, 1.0);
  EllipticalGradient g;
  g.gradient = Gradient(std::vector<GradientStop>{{accent.opacity(0.01), 0}, {accent.opacity(0.06), 1}});
  g.startRadiusFraction = startFraction;
  g.endRadiusFraction = endFraction;
  return g;
}

// Three stops of unlike colours and opacities between radii 4 and 70: a gradient of many colours.
RadialGradient rainbowGradient() {
  RadialGradient g;
  g.gradient = Gradient(std::vector<GradientStop>{{Color::sRGB(1, 0, 0).opacity(0.9), 0},
                                                  {Color::sRGB(0, 1, 0).opacity(0.5), 0.4},
                                                  {Color::sRGB(0, 0, 1), 1}});
  g.startRadius = 4;
  g.endRadius = 70;
  return g;
}

}  // namespace

// A radial or elliptical gradient is drawn from an image of its pixels worked out at the pixel centres:
// against cairo's own radial pattern, a pixel may differ by one in a channel where the two round a place
// next to a step of colour differently, and no more; and few pixels differ at all.
TEST(GraphicsContextTest, ConcentricGradientsMatchCairosRadialPatternWithinOneLevel) {
  const auto wash = [](double start, double end) { return ShapeStyle(accentWash(start, end)); };
  RadialGradient rainbow = rainbowGradient();
  rainbow.center = UnitPoint{0.3, 0.6};
  struct Case {
    const char* name;
    ShapeStyle style;
    Path path;
    Rect bounds;
    double scale;
    Point offset;
    bool clipped;
    bool transparent;  // drawn on a transparent bitmap, else on a backdrop
  };
  const Rect card{6, 5, 180, 90};
  const Case cases[] = {
      {"accent wash on a rounded card", wash(0, 0.6), Path::roundedRect(card, 12), card, 2, {0, 0}, false, true},
      {"wash at scale one, half-point offset, clipped", wash(0, 0.6), Path::roundedRect(card, 12), card, 1, {0.5, 0.25}, true, false},
      {"wash with an inner radius over a backdrop", wash(0.2, 0.5), Path::roundedRect(card, 20), card, 2, {3, 1.5}, false, false},
      {"wash of a rectangle wider than the bitmap", wash(0, 0.6), Path(Rect{-20, 10, 260, 40}), Rect{-20, 10, 260, 40}, 2, {0, 0},
       false, true},
      {"three-stop radial gradient off centre", ShapeStyle(rainbow), Path::roundedRect(card, 8), card, 2, {0.25, 0}, true, false},
  };
  for (const Case& c : cases) {
    auto draw = [&](bool reference) {
      Bitmap b(Size{200, 110}, c.scale);
      if (!c.transparent) b.fill(RGBA{0.8, 0.3, 0.2, 0.6});
      GraphicsContext ctx(b);
      ctx.translateBy(c.offset.x, c.offset.y);
      if (c.clipped) ctx.clipToRect({20, 12, 120.5, 70.25});
      if (reference) {
        cairo_t* cr = ctx.cairo();
        cairoPath(cr, c.path);
        cairo_pattern_t* pat = cairoGradient(c.style, c.bounds);
        cairo_set_source(cr, pat);
        cairo_pattern_destroy(pat);
        cairo_fill(cr);
      } else {
        ctx.fill(c.path, c.style, c.bounds);
      }
      return testing::bitmapBytes(b);
    };
    const std::vector<unsigned char> drawn = draw(false), expected = draw(true);
    ASSERT_EQ(drawn.size(), expected.size()) << c.name;
    int worst = 0;
    std::size_t differing = 0, pixels = drawn.size() / 4;
    for (std::size_t i = 0; i < drawn.size(); i += 4) {
      int most = 0;
      for (std::size_t k = 0; k < 4; ++k) most = std::max(most, std::abs(int(drawn[i + k]) - int(expected[i + k])));
      worst = std::max(worst, most);
      differing += most > 0;
    }
    EXPECT_LE(worst, 1) << c.name;
    EXPECT_LE(differing, pixels / 200) << c.name;
    // The gradient was drawn at all (a case that drew nothing would pass the comparison too).
    Bitmap untouched(Size{200, 110}, c.scale);
    if (!c.transparent) untouched.fill(RGBA{0.8, 0.3, 0.2, 0.6});
    EXPECT_NE(drawn, testing::bitmapBytes(untouched)) << c.name;
  }
}

// A layer of its own may be composed again in place of its content (a kept wash is): the gradient gives
// it the very bytes it gives a shape drawn straight.
TEST(GraphicsContextTest, AGradientInALayerHasTheBytesOfTheGradientDrawnStraight) {
  const EllipticalGradient g = accentWash(0, 0.6);
  const Rect card{10.5, 10, 300, 160};
  for (const Path& path : {Path::roundedRect(card, 14), Path(card), Path::ellipse(card)}) {
    auto draw = [&](bool layer) {
      Bitmap b(Size{320, 180}, 2);
      GraphicsContext ctx(b);
      if (layer) ctx.beginTransparencyLayer();
      ctx.fill(path, ShapeStyle(g), card);
      if (layer) ctx.endTransparencyLayer();
      return testing::bitmapBytes(b);
    };
    EXPECT_EQ(draw(true), draw(false));
  }
}

// Past the gradient's centre a wash's pixels (its rows, and the columns along each) mirror those before it
// and are copied from them: they must be the bytes the gradient gives them worked out alone, as it does
// where its reach (clipped here to the part past the centre) holds no pixel before the centre. The centre
// on a pixel's centre, on the edge between two pixels, and off both.
TEST(GraphicsContextTest, AWashsMirroredPixelsAreThoseWorkedOutAlone) {
  const EllipticalGradient g = accentWash(0, 0.6);
  const Rect cards[] = {{10, 10, 300, 160}, {10, 10, 300.5, 160.5}, {10.1, 9.85, 300, 160}};
  for (const Rect& card : cards) {
    SCOPED_TRACE(card.width());
    // Whole pixels from two past the centre to the card's far edge.
    const double x = std::ceil(card.midX() * 2 + 2) / 2, y = std::ceil(card.midY() * 2 + 2) / 2;
    const Rect past{x, y, std::floor(card.maxX() * 2) / 2 - x, std::floor(card.maxY() * 2) / 2 - y};
    auto draw = [&](bool alone) {
      Bitmap b(Size{320, 180}, 2);
      GraphicsContext ctx(b);
      if (alone) ctx.clipToRect(past);
      ctx.fill(Path::roundedRect(card, 14), ShapeStyle(g), card);
      return b;
    };
    const Bitmap whole = draw(false), alone = draw(true);
    const std::vector<unsigned char> a = testing::bitmapBytes(whole), b = testing::bitmapBytes(alone);
    const int stride = cairo_image_surface_get_stride(whole.surface());
    int compared = 0;
    for (int py = static_cast<int>(past.minY() * 2); py < static_cast<int>(past.maxY() * 2); ++py)
      for (int px = static_cast<int>(past.minX() * 2); px < static_cast<int>(past.maxX() * 2); ++px, ++compared) {
        const std::size_t at = static_cast<std::size_t>(py) * static_cast<std::size_t>(stride) + static_cast<std::size_t>(px) * 4;
        ASSERT_TRUE(std::equal(a.begin() + static_cast<std::ptrdiff_t>(at), a.begin() + static_cast<std::ptrdiff_t>(at) + 4,
                               b.begin() + static_cast<std::ptrdiff_t>(at)))
            << px << "," << py;
      }
    EXPECT_GT(compared, 10000);
    // The wash varies there (a flat part would compare equal however it was found).
    EXPECT_NE(whole.colorAt({past.minX() + 1, past.minY() + 1}), whole.colorAt({past.maxX() - 20, past.maxY() - 10}));
  }
}

// Told the parts a shape covers whole, a gradient's fill over a target that holds nothing there copies
// its pixels in and composes only the rest: the bytes of the fill composed whole, over a fresh bitmap, in
// a fresh layer, and over a target holding one pixel just beside the fill (never drawn); over a backdrop
// of opaque and translucent bands (a card under its wash) it composes them over it, the bytes of the
// fill composed whole there too. Shapes whose edges cut pixels, at both scales, off the grid, under clips
// on and off whole pixels.
TEST(GraphicsContextTest, AGradientToldWhatItCoversWholeHasTheBytesOfTheGradientComposedWhole) {
  const EllipticalGradient wash = accentWash(0, 0.6);
  const RadialGradient rainbow = rainbowGradient();
  struct Case {
    const char* name;
    ShapeStyle style;
    Shape shape;
    Rect card;
    double scale;
    std::optional<Rect> clip;
  };
  const Rect card{10.5, 10, 300, 160};
  const Case cases[] = {
      {"a card's wash", ShapeStyle(wash), Shape::roundedRectangle(14), card, 2, std::nullopt},
      {"at scale one", ShapeStyle(wash), Shape::roundedRectangle(14), card, 1, std::nullopt},
      {"a capsule at scale one", ShapeStyle(wash), Shape::capsule(), card, 1, std::nullopt},
      {"circular corners off the grid at scale one", ShapeStyle(wash), Shape::roundedRectangle(9, RoundedCornerStyle::circular),
       Rect{10.3, 10.6, 290.2, 150.7}, 1, Rect{5, 30, 200, 100}},
      {"three stops at scale one", ShapeStyle(rainbow), Shape::roundedRectangle(20), card, 1, std::nullopt},
      {"circular corners off the grid", ShapeStyle(wash), Shape::roundedRectangle(9, RoundedCornerStyle::circular),
       Rect{10.3, 10.6, 290.2, 150.7}, 2, std::nullopt},
      {"a capsule", ShapeStyle(wash), Shape::capsule(), card, 2, std::nullopt},
      {"an ellipse", ShapeStyle(wash), Shape::ellipse(), card, 2, std::nullopt},
      {"a rectangle off the grid", ShapeStyle(wash), Shape::rectangle(), Rect{10.25, 10.75, 300.3, 160.1}, 2, std::nullopt},
      {"under a clip on whole pixels", ShapeStyle(wash), Shape::roundedRectangle(14), card, 2, Rect{5, 30, 200, 100}},
      {"under a clip off them", ShapeStyle(wash), Shape::roundedRectangle(14), card, 2, Rect{5.3, 30.2, 200, 100}},
      {"three stops", ShapeStyle(rainbow), Shape::roundedRectangle(20), card, 2, std::nullopt},
      {"far from the origin, its corners on half points", ShapeStyle(wash), Shape::roundedRectangle(11.5), Rect{150.5, 60.5, 160, 110}, 2,
       std::nullopt},
  };
  for (const Case& c : cases) {
    const Path path = c.shape.path(c.card);
    const std::vector<Rect> interior = c.shape.interiorRects(c.card);
    ASSERT_FALSE(interior.empty()) << c.name;
    // The pixel above and left of where the fill may reach.
    const Rect reach = c.clip ? path.controlPointBounds().intersection(*c.clip) : path.controlPointBounds();
    const int px = static_cast<int>(std::floor(reach.minX() * c.scale)) - 1, py = static_cast<int>(std::floor(reach.minY() * c.scale)) - 1;
    enum class Over { freshBitmap, freshLayer, holding, backdrop };
    auto draw = [&](bool told, Over over) {
      Bitmap b(Size{320, 180}, c.scale);
      cairo_surface_t* surface = b.surface();
      const std::size_t at = static_cast<std::size_t>(py) * static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) + static_cast<std::size_t>(px) * 4;
      if (over == Over::holding) {
        cairo_surface_flush(surface);
        std::fill(cairo_image_surface_get_data(surface) + at, cairo_image_surface_get_data(surface) + at + 4, 0x40);
        cairo_surface_mark_dirty(surface);
      }
      GraphicsContext ctx(b);
      if (over == Over::backdrop) {
        ctx.fill(Rect{0, 0, 320, 180}, RGBA{0.95, 0.96, 0.97, 1});
        ctx.fill(Rect{0, 40.5, 320, 30}, RGBA{0.2, 0.5, 0.9, 0.35});
        ctx.fill(Rect{100.25, 0, 17, 180}, RGBA{0.1, 0.1, 0.1, 0.5});
      }
      if (c.clip) ctx.clipToRect(*c.clip);
      if (over == Over::freshLayer) ctx.beginTransparencyLayer();
      if (told) ctx.fill(path, c.style, c.card, FillRule::nonZero, interior);
      else ctx.fill(path, c.style, c.card);
      if (over == Over::freshLayer) ctx.endTransparencyLayer();
      std::vector<unsigned char> bytes = testing::bitmapBytes(b);
      std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at) + 4, 0);
      return bytes;
    };
    for (const Over over : {Over::freshBitmap, Over::freshLayer, Over::holding, Over::backdrop})
      EXPECT_EQ(draw(true, over), draw(false, over)) << c.name << " " << static_cast<int>(over);
    EXPECT_EQ(draw(true, Over::freshBitmap), draw(false, Over::holding)) << c.name;
    EXPECT_NE(draw(true, Over::freshBitmap), testing::bitmapBytes(Bitmap(Size{320, 180}, c.scale))) << c.name;
  }
}

// A wash told what it covers whole, as the first drawing of a layer large enough for pooled memory (a
// card's kept wash), clears only what its image leaves: the bytes of the wash drawn straight, on memory
// an earlier layer of the same size left opaque too. A wash whose image does not hold it whole (a circle)
// and one under a clip that cuts it.
TEST(GraphicsContextTest, AWashFirstInALargeLayerHasTheBytesOfTheWashDrawnStraight) {
  const EllipticalGradient wash = accentWash(0, 0.6);
  const Size size{800, 340};
  const Rect card{10.5, 10, 760, 300};
  struct Case {
    const char* name;
    Shape shape;
    std::optional<Rect> clip;
  };
  for (const Case& c : {Case{"a card", Shape::roundedRectangle(14), std::nullopt}, Case{"a circle", Shape::circle(), std::nullopt},
                        Case{"clipped", Shape::roundedRectangle(14), Rect{0, 40, 800, 200}}}) {
    SCOPED_TRACE(c.name);
    const Path path = c.shape.path(card);
    auto draw = [&](bool layer) {
      Bitmap b(size, 2);
      GraphicsContext ctx(b);
      if (c.clip) ctx.clipToRect(*c.clip);
      if (layer) {
        // A layer of the same size drawn opaque and let go, whose memory the next one takes.
        ctx.beginTransparencyLayer();
        ctx.fill(Path(Rect{0, 0, size.width, size.height}), RGBA{0.2, 0.4, 0.6, 1});
        ctx.endTransparencyLayer();
        ctx.fill(Path(Rect{0, 0, size.width, size.height}), RGBA{1, 1, 1, 1});
        ctx.beginTransparencyLayer();
      } else {
        ctx.fill(Path(Rect{0, 0, size.width, size.height}), RGBA{1, 1, 1, 1});
      }
      ctx.fill(path, ShapeStyle(wash), card, FillRule::nonZero, c.shape.interiorRects(card));
      if (layer) ctx.endTransparencyLayer();
      return testing::bitmapBytes(b);
    };
    EXPECT_EQ(draw(true), draw(false));
  }
}

// A wash is written run by run, each run of one colour found by its ends: a wash drawn a strip at a time
// (each strip's runs found afresh from its own first column, with no row before to start from) has the
// bytes of the wash drawn whole. Gradients of few colours and of many, whose colours come back, with an
// inner radius, at both scales and centred off the pixel grid.
TEST(GraphicsContextTest, AWashDrawnInStripsHasTheBytesOfTheWashDrawnWhole) {
  const EllipticalGradient wash = accentWash(0, 0.6);
  const EllipticalGradient inner = accentWash(0.2, 0.6);
  RadialGradient back;
  back.gradient = Gradient(std::vector<GradientStop>{{Color::sRGB(1, 0, 0), 0}, {Color::sRGB(0, 0.5, 1).opacity(0.7), 0.5},
                                                     {Color::sRGB(1, 0, 0), 1}});
  back.center = UnitPoint{0.3, 0.6};
  back.startRadius = 4;
  back.endRadius = 90;
  struct Case {
    const char* name;
    ShapeStyle style;
    Rect card;
    double scale;
  };
  const Case cases[] = {
      {"accent wash", ShapeStyle(wash), {10, 10, 300, 160}, 2},
      {"accent wash at scale one", ShapeStyle(wash), {10, 10, 300, 160}, 1},
      {"accent wash off the grid", ShapeStyle(wash), {10.1, 9.85, 300.5, 160.5}, 2},
      {"wash with an inner radius", ShapeStyle(inner), {10, 10, 300, 160}, 2},
      {"colours that come back", ShapeStyle(back), {10, 10, 300, 160}, 2},
  };
  for (const Case& c : cases) {
    auto draw = [&](std::optional<Rect> strip) {
      Bitmap b(Size{320, 180}, c.scale);
      GraphicsContext ctx(b);
      if (strip) ctx.clipToRect(*strip);
      // A rectangle on whole pixels covers each of its pixels whole, clipped or not: only the gradient's
      // own bytes are compared.
      ctx.fill(Path(Rect{10, 10, 300, 160}), c.style, c.card);
      return b;
    };
    const Bitmap whole = draw(std::nullopt);
    const std::vector<unsigned char> all = testing::bitmapBytes(whole);
    const int stride = cairo_image_surface_get_stride(whole.surface());
    std::set<std::uint32_t> colours;
    // Strips of whole device pixels, of several widths, so that they begin all over the runs.
    int x = 0, width = 3;
    const int pixels = static_cast<int>(320 * c.scale), rows = static_cast<int>(180 * c.scale);
    while (x < pixels) {
      const int w = std::min(width, pixels - x);
      const std::vector<unsigned char> part = testing::bitmapBytes(draw(Rect{x / c.scale, 0, w / c.scale, 180}));
      for (int py = 0; py < rows; ++py)
        for (int px = x; px < x + w; ++px) {
          const std::size_t at = static_cast<std::size_t>(py) * static_cast<std::size_t>(stride) + static_cast<std::size_t>(px) * 4;
          ASSERT_TRUE(std::equal(all.begin() + static_cast<std::ptrdiff_t>(at), all.begin() + static_cast<std::ptrdiff_t>(at) + 4,
                                 part.begin() + static_cast<std::ptrdiff_t>(at)))
              << c.name << " at " << px << "," << py;
          std::uint32_t word = 0;
          std::memcpy(&word, all.data() + at, 4);
          colours.insert(word);
        }
      x += w;
      width = width % 29 + 4;
    }
    // The gradient was drawn, in many colours (one flat colour would compare equal however it was found).
    EXPECT_GT(colours.size(), 12u) << c.name;
  }
}

namespace {

// A card whose drawing counts its draws.
struct CountedCard {
  int* draws{nullptr};
  View body(BodyContext&) const {
    int* counter = draws;
    return Canvas([counter](GraphicsContext& g, Size size) {
             ++*counter;
             g.fill(Path::roundedRect(Rect{0, 0, size.width, size.height}, 8), RGBA{0.2, 0.4, 0.9, 0.5});
           })
        .compositingGroup();
  }
  friend bool operator==(const CountedCard&, const CountedCard&) = default;
};

// A face drawn straight on its target, and a lamp on it with a state of its own that a click turns on.
struct LampFace {
  int* draws{nullptr};
  View body(BodyContext&) const {
    int* counter = draws;
    return ZStack({Canvas([counter](GraphicsContext& g, Size size) {
                     ++*counter;
                     g.fill(Path::roundedRect(Rect{0, 0, size.width, size.height}, 8), RGBA{0.2, 0.4, 0.9, 0.5});
                   }),
                   View(Lamp{})});
  }
  friend bool operator==(const LampFace&, const LampFace&) = default;

  struct Lamp {
    View body(BodyContext& ctx) const {
      auto lit = ctx.state(false);
      return Fill(Shape::circle(), ShapeStyle(lit.get() ? Color::rgb8(255, 95, 87) : Color::gray(0.5, 0.3)))
          .frame(20, 20)
          .onTapGesture([lit] { lit.set(true); });
    }
  };
};

}  // namespace

// A view kept as it lies on a clear target is copied back, byte for byte what drawing it gives, and not
// drawn; its lamp's own state turned on draws it anew, and that drawing is kept in turn. Over a target
// that holds something it is drawn every time.
TEST(GraphicsContextTest, ADrawingKeptOnAClearTargetIsCopiedBackUntilItsStateChanges) {
  struct Case {
    const char* name;
    bool overBackground;
    int drawsWhenShownAgain;
  };
  const Case cases[] = {{"on a clear target", false, 0}, {"over a background", true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualMainLoop loop;
    int draws = 0;
    auto face = [&](bool kept) {
      View v = View(LampFace{&draws});
      if (kept) v = v.reusingDrawingOnClearTarget();
      v = v.frame(100, 60).padding(10);
      return c.overBackground ? ZStack({ColorView(Color::gray(0.9)), v}) : v;
    };
    ViewHarness plain(loop, face(false), HarnessOptions(Size{120, 80}));
    ViewHarness h(loop, face(true), HarnessOptions(Size{120, 80}));
    const auto unlit = testing::bitmapBytes(plain.render());
    draws = 0;
    EXPECT_EQ(testing::bitmapBytes(h.render()), unlit);
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(testing::bitmapBytes(h.render()), unlit);
    EXPECT_EQ(draws, 1 + c.drawsWhenShownAgain);
    h.click(Point{60, 40});
    loop.advance(seconds(1));
    plain.click(Point{60, 40});
    const auto lit = testing::bitmapBytes(plain.render());
    EXPECT_NE(lit, unlit);
    draws = 0;
    EXPECT_EQ(testing::bitmapBytes(h.render()), lit);
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(testing::bitmapBytes(h.render()), lit);
    EXPECT_EQ(draws, 1 + c.drawsWhenShownAgain);
  }
}

// A view kept on a clear target keeps its drawing of the value before as well (a panel shown with one
// content and another in turn copies both back), unless no memory already in would hold the second
// drawing: then it takes the first one's pixels, and the first value is drawn again when it comes back.
TEST(GraphicsContextTest, ASecondKeptDrawingTakesTheFirstOnesPixelsWhereNoMemoryInWouldHoldIt) {
  struct Case {
    const char* name;
    bool memoryIn;
    int drawsWhenTheFirstComesBack;
  };
  const Case cases[] = {{"with memory in for it", true, 0}, {"with none", false, 1}};
  // Large enough for the pool: 240 x 180 words at scale 1.
  const Size size{240, 180};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualMainLoop loop;
    int draws = 0;
    // A face whose tone is all its value.
    auto face = [&](int tone) {
      return View(testing::CountedFill{&draws, 8, RGBA{tone == 0 ? 0.2 : 0.7, 0.4, 0.9, 0.5}}).reusingDrawingOnClearTarget().frame(size.width, size.height);
    };
    ViewHarness h(loop, face(0), HarnessOptions(size, 1));
    const auto first = testing::bitmapBytes(h.render());
    EXPECT_EQ(draws, 1);
    h.setRoot(face(1));
    PixelMemoryPool& pool = PixelMemoryPool::shared();
    pool.removeAll();
    // Two buffers in: one for the window's bitmap, one for the second drawing.
    if (c.memoryIn) {
      cairo_surface_t* a = pool.makeARGBSurface(240, 180);
      cairo_surface_t* b = pool.makeARGBSurface(240, 180);
      cairo_surface_destroy(a);
      cairo_surface_destroy(b);
    }
    const auto second = testing::bitmapBytes(h.render());
    EXPECT_NE(second, first);
    EXPECT_EQ(draws, 2);
    h.setRoot(face(0));
    EXPECT_EQ(testing::bitmapBytes(h.render()), first);
    EXPECT_EQ(draws, 2 + c.drawsWhenTheFirstComesBack);
    pool.removeAll();
  }
}

// A drawing kept as the whole of a window's frame holds the frame's own pixels: whatever is drawn after it
// in that frame, or written on the frame once it is finished, leaves what it kept as it was drawn, and it
// is copied back, byte for byte what drawing it gives.
TEST(GraphicsContextTest, ADrawingKeptAsAWholeFrameStaysAsDrawnWhenTheFrameIsWrittenOver) {
  enum class Written { no, inTheFrame, filledOnceFinished, drawnOnOnceFinished };
  struct Case {
    const char* name;
    Written written;
  };
  const Case cases[] = {{"not written", Written::no},
                        {"drawn over in the frame", Written::inTheFrame},
                        {"filled once finished", Written::filledOnceFinished},
                        {"drawn on once finished", Written::drawnOnOnceFinished}};
  const Size size{120, 80};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualMainLoop loop;
    int draws = 0, marks = 0;
    auto face = [&](bool kept) {
      View v = View(testing::CountedFill{&draws, 8, RGBA{0.2, 0.4, 0.9, 0.5}});
      if (kept) v = v.reusingDrawingOnClearTarget();
      v = v.frame(size.width, size.height);
      // A translucent mark drawn after the kept drawing, over its pixels: drawn twice, it would darken.
      if (c.written != Written::inTheFrame) return v;
      return ZStack({v, View(testing::CountedFill{&marks, 0, RGBA{0, 0, 0, 0.5}}).frame(30, 20)});
    };
    ViewHarness plain(loop, face(false), HarnessOptions(size, 1));
    ViewHarness h(loop, face(true), HarnessOptions(size, 1));
    const auto drawn = testing::bitmapBytes(plain.render());
    draws = 0;
    Bitmap frame = h.render();
    EXPECT_EQ(testing::bitmapBytes(frame), drawn);
    EXPECT_EQ(draws, 1);
    if (c.written == Written::filledOnceFinished) frame.fill(RGBA{1, 0, 0, 1});
    if (c.written == Written::drawnOnOnceFinished) {
      GraphicsContext ctx(frame);
      ctx.fill(Rect{0, 0, 40, 40}, RGBA{0, 1, 0, 1});
    }
    EXPECT_EQ(testing::bitmapBytes(h.render()), drawn);
    EXPECT_EQ(draws, 1);
  }
}

// A drawing kept on a clear target (the whole frame, or a copy of its part of it) is copied back until the
// program rests; then its pixels go with what the other kept drawings hold, and it is drawn anew, the same.
TEST(GraphicsContextTest, ADrawingKeptOnAClearTargetGoesWhileTheProgramRests) {
  struct Case {
    const char* name;
    Size frame;
  };
  const Size size{120, 80};
  const Case cases[] = {{"the whole frame", size}, {"part of it", Size{160, 100}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualMainLoop loop;
    int draws = 0;
    View face = View(testing::CountedFill{&draws, 8, RGBA{0.2, 0.4, 0.9, 0.5}})
                    .reusingDrawingOnClearTarget()
                    .frame(size.width, size.height)
                    .frame(c.frame.width, c.frame.height, Alignment::topLeading());
    ViewHarness h(loop, face, HarnessOptions(c.frame, 1));
    const auto drawn = testing::bitmapBytes(h.render());
    EXPECT_EQ(testing::bitmapBytes(h.render()), drawn);
    EXPECT_EQ(draws, 1) << "copied back";
    MemoryAtRest::releaseNow();
    EXPECT_EQ(testing::bitmapBytes(h.render()), drawn);
    EXPECT_EQ(draws, 2) << "drawn anew after the rest";
  }
}

// The stroke of a curved outline is drawn around the inside it leaves untouched (a panel's border, a
// card's outline), its rows beside the inside copied from the first where they lay over alike pixels: it
// must have the bytes of the same stroke handed to cairo whole. Rounded rectangles of both corner styles
// and a circle, thin and thick, translucent and opaque, an outline with a sharp peak (whose miter reaches
// past the line, where the others' smooth joins do not), at both scales, off the pixel grid, under a scale
// effect, under a clip that holds the stroke off the grid or cuts it, and over a backdrop whose columns or
// rows differ.
TEST(GraphicsContextTest, ACurvedStrokeHasTheBytesOfTheStrokeDrawnWhole) {
  enum class Backdrop { plain, columns, rows };
  struct Case {
    const char* name;
    Path path;
    double lineWidth;
    RGBA color;
    double scale;
    double magnification;
    std::optional<Rect> clip;
    Backdrop backdrop{Backdrop::plain};
  };
  const Rect card{40.2, 30.1, 143, 90};
  const RGBA outline{0, 0, 0, 0.14};
  const Rect panel{20.25, 16, 840, 580};
  const RGBA border{0.9, 0.9, 0.95, 0.35};
  // A gable over rounded feet: its peak's miter reaches well past the line.
  Path gable;
  gable.move({250.3, 300.2});
  gable.addLine({400.3, 20.2});
  gable.addLine({550.3, 300.2});
  gable.addLine({550.3, 560.2});
  gable.addCurve({510.3, 600.2}, {550.3, 582.2}, {532.3, 600.2});
  gable.addLine({290.3, 600.2});
  gable.addCurve({250.3, 560.2}, {268.3, 600.2}, {250.3, 582.2});
  gable.closeSubpath();
  const Case cases[] = {
      {"continuous corners", Path::roundedRect(panel, 18), 1, border, 2, 1, std::nullopt},
      {"at scale one", Path::roundedRect(panel, 18), 1, border, 1, 1, std::nullopt},
      {"circular corners, thick and opaque", Path::roundedRect(panel, 30, RoundedCornerStyle::circular), 3, RGBA{0.1, 0.4, 0.8, 1}, 2, 1, std::nullopt},
      {"off the grid, thin", Path::roundedRect({20.3, 15.7, 840.45, 580.2}, 12), 0.5, border, 2, 1, std::nullopt},
      {"under a scale effect", Path::roundedRect(panel, 18), 1, border, 2, 0.99967, std::nullopt},
      {"under a clip off the grid that holds it", Path::roundedRect(panel, 18), 1, border, 2, 0.99967, Rect{6.3, 4.1, 880.2, 610.7}},
      {"under a clip that cuts it", Path::roundedRect(panel, 18), 1, border, 2, 1, Rect{0, 0, 320, 200}},
      {"a circle", Path::ellipse({100, 20, 560, 560}), 2, border, 2, 1, std::nullopt},
      {"a sharp peak mitered", gable, 8, RGBA{0.1, 0.4, 0.8, 1}, 2, 1, std::nullopt},
      {"a card's outline, scaling in", Path::roundedRect(card, 4), 0.5, outline, 2, 0.999667, std::nullopt},
      {"a card's outline at scale one", Path::roundedRect(card, 4), 0.5, outline, 1, 1, std::nullopt},
      {"a card's outline over columns that differ", Path::roundedRect(card, 4), 0.5, outline, 2, 0.999667, std::nullopt, Backdrop::columns},
      {"a card's outline over rows that differ", Path::roundedRect(card, 4), 0.5, outline, 2, 0.999667, std::nullopt, Backdrop::rows},
      {"a panel's border over rows that differ", Path::roundedRect(panel, 18), 1, border, 2, 1, std::nullopt, Backdrop::rows},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto draw = [&](bool whole) {
      Bitmap b(Size{900, 620}, c.scale);
      GraphicsContext ctx(b);
      ctx.fill(Path(Rect{0, 0, 900, 620}), RGBA{0.2, 0.25, 0.3, 0.8}, FillRule::nonZero);
      // Stripes a third of a point off the grid, across or down the outline's sides.
      for (double at = 0.3; at < 900 && c.backdrop != Backdrop::plain; at += 7)
        ctx.fill(Path(c.backdrop == Backdrop::columns ? Rect{at, 0, 3, 620} : Rect{0, at, 900, 3}), RGBA{0.8, 0.6, 0.2, 0.5}, FillRule::nonZero);
      ctx.scaleBy(c.magnification, c.magnification);
      if (c.clip) ctx.clipToRect(*c.clip);
      if (!whole) {
        ctx.stroke(c.path, c.color, StrokeStyle(c.lineWidth));
        return testing::bitmapBytes(b);
      }
      cairo_t* cr = ctx.cairo();
      cairoPath(cr, c.path);
      cairo_set_line_width(cr, c.lineWidth);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
      cairo_set_miter_limit(cr, 10);
      cairo_set_source_rgba(cr, c.color.red, c.color.green, c.color.blue, c.color.alpha);
      cairo_stroke(cr);
      return testing::bitmapBytes(b);
    };
    const std::vector<unsigned char> banded = draw(false), whole = draw(true);
    ASSERT_EQ(banded.size(), whole.size());
    const std::size_t differing = testing::differingBytes(banded, whole);
    EXPECT_EQ(differing, 0u);
  }
}

// A translucent outline is composed through its cover, kept for an equal outline drawn again, and its
// bands' ends kept for outlines of other sizes with the same corners: strokes of one outline at places
// whole pixels apart, in other colours and over other backdrops, at a place a fraction of a pixel off,
// and made wider, narrower or taller, must each have the bytes of the same strokes handed to cairo whole,
// at both scales.
TEST(GraphicsContextTest, AnOutlineStrokedAgainElsewhereHasTheBytesOfTheStrokeDrawnWhole) {
  struct Stroke {
    Point offset;
    RGBA color;
    RGBA backdrop;
    Size grown{};
  };
  struct Case {
    const char* name;
    double scale;
    Rect outline;
    double radius;
    double lineWidth;
    std::vector<Stroke> strokes;
  };
  const RGBA tint{0.1, 0.4, 0.9, 0.3}, grey{0, 0, 0, 0.14}, white{1, 1, 1, 1}, wash{0.85, 0.9, 1, 1};
  const Case cases[] = {
      {"equal windows in a row", 2, {3.75, 3.75, 43, 27}, 5.75, 0.5, {{{0, 0}, tint, white}, {{50, 0}, tint, white}, {{100, 35}, tint, white}}},
      {"in other colours over other backdrops", 2, {3.75, 3.75, 43, 27}, 5.75, 0.5,
       {{{0, 0}, tint, white}, {{60, 0}, grey, wash}, {{0, 40}, RGBA{0.9, 0.2, 0.1, 0.6}, RGBA{0.2, 0.2, 0.2, 0.9}}}},
      {"a fraction of a pixel off", 2, {3.75, 3.75, 43, 27}, 5.75, 0.5, {{{0, 0}, tint, white}, {{50.05, 0}, tint, white}, {{0.3, 40.1}, tint, wash}}},
      {"at scale one", 1, {10.5, 10.5, 120, 60}, 8, 1, {{{0, 0}, grey, white}, {{130, 0}, grey, wash}, {{0, 70}, tint, white}}},
      {"of other sizes with the same corners", 2, {3.75, 3.75, 43, 27}, 5.75, 0.5,
       {{{0, 0}, tint, white}, {{0, 35}, tint, wash, {21, 0}}, {{70, 0}, grey, white, {-9, 4.5}}, {{70, 40}, tint, white, {30.25, 0.5}},
        {{0.3, 75.1}, tint, white, {12, 0}}, {{66, 75}, tint, white, {12, 0}}}},
      {"of other sizes at scale one", 1, {10.5, 10.5, 120, 60}, 8, 1,
       {{{0, 0}, grey, white}, {{130, 0}, grey, wash, {-40, 7}}, {{0, 75}, tint, white, {33, 0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto draw = [&](bool whole) {
      Bitmap b(Size{300, 160}, c.scale);
      GraphicsContext ctx(b);
      for (const Stroke& s : c.strokes) {
        const Rect moved = c.outline.offsetBy(s.offset.x, s.offset.y);
        const Rect at{moved.minX(), moved.minY(), moved.width() + s.grown.width, moved.height() + s.grown.height};
        ctx.fill(Path(at.insetBy(-2, -2)), s.backdrop, FillRule::nonZero);
        const Path path = Path::roundedRect(at, c.radius);
        if (!whole) {
          ctx.stroke(path, s.color, StrokeStyle(c.lineWidth, LineCap::butt, LineJoin::round));
          continue;
        }
        cairo_t* cr = ctx.cairo();
        cairoPath(cr, path);
        cairo_set_line_width(cr, c.lineWidth);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_source_rgba(cr, s.color.red, s.color.green, s.color.blue, s.color.alpha);
        cairo_stroke(cr);
      }
      return testing::bitmapBytes(b);
    };
    const std::vector<unsigned char> kept = draw(false), whole = draw(true);
    ASSERT_EQ(kept.size(), whole.size());
    EXPECT_EQ(testing::differingBytes(kept, whole), 0u);
  }
}

// A curved outline stroked in a gradient from top to bottom changes colour down its upright sides, as a
// stroke in one colour, whose rows there are alike, does not.
TEST(GraphicsContextTest, AGradientStrokeChangesColourDownItsSides) {
  Bitmap b(Size{240, 180}, 2, RGBA{1, 1, 1, 1});
  GraphicsContext ctx(b);
  const Rect card{40, 30, 143, 90};
  const ShapeStyle redToBlue(LinearGradient{Gradient{Color::sRGB(1, 0, 0), Color::sRGB(0, 0, 1)}});
  ctx.stroke(Path::roundedRect(card, 4), redToBlue, StrokeStyle(2), card);
  // The left side's middle column, a quarter and three quarters of the way down.
  const RGBA upper = b.pixel(80, 2 * (30 + 22)), lower = b.pixel(80, 2 * (30 + 68));
  EXPECT_GT(upper.red, 0.6);
  EXPECT_LT(upper.blue, 0.4);
  EXPECT_GT(lower.blue, 0.6);
  EXPECT_LT(lower.red, 0.4);
}

// A translucent rounded shape's fill has the bytes of its rectangle's fill clipped to that shape (a
// placeholder drawn either way), on the pixel grid and off it, as while a panel scales in, over a
// backdrop of two colours one above the other (its rows beside the band differ), side by side (the band
// holds two colours along its rows) or of one colour (its rows beside the band are alike).
TEST(GraphicsContextTest, ATranslucentRoundedFillHasTheBytesOfItsRectangleClippedToIt) {
  enum class Backdrop { stacked, sideBySide, plain };
  struct Case {
    const char* name;
    Size size;
    double scale;  // the scale effect over it
    double radius;
    RoundedCornerStyle style;
    Backdrop backdrop{Backdrop::stacked};
  };
  const Case cases[] = {
      {"on whole pixels", {143, 90}, 1, 4, RoundedCornerStyle::continuous},
      {"scaling in", {143, 90}, 0.999667, 4, RoundedCornerStyle::continuous},
      {"scaling in, narrower", {126, 90}, 0.97, 4, RoundedCornerStyle::continuous},
      {"circular corners halfway in", {60, 44}, 0.5, 9, RoundedCornerStyle::circular},
      {"on whole pixels, over one colour", {143, 90}, 1, 4, RoundedCornerStyle::continuous, Backdrop::plain},
      {"scaling in, over one colour", {143, 90}, 0.999667, 4, RoundedCornerStyle::continuous, Backdrop::plain},
      {"scaling in, over two colours side by side", {126, 90}, 0.97, 4, RoundedCornerStyle::continuous, Backdrop::sideBySide},
      {"circular corners halfway in, over one colour", {60, 44}, 0.5, 9, RoundedCornerStyle::circular, Backdrop::plain},
  };
  VirtualMainLoop loop;
  const Color wash = Color::gray(0, 0.03);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Shape shape = Shape::roundedRectangle(c.radius, c.style);
    const auto backdrop = [](Backdrop b) {
      const Color top = Color::rgb8(200, 210, 230), bottom = Color::rgb8(90, 120, 40);
      if (b == Backdrop::plain) return ColorView(top);
      if (b == Backdrop::sideBySide) return HStack({ColorView(top), ColorView(bottom)}, VerticalAlignment::center(), 0);
      return VStack({ColorView(top), ColorView(bottom)}, HorizontalAlignment::center(), 0);
    };
    auto picture = [&](View thumbnail) {
      // Over the backdrop, its colours parted a third of a point off the grid.
      View v = thumbnail.frame(c.size.width, c.size.height)
                   .padding(EdgeInsets(10.3, 7.6, 9, 8))
                   .background(backdrop(c.backdrop))
                   .scaleEffect(c.scale);
      ViewHarness h(loop, v, HarnessOptions(Size{c.size.width + 16, c.size.height + 20}, 2, false));
      return testing::bitmapBytes(h.render());
    };
    const auto rounded = picture(Fill(shape, ShapeStyle(wash)));
    const auto clipped = picture(Fill(Shape::rectangle(), ShapeStyle(wash)).clipShape(shape));
    ASSERT_EQ(rounded.size(), clipped.size());
    const std::size_t differing = testing::differingBytes(rounded, clipped);
    EXPECT_EQ(differing, 0u);
  }
}

// A translucent fill over pixels still unset (a screen's dim over a transparent window, a wash over an
// opaque one's background) has the bytes cairo's fill gives over what they start as, whatever the
// memory held: over the whole target or a part of it, under a clip, off the pixel grid, and under a
// second fill over pixels partly set.
TEST(GraphicsContextTest, ATranslucentFillOverPixelsStillUnsetHasTheBytesOfCairosFill) {
  struct Case {
    const char* name;
    std::optional<RGBA> background;  // none: a transparent start
    Rect first;
    std::optional<Rect> clip{};
    std::optional<Rect> second{};
  };
  const Rect whole{0, 0, 90, 60};
  const Case cases[] = {
      {"over the whole of a transparent target", std::nullopt, whole},
      {"over the whole of a background", RGBA{0.96, 0.95, 0.9, 1}, whole},
      {"over a part on whole pixels", std::nullopt, Rect{10.5, 7, 40, 30.5}},
      {"under a clip", RGBA{0.2, 0.3, 0.4, 1}, whole, Rect{5, 6, 50, 20}},
      {"off the pixel grid", std::nullopt, Rect{10.3, 7, 40, 30}},
      {"then another over pixels partly set", std::nullopt, Rect{10, 10, 40, 30}, std::nullopt, Rect{30, 20, 50, 30}},
  };
  const RGBA dim{0, 0, 0, 0.35}, wash{0.2, 0.5, 0.9, 0.4};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap drawn = Bitmap::unset(whole.size, 2);
    drawn.fill(RGBA{0.7, 0.1, 0.5, 0.6});  // what the memory held
    {
      GraphicsContext ctx = c.background ? GraphicsContext(drawn, Appearance::aqua, *c.background)
                                         : GraphicsContext(drawn, Appearance::aqua, TargetPixels::unset);
      if (c.clip) ctx.clip(Path(*c.clip));
      ctx.fill(c.first, dim);
      if (c.second) ctx.fill(*c.second, wash);
    }
    // Plain cairo over the colour the pixels start as.
    Bitmap expected = c.background ? Bitmap(whole.size, 2, *c.background) : Bitmap(whole.size, 2);
    cairo_t* cr = cairo_create(expected.surface());
    cairo_scale(cr, 2, 2);
    if (c.clip) {
      cairo_rectangle(cr, c.clip->minX(), c.clip->minY(), c.clip->width(), c.clip->height());
      cairo_clip(cr);
    }
    const auto fill = [cr](const Rect& r, const RGBA& color) {
      cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
      cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
      cairo_fill(cr);
    };
    fill(c.first, dim);
    if (c.second) fill(*c.second, wash);
    cairo_destroy(cr);
    EXPECT_EQ(testing::differingBytes(testing::bitmapBytes(drawn), testing::bitmapBytes(expected)), 0u);
  }
}

// Solid fills set straight or copied from an equal fill over the same pixels, or composed through the
// kept ends of a fill of another size with the same corners, have the bytes cairo's own fill gives: each
// case fills twice, then again over pixels the first fills changed.
TEST(GraphicsContextTest, SolidFillsDrawnAgainHaveTheBytesOfTheFillsDrawnWhole) {
  struct Case {
    const char* name;
    Rect first, second;  // the second place holds the first's outline, or its corners, on whole device pixels elsewhere
    double radius;
    RoundedCornerStyle style;
    RGBA color;
    std::optional<Rect> clip;
    std::optional<RectangleCornerRadii> radii = std::nullopt;  // corners of their own, in place of `radius`
  };
  const RGBA card{0.93, 0.94, 0.96, 1}, tint{0.1, 0.45, 0.9, 0.14};
  const Case cases[] = {
      {"an opaque card", {24, 502, 490, 48}, {526, 562, 490, 48}, 10, RoundedCornerStyle::continuous, card, std::nullopt},
      {"circular corners", {24, 60, 300, 120}, {340, 200, 300, 120}, 24, RoundedCornerStyle::circular, card, std::nullopt},
      {"cut by a clip", {24, 502, 490, 48}, {526, 520, 490, 48}, 10, RoundedCornerStyle::continuous, card, Rect{0, 0, 1040, 540}},
      {"a translucent tag", {247, 15, 73, 22}, {400, 40, 73, 22}, 11, RoundedCornerStyle::continuous, tint, std::nullopt},
      {"a translucent tag off the grid", {247.25, 15.5, 73, 22}, {400.25, 40.5, 73, 22}, 11, RoundedCornerStyle::continuous, tint, std::nullopt},
      // A window button's dot while its panel scales in: opaque, between pixels, across the backdrop's two colours.
      {"an opaque dot off the grid", {40.2056, 42.0582, 10, 10}, {140.2056, 242.0582, 10, 10}, 5, RoundedCornerStyle::circular,
       RGBA{0.867, 0.867, 0.867, 1}, std::nullopt},
      // A thumbnail's placeholder: too large to keep, its band between the corners set row by row.
      {"a translucent placeholder off the grid", {40.7054, 60.0522, 143, 90}, {240.7054, 160.0522, 143, 90}, 4,
       RoundedCornerStyle::continuous, RGBA{0, 0, 0, 0.03}, std::nullopt},
      {"a translucent placeholder across two colours", {40.7054, 20.3, 143, 90}, {400.2, 300.6, 143, 90}, 4, RoundedCornerStyle::circular,
       tint, Rect{0, 0, 1040, 540}},
      // A canvas's blocks: small enough to keep, then too large to, each of another size than the first.
      {"translucent blocks of other sizes", {60, 300, 43.5, 27.5}, {300, 300.5, 52, 30}, 6, RoundedCornerStyle::continuous, tint, std::nullopt},
      {"large translucent blocks of other sizes", {60, 400, 90, 60}, {300, 420.5, 123.5, 71}, 8, RoundedCornerStyle::continuous,
       RGBA{0.2, 0.4, 0.9, 0.7}, std::nullopt},
      // A canvas block's rim against its neighbours: square where they meet, on one side or at opposite corners.
      {"an opaque rim square along its top", {60, 300, 43.5, 27.5}, {300, 300.5, 52, 30}, 0, RoundedCornerStyle::continuous, card,
       std::nullopt, RectangleCornerRadii{0, 6, 6, 0}},
      {"an opaque rim square at opposite corners", {60, 400, 90, 60}, {300, 420.5, 123.5, 71}, 0, RoundedCornerStyle::continuous, card,
       Rect{0, 0, 1040, 540}, RectangleCornerRadii{9, 0, 9, 0}},
      {"an opaque rim with one square corner", {24, 60, 300, 120}, {340, 200, 300, 120}, 0, RoundedCornerStyle::circular, card,
       std::nullopt, RectangleCornerRadii{0, 12, 20, 16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto draw = [&](bool whole) {
      Bitmap b(Size{1040, 640}, 2);
      GraphicsContext ctx(b);
      // A backdrop of more than one colour, so that a piece kept over one part is not over another.
      ctx.fill(Path(Rect{0, 0, 1040, 640}), RGBA{0.96, 0.96, 0.97, 1}, FillRule::nonZero);
      ctx.fill(Path(Rect{0, 0, 1040, 50}), RGBA{0.3, 0.5, 0.2, 1}, FillRule::nonZero);
      if (c.clip) ctx.clipToRect(*c.clip);
      for (const Rect& r : {c.first, c.second, c.first, Rect{c.first.minX(), c.first.minY() + 20, c.first.width(), c.first.height()}}) {
        Path p = Path::roundedRect(r, c.radius, c.style);
        if (c.radii) {
          p = Path();
          p.addRoundedRect(r, *c.radii, c.style);
        }
        if (!whole) {
          ctx.fill(p, c.color, FillRule::nonZero);
          continue;
        }
        cairo_t* cr = ctx.cairo();
        cairoPath(cr, p);
        cairo_set_source_rgba(cr, c.color.red, c.color.green, c.color.blue, c.color.alpha);
        cairo_fill(cr);
      }
      return testing::bitmapBytes(b);
    };
    // Twice: the second run finds what the first kept.
    for (int run = 0; run < 2; ++run) {
      const std::vector<unsigned char> filled = draw(false), whole = draw(true);
      ASSERT_EQ(filled.size(), whole.size());
      const std::size_t differing = testing::differingBytes(filled, whole);
      EXPECT_EQ(differing, 0u) << "run " << run;
    }
  }
}

// Pieces kept past the most the store holds let the oldest go: dots off the grid, each by a fraction of a
// pixel of its own, drawn again the other way round after more than that many others (the last ones
// found, the first ones drawn anew and kept again) have the bytes cairo's own fill gives.
TEST(GraphicsContextTest, SolidFillsDrawnAgainAfterManyOthersHaveTheBytesOfTheFillsDrawnWhole) {
  constexpr int kColumns = 40, kDots = 1400;  // 21 by 21 pixels each at scale 2: more than half a million
  const RGBA dot{0.867, 0.867, 0.867, 1};
  auto draw = [&](bool whole, bool backwards) {
    Bitmap b(Size{1040, 640}, 2);
    GraphicsContext ctx(b);
    ctx.fill(Path(Rect{0, 0, 1040, 640}), RGBA{0.96, 0.96, 0.97, 1}, FillRule::nonZero);
    for (int step = 0; step < kDots; ++step) {
      const int i = backwards ? kDots - 1 - step : step;
      const Rect place{10 + (i % kColumns) * 12.0 + i * 0.0037, 10 + (i / kColumns) * 12.0 + i * 0.0011, 10, 10};
      const Path p = Path::roundedRect(place, 5, RoundedCornerStyle::circular);
      if (!whole) {
        ctx.fill(p, dot, FillRule::nonZero);
        continue;
      }
      cairo_t* cr = ctx.cairo();
      cairoPath(cr, p);
      cairo_set_source_rgba(cr, dot.red, dot.green, dot.blue, dot.alpha);
      cairo_fill(cr);
    }
    return testing::bitmapBytes(b);
  };
  for (const bool backwards : {false, true}) {
    const std::vector<unsigned char> filled = draw(false, backwards), whole = draw(true, backwards);
    ASSERT_EQ(filled.size(), whole.size());
    EXPECT_EQ(testing::differingBytes(filled, whole), 0u) << (backwards ? "backwards" : "forwards");
  }
}

// A translucent fill of a rounded rectangle inside a shaped clip (a section's wash within its own rounded
// clip), over a plain backdrop or one of many values, has the bytes cairo's own fill under that clip gives.
TEST(GraphicsContextTest, ATranslucentFillInsideARoundedClipHasTheBytesOfCairosFill) {
  struct Case {
    const char* name;
    Rect fill, clip;  // the clip's rounded rectangle
    double radius;
    bool gradient;  // the backdrop: one colour, or a gradient across and down
    bool rectangle{false};  // a clip of one rectangle instead
  };
  const Case cases[] = {
      {"its own outline, over one colour", {265, 136, 735, 149}, {265, 136, 735, 149}, 15, false},
      {"its own outline, over a gradient", {265, 136, 735, 149}, {265, 136, 735, 149}, 15, true},
      {"off the grid, over a gradient", {40.7054, 60.0522, 143, 90}, {40.7054, 60.0522, 143, 90}, 8, true},
      {"inside a rounder clip", {100, 100, 400, 200}, {96, 96, 408, 208}, 40, true},
      {"reaching past its clip", {100, 100, 400, 200}, {120, 110, 360, 180}, 20, true},
      {"under a rectangle, over a gradient", {100, 100, 400, 200}, {90, 90, 420, 220}, 12, true, true},
  };
  const RGBA wash{0, 0, 0, 0.03}, tint{0.1, 0.45, 0.9, 0.14};
  for (const Case& c : cases)
    for (const RGBA& color : {wash, tint}) {
      SCOPED_TRACE(c.name);
      auto draw = [&](bool whole) {
        Bitmap b(Size{1040, 640}, 2);
        GraphicsContext ctx(b);
        cairo_t* cr = ctx.cairo();
        if (c.gradient) {
          cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 1040, 640);
          cairo_pattern_add_color_stop_rgb(g, 0, 0.92, 0.95, 0.99);
          cairo_pattern_add_color_stop_rgb(g, 1, 0.55, 0.7, 0.95);
          cairo_set_source(cr, g);
          cairo_paint(cr);
          cairo_pattern_destroy(g);
        } else {
          ctx.fill(Path(Rect{0, 0, 1040, 640}), RGBA{0.95, 0.95, 0.96, 1}, FillRule::nonZero);
        }
        const Shape clipShape = c.rectangle ? Shape::rectangle() : Shape::roundedRectangle(c.radius, RoundedCornerStyle::continuous);
        if (c.rectangle) ctx.clipToRect(c.clip);
        else ctx.clip(clipShape.path(c.clip), FillRule::nonZero, clipShape.interiorRects(c.clip));
        const Path p = Path::roundedRect(c.fill, c.radius, RoundedCornerStyle::continuous);
        if (whole) {
          cairoPath(cr, p);
          cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
          cairo_fill(cr);
        } else {
          ctx.fill(p, color, FillRule::nonZero);
        }
        return testing::bitmapBytes(b);
      };
      const std::vector<unsigned char> filled = draw(false), whole = draw(true);
      ASSERT_EQ(filled.size(), whole.size());
      EXPECT_EQ(testing::differingBytes(filled, whole), 0u);
    }
}

// A kept drawing is found again by a window of its own: each window's undo manager differs, and draws
// nothing. Another colour scheme is drawn anew.
TEST(GraphicsContextTest, AKeptDrawingIsReusedInAnotherWindowWithItsOwnUndoManager) {
  VirtualMainLoop loop;
  KeptLayerCache::current().removeAll();
  int draws = 0;
  auto render = [&](ColorScheme scheme) {
    HarnessOptions options(Size{120, 80}, 2, true);
    options.environment = options.environment.setting(env::undoManager, std::make_shared<UndoManager>())
                              .setting(env::colorScheme, scheme);
    ViewHarness h(loop, View(CountedCard{&draws}).reusingDrawing().frame(100, 60), options);
    return testing::bitmapBytes(h.render());
  };
  const auto first = render(ColorScheme::light);
  EXPECT_EQ(draws, 1);
  EXPECT_EQ(render(ColorScheme::light), first);
  EXPECT_EQ(draws, 1) << "composed again from the kept layer";
  render(ColorScheme::dark);
  EXPECT_EQ(draws, 2);
  KeptLayerCache::current().removeAll();
}

// Drawn plainly the first time, a view kept once drawn again is drawn into its kept layer the second time
// and composed again from it after that, at every draw the bytes of the view drawn plainly over the same
// backdrop.
TEST(GraphicsContextTest, ADrawingKeptOnceDrawnAgainIsComposedFromItsThirdDrawOn) {
  VirtualMainLoop loop;
  KeptLayerCache::current().removeAll();
  int draws = 0, plainDraws = 0;
  auto view = [&](int* counter, bool kept) {
    View fill = View(testing::CountedFill{counter, 9, RGBA{0.2, 0.4, 0.9, 0.5}});
    if (kept) fill = fill.reusingDrawingOnceDrawnAgain();
    return ZStack({ColorView(Color::gray(0.8)), fill.frame(70, 40).padding(7.5)});
  };
  ViewHarness plain(loop, view(&plainDraws, false), HarnessOptions(Size{100, 60}, 2, true));
  ViewHarness h(loop, view(&draws, true), HarnessOptions(Size{100, 60}, 2, true));
  const auto bytes = testing::bitmapBytes(plain.render());
  const int expectedDraws[] = {1, 2, 2, 2};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(testing::bitmapBytes(h.render()), bytes);
    EXPECT_EQ(draws, expectedDraws[i]);
  }
  KeptLayerCache::current().removeAll();
}

// The same view kept once drawn again, or at its first draw where it finds the layer an equal view kept
// before, or where it appears while its window animates: at every draw the bytes of the view drawn plainly
// over the same backdrop, drawn afresh only as often as it is not found kept.
TEST(GraphicsContextTest, ADrawingKeptOnceDrawnAgainOrFoundIsDrawnOnlyWhereNothingIsKept) {
  VirtualMainLoop loop;
  int draws = 0, plainDraws = 0;
  // Beside the view, a wash whose opacity animates when `fading` changes.
  auto view = [&](int* counter, bool kept, bool fading) {
    View fill = View(testing::CountedFill{counter, 9, RGBA{0.2, 0.4, 0.9, 0.5}});
    if (kept) fill = fill.reusingDrawingFoundOrOnceDrawnAgain();
    View wash = ColorView(Color::black()).opacity(fading ? 0.5 : 1).animation(Animation::linear(1), fading).frame(10, 10);
    return ZStack({ColorView(Color::gray(0.8)), fill.frame(70, 40).padding(7.5), wash}, Alignment::topLeading());
  };
  struct Case {
    const char* name;
    bool keptBefore;  // an equal view drawn twice in a window before
    bool animating;   // the window animates as the view first draws
    std::vector<int> drawsAfter;
  };
  const Case cases[] = {
      {"nothing kept, at rest", false, false, {1, 2, 2, 2}},
      {"kept by an equal view", true, false, {0, 0, 0}},
      {"amid an animation", false, true, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeptLayerCache::current().removeAll();
    ViewHarness plain(loop, view(&plainDraws, false, false), HarnessOptions(Size{100, 60}, 2, true));
    const auto bytes = testing::bitmapBytes(plain.render());
    if (c.keptBefore) {
      ViewHarness before(loop, view(&draws, true, false), HarnessOptions(Size{100, 60}, 2, true));
      (void)before.render();
      (void)before.render();
    }
    ViewHarness h(loop, view(&draws, true, false), HarnessOptions(Size{100, 60}, 2, true));
    if (c.animating) {
      h.setRoot(view(&draws, true, true));
      loop.advance(seconds(0.25));
      h.settle();
    }
    draws = 0;
    for (std::size_t i = 0; i < c.drawsAfter.size(); ++i) {
      SCOPED_TRACE(i);
      const auto drawn = testing::bitmapBytes(h.render());
      // The wash mid-fade differs from the plain view's; the rest is the same.
      if (!c.animating) {
        EXPECT_EQ(drawn, bytes);
      }
      EXPECT_EQ(draws, c.drawsAfter[i]);
    }
  }
  KeptLayerCache::current().removeAll();
}

// A layer begun now gives, drawn straight onto the target, the pixels it would compose only where it
// would not be kept, drawing is plain, one clip rectangle holds it and the target holds nothing under it.
TEST(GraphicsContextTest, ALayerIsPlainOverNothingOnlyWhereItsDrawingWouldLayTheSamePixels) {
  const Rect bounds{10, 10, 30, 20};
  struct Case {
    const char* name;
    std::function<void(GraphicsContext&)> before;
    bool plain;
  };
  const std::vector<Case> cases{
      {"a clear target", [](GraphicsContext&) {}, true},
      {"something drawn elsewhere", [](GraphicsContext& g) { g.fill(Path(Rect{50, 50, 10, 10}), RGBA{0, 0, 0, 1}, FillRule::nonZero); }, true},
      {"something drawn under it", [](GraphicsContext& g) { g.fill(Path(Rect{35, 25, 10, 10}), RGBA{0, 0, 0, 0.2}, FillRule::nonZero); }, false},
      {"a key set for the layer", [](GraphicsContext& g) {
         g.setLayerKey(GraphicsContext::LayerKey{std::make_shared<int>(1), [](const void*, const void*) { return true; }});
       }, false},
      {"a lower alpha", [](GraphicsContext& g) { g.setAlpha(0.5); }, false},
      {"a shadow", [](GraphicsContext& g) { g.setShadow({0, 1}, 2, RGBA{0, 0, 0, 0.3}); }, false},
      {"another compositing", [](GraphicsContext& g) { g.setCompositingOperation(CompositingOperation::copy); }, false},
      {"a clip cutting it", [](GraphicsContext& g) { g.clipToRect(Rect{0, 0, 30, 60}); }, false},
      {"a clip holding it", [](GraphicsContext& g) { g.clipToRect(Rect{5, 5, 40, 30}); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap b(Size{80, 80}, 2);
    GraphicsContext ctx(b);
    c.before(ctx);
    EXPECT_EQ(ctx.layerWouldBePlainOverNothing(bounds), c.plain);
  }
}

// A fill that takes a layer only to keep it: an opaque one over nothing is drawn without the layer when no
// key is set for it, as a canvas card's background is. `draws` counts the fills.
struct LayeredFill {
  int* draws{nullptr};
  RGBA color;
  View body(BodyContext&) const {
    int* counter = draws;
    const RGBA c = color;
    return Canvas([counter, c](GraphicsContext& g, Size size) {
      const Rect r{0, 0, size.width, size.height};
      auto fill = [&] {
        ++*counter;
        g.fill(Path::roundedRect(r, 9), c, FillRule::nonZero);
      };
      if (c.alpha >= 1 && g.layerWouldBePlainOverNothing(r)) return fill();
      if (g.beginReusableTransparencyLayer(r)) fill();
      g.endTransparencyLayer();
    });
  }
  friend bool operator==(const LayeredFill&, const LayeredFill&) = default;
};

// A view whose first layer is kept once drawn again draws without a key the first time, so that its opaque
// fill over nothing takes no layer; drawn again it keeps that layer and composes it from then on, at every
// draw the bytes of the view kept from its first draw, over nothing and over a backdrop, in a shadow too.
TEST(GraphicsContextTest, AFirstLayerKeptOnceDrawnAgainIsDrawnWithoutItOverNothing) {
  struct Case {
    const char* name;
    bool backdrop;
    bool shadow;
  };
  for (const Case& c : {Case{"over nothing", false, false}, Case{"over a backdrop", true, false}, Case{"in a shadow", false, true}}) {
    SCOPED_TRACE(c.name);
    VirtualMainLoop loop;
    KeptLayerCache::current().removeAll();
    int draws = 0, keptDraws = 0;
    auto view = [&](int* counter, bool onceDrawnAgain) {
      View fill = View(LayeredFill{counter, RGBA{0.9, 0.3, 0.2, 1}});
      fill = onceDrawnAgain ? fill.reusingFirstLayerOnceDrawnAgain() : fill.reusingDrawing();
      fill = fill.frame(70, 40).padding(7.5);
      if (c.shadow) fill = fill.shadow(Color::black().opacity(0.3), 4, 0, 2);
      return c.backdrop ? ZStack({ColorView(Color::gray(0.8)), fill}) : ZStack({fill});
    };
    ViewHarness kept(loop, view(&keptDraws, false), HarnessOptions(Size{100, 60}, 2, true));
    ViewHarness h(loop, view(&draws, true), HarnessOptions(Size{100, 60}, 2, true));
    const auto bytes = testing::bitmapBytes(kept.render());
    const int expectedDraws[] = {1, 2, 2, 2};
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(testing::differingBytes(testing::bitmapBytes(h.render()), bytes), 0u);
      EXPECT_EQ(draws, expectedDraws[i]);
    }
    KeptLayerCache::current().removeAll();
  }
}

TEST(TextEngineTest, PangoMeasuresWithRealMetricsAndTruncates) {
  TextEngine& pango = pangoTextEngine();
  TextAttributes a;
  a.font = Font::system(13);
  const TextLayout wide = pango.layout("Quillmere workspaces", a, std::nullopt, std::nullopt);
  EXPECT_GT(wide.size.width, 100);
  EXPECT_LT(wide.size.width, 200);
  EXPECT_EQ(wide.lineCount, 1);
  a.lineLimit = 1;
  a.truncation = TruncationMode::middle;
  const TextLayout cut = pango.layout("Quillmere workspaces", a, 60.0, std::nullopt);
  EXPECT_TRUE(cut.truncated);
  EXPECT_LE(cut.size.width, 60);
  a.lineLimit.reset();
  const TextLayout wrapped = pango.layout("Quillmere workspaces", a, 90.0, std::nullopt);
  EXPECT_EQ(wrapped.lineCount, 2);
  EXPECT_GT(pango.width("WWW", Font::system(13, FontWeight::bold)), pango.width("WWW", Font::system(13)));
  a.minimumScaleFactor = 0.5;
  a.lineLimit = 1;
  const TextLayout shrunk = pango.layout("Quillmere workspaces", a, 100.0, std::nullopt);
  EXPECT_LT(shrunk.fontScale, 1);
  EXPECT_GE(shrunk.fontScale, 0.5);
}

TEST(TextEngineTest, EachFontKeepsItsOwnMetrics) {
  // Asked again, in another order, each font answers what it answered first, and a larger size of the
  // same face answers larger metrics in proportion: no font is given another's.
  TextEngine& pango = pangoTextEngine();
  const Font fonts[] = {Font::system(13),          Font::system(26),  Font::system(13, FontWeight::bold),
                        Font::system(13).italic(), Font::monospaced(11), Font::custom("DejaVu Serif", 17),
                        Font::system(6.5)};
  std::vector<FontMetrics> first;
  for (const Font& f : fonts) first.push_back(pango.metrics(f));
  for (std::size_t i = std::size(fonts); i-- > 0;) {
    SCOPED_TRACE(fonts[i].description());
    const FontMetrics again = pango.metrics(fonts[i]);
    EXPECT_EQ(again.ascent, first[i].ascent);
    EXPECT_EQ(again.descent, first[i].descent);
    EXPECT_EQ(again.lineHeight, first[i].lineHeight);
  }
  EXPECT_NEAR(first[1].ascent, 2 * first[0].ascent, 0.05);
  EXPECT_NEAR(first[6].lineHeight, first[0].lineHeight / 2, 0.05);
  EXPECT_GT(first[0].ascent, 0);
}

TEST(TextEngineTest, PreparingLoadsFontsButKeepsNoLayoutAndChangesNoTextsSizeOrPixels) {
  // The same texts measured and drawn before and after the engine is prepared: the layouts after it are
  // made afresh (another proposal), and give the sizes and the bytes of those before it.
  TextEngine& pango = pangoTextEngine();
  struct Sample {
    std::string text;
    Font font;
    double tracking{0};
  };
  const Sample samples[] = {{"Workspace 8", Font::system(13, FontWeight::semibold)},
                            {"In Use \u2014 20 windows on 2 displays", Font::system(11)},
                            {"\u2318\u21e7W  Close All", Font::system(12, FontWeight::medium)},
                            {"0123456789", Font::monospaced(12)},
                            // A size outside the common set, loaded by name.
                            {"A", Font::system(22 * 0.45, FontWeight::semibold)},
                            // Tracked, as a title is: shaped without ligatures.
                            {"Workspace 8 fi", Font::system(22, FontWeight::bold), -0.4}};
  const auto drawn = [&](const Sample& s, std::optional<double> width, int lineLimit) {
    TextAttributes a;
    a.font = s.font;
    a.tracking = s.tracking;
    a.lineLimit = lineLimit;
    const TextLayout layout = pango.layout(s.text, a, width, std::nullopt);
    Bitmap b(Size{260, 24}, 2);
    GraphicsContext ctx(b);
    pango.draw(ctx, layout, s.text, a, {2, 2}, RGBA{0, 0, 0, 1});
    return std::make_pair(layout.size, quillmere::testing::bitmapBytes(b));
  };
  std::vector<std::pair<Size, std::vector<unsigned char>>> before;
  for (const Sample& s : samples) before.push_back(drawn(s, std::nullopt, 1));
  const TextCacheStatistics kept = pango.cacheStatistics();
  pango.prepare();
  pango.prepare();  // once only
  pango.prepareFonts({samples[4].font, samples[0].font});
  // Glyphs beyond the common ones, in a font loaded already and in one not yet.
  pango.prepareGlyphs(samples[2].font, "\u2318\u21e7\u2303\u2325");
  pango.prepareGlyphs(Font::system(12, FontWeight::bold), "\u2318\u21e7");
  const TextCacheStatistics after = pango.cacheStatistics();
  EXPECT_EQ(after.entries, kept.entries);
  EXPECT_EQ(after.layoutsMade, kept.layoutsMade);
  for (std::size_t i = 0; i < std::size(samples); ++i) {
    SCOPED_TRACE(samples[i].text);
    // Two lines allowed, so that each is laid out afresh rather than taken from the layout drawn before.
    const auto again = drawn(samples[i], 250.0, 2);
    EXPECT_EQ(again.first.width, before[i].first.width);
    EXPECT_EQ(again.first.height, before[i].first.height);
    EXPECT_TRUE(again.second == before[i].second);
  }
  EXPECT_EQ(pango.cacheStatistics().layoutsMade, kept.layoutsMade + std::size(samples));
}

TEST(TextEngineTest, ATextLaidOutAtItsOwnIdealWidthIsShownWhole) {
  // What a fixed-size label does: measure without a width, then lay out (and draw) in the width measured.
  struct Case {
    const char* text;
    Font font;
    double tracking;
  };
  const Case cases[] = {
      {"S", Font::system(11, FontWeight::semibold), 0.1},                  // a monogram in the caption style
      {"Unicode-3.0", Font::system(11, FontWeight::medium).monospacedDigit(), 0.1},  // a licence pill
      {"Wide apart", Font::system(13), 1.5},
      {"Centre", Font::system(13), 0},
  };
  TextEngine& pango = pangoTextEngine();
  for (const Case& c : cases) {
    TextAttributes a;
    a.font = c.font;
    a.tracking = c.tracking;
    a.lineLimit = 1;
    const TextLayout ideal = pango.layout(c.text, a, std::nullopt, std::nullopt);
    const TextLayout shown = pango.layout(c.text, a, ideal.size.width, std::nullopt);
    EXPECT_FALSE(shown.truncated) << c.text << " at " << ideal.size.width;
    EXPECT_EQ(shown.size.width, ideal.size.width) << c.text;
    // The tracking after every character is part of the width, as the glyphs are spread by it.
    TextAttributes untracked = a;
    untracked.tracking = 0;
    const double bare = pango.layout(c.text, untracked, std::nullopt, std::nullopt).size.width;
    EXPECT_NEAR(ideal.size.width, bare + c.tracking * static_cast<double>(std::string(c.text).size()), 0.05) << c.text;
  }
}

// A label measured first and then placed at a width it fits (its own or more) is shaped once: the line
// laid out without a width stands in, with the size and the pixels of one laid out at that width (here
// made afresh by allowing two lines). What a width does change is laid out again: a line centred in it,
// a line cut by it, a text of two lines.
TEST(TextEngineTest, ALineThatFitsItsProposalIsShapedOnceAndDrawsTheSame) {
  TextEngine& pango = pangoTextEngine();
  const auto draw = [&](const std::string& text, const TextAttributes& a, const TextLayout& layout) {
    Bitmap b(Size{200, 24}, 2);
    GraphicsContext ctx(b);
    pango.draw(ctx, layout, text, a, {2, 2}, RGBA{0, 0, 0, 1});
    return quillmere::testing::bitmapBytes(b);
  };
  TextAttributes a;
  a.font = Font::system(13, FontWeight::medium);
  a.lineLimit = 1;
  const std::string text = "Shaped once, placed twice";
  const TextLayout natural = pango.layout(text, a, std::nullopt, std::nullopt);
  for (const double width : {natural.size.width, natural.size.width + 40}) {
    SCOPED_TRACE(width);
    const std::uint64_t made = pango.cacheStatistics().layoutsMade;
    const TextLayout placed = pango.layout(text, a, width, std::nullopt);
    EXPECT_EQ(pango.cacheStatistics().layoutsMade, made);
    TextAttributes afresh = a;
    afresh.lineLimit = 2;
    const TextLayout reference = pango.layout(text, afresh, width, std::nullopt);
    EXPECT_EQ(placed.size.width, reference.size.width);
    EXPECT_EQ(placed.size.height, reference.size.height);
    EXPECT_EQ(placed.firstBaseline, reference.firstBaseline);
    EXPECT_FALSE(placed.truncated);
    EXPECT_TRUE(draw(text, a, placed) == draw(text, afresh, reference));
  }

  struct Case {
    const char* what;
    std::string text;
    TextAlignment alignment;
    std::optional<int> lineLimit;
    double extra;
  };
  const Case cases[] = {{"centred", "Centred in its width", TextAlignment::center, 1, 40},
                        {"cut", "Cut by a narrower width", TextAlignment::leading, 1, -30},
                        {"two lines", "First line\nsecond line", TextAlignment::leading, std::nullopt, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextAttributes b;
    b.font = Font::system(13);
    b.alignment = c.alignment;
    b.lineLimit = c.lineLimit;
    const TextLayout ideal = pango.layout(c.text, b, std::nullopt, std::nullopt);
    const std::uint64_t before = pango.cacheStatistics().layoutsMade;
    const TextLayout placed = pango.layout(c.text, b, ideal.size.width + c.extra, std::nullopt);
    EXPECT_EQ(pango.cacheStatistics().layoutsMade, before + 1);
    EXPECT_EQ(placed.truncated, c.extra < 0);
  }
}

TEST(TextEngineTest, MetricsTableTruncatesHeadMiddleTail) {
  TextEngine& table = metricsTableTextEngine();
  TextAttributes a;
  a.font = Font::system(10);
  a.lineLimit = 1;
  struct Case {
    TruncationMode mode;
    const char* shown;
  };
  for (const auto& c : {Case{TruncationMode::tail, "abcd\u2026"}, Case{TruncationMode::head, "\u2026wxyz"}, Case{TruncationMode::middle, "ab\u2026yz"}}) {
    a.truncation = c.mode;
    const TextLayout l = table.layout("abcdefghijklmnopqrstuvwxyz", a, 28.0, std::nullopt);
    ASSERT_EQ(l.lines.size(), 1u);
    EXPECT_EQ(l.lines[0], c.shown);
  }
}

// A text of any length is laid out, measured and drawn cut to the engines' bound (a stored name of
// megabytes would otherwise cost minutes): the cut ends at a whole code point with an ellipsis; one line
// lays out far less; a text within the bound, a long licence, is laid out whole.
TEST(TextEngineTest, NoEngineLaysOutMoreOfATextThanItsBound) {
  const std::string huge = std::string(4 << 20, 'x');
  std::string accented;  // two bytes a character, so that a cut at a byte count may fall inside one
  while (accented.size() < (4u << 20)) accented += "x\xC3\xA9";
  std::string licence;
  while (licence.size() < 60 * 1024) licence += (licence.empty() ? "" : "\n") + std::string("Permission is hereby granted to any person.");
  for (const bool table : {true, false}) {
    SCOPED_TRACE(table ? "table" : "pango");
    TextEngine& engine = table ? metricsTableTextEngine() : pangoTextEngine();
    TextAttributes a;
    a.font = Font::system(13);
    auto laidOut = [&] { return engine.cacheStatistics().bytesLaidOut; };
    auto joined = [](const TextLayout& l) {
      std::string all;
      for (const auto& line : l.lines) all += (all.empty() ? "" : "\n") + line;
      return all;
    };

    std::uint64_t before = laidOut();
    const TextLayout whole = engine.layout(huge, a, std::nullopt, std::nullopt);
    ASSERT_EQ(whole.lines.size(), 1u);
    EXPECT_LE(whole.lines[0].size(), TextEngine::maximumLaidOutBytes);
    EXPECT_GT(whole.lines[0].size(), TextEngine::maximumLaidOutBytes - 8);
    EXPECT_EQ(whole.lines[0].substr(whole.lines[0].size() - 3), "\u2026") << "the cut is marked";
    if (!table) {
      EXPECT_LE(laidOut() - before, TextEngine::maximumLaidOutBytes);
    }

    const TextLayout cut = engine.layout(accented, a, std::nullopt, std::nullopt);
    ASSERT_EQ(cut.lines.size(), 1u);
    const std::string shown = cut.lines[0].substr(0, cut.lines[0].size() - 3);
    EXPECT_EQ(shown, accented.substr(0, shown.size()));
    EXPECT_NE(shown.back(), '\xC3') << "no character is cut in two";

    // One line: what a label of the text can show, at most.
    a.lineLimit = 1;
    before = laidOut();
    const TextLayout label = engine.layout(huge, a, 300.0, std::nullopt);
    EXPECT_TRUE(label.truncated);
    EXPECT_LE(label.size.width, 300);
    if (!table) {
      EXPECT_LE(laidOut() - before, TextEngine::maximumLaidOutBytesPerLine);
    }
    const double bound = engine.width(huge.substr(0, TextEngine::maximumLaidOutBytesPerLine - 3) + "\u2026", a.font);
    EXPECT_EQ(engine.width(huge, a.font), bound);
    EXPECT_EQ(engine.offset(huge, a.font, huge.size() - 1), bound) << "a place past the cut is at the end";
    EXPECT_LT(engine.offset(huge, a.font, 10), bound);
    a.lineLimit.reset();

    const TextLayout text = engine.layout(licence, a, 2000.0, std::nullopt);
    EXPECT_FALSE(text.truncated);
    EXPECT_EQ(joined(text), licence) << "a licence is shown whole";
  }
}

// A text given no width draws nothing, not even the ellipsis of a cut line; one given room draws its
// letters. Both the metrics table and pango.
TEST(RenderTest, ATextOfNoWidthDrawsNothing) {
  VirtualMainLoop loop;
  for (const bool table : {true, false}) {
    for (const double width : {0.0, 30.0}) {
      SCOPED_TRACE(::testing::Message() << (table ? "table" : "pango") << ", width " << width);
      const View row = HStack({Text("abcdef").lineLimit(1).frame(width, 20)}, VerticalAlignment::center(), 0).frame(40, 20, Alignment::leading());
      ViewHarness h(loop, row, HarnessOptions(std::nullopt, 2, table));
      const Bitmap b = h.render();
      int ink = 0;
      for (int y = 0; y < b.pixelHeight(); ++y)
        for (int x = 0; x < b.pixelWidth(); ++x) ink += b.pixel(x, y).alpha > 0.2 ? 1 : 0;
      if (width == 0) EXPECT_EQ(ink, 0);
      else EXPECT_GT(ink, 20);
    }
  }
}

TEST(RenderTest, AViewDrawsToPNGAtScaleOneAndTwo) {
  VirtualMainLoop loop;
  TemporaryDirectory dir;
  // A toast-like capsule fixture.
  View toast = HStack({Image::system("checkmark.circle.fill").foregroundStyle(Color::system(SystemColor::systemGreen)),
                       Text("Layout applied")})
                   .padding(EdgeInsets(8, 16, 8, 16))
                   .background(Fill(Shape::capsule(RoundedCornerStyle::continuous), Color::white()))
                   .overlay(StrokeBorder(Shape::capsule(), Color::separator().opacity(0.6), StrokeStyle(0.5)))
                   .shadow(Color::black().opacity(36 / 255.0), 9, 0, 6)
                   .padding(24);
  for (double scale : {1.0, 2.0}) {
    ViewHarness h(loop, toast, HarnessOptions(std::nullopt, scale, false));
    const Bitmap b = h.render();
    EXPECT_EQ(b.pixelWidth(), static_cast<int>(std::ceil(h.size().width * scale)));
    const std::string path = (dir / ("toast@" + std::to_string(static_cast<int>(scale)) + "x.png")).string();
    ASSERT_TRUE(b.writePNG(path));
    EXPECT_TRUE(std::filesystem::file_size(path) > 100);
    // The capsule's middle is white; its shadow darkens below it: about half the shadow's alpha at the
    // moved edge, 6 points below the capsule.
    const Size s = h.size();
    EXPECT_GT(b.colorAt({s.width / 2, 30}).red, 0.95);
    EXPECT_NEAR(b.colorAt({s.width / 2, s.height - 18}).alpha, 0.5 * 36 / 255.0, 0.02);
  }
}

// Symbols with drawings of their own: the filled block arrow covers far more than a line arrow, and the
// drawing hand is not the missing-symbol square that a name without a drawing gets.
TEST(SymbolTest, TheBlockArrowAndTheDrawingHandAreDrawn) {
  VirtualMainLoop loop;
  auto ink = [&](const std::string& name) {
    ViewHarness h(loop, Image::system(name).font(Font::system(40)).foregroundStyle(Color::black()).frame(40, 40),
                  HarnessOptions(std::nullopt, 2, true));
    const Bitmap b = h.render();
    std::vector<double> alphas;
    for (int y = 0; y < b.pixelHeight(); ++y)
      for (int x = 0; x < b.pixelWidth(); ++x) alphas.push_back(b.pixel(x, y).alpha);
    return alphas;
  };
  auto coverage = [](const std::vector<double>& alphas) {
    double sum = 0;
    for (double a : alphas) sum += a;
    return sum / static_cast<double>(alphas.size());
  };
  const double block = coverage(ink("arrowshape.up.fill"));
  const double line = coverage(ink("arrow.up"));
  EXPECT_GT(block, 1.6 * line) << block << " against " << line;
  EXPECT_GT(block, 0.18);

  const auto hand = ink("hand.draw");
  const auto standIn = ink("no.such.symbol");  // a name without a drawing
  ASSERT_EQ(hand.size(), standIn.size());
  double differing = 0;
  for (std::size_t i = 0; i < hand.size(); ++i) differing += std::abs(hand[i] - standIn[i]) > 0.5;
  EXPECT_GT(differing / static_cast<double>(hand.size()), 0.1);
  EXPECT_GT(coverage(hand), 0.15) << "a solid hand";
}

// Application icons are drawn once per application, side and scale and composed from there: each icon of
// a row shows its own application's colour at its own size, drawn again it is the same, and an icon
// between device pixels keeps its size.
TEST(ImageTest, KeptApplicationIconsKeepTheirApplicationAndSize) {
  VirtualMainLoop loop;
  struct Icon {
    const char* bundle;
    double side;
  };
  const std::vector<Icon> icons = {{"com.example.alpha", 56}, {"com.example.beta", 56}, {"com.example.alpha", 14},
                                   {"com.example.beta", 28}};
  auto row = [&](double shift) {
    std::vector<View> cells;
    for (const Icon& icon : icons)
      cells.push_back(Image::applicationIcon(icon.bundle, ImageOptions::resizableImage())
                          .frame(icon.side, icon.side)
                          .frame(64, 64));
    return HStack(std::move(cells), VerticalAlignment::center(), 0).offset(shift, 0).frame(256 + 8, 64, Alignment::topLeading());
  };
  // The tile's extent (0.9 of the side) in the cell at `index`, found by its application's colour.
  auto tileWidth = [&](const Bitmap& b, std::size_t index, double shift) {
    const platform::ApplicationColour c = platform::applicationColour(icons[index].bundle);
    int minX = -1, maxX = -1;
    const int y = static_cast<int>(32 * b.scale());
    for (int x = static_cast<int>((index * 64 + shift) * b.scale()); x < static_cast<int>(((index + 1) * 64 + shift) * b.scale()); ++x) {
      const RGBA p = b.pixel(x, y);
      if (std::abs(p.red - c.red) > 0.05 || std::abs(p.green - c.green) > 0.05 || std::abs(p.blue - c.blue) > 0.05) continue;
      if (minX < 0) minX = x;
      maxX = x;
    }
    return minX < 0 ? 0.0 : (maxX - minX + 1) / b.scale();
  };
  for (double shift : {0.0, 0.25}) {
    ViewHarness h(loop, row(shift), HarnessOptions(std::nullopt, 2, true));
    const Bitmap first = h.render();
    const Bitmap again = h.render();
    for (std::size_t i = 0; i < icons.size(); ++i) {
      // The row through the middle crosses the tile inside its rounded corners: its full width.
      EXPECT_NEAR(tileWidth(first, i, shift), icons[i].side * 0.9, 1.0) << icons[i].bundle << " at " << icons[i].side << ", shift " << shift;
    }
    int differing = 0;
    for (int y = 0; y < first.pixelHeight(); ++y)
      for (int x = 0; x < first.pixelWidth(); ++x) differing += !(first.pixel(x, y) == again.pixel(x, y));
    EXPECT_EQ(differing, 0) << "drawn again from the kept pixels, shift " << shift;
  }
}

// A file icon of an application bundle is its application's icon, as the workspace gives it: the program's
// own bundle shows the icon image the program gave itself, another installed application its simulated
// icon; any other file shows a page.
TEST(ImageTest, AnApplicationBundlesFileIconIsItsApplicationsIcon) {
  TemporaryDirectory home;
  VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  desktop.addDisplay({1440, 900});
  sim::AppSpec viewerApp;
  viewerApp.bundleIdentifier = "com.example.viewer";
  viewerApp.name = "Viewer";
  desktop.installApplication(viewerApp);
  sim::SimPlatform simulated{loop, desktop, sim::SimPlatform::Options{home.path(), {"quillmere"}, std::nullopt, false}};
  ScopedPlatform installed{simulated.record()};
  Image::registerAsset("TestOwnIcon", Bitmap(Size{32, 32}, 2, RGBA{0.9, 0.1, 0.1, 1}));
  simulated.ownApplication().setApplicationIconImageName("TestOwnIcon");
  std::vector<View> cells;
  for (const char* path : {"/Applications/Quillmere.app", "/Applications/Viewer.app/", "/Users/Shared/notes.txt"})
    cells.push_back(Image::fileIcon(path, ImageOptions::resizableImage()).frame(32, 32));
  ViewHarness h(loop, HStack(std::move(cells), VerticalAlignment::center(), 0), HarnessOptions(std::nullopt, 2, true));
  const Bitmap b = h.render();
  const auto near = [](const RGBA& a, const RGBA& b) {
    return std::abs(a.red - b.red) < 0.05 && std::abs(a.green - b.green) < 0.05 && std::abs(a.blue - b.blue) < 0.05;
  };
  EXPECT_TRUE(near(b.colorAt({16, 16}), RGBA{0.9, 0.1, 0.1, 1})) << "the program's own bundle";
  const platform::ApplicationColour viewer = platform::applicationColour("com.example.viewer");
  EXPECT_TRUE(near(b.colorAt({32 + 4, 16}), RGBA{viewer.red, viewer.green, viewer.blue, 1})) << "another application's bundle";
  EXPECT_TRUE(near(b.colorAt({64 + 16, 7}), RGBA{0.98, 0.98, 0.98, 1})) << "a file that is no application: its page";
}

// Rows that promise to draw inside their frames are not drawn while scrolled wholly out of view; a row
// partly in view is drawn, and so is every row without the promise.
TEST(RenderTest, ViewsDrawingInsideTheirFramesAreSkippedOutsideTheClip) {
  VirtualMainLoop loop;
  std::vector<int> drawn;
  auto row = [&](int i, bool promise) {
    View v = Canvas([&drawn, i](GraphicsContext& ctx, Size size) {
      drawn.push_back(i);
      ctx.fill(Rect{0, 0, size.width, size.height}, RGBA{0, 0, 1, 1});
    });
    v = v.frame(100, 20);
    return promise ? v.drawsInsideFrame() : v;
  };
  for (bool promise : {true, false}) {
    std::vector<View> rows;
    for (int i = 0; i < 10; ++i) rows.push_back(row(i, promise));
    // 50 points of the 200 show: rows 0 and 1 whole, row 2 half.
    ViewHarness h(loop, ScrollView(VStack(std::move(rows), HorizontalAlignment::center(), 0)).frame(100, 50),
                  HarnessOptions(std::nullopt, 2, true));
    drawn.clear();
    const Bitmap b = h.render();
    EXPECT_NEAR(b.colorAt({50, 45}).blue, 1, 0.01) << "the half row is drawn";
    if (promise) {
      EXPECT_EQ(drawn, (std::vector<int>{0, 1, 2}));
    } else {
      EXPECT_EQ(drawn.size(), 10u);
    }
  }
}

}  // namespace
}  // namespace quillmere::platform::ui
