// MenuTracking: what the application object tells when one of its menus begins tracking (opens): the
// notification posted on the default centre, and the class name of the window of the event that opened it
// (the application's current event), which it carries in its user info. A status item's menu opens from
// a "NSStatusBarWindow"; a menu opened by an event without a window carries no class.
#pragma once

#include <string>

namespace quillmere::platform {

struct MenuTracking {
  static constexpr const char* didBeginTrackingNotification = "NSMenuDidBeginTrackingNotification";
  // A std::string: the class name of the current event's window.
  static constexpr const char* currentEventWindowClassKey = "currentEventWindowClass";
  static constexpr const char* statusBarWindowClass = "NSStatusBarWindow";
};

}  // namespace quillmere::platform
