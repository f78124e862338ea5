/*
 * Turns lengths, points, strokes and rectangles in points into values that fall on whole device
 * pixels, by scaling up, rounding and scaling down again. The static scale lookups supply the
 * factor for a grid and fall back step by step to the main screen and then to 1. Stroke helpers
 * share one width rule, so a line's position and thickness agree. The aligned functions hand over
 * to a backing aligner when given one and otherwise round on the grid; the fixed-scale aligner at
 * the end interprets the alignment option bits itself.
 */
#include "core/services/PixelGrid.h"

#include <algorithm>
#include <cmath>

#include "core/services/ScreenUtility.h"
#include "platform/Platform.h"

namespace quillmere {

using platform::Point;
using platform::Rect;
using platform::Size;

double roundHalfAwayFromZero(double value) { return std::round(value); }

namespace {
// The finite test is needed because NaN and infinity both pass `scale < 1` as false, and either
// would spoil every later division by the scale.
double atLeastOne(double scale) { return scale < 1 || !std::isfinite(scale) ? 1 : scale; }
}  // namespace

double PixelGrid::mainScreenBackingScale() {
  if (!platform::Platform::installed() || !platform::Platform::current().screens) return 1;
  auto main = platform::Platform::current().screens->mainScreen();
  return main ? atLeastOne(main->backingScaleFactor) : 1;
}

double PixelGrid::backingScale(const platform::Screen* screen) {
  return screen ? atLeastOne(screen->backingScaleFactor) : mainScreenBackingScale();
}

double PixelGrid::backingScale(const std::optional<platform::OwnWindow>& window) {
  if (!window || !platform::Platform::installed() || !platform::Platform::current().screens) {
    return mainScreenBackingScale();
  }
  auto screens = platform::Platform::current().screens->screens();
  std::vector<Rect> frames;
  // Kept in the same order as `screens`, since the index found in one is used in the other.
  for (const auto& screen : screens) frames.push_back(screen.frame);
  // The window's frame is global (y down); the screens' are in AppKit coordinates, about the primary's.
  const Rect frame = screens.empty() ? window->frame : platform::flipRect(window->frame, screens.front().frame.maxY());
  // A window whose frame touches no screen is on none of them: use the main screen.
  bool touches = std::any_of(frames.begin(), frames.end(), [&](const Rect& f) {
    return f.intersects(frame) || f.contains(frame.origin);
  });
  // Settled before `bestScreenIndex` is asked, so its choice counts only for a window that touches
  // some screen.
  if (!touches) return mainScreenBackingScale();
  auto index = ScreenUtility::bestScreenIndex(frame, frames);
  return index ? atLeastOne(screens[*index].backingScaleFactor) : mainScreenBackingScale();
}

// Down and up follow the number line, not the magnitude: at scale 2, -0.3 goes to -0.5 with `down`
// and to zero with `up`.
double PixelGrid::round(double value, ValueRoundingRule rule) const {
  double scaledValue = value * scale;
  switch (rule) {
    case ValueRoundingRule::nearest: return roundHalfAwayFromZero(scaledValue) / scale;
    case ValueRoundingRule::down: return std::floor(scaledValue) / scale;
    case ValueRoundingRule::up: return std::ceil(scaledValue) / scale;
  }
  return value;
}

// NaN also gives 0, because `std::max` keeps its first argument when the comparison is false.
double PixelGrid::roundedLength(double length) const { return std::max(0.0, round(length)); }

Point PixelGrid::roundPoint(Point point, ValueRoundingRule rule) const {
  return {round(point.x, rule), round(point.y, rule)};
}

Size PixelGrid::roundPoint(Size size, ValueRoundingRule rule) const {
  return {round(size.width, rule), round(size.height, rule)};
}

double PixelGrid::lineWidth(double width) const {
  // Written as a negation so that NaN is caught here too.
  if (!(width > 0)) return 0;
  return std::max(round(width), hairline());
}

// Snaps the line's leading edge, then steps back to the centre. At scale 2, coordinate 10.3 and
// width 1 put the edge at 9.8, which snaps to 10, so the centre is 10.5 and the line covers 10 to
// 11.
double PixelGrid::alignedStroke(double coordinate, double width) const {
  double half = lineWidth(width) / 2;
  return roundHalfAwayFromZero((coordinate - half) * scale) / scale + half;
}

// Snaps the border's outer edges, then moves in by half the line width. At scale 2 and width 1, a
// span of 0.3 to 10.3 has outer edges 0 and 11, giving a stroke from 0.5 to 10.5. A rectangle too
// small for its border gets size 0, not a negative one.
Rect PixelGrid::strokeRect(const Rect& rect, double width) const {
  double g = lineWidth(width);
  double h = g / 2;
  double x0 = round(rect.minX() - h), x1 = round(rect.maxX() + h);
  double y0 = round(rect.minY() - h), y1 = round(rect.maxY() + h);
  return Rect{x0 + h, y0 + h, std::max(0.0, x1 - x0 - g), std::max(0.0, y1 - y0 - g)};
}

Rect PixelGrid::outwardAlignedRect(const Rect& rect) const {
  double x = std::floor(rect.minX() * scale) / scale;
  double y = std::floor(rect.minY() * scale) / scale;
  // Measured from the snapped origin, because rounding the width alone could fall short: at scale
  // 2, 0.3 to 10.3 becomes 0 to 10.5, while a width of 10 from 0 would miss the end.
  double width = std::max(0.0, std::ceil(rect.maxX() * scale) / scale - x);
  double height = std::max(0.0, std::ceil(rect.maxY() * scale) / scale - y);
  return Rect{x, y, width, height};
}

Point PixelGrid::alignedPoint(Point point, const BackingAligning* aligner) const {
  if (!aligner) return roundPoint(point);
  return aligner->backingAlignedRect(Rect{point, Size{}}, AlignmentOptions::pointNearest).origin;
}

Size PixelGrid::alignedSize(Size size, const BackingAligning* aligner) const {
  if (!aligner) return roundPoint(size);
  return aligner->backingAlignedRect(Rect{Point{}, size}, AlignmentOptions::rectOutward).size;
}

Rect PixelGrid::alignedRect(const Rect& rect, const BackingAligning* aligner) const {
  if (!aligner) return outwardAlignedRect(rect);
  return aligner->backingAlignedRect(rect, AlignmentOptions::rectOutward);
}

Rect ScaleBackingAligner::backingAlignedRect(const Rect& rect, std::uint64_t options) const {
  using A = AlignmentOptions;
  // Nearest wins over inward, and inward over outward, when several bits are set; with none the
  // edge stays unrounded.
  auto snap = [&](double v, std::uint64_t inward, std::uint64_t outward, std::uint64_t nearest, bool isMin) {
    double s = v * scale_;
    if (options & nearest) return roundHalfAwayFromZero(s) / scale_;
    // Inward moves a min edge up and a max edge down; outward the other way.
    if (options & inward) return (isMin ? std::ceil(s) : std::floor(s)) / scale_;
    if (options & outward) return (isMin ? std::floor(s) : std::ceil(s)) / scale_;
    return v;
  };
  auto snapLength = [&](double v, std::uint64_t inward, std::uint64_t outward, std::uint64_t nearest) {
    double s = v * scale_;
    if (options & nearest) return roundHalfAwayFromZero(s) / scale_;
    if (options & inward) return std::floor(s) / scale_;
    if (options & outward) return std::ceil(s) / scale_;
    return v;
  };
  double minX = snap(rect.minX(), A::minXInward, A::minXOutward, A::minXNearest, true);
  double minY = snap(rect.minY(), A::minYInward, A::minYOutward, A::minYNearest, true);
  // Any max-edge bit makes the size follow from the two snapped edges, and the width bits are then
  // ignored. `pointNearest` has no max-edge bits, so it rounds the length itself.
  bool widthByEdge = options & (A::maxXInward | A::maxXOutward | A::maxXNearest);
  bool heightByEdge = options & (A::maxYInward | A::maxYOutward | A::maxYNearest);
  double width = widthByEdge ? snap(rect.maxX(), A::maxXInward, A::maxXOutward, A::maxXNearest, false) - minX
                             : snapLength(rect.width(), A::widthInward, A::widthOutward, A::widthNearest);
  double height = heightByEdge ? snap(rect.maxY(), A::maxYInward, A::maxYOutward, A::maxYNearest, false) - minY
                               : snapLength(rect.height(), A::heightInward, A::heightOutward, A::heightNearest);
  // Inward edges can cross within one pixel: at scale 2, 0.6 to 0.9 snaps to 1 and 0.5, and the
  // width of -0.5 becomes 0.
  return Rect{minX, minY, std::max(0.0, width), std::max(0.0, height)};
}

}  // namespace quillmere
