/*
 * Chooses the window a shortcut acts on from the pointer, the last record and the front window. A
 * moved pointer favours the window beneath it, while a resting one favours the recorded window,
 * then the front window, then the one beneath. The whole choice runs inside one
 * OwnWindowProtection snapshot.
 */
#include "kit/windows/ShortcutTargetPolicy.h"

#include <cmath>
#include <functional>

#include "core/services/OwnWindowProtection.h"
#include "kit/windows/WindowInternal.h"

namespace quillmere {

using Resolution = Window::TargetResolution;
using namespace window_detail;

namespace {

Resolution windowOrNone(WindowRef w) { return w ? Resolution::window(std::move(w)) : Resolution::none(); }

WindowRef underPointer(platform::Point pointer) {
  return OwnWindowProtection::withSnapshot(nullptr, [&] { return Window::resolveWindow(pointer, true); });
}

}  // namespace

Resolution ShortcutTargetPolicy::resolve(std::optional<platform::Point> pointer,
                                         const std::optional<WindowRecord>& record) {
  return OwnWindowProtection::withSnapshot(nullptr, [&]() -> Resolution {
    const std::optional<pid_t> frontPID = frontmostPid();
    if (!pointer) return windowOrNone(Window::getFrontWindow());

    const OwnWindowProtection::Hit hit = OwnWindowProtection::hit(*pointer);
    // Tested before the record is considered, so a resting pointer over a protected window does
    // not fall through to the recorded one.
    if (hit.kind() == OwnWindowProtection::Hit::Kind::protectedWindow) return Resolution::protectedWindow();

    // A missing record or recorded pointer counts as moved, which is what makes the later use of
    // record valid. The distance is a straight line: 3 across and 4 down is 5. A distance equal to
    // the tolerance still counts as resting.
    const bool moved = !record || !record->pointer ||
                       std::hypot(pointer->x - record->pointer->x, pointer->y - record->pointer->y) > pointerTolerance;
    if (moved) {
      std::function<std::optional<WindowRef>()> primary = [&]() -> std::optional<WindowRef> {
        if (auto w = underPointer(*pointer)) return w;
        return std::nullopt;
      };
      std::function<std::optional<WindowRef>()> fallback = []() -> std::optional<WindowRef> {
        if (auto w = Window::getFrontWindow()) return w;
        return std::nullopt;
      };
      auto target = OwnWindowProtection::resolveTarget<WindowRef>(hit, primary, fallback);
      return target ? Resolution::window(*target) : Resolution::none();
    }

    // The recorded window is reused only while the same process is frontmost and the window is
    // still on screen.
    if (record->window && *record->window && record->frontmostPID == frontPID && (*record->window)->isStillOnScreen()) {
      return Resolution::window(*record->window);
    }
    if (auto front = Window::getFrontWindow()) return Resolution::window(front);
    return windowOrNone(underPointer(*pointer));
  });
}

}  // namespace quillmere
