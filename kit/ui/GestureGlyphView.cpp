/*
 * Computes each gesture's picture as paths on the design grid and paints them in layers. Small
 * helpers build arrows, arcs and heads from points at a given angle and distance; layers picks and
 * pairs them with a paint, and body scales path and stroke width to the requested size. Since y
 * points down, growing angles turn clockwise on screen.
 */
#include "kit/ui/GestureGlyphView.h"

#include <cmath>
#include <numbers>

#include "kit/ui/SidebarGlyphView.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

namespace {

using Point = platform::Point;

constexpr double kLineWidth = 1.6;
constexpr double kRingWidth = 1.44;

// A negative length steps backwards. From (12, 12), length 6.2 at 90 degrees gives (12, 18.2),
// which is below the centre.
Point along(Point from, double length, double degrees) {
  const double r = degrees * std::numbers::pi / 180;
  return {from.x + length * std::cos(r), from.y + length * std::sin(r)};
}

// The two wings of an arrow's head at tip `tip` pointing at `degrees`: 3 units long, 28 degrees off.
void addHead(ui::Path& path, Point tip, double degrees) {
  // 152 is 180 - 28, so both wings run back from the tip. For a tip at (18.5, 15.4) pointing at 0
  // they start near (15.85, 16.81) and (15.85, 13.99). Drawing wing, tip, wing as one line gives
  // the point a proper join.
  path.move(along(tip, 3, degrees + 152));
  path.addLine(tip);
  path.addLine(along(tip, 3, degrees - 152));
}

void addArrow(ui::Path& path, Point centre, double halfLength, double degrees) {
  path.move(along(centre, -halfLength, degrees));
  const Point tip = along(centre, halfLength, degrees);
  path.addLine(tip);
  addHead(path, tip, degrees);
}

// Both arrows point the same way, 6.8 units apart and 13 long. At theta 0 the one called `up` is
// centred on (12, 15.4), the lower one on screen, and `down` on (12, 8.6).
ui::Path swipeArrows(double theta) {
  ui::Path path;
  const Point mid{12, 12};
  const Point up = along(mid, 3.4, theta + 90);    // M + 3.4 n
  const Point down = along(mid, -3.4, theta + 90);  // M - 3.4 n
  addArrow(path, up, 6.5, theta);
  addArrow(path, down, 6.5, theta);
  return path;
}

ui::Path pinchArrows(bool outwards) {
  ui::Path path;
  // The two centres lie on the diagonal, 6.5 units either side of (12, 12). With a half length of
  // 3.5 the shafts span 3 to 10 units from the middle, so inward tips never meet.
  const Point first{7.40380592228744, 7.40380592228744};
  const Point second{16.59619407771256, 16.59619407771256};
  addArrow(path, first, 3.5, outwards ? 225 : 45);
  addArrow(path, second, 3.5, outwards ? 45 : 225);
  return path;
}

ui::Path rotationArc(bool clockwise) {
  ui::Path path;
  // The counter-clockwise arc mirrors the clockwise one left to right: 45 becomes 135, written as
  // 495 so that sweeping by -260 ends at 235. The 60 segments turn 4.33 degrees each, fine enough
  // to look round.
  const double start = clockwise ? 45 : 495;
  const double sweep = clockwise ? 260 : -260;
  for (int i = 0; i <= 60; ++i) {
    const Point p = along({12, 12}, 6.2, start + i * sweep / 60);
    if (i == 0) path.move(p);
    else path.addLine(p);
  }
  return path;
}

ui::Path rotationHead(bool clockwise) {
  // These are the end angles of rotationArc (45 + 260 and 495 - 260) and must change with it. The
  // heading is the tangent there in the direction of travel: 305 + 90 = 395, or 235 - 90 = 145.
  // The triangle's tip is 3.5 units past the arc's end and its base is 4 wide.
  const double e = clockwise ? 305 : 235;
  const double delta = clockwise ? 395 : 145;
  const Point end = along({12, 12}, 6.2, e);
  const Point side = along({0, 0}, 2, delta + 90);  // 2 (-sin d, cos d)
  ui::Path path;
  path.move(along(end, 3.5, delta));
  path.addLine({end.x + side.x, end.y + side.y});
  path.addLine({end.x - side.x, end.y - side.y});
  path.closeSubpath();
  return path;
}

// Built once and shared. The box is centred on (12, 12) with radius 7.2; the dot below has the
// same centre and radius 2.4.
const ui::Path& forceRing() {
  static const ui::Path ring = ui::Path::ellipse({4.8, 4.8, 14.4, 14.4});
  return ring;
}

const ui::Path& forceDot() {
  static const ui::Path dot = ui::Path::ellipse({9.6, 9.6, 4.8, 4.8});
  return dot;
}

}  // namespace

