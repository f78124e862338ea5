/*
 * Picks a free digit shortcut for a workspace action and binds it. suggestedShortcut() gathers the
 * taken shortcuts from two sources passed in as functions, so it touches no global state itself;
 * bindSuggestedShortcut() supplies the live sources and then writes the pick. Taken and candidate
 * shortcuts meet in one set, which works only because both have the same reduced modifier form.
 */
#include "kit/workspaces/WorkspaceShortcutSuggestion.h"

#include <unordered_set>

#include "core/services/Logger.h"
#include "kit/library/domain/LibraryEnvironment.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/ui/SystemHotKeys.h"

namespace quillmere {

namespace {
constexpr std::uint64_t kComparedModifiers = 0x1E0000;  // shift, control, option, command
constexpr std::uint64_t kSuggestedModifiers = 0x1C0000;  // control, option, command
// The digit keys 1 to 9 of the main keyboard.
constexpr std::uint16_t kDigitKeyCodes[] = {18, 19, 20, 21, 23, 22, 26, 28, 25};

// Clears flags outside the four compared ones, as the set lookup needs exact equality: 0x1D0000
// becomes 0x1C0000, so that binding still blocks its digit.
KeyboardShortcut normalized(const KeyboardShortcut& s) { return {s.keyCode, s.modifierFlags & kComparedModifiers}; }
}  // namespace

std::optional<KeyboardShortcut> WorkspaceShortcutSuggestion::suggestedShortcut(const std::string& actionID, const Bindings& bindings,
                                                                               const SystemShortcuts& systemShortcuts) {
  const auto bound = bindings();
  if (bound.count(ActionID(actionID))) return std::nullopt;
  std::unordered_set<KeyboardShortcut> taken;
  for (const auto& [id, shortcut] : bound) taken.insert(normalized(shortcut));
  for (const auto& shortcut : systemShortcuts()) taken.insert(normalized(shortcut));
  for (std::uint16_t key : kDigitKeyCodes) {
    KeyboardShortcut candidate{key, kSuggestedModifiers};
    // The candidate needs no normalizing, since its modifiers lie within the compared mask. A
    // binding that also has shift differs and leaves the digit free.
    if (!taken.count(candidate)) return candidate;
  }
  return std::nullopt;
}

std::optional<KeyboardShortcut> bindSuggestedShortcut(const std::string& actionID) {
  auto suggestion = WorkspaceShortcutSuggestion::suggestedShortcut(
      actionID,
      [] {
        if (!LibraryEnvironment::hasCurrent()) return LibraryRuntimeSnapshot::ShortcutBindings{};
        return LibraryEnvironment::current().library().snapshotStore().shortcutBindings().get();
      },
      [] {
        std::vector<KeyboardShortcut> out;
        for (const auto& s : systemReservedShortcuts()) out.push_back(KeyboardShortcut::fromRegistrar(s));
        return out;
      });
  if (!suggestion) return std::nullopt;
  try {
    LibraryServices::bindShortcut(ActionID(actionID), *suggestion);
  } catch (const std::exception& error) {
    Logger::error("[Workspace] Binding suggested shortcut for " + actionID + " failed: " + error.what());
    return std::nullopt;
  }
  return suggestion;
}

}  // namespace quillmere
