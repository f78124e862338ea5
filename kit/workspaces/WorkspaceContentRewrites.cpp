/*
 * Computes new workspace content from the stored content and a window inventory, without writing
 * anything to the library. The planner first pairs slots with visible windows; those pairs decide
 * which slots are refreshed and which windows count as new. Before a slot is changed or added, the
 * current screens are translated into indices of the workspace's own display list, which may grow
 * on the way. The rewrites work on a copy and leave the input alone, so callers can compare the
 * two to see whether a write is needed.
 */
#include "kit/workspaces/WorkspaceContentRewrites.h"

#include <cmath>

#include "kit/workspaces/WorkspaceCapture.h"
#include "kit/workspaces/WorkspaceDisplayMapper.h"
#include "kit/workspaces/WorkspaceLibrary.h"
#include "kit/workspaces/WorkspaceMovedWindows.h"
#include "kit/workspaces/WorkspacePlanner.h"

namespace quillmere {

namespace {
constexpr double kDisplaySizeTolerance = 8;

// Differences up to and including the tolerance count as the same size: widths of 1920 and 1928
// match, 1920 and 1929 do not. Position is ignored, so a display that was only rearranged keeps
// its entry.
bool sizeDiffers(const platform::Rect& a, const platform::Rect& b) {
  return std::abs(a.width() - b.width()) > kDisplaySizeTolerance || std::abs(a.height() - b.height()) > kDisplaySizeTolerance;
}

// Recorded frames are absolute sizes and offsets on the display as it was. Once its entry
// describes another size they no longer fit, while the slots' frame fractions still do.
void dropRecordedFrames(WorkspaceContent& content, std::int64_t displayIndex) {
  for (auto& slot : content.slots)
    if (slot.displayIndex == displayIndex) slot.recordedFrame.reset();
}

// A screen missing from the map keeps its own index, which happens when resolveDisplayIndices()
// was given no screens or an index out of range.
std::int64_t mapped(const std::map<std::size_t, std::int64_t>& map, std::size_t screen) {
  auto it = map.find(screen);
  return it == map.end() ? static_cast<std::int64_t>(screen) : it->second;
}
}  // namespace

// Only the first target of a plan counts, and slots without a target are left out, so the size of
// bySlot is the number of matched slots. Without screens nothing can be planned and the result is
// empty.
WorkspaceWindowAssignments windowAssignments(const WorkspaceContent& content, const std::vector<WorkspaceWindowSnapshot>& windows,
                                             const WorkspaceWindowInventory& inventory) {
  WorkspaceWindowAssignments out;
  if (inventory.screens.empty()) return out;
  const auto plans =
      WorkspacePlanner::plan({content, windows, inventory.screens, inventory.runningApps, inventory.spaces, inventory.placementLayouts});
  for (const auto& plan : plans) {
    if (plan.targets.empty()) continue;
    const auto& window = plan.targets.front().window;
    out.bySlot.emplace(plan.slot.id, window);
    out.snapshotIDs.insert(window.snapshotID);
  }
  return out;
}

// Runs the full assignment and picks one slot from it, so the answer agrees with what
// updatingPosition() finds for the same inventory.
std::optional<WorkspaceWindowSnapshot> assignedWindow(const WorkspaceContent& content, const UUID& slotID,
                                                      const WorkspaceWindowInventory& inventory) {
  auto assignments = windowAssignments(content, inventory.visibleWindows(), inventory);
  auto it = assignments.bySlot.find(slotID);
  if (it == assignments.bySlot.end()) return std::nullopt;
  return it->second;
}

// Maps each requested screen to a display index of the workspace and edits the content's topology
// where needed. In order of preference, a screen takes its directly matched display, the single
// spare one, or a new entry at the end.
std::map<std::size_t, std::int64_t> resolveDisplayIndices(WorkspaceContent& content, const std::set<std::size_t>& screenIndices,
                                                          const std::vector<WorkspaceScreenSnapshot>& screens) {
  std::map<std::size_t, std::int64_t> map;
  if (screens.empty()) return map;
  // With no displays recorded, all current screens are adopted in their order, so screen k simply
  // becomes display k.
  if (!content.displayTopology || content.displayTopology->displays.empty()) {
    content.displayTopology = displayTopologyOf(screens);
    for (std::size_t k = 0; k < screens.size(); ++k) map[k] = static_cast<std::int64_t>(k);
    return map;
  }
  // The saved list stays untouched for matching and for the final comparison; edits go to the
  // working copy. Existing entries are never removed or reordered, because slots refer to them by
  // position.
  const auto saved = content.displayTopology->displays;
  auto working = saved;
  const auto mappings = WorkspaceDisplayMapper::mappings(saved, screens);
  std::vector<bool> directlyUsed(screens.size(), false);
  for (const auto& m : mappings)
    if (!m.isMapped) directlyUsed[static_cast<std::size_t>(m.screenIndex)] = true;
  std::vector<std::size_t> freeScreens;
  for (std::size_t k = 0; k < screens.size(); ++k)
    if (!directlyUsed[k]) freeScreens.push_back(k);
  std::vector<std::size_t> spare;
  // A spare is a saved display without a uuid that no current screen matches directly, and so the
  // only kind that may be taken over by another screen.
  for (std::size_t i = 0; i < saved.size(); ++i)
    if (!saved[i].uuid && mappings[i].isMapped) spare.push_back(i);

  for (std::size_t k : screenIndices) {
    if (k >= screens.size()) continue;
    const auto& screen = screens[k];
    std::optional<std::size_t> direct;
    for (std::size_t i = 0; i < mappings.size(); ++i)
      if (!mappings[i].isMapped && static_cast<std::size_t>(mappings[i].screenIndex) == k) {
        direct = i;
        break;
      }
    if (direct) {
      map[k] = static_cast<std::int64_t>(*direct);
      auto& display = working[*direct];
      // A matched display whose size changed is described anew, but keeps its primary flag and its
      // index, so the slots on it stay attached.
      if (sizeDiffers(display.frame, screen.frame)) {
        display = DisplayTopology::DisplayInfo{screen.frame, display.isPrimary, screen.uuid, screen.name, screen.visibleFrame};
        dropRecordedFrames(content, static_cast<std::int64_t>(*direct));
      }
    } else if (!screen.uuid && freeScreens == std::vector<std::size_t>{k} && spare.size() == 1) {
      // Taken over only when the pairing is unambiguous: the screen has no uuid, it is the one
      // unmatched screen, and there is exactly one spare. With two spares the screen is appended
      // instead.
      auto& display = working[spare[0]];
      display = DisplayTopology::DisplayInfo{screen.frame, display.isPrimary, std::nullopt, screen.name, screen.visibleFrame};
      dropRecordedFrames(content, static_cast<std::int64_t>(spare[0]));
      map[k] = static_cast<std::int64_t>(spare[0]);
    } else {
      // The new entry becomes primary only if no other display is, which keeps a second primary
      // out. With 2 displays recorded, the appended one gets index 2.
      bool anyPrimary = false;
      for (const auto& d : working) anyPrimary = anyPrimary || d.isPrimary;
      working.push_back(DisplayTopology::DisplayInfo{screen.frame, screen.isPrimary && !anyPrimary, screen.uuid, screen.name, screen.visibleFrame});
      map[k] = static_cast<std::int64_t>(working.size() - 1);
    }
  }
  if (working != saved) content.displayTopology = DisplayTopology{std::move(working)};
  return map;
}

// The caller passes the display index already translated, while the screen is the live one the
// window is on.
void refreshPosition(WorkspaceSlot& slot, const WorkspaceWindowSnapshot& window, const WorkspaceScreenSnapshot& screen,
                     std::int64_t displayIndex) {
  slot.displayIndex = displayIndex;
  slot.frameFraction = fractionalFrame(window.frame, screen.visibleFrame);
  const auto& f = window.frame;
  // Relative to the full screen's corner, unlike the fraction above, which uses the visible frame:
  // a window at x 1500 on a screen starting at 1440 is recorded at 60.
  slot.recordedFrame = platform::Rect(f.x() - screen.frame.minX(), f.y() - screen.frame.minY(), f.width(), f.height());
  if (window.isFullScreen) {
    slot.isFullScreen = true;
    slot.desktop.reset();
  } else {
    if (slot.isFullScreen) slot.isFullScreen = false;
    // When the window's desktop is unknown, the slot keeps the one it had.
    if (window.space && window.space->desktop) slot.desktop = window.space->desktop;
  }
  auto& selector = slot.windowSelector;
  // Has to run before the snapshot is overwritten: a contains selector without a pattern takes
  // over the old title, which the next line would otherwise lose.
  if (selector.titleMatch == WindowSelector::TitleMatch::contains && !selector.titlePattern) selector.titlePattern = selector.titleSnapshot;
  selector.titleSnapshot = window.title;
  slot.placementLayoutID.reset();
}

std::pair<WorkspaceContent, WorkspaceUpdateResult> updatingPositions(const WorkspaceContent& content, const WorkspaceWindowInventory& inventory) {
  const auto visible = inventory.visibleWindows();
  const auto assigned = windowAssignments(content, visible, inventory);
  const auto moved = WorkspaceMovedWindows::movedSlotIDs(content, inventory);
  std::map<UUID, WorkspaceWindowSnapshot> toUpdate;
  // A slot is refreshed only if it has a window and that window has moved; the others keep their
  // stored values exactly.
  for (const auto& [id, window] : assigned.bySlot)
    if (moved.count(id)) toUpdate.emplace(id, window);

  WorkspaceContent out = content;
  WorkspaceUpdateResult result;
  std::set<std::size_t> screens;
  for (const auto& [id, window] : toUpdate)
    if (auto k = screenIndex(window.frame, inventory.screens)) screens.insert(*k);
  // Resolved once for all screens involved, so two windows on the same new screen share one added
  // display.
  const auto map = resolveDisplayIndices(out, screens, inventory.screens);
  for (auto& slot : out.slots) {
    auto it = toUpdate.find(slot.id);
    if (it == toUpdate.end()) continue;
    auto k = screenIndex(it->second.frame, inventory.screens);
    if (!k) continue;
    // Counted before refreshPosition(), which clears the layout id.
    if (slot.placementLayoutID) ++result.replacedPlacementCount;
    refreshPosition(slot, it->second, inventory.screens[*k], mapped(map, *k));
  }
  result.updatedSlotCount = static_cast<std::int64_t>(toUpdate.size());
  // 5 slots of which 3 found a window give 2 unmatched.
  result.unmatchedSlotCount = static_cast<std::int64_t>(content.slots.size() - assigned.bySlot.size());
  std::set<std::string> bundles;
  for (const auto& slot : content.slots) bundles.insert(slot.app.bundleID);
  // Counts spare windows only of apps that already have a slot; windows of unrelated apps are not
  // mentioned to the user.
  for (const auto& w : visible)
    if (!assigned.snapshotIDs.count(w.snapshotID) && bundles.count(w.bundleID)) ++result.unaddedWindowCount;
  return {std::move(out), result};
}

// Gives nullopt when no slot holds the window or it lies on no screen. The slot is found in the
// input content and then refreshed by id in the copy.
std::optional<WorkspaceContent> updatingPosition(const WorkspaceContent& content, const WorkspaceWindowSnapshot& window,
                                                 const WorkspaceWindowInventory& inventory) {
  const auto assigned = windowAssignments(content, inventory.visibleWindows(), inventory);
  const WorkspaceSlot* slot = nullptr;
  for (const auto& s : content.slots) {
    auto it = assigned.bySlot.find(s.id);
    if (it != assigned.bySlot.end() && it->second.snapshotID == window.snapshotID) {
      slot = &s;
      break;
    }
  }
  if (!slot) return std::nullopt;
  auto k = screenIndex(window.frame, inventory.screens);
  if (!k) return std::nullopt;
  WorkspaceContent out = content;
  const auto map = resolveDisplayIndices(out, {*k}, inventory.screens);
  for (auto& s : out.slots)
    if (s.id == slot->id) {
      refreshPosition(s, window, inventory.screens[*k], mapped(map, *k));
      break;
    }
  return out;
}

std::pair<WorkspaceContent, WorkspaceUpdateResult> addingCurrentWindows(const WorkspaceContent& content, const WorkspaceWindowInventory& inventory) {
  const auto visible = inventory.visibleWindows();
  const auto used = windowAssignments(content, visible, inventory).snapshotIDs;
  // An inventory holding just the unassigned windows lets the ordinary capture build the new
  // slots, so windows already covered by a slot are not added twice.
  WorkspaceWindowInventory spare;
  spare.runningApps = inventory.runningApps;
  spare.screens = inventory.screens;
  spare.spaces = inventory.spaces;
  for (const auto& w : visible)
    if (!used.count(w.snapshotID)) spare.windows.push_back(w);
  auto captured = WorkspaceCapture(spare, WorkspaceCaptureScope::allApps()).content.slots;

  WorkspaceContent out = content;
  std::set<std::size_t> screens;
  for (const auto& slot : captured) screens.insert(static_cast<std::size_t>(slot.displayIndex));
  const auto map = resolveDisplayIndices(out, screens, inventory.screens);
  for (auto& slot : captured) {
    // The capture numbers displays by current screen; the workspace has its own numbering. Without
    // the translation a new slot could land on another display.
    slot.displayIndex = mapped(map, static_cast<std::size_t>(slot.displayIndex));
    out.slots.push_back(std::move(slot));
  }
  WorkspaceUpdateResult result;
  // Moving the slots out leaves the vector's length unchanged, so this is still the number added.
  result.addedSlotCount = static_cast<std::int64_t>(captured.size());
  return {std::move(out), result};
}

// One name per slot in slot order, repeats included; an app without a fallback name is labelled by
// its bundle id.
std::vector<std::string> slotDisplayNames(const WorkspaceContent& content) {
  std::vector<std::string> out;
  out.reserve(content.slots.size());
  for (const auto& slot : content.slots) out.push_back(windowLabel(slot.app.fallbackName.value_or(slot.app.bundleID), slot.windowSelector.titleSnapshot));
  return out;
}

}  // namespace quillmere
