// The linked resize coordinator's discovery of neighbours and its window access on both backends.
#include "kit/execution/LinkedResizeCoordinator.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "core/backends/SystemEventsWindowBridge.h"
#include "core/backends/WindowControlBackend.h"
#include "core/services/FeatureGate.h"
#include "core/services/Geometry.h"
#include "core/services/OwnWindowProtection.h"
#include "kit/windows/WindowUtil.h"

namespace quillmere {

namespace G = AdjacentEdgeGeometry;
using platform::Rect;
using platform::Size;

namespace {

constexpr const char* kStandardWindow = "AXStandardWindow";

std::optional<Rect> nonZero(const Rect& r) {
  if (r == Rect{}) return std::nullopt;
  return r;
}

// The helper's word that a window may be moved and resized by linked resizing.
bool isMovableStandardWindow(const WindowHelperWindowFacts& facts) {
  return facts.subrole == std::string(kStandardWindow) && !facts.isMinimized && !facts.isFullScreen &&
         facts.isMovable && facts.isResizable;
}

}  // namespace

std::string describeRect(const Rect& r) {
  std::ostringstream out;
  out << r;
  return out.str();
}

std::string describeIDs(const std::vector<std::uint32_t>& ids) {
  std::string out = "[";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i) out += ", ";
    out += std::to_string(ids[i]);
  }
  return out + "]";
}

// ---- Environment ------------------------------------------------------------------------------------------

namespace {
struct LiveHelper {
  platform::Task<LinkedResizeEnvironment::WindowFacts> facts(pid_t pid, std::uint32_t windowID) const {
    co_return co_await SystemEventsWindowBridge::windowFacts(pid, windowID);
  }
  platform::Task<LinkedResizeEnvironment::ConfirmedFrame> write(Rect frame, pid_t pid, std::string token,
                                                                LinkedResizeEnvironment::ShouldExecute should) const {
    // Made first: g++ 12 destroys by-value temporaries of a co_await expression twice.
    auto task = SystemEventsWindowBridge::setWindowFrameConfirmed(frame, pid, std::move(token), std::move(should));
    co_return co_await std::move(task);
  }
};
}  // namespace

LinkedResizeEnvironment LinkedResizeEnvironment::live() {
  LinkedResizeEnvironment e;
  e.publicWindowReader = [](const std::optional<std::vector<std::uint32_t>>& ids) {
    return WindowUtil::windowInfos(ids);
  };
  e.windowFactsReader = [](pid_t pid, std::uint32_t windowID) { return LiveHelper{}.facts(pid, windowID); };
  e.confirmedFrameWriter = [](Rect frame, pid_t pid, std::string token, ShouldExecute should) {
    return LiveHelper{}.write(frame, pid, std::move(token), std::move(should));
  };
  return e;
}

// ---- Coordinator ------------------------------------------------------------------------------------------

std::vector<std::uint32_t> LinkedResizeCoordinator::Linking::windowIDs() const {
  std::vector<std::uint32_t> ids;
  ids.reserve(windows.size());
  for (const auto& [id, window] : windows) ids.push_back(id);  // a std::map: ascending
  return ids;
}

LinkedResizeCoordinator::LinkedResizeCoordinator(LinkedResizeEnvironment environment,
                                                 std::function<bool()> authorization)
    : environment(std::move(environment)), authorization(std::move(authorization)) {}

LinkedResizeCoordinator& LinkedResizeCoordinator::shared() {
  static LinkedResizeCoordinator coordinator(LinkedResizeEnvironment::live(),
                                             [] { return FeatureGate::isAvailable(Feature::linkedResize); });
  return coordinator;
}

double LinkedResizeCoordinator::adjacencyTolerance(const Rect& safeFrame) {
  const double t = 0.015 * std::min(safeFrame.width(), safeFrame.height());
  return std::min(std::max(t, 8.0), 24.0);
}

std::optional<Size> LinkedResizeCoordinator::minimumSize(const LinkedResizeWindow& window) {
  if (!window || window->isSystemEventsBacked()) return std::nullopt;
  return window->minimumSize();
}

