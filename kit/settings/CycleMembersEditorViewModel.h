// CycleMembersEditorViewModel: one cycle's name and ordered steps as the cycle editor shows and edits them.
// Every accepted edit is written to the library at once; the rules are checked here first: at least two
// steps, no action twice, no cycle inside a cycle. `rowIDs` gives each step an identity that survives
// edits and reloads that change nothing, for the step list's rows and drags. Main thread.
//
//   CycleMembersEditorViewModel model(ActionID("layout.cycle.custom.…"));
//   model.insert(ActionID("layout.place.preset.leftHalf"), 0);
#pragma once

#include <string>
#include <vector>

#include "kit/execution/Action.h"
#include "kit/vocabulary/ActionID.h"
#include "kit/vocabulary/UUID.h"
#include "platform/runloop/Observable.h"

namespace quillmere {

// One step as the step list shows it.
struct CycleStepItem {
  UUID id;
  Action action;
  friend bool operator==(const CycleStepItem&, const CycleStepItem&) = default;
};

class CycleMembersEditorViewModel {
 public:
  // The library refuses fewer; the minimum alert names it.
  static constexpr int minimumMemberCount = 2;

  // Loads the cycle at once.
  explicit CycleMembersEditorViewModel(ActionID cycleActionID);

  const ActionID& cycleActionID() const { return cycleActionID_; }
  // Invariant: members and rowIDs have the same length after every operation; entry i of both is one step.
  const platform::Observable<std::vector<Action>>& members() const { return members_; }
  const platform::Observable<std::vector<UUID>>& rowIDs() const { return rowIDs_; }
  const platform::Observable<std::string>& cycleName() const { return cycleName_; }
  const platform::Observable<bool>& isBuiltin() const { return isBuiltin_; }
  // Set by a refused removal or a duplicate; the sheet's alerts clear them.
  platform::Observable<bool>& isShowingMinimumMemberAlert() { return minimumAlert_; }
  platform::Observable<bool>& isShowingDuplicateMemberAlert() { return duplicateAlert_; }
  const platform::Observable<bool>& isShowingMinimumMemberAlert() const { return minimumAlert_; }
  const platform::Observable<bool>& isShowingDuplicateMemberAlert() const { return duplicateAlert_; }

  // The steps paired with their row ids, as many as the shorter list.
  std::vector<CycleStepItem> stepItems() const;

  // Re-reads the cycle from the published library; a cycle no longer there leaves the model as it is. Row
  // ids are renewed only when the resolved steps differ.
  void reload();
  void insert(const ActionID& id, int index);
  void replace(int index, const ActionID& id);
  void remove(int index);
  void move(int from, int to);

 private:
  void persist(const std::vector<Action>& members);
  int indexOf(const ActionID& id) const;

  ActionID cycleActionID_;
  platform::Observable<std::vector<Action>> members_{{}};
  platform::Observable<std::vector<UUID>> rowIDs_{{}};
  platform::Observable<std::string> cycleName_{std::string()};
  platform::Observable<bool> isBuiltin_{false};
  platform::Observable<bool> minimumAlert_{false};
  platform::Observable<bool> duplicateAlert_{false};
};

}  // namespace quillmere
