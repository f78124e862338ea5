// What reaches a window from its user, each on its own: for the tests of windows kept at their close,
// which must tell any of these from a window closed as it was shown.
#pragma once

#include <functional>
#include <vector>

#include "platform/foundation/Geometry.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/Window.h"

namespace quillmere::testing {

struct WindowTouch {
  const char* name;
  std::function<void(platform::ui::Window&)> touch;
};

// One case of a kept window's table: what reaches it while it is open, how it closes, what changes while
// it is closed, and whether the next show brings back the same window.
struct KeptWindowCase {
  const char* name;
  std::function<void(platform::ui::Window&)> whileOpen;
  bool closeWithCommandW;
  std::function<void()> whileClosed;
  bool sameWindow;
};

// A click and a scroll at `at`, a resize to `size`, and an accessibility action (which sends no event,
// and may only have scrolled the window).
inline std::vector<WindowTouch> windowTouches(platform::Point at, platform::Size size) {
  namespace ui = platform::ui;
  return {
      {"clicked", [at](ui::Window& w) {
         w.sendMouse({ui::MouseEvent::Type::down, ui::MouseButton::left, at, 1, 0});
         w.sendMouse({ui::MouseEvent::Type::up, ui::MouseButton::left, at, 1, 0});
       }},
      {"scrolled", [at](ui::Window& w) { w.sendScroll({at, 0, -40}); }},
      {"resized", [size](ui::Window& w) { w.userResize(size); }},
      {"asked something through accessibility", [](ui::Window& w) { (void)ui::accessibilityTree(w).perform("AXScrollToVisible"); }},
  };
}

}  // namespace quillmere::testing
