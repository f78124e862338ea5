// SpatialNeighborSelector: among elements with frames, the one next to a source element in a direction,
// and the one stacked under it. Generic over the element; a function gives each element's frame, so one
// rule serves window objects and window-list entries. Frames are in one y-down space ("up" is smaller y).
// Pure: no platform calls, no state. The source is never skipped by identity, only by the frame rules.
#pragma once

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "core/services/Geometry.h"

namespace quillmere {

class SpatialDirection {
 public:
  enum Value { up, down, left, right };
  enum class Axis { horizontal, vertical };
  static constexpr Value allCases[] = {up, down, left, right};

  constexpr SpatialDirection(Value value) : value_(value) {}  // NOLINT: used like an enumeration
  constexpr operator Value() const { return value_; }          // NOLINT

  constexpr Axis axis() const { return value_ == left || value_ == right ? Axis::horizontal : Axis::vertical; }
  constexpr SpatialDirection opposite() const {
    switch (value_) {
      case up: return down;
      case down: return up;
      case left: return right;
      case right: return left;
    }
    return up;
  }

 private:
  Value value_;
};

template <typename Element>
class SpatialNeighborSelector {
 public:
  // A share (percent, 0 to 100) of a span or area, or an absolute length (alignment) or area (stacking).
  struct Threshold {
    enum class Kind { percent, points };
    Kind kind{Kind::percent};
    double value{0};
    static constexpr Threshold percent(double v) { return {Kind::percent, v}; }
    static constexpr Threshold points(double v) { return {Kind::points, v}; }
    friend bool operator==(const Threshold&, const Threshold&) = default;
  };
  using FrameFunction = std::function<Rect(const Element&)>;

  SpatialNeighborSelector(Threshold alignmentThreshold, Threshold stackOverlapThreshold, FrameFunction frame)
      : alignmentThreshold(alignmentThreshold), stackOverlapThreshold(stackOverlapThreshold), frame(std::move(frame)) {}

  Threshold alignmentThreshold;
  Threshold stackOverlapThreshold;
  FrameFunction frame;

  // The nearest aligned element whose centre lies strictly beyond the source's in `direction` (the earlier
  // on equal distances). With `wraps`, when there is none, the element farthest on the other side: among
  // the aligned elements, or among all when none is aligned.
  std::optional<Element> neighbor(const Element& source, const std::vector<Element>& elements,
                                  SpatialDirection direction, bool wraps) const {
    const Rect sourceFrame = frame(source);
    const Point c = center(sourceFrame);
    std::vector<const Element*> aligned;
    for (const Element& element : elements) {
      if (isAligned(frame(element), sourceFrame, direction)) aligned.push_back(&element);
    }
    const Element* kept = nullptr;
    double keptDistance = 0;
    for (const Element* element : aligned) {
      Point e = center(frame(*element));
      bool beyond = false;
      switch (direction) {
        case SpatialDirection::up: beyond = e.y < c.y; break;
        case SpatialDirection::down: beyond = e.y > c.y; break;
        case SpatialDirection::left: beyond = e.x < c.x; break;
        case SpatialDirection::right: beyond = e.x > c.x; break;
      }
      if (!beyond) continue;
      double d = std::hypot(e.x - c.x, e.y - c.y);
      if ((!kept && std::isfinite(d)) || (kept && d < keptDistance)) {
        kept = element;
        keptDistance = d;
      }
    }
    if (kept) return *kept;
    if (!wraps) return std::nullopt;

    std::vector<const Element*> pool = aligned;
    if (pool.empty()) {
      for (const Element& element : elements) pool.push_back(&element);
    }
    const Element* best = nullptr;
    double bestRank = -std::numeric_limits<double>::infinity();
    for (const Element* element : pool) {
      double rank = wrapRank(frame(*element), direction);
      if (rank > bestRank) {
        bestRank = rank;
        best = element;
      }
    }
    if (!best) return std::nullopt;
    return *best;
  }

  // The rearmost (last in the list) element stacked with the source.
  std::optional<Element> stackedNeighbor(const Element& source, const std::vector<Element>& elements) const {
    const Rect sourceFrame = frame(source);
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
      if (isStacked(frame(*it), sourceFrame)) return *it;
    }
    return std::nullopt;
  }

  // Whether the candidate overlaps the source enough across the direction of movement.
  bool isAligned(const Rect& candidate, const Rect& source, SpatialDirection direction) const {
    if (candidate == source) return false;
    double overlap, ownSpan, sourceSpan;
    if (direction.axis() == SpatialDirection::Axis::horizontal) {
      overlap = std::min(candidate.maxY(), source.maxY()) - std::max(candidate.minY(), source.minY());
      ownSpan = std::abs(candidate.height());
      sourceSpan = std::abs(source.height());
    } else {
      overlap = std::min(candidate.maxX(), source.maxX()) - std::max(candidate.minX(), source.minX());
      ownSpan = std::abs(candidate.width());
      sourceSpan = std::abs(source.width());
    }
    if (overlap == ownSpan) return true;
    if (alignmentThreshold.kind == Threshold::Kind::points) return overlap > alignmentThreshold.value;
    double share = sourceSpan == 0 ? 0 : overlap / sourceSpan * 100;
    return share > alignmentThreshold.value;
  }

  // Whether the two frames overlap enough by area.
  bool isStacked(const Rect& candidate, const Rect& source) const {
    if (candidate == source) return false;
    Rect common = source.intersection(candidate);
    double area = common.width() * common.height();
    if (stackOverlapThreshold.kind == Threshold::Kind::points) return area > stackOverlapThreshold.value;
    return overlapExceedsPercent(area, source, stackOverlapThreshold.value) ||
           overlapExceedsPercent(area, candidate, stackOverlapThreshold.value);
  }

  static bool overlapExceedsPercent(double area, const Rect& rect, double percent) {
    double total = std::abs(rect.width()) * std::abs(rect.height());
    if (!(total > 0)) return false;
    return area / total * 100 > percent;
  }

  // How far an element lies on the far side when wrapping: the larger, the better.
  static double wrapRank(const Rect& f, SpatialDirection direction) {
    switch (direction) {
      case SpatialDirection::up: return f.maxY();
      case SpatialDirection::down: return -f.minY();
      case SpatialDirection::left: return f.maxX();
      case SpatialDirection::right: return -f.minX();
    }
    return 0;
  }
};

}  // namespace quillmere
