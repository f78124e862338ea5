// The screens the engines plan on: the system's list (primary first), the main screen, and the screen of a
// window (the only screen when there is one, else the one that best holds the given frame, or the
// window's frame now). Read afresh at every call; main thread.
#pragma once

#include <optional>
#include <vector>

#include "kit/windows/Window.h"
#include "platform/appkit/Screens.h"
#include "platform/foundation/Geometry.h"

namespace quillmere {

struct WindowScreen {
  static std::vector<platform::Screen> screens();
  static std::optional<platform::Screen> mainScreen();
  static std::optional<platform::Screen> screen(const WindowRef& window, std::optional<platform::Rect> frame);
};

}  // namespace quillmere
