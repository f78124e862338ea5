// WorkspaceApplyEngine: restores a saved workspace. One apply() is one run: it reads the windows, lets the
// planner match them to the slots, places the windows of running applications, launches the missing ones
// and places their windows as they arrive, applies the workspace's policy for other applications, raises
// the placed windows after a restore the user started, and records, presents and announces the result.
// Nothing is thrown to the caller: every outcome is in the report. Callers ask WorkspaceApplyGate first;
// the engine refuses nothing itself.
//
//   auto result = co_await WorkspaceApplyEngine::shared().apply(request);
//   if (auto running = engine.active()) running->progress->cancel();   // stops a run at its next check
//
// Main thread; the run suspends only while it reads, waits for applications, writes windows and waits for
// a quit confirmation.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/services/TriggerVocabulary.h"
#include "kit/analytics/ProductAnalytics.h"
#include "kit/execution/WorkspaceActionApplier.h"
#include "kit/vocabulary/WorkspaceApplyReport.h"
#include "kit/vocabulary/WorkspaceApplyRequest.h"
#include "kit/workspaces/WorkspaceAppLaunching.h"
#include "kit/workspaces/WorkspaceApplyFeedbackSurface.h"
#include "kit/workspaces/WorkspaceApplyProgress.h"
#include "kit/workspaces/WorkspaceLaunchWaiter.h"
#include "kit/workspaces/WorkspaceSession.h"
#include "kit/workspaces/WorkspaceWindowActuator.h"
#include "kit/workspaces/WorkspaceWindowEnvironment.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/Task.h"

namespace quillmere {

class ApplyRun;

class WorkspaceApplyEngine {
 public:
  // Every member can be replaced, so the engine can be driven without the live services.
  struct Dependencies {
    std::function<std::shared_ptr<WorkspaceWindowEnvironment>()> makeEnvironment;
    WorkspaceWindowActuatorFactory makeActuator;
    std::shared_ptr<WorkspaceAppLaunching> launcher;
    WorkspaceLaunchWaiter launchWaiter;
    WorkspaceSession* session{nullptr};  // not owned; the shared session when none
    std::function<WorkspaceApplyFeedbackSurface(const WorkspaceApplyReport&, TriggerSource)> presentFeedback;
    bool postsNotification{true};
    std::function<bool(const WorkspaceRunningApp&)> isRegularApp;
    std::function<std::optional<platform::WallTime>(const WorkspaceRunningApp&)> launchDate;
    std::function<platform::WallTime()> now;  // the wall date: "launched in the last 120 s"
    std::function<void(WorkspaceApplyProgress&)> progressDidStart;
    std::function<void(WorkspaceApplyProgress&, const WorkspaceApplyReport&, TriggerSource)> progressDidFinish;
    ProductAnalytics* productAnalytics{nullptr};  // not owned; none: nothing is recorded
    std::function<std::optional<std::string>(const std::string& bundleID)> applicationDisplayName;
  };

  struct Result {
    WorkspaceApplyReport report;
    WorkspaceApplyFeedbackSurface feedback;
    friend bool operator==(const Result&, const Result&) = default;
  };

  // The run in progress: what started it, and its progress (through which it is cancelled).
  struct Active {
    TriggerSource source;
    std::shared_ptr<WorkspaceApplyProgress> progress;
  };

  explicit WorkspaceApplyEngine(Dependencies dependencies);
  ~WorkspaceApplyEngine();
  WorkspaceApplyEngine(const WorkspaceApplyEngine&) = delete;
  WorkspaceApplyEngine& operator=(const WorkspaceApplyEngine&) = delete;

  // The engine with the live dependencies and the program's apply feedback (the progress capsule and the
  // feedback presenter), made on first use.
  static WorkspaceApplyEngine& shared();
  // The next run in this process starts with a fresh engine (the simulator and scenario tests).
  static void resetShared();
  // The shared engine if one was made, without making it.
  static WorkspaceApplyEngine* sharedIfMade();
  // The program's services: the live environment and actuator, the launcher and a waiter of 6, 30 and 10
  // seconds polling every 0.25 s, the shared session, no feedback, the running applications' policy
  // and launch dates, the shared analytics and the application names of the metadata cache.
  static Dependencies liveDependencies();

  const Dependencies& dependencies() const { return dependencies_; }
  const std::optional<Active>& active() const { return active_; }
  WorkspaceSession& session() const;

  // One apply; never fails.
  platform::Task<Result> apply(WorkspaceApplyRequest request);

  // Records a refused apply in analytics ("refused" with the refusal's reason word).
  void recordRefusal(WorkspaceApplyRefusal refusal, const WorkspaceApplyRequest& request) const;

  // What the wait for an automatic restore reads of this engine: its active run and the monotonic clock.
  AutomaticApplyProbe automaticApplyProbe();

  // Completes the run's report, stores and records it, presents and announces it, and returns to idle.
  Result finish(WorkspaceApplyReport report, ApplyRun& run, const std::optional<AnalyticsExecutionContext>& context);

 private:
  std::optional<AnalyticsExecutionContext> analyticsContext(const WorkspaceApplyRequest& request) const;
  // Back to idle: no active run, the session not applying.
  void endRun();

  Dependencies dependencies_;
  std::optional<Active> active_;
  // Expires with the engine: a run's frame destroyed after it (its loop torn down later) leaves it alone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quillmere
