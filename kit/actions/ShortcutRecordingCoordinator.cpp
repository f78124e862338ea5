/*
 * Tracks which recorder, by name, is recording, and feeds it the keys typed in the program's
 * windows. beginRecording publishes the name and installs a key monitor that posts kKeyCaptured;
 * endRecording with the same name, a window closing or losing key status, or the application
 * resigning active ends it. The id changes only through setActiveRecorder, so the hot key
 * suspension and the switcher flag follow it.
 */
#include "kit/actions/ShortcutRecordingCoordinator.h"

#include <cstdint>

#include "platform/Platform.h"
#include "platform/appkit/HotKeys.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SharedStateResets.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/EventMonitor.h"
#include "platform/ui/Window.h"

namespace quillmere {

namespace {
std::unique_ptr<ShortcutRecordingCoordinator>& sharedSlot() {
  static std::unique_ptr<ShortcutRecordingCoordinator> slot;
  // A static, so the reset is registered once, on the first use of the slot.
  [[maybe_unused]] static const bool registered =
      platform::SharedStateResets::addForProgramRun("ShortcutRecordingCoordinator", [] { ShortcutRecordingCoordinator::resetShared(); });
  return slot;
}
}  // namespace

ShortcutRecordingCoordinator& ShortcutRecordingCoordinator::shared() {
  auto& slot = sharedSlot();
  // Needs an installed platform with a notification center, which is dereferenced here.
  if (!slot) slot = std::make_unique<ShortcutRecordingCoordinator>(*platform::Platform::current().notifications, true);
  return *slot;
}

void ShortcutRecordingCoordinator::resetShared() {
  // The old coordinator lives until the function returns, so the installed source is withdrawn
  // before its object is destroyed. A source installed by someone else stays.
  auto old = std::move(sharedSlot());
  if (old && ShortcutRecordingSource::installed() == old.get()) ShortcutRecordingSource::install(nullptr);
}

ShortcutRecordingCoordinator::ShortcutRecordingCoordinator(platform::NotificationCenter& notificationCenter,
                                                           bool installsEventMonitor)
    : installsEventMonitor_(installsEventMonitor), notificationCenter_(notificationCenter) {
  std::weak_ptr<bool> alive = alive_;
  for (const char* name : {platform::ui::Window::kWillCloseNotification, platform::ui::Window::kDidResignKeyNotification,
                           platform::OwnApplication::didResignActiveNotification}) {
    observers_.push_back(notificationCenter_.addObserver(name, [this, alive](const platform::Notification&) {
      if (alive.expired()) return;
      removeMonitor();
      setActiveRecorder(std::nullopt);
    }));
  }
}

ShortcutRecordingCoordinator::~ShortcutRecordingCoordinator() {
  *alive_ = false;
  // The observers test expired(), which turns true only when the token is released.
  alive_.reset();
  removeMonitor();
}

void ShortcutRecordingCoordinator::setActiveRecorder(std::optional<std::string> id) {
  // A prefix test: "switcher.next" matches, "my.switcher.next" does not.
  const bool switcher = id && id->rfind("switcher.", 0) == 0;
  // While a chip records, the system's own switching keys reach it too: it tells the user they are taken.
  if (platform::Platform::installed() && platform::Platform::current().hotKeys)
    platform::Platform::current().hotKeys->setSystemHotKeysSuspended(id.has_value());
  // Set before the post, so listeners that read the id see the new one.
  activeRecorderID_.set(std::move(id));
  if (isRecordingSwitcherShortcut_.set(switcher))
    notificationCenter_.post(ShortcutRecordingSource::kSwitcherRecordingDidChange, this);
}

void ShortcutRecordingCoordinator::beginRecording(const std::string& name) {
  // Dropped first, so moving from one chip to another does not leave two monitors.
  removeMonitor();
  setActiveRecorder(name);
  if (!installsEventMonitor_) return;
  // Every key-down of the program's windows, repeats included, goes to the recording chip instead of
  // the focused control, the menus' key equivalents and the window. The post waits for a later turn.
  monitor_ = std::make_unique<platform::Subscription>(platform::ui::LocalEventMonitors::shared().addKeyMonitor(
      platform::ui::kKeyDownMask, [](const platform::ui::KeyEvent& event) -> std::optional<platform::ui::KeyEvent> {
        // Copied out because the posted task runs after the event reference has ended.
        const int keyCode = event.keyCode;
        const std::uint64_t flags = event.modifierFlags;
        auto& platform = platform::Platform::current();
        platform::NotificationCenter* center = platform.notifications;
        if (platform.mainLoop && center)
          platform.mainLoop->post([center, keyCode, flags] {
            center->post(kKeyCaptured, nullptr, {{kKeyCodeKey, std::any(keyCode)}, {kRawModifierFlagsKey, std::any(flags)}});
          });
        // An empty result swallows the key-down.
        return std::nullopt;
      }));
}

void ShortcutRecordingCoordinator::endRecording(const std::string& name) {
  // A late end from chip A, after B has begun, must not stop B.
  if (activeRecorderID_.peek() != name) return;
  removeMonitor();
  setActiveRecorder(std::nullopt);
}

void ShortcutRecordingCoordinator::removeMonitor() { monitor_.reset(); }

platform::Subscription ShortcutRecordingCoordinator::observeRecording(std::function<void()> onChange) {
  return activeRecorderID_.observe([onChange = std::move(onChange)](const std::optional<std::string>&) { onChange(); });
}

}  // namespace quillmere
