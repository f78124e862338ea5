#include "fullkit/SymbolicHotKeySwitcherTakeover.h"

#include <cassert>
#include <limits>
#include <thread>

#include "core/services/Logger.h"
#include "fullkit/MainThread.h"
#include "fullkit/TerminationSignalSources.h"
#include "platform/Platform.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/private/PrivateFunctions.h"
#include "platform/private/PrivateLoader.h"
#include "platform/runloop/MainLoop.h"

namespace quillmere {

using platform::DefaultsValue;

namespace {

std::string failure(const char* verb, std::int32_t key, std::int32_t code) {
  return std::string(verb) + " system hot key " + std::to_string(key) + " failed: CGError " + std::to_string(code);
}

}  // namespace

// ---- Snapshot -----------------------------------------------------------------------------------------

void DisabledHotKeySnapshot::replace(std::set<std::int32_t> keys) {
  std::lock_guard lock(mutex_);
  keys_ = std::move(keys);
}

std::set<std::int32_t> DisabledHotKeySnapshot::take() {
  std::lock_guard lock(mutex_);
  return std::exchange(keys_, {});
}

// ---- Signal hooks ---------------------------------------------------------------------------------------

TerminationSignalHooks TerminationSignalHooks::live() {
  return {[](std::function<void()> restore) {
    // In the program the signals have one owner: it terminates as usual and keeps the restore for when
    // the termination cannot run.
    if (auto remove = TerminationSignalOwner::addEmergencyRestore(restore)) return std::move(*remove);
    TerminationSignalOptions options;
    if (platform::Platform::installed()) options.mainLoop = platform::Platform::current().mainLoop;
    return makeSignalSources(std::move(restore), std::move(options));
  }};
}

// ---- Making ---------------------------------------------------------------------------------------------

std::optional<SymbolicHotKeyFunctions> SymbolicHotKeySwitcherTakeover::resolveFunctions(platform::PrivateLoader& loader) {
  namespace priv = platform::priv;
  auto library = loader.open(priv::kSkyLightPath, platform::kLoadNow);
  if (!library) return std::nullopt;
  auto set = platform::resolveSymbol<priv::CGSSetSymbolicHotKeyEnabledFn>(loader, *library, "CGSSetSymbolicHotKeyEnabled");
  if (!set) return std::nullopt;
  SymbolicHotKeyFunctions functions{*set, std::nullopt};
  if (auto again = loader.open(priv::kSkyLightPath, platform::kLoadNow)) {
    functions.isEnabled =
        platform::resolveSymbol<priv::CGSIsSymbolicHotKeyEnabledFn>(loader, *again, "CGSIsSymbolicHotKeyEnabled");
  }
  return functions;
}

std::shared_ptr<SymbolicHotKeySwitcherTakeover> SymbolicHotKeySwitcherTakeover::make(platform::PrivateLoader& loader,
                                                                                     platform::UserDefaults& defaults,
                                                                                     TerminationSignalHooks signalHooks) {
  auto functions = resolveFunctions(loader);
  if (!functions) {
    Logger::warning("CGSSetSymbolicHotKeyEnabled is unavailable; the system \u2318Tab and \u2318` shortcuts stay on");
    return nullptr;
  }
  return std::make_shared<SymbolicHotKeySwitcherTakeover>(std::move(*functions), defaults, std::move(signalHooks));
}

SymbolicHotKeySwitcherTakeover::SymbolicHotKeySwitcherTakeover(SymbolicHotKeyFunctions functions,
                                                               platform::UserDefaults& defaults,
                                                               TerminationSignalHooks signalHooks)
    : functions_(std::move(functions)), defaults_(defaults), signalHooks_(std::move(signalHooks)) {}

SymbolicHotKeySwitcherTakeover::~SymbolicHotKeySwitcherTakeover() {
  // The handlers reach the snapshot through their own share of it; the sources still stop with us.
  if (uninstallSignalHooks_) std::exchange(uninstallSignalHooks_, nullptr)();
}

void SymbolicHotKeySwitcherTakeover::installTerminationObserver(platform::NotificationCenter& center) {
  assert(isOnMainThread());
  std::weak_ptr<SymbolicHotKeySwitcherTakeover> weak = weak_from_this();
  terminationObserver_ = center.addObserver(willTerminateNotification, [weak](const platform::Notification&) {
    if (auto self = weak.lock()) self->restoreIfNeeded();
  });
}

std::set<std::int32_t> SymbolicHotKeySwitcherTakeover::hotKeys(SystemSwitcherShortcut shortcut) {
  switch (shortcut) {
    case SystemSwitcherShortcut::commandTab: return {1, 2};
    case SystemSwitcherShortcut::commandGrave: return {27};
  }
  return {};
}

// ---- The record -----------------------------------------------------------------------------------------

void SymbolicHotKeySwitcherTakeover::writeRecord(const std::set<std::int32_t>& keys) {
  if (keys.empty()) {
    defaults_.remove(recordKey);
    return;
  }
  DefaultsValue::Array list;
  for (auto key : keys) list.emplace_back(key);  // a std::set iterates in ascending order
  defaults_.set(recordKey, DefaultsValue(std::move(list)));
}

std::set<std::int32_t> SymbolicHotKeySwitcherTakeover::readRecord() const {
  auto stored = defaults_.arrayForKey(recordKey);
  if (!stored) return {};
  std::set<std::int32_t> keys;
  for (const auto& element : *stored) {
    auto value = element.getInteger();
    if (!value) return {};  // an element of another kind makes the whole record unreadable
    if (*value >= std::numeric_limits<std::int32_t>::min() && *value <= std::numeric_limits<std::int32_t>::max()) {
      keys.insert(static_cast<std::int32_t>(*value));
    }
  }
  return keys;
}

void SymbolicHotKeySwitcherTakeover::publishSnapshot() { disabledSnapshot_->replace(disabled_); }

void SymbolicHotKeySwitcherTakeover::uninstallSignalHooksIfIdle() {
  if (disabled_.empty() && uninstallSignalHooks_) std::exchange(uninstallSignalHooks_, nullptr)();
}

// ---- Taking over ----------------------------------------------------------------------------------------

void SymbolicHotKeySwitcherTakeover::setTakenOver(const std::set<SystemSwitcherShortcut>& shortcuts) {
  assert(isOnMainThread());
  if (shortcuts == requested_) return;
  requested_ = shortcuts;

  std::set<std::int32_t> desired;
  for (auto shortcut : shortcuts) desired.merge(hotKeys(shortcut));

  std::set<std::int32_t> toEnable;
  for (auto key : disabled_) {
    if (!desired.count(key)) toEnable.insert(key);
  }
  std::set<std::int32_t> toDisable;
  for (auto key : desired) {
    if (disabled_.count(key)) continue;
    // A key the user already has off is neither switched off nor, later, on by us.
    if (functions_.isEnabled && !(*functions_.isEnabled)(key)) continue;
    toDisable.insert(key);
  }

  if (!toDisable.empty()) {
    std::set<std::int32_t> record = disabled_;
    record.insert(toDisable.begin(), toDisable.end());
    writeRecord(record);  // before any key changes
    if (!uninstallSignalHooks_ && signalHooks_.install) {
      auto snapshot = disabledSnapshot_;
      auto setEnabled = functions_.setEnabled;
      platform::UserDefaults* defaults = &defaults_;
      auto mainThread = std::this_thread::get_id();
      uninstallSignalHooks_ = signalHooks_.install([snapshot, setEnabled, defaults, mainThread] {
        signalRestore(
            *snapshot, setEnabled, *defaults,
            [](const std::string& line) { Logger::info("[SwitcherTakeover] " + line); }, mainThread);
      });
    }
    for (auto key : toDisable) {
      if (auto code = functions_.setEnabled(key, false); code != 0) Logger::warning(failure("Disabling", key, code));
    }
  }

  std::set<std::int32_t> stillOff;
  for (auto key : toEnable) {
    if (auto code = functions_.setEnabled(key, true); code != 0) {
      Logger::warning(failure("Re-enabling", key, code));
      stillOff.insert(key);  // kept, so that a later restore tries again
    }
  }

  // A failed switch-off still counts as off: switching it on later is harmless.
  for (auto key : toEnable) {
    if (!stillOff.count(key)) disabled_.erase(key);
  }
  disabled_.insert(toDisable.begin(), toDisable.end());
  publishSnapshot();
  writeRecord(disabled_);
  uninstallSignalHooksIfIdle();
}

void SymbolicHotKeySwitcherTakeover::restoreIfNeeded() {
  assert(isOnMainThread());
  std::set<std::int32_t> keys = readRecord();
  keys.insert(disabled_.begin(), disabled_.end());
  std::set<std::int32_t> stillOff;
  for (auto key : keys) {
    if (auto code = functions_.setEnabled(key, true); code != 0) {
      Logger::warning(failure("Re-enabling", key, code));
      stillOff.insert(key);
    }
  }
  writeRecord(stillOff);  // removed when every key is on again
  disabled_ = stillOff;
  publishSnapshot();
  requested_.clear();
  uninstallSignalHooksIfIdle();
}

void SymbolicHotKeySwitcherTakeover::signalRestore(DisabledHotKeySnapshot& snapshot,
                                                   const std::function<std::int32_t(std::int32_t, bool)>& setEnabled,
                                                   platform::UserDefaults& defaults,
                                                   const std::function<void(const std::string&)>& log,
                                                   std::thread::id mainThread) {
  std::set<std::int32_t> keys = snapshot.take();
  if (keys.empty()) return;
  bool onMain = std::this_thread::get_id() == mainThread;
  DefaultsValue::Array stillOff;
  for (auto key : keys) {
    std::int32_t code = setEnabled(key, true);
    log("re-enabled system hot key " + std::to_string(key) + " (main thread: " + (onMain ? "true" : "false") +
        "): CGError " + std::to_string(code));
    if (code != 0) stillOff.emplace_back(key);
  }
  if (stillOff.empty()) {
    defaults.remove(recordKey);
    log("cleared the record of disabled hot keys");
  } else {
    // The next launch tries these again.
    std::string kept = std::to_string(stillOff.size());
    defaults.set(recordKey, DefaultsValue(std::move(stillOff)));
    log("kept " + kept + " hot keys that stayed off in the record");
  }
}

}  // namespace quillmere
