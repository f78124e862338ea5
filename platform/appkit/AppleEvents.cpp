/*
 * Builds the launch event and keeps one process-wide slot for the event being handled, empty until
 * something is set.
 */
#include "platform/appkit/AppleEvents.h"

namespace quillmere::platform {

namespace {
std::optional<AppleEvent>& current() {
  static std::optional<AppleEvent> event;
  return event;
}
}  // namespace

AppleEvent AppleEvent::openApplication(bool launchedAsLoginItem) {
  AppleEvent event{kCoreEventClass, kAEOpenApplication, {}};
  if (launchedAsLoginItem) event.parameters[keyAEPropData] = {keyAELaunchedAsLogInItem};
  return event;
}

// Returns a reference to the slot itself, so the value seen through it changes with the next set.
const std::optional<AppleEvent>& AppleEventManager::currentAppleEvent() { return current(); }
void AppleEventManager::setCurrentAppleEvent(std::optional<AppleEvent> event) { current() = std::move(event); }

}  // namespace quillmere::platform
