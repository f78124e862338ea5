// The values of one read of the live windows: the running applications, the connected screens, the
// standard windows with their state and desktop, what could not be read, and the placement layouts the
// planner may match. Geometry in global top-left coordinates, y growing downward. Values.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/backends/WindowWriteResult.h"
#include "kit/vocabulary/DisplayTopology.h"
#include "kit/workspaces/WorkspacePlacementLayouts.h"
#include "kit/workspaces/WorkspaceSpacesLayout.h"
#include "platform/appkit/Screens.h"
#include "platform/foundation/Geometry.h"

namespace quillmere {

struct WorkspaceRunningApp {
  pid_t pid{0};
  std::string bundleID;
  std::optional<std::string> name;
  bool isHidden{false};

  // The regular applications running now, in the system's order, without this program, applications
  // without a bundle identifier and the system's own (workspaceSystemBundleIdentifiers). Main thread.
  static std::vector<WorkspaceRunningApp> currentApps();
  friend bool operator==(const WorkspaceRunningApp&, const WorkspaceRunningApp&) = default;
};

struct WorkspaceScreenSnapshot {
  std::optional<std::string> uuid;
  std::optional<std::string> name;
  platform::Rect frame;
  platform::Rect visibleFrame;
  bool isPrimary{false};

  // The connected screens now, primary first. Main thread.
  static std::vector<WorkspaceScreenSnapshot> currentScreens();
  // The connected screen with this frame exactly, the one with this uuid first; none when none has it.
  std::optional<platform::Screen> matchingScreen() const;
  friend bool operator==(const WorkspaceScreenSnapshot&, const WorkspaceScreenSnapshot&) = default;
};

// The display's UUID as a string; none for an unknown display or one without a UUID.
std::optional<std::string> displayUUIDString(std::uint32_t displayID);

// The topology of these screens: one display per screen, in screen order, copying frame, primary mark, uuid,
// name and visible frame.
DisplayTopology displayTopologyOf(const std::vector<WorkspaceScreenSnapshot>& screens);

struct WorkspaceWindowSnapshot {
  std::int64_t snapshotID{0};  // unique within one inventory
  std::string bundleID;
  std::optional<std::string> appName;
  pid_t pid{0};
  std::optional<std::uint32_t> windowID;
  std::optional<std::string> title;
  platform::Rect frame;
  std::optional<std::int64_t> zIndex;  // smaller is nearer the front; none when minimized or off the list
  bool isMinimized{false};
  bool isFullScreen{false};
  bool isResizable{true};
  bool isMovable{true};
  bool isAppHidden{false};
  std::optional<WorkspaceWindowSpace> space;
  friend bool operator==(const WorkspaceWindowSnapshot&, const WorkspaceWindowSnapshot&) = default;
};

struct WorkspaceWindowInventory {
  std::vector<WorkspaceRunningApp> runningApps;
  std::vector<WorkspaceWindowSnapshot> windows;
  std::vector<std::pair<WorkspaceRunningApp, std::optional<std::string>>> nonStandardWindows;
  std::vector<WorkspaceScreenSnapshot> screens;
  std::optional<WorkspaceSpacesLayout> spaces;
  std::set<pid_t> pidsWithOtherDesktopWindows;
  std::map<pid_t, std::int64_t> unreadOtherDesktopWindowCounts;
  std::set<pid_t> timedOutPIDs;
  WindowWriteResult windowReadRefusal{WindowWriteResult::success};
  WorkspacePlacementLayouts placementLayouts;

  // The windows neither minimized nor of a hidden application, in inventory order.
  std::vector<WorkspaceWindowSnapshot> visibleWindows() const;
  // The visible window with the smallest zIndex (the earlier on a tie); none when none has one.
  std::optional<WorkspaceWindowSnapshot> frontmostVisibleWindow() const;

  friend bool operator==(const WorkspaceWindowInventory&, const WorkspaceWindowInventory&) = default;
};

}  // namespace quillmere
