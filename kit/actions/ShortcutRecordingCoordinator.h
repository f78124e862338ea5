// ShortcutRecordingCoordinator: lets one shortcut chip record at a time. While one records, a local
// key-down monitor on the program's windows swallows every key-down and republishes it, one main-loop
// turn later, as "ShortcutRecorder.keyCaptured" on the default centre; the active recorder's id is
// published so other chips stop recording and the global hot keys stay off meanwhile. Any of the
// program's windows closing or resigning key, and the program resigning active, end the recording.
// Main thread only.
//
// Invariant: at most one monitor, and it exists only while activeRecorderID is set (when the
// coordinator installs monitors at all).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/actions/ShortcutInputs.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/runloop/Observable.h"

namespace quillmere::platform {
class NotificationCenter;
}

namespace quillmere {

class ShortcutRecordingCoordinator final : public ShortcutRecordingSource {
 public:
  static constexpr const char* kKeyCaptured = "ShortcutRecorder.keyCaptured";
  static constexpr const char* kKeyCodeKey = "keyCode";                   // int
  static constexpr const char* kRawModifierFlagsKey = "rawModifierFlags";  // std::uint64_t

  // The process-wide coordinator over the default centre, with the monitor on; made on first use.
  static ShortcutRecordingCoordinator& shared();
  // Drops the shared one (the end of a scripted run); the next shared() makes a fresh one.
  static void resetShared();

  ShortcutRecordingCoordinator(platform::NotificationCenter& notificationCenter, bool installsEventMonitor);
  ~ShortcutRecordingCoordinator() override;
  ShortcutRecordingCoordinator(const ShortcutRecordingCoordinator&) = delete;
  ShortcutRecordingCoordinator& operator=(const ShortcutRecordingCoordinator&) = delete;
  // Expires as the coordinator goes: a chip on show may outlive the shared one (the end of a run drops the
  // coordinator and the windows in any order).
  std::weak_ptr<bool> aliveToken() const { return alive_; }

  void beginRecording(const std::string& name);
  // Ends the recording only when `name` is the active one.
  void endRecording(const std::string& name);
  void setActiveRecorder(std::optional<std::string> id);
  void removeMonitor();

  const platform::Observable<std::optional<std::string>>& activeRecorderID() const { return activeRecorderID_; }
  bool hasMonitor() const { return monitor_ != nullptr; }
  bool installsEventMonitor() const { return installsEventMonitor_; }

  // ShortcutRecordingSource
  bool isRecording() const override { return activeRecorderID_.peek().has_value(); }
  platform::Subscription observeRecording(std::function<void()> onChange) override;
  // Observed: a read inside a tracking is told when it changes.
  bool isRecordingSwitcherShortcut() const override { return isRecordingSwitcherShortcut_.get(); }

 private:
  platform::Observable<std::optional<std::string>> activeRecorderID_{std::nullopt};
  std::unique_ptr<platform::Subscription> monitor_;
  std::vector<platform::ObserverToken> observers_;
  bool installsEventMonitor_{true};
  platform::NotificationCenter& notificationCenter_;
  platform::Observable<bool> isRecordingSwitcherShortcut_{false};
  std::shared_ptr<bool> alive_{std::make_shared<bool>(true)};
};

}  // namespace quillmere
