// AdjacentEdgeGeometry: the pure geometry of windows that share an edge. When one window (the leader) is
// resized, it tells which leader edges moved, which windows lie against which edge, how far each edge may
// go without squeezing a neighbour below its kept extent or leaving the bounds, where every neighbour goes,
// and how a plan is corrected once the windows reported the frames they really took.
//
//   auto edges = AdjacentEdgeGeometry::searchedEdges(before, after, 2.0);
//   auto neighbors = AdjacentEdgeGeometry::adjacentNeighbors(edges, candidates, before, 0, 13.5);
//   Plan plan = AdjacentEdgeGeometry::plan({before, after, minSize, neighbors, 0, safeFrame, true});
//   // write plan.leader and every plan.neighbors[i].target, read them back, then:
//   auto correction = AdjacentEdgeGeometry::replan(plan, leaderRead, framesRead, 2.0);
//
// Edges are named by coordinate, not by screen direction: minX is the side with the smaller x, maxY the
// side with the larger y. Every loop over edges runs minX, maxX, minY, maxY. No state, no input or output;
// any thread.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Geometry.h"

namespace quillmere::AdjacentEdgeGeometry {

using platform::Rect;
using platform::Size;
using WindowID = std::uint32_t;

enum class Edge : std::uint8_t { minX, maxX, minY, maxY };
inline constexpr std::array<Edge, 4> allEdges{Edge::minX, Edge::maxX, Edge::minY, Edge::maxY};

// "minX", "maxX", "minY", "maxY".
const char* name(Edge edge);
// minX and maxX lie on the horizontal axis (a vertical border moving left and right).
inline constexpr bool isHorizontal(Edge edge) { return edge == Edge::minX || edge == Edge::maxX; }
inline constexpr Edge opposite(Edge edge) {
  switch (edge) {
    case Edge::minX: return Edge::maxX;
    case Edge::maxX: return Edge::minX;
    case Edge::minY: return Edge::maxY;
    case Edge::maxY: return Edge::minY;
  }
  return edge;
}

// A set of edges, iterated in edge order.
class EdgeSet {
 public:
  constexpr EdgeSet() = default;
  constexpr EdgeSet(std::initializer_list<Edge> edges) {
    for (Edge e : edges) insert(e);
  }
  EdgeSet(const std::set<Edge>& edges) {  // NOLINT: a set of edges is an edge set
    for (Edge e : edges) insert(e);
  }
  static constexpr EdgeSet fromBits(std::uint8_t bits) {
    EdgeSet s;
    s.bits_ = bits & 0xF;
    return s;
  }

  constexpr bool contains(Edge e) const { return bits_ & bit(e); }
  constexpr void insert(Edge e) { bits_ |= bit(e); }
  constexpr void remove(Edge e) { bits_ &= static_cast<std::uint8_t>(~bit(e)); }
  constexpr bool empty() const { return bits_ == 0; }
  constexpr std::uint8_t bits() const { return bits_; }
  int size() const;
  constexpr bool isSubset(EdgeSet of) const { return (bits_ & ~of.bits_) == 0; }
  constexpr EdgeSet intersecting(EdgeSet other) const { return fromBits(bits_ & other.bits_); }
  constexpr EdgeSet joining(EdgeSet other) const { return fromBits(bits_ | other.bits_); }
  constexpr EdgeSet subtracting(EdgeSet other) const { return fromBits(bits_ & ~other.bits_); }
  // The members, in edge order.
  std::vector<Edge> members() const;
  // "[maxX, minY]".
  std::string description() const;

  friend constexpr bool operator==(EdgeSet, EdgeSet) = default;

 private:
  static constexpr std::uint8_t bit(Edge e) { return static_cast<std::uint8_t>(1u << static_cast<unsigned>(e)); }
  std::uint8_t bits_{0};
};

// A window that may follow the leader.
struct Candidate {
  WindowID id{0};
  Rect frame;
  std::optional<Size> minSize;
  friend bool operator==(const Candidate&, const Candidate&) = default;
};

// The neighbours against each leader edge, each list in discovery order. An edge without a candidate has
// no entry.
using NeighborMap = std::map<Edge, std::vector<Candidate>>;

struct Request {
  Rect leaderBefore;
  Rect leaderTarget;
  std::optional<Size> leaderMinSize;
  NeighborMap neighbors;
  double gap{0};   // kept between a leader edge and the facing neighbour edge
  Rect bounds;     // the area leader and neighbours stay in (the screen's usable frame)
  bool clampLeader{false};  // limit the leader's edges so that every neighbour keeps its kept extent
  friend bool operator==(const Request&, const Request&) = default;
};

struct NeighborTarget {
  WindowID id{0};
  Edge edge{Edge::minX};  // the leader edge the neighbour lies against
  Rect before;
  Rect target;
  friend bool operator==(const NeighborTarget&, const NeighborTarget&) = default;
};

struct Plan {
  Rect leader;
  std::vector<NeighborTarget> neighbors;  // in planning order
  Request request;                        // the request that produced it, unchanged
  friend bool operator==(const Plan&, const Plan&) = default;
};

// A neighbour is never made narrower (or lower) than this or its minimum size, whichever is larger.
inline constexpr double keptExtentFloor = 100;

// The coordinate of an edge of a rectangle.
double coordinate(const Rect& r, Edge edge);
// The extent across an edge: the width for minX and maxX, the height for minY and maxY.
double extent(const Rect& r, Edge edge);
// The smaller of the current extent and the larger of the minimum extent and 100; 0 for a negative extent.
double keptExtent(const Candidate& candidate, Edge edge);

// The edges whose coordinate differs by more than the tolerance.
EdgeSet movedEdges(const Rect& from, const Rect& to, double tolerance);
// The moved edges less the pairs that a plain move carried along (both edges of an axis moved the same
// way): what remains was resized on its own, or moved against its partner.
EdgeSet draggableEdges(const Rect& from, const Rect& to, double tolerance);
// For each axis, the edge that moved when exactly one of the two moved.
EdgeSet searchedEdges(const Rect& from, const Rect& to, double tolerance);

// For each edge of `edges` in order, the candidates (in list order) whose facing edge lies the gap away
// within the tolerance and whose span along the edge matches the leader's (both ends aligned, or inside it
// with one end aligned and longer than the tolerance).
NeighborMap adjacentNeighbors(EdgeSet edges, const std::vector<Candidate>& candidates, const Rect& leader,
                              double gap, double tolerance);

// The lower and upper limit of a leader edge under clamping (NaN when a coordinate is not a number).
std::pair<double, double> leaderEdgeRange(Edge edge, const Request& request, const std::vector<Candidate>& candidates);

// The leader's frame and every neighbour's target; the fallback plan (the leader at its target, nobody
// following) when a leader range is empty or a planned frame would have no area.
Plan plan(const Request& request);

// The correction after a plan was written and read back: nothing when every observed frame is within the
// tolerance; otherwise the plan of the request with the minimum sizes that the windows revealed and the
// leader clamped.
std::optional<Plan> replan(const Plan& plan, const std::optional<Rect>& observedLeader,
                           const std::map<WindowID, Rect>& observedFrames, double tolerance);

// True when the rectangle sticks out of the bounds by more than 0.5 point on some side.
bool exceedsBounds(const Rect& rect, const Rect& bounds);
// minX, minY, width and height each differ by at most the tolerance (the tolerance itself included).
bool approximatelyEqual(const Rect& a, const Rect& b, double tolerance);

}  // namespace quillmere::AdjacentEdgeGeometry
