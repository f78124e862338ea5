// The header line of a workspace window, 52 points high over a drag area: the workspace's name (a rename
// field while the router renames it), the in-use capsule with its explaining popover while the workspace
// is the one in use, and the title-bar capsule of Restore, Rename and More. Main thread.
#pragma once

#include <optional>

#include "kit/actions/CatalogAction.h"
#include "kit/ui/ToolbarCapsule.h"
#include "kit/vocabulary/ActionID.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/View.h"

namespace quillmere {

class WorkspaceCatalogStore;
class WorkspaceSession;
class WorkspaceSettingsRouter;

// In use: the session is not dormant and its current workspace is this one.
bool isWorkspaceInUse(const WorkspaceSession& session, const ActionID& workspaceID);
// Restore: no restore running and a workspace entry with at least one slot.
bool canRestoreWorkspace(const WorkspaceSession& session, const std::optional<CatalogAction>& workspace);
// Rename: selects the workspace (or, selected already, brings its window forward), then renames it.
void beginWorkspaceRename(const ActionID& workspaceID, WorkspaceSettingsRouter& router);

struct WorkspaceWindowHeader {
  static constexpr double spacing = 8;
  static constexpr double horizontalPadding = 24;
  // The title starts past the window's title-bar buttons, which sit in the header's band.
  static double leadingInset();
  static double height();

  ActionID workspaceID;
  std::optional<CatalogAction> workspace;
  WorkspaceSettingsRouter* router{nullptr};
  WorkspaceSession* session{nullptr};
  WorkspaceCatalogStore* store{nullptr};

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

struct WorkspaceActiveTag {
  static constexpr double height = 22;
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

struct WorkspaceWindowTitlebarCommands {
  CatalogAction workspace;
  WorkspaceSettingsRouter* router{nullptr};
  WorkspaceSession* session{nullptr};

  std::vector<ToolbarCapsule::Item> items() const;
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
