// WorkspaceTriggerCoordinator: decides, for every automatic trigger, whether a saved workspace is
// restored, which one and how. Display changes, the login launch, wake and unlock become passes: 1.0 s
// after the last event of a burst (and, around a login or a wake, once the displays have settled for a
// second, or at most 10 s on) a pass compares the connected displays with the last ones handled, collects
// the due triggers and lets the candidate rules restore one workspace, offer the display restore picker,
// or do nothing. It also serves the workspace in use's per-application triggers: application launches
// (the slots of the application, once it shows a window) and new windows (into matching slots, 0.3 s
// after the first of a burst).
//
//   WorkspaceTriggerCoordinator coordinator(environment, scheduler);
//   coordinator.start(launchedAtLogin);
//   coordinator.handle(WorkspaceSystemEvent::didWake);   // from the wake watcher
//
// Clock: the scheduler's uptime (seconds; stops while the machine sleeps). Thread: main loop only; the
// apply tasks run on the main loop and suspend only in the environment. Every timer, wait and task holds
// the coordinator weakly: one that comes due after it is gone does nothing. Its apply tasks are never
// cancelled by it. Pauses are counted per reason; only the last resume replays what waited.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

#include "kit/actions/WorkspaceShortcutPause.h"
#include "kit/workspaces/WorkspaceDisplaySignature.h"
#include "kit/workspaces/WorkspaceTriggerDebouncer.h"
#include "kit/workspaces/WorkspaceTriggerEnvironment.h"
#include "kit/workspaces/WorkspaceTriggerScheduler.h"
#include "kit/workspaces/WorkspaceWakeWatcher.h"
#include "platform/runloop/MainLoop.h"
#include "platform/runloop/Task.h"

namespace quillmere {

class WorkspaceTriggerCoordinator {
 public:
  static constexpr double kDebounceInterval = 1.0;
  static constexpr double kStabilityDeadline = 10.0;  // after start at login, after the first wake event
  static constexpr double kLaunchPollInterval = 0.25;
  static constexpr double kLaunchWindowDeadline = 6.0;
  static constexpr double kNewWindowDelay = 0.3;
  static constexpr const char* kPickerDismissReason = "displays changed or triggers paused";

  // Apply tasks run on `loop`; the second form uses the installed platform's main loop.
  WorkspaceTriggerCoordinator(std::shared_ptr<WorkspaceTriggerEnvironment> environment,
                              std::shared_ptr<WorkspaceTriggerScheduler> scheduler, platform::MainLoop& loop);
  WorkspaceTriggerCoordinator(std::shared_ptr<WorkspaceTriggerEnvironment> environment,
                              std::shared_ptr<WorkspaceTriggerScheduler> scheduler);
  WorkspaceTriggerCoordinator(const WorkspaceTriggerCoordinator&) = delete;
  WorkspaceTriggerCoordinator& operator=(const WorkspaceTriggerCoordinator&) = delete;

  // Once, when the trigger system starts. Not at login: the displays connected now count as handled.
  void start(bool launchedAtLogin);
  void handle(WorkspaceSystemEvent event);
  // After a restore the user asked for: these displays count as handled and due wake triggers are spent.
  void explicitRestoreDidRun();
  void pause(WorkspaceTriggerPauseReason reason);
  void resume(WorkspaceTriggerPauseReason reason);

  // The per-application triggers of the workspace in use.
  void applicationLaunched(const std::optional<std::string>& bundleID, pid_t pid, bool isRegular);
  void windowOpened(const std::optional<std::string>& bundleID, std::optional<std::uint32_t> windowID);
  void applicationTerminated(pid_t pid);
  // The bundle ids whose new windows matter now (the window-open observer watches them).
  std::set<std::string> windowWatchList() const;
  // The workspace action of the workspace in use; none while it is dormant or unset.
  std::optional<CatalogAction> currentWorkspaceAction() const;

  // State, for the trigger system and tests.
  const std::optional<WorkspaceDisplaySignature>& lastHandledSignature() const { return lastHandledSignature_; }
  const std::optional<WorkspaceDisplaySignature>& offeredPickerSignature() const { return offeredPickerSignature_; }
  const std::set<WorkspaceTrigger>& pendingWakeTriggers() const { return pendingWakeTriggers_; }
  const std::set<WorkspaceTrigger>& unusedWakeTriggers() const { return unusedWakeTriggers_; }
  bool isLoginPassPending() const { return isLoginPassPending_; }
  bool isWakeCycleConsumed() const { return isWakeCycleConsumed_; }
  bool isPaused() const { return !pauseCounts_.empty(); }
  int passCount() const { return passCount_; }
  int pickerOfferCount() const { return pickerOfferCount_; }
  std::size_t inFlightCount() const { return inFlight_.size(); }
  std::size_t pendingLaunchPollCount() const { return pendingLaunchPolls_.size(); }

