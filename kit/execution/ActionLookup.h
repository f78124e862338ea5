// ActionLookup: how the engine turns an ActionID back into an Action, by lookup and never by parsing. The
// action registry installs itself here; until it does, the lookup knows the 108 fixed actions and the
// library snapshot's custom layouts, workspaces and cycles. Inline placement ids are never looked up.
//
//   std::optional<Action> a = ActionLookup::action(ActionID("layout.place.preset.leftHalf"));
//
// Main thread (the installed function is called there).
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "kit/execution/Action.h"
#include "kit/vocabulary/ActionID.h"

namespace quillmere {

struct LibraryRuntimeSnapshot;

struct ActionLookup {
  using Function = std::function<std::optional<Action>(const ActionID&)>;

  // Through the installed function, else the default below.
  static std::optional<Action> action(const ActionID& id);
  // Installs the registry's lookup; an empty function restores the default.
  static void install(Function lookup);

  // The default: a fixed action, else the current snapshot's item.
  static std::optional<Action> defaultAction(const ActionID& id);
  // Every fixed action (presets, move positions, nudges, the macOS centre, resize steps, window control,
  // screen moves, restore, focus and quick actions), in the order of fixedActionIDs().
  static const std::vector<Action>& fixedActions();
  static std::optional<Action> fixedAction(const ActionID& id);
  // A custom layout, workspace or cycle of the snapshot.
  static std::optional<Action> libraryAction(const ActionID& id, const LibraryRuntimeSnapshot& snapshot);
};

}  // namespace quillmere