std::vector<G::Candidate> LinkedResizeCoordinator::linkCandidates(const std::vector<WindowInfo>& windows,
                                                                  WindowID leaderID, const Screen& screen) const {
  std::vector<G::Candidate> out;
  for (const WindowInfo& w : windows) {
    if (w.level != 0 || w.id == leaderID || w.frame.isEmpty()) continue;
    if (!screen.displayBounds.contains(w.frame.center())) continue;
    if (!OwnWindowProtection::isExternal(w.pid, w.id)) continue;
    out.push_back(G::Candidate{w.id, w.frame, std::nullopt});
  }
  return out;
}

std::optional<WindowInfo> LinkedResizeCoordinator::windowInfo(WindowID id) const {
  if (!environment.publicWindowReader) return std::nullopt;
  std::optional<WindowInfo> found;
  for (const WindowInfo& w : environment.publicWindowReader(std::vector<WindowID>{id})) {
    if (w.id != id) continue;
    if (found) return std::nullopt;  // listed twice: not one window
    found = w;
  }
  if (!found || found->level != 0 || !found->isOnScreen) return std::nullopt;
  return found;
}

LinkedResizeWindow LinkedResizeCoordinator::linkableWindow(WindowID id) const {
  if (WindowControlBackend::isSystemEvents()) return nullptr;
  WindowRef window = Window::find(id);
  if (!window || !window->isAccessibilityBacked() || !window->isExternal()) return nullptr;
  const AXUIElement& element = *window->element();
  auto subrole = element.attribute<std::string>("AXSubrole");
  if (!subrole || !*subrole || **subrole != kStandardWindow) return nullptr;
  auto minimized = element.attribute<bool>("AXMinimized");
  if (minimized && *minimized && **minimized) return nullptr;
  if (window->isFullscreen()) return nullptr;
  for (const char* attribute : {"AXSize", "AXPosition"}) {
    auto settable = element.isAttributeSettable(attribute);
    if (!settable || !*settable) return nullptr;
  }
  return window;
}

LinkedResizeCoordinator::Linking LinkedResizeCoordinator::findLinking(WindowID leaderID, EdgeSet edges,
                                                                      const Screen& screen, const Rect& leaderFrame,
                                                                      double gap) const {
  Linking linking;
  if (edges.empty() || !environment.publicWindowReader) return linking;
  const std::vector<G::Candidate> candidates =
      linkCandidates(environment.publicWindowReader(std::nullopt), leaderID, screen);
  const G::NeighborMap matches =
      G::adjacentNeighbors(edges, candidates, leaderFrame, gap, adjacencyTolerance(screen.safeFrame));
  if (matches.empty()) return linking;
  std::set<WindowID> rejected;
  for (const auto& [edge, list] : matches) {
    for (const G::Candidate& match : list) {
      if (rejected.count(match.id)) continue;
      auto known = linking.windows.find(match.id);
      LinkedResizeWindow window = known != linking.windows.end() ? known->second : linkableWindow(match.id);
      if (!window) {
        rejected.insert(match.id);
        continue;
      }
      linking.windows.emplace(match.id, window);
      linking.edges[edge].push_back(G::Candidate{match.id, match.frame, minimumSize(window)});
    }
  }
  return linking;
}

