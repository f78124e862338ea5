// Connects the action executor's workspace restores to the workspace engine: the apply itself, whether
// the engine's session is applying, and the wait that stops a running automatic restore first. The
// program installs it once at start-up and removes it when it ends. Main thread.
#pragma once

#include "kit/workspaces/WorkspaceApplyEngine.h"

namespace quillmere {

struct WorkspaceEngineHooks {
  // The executor's applier reaches `engine` (which must outlive the installation).
  static void install(WorkspaceApplyEngine& engine);
  static void uninstall();
};

}  // namespace quillmere
