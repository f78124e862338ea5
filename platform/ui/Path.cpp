/*
 * Builds vector outlines as an ordered list of moves, lines, quadratic and cubic curves and
 * closes, and answers geometric questions about them. The shape builders reduce to move, addLine,
 * addCurve and closeSubpath, or append arc cubics straight to the list, and they must leave the
 * current point and subpath start matching the last element. Measuring, trimming and stroke tests
 * work on polylines made by recursive curve subdivision. The bounding box and the point-in-fill
 * test walk the elements themselves and subdivide curves only when they must. Both walks have to
 * open and close subpaths by the same rules as the flattening, or their answers would disagree
 * with it.
 */
#include "platform/ui/Path.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace quillmere::platform::ui {

namespace {

using Kind = Path::Element::Kind;
constexpr double kPi = std::numbers::pi;

Point lerp(Point a, Point b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
double dist(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Cubic segments approximating the arc of the unit circle from a0 to a1 (|a1 - a0| <= pi / 2).
void appendArcSegment(std::vector<Path::Element>& out, Point c, double r, double a0, double a1) {
  // The handle length that puts the cubic's midpoint on the arc: a quarter turn gives 4/3 *
  // tan(22.5 deg), about 0.5523. It takes the sign of the sweep, so a decreasing angle turns both
  // handles round without a separate case.
  const double k = 4.0 / 3.0 * std::tan((a1 - a0) / 4);
  const Point p0{c.x + r * std::cos(a0), c.y + r * std::sin(a0)};
  const Point p3{c.x + r * std::cos(a1), c.y + r * std::sin(a1)};
  const Point c1{p0.x - k * r * std::sin(a0), p0.y + k * r * std::cos(a0)};
  const Point c2{p3.x + k * r * std::sin(a1), p3.y - k * r * std::cos(a1)};
  out.push_back({Kind::cubic, {c1, c2, p3}});
}

// Appends points along the curve in order, ending with p3 but never adding p0, so the caller must
// already hold p0. Each half is flattened in turn until it is flat enough, and the depth test
// bounds the recursion when the tolerance can't be met.
void flattenCubic(std::vector<Point>& out, Point p0, Point p1, Point p2, Point p3, double tol, int depth) {
  // d1 and d2 are cross products: the distance of each control point from the chord's line, times
  // the chord length.
  const double d1 = std::abs((p1.x - p3.x) * (p0.y - p3.y) - (p1.y - p3.y) * (p0.x - p3.x));
  const double d2 = std::abs((p2.x - p3.x) * (p0.y - p3.y) - (p2.y - p3.y) * (p0.x - p3.x));
  const double chord = dist(p0, p3);
  // Compares squares to avoid dividing by the chord: the two distances together may reach 4 * tol,
  // so 0.04 for a tolerance of 0.01. The floor on the squared chord keeps the right side above
  // zero when the ends meet.
  const bool flat = (d1 + d2) * (d1 + d2) <= tol * tol * std::max(chord * chord, 1e-12) * 16;
  // The distance test alone would accept a loop whose ends coincide, since both cross products are
  // then zero, or handles lying on the chord's line beyond its ends. Requiring the control polygon
  // to be hardly longer than the chord makes those split further.
  if (depth > 16 || (flat && dist(p0, p1) + dist(p1, p2) + dist(p2, p3) - chord < tol)) {
    out.push_back(p3);
    return;
  }
  // De Casteljau's split at the middle: m is on the curve, and p0, a, d, m and m, e, c, p3 are the
  // control points of the two halves.
  const Point a = lerp(p0, p1, 0.5), b = lerp(p1, p2, 0.5), c = lerp(p2, p3, 0.5);
  const Point d = lerp(a, b, 0.5), e = lerp(b, c, 0.5), m = lerp(d, e, 0.5);
  flattenCubic(out, p0, a, d, m, tol, depth + 1);
  flattenCubic(out, m, e, c, p3, tol, depth + 1);
}

double distanceToSegment(Point p, Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  // Projects p on the line as a fraction of the segment. A segment of zero length uses 0, which
  // gives the distance to a; the clamp below makes points past an end measure to that end.
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return dist(p, {a.x + t * dx, a.y + t * dy});
}

}  // namespace

Path Path::ellipse(const Rect& rect) {
  Path p;
  p.addEllipse(rect);
  return p;
}

Path Path::roundedRect(const Rect& rect, double cornerRadius, RoundedCornerStyle style) {
  Path p;
  p.addRoundedRect(rect, Size{cornerRadius, cornerRadius}, style);
  return p;
}

// Gives a subpath a starting move before its first line or curve, so drawing on a fresh path never
// leaves a segment without a start.
void Path::ensureStarted(Point p) {
  if (!hasCurrent_) move(p);
}

void Path::move(Point to) {
  // Consecutive moves collapse into the last one, as Core Graphics does.
  if (!elements_.empty() && elements_.back().kind == Kind::move)
    elements_.back().points[0] = to;
  else
    elements_.push_back({Kind::move, {to}});
  // The subpath start is kept apart from the current point because closeSubpath has to return to
  // it after lines and curves have moved on.
  current_ = subpathStart_ = to;
  hasCurrent_ = true;
}

void Path::addLine(Point to) {
  ensureStarted(current_);
  elements_.push_back({Kind::line, {to}});
  current_ = to;
}

void Path::addQuadCurve(Point to, Point control) {
  ensureStarted(current_);
  // The end point comes first in the arguments but last in the element. Everything that reads
  // elements relies on this order: controls first, end point last.
  elements_.push_back({Kind::quad, {control, to}});
  current_ = to;
}

void Path::addCurve(Point to, Point control1, Point control2) {
  ensureStarted(current_);
  elements_.push_back({Kind::cubic, {control1, control2, to}});
  current_ = to;
}

// Leaves hasCurrent_ set, so a line added next continues from the subpath's start with no move
// element between. The readers of the list treat such a line as opening a new subpath there.
// Closing twice in a row adds nothing.
void Path::closeSubpath() {
  if (!hasCurrent_) return;
  if (!elements_.empty() && elements_.back().kind == Kind::close) return;
  elements_.push_back({Kind::close, {}});
  current_ = subpathStart_;
}

// Goes round from +x towards +y, as the ellipse and the rounded rectangle do. Nested shapes
// therefore add to each other's winding: the inner one is filled under the nonzero rule and
// becomes a hole under even-odd.
void Path::addRect(const Rect& r) {
  move({r.minX(), r.minY()});
  addLine({r.maxX(), r.minY()});
  addLine({r.maxX(), r.maxY()});
  addLine({r.minX(), r.maxY()});
  closeSubpath();
}

void Path::addLines(const std::vector<Point>& points) {
  // The first point starts a new subpath and the last leaves it open; an empty list changes
  // nothing.
  for (std::size_t i = 0; i < points.size(); ++i) i == 0 ? move(points[i]) : addLine(points[i]);
}

void Path::addEllipse(const Rect& r) {
  if (r.isEmpty()) return;
  const double rx = r.width() / 2, ry = r.height() / 2;
  const Point c = r.center();
  // A unit circle scaled to the ellipse, starting at the rightmost point, going towards +y: its four
  // quarters are every ellipse's, worked out once (a panel's rows of dots ask for them by the dozen).
  static const std::array<Element, 4> quarters = [] {
    std::vector<Element> seg;
    for (int i = 0; i < 4; ++i) appendArcSegment(seg, {0, 0}, 1, i * kPi / 2, (i + 1) * kPi / 2);
    std::array<Element, 4> out;
    std::copy(seg.begin(), seg.end(), out.begin());
    return out;
  }();
  // A path of the ellipse alone holds the move, the quarters and the close.
  if (elements_.empty()) elements_.reserve(quarters.size() + 2);
  move({c.x + rx, c.y});
  for (Element e : quarters) {
    // Scaling and shifting the control points gives exactly the scaled curve. For a 20 by 10
    // rectangle at the origin, the unit point (0, 1) becomes (10 + 0 * 10, 5 + 1 * 5) = (10, 10).
    for (auto& p : e.points) p = {c.x + p.x * rx, c.y + p.y * ry};
    elements_.push_back(e);
  }
  // The quarters were pushed without addCurve, so the current point has to be brought up to date
  // here.
  current_ = {c.x + rx, c.y};
  closeSubpath();
}

void Path::addRoundedRect(const Rect& rect, Size cornerSize, RoundedCornerStyle style) {
  // Corners are symmetric, so the smaller side counts: a corner size of 8 by 4 gives a radius of 4
  // everywhere.
  const double r = std::min(cornerSize.width, cornerSize.height);
  addRoundedRect(rect, RectangleCornerRadii{r, r, r, r}, style);
}

void Path::addRoundedRect(const Rect& rect, const RectangleCornerRadii& radii, RoundedCornerStyle style) {
  if (rect.isEmpty()) return;
  const Rect r{rect.minX(), rect.minY(), std::abs(rect.width()), std::abs(rect.height())};
  // Half the shorter side, so that two corners sharing an edge can meet but not overlap: 20 for a
  // 100 by 40 rectangle.
  const double limit = std::min(r.width(), r.height()) / 2;
  // Extent along each edge that the corner takes, and the control distance from the corner point.
  struct Corner {
    double extent;
    double control;  // distance of the control points from the corner along the edges
  };
  auto corner = [&](double radius) -> Corner {
    radius = std::clamp(radius, 0.0, limit);
    // A zero extent marks a sharp corner: its curve is skipped below and the two edge lines meet
    // at the corner point.
    if (radius <= 0) return {0, 0};
    if (style == RoundedCornerStyle::circular) return {radius, radius * (1 - 0.5522847498)};
    // Continuous: the curve begins 1.528665 r from the corner (less when the side is short), with the
    // control points placed so the curve passes through the circular arc's midpoint.
    const double extent = std::min(radius * 1.528665, limit);
    const double mid = radius * (1 - std::numbers::sqrt2 / 2);
    // Measured along one edge, the cubic's midpoint lies (extent + 3 * control) / 8 from the
    // corner; this solves that for mid. Radius 10 in a 100 by 40 rectangle gives extent 15.29, mid
    // 2.93 and control 2.71. With a side of only 20 the extent is cut to 10 and control becomes
    // 4.48, the same curve as the circular style.
    const double control = std::max(0.0, (8 * mid - extent) / 3);
    return {extent, control};
  };
  const Corner tl = corner(radii.topLeading), tr = corner(radii.topTrailing), br = corner(radii.bottomTrailing),
               bl = corner(radii.bottomLeading);
  const double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
  // Starts on the minY edge just after the top leading corner, so that corner's curve comes last
  // and ends where the outline began. Leading is taken as the minX side.
  move({x0 + tl.extent, y0});
  addLine({x1 - tr.extent, y0});
  if (tr.extent > 0) addCurve({x1, y0 + tr.extent}, {x1 - tr.control, y0}, {x1, y0 + tr.control});
  addLine({x1, y1 - br.extent});
  if (br.extent > 0) addCurve({x1 - br.extent, y1}, {x1, y1 - br.control}, {x1 - br.control, y1});
  addLine({x0 + bl.extent, y1});
  if (bl.extent > 0) addCurve({x0, y1 - bl.extent}, {x0 + bl.control, y1}, {x0, y1 - bl.control});
  addLine({x0, y0 + tl.extent});
  if (tl.extent > 0) addCurve({x0 + tl.extent, y0}, {x0, y0 + tl.control}, {x0 + tl.control, y0});
  closeSubpath();
}

// Turns two absolute angles into a signed sweep by adding or removing whole turns until its sign
// fits the direction. From 350 to 10 degrees, not clockwise, the difference of -340 becomes +20;
// from 0 to 90 degrees clockwise, 90 becomes -270. A difference beyond one turn is cut to a full
// circle.
void Path::addArc(Point center, double radius, Angle startAngle, Angle endAngle, bool clockwise) {
  double a0 = startAngle.radians, a1 = endAngle.radians;
  // Core Graphics: clockwise means decreasing angle. Sweep in (-2pi, 0] or [0, 2pi).
  double sweep = a1 - a0;
  if (clockwise) {
    while (sweep > 0) sweep -= 2 * kPi;
    if (sweep < -2 * kPi) sweep = -2 * kPi;
  } else {
    while (sweep < 0) sweep += 2 * kPi;
    if (sweep > 2 * kPi) sweep = 2 * kPi;
  }
  addRelativeArc(center, radius, startAngle, Angle{sweep});
}

void Path::addRelativeArc(Point center, double radius, Angle startAngle, Angle delta) {
  const double a0 = startAngle.radians;
  const Point start{center.x + radius * std::cos(a0), center.y + radius * std::sin(a0)};
  if (hasCurrent_ && !(elements_.empty())) {
    // An existing current point is joined to the arc by a straight line, unless it is already
    // there within rounding error, where a line would be a needless sliver.
    if (dist(current_, start) > 1e-9) addLine(start);
  } else {
    move(start);
  }
  const double sweep = delta.radians;
  // Splits the sweep into pieces of at most a quarter turn, the range appendArcSegment needs: 100
  // degrees gives two pieces of 50. The small subtraction stops rounding from turning an exact 90
  // degrees into two pieces. A zero sweep still yields one degenerate cubic.
  const int n = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (kPi / 2) - 1e-9)));
  double a = a0;
  for (int i = 0; i < n; ++i) {
    // Works out each end from the whole sweep rather than by adding steps, so rounding errors
    // don't build up and neighbouring pieces share the same angle.
    const double b = a0 + sweep * (i + 1) / n;
    appendArcSegment(elements_, center, radius, a, b);
    a = b;
  }
  // The segments went straight into elements_, so the current point is set by hand. The subpath
  // start stays as it was, and a later close returns there, not to the arc's start.
  current_ = {center.x + radius * std::cos(a0 + sweep), center.y + radius * std::sin(a0 + sweep)};
}

