/*
 * Decides who takes a typed key, the system's switching keys or the stored shortcuts, and tells
 * the listeners of the matching names. keyDown() asks systemHotKey() first, then compares the key
 * with every stored shortcut and notes the matches in held_, from which keyUp() later finds what
 * to release. Handlers are not called directly: deliver() posts them to the main loop, holding
 * listeners weakly so that one removed in the meantime is skipped. A shared alive flag lets a
 * subscription end after the registrar is gone.
 */
#include "platform/sim/SimHotKeys.h"

#include <algorithm>

#include "platform/runloop/MainLoop.h"

namespace quillmere::sim {

namespace {
// The system's own switching keys, all on: the application switcher forward (1, Command-Tab) and
// backward (2, Command-Shift-Tab), and the cycling through an application's windows (27,
// Command-grave accent). The simulated system knows no others until a test defines them.
struct KnownSymbolicHotKey {
  int number;
  std::uint16_t keyCode;
  std::uint32_t carbonModifiers;
};
// Used twice: to fill the table at construction, and by isActedOn() to tell which numbers the
// system acts on. Modifiers are Carbon bits, so 256 | 512 is command with shift.
constexpr KnownSymbolicHotKey kKnownSymbolicHotKeys[] = {{1, 48, 256}, {2, 48, 256 | 512}, {27, 50, 256}};
}  // namespace

SimHotKeys::SimHotKeys(platform::UserDefaults& defaults, platform::MainLoop& loop) : storage_(defaults), loop_(loop) {
  for (const auto& key : kKnownSymbolicHotKeys)
    symbolicHotKeys_.emplace(key.number, SymbolicKey{key.keyCode, key.carbonModifiers, true});
}

// Subscriptions may outlive this object; the flag keeps their ending from touching listeners_.
SimHotKeys::~SimHotKeys() { *alive_ = false; }

std::optional<platform::HotKeyShortcut> SimHotKeys::shortcut(const std::string& name) const {
  return storage_.shortcut(name);
}

// Nothing is cached: keyDown() reads the storage anew, so a changed shortcut counts from the next
// key press.
void SimHotKeys::setShortcut(const std::optional<platform::HotKeyShortcut>& shortcut, const std::string& name) {
  storage_.setShortcut(shortcut, name);
}

std::vector<std::string> SimHotKeys::storedNames() const { return storage_.storedNames(); }

platform::Subscription SimHotKeys::observe(const std::string& name, std::function<void(platform::HotKeyEventKind)> handler) {
  auto listener = std::make_shared<Listener>(Listener{name, std::move(handler), true});
  // Keyed by name and removed through its own position: a library of many actions observes and forgets
  // each name once, without a scan of all the others.
  auto position = listeners_.emplace(name, listener);
  return platform::Subscription(
      [this, position, weakAlive = std::weak_ptr<bool>(alive_), weak = std::weak_ptr<Listener>(listener)] {
        auto l = weak.lock();
        if (!l) return;
        // Cleared before the alive check, so a delivery already posted finds the listener inactive
        // even if something still holds it.
        l->active = false;
        auto alive = weakAlive.lock();
        if (!alive || !*alive) return;
        listeners_.erase(position);
      });
}

std::optional<bool> SimHotKeys::isSymbolicHotKeyEnabled(int hotKey) const {
  auto it = symbolicHotKeys_.find(hotKey);
  if (it == symbolicHotKeys_.end()) return std::nullopt;
  return it->second.enabled;
}

// An unknown number is refused and not added; defineSymbolicHotKey() adds one.
bool SimHotKeys::setSymbolicHotKeyEnabled(int hotKey, bool enabled) {
  auto it = symbolicHotKeys_.find(hotKey);
  if (it == symbolicHotKeys_.end()) return false;
  it->second.enabled = enabled;
  return true;
}

// Lists disabled keys too, in order of their numbers.
std::optional<std::vector<platform::SymbolicHotKey>> SimHotKeys::copySymbolicHotKeys() const {
  std::vector<platform::SymbolicHotKey> out;
  for (const auto& [number, key] : symbolicHotKeys_)
    out.push_back(platform::SymbolicHotKey{number, key.keyCode, key.carbonModifiers, key.enabled});
  return out;
}

void SimHotKeys::defineSymbolicHotKey(int hotKey, std::uint16_t keyCode, std::uint32_t carbonModifiers, bool enabled) {
  // Overwrites an entry with the same number. Redefining 27 moves that action to the new key,
  // since isActedOn() goes by number alone.
  symbolicHotKeys_[hotKey] = SymbolicKey{keyCode, carbonModifiers, enabled};
}

// Deliveries already posted still arrive, and the system's switching keys work on, as keyDown()
// checks them before this switch.
void SimHotKeys::setEnabled(bool enabled) {
  enabled_ = enabled;
  if (!enabled) held_.clear();
}

bool SimHotKeys::isActedOn(int hotKey) {
  for (const auto& key : kKnownSymbolicHotKeys)
    if (key.number == hotKey) return true;
  return false;
}

std::optional<int> SimHotKeys::systemHotKey(std::uint16_t keyCode, std::uint64_t modifierFlags) const {
  if (systemSuspended_) return std::nullopt;
  // Carbon's modifier bits of the event flags: command 256, shift 512, option 2048, control 4096.
  std::uint32_t carbon = 0;
  if (modifierFlags & platform::HotKeyShortcut::commandFlag) carbon |= 256;
  if (modifierFlags & platform::HotKeyShortcut::shiftFlag) carbon |= 512;
  if (modifierFlags & platform::HotKeyShortcut::optionFlag) carbon |= 2048;
  if (modifierFlags & platform::HotKeyShortcut::controlFlag) carbon |= 4096;
  for (const auto& [number, key] : symbolicHotKeys_) {
    // The modifiers must match exactly: command with shift gives 768, which is hot key 2 and not
    // 1, and adding option to command gives 2304, which is neither. Flags other than the four
    // above are ignored.
    if (key.enabled && key.keyCode == keyCode && key.carbonModifiers == carbon && isActedOn(number)) return number;
  }
  return std::nullopt;
}

std::vector<std::string> SimHotKeys::keyDown(std::uint16_t keyCode, std::uint64_t modifierFlags) {
  std::vector<std::string> names;
  if (auto system = systemHotKey(keyCode, modifierFlags)) {
    if (systemHotKeyAction) systemHotKeyAction(*system);
    // Nothing is put in held_, so the release of a system key delivers nothing.
    return names;
  }
  if (!enabled_) return names;
  // Several names may share one shortcut; all of them are pressed.
  for (const auto& name : storage_.storedNames()) {
    auto stored = storage_.shortcut(name);
    if (stored && stored->matches(keyCode, modifierFlags)) names.push_back(name);
  }
  // A repeat writes the same entry again, so a key held through many key-downs still gives one
  // key-up.
  for (const auto& name : names) held_[name] = keyCode;
  deliver(names, platform::HotKeyEventKind::keyDown);
  return names;
}

// Matches on the key code alone, so letting go of the modifiers first does not lose the key-up.
std::vector<std::string> SimHotKeys::keyUp(std::uint16_t keyCode) {
  std::vector<std::string> names;
  for (auto it = held_.begin(); it != held_.end();) {
    if (it->second == keyCode) {
      names.push_back(it->first);
      it = held_.erase(it);
    } else {
      ++it;
    }
  }
  deliver(names, platform::HotKeyEventKind::keyUp);
  return names;
}

std::vector<std::string> SimHotKeys::press(std::uint16_t keyCode, std::uint64_t modifierFlags) {
  auto names = keyDown(keyCode, modifierFlags);
  keyUp(keyCode);
  return names;
}

void SimHotKeys::deliver(const std::vector<std::string>& names, platform::HotKeyEventKind kind) {
  for (const auto& name : names) {
    const auto [first, last] = listeners_.equal_range(name);
    // Posting leaves listeners_ unchanged during this walk; a handler that adds or ends
    // subscriptions does so on a later turn.
    for (auto it = first; it != last; ++it) {
      const auto& listener = it->second;
      loop_.post([weak = std::weak_ptr<Listener>(listener), kind] {
        // The locked pointer keeps the handler alive while it runs, even if it ends its own
        // subscription.
        if (auto l = weak.lock(); l && l->active) l->handler(kind);
      });
    }
  }
}

}  // namespace quillmere::sim
