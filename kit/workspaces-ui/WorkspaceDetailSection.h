// WorkspaceDetailSection: the detail pane of a workspace window, a run of form sections for one stored
// workspace: its shortcut, the sections of its last restore and arrangement, the list of its windows, the
// windows that moved away from their saved places and its restore switches. It keeps which slots moved
// and which are open, rescanning 0.1 s after its slots change, a restore ends or the program becomes
// active again; in a workspace window, the window's keeper may put that back as a new window starts it
// and run the rescan again (WorkspaceMovedScanReset). Every command reports as a notice with no host.
// Main thread.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/actions/CatalogAction.h"
#include "kit/ui/InlineToastMessage.h"
#include "kit/vocabulary/UUID.h"
#include "kit/vocabulary/WorkspaceApplyReport.h"
#include "kit/workspaces-ui/WorkspacePresentation.h"
#include "platform/ui/BodyContext.h"
#include "kit/workspaces-ui/WorkspaceViewportHeight.h"
#include "platform/ui/View.h"

namespace quillmere {

class WorkspaceSession;
class WorkspaceSettingsRouter;

struct WorkspaceDetailSection {
  CatalogAction workspace;
  WorkspaceSettingsRouter* router{nullptr};
  WorkspaceSession* session{nullptr};
  std::function<void(const CatalogAction&, WorkspaceRestoreSwitch, bool)> requestRestoreSwitch;
  std::function<void(const UUID&)> onSlotRowAppear;
  std::function<void(const InlineToastMessage&)> onToast;
  WorkspaceViewportHeight viewportHeight;
  std::function<void(bool)> onHoveredBlockVisibilityChange;
  std::function<void(double)> onArrangementWidthChange;

  // The pane's own state, kept across redraws.
  struct MovedState {
    std::set<UUID> movedSlotIDs;
    std::optional<std::set<UUID>> openSlotIDs;  // none until the first scan answered
    int movedRefreshGeneration{0};
    // A scan waits out its pause and has not read the windows yet: it sees whatever happens meanwhile.
    bool scanWaiting{false};
  };
  // What starts a new scan: the slots (none for an entry that is not a workspace) and the generation.
  struct MovedRefreshTrigger {
    std::optional<std::vector<WorkspaceSlot>> slots;
    int generation{0};
    friend bool operator==(const MovedRefreshTrigger&, const MovedRefreshTrigger&) = default;
  };

  // The failed slots of the last restore are not shown as moved (the count still holds them).
  static std::set<UUID> visibleMovedSlotIDs(const std::set<UUID>& moved, const std::optional<WorkspaceApplyReport>& lastReport);

  // The sections, in order, for the window's form to hold directly.
  platform::ui::View sections(platform::ui::BodyContext& ctx) const;
  platform::ui::View body(platform::ui::BodyContext& ctx) const { return sections(ctx); }
};

}  // namespace quillmere
