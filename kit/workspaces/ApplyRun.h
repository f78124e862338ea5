// ApplyRun: the state of one workspace apply run, shared by the engine and its phases: the request and
// content, the run's progress, the per-slot results, what an undo must put back, the windows placed, the
// member and unhidden processes, what the policy for other applications did, and the first refused window
// write or read, which stops the run. One per apply, released when the apply has finished.
//
// The phases, in the order the body calls them: prepare and the first window read; the plan step and
// the first placement pass; the launch phase, which places each awaited application's slots when its
// wait ends; the policy for other applications; the raise step; the report. A run that must stop ends
// with the stop report. Main thread.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/workspaces/WorkspaceApplyEngine.h"
#include "kit/workspaces/WorkspaceNonMemberHandler.h"
#include "kit/workspaces/WorkspaceSlotPlan.h"
#include "kit/vocabulary/WorkspaceUndoModel.h"
#include "platform/runloop/Cancellation.h"

namespace quillmere {

class ApplyRun : public std::enable_shared_from_this<ApplyRun> {
 public:
  using Dependencies = WorkspaceApplyEngine::Dependencies;
  using SlotResult = WorkspaceApplyReport::SlotResult;
  using LaunchOutcomes = std::map<std::string, WorkspaceLaunchOutcome>;

  struct PlacedWindow {
    std::int64_t slotIndex{0};
    WorkspaceWindowSnapshot window;
    std::shared_ptr<WorkspaceWindowActuating> actuator;
    bool isOnCurrentDesktop{true};
  };

  ApplyRun(WorkspaceApplyRequest request, Dependencies dependencies, std::shared_ptr<WorkspaceApplyProgress> progress);

  // The run's body: everything between set-up and finish.
  platform::Task<WorkspaceApplyReport> run();

  // ---- Stopping
  // The progress cancelled, the run's task cancelled, or a window write or read refused.
  bool shouldStop() const;
  // Keeps the first refusal that stops every later write (permissions, the helper script, the session,
  // a superseded write); success and a single failed write are not kept.
  void recordRefusal(WindowWriteResult result);
  // A refusal of the inventory's read, of any kind, is stored as the run's refusal.
  void recordReadRefusal(WindowWriteResult result);
  // Every unattempted in-scope slot fails with the reason the refusal gives; cancelled unless a real
  // refusal stopped the run.
  WorkspaceApplyReport stoppedReport(const std::vector<WorkspaceSlot>& slots);
  // The reason a stop gives a slot: cancelled, a permission, or frameNotReached.
  static WorkspaceApplyOutcome::Reason stopReason(WindowWriteResult refusal);

  // ---- Window I/O of the run
  // The dependency's actuator, allowed to write only while the run goes on and reporting refusals here.
  std::shared_ptr<WorkspaceWindowActuating> makeActuator(std::shared_ptr<WorkspaceWindowEnvironment> environment);
  // The System Events helper's session check; success at once with Accessibility.
  platform::Task<WindowWriteResult> checkWindowControlSession();
  // Reads the workspace's applications (all of them with `includeAllApps`) into an inventory; throws only
  // CancellationError.
  platform::Task<WorkspaceWindowInventory> readWindows(std::shared_ptr<WorkspaceWindowEnvironment> environment,
                                                       bool includeAllApps,
                                                       std::optional<std::vector<WorkspaceRunningApp>> apps);
  struct ReadScope {
    bool currentDesktopOnly{false};
    std::function<bool(const WorkspaceRunningApp&)> accepts;
  };
  ReadScope readScope(bool includeAllApps) const;

  // ---- Placement
  // Places the slots of `slotIDs` (plans from the planner when none are given).
  platform::Task<void> place(std::set<UUID> slotIDs, const WorkspaceWindowInventory& inventory,
                             std::shared_ptr<WorkspaceWindowEnvironment> environment,
                             std::shared_ptr<WorkspaceWindowActuating> actuator, LaunchOutcomes launchOutcomes,
                             std::optional<std::vector<WorkspaceSlotPlan>> plans);
  // Places every target of one slot's plan and says how it went.
  platform::Task<SlotResult> placeAllTargets(WorkspaceSlotPlan plan, std::shared_ptr<WorkspaceWindowActuating> actuator,
                                             std::optional<WorkspaceSpacesLayout> spaces,
                                             std::vector<WorkspaceScreenSnapshot> screens,
                                             std::shared_ptr<WorkspaceWindowEnvironment> environment);
  // True when the window needed a desktop move that did not happen.
  platform::Task<bool> moveToDesktop(WorkspaceWindowSnapshot window, std::optional<WorkspaceDesktopTarget> desktop,
                                     std::shared_ptr<WorkspaceWindowActuating> actuator, bool wasRestored);
  void recordWindowChange(const WorkspaceWindowSnapshot& window, const platform::Rect& frameAfter,
                          bool isFullScreenAfter, bool wasUnminimized, WorkspaceWindowActuating& actuator);
  void finishSlotProgress(const UUID& slotID);

