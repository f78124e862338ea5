// The "more" menu of a workspace window's header: Duplicate, Copy Link, Add Current Windows, Replace All
// and Delete, each acting on the workspace as a whole and reporting through the router's notices. Replace
// All only asks for a preview; the window confirms it (replaceConfirmation) and the router performs it.
// Main thread.
#pragma once

#include <vector>

#include "kit/ui/ModalAlert.h"
#include "kit/ui/ToolbarCapsule.h"
#include "kit/vocabulary/ActionID.h"
#include "kit/workspaces-ui/WorkspaceSettingsRouter.h"
#include "platform/runloop/Task.h"

namespace quillmere {

std::vector<ToolbarCapsule::MenuItem> workspaceDetailMenuItems(const ActionID& workspaceID, WorkspaceSettingsRouter& router);

// Adds the windows open now that no slot matches; the counted changes, or the failure, as a notice.
platform::Task<void> addCurrentWindows(ActionID workspaceID, WorkspaceSettingsRouter* router);
// Leaves the would-be replacement as the router's replace request, or a failure notice.
platform::Task<void> requestReplaceAll(ActionID workspaceID, WorkspaceSettingsRouter* router);

// The replace-all confirmation for a request: cancel first (the default), then the destructive replace.
// `workspaceName` is the display name, empty when the workspace is gone.
ModalAlert::Request replaceConfirmation(const WorkspaceReplacePreview& preview, const std::string& workspaceName);
inline constexpr std::size_t replaceConfirmButton = 1;
// "1 window", else "%d windows" (0 too).
std::string workspaceWindowCountText(std::int64_t count);

}  // namespace quillmere