// Rounds the corner at t1 between the leg back to the current point and the leg to t2. From (0, 0)
// with t1 (10, 0), t2 (10, 10) and radius 4, theta is 90 degrees and the tangent length 4, so the
// arc runs from (6, 0) to (10, 4) about the centre (6, 4). With no current point there is no first
// leg, and only a move to t1 is made.
void Path::addArc(Point t1, Point t2, double radius) {
  if (!hasCurrent_) {
    move(t1);
    return;
  }
  const Point p0 = current_;
  const double ax = p0.x - t1.x, ay = p0.y - t1.y, bx = t2.x - t1.x, by = t2.y - t1.y;
  const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
  const double cross = ax * by - ay * bx;
  // No arc fits when a leg has no length, the legs lie on one line or the radius isn't positive.
  // These cases would also divide by zero further down, so the path simply goes to t1.
  if (la < 1e-12 || lb < 1e-12 || std::abs(cross) < 1e-12 || radius <= 0) {
    addLine(t1);
    return;
  }
  const double cosTheta = (ax * bx + ay * by) / (la * lb);
  const double theta = std::acos(std::clamp(cosTheta, -1.0, 1.0));
  const double tangentLen = radius / std::tan(theta / 2);
  const Point s{t1.x + ax / la * tangentLen, t1.y + ay / la * tangentLen};
  const Point e{t1.x + bx / lb * tangentLen, t1.y + by / lb * tangentLen};
  // The centre lies on the bisector, at radius / sin(theta / 2) from t1.
  const double bxn = ax / la + bx / lb, byn = ay / la + by / lb;
  const double bl = std::hypot(bxn, byn);
  const double cd = radius / std::sin(theta / 2);
  const Point c{t1.x + bxn / bl * cd, t1.y + byn / bl * cd};
  const double a0 = std::atan2(s.y - c.y, s.x - c.x);
  const double a1 = std::atan2(e.y - c.y, e.x - c.x);
  // atan2 jumps at 180 degrees, so the raw difference may go the long way round: from 170 to -170
  // degrees it is -340, which the loops turn into +20. The fillet is always the shorter way.
  double sweep = a1 - a0;
  while (sweep > kPi) sweep -= 2 * kPi;
  while (sweep < -kPi) sweep += 2 * kPi;
  // Puts the current point at the arc's start, so addRelativeArc finds it there and adds no
  // joining line.
  addLine(s);
  addRelativeArc(c, radius, Angle{a0}, Angle{sweep});
}

