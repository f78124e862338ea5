// WorkspaceApplyProgress: the live state of one workspace restore for the progress capsule and for anyone
// who wants to stop it: which applications still have slots to place, which are still being launched,
// which one is being worked on, and the run's cancel and finish flags. It owns the capsule's title and step
// texts; it never touches a window. One per run; main thread; every field is observable.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kit/vocabulary/UUID.h"
#include "platform/runloop/Observable.h"

namespace quillmere {

class WorkspaceApplyProgress : public std::enable_shared_from_this<WorkspaceApplyProgress> {
 public:
  struct Application {
    std::string bundleID;
    std::string name;
    friend bool operator==(const Application&, const Application&) = default;
  };

  struct Step {
    enum class Kind { waitingForApps, placingWindows };
    Kind kind{Kind::placingWindows};
    std::vector<std::string> names;  // waitingForApps: who is awaited, in reported order
    static Step waitingForApps(std::vector<std::string> names) { return {Kind::waitingForApps, std::move(names)}; }
    static Step placingWindows() { return {}; }
    friend bool operator==(const Step&, const Step&) = default;
  };

  WorkspaceApplyProgress(std::string workspaceName, bool isShownInCapsule)
      : workspaceName_(std::move(workspaceName)), isShownInCapsule_(isShownInCapsule) {}
  WorkspaceApplyProgress(const WorkspaceApplyProgress&) = delete;
  WorkspaceApplyProgress& operator=(const WorkspaceApplyProgress&) = delete;

  const std::string& workspaceName() const { return workspaceName_; }
  bool isShownInCapsule() const { return isShownInCapsule_; }

  platform::Observable<Step> step{Step::placingWindows()};
  platform::Observable<std::vector<Application>> applications;
  platform::Observable<std::optional<std::string>> currentBundleID;
  platform::Observable<std::map<std::string, std::set<UUID>>> pendingSlotIDs;
  platform::Observable<std::set<std::string>> waitingBundleIDs;
  platform::Observable<bool> isCancelled{false};
  platform::Observable<bool> isFinished{false};

  // The entry of the current bundle, else the first entry; none when there is none.
  std::optional<Application> currentApplication() const;
  // "Restoring “NAME”".
  std::string title() const;
  // The step line of the whole run.
  std::string stepText() const;
  // The step line of one application.
  std::string stepText(const Application& application) const;
  // The capsule's step line: "Stopping…" once cancelled, else the current application's step, else the
  // run's.
  std::string capsuleStepText() const;

  // The slots the run works on, each with the application that will serve it, and who is launched.
  void begin(const std::vector<std::pair<UUID, Application>>& slots, const std::set<std::string>& launchingBundleIDs);
  // Who the launch waiter still waits for after a polling pass.
  void updateWaiting(const std::vector<std::string>& stillLaunching);
  // That application is now being worked on.
  void markPlacing(const std::string& bundleID);
  // The slot is served by a window of that application.
  void reassignSlot(const UUID& slotID, const std::string& bundleID, const std::string& name);
  // The run is done with that slot.
  void slotDidFinish(const UUID& slotID);
  // The run has ended; the lists empty.
  void finish();
  // Asks the run to stop; the run notices at its next check.
  void cancel();

 private:
  void refreshCurrentBundleID();
  bool isInactive() const { return isFinished.peek() || isCancelled.peek(); }

  std::string workspaceName_;
  bool isShownInCapsule_;
};

}  // namespace quillmere
