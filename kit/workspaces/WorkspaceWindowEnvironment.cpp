/*
 * Reads the windows of running applications, through the window helper or Accessibility as the
 * backend dictates, and turns them into an inventory of snapshots. A read comes first: it numbers
 * the windows it finds and keeps the live window or helper facts under that snapshotID for later
 * lookup. The caller then hands the collected facts to the inventory step, which joins them with
 * screens, desktops and stacking order. The desktop layout, the spaces of a window and the window
 * server's list are cached at first use and nothing here refreshes them, so one environment
 * describes roughly one moment. Window ids that could not be reached on other desktops outlive it
 * in a process-wide map.
 */
#include "kit/workspaces/WorkspaceWindowEnvironment.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "core/backends/SystemEventsWindowBridge.h"
#include "core/backends/WindowControlBackend.h"
#include "core/services/Logger.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/windows/WindowUtil.h"
#include "kit/workspaces/WorkspaceAXWindowRead.h"
#include "kit/workspaces/WorkspaceMovedWindows.h"
#include "platform/Platform.h"
#include "platform/ax/Accessibility.h"
#include "platform/cg/WindowServer.h"
#include "platform/runloop/MainLoop.h"

namespace quillmere {

namespace {

constexpr float kLiveTimeout = 1.0f;

// Function-local static, created at first use and shared by the environments of this process.
// There is no lock, so access has to stay on one thread.
WorkspaceWindowIDsByPID& processWideUnreachable() {
  static WorkspaceWindowIDsByPID map;
  return map;
}

double uptimeSeconds() { return platform::toSeconds(platform::Platform::current().mainLoop->clock().uptime()); }

// A missing key and a value that yields no integer both end as none, so callers need a single
// check.
std::optional<std::int64_t> integerOf(const platform::WindowDict& entry, const char* key) {
  auto it = entry.find(key);
  return it == entry.end() ? std::nullopt : it->second.integer();
}

}  // namespace

const WorkspaceWindowIDsByPID& unreachableOtherDesktopWindows() { return processWideUnreachable(); }
void setUnreachableOtherDesktopWindows(WorkspaceWindowIDsByPID map) { processWideUnreachable() = std::move(map); }
// Forgets one process, so environments constructed afterwards ask for its windows again. Those
// already constructed work on their own copy and do not notice.
void removeUnreachableOtherDesktopWindows(pid_t pid) { processWideUnreachable().erase(pid); }

// Starts from the ids that earlier environments failed to reach, so the limited lookup time is not
// spent on them again.
LiveWorkspaceWindowEnvironment::LiveWorkspaceWindowEnvironment() { lookup_.unreachable = unreachableOtherDesktopWindows(); }

// ---- Reading one process --------------------------------------------------------------------------------

platform::Task<WorkspaceAppRead> LiveWorkspaceWindowEnvironment::readWindows(pid_t pid, bool includeOtherDesktops) {
  // The backend is asked at each call. With System Events includeOtherDesktops has no effect,
  // because the helper's list is taken as it comes.
  if (WindowControlBackend::isSystemEvents()) co_return co_await readHelperWindows(pid);
  co_return readAccessibilityWindows(pid, includeOtherDesktops);
}

// Copies the helper's entries into the same facts type that the Accessibility path yields, so the
// inventory step need not know the source. A refused listing passes the helper's error on instead
// of an empty list, which would look like an application without windows.
platform::Task<WorkspaceAppRead> LiveWorkspaceWindowEnvironment::readHelperWindows(pid_t pid) {
  auto listed = co_await SystemEventsWindowBridge::listWindows(pid);
  if (!listed) co_return WorkspaceAppRead::refused(listed.error());
  std::vector<WorkspaceAXWindowFacts> list;
  list.reserve(listed->windows.size());
  for (const WindowHelperWindowFacts& entry : listed->windows) {
    // Both read paths draw from this one counter, so an id belongs to either a helper entry or a
    // live window, not to both.
    const std::int64_t id = nextSnapshotID_++;
    helperWindowsBySnapshotID_[id] = entry;
    WorkspaceAXWindowFacts facts;
    facts.snapshotID = id;
    facts.role = entry.role;
    facts.subrole = entry.subrole;
    facts.title = entry.title;
    facts.frame = entry.frame;
    facts.isMinimized = entry.isMinimized;
    facts.isFullScreen = entry.isFullScreen;
    facts.isResizable = entry.isResizable;
    facts.isMovable = entry.isMovable;
    facts.hasCloseButton = entry.hasCloseButton;
    facts.hasMinimizeButton = entry.hasMinimizeButton;
    facts.hasZoomButton = entry.hasZoomButton;
    facts.windowID = entry.windowID;
    // Without a window id from the helper the window stays without one: makeWindowSnapshots must
    // not guess it from the frame.
    facts.allowsFrameIdentityFallback = false;
    list.push_back(std::move(facts));
  }
  co_return listed->isPartial ? WorkspaceAppRead::partial(std::move(list)) : WorkspaceAppRead::facts(std::move(list));
}

// The result tells how far the read got. No window list, or a first window that cannot complete,
// is timedOut; a later failure of that kind keeps what was read as partial. For three windows
// where the third cannot complete, the caller gets partial with two.
WorkspaceAppRead LiveWorkspaceWindowEnvironment::readAccessibilityWindows(pid_t pid, bool includeOtherDesktops) {
  auto elements = readAXWindowList(pid);
  if (!elements) return WorkspaceAppRead::timedOut();
  std::vector<WindowRef> windows;
  windows.reserve(elements->size());
  for (const AXUIElement& element : *elements) windows.push_back(Window::make(element));  // time-out 1.0 s
  // The windows already listed go along so that they are not looked up a second time. The extra
  // ones are appended and then read like the others.
  if (includeOtherDesktops) {
    std::vector<WindowRef> elsewhere = otherDesktopWindows(pid, windows);
    windows.insert(windows.end(), elsewhere.begin(), elsewhere.end());
  }
  std::vector<WorkspaceAXWindowFacts> list;
  for (const WindowRef& window : windows) {
    auto facts = windowFacts(window);
    if (facts) {
      list.push_back(std::move(*facts));
      continue;
    }
    // cannotComplete suggests an application that does not answer, so the loop stops rather than
    // wait for a time-out on each remaining window. With other errors just that window is left
    // out.
    if (facts.error() == AXError::cannotComplete)
      return list.empty() ? WorkspaceAppRead::timedOut() : WorkspaceAppRead::partial(std::move(list));
  }
  return WorkspaceAppRead::facts(std::move(list));
}

platform::Expected<WorkspaceAXWindowFacts, AXError> LiveWorkspaceWindowEnvironment::windowFacts(const WindowRef& window) {
  if (!window || !window->element()) return platform::unexpected(AXError::invalidUIElement);
  const AXUIElement element = *window->element();
  // The counter is passed here but advanced only after a successful read, so a failed window uses
  // up no id. The facts and the map entry below must share the same value.
  auto read = readAXWindowFacts(element, nextSnapshotID_);
  // Set before the error check, so the element has the live time-out whether or not the read
  // succeeded.
  setAXMessagingTimeout(element, kLiveTimeout);
  if (!read) return platform::unexpected(read.error());
  WorkspaceAXWindowFacts facts = std::move(*read);
  windowsBySnapshotID_[nextSnapshotID_++] = window;
  // A minimised window gets its id straight from the lookup function, if there is one, and 0
  // counts as no id. Other windows use the id their Window object reports.
  if (facts.isMinimized) {
    if (const auto& lookup = Window::windowIDLookup())
      if (auto number = lookup(element); number && *number != 0) facts.windowID = number;
  } else {
    facts.windowID = window->windowId();
  }
  return facts;
}

platform::Task<std::optional<WorkspaceAXWindowFacts>> LiveWorkspaceWindowEnvironment::rereadWindows(
    WorkspaceWindowSnapshot snapshot) {
  const WorkspaceAppRead read = co_await readWindows(snapshot.pid, false);
  const std::vector<WorkspaceAXWindowFacts>* list = read.readWindows();
  // Only a complete read counts. A partial one ends with none, even when the window was among
  // those read.
  if (!list || read.kind != WorkspaceAppRead::Kind::facts) co_return std::nullopt;
  for (const WorkspaceAXWindowFacts& facts : *list) {
    if (snapshot.windowID ? facts.windowID == snapshot.windowID : facts.snapshotID == snapshot.snapshotID)
      co_return facts;
  }
  co_return std::nullopt;
}

// ---- Lookups --------------------------------------------------------------------------------------------

WindowRef LiveWorkspaceWindowEnvironment::window(std::int64_t snapshotID) const {
  auto it = windowsBySnapshotID_.find(snapshotID);
  return it == windowsBySnapshotID_.end() ? nullptr : it->second;
}

std::optional<WindowHelperWindowFacts> LiveWorkspaceWindowEnvironment::helperWindowFacts(std::int64_t snapshotID) const {
  auto it = helperWindowsBySnapshotID_.find(snapshotID);
  if (it == helperWindowsBySnapshotID_.end()) return std::nullopt;
  return it->second;
}

std::vector<WorkspaceOnScreenWindow> LiveWorkspaceWindowEnvironment::onScreenWindows() {
  return WorkspaceOnScreenWindow::current();
}

// ---- Desktops -------------------------------------------------------------------------------------------

const std::optional<WorkspaceSpacesLayout>& LiveWorkspaceWindowEnvironment::layout() {
  // The outer optional says whether the layout was asked for, the inner one whether there is any.
  // A missing layout is therefore remembered too, and not queried again at each call.
  if (!cachedLayout_) cachedLayout_ = WorkspaceSpaces::currentLayout(WorkspaceScreenSnapshot::currentScreens());
  return *cachedLayout_;
}

const std::vector<std::uint64_t>& LiveWorkspaceWindowEnvironment::spaceIDs(std::uint32_t windowID) {
  auto it = cachedSpaceIDs_.find(windowID);
  if (it != cachedSpaceIDs_.end()) return it->second;
  WorkspaceSpacesService* service = WorkspaceSpaces::service();
  // Without a desktop service an empty list is stored. Callers accept exactly one space, so such a
  // window counts as having no known space.
  return cachedSpaceIDs_[windowID] = service ? service->spaceIDs(windowID) : std::vector<std::uint64_t>{};
}

std::vector<std::uint32_t> LiveWorkspaceWindowEnvironment::layerZeroWindowIDs(pid_t pid) {
  // One listing is grouped by owner and serves later calls for any pid. A failed listing is stored
  // as an empty map and is not retried.
  if (!cachedLayerZeroWindowIDs_) {
    std::map<pid_t, std::vector<std::uint32_t>> byPID;
    auto* server = platform::Platform::current().windowServer;
    auto list = server ? server->copyWindowList(platform::WindowListOption::all, platform::kNullWindowID) : std::nullopt;
    for (const platform::WindowDict& entry : list.value_or(std::vector<platform::WindowDict>{})) {
      auto layer = integerOf(entry, platform::WindowKey::layer);
      auto owner = integerOf(entry, platform::WindowKey::ownerPID);
      auto number = integerOf(entry, platform::WindowKey::number);
      // The range check has to precede the cast: 4294967297 would wrap to 1 and pass for another
      // window's id.
      if (!layer || *layer != 0 || !owner || !number || *number < 0 ||
          *number > std::numeric_limits<std::uint32_t>::max())
        continue;
      byPID[static_cast<pid_t>(*owner)].push_back(static_cast<std::uint32_t>(*number));
    }
    cachedLayerZeroWindowIDs_ = std::move(byPID);
  }
  auto it = cachedLayerZeroWindowIDs_->find(pid);
  return it == cachedLayerZeroWindowIDs_->end() ? std::vector<std::uint32_t>{} : it->second;
}

// Finds windows from the window server's list, so it also sees those Accessibility did not list.
// It returns nothing with System Events or without a layout.
std::set<std::uint32_t> LiveWorkspaceWindowEnvironment::otherDesktopWindowIDs(pid_t pid, bool includeFullScreenSpaces) {
  std::set<std::uint32_t> out;
  if (WindowControlBackend::isSystemEvents() || !layout()) return out;
  for (std::uint32_t id : layerZeroWindowIDs(pid)) {
    const std::vector<std::uint64_t>& spaces = spaceIDs(id);
    // A window on no space or on several, such as one shown on all desktops, cannot be assigned to
    // another desktop and is skipped.
    if (spaces.size() != 1) continue;
    std::optional<WorkspaceWindowSpace> space = layout()->windowSpace(spaces.front());
    if (!space || space->isCurrent) continue;
    // A space without a desktop is a full-screen one; it counts only when the caller asks for it.
    if (!includeFullScreenSpaces && !space->desktop) continue;
    out.insert(id);
  }
  return out;
}

bool LiveWorkspaceWindowEnvironment::hasOtherDesktopWindows(pid_t pid) {
  if (WindowControlBackend::isSystemEvents() || !layout()) return false;
  return !otherDesktopWindowIDs(pid, false).empty();
}

// Stores how many candidates were not reached. At zero the entry is erased, so a count from an
// earlier read of the same process does not linger.
void LiveWorkspaceWindowEnvironment::recordUnread(pid_t pid, const std::set<std::uint32_t>& candidates,
                                                  const std::set<std::uint32_t>& reached) {
  std::int64_t unread = 0;
  for (std::uint32_t id : candidates)
    if (!reached.count(id)) ++unread;
  if (unread > 0) unreadOtherDesktopWindows_[pid] = unread;
  else unreadOtherDesktopWindows_.erase(pid);
}

std::vector<WindowRef> LiveWorkspaceWindowEnvironment::otherDesktopWindows(pid_t pid, const std::vector<WindowRef>& listed) {
  WorkspaceSpacesService* service = WorkspaceSpaces::service();
  if (!service || WindowControlBackend::isSystemEvents() || !layout()) return {};
  std::set<std::uint32_t> listedIDs;
  if (const auto& lookup = Window::windowIDLookup()) {
    for (const WindowRef& window : listed)
      if (window && window->element())
        if (auto id = lookup(*window->element()); id && *id != 0) listedIDs.insert(*id);
  }
  // Two sets with different purposes: candidates are what the unread count is based on, request is
  // what the service is asked for. Say 11 and 12 are on other desktops, 13 is full screen and 12
  // is known as unreachable. Then candidates are 11 and 12, request is 11 and 13, and if only 13
  // is reached the unread count is 2.
  std::set<std::uint32_t> candidates;
  for (std::uint32_t id : otherDesktopWindowIDs(pid, false))
    if (!listedIDs.count(id)) candidates.insert(id);
  std::set<std::uint32_t> request;
  const std::set<std::uint32_t>& unreachable = lookup_.unreachable[pid];
  for (std::uint32_t id : otherDesktopWindowIDs(pid, true))
    if (!listedIDs.count(id) && !unreachable.count(id)) request.insert(id);
  // The subscript above creates an entry for a process that had none; this removes it again. It
  // also ends the reference taken there, so `unreachable` must not be used below.
  if (lookup_.unreachable[pid].empty()) lookup_.unreachable.erase(pid);
  if (request.empty()) {
    recordUnread(pid, candidates, {});
    return {};
  }
  // The budget is shared by the processes read through this environment. Skipped windows count as
  // unread but are not marked unreachable, since nobody asked for them.
  if (lookup_.remainingBudget <= 0) {
    Logger::info("[WorkspaceSpaces] lookup budget (150 ms) used up; pid " + std::to_string(pid) + ": " +
                 std::to_string(request.size()) + " windows on other desktops skipped");
    recordUnread(pid, candidates, {});
    return {};
  }
  const double start = uptimeSeconds();
  std::map<std::uint32_t, platform::AXElement> reached = service->accessibilityWindows(pid, request, lookup_.remainingBudget);
  // The time really taken is deducted, which may exceed what was left: 0.09 s minus a call of 0.10
  // s gives -0.01, hence the test for zero or less above.
  lookup_.remainingBudget -= uptimeSeconds() - start;
  std::set<std::uint32_t> missed;
  std::set<std::uint32_t> reachedIDs;
  for (const auto& [id, element] : reached) reachedIDs.insert(id);
  for (std::uint32_t id : request)
    if (!reachedIDs.count(id)) missed.insert(id);
  if (!missed.empty()) lookup_.unreachable[pid].insert(missed.begin(), missed.end());
  setUnreachableOtherDesktopWindows(lookup_.unreachable);
  if (!missed.empty())
    Logger::info("[WorkspaceSpaces] pid " + std::to_string(pid) + ": " + std::to_string(reachedIDs.size()) + " of " +
                 std::to_string(request.size()) + " windows on other desktops reachable");
  std::vector<WindowRef> windows;
  for (const auto& [id, element] : reached) windows.push_back(Window::make(AXUIElement(element)));  // sorted by id
  recordUnread(pid, candidates, reachedIDs);
  return windows;
}

// ---- The inventory --------------------------------------------------------------------------------------

WorkspaceWindowInventory LiveWorkspaceWindowEnvironment::inventory(const WorkspaceWindowReadResult& read,
                                                                   const std::vector<WorkspaceRunningApp>& runningApps,
                                                                   const std::vector<WorkspaceRunningApp>& readApps,
                                                                   bool currentDesktopOnly) {
  WorkspaceSnapshotInput input;
  // Without desktops the input has no layout, and the snapshots then carry no space.
  const bool withDesktops = !WindowControlBackend::isSystemEvents() && layout().has_value();
  if (withDesktops) {
    input.layout = layout();
    // Windows left out here get no space in makeWindowSnapshots, even if the layout is known.
    for (std::uint32_t windowID : WorkspaceMovedWindows::windowIDs(read.factsByPID)) input.spacesByWindowID[windowID] = spaceIDs(windowID);
  }
  input.runningApps = runningApps;
  input.factsByPID = read.factsByPID;
  input.onScreenWindows = read.onScreenWindows;
  input.screens = WorkspaceScreenSnapshot::currentScreens();
  const ActionRegistry* registry = ActionRegistry::current();
  input.placementLayouts = registry ? WorkspacePlacementLayouts::from(*registry) : WorkspacePlacementLayouts::empty();
  WorkspaceWindowInventory inventory = makeWindowSnapshots(input);
  inventory.timedOutPIDs = read.timedOutPIDs;
  inventory.windowReadRefusal = read.refusal;
  // The trimming comes first, then processes are added whose windows elsewhere appear in the
  // window server's list but not among the facts. Both ways feed pidsWithOtherDesktopWindows.
  if (currentDesktopOnly) {
    inventory = assembleInventory(std::move(inventory));
    if (withDesktops)
      for (const WorkspaceRunningApp& app : readApps)
        if (hasOtherDesktopWindows(app.pid)) inventory.pidsWithOtherDesktopWindows.insert(app.pid);
  } else {
    // These counts come from the reads, so windows must have been read with other desktops
    // included before this step.
    inventory.unreadOtherDesktopWindowCounts = unreadOtherDesktopWindows_;
  }
  return inventory;
}

// Works on its input alone, without asking the system. Processes with no entry in factsByPID are
// skipped, and the windows follow the order of runningApps.
WorkspaceWindowInventory LiveWorkspaceWindowEnvironment::makeWindowSnapshots(const WorkspaceSnapshotInput& input) {
  // The position in the on-screen list becomes the zIndex. For a duplicate id emplace keeps the
  // first position.
  std::map<std::uint32_t, std::int64_t> onScreenIndex;
  for (std::size_t i = 0; i < input.onScreenWindows.size(); ++i)
    onScreenIndex.emplace(input.onScreenWindows[i].windowID, static_cast<std::int64_t>(i));
  // Ids already assigned, so that two windows with similar frames cannot be matched by frame to
  // the same on-screen entry.
  std::set<std::uint32_t> claimed;
  WorkspaceWindowInventory inventory;
  for (const WorkspaceRunningApp& app : input.runningApps) {
    auto found = input.factsByPID.find(app.pid);
    if (found == input.factsByPID.end()) continue;
    for (const WorkspaceAXWindowFacts& facts : found->second) {
      if (facts.role != "AXWindow") continue;
      std::optional<std::string> title = facts.title && !facts.title->empty() ? facts.title : std::nullopt;
      // Windows that cannot be placed are still reported, with application and title, but get no
      // snapshot.
      if (!facts.isPlaceableWindow()) {
        inventory.nonStandardWindows.emplace_back(app, title);
        continue;
      }
      std::optional<std::uint32_t> windowID;
      std::optional<std::int64_t> zIndex;
      if (facts.windowID) {
        windowID = facts.windowID;
        if (auto it = onScreenIndex.find(*facts.windowID); it != onScreenIndex.end()) zIndex = it->second;
      } else if (!facts.isMinimized && facts.allowsFrameIdentityFallback && !input.onScreenWindows.empty()) {
        // With no id, the window is matched to the closest unclaimed on-screen window of the same
        // process. The distance is the sum of the differences in x, y, width and height.
        std::optional<std::size_t> best;
        double bestDistance = 0;
        for (std::size_t i = 0; i < input.onScreenWindows.size(); ++i) {
          const WorkspaceOnScreenWindow& candidate = input.onScreenWindows[i];
          if (candidate.pid != app.pid || claimed.count(candidate.windowID)) continue;
          const double d = std::abs(candidate.frame.minX() - facts.frame.minX()) +
                           std::abs(candidate.frame.minY() - facts.frame.minY()) +
                           std::abs(candidate.frame.width() - facts.frame.width()) +
                           std::abs(candidate.frame.height() - facts.frame.height());
          // A sum of exactly 20 still matches: 4 points in x and 10 in height give 14 and pass, 15
          // and 6 give 21 and fail. On a tie the earlier entry in the list wins.
          if (d > 20) continue;
          if (!best || d < bestDistance) {
            best = i;
            bestDistance = d;
          }
        }
        if (best) {
          windowID = input.onScreenWindows[*best].windowID;
          zIndex = static_cast<std::int64_t>(*best);
        }
      }
      if (windowID) claimed.insert(*windowID);
      std::optional<WorkspaceWindowSpace> space;
      if (windowID && input.layout) {
        auto spaces = input.spacesByWindowID.find(*windowID);
        if (spaces != input.spacesByWindowID.end() && spaces->second.size() == 1)
          space = input.layout->windowSpace(spaces->second.front());
      }
      // A minimised window has no place in the stacking order, even if its id was found on screen.
      if (facts.isMinimized) zIndex = std::nullopt;
      WorkspaceWindowSnapshot snapshot;
      snapshot.snapshotID = facts.snapshotID;
      snapshot.bundleID = app.bundleID;
      snapshot.appName = app.name;
      snapshot.pid = app.pid;
      snapshot.windowID = windowID;
      snapshot.title = title;
      snapshot.frame = facts.frame;
      snapshot.zIndex = zIndex;
      snapshot.isMinimized = facts.isMinimized;
      // A window on a space without a desktop counts as full screen even when its own facts do not
      // say so.
      snapshot.isFullScreen = facts.isFullScreen || (space && !space->desktop);
      snapshot.isResizable = facts.isResizable;
      snapshot.isMovable = facts.isMovable;
      snapshot.isAppHidden = app.isHidden;
      snapshot.space = space;
      inventory.windows.push_back(std::move(snapshot));
    }
  }
  inventory.runningApps = input.runningApps;
  inventory.screens = input.screens;
  inventory.spaces = input.layout;
  inventory.placementLayouts = input.placementLayouts;
  return inventory;
}

// Reduces an inventory to the current desktop. It takes the inventory by value and moves the kept
// windows out of it.
WorkspaceWindowInventory LiveWorkspaceWindowEnvironment::assembleInventory(WorkspaceWindowInventory inventory) {
  std::vector<WorkspaceWindowSnapshot> kept;
  for (WorkspaceWindowSnapshot& window : inventory.windows) {
    // A window whose space is unknown is kept, so without desktop data nothing is dropped.
    if (!window.space || window.space->isCurrent) {
      kept.push_back(std::move(window));
      continue;
    }
    // A full-screen window elsewhere is dropped without marking its process, in line with
    // hasOtherDesktopWindows, which ignores full-screen spaces too.
    if (!window.isFullScreen) inventory.pidsWithOtherDesktopWindows.insert(window.pid);
  }
  inventory.windows = std::move(kept);
  inventory.spaces = std::nullopt;
  inventory.unreadOtherDesktopWindowCounts.clear();
  return inventory;
}

}  // namespace quillmere
