/*
 * Turns the registrar's key events into one callback carrying the shortcut and whether it went
 * down, and decides when the front application should keep those keys. Listening means holding the
 * subscriptions: start fills the list, stop empties it, and a list that is not empty makes another
 * start do nothing. The pass-through check matches the bundle identifier first, and only a match
 * leads to accessibility reads from the other process.
 */
#include "kit/switcher/SwitcherHotkeys.h"

#include <memory>
#include <set>
#include <string>

#include "core/services/AXAccess.h"
#include "platform/Platform.h"
#include "platform/appkit/RunningApplication.h"
#include "platform/appkit/Workspace.h"
#include "platform/ax/Accessibility.h"

namespace quillmere {

void LiveSwitcherHotkeys::start(Deliver deliver) {
  if (!tasks_.empty()) return;
  auto* hotKeys = platform::Platform::current().hotKeys;
  // Without a registrar the list stays empty, so a later start can try again.
  if (!hotKeys) return;
  // Both listeners share the callback, which lives as long as either of them.
  auto shared = std::make_shared<Deliver>(std::move(deliver));
  for (SwitcherShortcut shortcut : SwitcherShortcut::allCases) {
    tasks_.push_back(hotKeys->observe(shortcut.name(), [shared, shortcut](platform::HotKeyEventKind kind) {
      // Calling an empty std::function throws, so an empty callback is skipped.
      if (*shared) (*shared)(shortcut, kind == platform::HotKeyEventKind::keyDown);
    }));
  }
}

std::optional<platform::HotKeyShortcut> LiveSwitcherHotkeys::shortcut(SwitcherShortcut shortcut) const {
  auto* hotKeys = platform::Platform::current().hotKeys;
  if (!hotKeys) return std::nullopt;
  return hotKeys->shortcut(shortcut.name());
}

bool SwitcherPassThrough::matches(const std::optional<std::string_view>& bundleIdentifier) {
  if (!bundleIdentifier) return false;
  static const std::set<std::string, std::less<>> listed{
      "com.apple.ScreenSharing",        "com.microsoft.rdc.macos",           "com.teamviewer.TeamViewer",
      "org.virtualbox.app.VirtualBoxVM", "com.citrix.XenAppViewer",           "com.citrix.receiver.icaviewer.mac",
      "com.nicesoftware.dcvviewer",      "com.vmware.fusion",                 "com.utmapp.UTM",
  };
  // The prefix ends in a dot, so "com.parallels.desktop" matches and "com.parallelsx" does not.
  return listed.contains(*bundleIdentifier) || bundleIdentifier->starts_with(kPrefix);
}

bool SwitcherPassThrough::shouldPassThrough(const std::optional<std::string_view>& bundleIdentifier, bool isFullScreen) {
  return isFullScreen && matches(bundleIdentifier);
}

bool SwitcherPassThrough::frontApplicationPassesThrough() {
  auto* workspace = platform::Platform::current().workspace;
  if (!workspace) return false;
  auto front = workspace->frontmostApplication();
  if (!front) return false;
  const auto bundleIdentifier = front->bundleIdentifier();
  if (!bundleIdentifier || !matches(std::string_view(*bundleIdentifier))) return false;
  const AXUIElement application(platform::Platform::current().accessibility->application(front->processIdentifier()));
  // The limit must be in place before the attribute read; the window is a separate element and
  // gets its own.
  AXTimeoutPolicy::setTimeout(kMessagingTimeout, application);
  auto focused = application.attribute<AXUIElement>("AXFocusedWindow");
  if (!focused || !*focused) return false;
  const AXUIElement& window = **focused;
  AXTimeoutPolicy::setTimeout(kMessagingTimeout, window);
  auto fullScreen = window.attribute<bool>("AXFullScreen");
  // A failed read or a missing value counts as not full screen, and the switcher keeps the keys.
  const bool isFullScreen = fullScreen && *fullScreen && **fullScreen;
  return shouldPassThrough(std::string_view(*bundleIdentifier), isFullScreen);
}

}  // namespace quillmere
