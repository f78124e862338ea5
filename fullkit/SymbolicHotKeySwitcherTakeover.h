// SymbolicHotKeySwitcherTakeover: the full flavour's SystemSwitcherTakeover. While the window switcher
// owns command-tab (system hot keys 1 and 2) or command-grave (27), the system's own hot keys for them
// are off; they go on again when the switcher lets go, at quit, on SIGTERM, SIGINT or SIGHUP, and, after
// a crash, at the next launch.
//
// The record: "systemSwitcherDisabledHotKeys" in the user defaults, the ascending hot keys the program has
// switched off and not yet on again. It is written before any key goes off, and a key whose switching on
// fails stays in it, so that a later restore (this run's or the next launch's) still repairs the system.
//
// Main thread, except signalRestore, which runs on the signal queue too; the only state the two share is
// the snapshot, under its lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "kit/switcher/SystemSwitcherTakeover.h"
#include "platform/foundation/ObserverToken.h"

namespace quillmere {

namespace platform {
class NotificationCenter;
class PrivateLoader;
class UserDefaults;
}  // namespace platform

// CGSSetSymbolicHotKeyEnabled (0: success) and, when it resolved, CGSIsSymbolicHotKeyEnabled.
struct SymbolicHotKeyFunctions {
  std::function<std::int32_t(std::int32_t, bool)> setEnabled;
  std::optional<std::function<bool(std::int32_t)>> isEnabled;
};

// How the termination-signal handlers are installed: given the restore, answers the uninstall function.
struct TerminationSignalHooks {
  std::function<std::function<void()>(std::function<void()> restore)> install;
  // With the program's signal owner installed: the restore is registered with it, for when the ordinary
  // termination cannot run. Otherwise makeSignalSources for SIGTERM, SIGINT and SIGHUP, asking the
  // installed platform's main loop first.
  static TerminationSignalHooks live();
};

// The hot keys the signal path restores, shared with the signal queue.
class DisabledHotKeySnapshot {
 public:
  void replace(std::set<std::int32_t> keys);
  // Answers the keys and leaves the snapshot empty.
  std::set<std::int32_t> take();

 private:
  std::mutex mutex_;
  std::set<std::int32_t> keys_;
};

class SymbolicHotKeySwitcherTakeover final : public SystemSwitcherTakeover,
                                             public std::enable_shared_from_this<SymbolicHotKeySwitcherTakeover> {
 public:
  static constexpr const char* recordKey = "systemSwitcherDisabledHotKeys";
  static constexpr const char* willTerminateNotification = "NSApplicationWillTerminateNotification";

  // Resolves the hot-key calls in the window-server library; none (with one warning) when the set call
  // is missing: the system's switching keys then stay as they are.
  static std::shared_ptr<SymbolicHotKeySwitcherTakeover> make(platform::PrivateLoader& loader,
                                                              platform::UserDefaults& defaults,
                                                              TerminationSignalHooks signalHooks);
  static std::optional<SymbolicHotKeyFunctions> resolveFunctions(platform::PrivateLoader& loader);

  SymbolicHotKeySwitcherTakeover(SymbolicHotKeyFunctions functions, platform::UserDefaults& defaults,
                                 TerminationSignalHooks signalHooks);
  ~SymbolicHotKeySwitcherTakeover() override;

  // At will-terminate, restoreIfNeeded() (while this object lives).
  void installTerminationObserver(platform::NotificationCenter& center);

  void setTakenOver(const std::set<SystemSwitcherShortcut>& shortcuts) override;
  void restoreIfNeeded() override;

  // The signal path's restore: takes the snapshot, switches its keys on, and rewrites the record with the
  // keys that stayed off (removing it when none did). Any thread; a second run finds nothing to do.
  static void signalRestore(DisabledHotKeySnapshot& snapshot,
                            const std::function<std::int32_t(std::int32_t, bool)>& setEnabled,
                            platform::UserDefaults& defaults, const std::function<void(const std::string&)>& log,
                            std::thread::id mainThread = {});

  // The system hot keys of a shortcut.
  static std::set<std::int32_t> hotKeys(SystemSwitcherShortcut shortcut);

  const std::set<std::int32_t>& disabled() const { return disabled_; }
  const std::set<SystemSwitcherShortcut>& requested() const { return requested_; }
  bool signalHooksInstalled() const { return static_cast<bool>(uninstallSignalHooks_); }

 private:
  void writeRecord(const std::set<std::int32_t>& keys);
  std::set<std::int32_t> readRecord() const;
  void publishSnapshot();
  void uninstallSignalHooksIfIdle();

  SymbolicHotKeyFunctions functions_;
  platform::UserDefaults& defaults_;
  TerminationSignalHooks signalHooks_;
  std::set<SystemSwitcherShortcut> requested_;
  std::set<std::int32_t> disabled_;  // off by this program and not on again (failed switch-ons included)
  std::shared_ptr<DisabledHotKeySnapshot> disabledSnapshot_{std::make_shared<DisabledHotKeySnapshot>()};
  platform::ObserverToken terminationObserver_;
  std::function<void()> uninstallSignalHooks_;  // set while the signal handlers are installed
};

}  // namespace quillmere
