/*
 * Plans how the windows beside a resized leader window follow its edges. The edge functions tell
 * which edges moved, adjacentNeighbors finds the candidates lying against them, and plan() turns a
 * Request into target frames. Once the frames have been applied, replan() compares what the
 * windows really took with the plan, raises the minimum sizes that proved too small and plans
 * again. No state is kept here: what was learned travels in the Request stored inside each Plan.
 */
#include "kit/execution/AdjacentEdgeGeometry.h"

#include <bit>
#include <cmath>
#include <limits>

namespace quillmere::AdjacentEdgeGeometry {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The larger and smaller of two numbers; a number that is not one makes the answer not one either, so
// that the empty-range test downstream sees it.
double largest(double a, double b) { return (std::isnan(a) || std::isnan(b)) ? nan : (a < b ? b : a); }
// On a tie both helpers return a. Ordinary comparisons with NaN are false and would silently pick
// one operand, hence the explicit test.
double smallest(double a, double b) { return (std::isnan(a) || std::isnan(b)) ? nan : (b < a ? b : a); }

double minimumExtent(const std::optional<Size>& size, Edge edge) {
  if (!size) return 0;
  const double m = isHorizontal(edge) ? size->width : size->height;
  // An absent, negative or NaN minimum counts as 0, so it puts no limit on the window.
  return m >= 0 ? m : 0;
}

// The span of a rectangle along an edge: y for minX and maxX, x for minY and maxY.
std::pair<double, double> span(const Rect& r, Edge edge) {
  return isHorizontal(edge) ? std::pair{r.minY(), r.maxY()} : std::pair{r.minX(), r.maxX()};
}

// The distance between the facing edges of leader and candidate.
double facingDistance(const Rect& leader, const Rect& c, Edge edge) {
  // Negative when the two windows overlap across this edge; isAdjacent compares the distance with
  // the gap.
  switch (edge) {
    case Edge::minX: return leader.minX() - c.maxX();
    case Edge::maxX: return c.minX() - leader.maxX();
    case Edge::minY: return leader.minY() - c.maxY();
    case Edge::maxY: return c.minY() - leader.maxY();
  }
  return nan;
}

bool isAdjacent(const Rect& leader, const Rect& c, Edge edge, double gap, double tolerance) {
  // Written as a negated <= so that a NaN distance is rejected; a plain > would let it pass.
  if (!(std::abs(facingDistance(leader, c, edge) - gap) <= tolerance)) return false;
  const auto [cMin, cMax] = span(c, edge);
  const auto [lMin, lMax] = span(leader, edge);
  const bool minAligned = std::abs(cMin - lMin) <= tolerance;
  const bool maxAligned = std::abs(cMax - lMax) <= tolerance;
  if (minAligned && maxAligned) return true;
  // A neighbour shorter than the leader must lie within its span and share one end with it.
  // Against a leader spanning 0 to 800, a candidate at 0 to 400 qualifies, while 200 to 600 shares
  // no end and 0 to 1000 sticks out. The last test drops slivers no longer than the tolerance.
  const bool inside = cMin >= lMin - tolerance && cMax <= lMax + tolerance;
  return inside && (minAligned || maxAligned) && (cMax - cMin) > tolerance;
}

// The leader with one edge moved to `k`, working on the leader as the earlier edges left it.
void moveLeaderEdge(Rect& leader, Edge edge, double k) {
  switch (edge) {
    case Edge::minX: {
      // The opposite edge is computed before the leader is overwritten, so that it stays put while
      // the size absorbs the move.
      const double maxX = leader.x() + leader.width();
      leader = Rect{k, leader.y(), maxX - k, leader.height()};
      break;
    }
    case Edge::maxX: leader = Rect{leader.x(), leader.y(), k - leader.x(), leader.height()}; break;
    case Edge::minY: {
      const double maxY = leader.y() + leader.height();
      leader = Rect{leader.x(), k, leader.width(), maxY - k};
      break;
    }
    case Edge::maxY: leader = Rect{leader.x(), leader.y(), leader.width(), k - leader.y()}; break;
  }
}

// Where a neighbour against `edge` goes when the leader edge stands at `k`: its facing edge follows, never
// leaving the bounds and never cutting the neighbour below its kept extent.
Rect neighborTarget(const Candidate& c, Edge edge, double k, double gap, const Rect& bounds) {
  const Rect& f = c.frame;
  const double p = keptExtent(c, edge);
  switch (edge) {
    case Edge::minX: {
      const double maxX = largest(f.minX() + p, smallest(bounds.maxX(), k - gap));
      return Rect{f.minX(), f.minY(), maxX - f.minX(), f.height()};
    }
    case Edge::maxX: {
      // The far edge stays fixed. For a neighbour from 500 to 1000 with a kept extent of 100, a
      // gap of 10 and bounds starting at 0, a leader edge at 600 gives minX 610 and width 390. An
      // edge at 950 would ask for 960, but the kept extent stops it at 900. The kept extent is
      // applied last, so it wins over both the gap and the bounds.
      const double minX = smallest(f.maxX() - p, largest(bounds.minX(), k + gap));
      return Rect{minX, f.minY(), f.maxX() - minX, f.height()};
    }
    case Edge::minY: {
      const double maxY = largest(f.minY() + p, smallest(bounds.maxY(), k - gap));
      return Rect{f.minX(), f.minY(), f.width(), maxY - f.minY()};
    }
    case Edge::maxY: {
      const double minY = smallest(f.maxY() - p, largest(bounds.minY(), k + gap));
      return Rect{f.minX(), minY, f.width(), f.maxY() - minY};
    }
  }
  return f;
}

// False for NaN as well, so a target that could not be computed fails the test.
bool hasArea(const Rect& r) { return r.width() > 0 && r.height() > 0; }

// The leader gets its requested frame and no neighbour moves. The request stays in the plan so
// that replan() can still start from it.
Plan fallbackPlan(const Request& request) { return Plan{request.leaderTarget, {}, request}; }

// A minimum size that learned from a frame that stayed larger than planned.
Size learnedMinimum(const std::optional<Size>& old, const Rect& observed, const Rect& planned, double tolerance) {
  // Each dimension learns separately and never goes down. Planned 300 by 400 and observed 420 by
  // 401 with a tolerance of 2, the minimum width becomes at least 420 and the height keeps its old
  // minimum.
  const Size before = old.value_or(Size{0, 0});
  const bool tooWide = observed.width() > planned.width() + tolerance;
  const bool tooHigh = observed.height() > planned.height() + tolerance;
  return Size{tooWide ? largest(observed.width(), before.width) : before.width,
              tooHigh ? largest(observed.height(), before.height) : before.height};
}

bool staysLarger(const Rect& observed, const Rect& planned, double tolerance) {
  return observed.width() > planned.width() + tolerance || observed.height() > planned.height() + tolerance;
}

}  // namespace

