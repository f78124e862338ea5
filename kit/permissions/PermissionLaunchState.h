// PermissionLaunchState: which checked permissions are not granted and, with the System Events backend,
// the install state of the window-control helper script. What the permission coordinator reads on every
// refresh to decide whether the permission window has to be on screen. Main thread.
#pragma once

#include <optional>
#include <vector>

#include "core/backends/SystemEventsWindowBridge.h"
#include "core/services/ExecutionAvailability.h"

namespace quillmere {

struct PermissionLaunchState {
  using ScriptInstallState = SystemEventsWindowBridge::ScriptInstallState;

  std::vector<PermissionCapability> missingRequired;
  std::vector<PermissionCapability> missingOptional;
  // Absent with the accessibility backend.
  std::optional<ScriptInstallState> windowControlScriptState;

  // The system's answers now: Accessibility counts as required, every other capability as optional.
  static PermissionLaunchState current(const std::vector<PermissionCapability>& capabilities);

  // Setup is incomplete while a required permission is missing or a known script is not installed.
  bool isSetupIncomplete() const {
    return !missingRequired.empty() ||
           (windowControlScriptState && *windowControlScriptState != ScriptInstallState::installed);
  }

  friend bool operator==(const PermissionLaunchState&, const PermissionLaunchState&) = default;
};

}  // namespace quillmere