// Replays the other path through the ordinary builders, which keeps the current point and subpath
// start right and merges a trailing move here with a leading one there. Each element is copied
// before it is transformed, so the source keeps its points.
void Path::addPath(const Path& other, const AffineTransform& t) {
  for (Element e : other.elements_) {
    if (e.kind != Kind::close)
      for (auto& p : e.points) p = t.apply(p);
    switch (e.kind) {
      case Kind::move: move(e.points[0]); break;
      case Kind::line: addLine(e.points[0]); break;
      // The indices swap because the builders take the end point first while elements store it
      // last.
      case Kind::quad: addQuadCurve(e.points[1], e.points[0]); break;
      case Kind::cubic: addCurve(e.points[2], e.points[0], e.points[1]); break;
      case Kind::close: closeSubpath(); break;
    }
  }
}

// Yields one polyline per subpath. A closed one is only flagged: its first point isn't repeated,
// so callers must add the closing edge themselves.
std::vector<Path::Polyline> Path::flattened(double tolerance) const {
  std::vector<Polyline> out;
  Point cur{}, start{};
  auto open = [&](Point p) {
    out.push_back({{p}, false});
    start = p;
  };
  for (const auto& e : elements_) {
    switch (e.kind) {
      case Kind::move:
        open(e.points[0]);
        cur = e.points[0];
        break;
      case Kind::line:
        // Drawing after a close, with no move between, opens a new polyline at the start of the
        // subpath just closed, which is where the close left cur.
        if (out.empty() || out.back().closed) open(cur);
        out.back().points.push_back(e.points[0]);
        cur = e.points[0];
        break;
      case Kind::quad: {
        if (out.empty() || out.back().closed) open(cur);
        // Raises the quadratic to an identical cubic, with each handle two thirds of the way to
        // the control point. From (0, 0) with control (3, 6) and end (6, 0), the handles are (2,
        // 4) and (4, 4).
        const Point c1 = lerp(cur, e.points[0], 2.0 / 3), c2 = lerp(e.points[1], e.points[0], 2.0 / 3);
        flattenCubic(out.back().points, cur, c1, c2, e.points[1], tolerance, 0);
        cur = e.points[1];
        break;
      }
      case Kind::cubic:
        if (out.empty() || out.back().closed) open(cur);
        flattenCubic(out.back().points, cur, e.points[0], e.points[1], e.points[2], tolerance, 0);
        cur = e.points[2];
        break;
      case Kind::close:
        if (!out.empty()) out.back().closed = true;
        cur = start;
        break;
    }
  }
  return out;
}