 private:
  using WindowIDs = std::set<std::uint32_t>;

  void noteWakeTrigger(WorkspaceTrigger trigger);
  void resetWakeCycle();
  void scheduleDebouncedPass();
  void debounceElapsed();
  void runPass();
  void startApply(const std::string& workspaceID, std::optional<std::set<UUID>> slotIDs,
                  std::optional<WindowIDs> onlyWindowIDs, TriggerSource source, bool waitsForAppWindows,
                  std::function<void()> onBusy);
  platform::Task<void> applyTask(std::weak_ptr<bool> alive, std::shared_ptr<WorkspaceTriggerEnvironment> environment,
                                 UUID taskID, std::string workspaceID, std::optional<std::set<UUID>> slotIDs,
                                 std::optional<WindowIDs> onlyWindowIDs, TriggerSource source, bool waitsForAppWindows,
                                 std::function<void()> onBusy);
  struct BusyRetry {
    int pass{0};
    std::string chosenName;
    std::optional<WorkspaceDisplaySignature> previous;
    bool isLoginPass{false};
    std::set<WorkspaceTrigger> wakeTriggers;
    std::set<WorkspaceTrigger> previousUnused;
    std::set<WorkspaceTrigger> taken;
  };
  void retryAfterBusy(const BusyRetry& retry);
  void pickerDidClose(int offer);
  void dismissOfferedPicker();

  void pollForWindow(pid_t pid, double deadline, std::function<void()> then);
  void launchContinuation(pid_t pid, const std::string& bundleID, const CatalogAction& action,
                          const std::set<UUID>& slotIDs);
  // Steps of a new window after its presence checks: deferred while paused, else queued for placement.
  void queueNewWindow(const std::string& bundleID, std::uint32_t windowID);
  void placeNewWindows(const std::string& bundleID);
  platform::Task<void> placementTask(std::weak_ptr<bool> alive, std::shared_ptr<WorkspaceTriggerEnvironment> environment,
                                     UUID taskID, CatalogAction action, std::string bundleID, WindowIDs windowIDs);
  // The session still has `actionID` in use, and it is not dormant.
  bool isStillInUse(const std::string& actionID) const;
  void replayDeferred();

  // Wraps `action` so that it does nothing once the coordinator is gone.
  std::function<void()> weakly(std::function<void()> action);

  std::shared_ptr<WorkspaceTriggerEnvironment> environment_;
  std::shared_ptr<WorkspaceTriggerScheduler> scheduler_;
  platform::MainLoop& loop_;
  WorkspaceTriggerDebouncer debouncer_;
  WorkspaceTopologyStabilityWaiter stabilityWaiter_;
  std::optional<WorkspaceDisplaySignature> lastHandledSignature_;
  std::set<WorkspaceTrigger> pendingWakeTriggers_;       // wake and unlock events since the last pass
  bool hasPendingDisplayChange_{false};                  // a display change, login or busy retry waits
  bool isLoginPassPending_{false};
  std::map<WorkspaceTriggerPauseReason, int> pauseCounts_;  // a reason is present only while counted
  bool isPassDeferred_{false};
  std::map<pid_t, std::string> deferredLaunches_;
  std::map<std::string, WindowIDs> deferredNewWindows_;
  bool isWakeCycleConsumed_{false};                      // a wake or unlock restore ran in this wake cycle
  std::set<WorkspaceTrigger> unusedWakeTriggers_;        // wake triggers of this cycle no restore used yet
  std::optional<WorkspaceDisplaySignature> explicitRestoreSignature_;
  std::optional<double> wakeDeadline_;                   // uptime seconds
  std::unordered_map<UUID, platform::TaskHandle> inFlight_;
  std::map<pid_t, std::shared_ptr<WorkspaceTriggerCancellable>> pendingLaunchPolls_;  // at most one per process
  std::map<std::string, WindowIDs> pendingNewWindows_;
  std::optional<WorkspaceDisplaySignature> offeredPickerSignature_;
  int pickerOfferCount_{0};  // only grows; identifies the current offer
  int passCount_{0};         // only grows; identifies a pass
  std::shared_ptr<bool> alive_{std::make_shared<bool>(true)};
};

}  // namespace quillmere