const char* name(Edge edge) {
  switch (edge) {
    case Edge::minX: return "minX";
    case Edge::maxX: return "maxX";
    case Edge::minY: return "minY";
    case Edge::maxY: return "maxY";
  }
  return "?";
}

int EdgeSet::size() const { return std::popcount(bits_); }

std::vector<Edge> EdgeSet::members() const {
  std::vector<Edge> out;
  for (Edge e : allEdges)
    if (contains(e)) out.push_back(e);
  return out;
}

std::string EdgeSet::description() const {
  std::string out = "[";
  for (Edge e : members()) {
    // The opening bracket already counts as one character, so a separator is written only from the
    // second edge on, as in "[minX, maxY]".
    if (out.size() > 1) out += ", ";
    out += name(e);
  }
  return out + "]";
}

double coordinate(const Rect& r, Edge edge) {
  switch (edge) {
    case Edge::minX: return r.minX();
    case Edge::maxX: return r.maxX();
    case Edge::minY: return r.minY();
    case Edge::maxY: return r.maxY();
  }
  return nan;
}

double extent(const Rect& r, Edge edge) { return isHorizontal(edge) ? r.width() : r.height(); }

double keptExtent(const Candidate& candidate, Edge edge) {
  const double e = extent(candidate.frame, edge);
  if (e < 0) return 0;
  // The outer minimum keeps the demand at or below the present size: a window 300 wide with a
  // stated minimum of 500 keeps 300, so planning does not force it to grow.
  return smallest(e, largest(minimumExtent(candidate.minSize, edge), keptExtentFloor));
}

EdgeSet movedEdges(const Rect& from, const Rect& to, double tolerance) {
  EdgeSet moved;
  for (Edge e : allEdges)
    if (std::abs(coordinate(to, e) - coordinate(from, e)) > tolerance) moved.insert(e);
  return moved;
}

