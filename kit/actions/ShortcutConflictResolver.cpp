/*
 * Gathers every rival of a proposed key combination into one Conflict instead of stopping at the
 * first. Registered actions are compared first, in the registry's cached order, and the switcher's
 * bindings are appended after them. Nothing is kept between calls, so each answer reflects the
 * registrar, registry and library as they stand at that moment.
 */
#include "kit/actions/ShortcutConflictResolver.h"

#include "core/services/FeatureGate.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/library/domain/LibraryEnvironment.h"
#include "kit/library/store/SQLiteLibrary.h"
#include "kit/ui/SystemHotKeys.h"
#include "kit/vocabulary/KeyboardShortcut.h"
#include "kit/vocabulary/Localized.h"
#include "platform/Platform.h"

namespace quillmere {

// Ids a and b with key code 48 and a carbon value of 256 give "a|b->48:256". The same rivals in
// another order give another text.
std::string ShortcutConflictResolver::Conflict::id() const {
  std::string out;
  for (std::size_t i = 0; i < conflictingActionIDs.size(); ++i) {
    if (i) out += '|';
    out += conflictingActionIDs[i].rawValue();
  }
  return out + "->" + std::to_string(proposedShortcut.keyCode()) + ':' +
         std::to_string(carbonModifiers(proposedShortcut.modifierFlags()));
}

std::optional<ShortcutConflictResolver::Conflict> ShortcutConflictResolver::conflict(
    const std::optional<platform::HotKeyShortcut>& shortcut, const ActionID& owner) {
  if (!shortcut) return std::nullopt;
  Conflict found{*shortcut, {}, {}};
  const platform::HotKeys* hotKeys =
      platform::Platform::installed() ? platform::Platform::current().hotKeys : nullptr;
  if (const ActionRegistry* registry = ActionRegistry::current()) {
    for (const auto& action : registry->cachedAllActions()) {
      // The owner is skipped so that recording its present combination again is no conflict.
      // Without a registrar there are no stored shortcuts to compare, so this loop finds nothing.
      if (action.id == owner || !hotKeys) continue;
      if (hotKeys->shortcut(action.id.rawValue()) == *shortcut) {
        found.conflictingActionIDs.push_back(action.id);
        found.conflictingActionNames.push_back(action.displayName);
      }
    }
  }
  if (FeatureGate::isAvailable(Feature::switcher) && LibraryEnvironment::hasCurrent()) {
    const auto& bindings = LibraryEnvironment::current().library().snapshotStore().shortcutBindings().peek();
    const std::pair<const char*, std::string> switcher[] = {
        {"switcher.allWindows",
         appshell::localized("settings.switcher.shortcuts.allWindows", "All Windows",
                             "Settings \u00B7 Switcher \u00B7 shortcut that lists all windows")},
        {"switcher.appWindows",
         appshell::localized("settings.switcher.shortcuts.appWindows", "Windows of Current App",
                             "Settings \u00B7 Switcher \u00B7 shortcut that lists the current app's windows")}};
    for (const auto& [raw, name] : switcher) {
      const ActionID id(raw);
      if (id == owner) continue;
      auto binding = bindings.find(id);
      // A switcher binding without control, option or command counts only on a function key.
      if (binding == bindings.end() || !binding->second.isGloballyBindable()) continue;
      // The binding's modifiers go through their carbon form into event flags, the form a
      // HotKeyShortcut is built from; comparing the raw library flags would mix two
      // representations.
      const platform::HotKeyShortcut bound(binding->second.keyCode,
                                           eventModifierFlags(carbonModifiers(binding->second.modifierFlags)));
      if (bound == *shortcut) {
        found.conflictingActionIDs.push_back(id);
        found.conflictingActionNames.push_back(name);
      }
    }
  }
  // A returned Conflict therefore names at least one rival.
  if (found.conflictingActionIDs.empty()) return std::nullopt;
  return found;
}

}  // namespace quillmere