platform::Task<LinkedResizeCoordinator::LinkingResult> LinkedResizeCoordinator::resolveLinking(
    WindowID leaderID, EdgeSet allowedEdges, Rect leaderStart, Rect leaderCurrent, Screen screen, double gap) {
  const EdgeSet edges = G::draggableEdges(leaderStart, leaderCurrent, frameTolerance).intersecting(allowedEdges);
  if (!WindowControlBackend::isSystemEvents()) {
    co_return LinkingResult{findLinking(leaderID, edges, screen, leaderStart, gap), WindowWriteResult::success};
  }
  LinkingResult empty;
  if (!environment.publicWindowReader) co_return empty;
  const std::vector<G::Candidate> candidates =
      linkCandidates(environment.publicWindowReader(std::nullopt), leaderID, screen);
  const G::NeighborMap matches =
      G::adjacentNeighbors(edges, candidates, leaderStart, gap, adjacencyTolerance(screen.safeFrame));
  Linking linking;
  std::set<WindowID> rejected;
  for (const auto& [edge, list] : matches) {
    for (const G::Candidate& match : list) {
      if (rejected.count(match.id)) continue;
      const bool cancelled = co_await platform::isCancelled();
      if (!mayContinue(cancelled)) {
        empty.result = WindowWriteResult::superseded;
        co_return empty;
      }
      LinkedResizeWindow window;
      if (auto known = linking.windows.find(match.id); known != linking.windows.end()) {
        window = known->second;
      } else {
        WindowResult found = co_await resolveLinkableWindow(match.id);
        const bool cancelled = co_await platform::isCancelled();
        if (!mayContinue(cancelled)) {
          empty.result = WindowWriteResult::superseded;
          co_return empty;
        }
        if (found.result != WindowWriteResult::success) {
          empty.result = found.result;
          co_return empty;
        }
        window = found.window;
      }
      if (!window) {
        rejected.insert(match.id);
        continue;
      }
      linking.windows.emplace(match.id, window);
      linking.edges[edge].push_back(G::Candidate{match.id, match.frame, minimumSize(window)});
    }
  }
  co_return LinkingResult{std::move(linking), WindowWriteResult::success};
}

platform::Task<LinkedResizeCoordinator::WindowResult> LinkedResizeCoordinator::resolveLinkableWindow(WindowID id) {
  if (!WindowControlBackend::isSystemEvents()) co_return WindowResult{linkableWindow(id), WindowWriteResult::success};
  const bool cancelledFirst = co_await platform::isCancelled();
  if (cancelledFirst) co_return WindowResult{};
  const std::optional<WindowInfo> listed = windowInfo(id);
  if (!listed || !OwnWindowProtection::isExternal(listed->pid, listed->id)) co_return WindowResult{};
  if (!environment.windowFactsReader) co_return WindowResult{};
  LinkedResizeEnvironment::WindowFacts facts = co_await environment.windowFactsReader(listed->pid, id);
  bool cancelled = co_await platform::isCancelled();
  if (cancelled || !WindowControlBackend::isSystemEvents())
    co_return WindowResult{nullptr, WindowWriteResult::superseded};
  if (!facts) co_return WindowResult{nullptr, facts.error()};
  if (!*facts) co_return WindowResult{};
  const WindowHelperWindowFacts& f = **facts;
  if (f.token.empty() || f.windowID != id || !isMovableStandardWindow(f)) co_return WindowResult{};
  const std::optional<WindowInfo> again = windowInfo(id);
  if (!again || again->pid != listed->pid || !OwnWindowProtection::isExternal(again->pid, again->id) ||
      !isApproximatelyEqual(again->frame, f.frame, frameTolerance)) {
    co_return WindowResult{};
  }
  co_return WindowResult{Window::make(std::optional<pid_t>(listed->pid), std::optional<std::uint32_t>(id)),
                         WindowWriteResult::success};
}

platform::Task<LinkedResizeCoordinator::FrameResult> LinkedResizeCoordinator::readFrame(LinkedResizeWindow window) {
  if (!window) co_return FrameResult{std::nullopt, WindowWriteResult::failed};
  if (window->isAccessibilityBacked()) co_return FrameResult{nonZero(window->frame()), WindowWriteResult::success};
  const bool cancelled = co_await platform::isCancelled();
  if (cancelled) co_return FrameResult{nonZero(window->frame()), WindowWriteResult::superseded};
  if (!WindowControlBackend::isSystemEvents()) co_return FrameResult{std::nullopt, WindowWriteResult::failed};
  const std::optional<pid_t> pid = window->pid();
  const std::optional<std::uint32_t> windowID = window->windowId();
  if (!pid || !windowID || !OwnWindowProtection::isExternal(pid, windowID) || !environment.windowFactsReader)
    co_return FrameResult{std::nullopt, WindowWriteResult::failed};
  LinkedResizeEnvironment::WindowFacts facts = co_await environment.windowFactsReader(*pid, *windowID);
  if (!facts) co_return FrameResult{nonZero(window->frame()), facts.error()};
  if (!*facts || (*facts)->token.empty() || (*facts)->windowID != windowID)
    co_return FrameResult{std::nullopt, WindowWriteResult::failed};
  const WindowHelperWindowFacts& f = **facts;
  co_return FrameResult{f.frame, isMovableStandardWindow(f) ? WindowWriteResult::success : WindowWriteResult::failed};
}

