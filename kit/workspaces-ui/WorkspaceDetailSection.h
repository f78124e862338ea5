// WorkspaceDetailSection: the detail pane of a workspace window, a run of form sections for one stored
// workspace: its shortcut, the sections of its last restore and arrangement, the list of its windows,
// the windows that moved away from their saved places (with Update Positions) and its restore switches.
// It keeps which slots moved and which are open; every command reports as a notice with no host.
// Main thread.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>

#include "kit/actions/CatalogAction.h"
#include "kit/overlays/RuntimeToastContent.h"
#include "kit/ui/InlineToastMessage.h"
#include "kit/vocabulary/UUID.h"
#include "kit/workspaces-ui/WorkspacePresentation.h"
#include "kit/workspaces/WorkspaceCommandRunner.h"
#include "platform/runloop/Task.h"
#include "platform/ui/BodyContext.h"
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
  double viewportHeight{0};
  std::function<void(bool)> onHoveredBlockVisibilityChange;
  std::function<void(double)> onArrangementWidthChange;

  // The pane's own state, kept across redraws.
  struct MovedState {
    std::set<UUID> movedSlotIDs;
    std::optional<std::set<UUID>> openSlotIDs;
    int movedRefreshGeneration{0};
    friend bool operator==(const MovedState&, const MovedState&) = default;
  };

  // "%@ moved" with "1 window" or "%d windows".
  static std::string movedCountText(std::size_t count);
  // The notice kind of a one-slot position update's toast kind.
  static InlineToastMessage::Kind noticeKind(RuntimeToastContent::Kind kind);

  // The pane's commands; each posts its outcome to the router.
  static platform::Task<void> updatePositions(ActionID workspaceID, WorkspaceSettingsRouter* router);
  static platform::Task<void> updateSlotPosition(CatalogAction workspace, UUID slotID, WorkspaceSettingsRouter* router);

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
