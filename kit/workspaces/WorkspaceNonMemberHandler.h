// WorkspaceNonMemberHandler: what a restore does to the running applications that are not part of the
// workspace. nonMembers() picks the applications a policy may touch (never the Finder, this program,
// hidden or non-regular applications, nor ones without a visible window on the current desktop); apply()
// hides, minimises or quits them through the actuator and says what it did, for the report and for undo.
// Main thread.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/vocabulary/WorkspaceApplyReport.h"
#include "kit/vocabulary/WorkspaceUndoModel.h"
#include "kit/workspaces/WorkspaceWindowActuator.h"
#include "kit/workspaces/WorkspaceWindowInventory.h"
#include "platform/runloop/Task.h"

namespace quillmere {

class WorkspaceNonMemberHandler {
 public:
  struct NonMember {
    WorkspaceRunningApp app;
    std::vector<WorkspaceWindowSnapshot> windows;  // frontmost first
    friend bool operator==(const NonMember&, const NonMember&) = default;
  };

  struct Changes {
    std::vector<pid_t> hiddenAppPIDs;
    std::vector<WorkspaceUndoBatch::WindowChange> minimizedWindows;
    std::optional<WorkspaceApplyReport::NonMemberSummary> summary;
    std::vector<std::string> untrackedWindows;  // minimised windows undo cannot find again
    friend bool operator==(const Changes&, const Changes&) = default;
  };

  // Applications that are never touched, whatever the policy.
  static const std::set<std::string>& sparedBundleIDs();

  // The running applications of the inventory, in its order, that the policy may act on.
  static std::vector<NonMember> nonMembers(const WorkspaceWindowInventory& inventory,
                                           const std::set<std::string>& memberBundleIDs,
                                           const std::set<pid_t>& memberPIDs,
                                           const std::optional<std::string>& ownBundleID, pid_t ownPID,
                                           const std::function<bool(const WorkspaceRunningApp&)>& isRegularApp);

  // Carries the policy out, one application (or window) at a time, stopping as soon as `shouldStop`
  // answers true (what was done so far is kept, without a summary). `confirmQuit` is asked first when
  // quitting needs the user's consent.
  platform::Task<Changes> apply(WorkspaceNonMemberPolicy policy, std::vector<NonMember> nonMembers,
                                WorkspaceWindowActuating& actuator, bool confirmsQuit,
                                std::function<platform::Task<bool>()> confirmQuit, std::function<bool()> shouldStop);

  // The application's name, else its bundle identifier.
  static std::string displayName(const WorkspaceRunningApp& app);
};

}  // namespace quillmere
