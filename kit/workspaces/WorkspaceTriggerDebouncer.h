// The two timing helpers of the trigger coordinator, both over its WorkspaceTriggerScheduler:
// WorkspaceTriggerDebouncer runs only the last of a burst of actions, one interval after it (a newer
// action replaces the pending one and restarts the interval); WorkspaceTopologyStabilityWaiter waits
// until two readings of the display signature one second apart are equal, or a deadline passes.
//
// Clock: the scheduler's uptime. Thread: main loop only. Neither keeps its owner alive: a debounced
// action still runs after the debouncer is gone; a waiter that is gone answers nothing.
#pragma once

#include <functional>
#include <memory>

#include "kit/workspaces/WorkspaceDisplaySignature.h"
#include "kit/workspaces/WorkspaceTriggerScheduler.h"

namespace quillmere {

class WorkspaceTriggerDebouncer {
 public:
  WorkspaceTriggerDebouncer(double interval, WorkspaceTriggerScheduler& scheduler)
      : interval_(interval), scheduler_(scheduler) {}
  WorkspaceTriggerDebouncer(const WorkspaceTriggerDebouncer&) = delete;
  WorkspaceTriggerDebouncer& operator=(const WorkspaceTriggerDebouncer&) = delete;

  // Cancels what is pending and runs `action` one interval from now.
  void schedule(std::function<void()> action);
  void cancel();
  bool isPending() const { return pending_ != nullptr; }
  double interval() const { return interval_; }

 private:
  double interval_;
  WorkspaceTriggerScheduler& scheduler_;
  std::shared_ptr<WorkspaceTriggerCancellable> pending_;
  std::shared_ptr<bool> alive_{std::make_shared<bool>(true)};
};

class WorkspaceTopologyStabilityWaiter {
 public:
  using SignatureSource = std::function<WorkspaceDisplaySignature()>;
  // Receives true when the displays were found stable, false when the deadline passed while they changed.
  using Completion = std::function<void(bool stable)>;

  static constexpr double kCheckInterval = 1.0;

  WorkspaceTopologyStabilityWaiter(WorkspaceTriggerScheduler& scheduler, SignatureSource signature)
      : scheduler_(scheduler), signature_(std::move(signature)) {}
  WorkspaceTopologyStabilityWaiter(const WorkspaceTopologyStabilityWaiter&) = delete;
  WorkspaceTopologyStabilityWaiter& operator=(const WorkspaceTopologyStabilityWaiter&) = delete;

  // Replaces a running wait (whose completion is then never called). The first check always comes one
  // second from now, even when the deadline (on the scheduler's uptime) has passed.
  void wait(double deadline, Completion completion);
  // The completion of the cancelled wait is never called.
  void cancel();
  bool isWaiting() const { return pending_ != nullptr; }

 private:
  void scheduleCheck(WorkspaceDisplaySignature reference, double deadline, Completion completion);

  WorkspaceTriggerScheduler& scheduler_;
  SignatureSource signature_;
  std::shared_ptr<WorkspaceTriggerCancellable> pending_;
  std::shared_ptr<bool> alive_{std::make_shared<bool>(true)};
};

}  // namespace quillmere
