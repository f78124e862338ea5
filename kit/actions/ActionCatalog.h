// ActionCatalog: the live list of every action the user sees by name and can bind: the 68 built-in
// entries, then the library's custom layouts, workspaces and cycles. One per opened library; the library
// graph hands it every published snapshot, and it recomputes its list only when the custom layouts,
// workspaces or cycles changed. Rebuilt, never edited in place. Main thread.
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kit/actions/CatalogAction.h"
#include "kit/execution/Action.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"

namespace quillmere {

class ActionCatalog {
 public:
  static constexpr std::string_view didChangeNotification = "actionCatalogDidChange";

  // `now` reads the wall clock in seconds since 1970 (none: the system clock).
  explicit ActionCatalog(std::function<double()> now = {});

  // True when `actions` now holds a different list.
  bool update(const LibraryRuntimeSnapshot& snapshot);
  std::vector<CatalogAction> computeActions(const LibraryRuntimeSnapshot& snapshot) const;

  const std::vector<CatalogAction>& actions() const { return actions_; }
  // The position in `actions` of the first entry with each id.
  const std::unordered_map<ActionID, std::size_t>& actionsIndex() const { return actionsIndex_; }
  const CatalogAction* action(const ActionID& id) const;
  std::vector<CatalogAction> customPlacementActions() const;
  std::vector<CatalogAction> workspaceActions() const;

  static std::vector<ActionID> defaultPaletteActionIDs(bool isLite);

  // The executable action of an entry; none (logged) when the entry's id does not fit its content.
  static std::optional<Action> action(const CatalogAction& entry);

 private:
  void setActions(std::vector<CatalogAction> actions);

  std::function<double()> now_;
  std::vector<CatalogAction> actions_;
  std::unordered_map<ActionID, std::size_t> actionsIndex_;
  std::optional<LibraryRuntimeSnapshot> lastSnapshot_;
  std::unordered_set<ActionID> presetActionIDs_;
};

// Why a catalogue entry could not be turned into an action.
struct CatalogActionResolutionError {
  std::string invalidActionID;
  std::string description() const { return "invalidActionID(\"" + invalidActionID + "\")"; }
  friend bool operator==(const CatalogActionResolutionError&, const CatalogActionResolutionError&) = default;
};

}  // namespace quillmere