EdgeSet draggableEdges(const Rect& from, const Rect& to, double tolerance) {
  EdgeSet edges = movedEdges(from, to, tolerance);
  for (auto [low, high] : {std::pair{Edge::minX, Edge::maxX}, std::pair{Edge::minY, Edge::maxY}}) {
    if (!edges.contains(low) || !edges.contains(high)) continue;
    const bool lowIncreased = coordinate(to, low) > coordinate(from, low);
    const bool highIncreased = coordinate(to, high) > coordinate(from, high);
    // Two opposite edges going the same way mean the window was moved, so neither counts: 0 to 500
    // becoming 100 to 600 drops both. From 100 to 500 becoming 50 to 600 the edges part, and both
    // stay.
    if (lowIncreased == highIncreased) {
      edges.remove(low);
      edges.remove(high);
    }
  }
  return edges;
}

EdgeSet searchedEdges(const Rect& from, const Rect& to, double tolerance) {
  const EdgeSet moved = movedEdges(from, to, tolerance);
  EdgeSet out;
  for (auto [low, high] : {std::pair{Edge::minX, Edge::maxX}, std::pair{Edge::minY, Edge::maxY}}) {
    // Stricter than draggableEdges: an axis counts only when exactly one of its edges moved, so a
    // resize on both sides yields nothing for that axis.
    if (moved.contains(low) != moved.contains(high)) out.insert(moved.contains(low) ? low : high);
  }
  return out;
}

NeighborMap adjacentNeighbors(EdgeSet edges, const std::vector<Candidate>& candidates, const Rect& leader,
                              double gap, double tolerance) {
  NeighborMap out;
  for (Edge e : allEdges) {
    if (!edges.contains(e)) continue;
    std::vector<Candidate> found;
    for (const Candidate& c : candidates)
      if (isAdjacent(leader, c.frame, e, gap, tolerance)) found.push_back(c);
    // Edges without neighbours get no entry, and one candidate may be listed under several edges.
    if (!found.empty()) out.emplace(e, std::move(found));
  }
  return out;
}

std::pair<double, double> leaderEdgeRange(Edge edge, const Request& request, const std::vector<Candidate>& candidates) {
  const Rect& b = request.bounds;
  const Rect& t = request.leaderTarget;
  // One edge of each axis is enough to ask for, since minimumExtent only looks at the direction.
  const double lw = minimumExtent(request.leaderMinSize, Edge::minX);
  const double lh = minimumExtent(request.leaderMinSize, Edge::minY);
  const double gap = request.gap;
  switch (edge) {
    case Edge::minX: {
      double lower = b.minX();
      for (const Candidate& c : candidates)
        lower = largest(lower, largest(c.frame.minX(), b.minX()) + gap + keptExtent(c, edge));
      return {lower, smallest(b.maxX(), t.maxX() - lw)};
    }
    case Edge::maxX: {
      double upper = b.maxX();
      // Each neighbour needs room for its kept extent plus the gap, and the tightest one sets the
      // limit. With bounds ending at 1200, a neighbour ending at 1000, a gap of 10 and a kept
      // extent of 300, the leader may reach 690; the neighbour then runs from 700 to 1000. The
      // other end of the range keeps the leader at its own minimum size.
      for (const Candidate& c : candidates)
        upper = smallest(upper, smallest(c.frame.maxX(), b.maxX()) - gap - keptExtent(c, edge));
      return {largest(b.minX(), t.minX() + lw), upper};
    }
    case Edge::minY: {
      double lower = b.minY();
      for (const Candidate& c : candidates)
        lower = largest(lower, largest(c.frame.minY(), b.minY()) + gap + keptExtent(c, edge));
      return {lower, smallest(b.maxY(), t.maxY() - lh)};
    }
    case Edge::maxY: {
      double upper = b.maxY();
      for (const Candidate& c : candidates)
        upper = smallest(upper, smallest(c.frame.maxY(), b.maxY()) - gap - keptExtent(c, edge));
      return {largest(b.minY(), t.minY() + lh), upper};
    }
  }
  return {nan, nan};
}

