// WorkspaceCurrentScreens: the one observable list of the connected screens, in the system's order, for
// the workspace views that draw a workspace against the real screens. Made on first use and kept for the
// process; it reads the screens again on every screen-parameters notification and tells its readers only
// when the list came out different. Main thread.
#pragma once

#include <vector>

#include "kit/workspaces/WorkspaceWindowInventory.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/runloop/Observable.h"

namespace quillmere {

class WorkspaceCurrentScreens {
 public:
  static WorkspaceCurrentScreens& shared();
  // A scripted run starts over with a fresh list on its own platform.
  static void resetShared();

  // Observed: a reader inside track() is told of the next different list.
  const std::vector<WorkspaceScreenSnapshot>& screens() const { return screens_.get(); }
  const platform::Observable<std::vector<WorkspaceScreenSnapshot>>& observable() const { return screens_; }

  WorkspaceCurrentScreens();
  WorkspaceCurrentScreens(const WorkspaceCurrentScreens&) = delete;
  WorkspaceCurrentScreens& operator=(const WorkspaceCurrentScreens&) = delete;

 private:
  platform::Observable<std::vector<WorkspaceScreenSnapshot>> screens_;
  platform::ObserverToken observer_;
};

}  // namespace quillmere
