// The Workspaces pane registered with the detail column: the pane over the shared catalogue, router and
// session, and the title bar's "+" menu while the catalogue holds a workspace. Main thread.
#pragma once

namespace quillmere {

void registerWorkspacesSettingsPane();

}  // namespace quillmere