  // ---- Launch phase
  platform::Task<void> awaitLaunchedApps();
  platform::Task<bool> hasEnoughWindows(std::string bundleID);
  void reportWaiting(const std::vector<std::string>& bundleIDs);
  void recordLaunched(const std::string& bundleID);
  platform::Task<void> finishApp(std::string bundleID, WorkspaceLaunchOutcome outcome);
  // False when the run stopped between two raises.
  platform::Task<bool> raisePlacedWindows();
  WorkspaceApplyReport assembleReport() const;

  // ---- Policy for other applications
  platform::Task<void> applyNonMemberPolicy();
  std::set<std::string> memberBundleIDs(const std::vector<WorkspaceRunningApp>& runningApps) const;
  platform::Task<bool> confirmQuit(std::vector<WorkspaceNonMemberHandler::NonMember> candidates);

  // ---- Finish
  WorkspaceUndoBatch undoBatch() const;
  std::optional<WorkspaceRestoreMembers> restoreMembers() const;

  // ---- Helpers of the plan step
  static std::int64_t windowCount(const std::string& bundleID, const WorkspaceWindowInventory& inventory);
  static std::int64_t slotCount(const std::string& bundleID, const std::vector<WorkspaceSlot>& slots);
  static bool runningApp(const WorkspaceRunningApp& app, const WorkspaceSlot& slot);
  bool isJustLaunched(const WorkspaceRunningApp& app) const;
  std::set<std::string> appsToLaunch(const std::set<std::string>& runningBundleIDs,
                                     const std::set<std::string>& runningNames) const;
  std::set<std::string> justLaunchedAppsWithoutWindows(const WorkspaceWindowInventory& inventory) const;
  std::set<std::string> justLaunchedAppsShortOfWindows(const WorkspaceWindowInventory& inventory) const;
  std::string slotDisplayName(const WorkspaceSlot& slot, const std::vector<WorkspaceRunningApp>& apps) const;

  // ---- Fields
  WorkspaceApplyRequest request;
  WorkspaceContent content;
  Dependencies dependencies;
  std::shared_ptr<WorkspaceApplyProgress> progress;
  std::vector<WorkspaceSlot> slots;  // in scope, in content order
  std::map<UUID, SlotResult> results;
  std::vector<WorkspaceUndoBatch::WindowChange> changes;
  std::vector<PlacedWindow> placedWindows;
  std::set<pid_t> memberPIDs;
  std::vector<pid_t> unhiddenPIDs;
  std::vector<std::string> untracked;
  WorkspaceNonMemberHandler::Changes nonMemberChanges;
  std::set<UUID> attemptedSlotIDs;
  std::set<UUID> slotsAwaitingMoreWindows;
  bool desktopMovesFailed{false};
  std::vector<std::string> launchedAppNames;
  WindowWriteResult writeRefusal{WindowWriteResult::success};

 private:
  platform::Task<WorkspaceApplyReport> emptyScope();
  platform::Task<WorkspaceApplyReport> afterFirstRead(std::shared_ptr<WorkspaceWindowEnvironment> environment,
                                                      WorkspaceWindowInventory inventory);
  std::map<std::string, std::string> appNamesByBundleID() const;
  SlotResult failedResult(const WorkspaceSlotPlan& plan, WorkspaceApplyOutcome::Reason reason) const;

  platform::CancellationToken token_;
  bool hasToken_{false};
  bool runsNonMemberPolicy_{false};
  std::optional<WorkspaceRestoreMembers> previousMembers_;
  std::set<std::string> launchSet_;
  std::set<std::string> awaitSet_;
  std::set<std::string> moreWindowsSet_;
};

// The failure reason of an applied frame write: none when it matched, else from its failure.
std::optional<WorkspaceApplyOutcome::Reason> workspaceFailureReason(const FrameExecutor::ApplyOutcome& outcome);

}  // namespace quillmere