std::vector<GestureGlyphView::Layer> GestureGlyphView::layers(GestureType gesture) {
  using Paint = Layer::Paint;
  const Paint line = Paint::stroke(kLineWidth, true);
  switch (gesture) {
    // Swipe angles go up in steps of 45 degrees, clockwise from right.
    case GestureType::swipeRight: return {{swipeArrows(0), line}};
    case GestureType::swipeBottomRight: return {{swipeArrows(45), line}};
    case GestureType::swipeDown: return {{swipeArrows(90), line}};
    case GestureType::swipeBottomLeft: return {{swipeArrows(135), line}};
    case GestureType::swipeLeft: return {{swipeArrows(180), line}};
    case GestureType::swipeTopLeft: return {{swipeArrows(225), line}};
    case GestureType::swipeUp: return {{swipeArrows(270), line}};
    case GestureType::swipeTopRight: return {{swipeArrows(315), line}};
    // The magnify-in pair draws arrows pointing away from the centre, the magnify-out pair arrows
    // pointing towards it.
    case GestureType::magnifyIn:
    case GestureType::magnifyInSecondStage: return {{pinchArrows(true), line}};
    case GestureType::magnifyOut:
    case GestureType::magnifyOutSecondStage: return {{pinchArrows(false), line}};
    case GestureType::rotateClockwise: return {{rotationArc(true), line}, {rotationHead(true), Paint::fill()}};
    case GestureType::rotateCounterClockwise: return {{rotationArc(false), line}, {rotationHead(false), Paint::fill()}};
    case GestureType::forceClick: return {{forceRing(), Paint::stroke(kRingWidth, false)}, {forceDot(), Paint::fill()}};
  }
  return {};
}

ui::StrokeStyle GestureGlyphView::strokeStyle(const Layer::Paint& paint, double size) {
  // A 1.6 line at size 20 becomes 1.6 * 20 / 24 = 1.33 points.
  const double width = paint.width * size / designSize;
  if (paint.rounded) return ui::StrokeStyle(width, ui::LineCap::round, ui::LineJoin::round, 10);
  return ui::StrokeStyle(width, ui::LineCap::butt, ui::LineJoin::miter, 10);
}

ui::View GestureGlyphView::body(ui::BodyContext&) const {
  std::vector<ui::View> stack;
  for (const Layer& layer : layers(gesture)) {
    // The shape scales only the path; the stroke width is scaled separately by strokeStyle, so
    // both must use the same design size.
    const ui::Shape shape = DesignSpaceShape{layer.path, designSize, {}}.shape();
    if (layer.paint.kind == Layer::Paint::Kind::fill) stack.push_back(ui::Fill(shape, ui::ShapeStyle(ui::Color::primary())));
    else stack.push_back(ui::Stroke(shape, ui::Color::primary(), strokeStyle(layer.paint, size)));
  }
  return ui::ZStack(std::move(stack)).frame(size, size).accessibilityHidden(true);
}

}  // namespace quillmere
