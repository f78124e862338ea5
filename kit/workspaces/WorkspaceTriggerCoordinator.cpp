/*
 * System events only set state and arrange a pass; runPass turns that state into at most one
 * restore or picker offer. Events go through the debouncer and, when wake triggers are due, on
 * through the stability waiter, while a login start goes straight to the waiter. A pass takes the
 * pending triggers, marks the displays as handled before it decides, and starts a restore as a
 * main loop task. If that task is refused as busy, retryAfterBusy puts the earlier state back from
 * a snapshot. start has to precede the events: without its signature, the first pass would look
 * like a login.
 */
#include "kit/workspaces/WorkspaceTriggerCoordinator.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "kit/workspaces/WorkspaceDisplayChange.h"
#include "kit/workspaces/WorkspaceDisplayPicker.h"
#include "kit/workspaces/WorkspaceTriggerLog.h"
#include "platform/Platform.h"

namespace quillmere {

namespace {

// The raw values sorted as text, joined by "+" ("displayConfiguration+wake").
std::string triggerText(const std::set<WorkspaceTrigger>& triggers) {
  std::vector<std::string> names;
  for (WorkspaceTrigger t : triggers) names.emplace_back(rawValue(t));
  // The set iterates in enum order, so the names need their own sort to come out in text order.
  std::sort(names.begin(), names.end());
  return joinedTexts(names, "+");
}

// 'A', 'B'
std::string quotedNames(const std::vector<CatalogAction>& actions) {
  std::vector<std::string> names;
  for (const auto& a : actions) names.push_back("'" + a.name + "'");
  return joinedTexts(names, ", ");
}

std::set<WorkspaceTrigger> unionOf(const std::set<WorkspaceTrigger>& a, const std::set<WorkspaceTrigger>& b) {
  std::set<WorkspaceTrigger> out = a;
  out.insert(b.begin(), b.end());
  return out;
}

// The result points into `actions`, so it is valid only while that vector lives unchanged; an
// unknown id gives null.
const CatalogAction* actionWithID(const std::vector<CatalogAction>& actions, const std::string& id) {
  for (const auto& a : actions)
    if (a.id.rawValue() == id) return &a;
  return nullptr;
}

}  // namespace

// The debouncer and the waiter use *scheduler_, and the waiter's lambda holds a raw environment
// pointer. Both are sound because the two shared pointers are declared first: they are built
// before the helpers and destroyed after them.
WorkspaceTriggerCoordinator::WorkspaceTriggerCoordinator(std::shared_ptr<WorkspaceTriggerEnvironment> environment,
                                                         std::shared_ptr<WorkspaceTriggerScheduler> scheduler,
                                                         platform::MainLoop& loop)
    : environment_(std::move(environment)),
      scheduler_(std::move(scheduler)),
      loop_(loop),
      debouncer_(kDebounceInterval, *scheduler_),
      stabilityWaiter_(*scheduler_, [env = environment_.get()] { return env->currentSignature(); }) {}

WorkspaceTriggerCoordinator::WorkspaceTriggerCoordinator(std::shared_ptr<WorkspaceTriggerEnvironment> environment,
                                                         std::shared_ptr<WorkspaceTriggerScheduler> scheduler)
    : WorkspaceTriggerCoordinator(std::move(environment), std::move(scheduler),
                                  *platform::Platform::current().mainLoop) {}

// alive_ holds the only lasting strong reference, so the weak copy expires with the coordinator.
// The check needs no lock because everything runs on the main loop.
std::function<void()> WorkspaceTriggerCoordinator::weakly(std::function<void()> action) {
  return [alive = std::weak_ptr<bool>(alive_), action = std::move(action)] {
    if (!alive.expired()) action();
  };
}

// ---- Events -------------------------------------------------------------------------------------------------

void WorkspaceTriggerCoordinator::start(bool launchedAtLogin) {
  if (!launchedAtLogin) {
    lastHandledSignature_ = environment_->currentSignature();
    return;
  }
  // With no signature to compare against, the pass sees noPreviousSignature, which is what adds
  // the login trigger.
  lastHandledSignature_.reset();
  hasPendingDisplayChange_ = true;
  isLoginPassPending_ = true;
  std::weak_ptr<bool> alive = alive_;
  stabilityWaiter_.wait(scheduler_->uptime() + kStabilityDeadline, [this, alive](bool stable) {
    if (alive.expired()) return;
    if (!stable) logTrigger("Displays still changing at the login deadline; continuing");
    runPass();
  });
}

void WorkspaceTriggerCoordinator::handle(WorkspaceSystemEvent event) {
  switch (event) {
    case WorkspaceSystemEvent::screenParametersChanged:
      // An offer made for other displays ends at once instead of staying up until the debounced
      // pass.
      if (offeredPickerSignature_ && *offeredPickerSignature_ != environment_->currentSignature()) dismissOfferedPicker();
      hasPendingDisplayChange_ = true;
      break;
    case WorkspaceSystemEvent::didWake: noteWakeTrigger(WorkspaceTrigger::wake); break;
    case WorkspaceSystemEvent::unlocked: noteWakeTrigger(WorkspaceTrigger::unlock); break;
    // Returns without arranging a pass: going to sleep is no trigger, and resetWakeCycle itself
    // reschedules a display change that still waits.
    case WorkspaceSystemEvent::willSleepOrLock: resetWakeCycle(); return;
  }
  // While a stability wait runs, events only change state: its completion runs the pass that sees them.
  if (!stabilityWaiter_.isWaiting()) scheduleDebouncedPass();
}

void WorkspaceTriggerCoordinator::noteWakeTrigger(WorkspaceTrigger trigger) {
  pendingWakeTriggers_.insert(trigger);
  // Only the first event of a cycle sets the deadline, so later ones cannot push it out: a wake at
  // uptime 50 and an unlock at 58 still give 60.
  if (!wakeDeadline_) wakeDeadline_ = scheduler_->uptime() + kStabilityDeadline;
}

void WorkspaceTriggerCoordinator::resetWakeCycle() {
  isWakeCycleConsumed_ = false;
  unusedWakeTriggers_.clear();
  explicitRestoreSignature_.reset();
  // Without pending wake triggers, a running timer or wait serves a display change or the login
  // and must go on.
  if (pendingWakeTriggers_.empty()) return;
  pendingWakeTriggers_.clear();
  wakeDeadline_.reset();
  stabilityWaiter_.cancel();
  debouncer_.cancel();
  // A display change must not be lost with the cancelled wake wait.
  if (hasPendingDisplayChange_) scheduleDebouncedPass();
}

void WorkspaceTriggerCoordinator::scheduleDebouncedPass() {
  debouncer_.schedule(weakly([this] { debounceElapsed(); }));
}

void WorkspaceTriggerCoordinator::debounceElapsed() {
  // Only wake and unlock wait for stable displays. After a wake at uptime 50 the debounce ends at
  // 51, the waiter takes its reference then, and the pass runs at 52 at the earliest.
  if (pendingWakeTriggers_.empty() || !wakeDeadline_) {
    runPass();
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  stabilityWaiter_.wait(std::max(*wakeDeadline_, scheduler_->uptime()), [this, alive](bool stable) {
    if (alive.expired()) return;
    if (!stable) logTrigger("Displays still changing at the wake deadline; continuing");
    runPass();
  });
}

void WorkspaceTriggerCoordinator::explicitRestoreDidRun() {
  // The picker's own restore keeps its offer: the summary or result it shows ends it in its time.
  const bool fromPicker = environment_->isDisplayPickerRestoring();
  if (offeredPickerSignature_ && !fromPicker) dismissOfferedPicker();
  lastHandledSignature_ = environment_->currentSignature();
  // unusedWakeTriggers_ is left alone here; runPass holds those triggers back for as long as the
  // displays match this signature.
  explicitRestoreSignature_ = lastHandledSignature_;
  pendingWakeTriggers_.clear();
  wakeDeadline_.reset();
  // The stability wait is not cancelled. Its pass still runs, but finds a handled signature and so
  // no login trigger.
  if (isLoginPassPending_) {
    isLoginPassPending_ = false;
    logTrigger("Login pass cancelled: an explicit restore ran first");
  }
}

void WorkspaceTriggerCoordinator::pause(WorkspaceTriggerPauseReason reason) {
  ++pauseCounts_[reason];
  if (offeredPickerSignature_) dismissOfferedPicker();
}

void WorkspaceTriggerCoordinator::resume(WorkspaceTriggerPauseReason reason) {
  auto it = pauseCounts_.find(reason);
  // A resume without a matching pause is ignored, so the counts never drop below one.
  if (it == pauseCounts_.end()) return;
  if (it->second >= 2) {
    --it->second;
    return;
  }
  // The entry is erased instead of being left at zero, because an empty map is what means "not
  // paused".
  pauseCounts_.erase(it);
  if (!pauseCounts_.empty()) return;
  replayDeferred();
  const bool due = isPassDeferred_ || hasPendingDisplayChange_ || !pendingWakeTriggers_.empty();
  isPassDeferred_ = false;
  // A running stability wait ends in a pass of its own, so a second one is not arranged.
  if (due && !stabilityWaiter_.isWaiting()) scheduleDebouncedPass();
}

void WorkspaceTriggerCoordinator::dismissOfferedPicker() {
  // Cleared before the call because the dismissal runs the offer's onClose, which leads back to
  // pickerDidClose.
  offeredPickerSignature_.reset();
  environment_->dismissDisplayPicker(kPickerDismissReason);
}

// ---- The pass -----------------------------------------------------------------------------------------------

void WorkspaceTriggerCoordinator::runPass() {
  // Nothing is consumed while paused: triggers, deadline and login flag stay as they are for the
  // pass after the last resume.
  if (!pauseCounts_.empty()) {
    isPassDeferred_ = true;
    return;
  }
  const std::set<WorkspaceTrigger> taken = std::exchange(pendingWakeTriggers_, {});
  wakeDeadline_.reset();
  hasPendingDisplayChange_ = false;

  // Wake triggers taken above are dropped here. Outside the login pass lastHandledSignature_ stays
  // unchanged, so a later pass can still notice that the displays differ.
  if (!environment_->isAvailable()) {
    logTrigger(std::string(isLoginPassPending_ ? "Login pass skipped" : "Skipped") + ": " +
        joinedTexts(environment_->unavailableReasons(), ", "));
    if (isLoginPassPending_) {
      // The login pass is not retried: the displays of now count as handled.
      isLoginPassPending_ = false;
      lastHandledSignature_ = environment_->currentSignature();
    }
    return;
  }
  if (environment_->isApplying()) {
    pendingWakeTriggers_.insert(taken.begin(), taken.end());
    // debounceElapsed skips the stability wait when no deadline is set. A deadline of now keeps
    // the wait but limits it to a single check.
    if (!taken.empty()) wakeDeadline_ = scheduler_->uptime();
    hasPendingDisplayChange_ = true;
    scheduleDebouncedPass();
    return;
  }

  // Cleared only after the early returns above, so a login pass that meets a running apply is
  // still a login pass when it comes round again.
  const bool isLoginPass = std::exchange(isLoginPassPending_, false);
  const int pass = ++passCount_;
  const DisplayTopology topology = environment_->currentTopology();
  // Built from the topology just read, so the comparison and the candidate rules work on the same
  // displays.
  const WorkspaceDisplaySignature signature(topology.displays);
  const std::optional<WorkspaceDisplaySignature> previous = lastHandledSignature_;
  if (offeredPickerSignature_ && *offeredPickerSignature_ != signature) dismissOfferedPicker();
  lastHandledSignature_ = signature;
  const WorkspaceDisplayChange change = classify(previous, signature);

  // The user already restored explicitly on these displays: older unused wake triggers do not fire on them.
  const std::set<WorkspaceTrigger> superseded =
      explicitRestoreSignature_ == signature ? unusedWakeTriggers_ : std::set<WorkspaceTrigger>{};
  std::set<WorkspaceTrigger> wakeTriggers;
  // Once a wake or unlock restore has run, further wake triggers are ignored until the next sleep
  // or lock. Otherwise new and unused ones add up: taken {unlock} and unused {wake} give both, or
  // just {unlock} if wake is superseded.
  if (!isWakeCycleConsumed_) {
    wakeTriggers = unionOf(taken, unusedWakeTriggers_);
    for (WorkspaceTrigger t : superseded) wakeTriggers.erase(t);
  }
  std::set<WorkspaceTrigger> triggers = wakeTriggers;
  if (change == WorkspaceDisplayChange::noPreviousSignature) triggers.insert(WorkspaceTrigger::login);
  if (change == WorkspaceDisplayChange::differentDisplays) triggers.insert(WorkspaceTrigger::displayConfiguration);

  const std::string signatureText = signature.description();
  if (triggers.empty()) {
    if (change == WorkspaceDisplayChange::sameDisplaysRearranged)
      logTrigger("Same displays with new bounds or arrangement (" + signatureText + "); not restoring");
    return;
  }
  const std::string text = triggerText(triggers);
  const std::vector<CatalogAction> workspaces = environment_->workspaces();
  const auto decision = WorkspaceDisplayPicker::decide(change, wakeTriggers, WorkspaceDisplayPicker::candidates(workspaces),
                                                       topology.displays);
  using Kind = WorkspaceDisplayPicker::Decision::Kind;
  switch (decision.kind()) {
    case Kind::none:
      // The triggers are kept, superseded ones included, because they may still fire on other
      // displays: a wake that found nothing bound can restore once a monitor is connected later in
      // the same cycle.
      unusedWakeTriggers_ = unionOf(wakeTriggers, superseded);
      logTrigger(text + " (" + signatureText + "); no workspace bound to these displays has it on");
      return;
    case Kind::offer: {
      unusedWakeTriggers_ = unionOf(wakeTriggers, superseded);
      std::vector<CatalogAction> offered;
      for (const auto& id : decision.workspaceIDs())
        if (const CatalogAction* a = actionWithID(workspaces, id)) offered.push_back(*a);
      logTrigger("displayConfiguration (" + signatureText + "); " + std::to_string(offered.size()) +
          " workspace(s) saved for these displays, none restores automatically; offering " + quotedNames(offered));
      const int offer = ++pickerOfferCount_;
      // Set before the offer is made: for an empty list onClose may run inside the call, and a
      // signature stored afterwards would never be cleared by it.
      offeredPickerSignature_ = signature;
      environment_->offerDisplayPicker(std::move(offered), weakly([this, offer] { pickerDidClose(offer); }));
      return;
    }
    case Kind::restore: break;
  }

  const CatalogAction* chosen = actionWithID(workspaces, decision.workspaceIDs().front());
  if (!chosen || !chosen->content.workspace()) return;
  // The other matches serve only the log line; the choice has already been made by the decision.
  auto others = workspacesBoundToDisplays(topology.displays, workspaces, triggers);
  std::erase_if(others, [&](const CatalogAction& a) { return a.id == chosen->id; });
  if (!others.empty())
    logTrigger("Several workspaces are bound to these displays; using most recently updated '" + chosen->name + "' over " +
        quotedNames(others));
  // A display change counts as the source only if the workspace also has autoApplyOnTopologyMatch
  // on. With {displayConfiguration, wake} and that flag off, the source is workspaceAutomation.
  const TriggerSource source =
      triggers.count(WorkspaceTrigger::displayConfiguration) && chosen->content.workspace()->autoApplyOnTopologyMatch
          ? TriggerSource::displayTopologyChange
          : TriggerSource::workspaceAutomation;
  logTrigger((isLoginPass ? "login launch, " : "") + text + " (" + signatureText + "); applying '" + chosen->name + "'");
  // The snapshot must be taken before the cycle is marked consumed, since the next lines clear the
  // unused triggers it copies.
  BusyRetry retry{pass, chosen->name, previous, isLoginPass, wakeTriggers, unusedWakeTriggers_, taken};
  if (!wakeTriggers.empty()) {
    isWakeCycleConsumed_ = true;
    unusedWakeTriggers_.clear();
  }
  startApply(chosen->id.rawValue(), std::nullopt, std::nullopt, source, isLoginPass,
             weakly([this, retry = std::move(retry)] { retryAfterBusy(retry); }));
}

void WorkspaceTriggerCoordinator::startApply(const std::string& workspaceID, std::optional<std::set<UUID>> slotIDs,
                                             std::optional<WindowIDs> onlyWindowIDs, TriggerSource source,
                                             bool waitsForAppWindows, std::function<void()> onBusy) {
  // The id lets the finished task find and remove its own handle in inFlight_.
  const UUID taskID = UUID::random();
  inFlight_[taskID] = platform::spawn(loop_, applyTask(alive_, environment_, taskID, workspaceID, std::move(slotIDs),
                                                       std::move(onlyWindowIDs), source, waitsForAppWindows,
                                                       std::move(onBusy)));
}

platform::Task<void> WorkspaceTriggerCoordinator::applyTask(std::weak_ptr<bool> alive,
                                                            std::shared_ptr<WorkspaceTriggerEnvironment> environment,
                                                            UUID taskID, std::string workspaceID,
                                                            std::optional<std::set<UUID>> slotIDs,
                                                            std::optional<WindowIDs> onlyWindowIDs, TriggerSource source,
                                                            bool waitsForAppWindows, std::function<void()> onBusy) {
  // Works on the parameters, which live in the coroutine frame, and not on members: the shared
  // environment outlasts the coordinator if the restore does. Members may be touched only after
  // the alive check below.
  auto call = environment->apply(std::move(workspaceID), std::move(slotIDs), std::move(onlyWindowIDs), source,
                                 waitsForAppWindows);
  const WorkspaceTriggerApplyResult result = co_await std::move(call);
  if (alive.expired()) co_return;
  inFlight_.erase(taskID);
  // Every other result, report or refusal, is the runner's and the apply feedback's to show.
  if (isBusyRefusal(result) && onBusy) onBusy();
}

void WorkspaceTriggerCoordinator::retryAfterBusy(const BusyRetry& retry) {
  // A newer pass has already built on the state this one left, so putting the snapshot back would
  // undo its work. Passes that stopped early because of a pause, unavailability or a running apply
  // do not raise the count.
  if (passCount_ != retry.pass) return;  // a newer pass has run since
  logTrigger("'" + retry.chosenName + "' not applied: another apply was running; retrying");
  // With the former signature back, the next pass sees the same display change again instead of
  // displays already handled.
  lastHandledSignature_ = retry.previous;
  isLoginPassPending_ = retry.isLoginPass;
  if (!retry.wakeTriggers.empty()) {
    isWakeCycleConsumed_ = false;
    unusedWakeTriggers_ = retry.previousUnused;
    // Merged, not assigned, so wake events that arrived during the refused apply are kept.
    pendingWakeTriggers_.insert(retry.taken.begin(), retry.taken.end());
    wakeDeadline_ = scheduler_->uptime();
  }
  hasPendingDisplayChange_ = true;
  if (!stabilityWaiter_.isWaiting()) scheduleDebouncedPass();
}

void WorkspaceTriggerCoordinator::pickerDidClose(int offer) {
  // A late close of an earlier offer carries a lower number and must not clear the signature of
  // the current one.
  if (offer == pickerOfferCount_) offeredPickerSignature_.reset();
}

}  // namespace quillmere
