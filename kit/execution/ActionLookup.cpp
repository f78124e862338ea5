/*
 * Resolves an ActionID in two stages: a replaceable function held in one process-wide slot, and
 * behind it a default made of a fixed table and the current library snapshot. action() picks the
 * stage, and defaultAction() tries the table before the snapshot. The table and its index are
 * built once, on first use, and then only read. An id the default does not know comes back as
 * nullopt.
 */
#include "kit/execution/ActionLookup.h"

#include <unordered_map>

#include "kit/library/store/LibraryRuntimeSnapshot.h"

namespace quillmere {

namespace {

// A function-local static exists from its first use, so install() works even while other globals
// are still being constructed.
ActionLookup::Function& installed() {
  static ActionLookup::Function lookup;
  return lookup;
}

}  // namespace

std::optional<Action> ActionLookup::action(const ActionID& id) {
  // An installed function has the last word: its nullopt is returned as it is, and the default is
  // not tried.
  if (const auto& lookup = installed()) return lookup(id);
  return defaultAction(id);
}

void ActionLookup::install(Function lookup) { installed() = std::move(lookup); }

std::optional<Action> ActionLookup::defaultAction(const ActionID& id) {
  // Fixed actions resolve even while there is no snapshot.
  if (auto fixed = fixedAction(id)) return fixed;
  auto snapshot = LibraryRuntimeSnapshot::current();
  if (!snapshot) return std::nullopt;
  return libraryAction(id, *snapshot);
}

const std::vector<Action>& ActionLookup::fixedActions() {
  static const std::vector<Action> actions = [] {
    std::vector<Action> out;
    for (PresetLayout p : PresetLayout::allCases()) out.emplace_back(p);
    for (MovePosition m : MovePosition::allCases) out.emplace_back(LayoutAction(MoveAction(m)));
    for (NudgeDirection d : NudgeDirection::allCases) out.emplace_back(LayoutAction(MoveAction(d)));
    out.emplace_back(LayoutAction(MoveAction::macOSCenter()));
    for (ResizeAction r : ResizeAction::allCases) out.emplace_back(LayoutAction(r));
    for (WindowControlAction w : WindowControlAction::allCases) out.emplace_back(w);
    for (ScreenAction s : ScreenAction::allCases) out.emplace_back(s);
    for (RestoreAction r : RestoreAction::allCases) out.emplace_back(r);
    for (FocusAction f : FocusAction::allCases) out.emplace_back(f);
    for (QuickAction q : QuickAction::allCases) out.emplace_back(q);
    return out;
  }();
  return actions;
}

std::optional<Action> ActionLookup::fixedAction(const ActionID& id) {
  static const std::unordered_map<ActionID, std::size_t> index = [] {
    std::unordered_map<ActionID, std::size_t> map;
    const auto& actions = fixedActions();
    // Positions stay valid because the list never changes once built; for a repeated id emplace
    // keeps the earlier action.
    for (std::size_t i = 0; i < actions.size(); ++i) map.emplace(actions[i].actionID(), i);
    return map;
  }();
  auto it = index.find(id);
  if (it == index.end()) return std::nullopt;
  return fixedActions()[it->second];
}

std::optional<Action> ActionLookup::libraryAction(const ActionID& id, const LibraryRuntimeSnapshot& snapshot) {
  if (id.hasPrefix(ActionID::customLayoutPrefix)) {
    auto it = snapshot.customLayouts.find(id);
    // A stored rectangle comes from a file or a synced row: one outside the grid places nothing sane.
    if (it == snapshot.customLayouts.end() || !it->second.gridRect.isWithinGrid()) return std::nullopt;
    // The action carries the id with its prefix cut off, while the name and rectangle come from
    // the snapshot passed in.
    return Action(PlacementSpec(CustomPlacement{id.rawValue().substr(ActionID::customLayoutPrefix.size()),
                                                it->second.name, it->second.gridRect}));
  }
  if (id.hasPrefix(ActionID::cyclePrefix)) {
    auto it = snapshot.cycles.find(id);
    if (it == snapshot.cycles.end()) return std::nullopt;
    return Action(CycleAction{id.rawValue().substr(ActionID::cyclePrefix.size()), it->second.name});
  }
  if (id.hasPrefix(ActionID::workspacePrefix)) {
    for (const auto& workspace : snapshot.workspaces) {
      if (workspace.actionID == id) {
        return Action(WorkspaceAction{id.rawValue().substr(ActionID::workspacePrefix.size()), workspace.content});
      }
    }
  }
  // Reached by an id with none of the three prefixes, and by a workspace id the loop did not find.
  return std::nullopt;
}

}  // namespace quillmere
