// ShortcutTargetPolicy: which window a keyboard shortcut acts on. A shortcut pressed while the pointer
// rests where it was at the previous shortcut acts again on that shortcut's window while it is on screen
// and the frontmost application is unchanged; otherwise the window under the pointer, else the front
// window. The pointer over one of the program's protected windows refuses the action.
//
// The record is kept by the shortcut targeting of the action dispatch and written by the action executor;
// this rule only reads it. Main thread; resolve() runs inside one own-window snapshot.
#pragma once

#include <sys/types.h>

#include <optional>

#include "kit/windows/Window.h"
#include "platform/foundation/Geometry.h"

namespace quillmere {

struct ShortcutTargetPolicy {
  // What is remembered of the previous shortcut.
  template <typename Target>
  struct Record {
    std::optional<platform::Point> pointer;  // global top-left coordinates
    std::optional<Target> window;
    std::optional<pid_t> frontmostPID;
  };
  using WindowRecord = Record<WindowRef>;

  // A pointer that moved by at most this (straight-line distance) counts as unmoved.
  static constexpr double pointerTolerance = 2.0;

  static Window::TargetResolution resolve(std::optional<platform::Point> pointer,
                                          const std::optional<WindowRecord>& record);
};

}  // namespace quillmere
