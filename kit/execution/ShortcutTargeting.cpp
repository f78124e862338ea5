/*
 * Supplies the default providers, which look up the platform at each call and answer nullopt when
 * it or the needed service is absent, and keeps the record's frontmost process current after a
 * raise.
 */
#include "kit/execution/ShortcutTargeting.h"

#include "platform/Platform.h"
#include "platform/appkit/Workspace.h"
#include "platform/cg/EventSystem.h"

namespace quillmere {

std::shared_ptr<ShortcutTargeting> ShortcutTargeting::makeDefault() {
  auto targeting = std::make_shared<ShortcutTargeting>();
  targeting->pointerProvider = []() -> std::optional<platform::Point> {
    if (!platform::Platform::installed() || !platform::Platform::current().events) return std::nullopt;
    return platform::Platform::current().events->pointerLocation();
  };
  targeting->frontmostPIDProvider = []() -> std::optional<pid_t> {
    if (!platform::Platform::installed() || !platform::Platform::current().workspace) return std::nullopt;
    auto front = platform::Platform::current().workspace->frontmostApplication();
    if (!front) return std::nullopt;
    return front->processIdentifier();
  };
  targeting->resolver = [](std::optional<platform::Point> pointer, const std::optional<Record>& record) {
    return ShortcutTargetPolicy::resolve(pointer, record);
  };
  return targeting;
}

void ShortcutTargeting::noteRaised(const WindowRef& window) {
  // Without a record, without a window in it, or for another window, the record stays untouched.
  if (!record || !record->window || !sameWindow(*record->window, window)) return;
  // A missing provider clears the old process id instead of leaving a stale one.
  record->frontmostPID = frontmostPIDProvider ? frontmostPIDProvider() : std::nullopt;
}

}  // namespace quillmere
