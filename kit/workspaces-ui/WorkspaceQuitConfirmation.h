// WorkspaceQuitConfirmation: the question a restore asks before it quits the applications outside the
// workspace: a warning alert naming the workspace and the applications, whose default button keeps them
// running. confirm() answers true only for the quit button; the scene installs it as the workspace
// session's quit-confirmation handler. Main thread.
#pragma once

#include "kit/ui/ModalAlert.h"
#include "kit/workspaces/WorkspaceSession.h"
#include "platform/runloop/Task.h"

namespace quillmere {

struct WorkspaceQuitConfirmation {
  // The alert for a request: the title with the workspace's name, the applications in the message, "Don’t
  // Quit" first (the default) and the destructive quit button second.
  static ModalAlert::Request alert(const WorkspaceQuitConfirmationRequest& request);
};

// Shows the alert and answers whether the user chose to quit.
platform::Task<bool> confirmQuit(WorkspaceQuitConfirmationRequest request);

}  // namespace quillmere
