/*
 * Fills in the two contents; the onboarding one depends on the active window-control backend.
 */
#include "kit/permissions/PermissionWindowContent.h"

#include "core/backends/WindowControlBackend.h"

namespace quillmere {

PermissionWindowContent PermissionWindowContent::onboarding() {
  // Read once, so the capability list and the script request follow the same backend.
  const bool systemEvents = WindowControlBackend::isSystemEvents();
  return {"permission.onboarding.title", "permission.center.title", PermissionCapability::listed(!systemEvents),
          systemEvents, true};
}

PermissionWindowContent PermissionWindowContent::screenRecording() {
  return {"permission.screenRecording.window.title", "permission.screenRecording.window.title",
          {PermissionCapability::screenRecording}, false, false};
}

}  // namespace quillmere
