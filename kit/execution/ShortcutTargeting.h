// ShortcutTargeting: the memory of the last keyboard shortcut's target, so that shortcuts pressed one
// after another without moving the pointer keep acting on the same window, even after the first one moved
// it away from under the pointer or brought another application forward. The action executor owns one,
// replaces the record at the start of every keyboard run that names no window and completes it after the
// run; the shortcut preview reads it.
//
// Main thread; plain state without a lock.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>

#include "kit/windows/ShortcutTargetPolicy.h"
#include "kit/windows/Window.h"
#include "platform/foundation/Geometry.h"

namespace quillmere {

class ShortcutTargeting {
 public:
  using Record = ShortcutTargetPolicy::WindowRecord;
  using PointerProvider = std::function<std::optional<platform::Point>()>;
  using FrontmostPIDProvider = std::function<std::optional<pid_t>()>;
  using Resolver = std::function<Window::TargetResolution(std::optional<platform::Point>, const std::optional<Record>&)>;

  std::optional<Record> record;
  PointerProvider pointerProvider;
  FrontmostPIDProvider frontmostPIDProvider;
  Resolver resolver;

  // The executor's: the pointer from the event system, the workspace's frontmost application, and the
  // shortcut target rule (which runs inside one snapshot of the program's own windows).
  static std::shared_ptr<ShortcutTargeting> makeDefault();

  // After the executor raised `window`: when it is the recorded window, the recorded frontmost process
  // becomes the one now in front.
  void noteRaised(const WindowRef& window);
};

}  // namespace quillmere
