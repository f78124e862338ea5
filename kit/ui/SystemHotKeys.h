// The system-wide hot keys the user has turned on, as registrar shortcuts (key code and event modifier
// flags), read afresh from the system's copy of its symbolic hot keys at every call; and the conversions
// between event modifier flags and Carbon modifiers. Main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/appkit/HotKeys.h"

namespace quillmere {

// Command 256, shift 512, option 2048, control 4096; every other flag dropped.
std::uint32_t carbonModifiers(std::uint64_t eventFlags);
std::uint64_t eventModifierFlags(std::uint32_t carbonModifiers);

// The enabled symbolic hot keys with an integer key code and modifiers, in the system's order; empty when
// the system call fails or no platform is installed.
std::vector<platform::HotKeyShortcut> systemReservedShortcuts();
std::vector<platform::HotKeyShortcut> systemReservedShortcuts(const platform::HotKeys& hotKeys);

}  // namespace quillmere
