/*
 * Plans the saved content afresh over the current windows and compares each slot's first planned
 * window with its target. A slot that gets no screen or no window is left out instead of being
 * reported as moved.
 */
#include "kit/workspaces/WorkspaceMovedWindows.h"

#include <cmath>

#include "kit/workspaces/WorkspaceDisplayMapper.h"
#include "kit/workspaces/WorkspacePlanner.h"

namespace quillmere {

namespace {
constexpr double kMovedThreshold = 0.01;

// Reads the first target and the screen without checking them, so the caller must have made sure
// that both exist.
bool isMoved(const WorkspaceSlotPlan& plan, const std::vector<WorkspaceScreenSnapshot>& screens) {
  const auto& window = plan.targets.front().window;
  const auto& target = plan.targets.front().frame;
  const bool slotFullScreen = plan.slot.isFullScreen.value_or(false);
  if (window.isFullScreen != slotFullScreen) return true;
  if (window.isFullScreen) {
    // Full screen on both sides: only the screen counts (its space is a full-screen one, never the target).
    const auto on = screenIndex(window.frame, screens);
    return !on || screens[*on] != *plan.screen;
  }
  const auto& f = window.frame;
  double offset = std::abs(f.minX() - target.minX()) + std::abs(f.minY() - target.minY()) + std::abs(f.maxX() - target.maxX()) +
                  std::abs(f.maxY() - target.maxY());
  const double perimeter = 2 * (plan.screen->frame.width() + plan.screen->frame.height());
  // Makes the limit relative to screen size. On a 1000 by 600 screen the perimeter is 3200, so a
  // window shifted 20 to the right changes two edges, and 40 / 3200 = 0.0125 counts as moved; a
  // shift of 15 gives 0.0094 and does not. The guard avoids dividing by zero for an empty screen
  // frame.
  if (perimeter >= 1) offset /= perimeter;
  if (offset > kMovedThreshold) return true;
  // If either desktop is unknown, the window counts as in place.
  return window.space && plan.desktop && window.space->spaceID != plan.desktop->spaceID;
}
}  // namespace

std::set<UUID> WorkspaceMovedWindows::movedSlotIDs(const WorkspaceContent& content, const WorkspaceWindowInventory& windows) {
  std::set<UUID> out;
  if (content.slots.empty() || windows.screens.empty()) return out;
  const auto plans = WorkspacePlanner::plan(
      {content, windows.visibleWindows(), windows.screens, windows.runningApps, windows.spaces, windows.placementLayouts});
  for (const auto& plan : plans)
    if (plan.screen && !plan.targets.empty() && isMoved(plan, windows.screens)) out.insert(plan.slot.id);
  return out;
}

std::vector<std::uint32_t> WorkspaceMovedWindows::windowIDs(const std::map<pid_t, std::vector<WorkspaceAXWindowFacts>>& factsByPID) {
  std::vector<std::uint32_t> out;
  for (const auto& [pid, facts] : factsByPID)
    for (const WorkspaceAXWindowFacts& f : facts)
      if (f.windowID) out.push_back(*f.windowID);
  return out;
}

}  // namespace quillmere