Plan plan(const Request& request) {
  Rect leader = request.leaderTarget;
  std::vector<NeighborTarget> targets;
  for (const auto& [edge, candidates] : request.neighbors) {
    if (candidates.empty()) continue;
    // Read from the requested target, not from the leader as already adjusted, so each edge starts
    // from what was asked. Without clamping the leader keeps this position and only the neighbours
    // adapt.
    double k = coordinate(request.leaderTarget, edge);
    if (request.clampLeader) {
      const auto [lower, upper] = leaderEdgeRange(edge, request, candidates);
      // NaN needs its own tests because upper < lower is false for it. An empty range on one edge
      // gives up the neighbours of every edge.
      if (std::isnan(lower) || std::isnan(upper) || upper < lower) return fallbackPlan(request);
      if (k < lower) k = lower;
      if (k > upper) k = upper;
      moveLeaderEdge(leader, edge, k);
    }
    // Uses k after clamping, so the neighbours follow where the leader will stand, not where it
    // was asked to go.
    for (const Candidate& c : candidates)
      targets.push_back(NeighborTarget{c.id, edge, c.frame, neighborTarget(c, edge, k, request.gap, request.bounds)});
  }
  if (!hasArea(leader)) return fallbackPlan(request);
  // One neighbour without area discards the whole plan, so a partial set of moves is never
  // returned.
  for (const NeighborTarget& t : targets)
    if (!hasArea(t.target)) return fallbackPlan(request);
  return Plan{leader, std::move(targets), request};
}

std::optional<Plan> replan(const Plan& plan, const std::optional<Rect>& observedLeader,
                           const std::map<WindowID, Rect>& observedFrames, double tolerance) {
  bool leaderMatches = true;
  // A leader that was not observed counts as matching, and so does a neighbour without an observed
  // frame below.
  if (observedLeader) leaderMatches = approximatelyEqual(*observedLeader, plan.leader, tolerance);
  if (plan.neighbors.empty() && leaderMatches) return std::nullopt;

  bool neighborsMatch = true;
  for (const NeighborTarget& t : plan.neighbors) {
    auto it = observedFrames.find(t.id);
    if (it != observedFrames.end() && !approximatelyEqual(it->second, t.target, tolerance)) {
      neighborsMatch = false;
      break;
    }
  }
  if (neighborsMatch && leaderMatches) return std::nullopt;

  // Works on a copy of the stored request, so minimums learned in earlier rounds carry over while
  // the plan passed in stays unchanged.
  Request request = plan.request;
  for (auto& [edge, candidates] : request.neighbors) {
    for (Candidate& c : candidates) {
      auto observed = observedFrames.find(c.id);
      if (observed == observedFrames.end()) continue;
      const NeighborTarget* planned = nullptr;
      for (const NeighborTarget& t : plan.neighbors) {
        // The edge is compared too, because a window listed under two edges has a separate target
        // for each.
        if (t.id == c.id && t.edge == edge) {
          planned = &t;
          break;
        }
      }
      // Only a window that stayed larger than planned teaches a minimum; one that is merely
      // displaced or smaller triggers the new plan but changes no limit.
      if (!planned || !staysLarger(observed->second, planned->target, tolerance)) continue;
      c.minSize = learnedMinimum(c.minSize, observed->second, planned->target, tolerance);
    }
  }
  if (observedLeader && staysLarger(*observedLeader, plan.leader, tolerance))
    request.leaderMinSize = learnedMinimum(request.leaderMinSize, *observedLeader, plan.leader, tolerance);
  // Without clamping the leader would keep its old target, and the learned minimums could not hold
  // it back.
  request.clampLeader = true;
  // The qualified name is needed because the parameter plan hides the function.
  return AdjacentEdgeGeometry::plan(request);
}

bool exceedsBounds(const Rect& rect, const Rect& bounds) {
  // Half a unit of slack on each side keeps rounding from counting as leaving the bounds.
  return rect.minX() < bounds.minX() - 0.5 || rect.maxX() > bounds.maxX() + 0.5 || rect.minY() < bounds.minY() - 0.5 ||
         rect.maxY() > bounds.maxY() + 0.5;
}

bool approximatelyEqual(const Rect& a, const Rect& b, double tolerance) {
  // Compares origin and size, so the far edges may differ by up to twice the tolerance: with 2, a
  // shift of 2 and 2 more in width still match.
  return std::abs(a.minX() - b.minX()) <= tolerance && std::abs(a.minY() - b.minY()) <= tolerance &&
         std::abs(a.width() - b.width()) <= tolerance && std::abs(a.height() - b.height()) <= tolerance;
}

}  // namespace quillmere::AdjacentEdgeGeometry
