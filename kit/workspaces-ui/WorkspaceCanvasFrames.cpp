// Inside one frame of the canvas: the drawn window rectangles, the free space a window keeps under the
// windows drawn after it, the covered windows, the icon places, one slot's canvas rectangle, raising a
// block and scaling a frame.
#include <algorithm>
#include <cmath>
#include <span>

#include "core/appearance/DesignTokensMetrics.h"
#include "kit/workspaces-ui/WorkspaceCanvasGeometry.h"

namespace quillmere {

using Geometry = WorkspaceCanvasGeometry;
using platform::Rect;

namespace {

// Two windows that share an edge each draw back 1.5 from it, so the gap between them is 3, the
// same as at the tile's border. Growing an obstacle by 3 then just reaches the neighbour's drawn
// edge: with the shared edge at 100, the left window ends at 98.5 and the right one starts at
// 101.5, or 98.5 when grown. Side by side windows thus take no space from each other; changing one
// of these values alone breaks that.
constexpr double kEdgeInset = 3;
constexpr double kInnerInset = 1.5;
constexpr double kObstacleGrowth = 3;

// The intersection when it has a positive width and height.
std::optional<Rect> overlap(const Rect& a, const Rect& b) {
  // Rectangles that only touch have a width or height of 0 here and count as apart. The negated
  // tests also reject a NaN difference.
  const double x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
  const double x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
  if (!(x1 - x0 > 0) || !(y1 - y0 > 0)) return std::nullopt;
  return Rect{x0, y0, x1 - x0, y1 - y0};
}

bool hasArea(const Rect& r) { return r.width() > 0 && r.height() > 0; }
double shorterSide(const Rect& r) { return std::min(r.width(), r.height()); }

// The obstacles of the placed blocks, in block order, with where those after each block start among them.
struct PlacedObstacles {
  // For blocks placed, failed, placed, `rects` holds two entries and `firstAfter` is 1, 1, 2: the
  // first two blocks both look at the second obstacle, and the last block looks at none.
  std::vector<Rect> rects;
  std::vector<std::size_t> firstAfter;
};
PlacedObstacles placedObstacles(const std::vector<std::optional<Rect>>& obstacles) {
  PlacedObstacles placed;
  placed.firstAfter.reserve(obstacles.size());
  for (const auto& obstacle : obstacles) {
    if (obstacle) placed.rects.push_back(*obstacle);
    placed.firstAfter.push_back(placed.rects.size());
  }
  return placed;
}
// The obstacles of the placed blocks after `index`, in block order.
std::span<const Rect> obstaclesAfter(const PlacedObstacles& placed, std::size_t index) {
  // The span points into `placed`, which must outlive it. For the last block the offset equals the
  // size, which gives an empty span.
  return std::span<const Rect>(placed.rects).subspan(placed.firstAfter[index]);
}

// What subtract gives, added to `parts`.
void addSubtracted(const Rect& obstacle, const Rect& from, std::vector<Rect>& parts) {
  const auto cut = overlap(from, obstacle);
  if (!cut) {
    parts.push_back(from);
    return;
  }
  // The top and bottom strips take the full width, the side strips only the height of the cut, so
  // the parts never overlap. Cutting 40..60 by 40..60 out of a 100 by 100 square gives two strips
  // of 100 by 40 and two of 40 by 20. Strips without area are dropped below.
  const Rect strips[] = {
      {from.minX(), from.minY(), from.width(), cut->minY() - from.minY()},
      {from.minX(), cut->maxY(), from.width(), from.maxY() - cut->maxY()},
      {from.minX(), cut->minY(), cut->minX() - from.minX(), cut->height()},
      {cut->maxX(), cut->minY(), from.maxX() - cut->maxX(), cut->height()},
  };
  for (const auto& strip : strips)
    if (hasArea(strip)) parts.push_back(strip);
}

// The largest free rectangle of `area` left by `avoiding`, as largestFreeRect gives it.
std::optional<Rect> largestFreeRectAvoiding(const Rect& area, std::span<const Rect> avoiding) {
  // With nothing in front the area comes back as it is, even when it has no width or height.
  if (avoiding.empty()) return area;
  // The free parts left after each obstacle, worked out into one list while read from the other.
  std::vector<Rect> free{area}, next;
  for (const auto& obstacle : avoiding) {
    next.clear();
    for (const auto& f : free) addSubtracted(obstacle, f, next);
    if (next.empty()) return std::nullopt;
    std::swap(free, next);
  }
  Rect pick = free.front();
  for (std::size_t i = 1; i < free.size(); ++i) {
    const Rect& r = free[i];
    const double side = shorterSide(r), pickSide = shorterSide(pick);
    // The longest shorter side wins, because an icon needs room both ways: 30 by 30 beats 200 by
    // 20. Equal sides are settled by area, so 30 by 200 beats 60 by 30, and a full tie keeps the
    // earlier part.
    if (side > pickSide || (side == pickSide && r.width() * r.height() > pick.width() * pick.height())) pick = r;
  }
  return pick;
}

}  // namespace

Rect WorkspaceCanvasGeometry::Block::windowRect(Size frameSize) const {
  const Rect r = rect.frame(Rect{0, 0, frameSize.width, frameSize.height});
  // The insets are chosen edge by edge, with a tolerance of 0.01 for fractions that nearly reach
  // the tile's border. A left half (0, 0, 0.5, 1) in a 400 by 200 tile becomes x 3, y 3, width
  // 195.5, height 194.
  const double left = rect.x < 0.01 ? kEdgeInset : kInnerInset;
  const double top = rect.y < 0.01 ? kEdgeInset : kInnerInset;
  const double right = rect.x + rect.width > 0.99 ? kEdgeInset : kInnerInset;
  const double bottom = rect.y + rect.height > 0.99 ? kEdgeInset : kInnerInset;
  auto nonNegative = [](double v) { return v > 0 ? v : 0.0; };  // also turns NaN into 0
  return Rect{r.minX() + left, r.minY() + top, nonNegative(r.width() - left - right), nonNegative(r.height() - top - bottom)};
}

std::vector<std::optional<Rect>> WorkspaceCanvasGeometry::obstacleRects(const Frame& frame) {
  std::vector<std::optional<Rect>> obstacles;
  for (const auto& block : frame.blocks) {
    // Each block keeps its entry, so indexes match `frame.blocks`. A failed window gives none and
    // therefore covers nothing.
    if (block.isPlaced) obstacles.push_back(block.windowRect(frame.size).insetBy(-kObstacleGrowth, -kObstacleGrowth));
    else obstacles.push_back(std::nullopt);
  }
  return obstacles;
}

std::vector<Rect> WorkspaceCanvasGeometry::subtract(const Rect& obstacle, const Rect& from) {
  std::vector<Rect> parts;
  addSubtracted(obstacle, from, parts);
  return parts;
}

std::optional<Rect> WorkspaceCanvasGeometry::largestFreeRect(const Rect& area, const std::vector<Rect>& avoiding) {
  return largestFreeRectAvoiding(area, avoiding);
}

std::int64_t WorkspaceCanvasGeometry::hiddenWindowCount(const Frame& frame) {
  const PlacedObstacles obstacles = placedObstacles(obstacleRects(frame));
  std::int64_t hidden = 0;
  for (std::size_t i = 0; i < frame.blocks.size(); ++i) {
    if (!frame.blocks[i].isPlaced) continue;
    // Later blocks are drawn on top, so only their obstacles count. As these are grown by 3, a
    // window that sticks out by 2 is still counted as hidden.
    if (!largestFreeRectAvoiding(frame.blocks[i].windowRect(frame.size), obstaclesAfter(obstacles, i))) ++hidden;
  }
  return hidden;
}

const std::vector<double>& WorkspaceCanvasGeometry::iconSides() {
  static const std::vector<double> sides{20, DesignTokens::ControlHeight::row};
  return sides;
}

std::map<UUID, Geometry::IconPlacement> WorkspaceCanvasGeometry::iconPlacements(const Frame& frame) {
  const PlacedObstacles obstacles = placedObstacles(obstacleRects(frame));
  std::map<UUID, IconPlacement> places;
  for (std::size_t i = 0; i < frame.blocks.size(); ++i) {
    // Failed blocks are not skipped here, unlike in hiddenWindowCount, so a placeholder gets an
    // icon place too.
    const auto free = largestFreeRectAvoiding(frame.blocks[i].windowRect(frame.size), obstaclesAfter(obstacles, i));
    if (!free) continue;
    const double s = shorterSide(*free);
    double side = 0;
    // A free part of 32 leaves at least 6 on each side of the 20 icon. From 24 up to 32 the second
    // side is used; below 24 the block gets no entry, so a reader of the map must expect missing
    // slots.
    if (s >= 32) side = iconSides()[0];
    else if (s >= 24) side = iconSides()[1];
    else continue;
    places[frame.blocks[i].slotID] = IconPlacement{free->center(), side};
  }
  return places;
}

std::optional<Rect> WorkspaceCanvasGeometry::windowRect(const UUID& slotID, const std::vector<Frame>& frames, Point origin) {
  for (const auto& frame : frames)
    for (const auto& block : frame.blocks)
      if (block.slotID == slotID)
        return block.windowRect(frame.size).offsetBy(frame.origin.x + origin.x, frame.origin.y + origin.y);
  return std::nullopt;
}

std::vector<Geometry::Block> WorkspaceCanvasGeometry::raisedOrder(const std::vector<Block>& blocks, const std::set<UUID>& raising) {
  std::vector<Block> order;
  // Two passes keep the stored order within both groups: A, B, C with A raised becomes B, C, A.
  // Identifiers that no block has change nothing.
  for (const auto& b : blocks)
    if (!raising.count(b.slotID)) order.push_back(b);
  for (const auto& b : blocks)
    if (raising.count(b.slotID)) order.push_back(b);
  return order;
}

Geometry::Frame WorkspaceCanvasGeometry::Frame::raising(const std::optional<UUID>& slotID) const {
  std::set<UUID> raised;
  if (slotID) raised.insert(*slotID);
  auto order = raisedOrder(blocks, raised);
  // No slot, an unknown slot or one already on top leaves the order equal, and the frame is
  // returned unchanged. Otherwise the raised block comes last, where no obstacle follows it and
  // its whole window is free for the icon.
  if (order == blocks) return *this;
  Frame copy = *this;
  copy.blocks = std::move(order);
  return copy;
}

Geometry::Frame WorkspaceCanvasGeometry::Frame::scaled(double factor) const {
  Frame copy = *this;
  // The blocks are left alone because their rectangles are fractions of `size`. The insets of
  // windowRect and the icon limits stay fixed, so they apply to the scaled size and do not grow
  // with the factor.
  copy.origin = {origin.x * factor, origin.y * factor};
  copy.size = {size.width * factor, size.height * factor};
  copy.label.rect = Rect{label.rect.x() * factor, label.rect.y() * factor, label.rect.width() * factor, label.rect.height() * factor};
  copy.cornerRadius = cornerRadius * factor;
  return copy;
}

}  // namespace quillmere