Rect Path::boundingRect() const {
  // Every point a curve flattens to is made of averages of its control points, so lies within their box:
  // where each curve's control points lie within the box of the points the path passes through (a rounded
  // rectangle's corners do), that box is the flattened path's own, found without flattening.
  {
    bool any = false, finite = true;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const auto add = [&](Point p) {
      // An infinite or NaN coordinate makes the min and max comparisons unreliable, so such a path
      // is left to the flattening below.
      finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
      if (!any) {
        x0 = x1 = p.x, y0 = y1 = p.y, any = true;
      } else {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
      }
    };
    // The points passed through, as flattened() starts and ends its polylines.
    Point cur{}, start{};
    bool open = false;
    const auto startAt = [&](Point p) {
      add(p);
      start = p;
      open = true;
    };
    for (const auto& e : elements_) {
      switch (e.kind) {
        case Kind::move: startAt(e.points[0]), cur = e.points[0]; break;
        case Kind::line:
          if (!open) startAt(cur);
          add(e.points[0]), cur = e.points[0];
          break;
        case Kind::quad:
          if (!open) startAt(cur);
          add(e.points[1]), cur = e.points[1];
          break;
        case Kind::cubic:
          if (!open) startAt(cur);
          add(e.points[2]), cur = e.points[2];
          break;
        case Kind::close:
          if (open) open = false;
          cur = start;
          break;
      }
    }
    // The edges count as inside, since a rounded rectangle's handles lie exactly on the sides of
    // the box.
    const auto within = [&](Point p) { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; };
    bool held = finite;
    for (const auto& e : elements_) {
      if (!held) break;
      if (e.kind == Kind::quad) held = within(e.points[0]);
      if (e.kind == Kind::cubic) held = within(e.points[0]) && within(e.points[1]);
    }
    if (held) return any ? Rect{x0, y0, x1 - x0, y1 - y0} : Rect{};
  }
  bool any = false;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // Reached when a handle sticks out of the box. A cubic with points (0, 0), (0, 10), (10, 10),
  // (10, 0) passes through y = 0 at both ends but rises to 7.5, which only flattening finds.
  for (const auto& pl : flattened(0.01))
    for (const auto& p : pl.points) {
      if (!any) {
        x0 = x1 = p.x, y0 = y1 = p.y, any = true;
      } else {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
      }
    }
  return any ? Rect{x0, y0, x1 - x0, y1 - y0} : Rect{};
}

