/*
 * Finds the pointer in top-left coordinates, trying the sources in order of preference; without a
 * platform or its event service the answer is the origin.
 */
#include "kit/gestures/CursorLockController.h"

#include "platform/Platform.h"
#include "platform/appkit/Screens.h"
#include "platform/cg/EventSystem.h"
#include "platform/cg/WindowServer.h"

namespace quillmere {

using platform::Platform;
using platform::Point;

// Flips y against the first height available: AppKit y 100 under a first screen with maxY 900
// gives 800. With no usable height the AppKit point is returned unflipped.
Point CursorLockController::resolveMouseLocation(std::optional<Point> eventLocation, Point appKit,
                                                 std::optional<double> firstScreenMaxY, double mainDisplayHeight) {
  if (eventLocation) return *eventLocation;
  if (firstScreenMaxY) return {appKit.x, *firstScreenMaxY - appKit.y};
  if (mainDisplayHeight > 0) return {appKit.x, mainDisplayHeight - appKit.y};
  return appKit;
}

Point CursorLockController::defaultMouseLocation() {
  if (!Platform::installed()) return {};
  auto& p = Platform::current();
  if (!p.events) return {};
  // A newly made null event carries the current pointer location, already in global coordinates,
  // so no flip is needed.
  if (auto event = p.events->makeEvent(platform::EventType::null)) return event->location;
  std::optional<double> firstMaxY;
  if (p.screens) {
    auto screens = p.screens->screens();
    if (!screens.empty()) firstMaxY = screens.front().frame.maxY();
  }
  double height = 0;
  if (p.windowServer) height = p.windowServer->displayBounds(p.windowServer->mainDisplay()).height();
  return resolveMouseLocation(std::nullopt, p.events->pointerLocationAppKit(), firstMaxY, height);
}

}  // namespace quillmere
