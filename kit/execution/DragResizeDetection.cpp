#include "kit/execution/DragResizeDetection.h"

#include <cmath>

#include "core/services/OwnWindowProtection.h"
#include "kit/windows/WindowUtil.h"

namespace quillmere {

namespace G = AdjacentEdgeGeometry;
using platform::Point;
using platform::Rect;

std::optional<Rect> DragResizeHost::frame(std::uint32_t id) {
  const std::uint32_t ids[] = {id};
  auto found = frames(ids);
  auto it = found.find(id);
  if (it == found.end() || it->second.isEmpty()) return std::nullopt;
  return it->second;
}

std::vector<WindowInfo> LiveDragResizeHost::windows() {
  std::vector<WindowInfo> out = WindowUtil::windowInfos();
  std::erase_if(out, [](const WindowInfo& w) { return !OwnWindowProtection::isExternal(w.pid, w.id); });
  return out;
}

std::map<std::uint32_t, Rect> LiveDragResizeHost::frames(std::span<const std::uint32_t> ids) {
  std::map<std::uint32_t, Rect> out;
  for (std::uint32_t id : ids) {
    auto entries = WindowUtil::windowInfos({id});
    if (!entries.empty()) out[id] = entries.front().frame;
  }
  return out;
}

namespace DragResizeDetection {

std::vector<G::Candidate> candidates(const std::vector<WindowInfo>& windows, Point point, double tolerance) {
  std::vector<G::Candidate> out;
  for (const WindowInfo& w : windows) {
    if (out.size() == maximumCandidates) break;
    if (w.level != 0 || w.frame.isEmpty()) continue;
    const Rect outer = w.frame.insetBy(-tolerance, -tolerance);
    const Rect inner = w.frame.insetBy(tolerance, tolerance);
    if (!outer.contains(point)) continue;
    const bool borderEverywhere = !(inner.width() > 0) || !(inner.height() > 0);
    if (!borderEverywhere && inner.contains(point)) continue;
    out.push_back(G::Candidate{w.id, w.frame, std::nullopt});
  }
  return out;
}

G::EdgeSet edges(Point point, const Rect& r, double tolerance) {
  G::EdgeSet out;
  if (std::abs(point.x - r.minX()) <= tolerance) out.insert(G::Edge::minX);
  if (std::abs(point.x - r.maxX()) <= tolerance) out.insert(G::Edge::maxX);
  if (std::abs(point.y - r.minY()) <= tolerance) out.insert(G::Edge::minY);
  if (std::abs(point.y - r.maxY()) <= tolerance) out.insert(G::Edge::maxY);
  return out;
}

Outcome detect(const std::vector<G::Candidate>& candidates, const std::map<std::uint32_t, Rect>& frames,
               Point pressPoint) {
  for (const G::Candidate& c : candidates) {
    auto it = frames.find(c.id);
    if (it == frames.end() || it->second.isEmpty()) continue;
    const Rect& current = it->second;
    const G::EdgeSet moved = G::movedEdges(c.frame, current, frameChangeTolerance);
    if (moved.empty()) continue;
    const G::EdgeSet resized = G::searchedEdges(c.frame, current, frameChangeTolerance);
    if (resized != moved) return Outcome::move();
    if (resized.isSubset(edges(pressPoint, c.frame, edgeTolerance)))
      return Outcome::detected(Detection{c.id, resized, c.frame, current});
  }
  return Outcome::undecided();
}

}  // namespace DragResizeDetection

}  // namespace quillmere