// Takes in every handle without flattening, so the box holds the whole path but may be larger than
// it: 10 high for a curve with handles at y = 10 that itself rises only to 7.5. A close adds no
// point of its own.
Rect Path::controlPointBounds() const {
  bool any = false;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  auto add = [&](Point p) {
    if (!any) {
      x0 = x1 = p.x, y0 = y1 = p.y, any = true;
    } else {
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
  };
  for (const Element& e : elements_) {
    switch (e.kind) {
      case Element::Kind::move:
      case Element::Kind::line: add(e.points[0]); break;
      case Element::Kind::quad: add(e.points[0]), add(e.points[1]); break;
      case Element::Kind::cubic: add(e.points[0]), add(e.points[1]), add(e.points[2]); break;
      case Element::Kind::close: break;
    }
  }
  return any ? Rect{x0, y0, x1 - x0, y1 - y0} : Rect{};
}

bool Path::contains(Point p, FillRule rule) const {
  // Counts the crossings of the ray from `p` towards +x with the flattened subpaths, each implicitly
  // closed, walking the elements as flattened() does. A curve whose control points all lie clear of the
  // ray's line, or all to one side of `p`, crosses the ray as its chord does (the same number modulo two,
  // the same winding), so only the curves around `p` are flattened: a hit test inside or far from a
  // rounded shape flattens none of its corners.
  int winding = 0;
  int crossings = 0;
  auto edge = [&](Point a, Point b) {
    // A y equal to the ray's counts as the lower side, so a vertex on the ray isn't counted twice:
    // with p.y = 5, the edge from 0 to 5 doesn't cross and the edge from 5 to 10 does. Horizontal
    // edges never pass, so the division below can't be by zero.
    if ((a.y <= p.y) != (b.y <= p.y)) {
      const double x = a.x + (p.y - a.y) / (b.y - a.y) * (b.x - a.x);
      if (x > p.x) {
        ++crossings;
        winding += b.y > a.y ? 1 : -1;
      }
    }
  };
  bool open = false, closed = false;
  Point first{}, last{}, cur{}, start{};
  std::size_t count = 0;
  auto finish = [&] {
    // Adds the closing edge, for open subpaths as well. It runs when the next subpath begins and
    // once after the loop, not at the close element, so each subpath gets it once.
    if (open && count >= 2) edge(last, first);
  };
  auto begin = [&](Point q) {
    finish();
    open = true;
    closed = false;
    first = last = start = q;
    count = 1;
  };
  auto add = [&](Point q) {
    edge(last, q);
    last = q;
    ++count;
  };
  std::vector<Point> scratch;
  auto curve = [&](Point p0, Point c1, Point c2, Point p3) {
    constexpr double kMargin = 1e-6;
    const double minX = std::min({p0.x, c1.x, c2.x, p3.x}), maxX = std::max({p0.x, c1.x, c2.x, p3.x});
    const double minY = std::min({p0.y, c1.y, c2.y, p3.y}), maxY = std::max({p0.y, c1.y, c2.y, p3.y});
    // The margin sends a point barely outside the curve's control box to the full flattening, so
    // rounding can't decide the shortcut.
    if (p.y < minY - kMargin || p.y > maxY + kMargin || maxX < p.x - kMargin || minX > p.x + kMargin) {
      add(p3);
      return;
    }
    scratch.clear();
    flattenCubic(scratch, p0, c1, c2, p3, 0.05, 0);
    // The scratch points leave out the curve's start, which is already last.
    for (const Point& q : scratch) add(q);
  };
  for (const auto& e : elements_) {
    switch (e.kind) {
      case Kind::move:
        begin(e.points[0]);
        cur = e.points[0];
        break;
      case Kind::line:
        if (!open || closed) begin(cur);
        add(e.points[0]);
        cur = e.points[0];
        break;
      case Kind::quad: {
        if (!open || closed) begin(cur);
        const Point c1 = lerp(cur, e.points[0], 2.0 / 3), c2 = lerp(e.points[1], e.points[0], 2.0 / 3);
        curve(cur, c1, c2, e.points[1]);
        cur = e.points[1];
        break;
      }
      case Kind::cubic:
        if (!open || closed) begin(cur);
        curve(cur, e.points[0], e.points[1], e.points[2]);
        cur = e.points[2];
        break;
      case Kind::close:
        // open stays true so that the closing edge is still added later; closed makes the next
        // segment begin a new subpath.
        if (open) closed = true;
        cur = start;
        break;
    }
  }
  finish();
  return rule == FillRule::evenOdd ? (crossings % 2) == 1 : winding != 0;
}

// Hits anything within half the line width of a segment, so ends and joins behave as if round. A
// subpath with a single point has no segment and is never hit.
bool Path::strokeContains(Point p, double lineWidth) const {
  const double half = lineWidth / 2;
  for (const auto& pl : flattened(0.05)) {
    const auto& pts = pl.points;
    for (std::size_t i = 1; i < pts.size(); ++i)
      if (distanceToSegment(p, pts[i - 1], pts[i]) <= half) return true;
    if (pl.closed && pts.size() > 1 && distanceToSegment(p, pts.back(), pts.front()) <= half) return true;
  }
  return false;
}

Path Path::applying(const AffineTransform& t) const {
  Path out;
  out.addPath(*this, t);
  return out;
}

// Sums the chords, including the closing edge of closed subpaths but not the gaps between
// subpaths: a 3 by 4 rectangle gives 3 + 4 + 3 + 4 = 14.
double Path::length() const {
  double total = 0;
  for (const auto& pl : flattened(0.02)) {
    for (std::size_t i = 1; i < pl.points.size(); ++i) total += dist(pl.points[i - 1], pl.points[i]);
    if (pl.closed && pl.points.size() > 1) total += dist(pl.points.back(), pl.points.front());
  }
  return total;
}

// Fractions refer to the length of all subpaths laid end to end. A partial result consists of
// straight lines, while the full range returns the path with its curves kept.
Path Path::trimmedPath(double from, double to) const {
  from = std::clamp(from, 0.0, 1.0);
  to = std::clamp(to, 0.0, 1.0);
  if (to <= from) return {};
  if (from == 0 && to == 1) return *this;
  auto lines = flattened(0.02);
  // Makes each closing edge an ordinary segment, so the walk below can cut it like the others.
  for (auto& pl : lines)
    if (pl.closed && pl.points.size() > 1) pl.points.push_back(pl.points.front());
  // length() flattens with the same tolerance as the lines above, so the total agrees with the
  // distance walked; the two values must change together.
  const double total = length();
  const double s0 = from * total, s1 = to * total;
  Path out;
  double walked = 0;
  for (const auto& pl : lines) {
    bool drawing = false;
    for (std::size_t i = 1; i < pl.points.size(); ++i) {
      const Point a = pl.points[i - 1], b = pl.points[i];
      const double len = dist(a, b);
      const double e0 = walked, e1 = walked + len;
      walked = e1;
      if (e1 < s0 || e0 > s1 || len <= 0) {
        drawing = false;
        continue;
      }
      // Cuts the segment to the wanted range. In a 3 by 4 rectangle of length 14, trimming from
      // 0.25 to 0.4 means 3.5 to 5.6. The second edge covers 3 to 7, so the fractions are 0.125
      // and 0.65, and the result runs from (3, 0.5) to (3, 2.6).
      const Point pa = lerp(a, b, std::clamp((s0 - e0) / len, 0.0, 1.0));
      const Point pb = lerp(a, b, std::clamp((s1 - e0) / len, 0.0, 1.0));
      // Only the first piece of a run needs a move, since the next segment's pa is where the last
      // line ended. Resetting the flag for each polyline keeps separate subpaths from being
      // joined.
      if (!drawing) {
        out.move(pa);
        drawing = true;
      }
      out.addLine(pb);
    }
  }
  return out;
}

// Prints points in stored order, so a curve's handles come before its end point.
std::ostream& operator<<(std::ostream& os, const Path& p) {
  os << "Path{";
  for (const auto& e : p.elements()) {
    switch (e.kind) {
      case Kind::move: os << " M" << e.points[0]; break;
      case Kind::line: os << " L" << e.points[0]; break;
      case Kind::quad: os << " Q" << e.points[0] << e.points[1]; break;
      case Kind::cubic: os << " C" << e.points[0] << e.points[1] << e.points[2]; break;
      case Kind::close: os << " Z"; break;
    }
  }
  return os << " }";
}

}  // namespace quillmere::platform::ui
