/*
 * Builds each sidebar glyph as a list of vector layers, each with a role, a paint and a path, in
 * coordinates laid out around (12, 12). Shapes come from small rectangle and circle helpers, a
 * computed cog, or SVG path text that is parsed. makeArt picks the layers for one glyph, and art()
 * runs it for all glyphs once and then hands out entries of that table. Style names convert to and
 * from text separately.
 */
#include "kit/ui/SidebarGlyph.h"

#include <array>
#include <cmath>
#include <numbers>

#include "kit/ui/SVGPathData.h"

namespace quillmere {

using platform::ui::Path;
using platform::ui::Point;
using platform::ui::Rect;
using Layer = SidebarGlyphArt::Layer;
using Role = SidebarGlyphArt::Layer::Role;
using Paint = SidebarGlyphArt::Layer::Paint;

std::string_view rawValue(SidebarGlyphStyle style) {
  switch (style) {
    case SidebarGlyphStyle::duotone:
      return "duotone";
    case SidebarGlyphStyle::tintedHierarchical:
      return "tintedHierarchical";
    case SidebarGlyphStyle::monochromeHierarchical:
      return "monochromeHierarchical";
  }
  // A value outside the enumeration reads as duotone.
  return "duotone";
}

// Compares with rawValue() of each style, so the two directions can't drift apart. Unknown text
// gives none and leaves the fallback to the caller.
std::optional<SidebarGlyphStyle> sidebarGlyphStyleFromRawValue(std::string_view raw) {
  for (SidebarGlyphStyle style : kAllSidebarGlyphStyles) {
    if (rawValue(style) == raw) return style;
  }
  return std::nullopt;
}

std::string_view SidebarGlyph::name() const {
  static constexpr std::string_view names[] = {"general",  "gestures", "palette", "actions",       "workspaces",
                                               "dock",     "switcher", "labs",    "configuration", "about"};
  // Indexed by the glyph's value, so the names must keep the order of those values.
  return names[value_];
}

namespace {

// A layer whose path data does not parse is kept with an empty path, so the glyph draws without it.
Path svg(std::string_view data) { return SVGPathData::pathOrEmpty(data); }

Path roundedRect(double x, double y, double w, double h, double r) {
  Path p;
  p.addRoundedRect(Rect{x, y, w, h}, platform::ui::Size{r, r}, platform::ui::RoundedCornerStyle::circular);
  return p;
}

// Radius r on the two left corners, square on the right.
Path leadingRoundedRect(double x, double y, double w, double h, double r) {
  Path p;
  p.addRoundedRect(Rect{x, y, w, h}, platform::ui::RectangleCornerRadii{r, r, 0, 0},
                   platform::ui::RoundedCornerStyle::circular);
  return p;
}

// x and y are the corner of the bounding box, not the centre: circle(9, 9, 6, 6) has radius 3
// around (12, 12).
Path circle(double x, double y, double w, double h) { return Path::ellipse(Rect{x, y, w, h}); }

// Eight teeth around (12, 12): arcs on the root circle between the teeth, arcs on the tip circle across
// each tooth, straight flanks between them.
Path cog() {
  constexpr double rootRadius = 7.4;
  constexpr double tipRadius = 9.6;
  // Teeth stand 45 degrees apart, so 15 either side leaves a 15 degree gap at the root. The
  // smaller half angle at the tip makes the teeth taper.
  constexpr double rootHalf = 15.0;  // degrees either side of a tooth's centre at the root
  constexpr double tipHalf = 9.5;    // ... and at the tip
  const Point centre{12, 12};
  auto at = [&](double radius, double degrees) {
    const double a = degrees * std::numbers::pi / 180.0;
    return Point{centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)};
  };
  using platform::ui::Angle;
  Path p;
  for (int i = 0; i < 8; ++i) {
    // With y pointing down, -90 degrees is the top, and growing angles run clockwise on screen.
    // The first tooth leaves the root at -105, crosses the tip from -99.5 to -80.5, returns to the
    // root at -75 and follows it to -60, which is where the next tooth, centred on -45, begins.
    const double mid = i * 45.0 - 90.0;
    // Only the first tooth moves the pen; a move for each would break the outline into eight
    // subpaths.
    if (i == 0) p.move(at(rootRadius, mid - rootHalf));
    p.addLine(at(tipRadius, mid - tipHalf));
    p.addArc(centre, tipRadius, Angle::degrees(mid - tipHalf), Angle::degrees(mid + tipHalf), false);
    p.addLine(at(rootRadius, mid + rootHalf));
    p.addArc(centre, rootRadius, Angle::degrees(mid + rootHalf), Angle::degrees(mid + 45.0 - rootHalf), false);
  }
  // The last root arc ends at 255 degrees, the same point as the starting -105, so closing joins
  // the ends without a visible extra edge.
  p.closeSubpath();
  return p;
}

// Index and middle finger raised, the palm's right side curving down into the wrist, the thumb reaching
// out to the left.
constexpr std::string_view kHand =
    "M9 13.5 V6.5 a1.5 1.5 0 0 1 3 0 V11 M12 10.5 V5 a1.5 1.5 0 0 1 3 0 V11.5 "
    "M15 11 c2 -0.3 3 0.6 3 2.5 v1.5 a6 6 0 0 1 -6 6 h-0.5 a6 6 0 0 1 -4.9 -2.5 "
    "L4.3 14.8 a1.5 1.5 0 0 1 2.4 -1.8 L9 15";

Layer layer(Role role, Paint paint, Path path) { return Layer{role, paint, std::move(path)}; }

// Order within a list matters where layers overlap: the solid parts follow the paler shapes they
// lie on, and an outline over a fill follows that fill.
SidebarGlyphArt makeArt(SidebarGlyph glyph) {
  const Paint stroke = Paint::stroke();
  auto fill = [](double opacity) { return Paint::fill(opacity); };
  switch (glyph) {
    case SidebarGlyph::general:
      return {{layer(Role::outline, stroke, cog()), layer(Role::accent, stroke, circle(9, 9, 6, 6))}, 1.0};
    case SidebarGlyph::gestures:
      return {{layer(Role::outline, stroke, svg(kHand)),
               layer(Role::accent, stroke, svg("M18.5 8 V2.5 M16.5 4.5 L18.5 2.5 L20.5 4.5"))},
              1.0};
    case SidebarGlyph::palette:
      // Two 7 by 5 cells stand 1 apart. The solid shape in the first covers its left half (3.5 of
      // 7), hence square right corners; the one in the second is centred, 14.25 to 17.75 within
      // 12.5 to 19.5.
      return {{layer(Role::outline, stroke, roundedRect(1, 5, 22, 14, 7)),
               layer(Role::accent, fill(0.3), roundedRect(4.5, 9.5, 7, 5, 1)),
               layer(Role::accent, fill(0.3), roundedRect(12.5, 9.5, 7, 5, 1)),
               layer(Role::accent, fill(1.0), leadingRoundedRect(4.5, 9.5, 3.5, 5, 1)),
               layer(Role::accent, fill(1.0), roundedRect(14.25, 10.75, 3.5, 2.5, 0.5))},
              1.0};
    case SidebarGlyph::actions:
      return {{layer(Role::outline, stroke, roundedRect(2, 4, 20, 16, 2)),
               layer(Role::accent, fill(1.0), roundedRect(4, 6, 7, 12, 1))},
              1.0};
    case SidebarGlyph::workspaces:
      return {{layer(Role::outline, stroke, roundedRect(2, 3, 20, 14, 2.5)),
               layer(Role::outline, stroke, svg("M8 21 H16 M12 17 V21")),
               layer(Role::accent, fill(1.0), roundedRect(4.5, 5.5, 6.5, 9, 1)),
               layer(Role::accent, fill(0.4), roundedRect(12.5, 5.5, 7, 4, 1)),
               layer(Role::accent, fill(0.4), roundedRect(12.5, 10.5, 7, 4, 1))},
              1.0};
    case SidebarGlyph::dock:
      // The three tiles are 5 wide with gaps of 1.25, and only the middle one takes the accent
      // role.
      return {{layer(Role::outline, stroke, roundedRect(1.5, 11.5, 21, 9.5, 3)),
               layer(Role::accent, fill(1.0), roundedRect(9.5, 13.75, 5, 5, 1.2)),
               layer(Role::outline, fill(0.4), roundedRect(3.25, 13.75, 5, 5, 1.2)),
               layer(Role::outline, fill(0.4), roundedRect(15.75, 13.75, 5, 5, 1.2))},
              1.0};
    case SidebarGlyph::switcher:
      // Two equal rectangles, the front one about 5.33 further left and down. Its fill comes
      // between the two outlines, so it covers the rear outline where they overlap and keeps its
      // own edge on top.
      return {{layer(Role::outline, stroke, roundedRect(7.667, 3.667, 14, 11.333, 3.333)),
               layer(Role::accent, fill(1.0), roundedRect(2.333, 9, 14, 11.333, 3.333)),
               layer(Role::outline, stroke, roundedRect(2.333, 9, 14, 11.333, 3.333))},
              1.0};
    case SidebarGlyph::labs:
      // The filled part repeats the outline's lower corners, both passing through (4.6, 18.3) and
      // (19.4, 18.3), so a change to the base has to be made in both paths.
      return {{layer(Role::outline, stroke,
                     svg("M9 3 H15 M10 3 V9.5 L4.6 18.3 a2 2 0 0 0 1.7 2.7 H17.7 a2 2 0 0 0 1.7 -2.7 L14 9.5 V3")),
               layer(Role::accent, fill(1.0), svg("M6 16 H18 L19.4 18.3 a2 2 0 0 1 -1.7 2.7 H6.3 a2 2 0 0 1 -1.7 -2.7 z"))},
              1.0};
    case SidebarGlyph::configuration:
      return {{layer(Role::outline, stroke, svg("M10 5H3 M12 19H3 M21 12h-9 M21 19h-5 M21 5h-7 M8 12H3")),
               layer(Role::accent, stroke, svg("M14 3v4 M16 17v4 M8 10v4"))},
              1.0};
    case SidebarGlyph::about:
      // The 0.01 long segment is there to show as a dot, which it does when stroked with round
      // ends.
      return {{layer(Role::outline, stroke, circle(2, 2, 20, 20)),
               layer(Role::accent, stroke, svg("M12 16v-4 M12 8h.01"))},
              0.88};
  }
  return {};
}

}  // namespace

// The reference points into a static table and stays valid until the process exits.
const SidebarGlyphArt& SidebarGlyph::art() const {
  // Built once, thread-safely, on first use; redraws only transform the stored paths.
  static const std::array<SidebarGlyphArt, std::size(allCases)> table = [] {
    std::array<SidebarGlyphArt, std::size(allCases)> t;
    // Each glyph is its own index, so the values in allCases must run from 0 without gaps.
    for (SidebarGlyph g : allCases) t[g] = makeArt(g);
    return t;
  }();
  return table[value_];
}

}  // namespace quillmere
