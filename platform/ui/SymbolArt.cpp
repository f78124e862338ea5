// The built-in vector symbols: a table from each whole symbol name to its drawing. Drawings are laid out
// in a unit square (x and y from -1 to 1 around the centre, y downwards) and stroked with round caps; a
// filled enclosure ("….circle.fill") carries its glyph in white.
#include "platform/ui/internal/SymbolArt.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <unordered_map>

#include "platform/foundation/SharedStateResets.h"
#include "platform/ui/GraphicsContext.h"

namespace quillmere::platform::ui::internal {

namespace {

// A drawing's working state: it turns unit coordinates into those of the context and gathers lines
// before they are stroked. A drawing calls its methods in painting order, an enclosure first,
// since a filled one changes the colour of what follows. Lines may still be waiting in `pending`
// when the drawing returns, so its caller flushes last.
struct Art {
  GraphicsContext& ctx;
  Point c;
  double h;  // half the side
  double lw;
  RGBA color;
  RGBA glyph;  // the glyph's colour: white inside a filled enclosure

  // Maps a unit point to the context: with the centre at (50, 50) and h = 10, at(0, -1) is (50,
  // 40), the middle of the top edge.
  Point at(double x, double y) const { return {c.x + x * h, c.y + y * h}; }
  // The width and height are in half sides too, so the whole square is box(-1, -1, 2, 2), not a
  // box of size 1.
  Rect box(double x, double y, double w, double hh) const { return {c.x + x * h, c.y + y * h, w * h, hh * h}; }
  StrokeStyle line(double scale = 1) const { return StrokeStyle(lw * scale, LineCap::round, LineJoin::round); }
  // Lines of one width and colour are gathered into one path and stroked at once: each stroke of the
  // context costs far more than a few more segments in it.
  Path pending;
  double pendingScale{1};
  RGBA pendingColor{};
  // Only gathers the path, in the glyph colour of the moment; nothing reaches the context until a
  // flush. The colour is kept with the path, so a later change of `glyph` leaves lines already
  // gathered as they were.
  void stroke(const Path& p, double scale = 1) {
    // A path has one width and one colour, so a change of either sends out what was gathered.
    // Calls that alternate scales therefore cost a context stroke each; keeping equal scales
    // together saves some.
    if (!pending.isEmpty() && (scale != pendingScale || !(glyph == pendingColor))) flush();
    pending.addPath(p);
    pendingScale = scale;
    pendingColor = glyph;
  }
  // Needed before anything is drawn straight on `ctx` and before its clip or saved state changes.
  // Otherwise lines asked for earlier would land on top of later shapes, or under the wrong clip.
  // With nothing gathered it does nothing.
  void flush() {
    if (pending.isEmpty()) return;
    ctx.stroke(pending, pendingColor, line(pendingScale));
    pending = Path();
  }
  void fill(const Path& p, FillRule rule = FillRule::nonZero) {
    // Keeps the painting order: lines asked for before this fill must lie under it.
    flush();
    ctx.fill(p, glyph, rule);
  }
  // The radius is in unit coordinates; callers that want it in line widths pass a multiple of lw /
  // h.
  void dot(double x, double y, double r) { fill(Path::ellipse(box(x - r, y - r, 2 * r, 2 * r))); }
  Path polyline(std::initializer_list<std::pair<double, double>> points, bool closed = false) const {
    Path p;
    bool first = true;
    for (auto [x, y] : points) {
      if (first) p.move(at(x, y));
      else p.addLine(at(x, y));
      first = false;
    }
    if (closed) p.closeSubpath();
    return p;
  }
  // A straight arrow from (x0, y0) to (x1, y1) with its head at the end.
  void arrow(double x0, double y0, double x1, double y1, double head = 0.36, double scale = 1) {
    Path p = polyline({{x0, y0}, {x1, y1}});
    head_(p, x0, y0, x1, y1, head);
    stroke(p, scale);
  }
  // Only the head of an arrow coming from (x0, y0) to (x1, y1).
  void head_(Path& p, double x0, double y0, double x1, double y1, double head) const {
    // The two points must differ, as the direction is divided by their distance. Only that
    // direction and the end point matter, so callers may pass any start lying behind the tip.
    const double len = std::hypot(x1 - x0, y1 - y0);
    const double dx = (x1 - x0) / len, dy = (y1 - y0) / len;
    // Each barb runs back from the tip at 45 degrees to the shaft and is `head` long: the offset
    // (dx - dy, dy + dx) has length sqrt 2, which k cancels. For arrow(0, 0.8, 0, -0.8, 0.52), k
    // is about 0.37 and the barbs end near (-0.37, -0.43) and (0.37, -0.43).
    const double k = head * std::numbers::sqrt2 / 2;
    p.move(at(x1 - k * (dx - dy), y1 - k * (dy + dx)));
    p.addLine(at(x1, y1));
    p.addLine(at(x1 - k * (dx + dy), y1 - k * (dy - dx)));
  }
  // Must come before the glyph is drawn. When filled, the disc takes the symbol's colour and
  // everything after it turns white with the same alpha, so a translucent symbol stays evenly
  // translucent. When open, the ring is gathered with the glyph's lines, which keep the symbol's
  // colour.
  void circleEnclosure(bool filled) {
    flush();
    const Path ring = Path::ellipse(box(-0.92, -0.92, 1.84, 1.84));
    if (filled) {
      ctx.fill(ring, color);
      glyph = RGBA{1, 1, 1, color.alpha};
    } else {
      stroke(ring);
    }
  }
  // `radius` is in unit coordinates and is scaled by h for the path. `dashed` counts only for an
  // open square, as the filled case is tested first.
  void squareEnclosure(bool filled, double radius = 0.36, bool dashed = false) {
    flush();
    const Path sq = Path::roundedRect(box(-0.86, -0.86, 1.72, 1.72), radius * h);
    if (filled) {
      ctx.fill(sq, color);
      glyph = RGBA{1, 1, 1, color.alpha};
    } else if (dashed) {
      // Stroked directly because line() has no dashes, with the flush above keeping the order.
      // Dash and gap follow the line width: at lw = 2 they are 3.6 and 2.8.
      ctx.stroke(sq, color, StrokeStyle(lw, LineCap::butt, LineJoin::miter, 10, {lw * 1.8, lw * 1.4}));
    } else {
      stroke(sq);
    }
  }
  void triangleEnclosure(bool filled) {
    flush();
    Path tri = polyline({{0, -0.86}, {0.94, 0.78}, {-0.94, 0.78}}, true);
    if (filled) {
      ctx.fill(tri, color);
      glyph = RGBA{1, 1, 1, color.alpha};
    } else {
      stroke(tri);
    }
  }
};

using Drawing = std::function<void(Art&)>;

// Glyphs scaled by `k` about the centre, for use inside enclosures.
void xmark(Art& a, double k) {
  Path p = a.polyline({{-k, -k}, {k, k}});
  p.addPath(a.polyline({{k, -k}, {-k, k}}));
  a.stroke(p);
}
void checkmark(Art& a, double k) { a.stroke(a.polyline({{-0.78 * k, 0.05 * k}, {-0.22 * k, 0.62 * k}, {0.82 * k, -0.62 * k}})); }
// `k` is the length of each arm and (x, y) the crossing point, so the sign can sit off the centre,
// as in a magnifier's lens.
void plus(Art& a, double k, double x = 0, double y = 0) {
  Path p = a.polyline({{x - k, y}, {x + k, y}});
  p.addPath(a.polyline({{x, y - k}, {x, y + k}}));
  a.stroke(p);
}
void minus(Art& a, double k, double x = 0, double y = 0) { a.stroke(a.polyline({{x - k, y}, {x + k, y}})); }
// The stem runs from `top` to `bottom` and the dot sits at `dotY`, all in unit coordinates, so
// that each enclosure can place them where it has room.
void exclamation(Art& a, double top, double bottom, double dotY) {
  a.stroke(a.polyline({{0, top}, {0, bottom}}));
  // lw / h turns the line width into unit coordinates, making the dot 1.5 lines across. For a
  // symbol of side 20, lw is 1.8 and h is 10, so the radius is 0.135.
  a.dot(0, dotY, a.lw / a.h * 0.75);
}
void question(Art& a, double k, double dy = 0) {
  Path p;
  // With y downwards, angles grow clockwise on screen. The hook starts at the left, passes over
  // the top and the right, and ends at the bottom of its circle, right above the stem that the
  // next line adds.
  p.addArc(a.at(0, dy - 0.28 * k), 0.36 * k * a.h, Angle::degrees(200), Angle::degrees(90), false);
  p.addLine(a.at(0, dy + 0.26 * k));
  a.stroke(p);
  a.dot(0, dy + 0.66 * k, a.lw / a.h * 0.75);
}
// (dx, dy) must be one of the four axis directions: the arms are spread along (dy, dx), which is
// at right angles to (dx, dy) only when one of the two is zero. `k` scales the angle and (cx, cy)
// moves it.
void chevron(Art& a, double dx, double dy, double k = 1, double cx = 0, double cy = 0) {
  // An open angle pointing along (dx, dy).
  const double t = 0.34 * k, w = 0.62 * k;
  // For (1, 0) at full size the points are (-0.34, 0.62), (0.34, 0) and (-0.34, -0.62), a chevron
  // pointing right.
  a.stroke(a.polyline({{cx - dx * t + dy * w, cy - dy * t + dx * w}, {cx + dx * t, cy + dy * t}, {cx - dx * t - dy * w, cy - dy * t - dx * w}}));
}
void lens(Art& a, double x, double y, double r) {
  a.stroke(Path::ellipse(a.box(x - r, y - r, 2 * r, 2 * r)));
  // The handle starts on the rim at 45 degrees down to the right. With centre -0.16 and r = 0.56,
  // d is about 0.40, so it runs from about 0.24 to 0.66 on both axes.
  const double d = r * std::numbers::sqrt2 / 2;
  a.stroke(a.polyline({{x + d, y + d}, {x + d + 0.42, y + d + 0.42}}), 1.2);
}
// A rounded rectangle outline, in unit coordinates.
void frame(Art& a, double x, double y, double w, double hh, double r = 0.16) { a.stroke(Path::roundedRect(a.box(x, y, w, hh), r * a.h)); }
void solid(Art& a, double x, double y, double w, double hh, double r = 0.16) { a.fill(Path::roundedRect(a.box(x, y, w, hh), r * a.h)); }
// Draws `back` except where a front shape at (x, y, w, hh) with corner r lies, and a margin round it, so
// that the outlines of the two do not cross.
void behind(Art& a, double x, double y, double w, double hh, double r, const std::function<void()>& back) {
  // Lines gathered earlier are not part of `back` and must be stroked before the clip is set.
  a.flush();
  a.ctx.saveGState();
  // The outer box goes well past the unit square so that the clip does not cut strokes at its
  // edge. The front shape, grown by 0.12 on each side, is added as a hole; its corner radius grows
  // by as much, which keeps the margin even round the corners.
  Path outside(a.box(-2, -2, 4, 4));
  outside.addPath(Path::roundedRect(a.box(x - 0.12, y - 0.12, w + 0.24, hh + 0.24), (r + 0.12) * a.h));
  // Under the even-odd rule a point inside both shapes is outside the clip, which is what makes
  // the inner one a hole.
  a.ctx.clip(outside, FillRule::evenOdd);
  back();
  // Must happen while the clip is still set: lines of `back` left waiting would be stroked after
  // the restore and run across the front shape.
  a.flush();
  a.ctx.restoreGState();
}
// A minus badge on the lower right, over the drawing `back`.
void badgeMinus(Art& a, const std::function<void()>& back) {
  // A corner of 0.41 is half of 0.82, so the space kept free is round, like the disc filled next.
  // The disc is centred on (0.55, 0.55), where the minus goes.
  behind(a, 0.14, 0.14, 0.82, 0.82, 0.41, back);
  a.fill(Path::ellipse(a.box(0.14, 0.14, 0.82, 0.82)));
  a.flush();
  // Stroked directly in white, as `glyph` here is still the colour of the disc and a line in it
  // would not show.
  a.ctx.stroke(a.polyline({{0.35, 0.55}, {0.75, 0.55}}), RGBA{1, 1, 1, a.color.alpha}, a.line(0.9));
}
// A flat square seen from above at an angle: one layer of a stack.
Path layer(const Art& a, double y) { return a.polyline({{0, y - 0.42}, {0.86, y}, {0, y + 0.42}, {-0.86, y}}, true); }
// The two lower layers show only their front edges, the lower halves of layer(a, 0.42) and
// layer(a, 0.12). The top one, at -0.3, is drawn whole, its filling before its outline.
void layers(Art& a, bool topFilled) {
  a.stroke(a.polyline({{-0.86, 0.42}, {0, 0.84}, {0.86, 0.42}}));
  a.stroke(a.polyline({{-0.86, 0.12}, {0, 0.54}, {0.86, 0.12}}));
  if (topFilled) a.fill(layer(a, -0.3));
  a.stroke(layer(a, -0.3));
}
// Draws 1 for n == 1 and 2 for every other number, so a further digit needs its own branch.
void digit(Art& a, int n) {
  if (n == 1) {
    a.stroke(a.polyline({{-0.2, -0.3}, {0.06, -0.48}, {0.06, 0.48}}));
    a.stroke(a.polyline({{-0.2, 0.48}, {0.3, 0.48}}));
  } else {
    Path p;
    p.addArc(a.at(0, -0.18), 0.28 * a.h, Angle::degrees(200), Angle::degrees(30), false);
    p.addLine(a.at(-0.3, 0.48));
    p.addLine(a.at(0.32, 0.48));
    a.stroke(p);
  }
}
void clockwiseArrow(Art& a, bool clockwise, double r) {
  // An open ring, its head at the end of the turn.
  Path p;
  // Both turns cover 270 degrees and leave a gap of 90 at the top: clockwise from -60 up to 210,
  // counterclockwise from 240 down to -30. The end angle also places the head, so the two must
  // change together.
  const double from = clockwise ? -60 : 240, to = clockwise ? 210 : -30;
  p.addArc(a.c, r * a.h, Angle::degrees(from), Angle::degrees(to), !clockwise);
  const double rad = to * std::numbers::pi / 180;
  const double ex = std::cos(rad) * r, ey = std::sin(rad) * r;
  // The tangent at the end, along the turn.
  const double sgn = clockwise ? 1 : -1;
  // The radius turned by 90 degrees, with its sign following the turn. Clockwise, at 210 degrees,
  // it is about (0.5, -0.87), up to the right. It has length 1, so the start point given to head_
  // differs from the tip.
  const double tx = -std::sin(rad) * sgn, ty = std::cos(rad) * sgn;
  // The head shrinks with the ring: 0.42 at r = 0.7, about 0.26 at the 0.44 used inside a circle.
  a.head_(p, ex - tx, ey - ty, ex, ey, 0.42 * r / 0.7);
  a.stroke(p);
}
// The title bar's line lies 0.3 below the top whatever the window's height, and is thinner than
// the frame.
void window(Art& a, double x, double y, double w, double hh) {
  frame(a, x, y, w, hh, 0.14);
  a.stroke(a.polyline({{x, y + 0.3}, {x + w, y + 0.3}}), 0.8);
}

// A stadium's outline around the segment (x0, y0) to (x1, y1), `r` round its ends: one link of a chain.
Path stadium(const Art& a, double x0, double y0, double x1, double y1, double r) {
  // The end points must differ, since the direction is divided by this length.
  const double len = std::hypot(x1 - x0, y1 - y0);
  const double dx = (x1 - x0) / len, dy = (y1 - y0) / len;
  const double nx = -dy, ny = dx;
  const double toward = std::atan2(dy, dx) * 180 / std::numbers::pi;
  Path p;
  p.move(a.at(x0 + nx * r, y0 + ny * r));
  p.addLine(a.at(x1 + nx * r, y1 + ny * r));
  // The sweep is negative so that the cap bulges away from the segment: it starts on the side of
  // (nx, ny), passes through the segment's own direction and ends on the opposite side, where the
  // next line starts. A positive sweep would cut back through the link. The other cap works the
  // same way from the far side.
  p.addRelativeArc(a.at(x1, y1), r * a.h, Angle::degrees(toward + 90), Angle::degrees(-180));
  p.addLine(a.at(x0 - nx * r, y0 - ny * r));
  p.addRelativeArc(a.at(x0, y0), r * a.h, Angle::degrees(toward - 90), Angle::degrees(-180));
  p.closeSubpath();
  return p;
}

void cloud(Art& a, double dy) {
  // A cloud of three lobes over a flat base, and a short arrow inside it going up (dy -1) or down (1).
  Path p;
  const double base = 0.44;
  p.move(a.at(-0.48, base));
  p.addArc(a.at(-0.48, 0.12), 0.32 * a.h, Angle::degrees(90), Angle::degrees(200), false);
  p.addArc(a.at(-0.08, -0.16), 0.44 * a.h, Angle::degrees(190), Angle::degrees(330), false);
  // Ending at 450 degrees, a full turn past 90, keeps the angles growing over the top and the
  // right. The arc ends at (0.44, 0.44), level with the starting point, so closing the path draws
  // the flat base.
  p.addArc(a.at(0.44, 0.12), 0.32 * a.h, Angle::degrees(260), Angle::degrees(450), false);
  p.closeSubpath();
  a.stroke(p, 0.8);
  // The arrow is centred on y = 0.12: for dy = -1 it runs from 0.40 up to -0.16. It has the
  // cloud's scale of 0.8, so both go out in one stroke.
  a.arrow(0, 0.12 - dy * 0.28, 0, 0.12 + dy * 0.28, 0.3, 0.8);
}

// Built once, on first use, and shared by drawing, lookup and listing. The drawings capture
// nothing and work only on the Art they are handed. Each name may appear only once, as the map
// keeps a single drawing for a key.
const std::unordered_map<std::string, Drawing>& table() {
  static const std::unordered_map<std::string, Drawing> t = {
      // Marks.
      {"xmark", [](Art& a) { xmark(a, 0.62); }},
      {"xmark.circle.fill", [](Art& a) { a.circleEnclosure(true); xmark(a, 0.34); }},
      {"xmark.app", [](Art& a) { a.squareEnclosure(false, 0.42); xmark(a, 0.34); }},
      {"checkmark", [](Art& a) { checkmark(a, 1); }},
      {"checkmark.circle.fill", [](Art& a) { a.circleEnclosure(true); checkmark(a, 0.55); }},
      {"plus", [](Art& a) { plus(a, 0.72); }},
      {"minus", [](Art& a) { minus(a, 0.72); }},
      {"info.circle.fill", [](Art& a) {
         a.circleEnclosure(true);
         a.stroke(a.polyline({{0, -0.05}, {0, 0.5}}));
         a.dot(0, -0.42, a.lw / a.h * 0.8);
       }},
      {"exclamationmark.circle", [](Art& a) { a.circleEnclosure(false); exclamation(a, -0.48, 0.12, 0.46); }},
      {"exclamationmark.circle.fill", [](Art& a) { a.circleEnclosure(true); exclamation(a, -0.48, 0.12, 0.46); }},
      {"exclamationmark.triangle", [](Art& a) { a.triangleEnclosure(false); exclamation(a, -0.3, 0.2, 0.5); }},
      {"exclamationmark.triangle.fill", [](Art& a) { a.triangleEnclosure(true); exclamation(a, -0.3, 0.2, 0.5); }},
      {"questionmark.circle", [](Art& a) { a.circleEnclosure(false); question(a, 1); }},
      {"questionmark.square.dashed", [](Art& a) { a.squareEnclosure(false, 0.2, true); question(a, 1); }},
      {"1.circle.fill", [](Art& a) { a.circleEnclosure(true); digit(a, 1); }},
      {"2.circle.fill", [](Art& a) { a.circleEnclosure(true); digit(a, 2); }},
      {"square.fill", [](Art& a) { solid(a, -0.86, -0.86, 1.72, 1.72, 0.3); }},
      {"circle.fill", [](Art& a) { a.fill(Path::ellipse(a.box(-0.84, -0.84, 1.68, 1.68))); }},
      {"ellipsis", [](Art& a) {
         for (int i = -1; i <= 1; ++i) a.dot(i * 0.6, 0, std::max(a.lw / a.h, 0.13));
       }},
      // Chevrons.
      {"chevron.right", [](Art& a) { chevron(a, 1, 0); }},
      {"chevron.left", [](Art& a) { chevron(a, -1, 0); }},
      {"chevron.backward", [](Art& a) { chevron(a, -1, 0); }},
      {"chevron.down", [](Art& a) { chevron(a, 0, 1); }},
      {"chevron.up.chevron.down", [](Art& a) {
         // Each chevron is 0.62 of full size, with its middle 0.42 above or below the centre, so
         // the open ends face each other across a gap.
         chevron(a, 0, -1, 0.62, 0, -0.42);
         chevron(a, 0, 1, 0.62, 0, 0.42);
       }},
      // Straight arrows.
      {"arrow.up", [](Art& a) { a.arrow(0, 0.8, 0, -0.8, 0.52); }},
      {"arrow.down", [](Art& a) { a.arrow(0, -0.8, 0, 0.8, 0.52); }},
      {"arrow.left", [](Art& a) { a.arrow(0.8, 0, -0.8, 0, 0.52); }},
      {"arrow.right", [](Art& a) { a.arrow(-0.8, 0, 0.8, 0, 0.52); }},
      {"arrow.up.left", [](Art& a) { a.arrow(0.62, 0.62, -0.62, -0.62, 0.6); }},
      {"arrow.up.right", [](Art& a) { a.arrow(-0.62, 0.62, 0.62, -0.62, 0.6); }},
      {"arrow.down.left", [](Art& a) { a.arrow(0.62, -0.62, -0.62, 0.62, 0.6); }},
      {"arrow.down.right", [](Art& a) { a.arrow(-0.62, -0.62, 0.62, 0.62, 0.6); }},
      // Two arrows apart from the middle, and two towards it.
      {"arrow.up.left.and.arrow.down.right", [](Art& a) {
         a.arrow(-0.12, -0.12, -0.78, -0.78, 0.5);
         a.arrow(0.12, 0.12, 0.78, 0.78, 0.5);
       }},
      {"arrow.down.right.and.arrow.up.left", [](Art& a) {
         a.arrow(-0.82, -0.82, -0.14, -0.14, 0.5);
         a.arrow(0.82, 0.82, 0.14, 0.14, 0.5);
       }},
      // A four-way move.
      {"arrow.up.and.down.and.arrow.left.and.right", [](Art& a) {
         a.arrow(0, 0, 0, -0.86, 0.4);
         a.arrow(0, 0, 0, 0.86, 0.4);
         a.arrow(0, 0, -0.86, 0, 0.4);
         a.arrow(0, 0, 0.86, 0, 0.4);
       }},
      // Arrows either side of a line: pointing away from it (wider), or towards it (narrower).
      {"arrow.left.and.line.vertical.and.arrow.right", [](Art& a) {
         a.stroke(a.polyline({{0, -0.8}, {0, 0.8}}));
         a.arrow(-0.24, 0, -0.9, 0, 0.42);
         a.arrow(0.24, 0, 0.9, 0, 0.42);
       }},
      {"arrow.right.and.line.vertical.and.arrow.left", [](Art& a) {
         a.stroke(a.polyline({{0, -0.8}, {0, 0.8}}));
         a.arrow(-0.92, 0, -0.22, 0, 0.42);
         a.arrow(0.92, 0, 0.22, 0, 0.42);
       }},
      {"arrow.up.and.line.horizontal.and.arrow.down", [](Art& a) {
         a.stroke(a.polyline({{-0.8, 0}, {0.8, 0}}));
         a.arrow(0, -0.24, 0, -0.9, 0.42);
         a.arrow(0, 0.24, 0, 0.9, 0.42);
       }},
      {"arrow.down.and.line.horizontal.and.arrow.up", [](Art& a) {
         a.stroke(a.polyline({{-0.8, 0}, {0.8, 0}}));
         a.arrow(0, -0.92, 0, -0.22, 0.42);
         a.arrow(0, 0.92, 0, 0.22, 0.42);
       }},
      // Turning arrows.
      {"arrow.clockwise", [](Art& a) { clockwiseArrow(a, true, 0.7); }},
      {"arrow.counterclockwise", [](Art& a) { clockwiseArrow(a, false, 0.7); }},
      {"arrow.counterclockwise.circle", [](Art& a) {
         a.circleEnclosure(false);
         clockwiseArrow(a, false, 0.44);
       }},
      {"arrow.uturn.backward", [](Art& a) {
         Path p = a.polyline({{-0.35, 0.62}, {0.2, 0.62}});
         // Goes from the bottom over the right side to the top, ending at (0.2, -0.38), level with
         // the shaft that leads to the left.
         p.addArc(a.at(0.2, 0.12), 0.5 * a.h, Angle::degrees(90), Angle::degrees(-90), true);
         p.addLine(a.at(-0.78, -0.38));
         // The start is just a point behind the tip on the shaft, to give the head its direction;
         // the shaft itself is already in the path.
         a.head_(p, 0, -0.38, -0.78, -0.38, 0.46);
         a.stroke(p);
       }},
      {"arrow.2.squarepath", [](Art& a) {
         // Two arrows chasing each other round a rounded square.
         Path top = a.polyline({{-0.78, 0.2}, {-0.78, -0.3}});
         top.addArc(a.at(-0.48, -0.3), 0.3 * a.h, Angle::degrees(180), Angle::degrees(270), false);
         top.addLine(a.at(0.7, -0.6));
         a.head_(top, 0, -0.6, 0.7, -0.6, 0.36);
         // The lower arrow is the upper one turned by half a turn: each coordinate is negated and
         // the arc's angles differ by 180. A change to one needs its mirror in the other.
         Path bottom = a.polyline({{0.78, -0.2}, {0.78, 0.3}});
         bottom.addArc(a.at(0.48, 0.3), 0.3 * a.h, Angle::degrees(0), Angle::degrees(90), false);
         bottom.addLine(a.at(-0.7, 0.6));
         a.head_(bottom, 0, 0.6, -0.7, 0.6, 0.36);
         a.stroke(top);
         a.stroke(bottom);
       }},
      {"arrowshape.up.fill", [](Art& a) {
         a.fill(a.polyline({{0, -0.9}, {0.82, 0}, {0.36, 0}, {0.36, 0.86}, {-0.36, 0.86}, {-0.36, 0}, {-0.82, 0}}, true));
       }},
      // Magnifiers.
      {"magnifyingglass", [](Art& a) { lens(a, -0.16, -0.16, 0.56); }},
      {"plus.magnifyingglass", [](Art& a) {
         // The lens is slightly larger than in the plain magnifier, to make room for the sign,
         // which shares its centre (-0.16, -0.16).
         lens(a, -0.16, -0.16, 0.6);
         plus(a, 0.26, -0.16, -0.16);
       }},
      {"minus.magnifyingglass", [](Art& a) {
         lens(a, -0.16, -0.16, 0.6);
         minus(a, 0.26, -0.16, -0.16);
       }},
      // Playback.
      {"play", [](Art& a) { a.stroke(a.polyline({{-0.5, -0.72}, {0.72, 0}, {-0.5, 0.72}}, true)); }},
      {"play.fill", [](Art& a) { a.fill(a.polyline({{-0.5, -0.74}, {0.76, 0}, {-0.5, 0.74}}, true)); }},
      {"play.circle", [](Art& a) {
         a.circleEnclosure(false);
         a.fill(a.polyline({{-0.22, -0.38}, {0.42, 0}, {-0.22, 0.38}}, true));
       }},
      {"pause.fill", [](Art& a) {
         solid(a, -0.56, -0.72, 0.36, 1.44, 0.06);
         solid(a, 0.2, -0.72, 0.36, 1.44, 0.06);
       }},
      // Windows, screens and squares.
      {"macwindow", [](Art& a) { window(a, -0.9, -0.66, 1.8, 1.32); }},
      {"macwindow.on.rectangle", [](Art& a) {
         // The shape passed to `behind` repeats the front window drawn on the next line, and the
         // two must change together or the gap no longer follows the window. The other stacked
         // symbols below pair their numbers in the same way.
         behind(a, -0.92, -0.3, 1.4, 1.06, 0.14, [&] { frame(a, -0.5, -0.8, 1.4, 1.0, 0.14); });
         window(a, -0.92, -0.3, 1.4, 1.06);
       }},
      {"display", [](Art& a) {
         frame(a, -0.92, -0.76, 1.84, 1.2, 0.16);
         a.stroke(a.polyline({{0, 0.44}, {0, 0.72}}));
         a.stroke(a.polyline({{-0.4, 0.74}, {0.4, 0.74}}));
       }},
      {"square.dashed", [](Art& a) { a.squareEnclosure(false, 0.2, true); }},
      {"app.dashed", [](Art& a) { a.squareEnclosure(false, 0.46, true); }},
      {"square.on.square", [](Art& a) {
         behind(a, -0.86, -0.46, 1.32, 1.32, 0.24, [&] { frame(a, -0.46, -0.86, 1.32, 1.32, 0.24); });
         frame(a, -0.86, -0.46, 1.32, 1.32, 0.24);
       }},
      {"plus.square.on.square", [](Art& a) {
         behind(a, -0.86, -0.46, 1.32, 1.32, 0.24, [&] { frame(a, -0.46, -0.86, 1.32, 1.32, 0.24); });
         frame(a, -0.86, -0.46, 1.32, 1.32, 0.24);
         // (-0.2, 0.2) is the middle of the front square: -0.86 + 0.66 and -0.46 + 0.66.
         plus(a, 0.32, -0.2, 0.2);
       }},
      {"plus.rectangle.on.rectangle", [](Art& a) {
         behind(a, -0.92, -0.3, 1.42, 1.0, 0.16, [&] { frame(a, -0.5, -0.76, 1.42, 1.0, 0.16); });
         frame(a, -0.92, -0.3, 1.42, 1.0, 0.16);
         plus(a, 0.26, -0.21, 0.2);
       }},
      {"rectangle.inset.filled", [](Art& a) {
         frame(a, -0.92, -0.7, 1.84, 1.4, 0.18);
         // Inset by 0.3 from the frame on all four sides.
         solid(a, -0.62, -0.4, 1.24, 0.8, 0.08);
       }},
      {"rectangle.2.swap", [](Art& a) {
         frame(a, -0.94, -0.84, 1.0, 0.7, 0.12);
         frame(a, -0.06, 0.14, 1.0, 0.7, 0.12);
         a.arrow(0.36, -0.56, 0.5, -0.14, 0.26, 0.85);
         // The first arrow turned by half a turn about the centre, as the second frame is of the
         // first.
         a.arrow(-0.36, 0.56, -0.5, 0.14, 0.26, 0.85);
       }},
      {"rectangle.badge.minus", [](Art& a) {
         badgeMinus(a, [&] { frame(a, -0.94, -0.66, 1.7, 1.2, 0.16); });
       }},
      {"rectangle.stack.badge.minus", [](Art& a) {
         badgeMinus(a, [&] {
           a.stroke(a.polyline({{-0.6, -0.86}, {0.5, -0.86}}));
           a.stroke(a.polyline({{-0.76, -0.64}, {0.66, -0.64}}));
           frame(a, -0.94, -0.42, 1.76, 1.12, 0.16);
         });
       }},
      {"square.3.layers.3d", [](Art& a) { layers(a, false); }},
      {"square.3.layers.3d.top.filled", [](Art& a) { layers(a, true); }},
      {"dock.arrow.down.rectangle", [](Art& a) {
         // A window going down into the Dock's bar.
         frame(a, -0.92, -0.9, 1.84, 1.8, 0.2);
         a.stroke(a.polyline({{-0.92, 0.5}, {0.92, 0.5}}));
         a.arrow(0, -0.62, 0, 0.22, 0.4);
       }},
      // Things.
      {"trash", [](Art& a) {
         // A lid with its handle over a can narrowing to the bottom, with two ribs.
         a.stroke(a.polyline({{-0.82, -0.56}, {0.82, -0.56}}));
         a.stroke(a.polyline({{-0.28, -0.56}, {-0.22, -0.82}, {0.22, -0.82}, {0.28, -0.56}}));
         a.stroke(a.polyline({{-0.62, -0.56}, {-0.5, 0.78}, {0.5, 0.78}, {0.62, -0.56}}));
         // The ribs come last, so the thicker lines before them go out as one stroke and the two
         // ribs as a second.
         a.stroke(a.polyline({{-0.18, -0.28}, {-0.15, 0.5}}), 0.8);
         a.stroke(a.polyline({{0.18, -0.28}, {0.15, 0.5}}), 0.8);
       }},
      {"folder", [](Art& a) {
         // A folder: its tab on the upper left over a wide body.
         a.stroke(a.polyline({{-0.9, 0.66}, {-0.9, -0.62}, {-0.36, -0.62}, {-0.2, -0.44}, {0.9, -0.44}, {0.9, 0.66}}, true));
         a.stroke(a.polyline({{-0.9, -0.2}, {0.9, -0.2}}), 0.8);
       }},
      {"gearshape", [](Art& a) {
         // A wheel of eight teeth round a hole.
         Path p;
         const int teeth = 8;
         for (int i = 0; i < teeth * 2; ++i) {
           // Each step covers 22.5 degrees, centred on i times that angle: even steps are teeth at
           // radius 0.88, odd ones gaps at 0.66. Step 0 spans -11.25 to 11.25 degrees, a tooth
           // pointing right. The jump in radius between steps draws the teeth's flanks.
           const double a0 = (i - 0.5) * std::numbers::pi / teeth, a1 = (i + 0.5) * std::numbers::pi / teeth;
           const double r = i % 2 == 0 ? 0.88 : 0.66;
           const Point p0 = a.at(std::cos(a0) * r, std::sin(a0) * r), p1 = a.at(std::cos(a1) * r, std::sin(a1) * r);
           if (i == 0) p.move(p0);
           else p.addLine(p0);
           p.addLine(p1);
         }
         p.closeSubpath();
         p.addEllipse(a.box(-0.3, -0.3, 0.6, 0.6));
         // Even-odd leaves the inner ellipse open whichever way the two outlines run.
         a.fill(p, FillRule::evenOdd);
       }},
      {"eye.slash", [](Art& a) {
         Path eye;
         eye.move(a.at(-0.9, 0));
         // A quadratic curve reaches half way to its control point here, so the lids rise and fall
         // to 0.45, not 0.9.
         eye.addQuadCurve(a.at(0.9, 0), a.at(0, -0.9));
         eye.addQuadCurve(a.at(-0.9, 0), a.at(0, 0.9));
         a.stroke(eye);
         a.stroke(Path::ellipse(a.box(-0.22, -0.22, 0.44, 0.44)));
         a.stroke(a.polyline({{-0.72, -0.8}, {0.72, 0.8}}));
       }},
      {"link", [](Art& a) {
         // Two links of a chain along the rising diagonal, the upper one passing over the lower.
         a.stroke(stadium(a, -0.6, 0.6, -0.06, 0.06, 0.3));
         a.stroke(stadium(a, 0.06, -0.06, 0.6, -0.6, 0.3));
       }},
      {"scope", [](Art& a) {
         // A sight: a ring, four ticks through it and a centre dot.
         a.stroke(Path::ellipse(a.box(-0.64, -0.64, 1.28, 1.28)));
         a.stroke(a.polyline({{0, -0.92}, {0, -0.4}}));
         a.stroke(a.polyline({{0, 0.4}, {0, 0.92}}));
         a.stroke(a.polyline({{-0.92, 0}, {-0.4, 0}}));
         a.stroke(a.polyline({{0.4, 0}, {0.92, 0}}));
         a.dot(0, 0, 0.12);
       }},
      {"computermouse", [](Art& a) {
         // The corner radius is half the width, which makes both ends full half circles.
         a.stroke(Path::roundedRect(a.box(-0.5, -0.86, 1.0, 1.72), 0.5 * a.h));
         a.stroke(a.polyline({{0, -0.86}, {0, -0.3}}), 0.8);
         a.stroke(a.polyline({{-0.5, -0.3}, {0.5, -0.3}}), 0.8);
       }},
      {"cursorarrow.click", [](Art& a) {
         // The pointer with rays of a click at its tip.
         a.fill(a.polyline({{-0.2, -0.3}, {0.7, 0.32}, {0.26, 0.38}, {0.46, 0.82}, {0.28, 0.9}, {0.08, 0.46}, {-0.2, 0.72}}, true));
         a.stroke(a.polyline({{-0.42, -0.52}, {-0.66, -0.76}}), 0.8);
         a.stroke(a.polyline({{-0.2, -0.62}, {-0.2, -0.92}}), 0.8);
         a.stroke(a.polyline({{-0.52, -0.3}, {-0.82, -0.3}}), 0.8);
         a.stroke(a.polyline({{0.04, -0.54}, {0.24, -0.76}}), 0.8);
       }},
      {"line.3.horizontal.decrease", [](Art& a) {
         a.stroke(a.polyline({{-0.84, -0.5}, {0.84, -0.5}}));
         a.stroke(a.polyline({{-0.54, 0}, {0.54, 0}}));
         a.stroke(a.polyline({{-0.24, 0.5}, {0.24, 0.5}}));
       }},
      {"icloud.and.arrow.up", [](Art& a) { cloud(a, -1); }},
      {"icloud.and.arrow.down", [](Art& a) { cloud(a, 1); }},
      {"hand.draw", [](Art& a) {
         // An open hand (a palm, four fingers and a thumb) and the stroke it traces.
         const Point c = a.c;
         // The hand has a finer grid of its own: offsets from the centre are in steps of u, 0.08
         // of the half side, and are already context coordinates, so they do not go through at()
         // or box().
         const double u = a.h * 0.08;
         Path hand;
         hand.addRoundedRect(Rect{c.x - 4.2 * u, c.y - 1.5 * u, 8.4 * u, 8.5 * u}, Size{2.6 * u, 2.6 * u});
         const double tops[4] = {-7.5, -9.5, -9, -7};
         for (int i = 0; i < 4; ++i) {
           const double x = c.x - 4.2 * u + i * 2.15 * u;
           // All fingers end at 1.5 u below the centre, 3 u inside the palm, whatever their tops,
           // so hand and fingers join into one shape. Four steps of 2.15 u with a width of 1.95 u
           // leave gaps of 0.2 u and span exactly the palm: 3 * 2.15 + 1.95 = 8.4.
           hand.addRoundedRect(Rect{x, c.y + tops[i] * u, 1.95 * u, (1.5 - tops[i]) * u}, Size{0.97 * u, 0.97 * u});
         }
         Path thumb;
         thumb.move({c.x - 3.8 * u, c.y + 4.5 * u});
         thumb.addLine({c.x - 8 * u, c.y + 0.5 * u});
         a.fill(hand);
         // The thumb's width follows the hand's grid, not the symbol's line width, so it bypasses
         // stroke(). The fill just before has already flushed, so the order holds.
         a.ctx.stroke(thumb, a.glyph, StrokeStyle(1.9 * u, LineCap::round, LineJoin::round));
         Path trace;
         trace.move({c.x + 4.5 * u, c.y + 9 * u});
         trace.addCurve({c.x + 9.5 * u, c.y + 7 * u}, {c.x + 6.5 * u, c.y + 6 * u}, {c.x + 8.5 * u, c.y + 10 * u});
         // At least 1 wide in context units, so the trace does not fade away at small sizes.
         a.ctx.stroke(trace, a.glyph, StrokeStyle(std::max(1.0, 1.2 * u), LineCap::round, LineJoin::round));
       }},
  };
  return t;
}

}  // namespace

namespace {

// A surface that asks for a name without a drawing shows the missing-symbol square: the record lets the
// runs that draw the program's surfaces fail on it, naming the symbol.
std::vector<std::string>& missingRecord() {
  // The first use of the record also registers its reset, once. The reset empties the list in
  // place, so the registration stays good for later names.
  static std::vector<std::string> names = [] {
    platform::SharedStateResets::add("platform.ui.missingSymbols", [] { clearMissingSymbolNames(); });
    return std::vector<std::string>{};
  }();
  return names;
}

void recordMissing(const std::string& name) {
  auto& names = missingRecord();
  // Each name is kept once, in the order first asked for, however often a surface is redrawn.
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

}  // namespace

// Unlike hasSymbolArt, a miss here is recorded, so use it when the symbol is really wanted. It is
// the same record that a failed draw writes to.
bool lookUpSymbolArt(const std::string& name) {
  if (table().count(name)) return true;
  recordMissing(name);
  return false;
}

// Returns a copy, which later draws and resets do not change.
std::vector<std::string> missingSymbolNames() { return missingRecord(); }

void clearMissingSymbolNames() { missingRecord().clear(); }

// Draws the symbol in the largest square centred in `box`: a box of 40 by 20 gives a side of 20.
// Returns false for an unknown name, but something is drawn then too, so the caller need not fill
// the space.
bool drawSymbolArt(GraphicsContext& ctx, const std::string& name, const Rect& box, const RGBA& color) {
  const double s = std::min(box.width(), box.height());
  const auto& t = table();
  const auto it = t.find(name);
  // The values follow the order of Art's fields, so a field added or moved there must be matched
  // here. Line width is 9% of the side but at least 1: 1.8 for a side of 20, and 1 rather than 0.9
  // for a side of 10. The glyph starts in the symbol's colour.
  Art art{ctx, box.center(), s / 2, std::max(1.0, s * 0.09), color, color, Path(), 1, color};
  if (it == t.end()) {
    recordMissing(name);
    // The missing-symbol look: a dashed square, unlike any drawing of the table.
    ctx.stroke(Path::roundedRect(Rect{art.c.x - s * 0.42, art.c.y - s * 0.42, s * 0.84, s * 0.84}, s * 0.1), color,
               StrokeStyle(art.lw * 0.7, LineCap::butt, LineJoin::miter, 10, {art.lw, art.lw}));
    return false;
  }
  it->second(art);
  // Sends out the last gathered lines. Without it a symbol made only of lines of one width, such
  // as "xmark", would not appear at all.
  art.flush();
  return true;
}

// Only asks: a name that is not there leaves the record of missing symbols untouched.
bool hasSymbolArt(const std::string& name) { return table().count(name) != 0; }

std::vector<std::string> symbolArtNames() {
  std::vector<std::string> names;
  for (const auto& [name, drawing] : table()) names.push_back(name);
  // The map's own order is unspecified, so sorting gives callers a stable list.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace quillmere::platform::ui::internal
