// WorkspacesSettingsView: the Workspaces pane of the settings window: an empty state offering the two ways
// of making a first workspace, or the list of workspace cards in a grouped form; the router's notices and
// restores that asked for inline feedback show here as inline toasts while no workspace window is key.
// WorkspacesListTitlebarCommands is the "+" menu of the pane's title bar. The small values the workspace
// window shares live here too. Main thread.
#pragma once

#include <any>
#include <map>
#include <optional>
#include <string>

#include "kit/ui/InlineToastMessage.h"
#include "kit/vocabulary/UUID.h"
#include "kit/vocabulary/WorkspaceApplyReport.h"
#include "kit/workspaces-ui/WorkspaceSettingsRouter.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/runloop/Task.h"
#include "platform/ui/View.h"

namespace quillmere {

namespace platform::ui {
class BodyContext;
}

struct WorkspaceSlotScrollAnchor {
  UUID slotID;
  friend bool operator==(const WorkspaceSlotScrollAnchor&, const WorkspaceSlotScrollAnchor&) = default;
};

struct WorkspaceSlotSheetRequest {
  UUID id;
  friend bool operator==(const WorkspaceSlotSheetRequest&, const WorkspaceSlotSheetRequest&) = default;
};

// The inline toast of a finished restore that asked for inline feedback; none otherwise, and none for a
// clean restore with nothing to add.
std::optional<InlineToastMessage> inlineToastMessage(const platform::Notification::UserInfo* userInfo);
InlineToastMessage::Kind inlineToastKind(const WorkspaceApplyOutcome& outcome);

// Saves the current windows of every app as a new workspace (a warning, and nothing captured, without
// Accessibility); the result goes to the router.
platform::Task<void> saveCurrentWindowsAsWorkspace(WorkspaceSettingsRouter* router);
// Creates an empty workspace to draw, selects it and opens the on-screen editor on it.
platform::Task<void> createEmptyWorkspaceForDrawing(WorkspaceSettingsRouter* router);

// All it shows it reads under observation (the catalogue, router and session): one equals another, so
// that the detail column built again above it does not build the pane and its cards again.
struct WorkspacesSettingsView {
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const WorkspacesSettingsView&, const WorkspacesSettingsView&) = default;
};

struct WorkspacesListTitlebarCommands {
  WorkspaceSettingsRouter* router{nullptr};
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const WorkspacesListTitlebarCommands&, const WorkspacesListTitlebarCommands&) = default;
};

}  // namespace quillmere
