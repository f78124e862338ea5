/*
 * Sorts an inventory's windows into those a workspace can hold and those it leaves out, then
 * describes each kept window relative to its screen. Exclusions are gathered first; the rest is
 * ordered, cut to the bound and converted. The constructor does not consult readFailure(), so a
 * caller that wants a refused or timed-out read treated as an error has to ask for it separately.
 */
#include "kit/workspaces/WorkspaceCapture.h"

#include <algorithm>
#include <utility>

#include "kit/vocabulary/LibraryNames.h"
#include "kit/vocabulary/UUID.h"
#include "kit/vocabulary/WorkspaceBounds.h"
#include "kit/workspaces/WorkspaceDisplayMapper.h"
#include "platform/Platform.h"
#include "platform/foundation/Localizer.h"

namespace quillmere {

// Refusals without a text of their own share the closing sentence with an incomplete inventory.
std::string WorkspaceCaptureError::description() const {
  const auto& localizer = platform::Platform::currentLocalizer();
  if (kind == Kind::windowControlRefused) {
    switch (refusal) {
      case WindowWriteResult::automationNotPermitted:
        return localizer.string("runtimeToast.automation.off", "Automation permission is off");
      case WindowWriteResult::sessionUnavailable:
        return localizer.string("runtimeToast.window.failed", "Action couldn\u2019t be completed");
      case WindowWriteResult::accessibilityNotPermitted:
        return localizer.string("runtimeToast.window.failed.accessibilityOff", "Accessibility permission is off");
      default:
        break;
    }
  }
  return "Some applications\u2019 windows could not be read. Check window-control permissions and try again.";
}

NormalizedRect fractionalFrame(const platform::Rect& rect, const platform::Rect& container) {
  // Written as a negated comparison so that a NaN size is caught as well as zero and negative
  // ones, before any division.
  if (!(container.width() > 0) || !(container.height() > 0)) return NormalizedRect{};
  // In a container at 0 and 1920 wide, a window at x 960 and 480 wide gives 0.5 and 0.25; one at x
  // -192 gives -0.1.
  return NormalizedRect((rect.minX() - container.minX()) / container.width(), (rect.minY() - container.minY()) / container.height(),
                        rect.width() / container.width(), rect.height() / container.height());
}

std::optional<WorkspaceCaptureError> WorkspaceCapture::readFailure(const WorkspaceWindowInventory& inventory) {
  if (inventory.windowReadRefusal != WindowWriteResult::success) return WorkspaceCaptureError::windowControlRefused(inventory.windowReadRefusal);
  if (!inventory.timedOutPIDs.empty()) return WorkspaceCaptureError::incompleteInventory();
  return std::nullopt;
}

WorkspaceCapture::WorkspaceCapture(const WorkspaceWindowInventory& inventory, const WorkspaceCaptureScope& scope) {
  using Reason = WorkspaceCaptureExclusionReason;
  for (const auto& [app, title] : inventory.nonStandardWindows)
    if (scope.includes(app.bundleID)) excluded.push_back({app.bundleID, app.name, title, Reason::notStandard});
  for (const auto& app : inventory.runningApps) {
    if (!scope.includes(app.bundleID)) continue;
    auto it = inventory.unreadOtherDesktopWindowCounts.find(app.pid);
    if (it == inventory.unreadOtherDesktopWindowCounts.end()) continue;
    // Unread windows are known only as a count per process, so a count of 3 adds three equal
    // entries without a title.
    for (std::int64_t i = 0; i < it->second; ++i) excluded.push_back({app.bundleID, app.name, std::nullopt, Reason::otherDesktopUnread});
  }
  // These point into the inventory's own list, which stays unchanged while the constructor runs;
  // sorting and cutting move no snapshots.
  std::vector<const WorkspaceWindowSnapshot*> kept;
  for (const auto& w : inventory.windows) {
    if (!scope.includes(w.bundleID)) continue;
    // A window that is both minimized and of a hidden application is listed once, as minimized.
    if (w.isMinimized)
      excluded.push_back({w.bundleID, w.appName, w.title, Reason::minimized});
    else if (w.isAppHidden)
      excluded.push_back({w.bundleID, w.appName, w.title, Reason::appHidden});
    else
      kept.push_back(&w);
  }
  // Front-most first; a window without a z-index after every window with one.
  auto order = [](const WorkspaceWindowSnapshot* w) { return std::pair(!w->zIndex.has_value(), w->zIndex.value_or(0)); };
  // Index 5 sorts as (false, 5) and a missing index as (true, 0), so the missing one comes later.
  // Ties keep the inventory's order.
  std::stable_sort(kept.begin(), kept.end(),
                   [&](const WorkspaceWindowSnapshot* a, const WorkspaceWindowSnapshot* b) { return order(a) < order(b); });
  content.launchMissingApps = true;
  // Without screens there is nothing to measure against: the exclusions stay filled, but there are
  // no slots.
  if (inventory.screens.empty()) return;
  content.displayTopology = displayTopologyOf(inventory.screens);
  // A workspace holds at most WorkspaceBounds::maximumSlots windows: the front-most are kept.
  if (kept.size() > WorkspaceBounds::maximumSlots) {
    // Counted before the resize discards the surplus: 1,003 windows give 3.
    leftOutBeyondBound = static_cast<std::int64_t>(kept.size() - WorkspaceBounds::maximumSlots);
    kept.resize(WorkspaceBounds::maximumSlots);
  }
  content.slots.reserve(kept.size());
  auto cut = [](const std::optional<std::string>& text) -> std::optional<std::string> {
    if (!text) return std::nullopt;
    return LibraryNames::cutSlotText(*text);
  };
  for (const auto* w : kept) {
    // Read without a check, so screenIndex() must find a screen for each frame; the return above
    // rules out an empty list.
    const std::size_t index = *screenIndex(w->frame, inventory.screens);
    const auto& screen = inventory.screens[index];
    WorkspaceSlot slot;
    slot.id = UUID::random();
    slot.app = AppIdentifier{LibraryNames::cutSlotText(w->bundleID), cut(w->appName)};
    slot.frameFraction = fractionalFrame(w->frame, screen.visibleFrame);
    slot.displayIndex = static_cast<std::int64_t>(index);
    slot.windowSelector = WindowSelector{WindowSelector::TitleMatch::similar, cut(w->title), std::nullopt};
    // Relative to the whole screen's origin and unscaled, whereas the fractions use the visible
    // area: on a screen starting at x 1440, a window at 1540 is recorded at 100.
    slot.recordedFrame = platform::Rect(w->frame.x() - screen.frame.minX(), w->frame.y() - screen.frame.minY(), w->frame.width(), w->frame.height());
    // A full-screen window gets no desktop number, even when its space has one.
    if (w->isFullScreen)
      slot.isFullScreen = true;
    else if (w->space && w->space->desktop)
      slot.desktop = w->space->desktop;
    content.slots.push_back(std::move(slot));
  }
}

}  // namespace quillmere
