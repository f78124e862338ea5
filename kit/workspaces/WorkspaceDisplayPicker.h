// The candidate rules of the workspace triggers: which saved workspaces belong to the connected displays,
// which of them restores by itself on the triggers that are due (the most recently updated), and when the
// display restore picker is offered instead. Pure functions over catalogue values; main thread callers.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "kit/actions/CatalogAction.h"
#include "kit/vocabulary/DisplayTopology.h"
#include "kit/vocabulary/WorkspaceContent.h"
#include "kit/workspaces/WorkspaceDisplayChange.h"

namespace quillmere {

// Whether the workspace restores by itself on `trigger`: the display-change switch for
// displayConfiguration, its trigger set for the others.
bool restores(const WorkspaceContent& content, WorkspaceTrigger trigger);
// The display-related triggers (displayConfiguration, login, wake, unlock) on which it restores.
std::set<WorkspaceTrigger> displayRestoreTriggers(const WorkspaceContent& content);

namespace WorkspaceDisplayPicker {

struct Candidate {
  std::string workspaceID;
  std::optional<DisplayTopology> topology;
  std::set<WorkspaceTrigger> triggers;
  double updatedAt{0};
  friend bool operator==(const Candidate&, const Candidate&) = default;
};

class Decision {
 public:
  enum class Kind { restore, offer, none };
  static Decision restore(std::string workspaceID) { return Decision(Kind::restore, {std::move(workspaceID)}); }
  static Decision offer(std::vector<std::string> workspaceIDs) { return Decision(Kind::offer, std::move(workspaceIDs)); }
  static Decision none() { return Decision(Kind::none, {}); }

  Kind kind() const { return kind_; }
  // restore: the one id; offer: the ids in candidate order; none: empty.
  const std::vector<std::string>& workspaceIDs() const { return ids_; }
  friend bool operator==(const Decision&, const Decision&) = default;

 private:
  Decision(Kind kind, std::vector<std::string> ids) : kind_(kind), ids_(std::move(ids)) {}
  Kind kind_;
  std::vector<std::string> ids_;
};

// One candidate per workspace action with at least one slot, in order.
std::vector<Candidate> candidates(const std::vector<CatalogAction>& actions);
// The pass's triggers are `wakeTriggers`, plus login on a first look, plus displayConfiguration on other
// displays. The newest eligible candidate (smaller id on a tie) is restored; without one, other displays
// offer every matching candidate; otherwise nothing.
Decision decide(WorkspaceDisplayChange change, const std::set<WorkspaceTrigger>& wakeTriggers,
                const std::vector<Candidate>& candidates, const std::vector<DisplayTopology::DisplayInfo>& displays);

}  // namespace WorkspaceDisplayPicker

// The workspace actions (slots not required) saved for these displays that restore on any of `triggers`.
std::vector<CatalogAction> workspacesBoundToDisplays(const std::vector<DisplayTopology::DisplayInfo>& displays,
                                                     const std::vector<CatalogAction>& actions,
                                                     const std::set<WorkspaceTrigger>& triggers);
// The other workspaces that already restore by themselves on `workspace`'s displays; empty unless
// `triggers` turns on one of the automatic-restore switch triggers.
std::vector<CatalogAction> workspacesRestoringOnSameDisplays(const CatalogAction& workspace,
                                                             const std::vector<CatalogAction>& actions,
                                                             const std::set<WorkspaceTrigger>& triggers);
// Whether the workspace (by action id, or by the id after "workspace.place.") belongs to these displays;
// true for an unknown workspace or one saved without displays.
bool workspaceMatchesDisplays(const std::string& workspaceID, const std::vector<CatalogAction>& actions,
                              const std::vector<DisplayTopology::DisplayInfo>& displays);

// The first workspace action whose id is `id`, or "workspace.place." + `id`; null when none.
const CatalogAction* findWorkspaceAction(const std::vector<CatalogAction>& actions, const std::string& id);

}  // namespace quillmere
