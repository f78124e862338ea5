// The moved-window test: which slots' windows are not where the workspace puts them (another full-screen
// state, another screen while in full screen, off the planned frame by more than 1% of the screen's
// perimeter, or on another desktop). It plans the content over the inventory's visible windows, so every
// slot it reports has a window under that same planning. windowIDs() lists the window ids of one read.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "kit/vocabulary/UUID.h"
#include "kit/vocabulary/WorkspaceContent.h"
#include "kit/workspaces/WorkspaceAXWindowFacts.h"
#include "kit/workspaces/WorkspaceWindowInventory.h"

namespace quillmere {

struct WorkspaceMovedWindows {
  // Empty without slots or without screens.
  static std::set<UUID> movedSlotIDs(const WorkspaceContent& content, const WorkspaceWindowInventory& windows);
  // The window id of every fact that has one: processes in the map's order, each process's facts in order.
  static std::vector<std::uint32_t> windowIDs(const std::map<pid_t, std::vector<WorkspaceAXWindowFacts>>& factsByPID);
};

}  // namespace quillmere
