/*
 * Converts shortcuts to and from their user-defaults form and keeps one entry per name under a
 * common key prefix. Reads go through fromStoredValue, so a malformed entry counts as no shortcut.
 * Writes compare with the current entry first, then post a change notification if a platform with
 * a notification centre is installed.
 */
#include "platform/appkit/HotKeys.h"

#include <limits>

#include "platform/Platform.h"
#include "platform/appkit/HotKeyText.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

namespace quillmere::platform {

DefaultsValue HotKeyShortcut::storedValue() const {
  DefaultsValue::Dictionary d;
  d.emplace("keyCode", DefaultsValue(static_cast<std::int64_t>(keyCode_)));
  d.emplace("modifierFlags", DefaultsValue(static_cast<std::int64_t>(modifiers_)));
  return DefaultsValue(std::move(d));
}

std::optional<HotKeyShortcut> HotKeyShortcut::fromStoredValue(const DefaultsValue& value) {
  const auto* d = value.getDictionary();
  if (!d) return std::nullopt;
  auto key = d->find("keyCode");
  auto flags = d->find("modifierFlags");
  if (key == d->end() || flags == d->end()) return std::nullopt;
  auto k = key->second.getInteger();
  auto f = flags->second.getInteger();
  // The range is checked before narrowing, or a stored 65536 would wrap to key code 0. The flags
  // need no such check, since the constructor masks them.
  if (!k || !f || *k < 0 || *k > std::numeric_limits<std::uint16_t>::max()) return std::nullopt;
  return HotKeyShortcut(static_cast<std::uint16_t>(*k), static_cast<std::uint64_t>(*f));
}

std::optional<HotKeyShortcut> HotKeyStorage::shortcut(const std::string& name) const {
  auto value = defaults_.objectForKey(std::string(HotKeys::defaultsKeyPrefix) + name);
  if (!value) return std::nullopt;
  return HotKeyShortcut::fromStoredValue(*value);
}

void HotKeyStorage::setShortcut(const std::optional<HotKeyShortcut>& shortcut, const std::string& name) {
  const std::string key = std::string(HotKeys::defaultsKeyPrefix) + name;
  if (shortcut) {
    // An equal shortcut is not written again; an entry that cannot be parsed reads as none and is
    // therefore overwritten.
    if (auto current = this->shortcut(name); !current || *current != *shortcut) defaults_.set(key, shortcut->storedValue());
  } else if (defaults_.hasPersistedValue(key)) {
    // The defaults change before the notification goes out, so a listener reading the name back
    // gets the new state.
    defaults_.remove(key);
  }
  // Every store and removal is told, so that each view showing the name reads it again.
  if (Platform::installed() && Platform::current().notifications)
    Platform::current().notifications->post(kHotKeyShortcutByNameDidChange, nullptr, {{kHotKeyNameKey, std::any(name)}});
}

std::vector<std::string> HotKeyStorage::storedNames() const {
  std::vector<std::string> names;
  // A key must be longer than the prefix, so the bare prefix gives no empty name;
  // "KeyboardShortcuts_switcher.allWindows" gives "switcher.allWindows".
  const auto prefix = HotKeys::defaultsKeyPrefix;
  for (const auto& [key, value] : defaults_.persistedValues())
    if (key.size() > prefix.size() && std::string_view(key).substr(0, prefix.size()) == prefix)
      names.push_back(key.substr(prefix.size()));
  return names;
}

}  // namespace quillmere::platform
