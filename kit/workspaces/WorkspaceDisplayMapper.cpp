/*
 * Pairs saved displays with connected screens in two greedy rounds, identity and then geometry,
 * and sends whatever is left to the fallback screen. Both rounds share the matched and used
 * tables, so the second can only fill gaps the first left. The free function screenIndex is
 * independent of this and places a single frame by containment or overlap.
 */
#include "kit/workspaces/WorkspaceDisplayMapper.h"

#include <algorithm>
#include <cmath>

namespace quillmere {

namespace {
constexpr double kTolerance = 8;

struct Pair {
  std::size_t saved;
  std::size_t screen;
  double cost;
};

// Saved index and then screen index break equal costs, so the result does not depend on how
// std::sort orders equal elements.
bool pairBefore(const Pair& a, const Pair& b) {
  if (a.cost != b.cost) return a.cost < b.cost;
  if (a.saved != b.saved) return a.saved < b.saved;
  return a.screen < b.screen;
}
}  // namespace

std::vector<WorkspaceDisplayMapper::Mapping> WorkspaceDisplayMapper::mappings(
    const std::vector<DisplayTopology::DisplayInfo>& saved, const std::vector<WorkspaceScreenSnapshot>& screens) {
  if (screens.empty() || saved.empty()) return {};
  // Index 0 remains the fallback when no screen is marked primary, just as savedRef remains the
  // first saved display's origin.
  std::size_t fallback = 0;
  for (std::size_t j = 0; j < screens.size(); ++j)
    if (screens[j].isPrimary) {
      fallback = j;
      break;
    }
  const platform::Point currentRef = screens[fallback].frame.origin;
  platform::Point savedRef = saved[0].frame.origin;
  for (const auto& d : saved)
    if (d.isPrimary) {
      savedRef = d.frame.origin;
      break;
    }

  // Offsets are taken from each side's own primary, so shifting a whole arrangement costs nothing.
  // A saved offset of (1440, 0) against a current one of (1446, 0) costs 6.
  auto savedOffset = [&](std::size_t i) { return platform::Point{saved[i].frame.x() - savedRef.x, saved[i].frame.y() - savedRef.y}; };
  auto screenOffset = [&](std::size_t j) {
    return platform::Point{screens[j].frame.x() - currentRef.x, screens[j].frame.y() - currentRef.y};
  };
  auto cost = [&](std::size_t i, std::size_t j) {
    auto a = savedOffset(i);
    auto b = screenOffset(j);
    return std::abs(a.x - b.x) + std::abs(a.y - b.y);
  };

  std::vector<std::optional<std::size_t>> matched(saved.size());
  std::vector<bool> used(screens.size(), false);
  // Takes pairs cheapest first and skips any whose display or screen is already taken, so a screen
  // is claimed at most once across both rounds.
  auto claim = [&](std::vector<Pair>& pairs) {
    std::sort(pairs.begin(), pairs.end(), pairBefore);
    for (const auto& p : pairs) {
      if (matched[p.saved] || used[p.screen]) continue;
      matched[p.saved] = p.screen;
      used[p.screen] = true;
    }
  };

  // A UUID match has no limit on size or distance. The cost matters here only when the same UUID
  // occurs more than once.
  std::vector<Pair> identity;
  for (std::size_t i = 0; i < saved.size(); ++i) {
    if (!saved[i].uuid) continue;
    for (std::size_t j = 0; j < screens.size(); ++j)
      if (screens[j].uuid && *screens[j].uuid == *saved[i].uuid) identity.push_back({i, j, cost(i, j)});
  }
  claim(identity);

  std::vector<Pair> geometry;
  for (std::size_t i = 0; i < saved.size(); ++i) {
    if (matched[i]) continue;
    for (std::size_t j = 0; j < screens.size(); ++j) {
      if (used[j]) continue;
      auto a = savedOffset(i);
      auto b = screenOffset(j);
      // Each of the four differences may be up to and including 8, so an accepted pair can cost as
      // much as 16.
      if (std::abs(saved[i].frame.width() - screens[j].frame.width()) <= kTolerance &&
          std::abs(saved[i].frame.height() - screens[j].frame.height()) <= kTolerance && std::abs(a.x - b.x) <= kTolerance &&
          std::abs(a.y - b.y) <= kTolerance)
        geometry.push_back({i, j, cost(i, j)});
    }
  }
  claim(geometry);

  std::vector<Mapping> out;
  out.reserve(saved.size());
  // Several saved displays may share the fallback screen, even one that a real match has already
  // claimed.
  for (const auto& m : matched)
    out.push_back(m ? Mapping{static_cast<std::int64_t>(*m), false} : Mapping{static_cast<std::int64_t>(fallback), true});
  return out;
}

std::optional<std::size_t> screenIndex(const platform::Rect& frame, const std::vector<WorkspaceScreenSnapshot>& screens) {
  if (screens.empty()) return std::nullopt;
  // With a single screen the frame is not looked at, so even one lying wholly outside it gets
  // index 0.
  if (screens.size() == 1) return 0;
  double bestArea = 0;
  std::size_t best = 0;
  for (std::size_t i = 0; i < screens.size(); ++i) {
    const auto& s = screens[i].frame;
    if (s.contains(frame)) return i;
    const double w = std::min(s.maxX(), frame.maxX()) - std::max(s.minX(), frame.minX());
    const double h = std::min(s.maxY(), frame.maxY()) - std::max(s.minY(), frame.minY());
    const double area = w > 0 && h > 0 ? w * h : 0;
    // The strict comparison keeps the earlier screen on a tie. A frame spanning x 1400 to 1600
    // over screens that meet at 1440 overlaps them by 40 and 160, so at equal heights the second
    // wins.
    if (area > bestArea) {
      bestArea = area;
      best = i;
    }
  }
  return best;
}

}  // namespace quillmere
