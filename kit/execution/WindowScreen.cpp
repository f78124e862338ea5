/*
 * Forwards screen queries to the installed platform, giving an empty list or nullopt when it has
 * no screens service.
 */
#include "kit/execution/WindowScreen.h"

#include "core/services/ScreenUtility.h"
#include "platform/Platform.h"

namespace quillmere {

std::vector<platform::Screen> WindowScreen::screens() {
  if (!platform::Platform::installed() || !platform::Platform::current().screens) return {};
  return platform::Platform::current().screens->screens();
}

std::optional<platform::Screen> WindowScreen::mainScreen() {
  if (!platform::Platform::installed() || !platform::Platform::current().screens) return std::nullopt;
  return platform::Platform::current().screens->mainScreen();
}

std::optional<platform::Screen> WindowScreen::screen(const WindowRef& window, std::optional<platform::Rect> frame) {
  // A frame passed in wins, and the window is then not asked; with neither, an empty rectangle
  // goes to the lookup.
  if (!frame && window) frame = window->frame();
  return ScreenUtility::screen(frame.value_or(platform::Rect{}));
}

}  // namespace quillmere
