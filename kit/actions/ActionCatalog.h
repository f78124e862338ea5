// ActionCatalog: the live list of every action the user sees by name and can bind: the 68 built-in
// entries, then the library's custom layouts, workspaces and cycles. One per opened library; the library
// graph hands it every published snapshot, and it recomputes its list only when the custom layouts,
// workspaces or cycles changed. When only some workspaces changed (a save), it makes again only the
// entries of the workspaces the snapshot does not share with the last one and puts them in place; when
// only the custom layouts changed, only theirs; the list is then what a whole computation gives. Main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kit/actions/CatalogAction.h"
#include "kit/actions/PositionIndex.h"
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

  // Counts the updates that changed the list.
  std::uint64_t revision() const { return revision_; }
  // What the last update that changed the list changed: entries [first, first + removed) of the list
  // before became [first, first + inserted) of the list after, and every other entry is as it was but
  // for the cycles' time stamps. None: the list was computed whole.
  struct Splice {
    std::size_t first{0};
    std::size_t removed{0};
    std::size_t inserted{0};
  };
  const std::optional<Splice>& lastSplice() const { return lastSplice_; }
  // The updates that computed every entry again.
  std::uint64_t wholeComputationCount() const { return wholeComputations_; }
  std::vector<CatalogAction> computeActions(const LibraryRuntimeSnapshot& snapshot) const;

  const std::vector<CatalogAction>& actions() const { return actions_; }
  // The position in `actions` of the first entry with each id (made for the call: a reader of one entry
  // asks action(id)).
  std::unordered_map<ActionID, std::size_t> actionsIndex() const { return actionsIndex_.positions(); }
  const CatalogAction* action(const ActionID& id) const;
  std::vector<CatalogAction> customPlacementActions() const;
  std::vector<CatalogAction> workspaceActions() const;

  static std::vector<ActionID> defaultPaletteActionIDs(bool isLite);

  // The executable action of an entry; none (logged) when the entry's id does not fit its content.
  static std::optional<Action> action(const CatalogAction& entry);

 private:
  void setActions(std::vector<CatalogAction> actions);
  // The update of a snapshot whose custom layouts and cycles are as last time: the workspaces' entries
  // changed in place. None (nothing done) when a whole computation is needed.
  std::optional<bool> updateWorkspaces(const LibraryRuntimeSnapshot::Workspaces& workspaces);
  // The update of a snapshot whose workspaces and cycles are as last time: the custom layouts' entries
  // made again and put in place. None (nothing done) when a whole computation is needed.
  std::optional<bool> updateLayouts(const LibraryRuntimeSnapshot::CustomLayouts& customLayouts);
  // Puts `entries` in place of the stretch [lo, hi) of the list, with the index filing the entries after
  // it at their new places and the stretch's own; the ids it drops must be out of the index already.
  // Answers how many entries the stretch holds now.
  std::size_t replaceStretch(std::size_t lo, std::size_t hi, std::vector<CatalogAction>& entries);
  // Gives the cycles' entries the time stamps a whole computation gives them now; true when one changed.
  bool restampCycles();

  std::function<double()> now_;
  std::vector<CatalogAction> actions_;
  PositionIndex actionsIndex_;
  // The last snapshot's parts that the list is made of (none before the first update).
  struct Sources {
    LibraryRuntimeSnapshot::CustomLayouts customLayouts;
    LibraryRuntimeSnapshot::Workspaces workspaces;
    LibraryRuntimeSnapshot::Cycles cycles;
  };
  std::optional<Sources> last_;
  // Where the groups of the list begin: built-in entries, custom layouts, workspaces, then cycles.
  std::size_t layoutsBegin_{0};
  std::size_t workspacesBegin_{0};
  std::size_t cyclesBegin_{0};
  // Whether workspace entries can be put in place by their order: no two entries of the list share an
  // id and no workspace's creation time is NaN (which has no place in the order).
  bool placeable_{false};
  std::uint64_t revision_{0};
  std::optional<Splice> lastSplice_;
  std::uint64_t wholeComputations_{0};
};

// Why a catalogue entry could not be turned into an action.
struct CatalogActionResolutionError {
  std::string invalidActionID;
  std::string description() const { return "invalidActionID(\"" + invalidActionID + "\")"; }
  friend bool operator==(const CatalogActionResolutionError&, const CatalogActionResolutionError&) = default;
};

}  // namespace quillmere
