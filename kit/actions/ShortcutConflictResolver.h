// Which other bindable actions already own a key combination: the registry's actions by the shortcut the
// registrar stores for them, and (while the switcher is available) the switcher's two actions by their
// library bindings. Stateless; main thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/vocabulary/ActionID.h"
#include "platform/appkit/HotKeys.h"

namespace quillmere {

struct ShortcutConflictResolver {
  struct Conflict {
    platform::HotKeyShortcut proposedShortcut;
    std::vector<ActionID> conflictingActionIDs;
    std::vector<std::string> conflictingActionNames;  // same length and order as the ids

    // The ids joined by "|", "->", then "KEYCODE:CARBON".
    std::string id() const;
    friend bool operator==(const Conflict&, const Conflict&) = default;
  };

  // None without a shortcut or when no action but `owner` has it.
  static std::optional<Conflict> conflict(const std::optional<platform::HotKeyShortcut>& shortcut, const ActionID& owner);
};

}  // namespace quillmere
