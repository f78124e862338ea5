// Which of a workspace's slots have a live window away from its saved place ("moved") and which have a
// live window at all ("open"), read afresh from the running apps; the refresh the detail pane runs
// (0.1 s pause first, so a burst of changes costs one scan); the pane's moved-windows section with its
// Update Positions command and the update of one slot's position; and WorkspaceMovedBadge, the mark on a
// moved window's app icon. Scans only read windows. Main thread; the pause sleeps on the main loop's
// clock (virtual in tests and quillmere-sim).
//
//   auto answer = co_await WorkspaceMovedWindowsScan::refresh(content, moved, open);
//   if (answer) { if (answer->open != open) open = answer->open; if (answer->moved != moved) moved = answer->moved; }
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "kit/actions/CatalogAction.h"
#include "kit/vocabulary/UUID.h"
#include "kit/vocabulary/WorkspaceContent.h"
#include "kit/workspaces/WorkspaceWindowEnvironment.h"
#include "platform/runloop/Task.h"
#include "platform/ui/View.h"

namespace quillmere {

class WorkspaceSettingsRouter;

namespace platform::ui {
class BodyContext;
}

struct WorkspaceMovedWindowsScan {
  struct Result {
    std::set<UUID> moved;
    std::optional<std::set<UUID>> open;  // none: not known
    friend bool operator==(const Result&, const Result&) = default;
  };
  static constexpr double refreshDelay = 0.1;

  // (empty, not known) without slots or without Accessibility; the sets passed in when the read is
  // refused; none when the read fails or the task is cancelled. Apps read only in part keep the state
  // they had (open when the open state was not known).
  static platform::Task<std::optional<Result>> scan(WorkspaceContent content, std::shared_ptr<LiveWorkspaceWindowEnvironment> environment,
                                                    std::set<UUID> moved, std::optional<std::set<UUID>> open);
  // The pane's refresh: without content (an entry that is not a workspace) (empty, not known) at once;
  // else a 0.1 s pause, then a scan over a fresh environment. None when cancelled or without an answer.
  // `reading` is called as the windows begin to be read (at once without content): what happens before
  // that, the scan sees.
  static platform::Task<std::optional<Result>> refresh(std::optional<WorkspaceContent> content, std::set<UUID> moved,
                                                       std::optional<std::set<UUID>> open, std::function<void()> reading = {});
};

// "1 window moved", "%d windows moved".
std::string movedWindowsCountText(std::size_t count);

// The moved-windows section of the detail pane (shown while a visible slot is moved): the count of all
// moved slots, failed ones included, its help and the Update Positions button.
struct WorkspaceMovedWindowsSection {
  CatalogAction workspace;
  std::size_t movedCount{0};
  WorkspaceSettingsRouter* router{nullptr};  // the shared router when none

  platform::ui::View section() const;

  // Rewrites the saved positions from the current windows; the outcome, or a refusal, as a notice.
  static platform::Task<void> updatePositions(ActionID workspaceID, WorkspaceSettingsRouter* router);
  // Stores one slot's current window position; the outcome as a notice of the toast's kind.
  static platform::Task<void> updateSlotPosition(ActionID workspaceID, std::string workspaceName, UUID slotID,
                                                 WorkspaceSettingsRouter* router);
};

struct WorkspaceMovedBadge {
  double iconSide{22};

  // iconSide × 12/22 rounded half away from zero, and its offset of iconSide × 3/22 right and down.
  static double side(double iconSide);
  static double offset(double iconSide);
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const WorkspaceMovedBadge&, const WorkspaceMovedBadge&) = default;
};

}  // namespace quillmere
