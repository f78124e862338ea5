// WorkspaceWindowEnvironment: reads one process's windows at a time, numbers them with snapshot ids and
// keeps the live window (Accessibility) or the window helper's facts (System Events) behind each id, so
// that a later write can find the window again; reaches windows on other desktops within a small time
// budget; caches the desktop data of one run; and turns a read of many applications into one
// WorkspaceWindowInventory. An environment lives for one apply run or one read sequence; make a new one
// for the next.
//
//   auto env = std::make_shared<LiveWorkspaceWindowEnvironment>();
//   WorkspaceAppRead read = co_await env->readWindows(pid, true);
//   WorkspaceWindowInventory inventory = env->inventory(readResult, apps, apps, true);
//   WindowRef live = env->window(inventory.windows[0].snapshotID);
//
// Windows that the desktop service could not reach are remembered process-wide
// (unreachableOtherDesktopWindows) and not asked for again. Main thread.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/backends/WindowHelperWindowList.h"
#include "kit/windows/Window.h"
#include "kit/workspaces/WorkspaceAXWindowFacts.h"
#include "kit/workspaces/WorkspacePlacementLayouts.h"
#include "kit/workspaces/WorkspaceSpacesLayout.h"
#include "kit/workspaces/WorkspaceWindowInventory.h"
#include "platform/runloop/Task.h"

namespace quillmere {

using WorkspaceWindowIDsByPID = std::map<pid_t, std::set<std::uint32_t>>;

// What is left of an environment's other-desktop lookup: seconds of budget and the windows it could not
// reach.
struct WorkspaceOtherDesktopLookup {
  static constexpr double budget = 0.15;
  double remainingBudget{budget};
  WorkspaceWindowIDsByPID unreachable;
  friend bool operator==(const WorkspaceOtherDesktopLookup&, const WorkspaceOtherDesktopLookup&) = default;
};

// The process-wide windows on other desktops that the desktop service could not reach: every new
// environment starts from it, every lookup that ran writes the environment's map back, and a process
// that quit is forgotten (its number may come back for another process).
const WorkspaceWindowIDsByPID& unreachableOtherDesktopWindows();
void setUnreachableOtherDesktopWindows(WorkspaceWindowIDsByPID map);
void removeUnreachableOtherDesktopWindows(pid_t pid);

// The system's own applications that an inventory never lists.
const std::set<std::string>& workspaceSystemBundleIdentifiers();

// The inputs of makeWindowSnapshots.
struct WorkspaceSnapshotInput {
  std::vector<WorkspaceRunningApp> runningApps;
  std::map<pid_t, std::vector<WorkspaceAXWindowFacts>> factsByPID;
  std::vector<WorkspaceOnScreenWindow> onScreenWindows;
  std::vector<WorkspaceScreenSnapshot> screens;
  WorkspacePlacementLayouts placementLayouts;
  std::optional<WorkspaceSpacesLayout> layout;
  std::map<std::uint32_t, std::vector<std::uint64_t>> spacesByWindowID;
};

class WorkspaceWindowEnvironment {
 public:
  virtual ~WorkspaceWindowEnvironment() = default;

  // One process's windows, with new snapshot ids. The System Events flavour reads through the window
  // helper and ignores `includeOtherDesktops`.
  virtual platform::Task<WorkspaceAppRead> readWindows(pid_t pid, bool includeOtherDesktops) = 0;
  // The windows of the snapshot's process read again: the facts of the same window (by window id, else
  // by snapshot id), or none. Never throws.
  virtual platform::Task<std::optional<WorkspaceAXWindowFacts>> rereadWindows(WorkspaceWindowSnapshot snapshot) = 0;
  // The inventory of a read of many applications: `runningApps` are all applications given to the
  // builder, `readApps` those that were read. `currentDesktopOnly` keeps only windows of the displays'
  // current desktops and notes the processes with windows elsewhere.
  virtual WorkspaceWindowInventory inventory(const WorkspaceWindowReadResult& read,
                                             const std::vector<WorkspaceRunningApp>& runningApps,
                                             const std::vector<WorkspaceRunningApp>& readApps,
                                             bool currentDesktopOnly) = 0;
  // The live window or helper facts this environment handed out under `snapshotID`; none for others.
  virtual WindowRef window(std::int64_t snapshotID) const = 0;
  virtual std::optional<WindowHelperWindowFacts> helperWindowFacts(std::int64_t snapshotID) const = 0;
  virtual std::vector<WorkspaceOnScreenWindow> onScreenWindows() = 0;
  // Whether the process has windows on another ordinary desktop (never in the System Events flavour).
  virtual bool hasOtherDesktopWindows(pid_t pid) = 0;
  virtual std::set<std::uint32_t> otherDesktopWindowIDs(pid_t pid, bool includeFullScreenSpaces) = 0;
};

class LiveWorkspaceWindowEnvironment final : public WorkspaceWindowEnvironment {
 public:
  LiveWorkspaceWindowEnvironment();

