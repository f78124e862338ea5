// The detail pane's arrangement section: the workspace's windows drawn as blocks on its displays and
// desktops (WorkspaceDetailCanvas ties the arrangement canvas to the router's raised and hovered slots),
// a header that tells whether the workspace's displays are connected and how desktops are handled, the
// edit button in the canvas's corner that opens the on-screen editor, and the removal of one desktop's
// windows with one undo (toast and window undo stack, run at most once). Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/actions/CatalogAction.h"
#include "kit/vocabulary/UUID.h"
#include "kit/vocabulary/WorkspaceContent.h"
#include "kit/workspaces/WorkspaceWindowInventory.h"
#include "kit/workspaces-ui/WorkspaceViewportHeight.h"
#include "platform/ui/View.h"

namespace quillmere {

namespace platform::ui {
class BodyContext;
}

class WorkspaceSettingsRouter;
class WorkspaceCommandRunner;
class LibraryWriteFeedback;
struct DeletionUndoOffer;
class DeletionRestore;

struct WorkspaceDetailCanvas {
  WorkspaceSettingsRouter* router{nullptr};
  WorkspaceContent content;
  std::set<UUID> failedSlotIDs;
  std::set<UUID> movedSlotIDs;
  WorkspaceViewportHeight viewportHeight;
  std::function<void(bool)> onHoveredBlockVisibilityChange;
  std::function<void(std::int64_t)> onRemoveDesktop;
  std::function<void()> onEdit;
  std::function<void(const UUID&)> onShowDetails;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

struct WorkspaceArrangementSection {
  enum class HeaderBadge { disconnected, separateDesktops, currentDesktop };

  // A display the workspace was saved on is connected now (without saved displays: any screen).
  static bool hasDisplays(const WorkspaceContent& content, const std::vector<WorkspaceScreenSnapshot>& screens);
  static HeaderBadge headerBadge(bool hasDisplays, bool hasSpacesService, bool displaysHaveSeparateSpaces);

  struct Inputs {
    CatalogAction workspace;
    WorkspaceSettingsRouter* router{nullptr};
    std::set<UUID> failedSlotIDs;
    std::set<UUID> movedSlotIDs;
    WorkspaceViewportHeight viewportHeight;
    std::function<void(bool)> onHoveredBlockVisibilityChange;
    std::function<void(double)> onArrangementWidthChange;
  };
  // The form section; an empty view for an entry that is not a workspace.
  static platform::ui::View section(const Inputs& inputs);

  // Clears a pending created-empty mark, selects the workspace and opens the on-screen editor on it
  // through the editor's seam, in a main-loop task.
  static void editOnScreen(const ActionID& workspaceID, WorkspaceSettingsRouter& router);
  // Removes the windows of desktop `ordinal` and offers the undo; nothing for a desktop without windows,
  // a failure notice when the removal fails. The restore puts the earlier content back only while the
  // stored content is still what the removal wrote. Answers the offered restore.
  static std::shared_ptr<DeletionRestore> removeDesktopWindows(const CatalogAction& workspace, std::int64_t ordinal,
                                                               WorkspaceSettingsRouter& router, WorkspaceCommandRunner* runner = nullptr,
                                                               const DeletionUndoOffer* offer = nullptr,
                                                               LibraryWriteFeedback* feedback = nullptr);
};

}  // namespace quillmere
