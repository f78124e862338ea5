/*
 * Turns a focus request into one window brought forward. focus() settles the source window, then
 * WindowControlBackend decides the road: the window server list or Accessibility. Both roads
 * reduce windowList() to external windows other than the source and let a neighbour selector
 * choose, by direction or, for nextInStack, by stacking. The list road awaits the raise of the
 * chosen window, while the Accessibility road activates the application and answers without
 * suspending. A missing source, candidate or neighbour ends in WindowWriteResult::failed with a
 * log line.
 */
#include "kit/windows/WindowFocusNavigator.h"

#include "core/backends/WindowControlBackend.h"
#include "core/services/Logger.h"
#include "core/services/OwnWindowProtection.h"
#include "kit/windows/WindowInternal.h"
#include "kit/windows/WindowUtil.h"
#include "platform/appkit/Workspace.h"

namespace quillmere {

using platform::Rect;
using platform::Task;
using namespace window_detail;

// Compares against rawValue() of each case, so the two directions of the conversion share one set
// of strings. The match is exact: "Up" or an empty string gives none.
std::optional<FocusAction> FocusAction::fromRawValue(std::string_view raw) {
  for (Value v : allCases) {
    if (FocusAction(v).rawValue() == raw) return FocusAction(v);
  }
  return std::nullopt;
}

std::string_view FocusAction::rawValue() const {
  switch (value_) {
    case up: return "up";
    case down: return "down";
    case left: return "left";
    case right: return "right";
    case nextInStack: return "nextInStack";
  }
  return "";
}

// An empty result is the signal both roads use to call stackedNeighbor() instead of neighbor().
std::optional<SpatialDirection> FocusAction::spatialDirection() const {
  switch (value_) {
    case up: return SpatialDirection::up;
    case down: return SpatialDirection::down;
    case left: return SpatialDirection::left;
    case right: return SpatialDirection::right;
    case nextInStack: return std::nullopt;
  }
  return std::nullopt;
}

namespace {

// Coroutines that outlive their caller's stack take what they need by value (see Task.h).
Task<WindowWriteResult> focusTask(WindowFocusNavigator* navigator, FocusAction direction, WindowRef source) {
  if (!source) source = Window::getFrontWindow();
  // Applies to a source passed in as well as to the front window: one that is not external ends
  // the action here.
  if (!source || !source->isExternal()) {
    Logger::info("[ActionEngine] Focus action skipped: no source window");
    co_return WindowWriteResult::failed;
  }
  if (WindowControlBackend::isSystemEvents()) {
    auto through = navigator->focusThroughWindowServer(direction, source);
    co_return co_await std::move(through);
  }
  co_return navigator->focusThroughAccessibility(direction, source);
}

Task<WindowWriteResult> focusThroughWindowServerTask(WindowFocusNavigator* navigator, FocusAction direction,
                                                     WindowRef source) {
  const std::vector<WindowInfo> list = navigator->windowList();
  const auto id = source->windowId();
  // Id 0 is treated like a missing id, since no list entry could be matched to the source.
  if (!id || *id == 0) {
    Logger::info("[ActionEngine] Focus action skipped: no source window frame");
    co_return WindowWriteResult::failed;
  }
  const auto sourcePid = source->pid();
  const WindowInfo* entry = nullptr;
  for (const WindowInfo& info : list) {
    // Id and process must both match. With an unknown process no entry matches, and the action
    // ends below.
    if (info.id == *id && sourcePid && info.pid == *sourcePid) {
      entry = &info;
      break;
    }
  }
  // Written as a negated comparison so that a NaN size is refused along with zero and negative
  // ones.
  if (!entry || !(entry->frame.width() > 0) || !(entry->frame.height() > 0)) {
    Logger::info("[ActionEngine] Focus action skipped: no source window frame");
    co_return WindowWriteResult::failed;
  }
  auto target = navigator->listTarget(direction, *entry, list);
  if (!target) {
    Logger::info("[ActionEngine] Focus action skipped: no directional target");
    co_return WindowWriteResult::failed;
  }
  // The target is known just as a list entry, so a window object is made from its process and id
  // to do the raise; its result becomes the result of the focus action.
  auto raise = Window::make(target->pid, target->id)->raiseToFront();
  co_return co_await std::move(raise);
}

}  // namespace

WindowFocusNavigator::WindowFocusNavigator(WindowSelector neighborSelector, ListSelector listNeighborSelector,
                                           WindowList windowList)
    : neighborSelector(std::move(neighborSelector)),
      listNeighborSelector(std::move(listNeighborSelector)),
      windowList(std::move(windowList)) {}

// Both selectors get the same thresholds, so the two roads judge neighbours alike. They differ in
// where the frame comes from: the window object on one side, the list entry on the other.
WindowFocusNavigator WindowFocusNavigator::makeDefault() {
  using WindowThreshold = WindowSelector::Threshold;
  using ListThreshold = ListSelector::Threshold;
  return WindowFocusNavigator(
      WindowSelector(WindowThreshold::percent(10), WindowThreshold::percent(50),
                     [](const WindowRef& w) { return w->frame(); }),
      ListSelector(ListThreshold::percent(10), ListThreshold::percent(50), [](const WindowInfo& i) { return i.frame; }),
      [] { return WindowUtil::windowInfos(); });
}

Task<WindowWriteResult> WindowFocusNavigator::focus(FocusAction direction, WindowRef source) {
  return focusTask(this, direction, std::move(source));
}

Task<WindowWriteResult> WindowFocusNavigator::focusThroughWindowServer(FocusAction direction, WindowRef source) {
  return focusThroughWindowServerTask(this, direction, std::move(source));
}

// Keeps the order of `list` in the candidates. None means that no candidate was left or that the
// selector found no neighbour; the caller treats both alike.
std::optional<WindowInfo> WindowFocusNavigator::listTarget(FocusAction direction, const WindowInfo& source,
                                                           const std::vector<WindowInfo>& list) const {
  const ExternalWindowTest isExternal;
  std::vector<WindowInfo> candidates;
  for (const WindowInfo& entry : list) {
    if (!isExternal(entry.pid, entry.id)) continue;
    // An all-zero frame gives no position to compare, and the source must not be chosen as its own
    // neighbour.
    if (entry.frame == Rect{} || entry.id == source.id) continue;
    candidates.push_back(entry);
  }
  if (candidates.empty()) return std::nullopt;
  if (auto spatial = direction.spatialDirection()) {
    return listNeighborSelector.neighbor(source, candidates, *spatial, true);
  }
  return listNeighborSelector.stackedNeighbor(source, candidates);
}

// The list supplies just the ids; each one is resolved to a window object, and the checks and the
// choice then use what that object reports.
WindowWriteResult WindowFocusNavigator::focusThroughAccessibility(FocusAction direction, const WindowRef& source) {
  const auto sourceId = source->windowId();
  const ExternalWindowTest isExternal;
  std::vector<WindowRef> candidates;
  for (const WindowInfo& entry : windowList()) {
    if (!isExternal(entry.pid, entry.id)) continue;
    // A listed window may have no matching window object, so the result is tested before use.
    WindowRef found = Window::find(entry.id);
    if (!found || !found->isExternal() || found->frame() == Rect{}) continue;
    // The same id is the source; so is a window whose id is unknown like the source's.
    if (found->windowId() == sourceId) continue;
    candidates.push_back(std::move(found));
  }
  if (candidates.empty()) {
    Logger::info("[ActionEngine] Focus action skipped: no available target window");
    return WindowWriteResult::failed;
  }
  std::optional<WindowRef> target;
  if (auto spatial = direction.spatialDirection()) {
    target = neighborSelector.neighbor(source, candidates, *spatial, true);
  } else {
    target = neighborSelector.stackedNeighbor(source, candidates);
  }
  // Two cases are tested: the selector found nothing, or it returned an empty reference.
  if (!target || !*target) {
    Logger::info("[ActionEngine] Focus action skipped: no directional target");
    return WindowWriteResult::failed;
  }
  const WindowRef& chosen = *target;
  auto targetPid = chosen->pid();
  if (!targetPid) return WindowWriteResult::failed;
  auto* workspace = platform::Platform::current().workspace;
  auto app = workspace ? workspace->runningApplication(*targetPid) : nullptr;
  // Without a process id or a running application the action fails before any window is touched.
  if (!app) return WindowWriteResult::failed;
  // The application is activated first, then its window is raised and made main.
  const bool activated = app->activate(0);
  if (const AXUIElement* e = chosen->element()) {
    (void)e->performAction(kRaiseAction);
    (void)e->setAttribute(kMain, AXValue(true));
  }
  // Just the activation decides the result; errors from the raise and from setting the main window
  // are discarded.
  return activated ? WindowWriteResult::success : WindowWriteResult::failed;
}

}  // namespace quillmere
