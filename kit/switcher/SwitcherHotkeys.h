// The switcher's two global shortcuts as one stream of presses and releases (SwitcherHotkeySource, over
// the keyboard-shortcut registrar), and the rule that leaves the keys to a remote-desktop or
// virtual-machine application whose focused window is in full screen (SwitcherPassThrough). Main thread.
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "kit/vocabulary/SwitcherShortcut.h"
#include "platform/appkit/HotKeys.h"
#include "platform/runloop/Subscription.h"

namespace quillmere {

class SwitcherHotkeySource {
 public:
  // (shortcut, true for key-down and false for key-up)
  using Deliver = std::function<void(SwitcherShortcut shortcut, bool isKeyDown)>;

  virtual ~SwitcherHotkeySource() = default;
  // Begins delivering; nothing while already delivering.
  virtual void start(Deliver deliver) = 0;
  virtual void stop() = 0;
  // The registrar's current binding of the shortcut's name, or none when unbound.
  virtual std::optional<platform::HotKeyShortcut> shortcut(SwitcherShortcut shortcut) const = 0;
};

// Over the installed platform's registrar.
class LiveSwitcherHotkeys final : public SwitcherHotkeySource {
 public:
  LiveSwitcherHotkeys() = default;
  LiveSwitcherHotkeys(const LiveSwitcherHotkeys&) = delete;
  LiveSwitcherHotkeys& operator=(const LiveSwitcherHotkeys&) = delete;

  void start(Deliver deliver) override;
  void stop() override { tasks_.clear(); }
  std::optional<platform::HotKeyShortcut> shortcut(SwitcherShortcut shortcut) const override;

  bool isListening() const { return !tasks_.empty(); }

 private:
  // One listener per shortcut, in case order, while listening; each ends when dropped.
  std::vector<platform::Subscription> tasks_;
};

struct SwitcherPassThrough {
  static constexpr std::string_view kPrefix = "com.parallels.";
  static constexpr float kMessagingTimeout = 0.1f;

  // One of the listed remote-desktop, screen-sharing and virtual-machine applications (exact,
  // case-sensitive), or an identifier beginning with the prefix; false for none.
  static bool matches(const std::optional<std::string_view>& bundleIdentifier);
  static bool shouldPassThrough(const std::optional<std::string_view>& bundleIdentifier, bool isFullScreen);
  // Whether the front application is such an application with its focused window in full screen.
  static bool frontApplicationPassesThrough();
};

}  // namespace quillmere
