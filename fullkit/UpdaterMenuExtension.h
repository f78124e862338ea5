// UpdaterMenuExtension: the updater's "Check for Updates" item as a status-menu extension: the
// registration the updater's start is given in the running program, so that the status menu shows the
// item without knowing the updater. Main thread.
#pragma once

#include "fullkit/AppUpdater.h"

namespace quillmere {

struct UpdaterMenuExtension {
  static constexpr const char* identifier = "menu.checkForUpdates";
  // Registers (or replaces) the item under the extension's id, at its placement.
  static void registerExtension(UpdateMenuExtension extension);
  // The live updater environment with registerExtension as its menu registration.
  static AppUpdater::Environment liveEnvironment();
};

}  // namespace quillmere
