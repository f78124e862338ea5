// Installs the runtime toast presenter where the engines report: the System Events bridge's two script
// hooks (a missing or outdated window control script) and the workspace action's refusal toast. The app
// shell installs it once at start-up; the simulator for each run. Main thread.
#pragma once

namespace quillmere {

struct RuntimeToastFeedback {
  static void install();
  // Back to the engines' silent defaults.
  static void uninstall();
};

}  // namespace quillmere
