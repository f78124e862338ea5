/*
 * Carries a restore from request to recorded result. apply() marks the session as applying,
 * publishes the run in active_, awaits an ApplyRun that works on its own copy of the dependencies,
 * and turns a thrown error into a stopped report. finish() then stores the report and undo batch,
 * sends analytics, asks for feedback, posts the notification and returns to idle. A run can
 * outlast the engine, so the frame holds a weak reference to alive_ and tests it before touching a
 * member after the await.
 */
#include "kit/workspaces/WorkspaceApplyEngine.h"

#include "kit/workspaces/WorkspaceSharedServices.h"

#include "core/services/Logger.h"
#include "kit/analytics/ActionAnalytics.h"
#include "kit/execution/ActionResult.h"
#include "kit/ui/AppMetadataCache.h"
#include "kit/vocabulary/ActionID.h"
#include "kit/workspaces/ApplyRun.h"
#include "kit/workspaces/WorkspaceApplyFeedbackPresenter.h"
#include "platform/Platform.h"
#include "platform/appkit/RunningApplication.h"
#include "platform/appkit/Workspace.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/Node.h"  // the cache's icons are views

namespace quillmere {

namespace {

std::unique_ptr<WorkspaceApplyEngine>& sharedSlot() {
  static std::unique_ptr<WorkspaceApplyEngine> engine;
  return engine;
}

// Null without an installed platform or its workspace service, so callers must treat null as
// "nothing known of this process".
platform::RunningApplicationRef runningApplication(pid_t pid) {
  if (!platform::Platform::installed() || !platform::Platform::current().workspace) return nullptr;
  return platform::Platform::current().workspace->runningApplication(pid);
}

// Clears the engine's run when the run's frame goes without reaching finish (its loop was torn down),
// unless the engine, with the session it writes to, went first.
struct IdleOnExit {
  // Once this has expired, the engine pointer captured in clear dangles, so clear must not be
  // called.
  std::weak_ptr<bool> engineAlive;
  std::function<void()> clear;
  // Set when the run has come back normally; from then on finish() does the clearing.
  bool finished{false};
  ~IdleOnExit() {
    if (!finished && clear && !engineAlive.expired()) clear();
  }
};

}  // namespace

WorkspaceApplyEngine::WorkspaceApplyEngine(Dependencies dependencies) : dependencies_(std::move(dependencies)) {}
WorkspaceApplyEngine::~WorkspaceApplyEngine() {
  // A run still going stops at its next check instead of placing windows for an engine that is gone.
  if (active_) active_->progress->cancel();
}

// Registers the reset on each call, before the slot is looked at, so a made engine has a reset
// registered for it.
WorkspaceApplyEngine& WorkspaceApplyEngine::shared() {
  WorkspaceSharedServices::registerReset();
  auto& slot = sharedSlot();
  if (!slot) {
    // The one engine of the program shows its runs in the progress capsule and routes their results.
    Dependencies d = liveDependencies();
    // Must come before the move below: it fills the three callbacks of d in place, and the engine
    // takes them over as they are at that moment.
    connectWorkspaceApplyFeedback(d.progressDidStart, d.progressDidFinish, d.presentFeedback);
    slot = std::make_unique<WorkspaceApplyEngine>(std::move(d));
  }
  return *slot;
}

// Destroying the engine cancels its active run; that run's frame later finds alive_ expired and
// skips finish().
void WorkspaceApplyEngine::resetShared() { sharedSlot().reset(); }

// Null before the first shared() and after a reset. The pointer is not owning and dangles after
// resetShared().
WorkspaceApplyEngine* WorkspaceApplyEngine::sharedIfMade() { return sharedSlot().get(); }

// Leaves launchWaiter at its defaults and both progress callbacks empty; finish() tests
// progressDidFinish before calling it.
WorkspaceApplyEngine::Dependencies WorkspaceApplyEngine::liveDependencies() {
  Dependencies d;
  d.makeEnvironment = [] { return std::make_shared<LiveWorkspaceWindowEnvironment>(); };
  d.makeActuator = [](std::shared_ptr<WorkspaceWindowEnvironment> environment) {
    return makeWorkspaceWindowActuator(std::move(environment));
  };
  d.launcher = std::make_shared<LiveWorkspaceAppLauncher>();
  // None: the shared session as it is at each use, so that an engine kept across a reset of the session
  // never writes into the one that went.
  d.session = nullptr;
  // No feedback: engines made from these show nothing; the shared engine connects the apply feedback.
  d.presentFeedback = [](const WorkspaceApplyReport&, TriggerSource) { return WorkspaceApplyFeedbackSurface::none(); };
  d.postsNotification = true;
  // A process that can't be looked up counts as not regular.
  d.isRegularApp = [](const WorkspaceRunningApp& app) {
    auto running = runningApplication(app.pid);
    return running && running->activationPolicy() == platform::ActivationPolicy::regular;
  };
  d.launchDate = [](const WorkspaceRunningApp& app) -> std::optional<platform::WallTime> {
    auto running = runningApplication(app.pid);
    return running ? running->launchDate() : std::nullopt;
  };
  d.now = [] {
    if (platform::Platform::installed() && platform::Platform::current().clock) return platform::Platform::current().clock->now();
    return platform::WallTime(std::chrono::system_clock::now());
  };
  d.productAnalytics = &ProductAnalytics::shared();
  d.applicationDisplayName = [](const std::string& bundleID) { return AppMetadataCache::shared().displayName(bundleID); };
  return d;
}

// Resolved again at each call, so don't keep the reference across a reset of the shared session.
WorkspaceSession& WorkspaceApplyEngine::session() const {
  return dependencies_.session ? *dependencies_.session : WorkspaceSession::shared();
}

// The order decides: a request that records nothing gets no context even if it brought one, a
// context it brought is used unchanged, and one is built from the workspace action otherwise.
std::optional<AnalyticsExecutionContext> WorkspaceApplyEngine::analyticsContext(const WorkspaceApplyRequest& request) const {
  if (!request.recordsAnalytics) return std::nullopt;
  if (request.analyticsContext) return request.analyticsContext;
  if (!dependencies_.productAnalytics) return std::nullopt;
  std::string id = request.workspaceID;
  // Matches at position 0 only, so the ID is stripped of one leading prefix and the same text
  // further in stays.
  if (id.rfind(ActionID::workspacePrefix, 0) == 0) id.erase(0, ActionID::workspacePrefix.size());
  const Action action(WorkspaceAction{id, request.content});
  return dependencies_.productAnalytics->executionContext(analyticsAction(action), request.source);
}

void WorkspaceApplyEngine::recordRefusal(WorkspaceApplyRefusal refusal, const WorkspaceApplyRequest& request) const {
  if (!dependencies_.productAnalytics) return;
  AnalyticsExecutionContext context;
  if (request.analyticsContext) {
    context = *request.analyticsContext;
  } else {
    context.featureKey = "workspace_restore";
    context.triggerSource = request.source;
  }
  dependencies_.productAnalytics->recordActionExecuted("refused", context, std::string(refusal.analyticsReason()));
}

// The probe's closures hold this engine's address and read active_ at each call: they see runs
// started later, but must not be called once the engine is gone.
AutomaticApplyProbe WorkspaceApplyEngine::automaticApplyProbe() {
  AutomaticApplyProbe probe;
  probe.activeApplySource = [this]() -> std::optional<TriggerSource> {
    if (!active_) return std::nullopt;
    return active_->source;
  };
  probe.cancelActiveApply = [this] {
    if (active_) active_->progress->cancel();
  };
  // Uptime rather than wall time, so a changed system clock doesn't distort a measured wait. Needs
  // an installed platform with a main loop.
  probe.now = [] { return platform::Platform::current().mainLoop->clock().uptime(); };
  return probe;
}

// Reached from finish() on the normal road and from IdleOnExit when the frame is torn down.
void WorkspaceApplyEngine::endRun() {
  active_.reset();
  session().setIsApplying(false);
}

// The request is taken by value because the coroutine outlives the caller's statement. active_ has
// room for one run, so the caller must have asked the gate before.
platform::Task<WorkspaceApplyEngine::Result> WorkspaceApplyEngine::apply(WorkspaceApplyRequest request) {
  // Worked out here because the request is moved into the run below.
  const std::optional<AnalyticsExecutionContext> context = analyticsContext(request);
  session().setIsApplying(true);
  // Hidden only for an automatic restore of part of a workspace; an automatic full restore and a
  // partial one started by the user are both shown.
  const bool shownInCapsule = !(request.source.isWorkspaceAutomatic() && request.isPartial());
  auto progress = std::make_shared<WorkspaceApplyProgress>(request.workspaceName, shownInCapsule);
  active_ = Active{request.source, progress};
  Dependencies runDependencies = dependencies_;
  // Pins one session for the whole run, where the engine itself looks the shared one up at each
  // use.
  runDependencies.session = &session();
  auto run = std::make_shared<ApplyRun>(std::move(request), std::move(runDependencies), progress);
  // Read through a copy: after the await the engine may be gone, and with it its members.
  const std::weak_ptr<bool> alive = alive_;
  IdleOnExit idle{alive, [this] { endRun(); }};

  WorkspaceApplyReport report;
  bool failed = false;
  try {
    report = co_await run->run();
  } catch (const platform::CancellationError&) {
    failed = true;
  } catch (const std::exception& error) {
    Logger::error(std::string("[Workspace] Apply of '") + run->request.workspaceName + "' failed: " + error.what());
    // A refusal the run already noted is more exact and is kept; otherwise success becomes failed,
    // so that finish() doesn't take the broken run for a completed restore and make its workspace
    // current.
    if (run->writeRefusal == WindowWriteResult::success) run->writeRefusal = WindowWriteResult::failed;
    failed = true;
  }
  if (failed) report = run->stoppedReport(run->slots);
  // Stands the guard down before either way out: finish() calls endRun() itself, and with the
  // engine gone there is nothing to clear.
  idle.finished = true;
  if (alive.expired()) {
    // The engine and the session it stored into went while the run waited: nothing is left to finish.
    report.wasCancelled = true;
    co_return Result{std::move(report), WorkspaceApplyFeedbackSurface::none()};
  }
  co_return finish(std::move(report), *run, context);
}

// Takes the report by value and completes it from the run first, so that the callbacks, the
// session and the notification get the same final facts. The request is a reference into the run,
// which must live until the return.
WorkspaceApplyEngine::Result WorkspaceApplyEngine::finish(WorkspaceApplyReport report, ApplyRun& run,
                                                          const std::optional<AnalyticsExecutionContext>& context) {
  const WorkspaceApplyRequest& request = run.request;
  WorkspaceSession& s = session();
  report.windowWriteResult = run.writeRefusal;
  report.workspaceName = request.workspaceName;
  report.launchedAppNames = run.launchedAppNames;

  run.progress->finish();
  // Has to precede presentFeedback: with the connected feedback this call finishes the progress
  // panel, and presentFeedback then takes from that panel whether its capsule showed the notes.
  if (dependencies_.progressDidFinish) dependencies_.progressDidFinish(*run.progress, report, request.source);

  if (report.wasCancelled) {
    Logger::info([&] {
      std::int64_t cancelled = 0;
      for (const auto& slot : report.slots) {
        // Slots that failed for another reason are in neither number: with 2 placed, 1 failed and
        // 2 cancelled the line says "2 placed, 2 not restored".
        if (slot.reason && slot.reason->kind() == WorkspaceApplyOutcome::Reason::Kind::cancelled) ++cancelled;
      }
      return "[Workspace] Apply of '" + report.workspaceName + "' cancelled: " +
             std::to_string(report.placedSlots().size()) + " placed, " + std::to_string(cancelled) + " not restored";
    });
  }

  const auto& stored = s.lastReports().peek();
  auto held = stored.find(request.workspaceID);
  // A request for chosen slots is merged into the report already held for the workspace; a full
  // one, or the first for this workspace, replaces it.
  if (request.slotIDs && held != stored.end()) {
    s.setLastReport(request.workspaceID, held->second.merging(report));
  } else {
    s.setLastReport(request.workspaceID, report);
  }

  // Failed slots alone don't prevent this: a full restore that placed 3 of 4 still becomes
  // current, while a cancelled, refused, partial or empty one leaves the current workspace as it
  // was.
  if (!request.slotIDs && !report.wasCancelled && report.windowWriteResult == WindowWriteResult::success &&
      !report.isEmptyWorkspace) {
    s.setCurrentWorkspaceID(request.workspaceID);
    // A restore limited to certain windows makes the workspace current but records no members.
    if (!request.onlyWindowIDs) {
      if (auto members = run.restoreMembers()) s.recordRestore(members->workspaceID, members->bundleIDs, members->pids);
    }
  }

  // Outside the condition above, so a cancelled or partial restore can still be undone if its
  // batch allows it.
  const WorkspaceUndoBatch batch = run.undoBatch();
  if (batch.isUndoable()) {
    s.setLastUndoable(WorkspaceUndoableOperation::recordingRestore(s.lastUndoable().peek(), batch, request.isPartial(),
                                                                   request.source));
  }

  if (request.recordsAnalytics && context && dependencies_.productAnalytics) {
    // The word follows the action result's outcome, not the refusal word a single action would send: a
    // restore stopped by a refusal is "no_op" or "failed", and only an own-window refusal carries a reason.
    const ActionResult result = ActionResult::fromWorkspaceReport(report);
    // Cancellation wins over whatever outcome the action result derives from the report.
    std::string outcome = "cancelled";
    if (!report.wasCancelled) {
      switch (result.outcome) {
        case ActionResult::Outcome::success: outcome = "success"; break;
        case ActionResult::Outcome::noOp: outcome = "no_op"; break;
        case ActionResult::Outcome::refusedOwnWindow: outcome = "refused"; break;
        case ActionResult::Outcome::failed: outcome = "failed"; break;
        case ActionResult::Outcome::partial: outcome = "partial"; break;
      }
    }
    std::optional<std::string> reason;
    if (outcome == "refused") reason = result.analyticsRefusalReason.value_or("own_window");
    dependencies_.productAnalytics->recordActionExecuted(outcome, *context, reason);
  }

  // Asked before the notification is built, which carries the chosen surface's name.
  const WorkspaceApplyFeedbackSurface feedback =
      dependencies_.presentFeedback ? dependencies_.presentFeedback(report, request.source) : WorkspaceApplyFeedbackSurface::none();

  if (dependencies_.postsNotification && platform::Platform::installed() && platform::Platform::current().notifications) {
    platform::Notification::UserInfo info;
    info.emplace("outcome", report.outcome());
    // A copy, since the report itself is moved into the result at the end.
    info.emplace("report", report);
    info.emplace("source", std::string(request.source.rawValue()));
    info.emplace("feedbackSurface", std::string(feedback.name()));
    platform::Platform::current().notifications->post(WorkspaceApplyReport::didFinishNotification, nullptr, std::move(info));
  }

  // Comes last: during the callbacks and the post above, active_ is still set and the session
  // still counts as applying.
  endRun();
  return Result{std::move(report), feedback};
}

}  // namespace quillmere
