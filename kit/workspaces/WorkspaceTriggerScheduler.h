// The workspace triggers' only clock and delayed action: WorkspaceTriggerScheduler answers the uptime in
// seconds and runs an action later on the main loop; WorkspaceTriggerCancellable stops it. The live
// scheduler uses the main loop's timers, so tests drive it on the virtual clock.
//
// Clock: uptime (stops while the machine sleeps). Thread: main loop only. A scheduled action never runs
// inline, even with a delay of 0 or below; once cancelled it never runs, even when it was already due.
#pragma once

#include <functional>
#include <memory>

#include "platform/runloop/MainLoop.h"

namespace quillmere {

class WorkspaceTriggerCancellable {
 public:
  virtual ~WorkspaceTriggerCancellable() = default;
  // Idempotent; does nothing once the action ran.
  virtual void cancel() = 0;
};

class WorkspaceTriggerScheduler {
 public:
  virtual ~WorkspaceTriggerScheduler() = default;
  // Seconds of system uptime: the time base of every trigger deadline.
  virtual double uptime() const = 0;
  virtual std::shared_ptr<WorkspaceTriggerCancellable> schedule(double afterSeconds, std::function<void()> action) = 0;
};

class LiveWorkspaceTriggerScheduler final : public WorkspaceTriggerScheduler {
 public:
  // Over the installed platform's main loop.
  LiveWorkspaceTriggerScheduler();
  explicit LiveWorkspaceTriggerScheduler(platform::MainLoop& loop) : loop_(loop) {}

  double uptime() const override;
  // Negative and not-a-number delays count as 0.
  std::shared_ptr<WorkspaceTriggerCancellable> schedule(double afterSeconds, std::function<void()> action) override;

 private:
  platform::MainLoop& loop_;
};

}  // namespace quillmere