  platform::Task<WorkspaceAppRead> readWindows(pid_t pid, bool includeOtherDesktops) override;
  platform::Task<std::optional<WorkspaceAXWindowFacts>> rereadWindows(WorkspaceWindowSnapshot snapshot) override;
  WorkspaceWindowInventory inventory(const WorkspaceWindowReadResult& read,
                                     const std::vector<WorkspaceRunningApp>& runningApps,
                                     const std::vector<WorkspaceRunningApp>& readApps,
                                     bool currentDesktopOnly) override;
  WindowRef window(std::int64_t snapshotID) const override;
  std::optional<WindowHelperWindowFacts> helperWindowFacts(std::int64_t snapshotID) const override;
  std::vector<WorkspaceOnScreenWindow> onScreenWindows() override;
  bool hasOtherDesktopWindows(pid_t pid) override;
  std::set<std::uint32_t> otherDesktopWindowIDs(pid_t pid, bool includeFullScreenSpaces) override;

  // The live windows of the process on other desktops that the desktop service reaches, beyond the
  // `listed` ones, within what is left of the budget.
  std::vector<WindowRef> otherDesktopWindows(pid_t pid, const std::vector<WindowRef>& listed);
  // One window's facts through Accessibility under a new snapshot id; fails with the Accessibility error.
  platform::Expected<WorkspaceAXWindowFacts, AXError> windowFacts(const WindowRef& window);

  // The two halves of the inventory builder.
  static WorkspaceWindowInventory makeWindowSnapshots(const WorkspaceSnapshotInput& input);
  static WorkspaceWindowInventory assembleInventory(WorkspaceWindowInventory inventory);

  const WorkspaceOtherDesktopLookup& lookup() const { return lookup_; }
  const std::map<pid_t, std::int64_t>& unreadOtherDesktopWindows() const { return unreadOtherDesktopWindows_; }

 private:
  platform::Task<WorkspaceAppRead> readHelperWindows(pid_t pid);
  WorkspaceAppRead readAccessibilityWindows(pid_t pid, bool includeOtherDesktops);
  const std::optional<WorkspaceSpacesLayout>& layout();
  const std::vector<std::uint64_t>& spaceIDs(std::uint32_t windowID);
  std::vector<std::uint32_t> layerZeroWindowIDs(pid_t pid);
  void recordUnread(pid_t pid, const std::set<std::uint32_t>& candidates, const std::set<std::uint32_t>& reached);

  std::map<std::int64_t, WindowRef> windowsBySnapshotID_;
  std::map<std::int64_t, WindowHelperWindowFacts> helperWindowsBySnapshotID_;
  std::int64_t nextSnapshotID_{0};
  std::optional<std::optional<WorkspaceSpacesLayout>> cachedLayout_;
  std::map<std::uint32_t, std::vector<std::uint64_t>> cachedSpaceIDs_;
  std::optional<std::map<pid_t, std::vector<std::uint32_t>>> cachedLayerZeroWindowIDs_;
  WorkspaceOtherDesktopLookup lookup_;
  std::map<pid_t, std::int64_t> unreadOtherDesktopWindows_;
};

}  // namespace quillmere
