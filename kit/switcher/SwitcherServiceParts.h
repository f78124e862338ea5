// What the files of SwitcherService share: its key codes and masks, and the small reads of the running
// applications its phases make. Included only by those files.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/services/AXAccess.h"
#include "kit/switcher/SwitcherModel.h"
#include "kit/switcher/SwitcherService.h"
#include "kit/windows/QuitAppTarget.h"
#include "kit/windows/Window.h"
#include "kit/windows/WindowActivator.h"
#include "platform/Platform.h"
#include "platform/appkit/HotKeys.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/appkit/Workspace.h"
#include "platform/ax/Accessibility.h"

namespace quillmere::switcherservice {

// Shift is not among the modifiers that hold the switcher open: open() masks the binding with
// this, so command+shift+tab is held by command alone.
constexpr std::uint64_t kHeldMask = platform::HotKeyShortcut::controlFlag | platform::HotKeyShortcut::optionFlag |
                                    platform::HotKeyShortcut::commandFlag;
constexpr std::uint64_t kShortcutMask = kHeldMask | platform::HotKeyShortcut::shiftFlag;
constexpr std::uint64_t kFlagsChangedMask = 1ull << 12;
// Left, right and other mouse-down.
constexpr std::uint64_t kMouseDownMask = 0x200000A;
constexpr const char* kLibrarySnapshotDidChange = "librarySnapshotDidChange";
constexpr const char* kGlobalHotkeyRegistrationDidChange = "globalHotkeyRegistrationDidChange";
constexpr const char* kSessionDidResignActive = "NSWorkspaceSessionDidResignActiveNotification";

// Virtual key codes of the keys the open switcher reads.
namespace key {
constexpr std::uint16_t tab = 48, left = 123, right = 124, down = 125, up = 126, returnKey = 36, enter = 76,
                        escape = 53, period = 47, h = 4, q = 12, w = 13, m = 46;
}

inline bool isProcessTrusted() {
  if (!platform::Platform::installed() || !platform::Platform::current().accessibility) return false;
  return platform::Platform::current().accessibility->isProcessTrusted(false);
}

inline platform::RunningApplicationRef runningApplication(std::int32_t pid) {
  if (!platform::Platform::installed() || !platform::Platform::current().workspace) return nullptr;
  return platform::Platform::current().workspace->runningApplication(pid);
}

// Tells an unknown focus from a known lack of one, which focusedItemID treats differently: no
// value means the focus could not be learned, a pid without a window means there is no focused
// window to match.
inline std::optional<SwitcherFocus> liveFocusedWindow() {
  auto front = platform::Platform::current().workspace->frontmostApplication();
  if (!front) return std::nullopt;
  const std::int32_t pid = front->processIdentifier();
  AXUIElement app(platform::Platform::current().accessibility->application(pid));
  // Accessibility reads wait on the other application, so the timeout goes on before the first
  // read; a hung application would otherwise stall the opening.
  AXTimeoutPolicy::setTimeout(0.1f, app);
  auto focused = app.attribute<AXUIElement>("AXFocusedWindow");
  if (!focused) {
    // noValue is an answer, not a failure: there is no focused window. Other errors leave the
    // focus unknown.
    if (focused.error() == platform::AXError::noValue) return SwitcherFocus{pid, std::nullopt};
    return std::nullopt;
  }
  if (!*focused) return SwitcherFocus{pid, std::nullopt};
  // The window is an element of its own and needs its own timeout.
  AXTimeoutPolicy::setTimeout(0.1f, **focused);
  WindowRef window = Window::make(**focused);
  return SwitcherFocus{pid, window ? window->windowId() : std::nullopt};
}

inline void liveActivateApp(std::int32_t pid) {
  auto app = runningApplication(pid);
  if (!app) return;
  // Unhidden first, so that activating has windows to bring forward.
  if (app->isHidden()) app->unhide();
  // A refused activation is tried once more, and a second refusal is let go.
  if (!app->activate(0)) app->activate(0);
}

inline void liveQuitApp(std::int32_t pid) {
  auto app = runningApplication(pid);
  if (!app) return;
  QuitAppTarget target;
  target.processIdentifier = pid;
  target.bundleIdentifier = app->bundleIdentifier();
  // Stays empty when the platform has no bundle; isQuittable then judges the target without this
  // application's identifier.
  std::optional<std::string> own;
  if (platform::Platform::current().bundle) own = platform::Platform::current().bundle->identifier();
  if (!target.isQuittable(own)) return;
  // The switcher runs only with the Accessibility backend: a plain terminate request, not awaited.
  app->terminate();
}

// With 5 entries, 7 gives 4 and -1 gives 0. The empty list returns early because std::clamp is
// undefined when its upper bound, here -1, lies below the lower.
inline std::int64_t clampedIndex(std::int64_t index, std::size_t count) {
  if (count == 0) return 0;
  return std::clamp<std::int64_t>(index, 0, static_cast<std::int64_t>(count) - 1);
}

// A position holds only until the items are next changed; no value means the item is gone.
inline std::optional<std::size_t> indexOf(const std::vector<SwitcherItem>& items, const SwitcherItem::ID& id) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].id() == id) return i;
  }
  return std::nullopt;
}

}  // namespace quillmere::switcherservice
