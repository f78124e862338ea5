/*
 * Translates modifier bits between event flags and Carbon through one table, and uses that to turn
 * the system's symbolic hot keys into shortcuts.
 */
#include "kit/ui/SystemHotKeys.h"

#include <limits>

#include "platform/Platform.h"

namespace quillmere {

namespace {
using platform::HotKeyShortcut;
// Both conversions walk this table, so they stay inverse for these four modifiers. Command with
// shift gives 256 + 512 = 768, and 768 gives the two flags back.
constexpr std::pair<std::uint64_t, std::uint32_t> kModifiers[] = {
    {HotKeyShortcut::commandFlag, 256}, {HotKeyShortcut::shiftFlag, 512}, {HotKeyShortcut::optionFlag, 2048}, {HotKeyShortcut::controlFlag, 4096}};
}  // namespace

std::uint32_t carbonModifiers(std::uint64_t eventFlags) {
  std::uint32_t out = 0;
  for (auto [flag, carbon] : kModifiers)
    if (eventFlags & flag) out |= carbon;
  return out;
}

std::uint64_t eventModifierFlags(std::uint32_t carbon) {
  std::uint64_t out = 0;
  for (auto [flag, carbonBit] : kModifiers)
    if (carbon & carbonBit) out |= flag;
  return out;
}

std::vector<platform::HotKeyShortcut> systemReservedShortcuts(const platform::HotKeys& hotKeys) {
  std::vector<platform::HotKeyShortcut> out;
  auto copy = hotKeys.copySymbolicHotKeys();
  if (!copy) return out;
  for (const auto& key : *copy) {
    if (key.enabled != true || !key.keyCode || !key.carbonModifiers) continue;
    // Checked before the narrowing cast below, which would wrap: 65536 would turn into key code 0,
    // a different key.
    if (*key.keyCode < 0 || *key.keyCode > std::numeric_limits<std::uint16_t>::max()) continue;
    out.emplace_back(static_cast<std::uint16_t>(*key.keyCode), eventModifierFlags(static_cast<std::uint32_t>(*key.carbonModifiers)));
  }
  return out;
}

std::vector<platform::HotKeyShortcut> systemReservedShortcuts() {
  // The installed check must come first, as current() is used only once a platform is there.
  if (!platform::Platform::installed() || !platform::Platform::current().hotKeys) return {};
  return systemReservedShortcuts(*platform::Platform::current().hotKeys);
}

}  // namespace quillmere
