/*
 * Keeps a cached list of windows per running application and carries out the action chosen for one
 * of them. A refresh goes through the applications one at a time, takes the catalog's listing,
 * adds windows that only the window server reports, and ends in a snapshot that flattens the cache
 * in the order of the running applications. Windows found through the window server are remembered
 * with their accessibility element, and later look-ups and actions go to that record first and to
 * the catalog otherwise. Calls to the system go through a table of replaceable operations. Until a
 * refresh has listed an application, a snapshot has no items for it.
 */
#include "kit/switcher/SwitcherWindowSource.h"

#include <unistd.h>

#include <algorithm>

#include "kit/overlays/OverlayServices.h"
#include "kit/windows/WindowActivator.h"
#include "platform/Platform.h"
#include "platform/ax/Accessibility.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/appkit/Workspace.h"
#include "platform/cg/WindowList.h"
#include "platform/cg/WindowServer.h"
#include "platform/runloop/MainLoop.h"

namespace quillmere {

namespace {

constexpr double kOtherDesktopBudget = 0.1;
constexpr double kMinimumOtherDesktopWidth = 100;
constexpr double kMinimumOtherDesktopHeight = 50;
// Handed to the accessibility client as the element's messaging timeout, so that an application
// that doesn't answer holds up the call only briefly.
constexpr float kUnminimizeTimeout = 0.25f;

// A listing step's guard: one turn for the rest of the program, then whether the read is still within
// its budget. Free, so that it owns what it reads.
platform::Task<bool> withinBudget(std::function<double()> clock, double start) {
  // The yield comes before the clock is read, so time the rest of the program takes in that turn
  // counts against the budget too.
  co_await platform::yieldNow();
  const double elapsed = clock() - start;
  // Exactly the budget still passes, which matches refresh: it marks an application as slow only
  // when the read took longer than that.
  co_return elapsed <= SwitcherWindowSource::readBudget;
}

pid_t ownProcess() {
  if (platform::Platform::installed()) {
    if (auto* own = platform::Platform::current().ownApplication) return own->processIdentifier();
  }
  return ::getpid();
}

}  // namespace

// The full set for real use. Unlike the constructor's fallbacks, it can also activate, unminimize
// and unhide.
LiveSwitcherWindowSource::Operations LiveSwitcherWindowSource::Operations::live() {
  Operations o;
  o.catalog = std::make_shared<LiveDockWindowCatalog>();
  o.access = std::make_shared<LiveDockWindowAccess>();
  o.runningApps = [] { return liveRunningApps(); };
  o.spaces = [] { return WorkspaceSpaces::service(); };
  o.clock = [] { return OverlayPlatform::uptime(); };
  o.activate = [](const WindowRef& window) {
    if (window) WindowActivator::shared().activate(*window, true);
  };
  o.serverWindowList = [] { return liveServerWindowList(); };
  o.unminimize = [](const AXUIElement& element) {
    auto* ax = platform::Platform::current().accessibility;
    if (!ax || element.element().isNull()) return;
    ax->setMessagingTimeout(element.element(), kUnminimizeTimeout);
    (void)ax->setAttribute(element.element(), "AXMinimized", platform::AXValue(false));
  };
  o.unhide = [](std::int32_t pid) {
    if (auto app = platform::Platform::current().workspace->runningApplication(pid)) app->unhide();
  };
  return o;
}

// Fills in only what the caller left empty. Missing reads fall back to the live system, but a
// missing activate, unminimize or unhide becomes a no-op, so a partly filled table never reaches
// the system through those three.
LiveSwitcherWindowSource::LiveSwitcherWindowSource(Operations operations) : ops_(std::move(operations)) {
  Operations defaults;
  if (!ops_.catalog) ops_.catalog = std::make_shared<LiveDockWindowCatalog>();
  if (!ops_.access) ops_.access = std::make_shared<LiveDockWindowAccess>();
  if (!ops_.runningApps) ops_.runningApps = [] { return liveRunningApps(); };
  if (!ops_.spaces) ops_.spaces = [] { return WorkspaceSpaces::service(); };
  if (!ops_.clock) ops_.clock = [] { return OverlayPlatform::uptime(); };
  if (!ops_.activate) ops_.activate = [](const WindowRef&) {};
  if (!ops_.serverWindowList) ops_.serverWindowList = [] { return liveServerWindowList(); };
  if (!ops_.unminimize) ops_.unminimize = [](const AXUIElement&) {};
  if (!ops_.unhide) ops_.unhide = [](std::int32_t) {};
}

std::vector<SwitcherRunningApp> LiveSwitcherWindowSource::liveRunningApps() {
  std::vector<SwitcherRunningApp> apps;
  if (!platform::Platform::installed() || !platform::Platform::current().workspace) return apps;
  const pid_t own = ownProcess();
  for (const auto& app : platform::Platform::current().workspace->runningApplications()) {
    // Only regular applications count, which leaves out menu bar agents and background processes.
    if (!app || app->isTerminated() || app->activationPolicy() != platform::ActivationPolicy::regular) continue;
    if (app->processIdentifier() == own) continue;
    apps.push_back(SwitcherRunningApp{app->processIdentifier(), app->bundleIdentifier(),
                                      app->localizedName().value_or(""), app->isHidden()});
  }
  return apps;
}

std::vector<SwitcherServerWindow> LiveSwitcherWindowSource::liveServerWindowList() {
  std::vector<SwitcherServerWindow> out;
  if (!platform::Platform::installed() || !platform::Platform::current().windowServer) return out;
  auto list = platform::Platform::current().windowServer->sharedWindowList(platform::WindowListOption::excludeDesktopElements,
                                                                           platform::kNullWindowID);
  if (!list) return out;
  // The keys made once: a key too long to sit in a string's own room would be allocated at each look-up,
  // four for each of a few hundred entries at every read.
  static const std::string numberKey = platform::WindowKey::number, ownerKey = platform::WindowKey::ownerPID,
                           layerKey = platform::WindowKey::layer, onscreenKey = platform::WindowKey::isOnscreen;
  out.reserve(list->size());
  for (const auto& entry : *list) {
    auto integer = [&](const std::string& key) -> std::optional<std::int64_t> {
      auto it = entry.find(key);
      return it == entry.end() ? std::nullopt : it->second.integer();
    };
    auto number = integer(numberKey);
    auto owner = integer(ownerKey);
    // An entry without a number or an owner can't be matched to an application's window, so it is
    // dropped; a missing layer is read as 0, the layer of ordinary windows.
    if (!number || !owner) continue;
    SwitcherServerWindow w;
    w.windowID = static_cast<std::uint32_t>(*number);
    w.pid = static_cast<std::int32_t>(*owner);
    w.layer = static_cast<int>(integer(layerKey).value_or(0));
    if (auto it = entry.find(onscreenKey); it != entry.end())
      w.isOnScreen = it->second.boolean().value_or(false);
    out.push_back(w);
  }
  return out;
}

SwitcherWindowSnapshot LiveSwitcherWindowSource::snapshot() {
  SwitcherWindowSnapshot s;
  s.apps = ops_.runningApps();
  for (const auto& app : s.apps) {
    auto it = itemsByPID_.find(app.pid);
    // An application with no cached listing stays out of readPIDs, while one listed with no
    // windows is put in. This lets the reader tell "not read yet" from "has none".
    if (it == itemsByPID_.end()) continue;
    s.items.insert(s.items.end(), it->second.begin(), it->second.end());
    s.readPIDs.insert(app.pid);
  }
  return s;
}

platform::Task<SwitcherWindowSnapshot> LiveSwitcherWindowSource::refresh(std::optional<std::vector<std::int32_t>> pids,
                                                                         std::shared_ptr<SwitcherOpeningReads> opening) {
  std::vector<std::int32_t> running;
  for (const auto& app : ops_.runningApps()) running.push_back(app.pid);
  const std::set<std::int32_t> runningSet(running.begin(), running.end());
  // Applications that have quit leave the cache first, even if the caller asked for only a few
  // pids.
  std::erase_if(itemsByPID_, [&](const auto& entry) { return !runningSet.contains(entry.first); });

  WorkspaceSpacesService* spaces = ops_.spaces();
  std::vector<SwitcherServerWindow> serverWindows;
  // Within one opening the window server is asked once and later refreshes reuse that list.
  // Without a spaces service the list isn't fetched, as only otherSpaceItems needs it.
  if (spaces && opening && opening->serverWindows) {
    serverWindows = *opening->serverWindows;
  } else if (spaces) {
    serverWindows = ops_.serverWindowList();
    if (opening) opening->serverWindows = serverWindows;
  }

  std::vector<std::int32_t> toRead;
  if (!pids) {
    toRead = running;
  } else {
    // Keeps the caller's order and drops repeats and applications that aren't running: with 7 and
    // 9 running, a request for 9, 3, 9 reads just 9.
    for (std::int32_t pid : *pids) {
      if (runningSet.contains(pid) && std::find(toRead.begin(), toRead.end(), pid) == toRead.end()) toRead.push_back(pid);
    }
  }

  for (std::int32_t pid : toRead) {
    const bool cancelled = co_await platform::isCancelled();
    // Stops reading but still returns a snapshot, so what was read before the cancellation is
    // kept.
    if (cancelled) break;
    if (opening && opening->readPIDs.contains(pid)) continue;
    // An application that overran its budget is passed over until its time is up, so it can't slow
    // every refresh. Its earlier items stay in the cache meanwhile.
    if (auto skip = unresponsive_.skippedUntil.find(pid); skip != unresponsive_.skippedUntil.end()) {
      if (ops_.clock() < skip->second) continue;
    }
    const double start = ops_.clock();
    auto clock = ops_.clock;
    // Named first: g++ 12 destroys a capturing lambda written inside a co_await expression twice.
    DockWindowCatalog::ShouldContinue stillWithinBudget = [clock, start]() { return withinBudget(clock, start); };
    DockWindowListingResult listing = co_await ops_.catalog->windows(pid, std::move(stillWithinBudget));
    // Slowness is judged apart from the result: a listing that came late is still used below, and
    // only the next reads are put off.
    if (ops_.clock() - start > readBudget) {
      unresponsive_.skippedUntil[pid] = ops_.clock() + skipDuration;
    } else {
      unresponsive_.skippedUntil.erase(pid);
    }
    // Without a listing the application's previous items stay, and it isn't marked as read, so a
    // later refresh in the same opening may try again.
    if (listing) {
      std::vector<SwitcherItem> items;
      std::set<std::uint32_t> listed;
      for (const auto& window : listing->windows) {
        items.push_back(SwitcherItem{pid, window, false, false});
        if (window.windowID) listed.insert(*window.windowID);
      }
      // The old records go before the new ones are added, or windows that have since closed would
      // still be found by window and perform.
      std::erase_if(otherSpaceWindows_, [pid](const auto& entry) { return entry.first.pid == pid; });
      if (spaces) {
        for (auto& [item, other] : otherSpaceItems(pid, *spaces, serverWindows, listed)) {
          // The id must be taken before the item is moved on the next line.
          otherSpaceWindows_[item.id()] = other;
          items.push_back(std::move(item));
        }
      }
      itemsByPID_[pid] = std::move(items);
      if (opening) opening->readPIDs.insert(pid);
    }
    co_await platform::yieldNow();
  }
  std::set<pid_t> keeping(running.begin(), running.end());
  ops_.catalog->prune(keeping);
  co_return snapshot();
}

// Finds windows the catalog didn't list. Candidates are the application's off-screen windows on
// layer 0 that belong to some space; their accessibility elements are then fetched in one call and
// checked. With off-screen windows 41 and 42 and 41 already listed, only 42 goes on.
std::vector<std::pair<SwitcherItem, LiveSwitcherWindowSource::OtherSpaceWindow>> LiveSwitcherWindowSource::otherSpaceItems(
    std::int32_t pid, WorkspaceSpacesService& spaces, const std::vector<SwitcherServerWindow>& serverWindows,
    const std::set<std::uint32_t>& listed) {
  std::vector<std::pair<SwitcherItem, OtherSpaceWindow>> out;
  std::vector<std::uint32_t> candidates;
  for (const auto& w : serverWindows) {
    if (w.pid != pid || w.layer != 0 || w.isOnScreen || listed.contains(w.windowID)) continue;
    if (std::find(candidates.begin(), candidates.end(), w.windowID) != candidates.end()) continue;
    if (spaces.spaceIDs(w.windowID).empty()) continue;
    candidates.push_back(w.windowID);
  }
  if (candidates.empty()) return out;
  auto elements = spaces.accessibilityWindows(pid, std::set<std::uint32_t>(candidates.begin(), candidates.end()),
                                              kOtherDesktopBudget);
  const bool hidden = isHiddenNow(pid);
  for (std::uint32_t number : candidates) {
    auto found = elements.find(number);
    // No element came back for this window, so there would be nothing to act on and it is left
    // out.
    if (found == elements.end()) continue;
    AXUIElement element(found->second);
    DockWindowAttributes a = ops_.access->attributes(element);
    if (a.role != "AXWindow" || !a.subrole || !listedWindowSubroles().contains(*a.subrole)) continue;
    // The limits are inclusive: 100 by 50 is kept, 99 by 50 is dropped, and so is a window whose
    // size can't be read.
    if (!a.size || a.size->width < kMinimumOtherDesktopWidth || a.size->height < kMinimumOtherDesktopHeight) continue;
    DockPreviewWindow window;
    window.id = number;
    window.windowID = number;
    window.title = a.title.value_or("");
    window.size = *a.size;
    window.isMinimized = a.isMinimized;
    window.isAppHidden = hidden;
    out.emplace_back(SwitcherItem{pid, window, true, false}, OtherSpaceWindow{ops_.access->makeWindow(element), element});
  }
  return out;
}

bool LiveSwitcherWindowSource::isHiddenNow(std::int32_t pid) {
  for (const auto& app : ops_.runningApps()) {
    if (app.pid == pid) return app.isHidden;
  }
  return false;
}

WindowRef LiveSwitcherWindowSource::window(const SwitcherItem& item) {
  if (auto it = otherSpaceWindows_.find(item.id()); it != otherSpaceWindows_.end()) return it->second.window;
  return ops_.catalog->window(item.window, item.pid);
}

// An item without a window number can only be judged by its application still running. With a
// number, a fresh window server list decides, and off-screen windows count as alive.
bool LiveSwitcherWindowSource::isAlive(const SwitcherItem& item) {
  if (!item.window.windowID) {
    for (const auto& app : ops_.runningApps()) {
      if (app.pid == item.pid) return true;
    }
    return false;
  }
  for (const auto& w : ops_.serverWindowList()) {
    if (w.windowID == *item.window.windowID) return true;
  }
  return false;
}

void LiveSwitcherWindowSource::bringBack(const SwitcherItem& item, const AXUIElement& element) {
  if (item.window.isMinimized) ops_.unminimize(element);
  if (item.window.isAppHidden) {
    // The item's flag dates from the listing; the other branch catches an application hidden since
    // then.
    ops_.unhide(item.pid);
  } else if (isHiddenNow(item.pid)) {
    ops_.unhide(item.pid);
  }
}

platform::Task<WindowWriteResult> LiveSwitcherWindowSource::perform(std::optional<DockPreviewCardAction> action,
                                                                    SwitcherItem item, ShouldExecute shouldExecute) {
  // Only an item marked as on another space and still on record is handled here; the catalog takes
  // the rest, along with the shouldExecute check.
  auto found = item.isOnOtherSpace ? otherSpaceWindows_.find(item.id()) : otherSpaceWindows_.end();
  if (found == otherSpaceWindows_.end()) {
    WindowWriteResult result = co_await ops_.catalog->perform(action, item.window, item.pid, std::move(shouldExecute));
    co_return result;
  }
  const bool cancelled = co_await platform::isCancelled();
  // An empty shouldExecute means go ahead, and it isn't asked once the task is cancelled.
  if (cancelled || (shouldExecute && !shouldExecute())) co_return WindowWriteResult::superseded;
  // A copy: the actions below may run a refresh that replaces the entry.
  OtherSpaceWindow other = found->second;
  // No action means only bringing the window back, without activating it.
  if (!action) {
    bringBack(item, other.element);
    co_return WindowWriteResult::success;
  }
  switch (*action) {
    case DockPreviewCardAction::close:
      co_return other.window && other.window->close() ? WindowWriteResult::success : WindowWriteResult::failed;
    case DockPreviewCardAction::minimize:
      co_return other.window && other.window->minimize() ? WindowWriteResult::success : WindowWriteResult::failed;
    case DockPreviewCardAction::select:
      // The window is unminimized and its application unhidden first, then the spaces service is
      // asked to activate it by number, and the general activation comes last. Success here means
      // the steps were requested, not that the window came forward.
      bringBack(item, other.element);
      if (item.window.windowID) {
        if (auto* spaces = ops_.spaces()) spaces->activateWindow(*item.window.windowID, item.pid);
      }
      ops_.activate(other.window);
      co_return WindowWriteResult::success;
    case DockPreviewCardAction::fullScreen:
      bringBack(item, other.element);
      co_return other.window && other.window->toggleFullscreen() ? WindowWriteResult::success : WindowWriteResult::failed;
  }
  co_return WindowWriteResult::failed;
}

}  // namespace quillmere
