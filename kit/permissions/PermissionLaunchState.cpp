#include "kit/permissions/PermissionLaunchState.h"

#include "core/backends/WindowControlBackend.h"

namespace quillmere {

PermissionLaunchState PermissionLaunchState::current(const std::vector<PermissionCapability>& capabilities) {
  PermissionLaunchState state;
  if (WindowControlBackend::isSystemEvents()) state.windowControlScriptState = SystemEventsWindowBridge::scriptInstallState();
  for (PermissionCapability capability : capabilities) {
    if (capability.isGranted()) continue;
    (capability.isAccessibility() ? state.missingRequired : state.missingOptional).push_back(capability);
  }
  return state;
}

}  // namespace quillmere
