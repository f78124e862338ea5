/*
 * Checks that the current Apple event opens the application and that its property parameter holds
 * the login-item code; a missing event or parameter gives false.
 */
#include "kit/workspaces/LoginLaunchDetector.h"

#include "platform/appkit/AppleEvents.h"

namespace quillmere {

bool LiveLoginLaunchDetector::isLaunchedAtLogin() const {
  const auto& event = platform::AppleEventManager::currentAppleEvent();
  if (!event || event->eventID != platform::kAEOpenApplication) return false;
  auto property = event->paramDescriptor(platform::keyAEPropData);
  return property && property->enumCodeValue == platform::keyAELaunchedAsLogInItem;
}

}  // namespace quillmere
