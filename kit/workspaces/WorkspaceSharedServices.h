// The process's shared workspace services (triggers, the display picker, the command runner, the apply
// engine and the session) go back to their start together, in the order in which each holds the next, when
// a program run ends.
#pragma once

namespace quillmere {

struct WorkspaceSharedServices {
  // Registers the reset of all five with the process's shared-state resets; called by each one's shared().
  static void registerReset();
  // Ends them, holders first, so that none is left pointing at one that went.
  static void reset();
};

}  // namespace quillmere
