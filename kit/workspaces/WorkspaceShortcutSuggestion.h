// The shortcut suggested for a newly saved workspace: the first of Control-Option-Command-1 to 9 that no
// binding of the library and no enabled system hot key takes (compared on shift, control, option and
// command only); none when the workspace already has a shortcut or all nine are taken.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/vocabulary/KeyboardShortcut.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"

namespace quillmere {

struct WorkspaceShortcutSuggestion {
  using Bindings = std::function<LibraryRuntimeSnapshot::ShortcutBindings()>;
  using SystemShortcuts = std::function<std::vector<KeyboardShortcut>()>;

  // Both sources are read on every call.
  static std::optional<KeyboardShortcut> suggestedShortcut(const std::string& actionID, const Bindings& bindings,
                                                           const SystemShortcuts& systemShortcuts);
};

// Binds the suggestion to the workspace's action in the library (the current environment's bindings and
// the system's hot keys) and answers it; none when there is none or the bind fails (logged).
std::optional<KeyboardShortcut> bindSuggestedShortcut(const std::string& actionID);

}  // namespace quillmere