Rect LinkedResizeCoordinator::writeAccessibilityFrame(Window& window, const Rect& target) {
  window.setFrame(target, false, false, std::nullopt);
  const Rect read = window.frame();
  if (read != Rect{} && !isApproximatelyEqual(read, target, frameTolerance)) {
    window.setPosition(target.origin);
    window.setSize(target.size);
  }
  return window.frame();
}

platform::Task<LinkedResizeCoordinator::FrameResult> LinkedResizeCoordinator::writeFrame(Rect target,
                                                                                          LinkedResizeWindow window) {
  if (!window) co_return FrameResult{std::nullopt, WindowWriteResult::failed};
  if (window->isAccessibilityBacked()) {
    const bool cancelled = co_await platform::isCancelled();
    if (cancelled) co_return FrameResult{window->frame(), WindowWriteResult::superseded};
    co_return FrameResult{writeAccessibilityFrame(*window, target), WindowWriteResult::success};
  }
  const std::optional<pid_t> pid = window->pid();
  const std::optional<std::uint32_t> windowID = window->windowId();
  bool cancelled = co_await platform::isCancelled();
  if (cancelled || !pid || !windowID || !OwnWindowProtection::isExternal(pid, windowID) ||
      !environment.windowFactsReader || !environment.confirmedFrameWriter) {
    co_return FrameResult{std::nullopt, WindowWriteResult::superseded};
  }
  LinkedResizeEnvironment::WindowFacts facts = co_await environment.windowFactsReader(*pid, *windowID);
  if (!facts) co_return FrameResult{nonZero(window->frame()), facts.error()};
  if (!*facts) co_return FrameResult{std::nullopt, WindowWriteResult::failed};
  const WindowHelperWindowFacts f = **facts;
  if (f.token.empty() || f.windowID != windowID || !isMovableStandardWindow(f))
    co_return FrameResult{f.frame, WindowWriteResult::failed};
  cancelled = co_await platform::isCancelled();
  if (cancelled || !WindowControlBackend::isSystemEvents() ||
      !FeatureGate::isAvailable(Feature::linkedResize)) {
    co_return FrameResult{f.frame, WindowWriteResult::superseded};
  }
  const pid_t p = *pid;
  const std::uint32_t w = *windowID;
  LinkedResizeEnvironment::ShouldExecute shouldExecute = [this, p, w] { return mayWriteHelperWindow(p, w); };
  auto write = environment.confirmedFrameWriter(target, p, f.token, std::move(shouldExecute));
  LinkedResizeEnvironment::ConfirmedFrame confirmed = co_await std::move(write);
  if (!confirmed) {
    const Rect now = window->frame();
    co_return FrameResult{now == Rect{} ? f.frame : now, confirmed.error()};
  }
  cancelled = co_await platform::isCancelled();
  co_return FrameResult{*confirmed, cancelled ? WindowWriteResult::superseded : WindowWriteResult::success};
}

bool LinkedResizeCoordinator::mayWriteHelperWindow(pid_t pid, WindowID windowID) const {
  return WindowControlBackend::isSystemEvents() && FeatureGate::isAvailable(Feature::linkedResize) &&
         OwnWindowProtection::isExternal(pid, windowID);
}

std::optional<LinkedResizeCoordinator::SizeLimits> LinkedResizeCoordinator::sizeLimits(
    WindowID leaderID, const std::vector<G::Candidate>& matches) const {
  LinkedResizeWindow leader = linkableWindow(leaderID);
  if (!leader) return std::nullopt;
  SizeLimits limits;
  limits.leaderMinSize = minimumSize(leader);
  for (const G::Candidate& match : matches) {
    LinkedResizeWindow window = linkableWindow(match.id);
    if (!window) continue;
    limits.candidates.push_back(G::Candidate{match.id, match.frame, minimumSize(window)});
  }
  return limits;
}

}  // namespace quillmere
