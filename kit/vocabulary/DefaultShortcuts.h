// The 32 built-in default key combinations of actions, as the registrar's shortcut values and as
// KeyboardShortcut pairs. Constants built once; any thread. The action registry attaches them to its
// actions; the library writes them as its default shortcut bindings.
#pragma once

#include <unordered_map>
#include <utility>
#include <vector>

#include "kit/vocabulary/ActionID.h"
#include "kit/vocabulary/KeyboardShortcut.h"
#include "platform/appkit/HotKeys.h"

namespace quillmere {

struct DefaultShortcuts {
  DefaultShortcuts() = delete;

  // The table in its fixed order.
  static const std::vector<std::pair<ActionID, platform::HotKeyShortcut>>& defaultShortcutTable();
  // The same pairs by id.
  static const std::unordered_map<ActionID, platform::HotKeyShortcut>& defaultShortcuts();
  // The table as KeyboardShortcut pairs, in table order.
  static const std::vector<std::pair<ActionID, KeyboardShortcut>>& defaultKeyBindings();
};

}  // namespace quillmere
