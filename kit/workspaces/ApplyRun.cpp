// The run's body up to the first placement pass (prepare, the empty-scope path, the first read, the plan
// step), its stop rules and stop report, and the values finish takes from it.
#include "kit/workspaces/ApplyRun.h"

#include <algorithm>

#include "core/backends/SystemEventsWindowBridge.h"
#include "core/backends/WindowControlBackend.h"
#include "kit/workspaces/WorkspacePlanner.h"

namespace quillmere {

namespace {

// The limit is inclusive: an app launched exactly 120 seconds ago still counts as just launched.
constexpr auto justLaunchedWindow = std::chrono::seconds(120);

// A missing set contains nothing here, whereas a missing slotIDs in the request means every slot;
// callers must therefore test for presence first.
bool contains(const std::optional<std::set<UUID>>& set, const UUID& id) { return set && set->count(id); }

}  // namespace

// The content is copied from the member request, because the parameter r has already been moved
// from; this depends on request being declared before content. Slots keep the content's order
// whatever the request holds: with A, B, C stored and C, A requested, the scope is A, C. No
// requested set means all slots, while an empty one gives an empty scope.
ApplyRun::ApplyRun(WorkspaceApplyRequest r, Dependencies d, std::shared_ptr<WorkspaceApplyProgress> p)
    : request(std::move(r)), content(request.content), dependencies(std::move(d)), progress(std::move(p)) {
  for (const auto& slot : content.slots) {
    if (!request.slotIDs || request.slotIDs->count(slot.id)) slots.push_back(slot);
  }
}

// The task's token counts only after run() has fetched it; until then the progress and the stored
// refusal decide.
bool ApplyRun::shouldStop() const {
  return progress->isCancelled.get() || (hasToken_ && token_.isCancelled()) || writeRefusal != WindowWriteResult::success;
}

void ApplyRun::recordRefusal(WindowWriteResult result) {
  // Only what refuses every later write stops the run; one window's failed write fails its own slot.
  if (result == WindowWriteResult::success || result == WindowWriteResult::failed) return;
  // A later refusal does not replace the first: a missing permission followed by a superseded
  // write is still reported as the permission, not as a cancellation.
  if (writeRefusal == WindowWriteResult::success) writeRefusal = result;
}

void ApplyRun::recordReadRefusal(WindowWriteResult result) {
  // A read that fails leaves the windows after it unread: the run stops rather than report them as missing.
  if (result == WindowWriteResult::success) return;
  // Unlike recordRefusal this keeps a plain failed result too, and from then on shouldStop() is
  // true.
  if (writeRefusal == WindowWriteResult::success) writeRefusal = result;
}

// Success maps to cancelled because a run that stops without any refusal was stopped through its
// progress or its task.
WorkspaceApplyOutcome::Reason ApplyRun::stopReason(WindowWriteResult refusal) {
  using Kind = WorkspaceApplyOutcome::Reason::Kind;
  switch (refusal) {
    case WindowWriteResult::success:
    case WindowWriteResult::superseded: return Kind::cancelled;
    case WindowWriteResult::automationNotPermitted: return Kind::automationNotPermitted;
    case WindowWriteResult::accessibilityNotPermitted: return Kind::accessibilityNotPermitted;
    // This includes a plain failure, which recordRefusal ignores but a refused read stores.
    default: return Kind::frameNotReached;
  }
}

// Slots already attempted keep their real results. If a run over three slots is cancelled after
// the first was attempted, the other two are added as failed with the cancelled reason. A run
// limited to certain windows adds no such entries, since a slot without a result may simply not
// have been asked for.
WorkspaceApplyReport ApplyRun::stoppedReport(const std::vector<WorkspaceSlot>& forSlots) {
  if (!request.onlyWindowIDs) {
    for (const auto& slot : forSlots) {
      if (attemptedSlotIDs.count(slot.id)) continue;
      SlotResult r;
      r.slotID = slot.id;
      r.appName = slot.app.fallbackName.value_or(slot.app.bundleID);
      r.title = slot.windowSelector.titleSnapshot;
      r.status = WorkspaceApplyReport::Status::failed;
      r.reason = stopReason(writeRefusal);
      results.insert_or_assign(slot.id, std::move(r));
    }
  }
  WorkspaceApplyReport report = assembleReport();
  // assembleReport() has filled in the policy's summary, which a stopped run does not report; what
  // the policy changed is still carried by undoBatch().
  report.nonMembers = std::nullopt;
  report.wasCancelled = writeRefusal == WindowWriteResult::success || writeRefusal == WindowWriteResult::superseded;
  return report;
}

// Walks the slots and not the results map, whose order is that of the ids, so the report follows
// the content's order. A slot without a result is left out.
WorkspaceApplyReport ApplyRun::assembleReport() const {
  WorkspaceApplyReport report;
  report.workspaceID = request.workspaceID;
  for (const auto& slot : slots) {
    if (auto it = results.find(slot.id); it != results.end()) report.slots.push_back(it->second);
  }
  report.nonMembers = nonMemberChanges.summary;
  return report;
}

std::shared_ptr<WorkspaceWindowActuating> ApplyRun::makeActuator(std::shared_ptr<WorkspaceWindowEnvironment> environment) {
  auto actuator = dependencies.makeActuator(std::move(environment));
  // The callbacks hold the run weakly because the run keeps actuators in its placed windows, and a
  // strong reference would form a cycle. The run must be owned by a shared_ptr: otherwise the weak
  // pointer is empty and every permission query answers no. The same answer is given once the run
  // has been released.
  std::weak_ptr<ApplyRun> weak = weak_from_this();
  actuator->setExecutionAllowed([weak] {
    auto run = weak.lock();
    return run && !run->shouldStop();
  });
  actuator->setRefusalHandler([weak](WindowWriteResult result) {
    if (auto run = weak.lock()) run->recordRefusal(result);
  });
  return actuator;
}

platform::Task<WindowWriteResult> ApplyRun::checkWindowControlSession() {
  if (!WindowControlBackend::isSystemEvents()) co_return WindowWriteResult::success;
  co_return co_await SystemEventsWindowBridge::checkSessionAvailable();
}

std::int64_t ApplyRun::windowCount(const std::string& bundleID, const WorkspaceWindowInventory& inventory) {
  return std::count_if(inventory.windows.begin(), inventory.windows.end(),
                       [&](const WorkspaceWindowSnapshot& w) { return w.bundleID == bundleID; });
}

std::int64_t ApplyRun::slotCount(const std::string& bundleID, const std::vector<WorkspaceSlot>& list) {
  return std::count_if(list.begin(), list.end(), [&](const WorkspaceSlot& s) { return s.app.bundleID == bundleID; });
}

// Both names must be present, so two missing names do not match. Callers rely on this and read the
// app's name without a check after a true result.
bool ApplyRun::runningApp(const WorkspaceRunningApp& app, const WorkspaceSlot& slot) {
  return app.name && slot.app.fallbackName && *app.name == *slot.app.fallbackName;
}

// An unknown launch date or a missing clock counts as just launched, so in doubt the run waits for
// windows instead of giving up on them.
bool ApplyRun::isJustLaunched(const WorkspaceRunningApp& app) const {
  const auto launched = dependencies.launchDate ? dependencies.launchDate(app) : std::nullopt;
  if (!launched || !dependencies.now) return true;
  return dependencies.now() - *launched <= justLaunchedWindow;
}

// One allowed slot is enough to launch its app, and the set merges several slots of the same app
// into one launch. An app counts as running if either its bundle identifier or the slot's saved
// name is found.
std::set<std::string> ApplyRun::appsToLaunch(const std::set<std::string>& runningBundleIDs,
                                             const std::set<std::string>& runningNames) const {
  std::set<std::string> out;
  for (const auto& slot : slots) {
    const bool allowed = content.launchMissingApps.value_or(false) || request.launchSlotIDs.count(slot.id);
    if (!allowed || runningBundleIDs.count(slot.app.bundleID)) continue;
    if (slot.app.fallbackName && runningNames.count(*slot.app.fallbackName)) continue;
    out.insert(slot.app.bundleID);
  }
  return out;
}

namespace {

// The running application a slot stands for: by bundle identifier, else by its saved name.
const WorkspaceRunningApp* runningAppOf(const WorkspaceSlot& slot, const std::vector<WorkspaceRunningApp>& apps) {
  // Two separate passes, so that a bundle identifier match late in the list wins over a name match
  // near its start.
  for (const auto& app : apps) {
    if (app.bundleID == slot.app.bundleID) return &app;
  }
  for (const auto& app : apps) {
    if (ApplyRun::runningApp(app, slot)) return &app;
  }
  return nullptr;
}

}  // namespace

std::set<std::string> ApplyRun::justLaunchedAppsWithoutWindows(const WorkspaceWindowInventory& inventory) const {
  std::set<std::string> out;
  for (const auto& slot : slots) {
    const WorkspaceRunningApp* app = runningAppOf(slot, inventory.runningApps);
    if (app && isJustLaunched(*app) && windowCount(slot.app.bundleID, inventory) == 0) out.insert(slot.app.bundleID);
  }
  return out;
}

// Covers only apps with some windows but too few: with three slots in scope, one or two open
// windows qualify, three do not, and none belongs to justLaunchedAppsWithoutWindows().
std::set<std::string> ApplyRun::justLaunchedAppsShortOfWindows(const WorkspaceWindowInventory& inventory) const {
  std::set<std::string> out;
  for (const auto& slot : slots) {
    const WorkspaceRunningApp* app = runningAppOf(slot, inventory.runningApps);
    if (!app || !isJustLaunched(*app)) continue;
    const std::int64_t open = windowCount(slot.app.bundleID, inventory);
    if (open > 0 && open < slotCount(slot.app.bundleID, slots)) out.insert(slot.app.bundleID);
  }
  return out;
}

// Tries the running app's name, then the installed display name, then the saved name, then the
// bundle identifier. The first app with the slot's bundle identifier settles the search: if it has
// no name, other apps are not matched by name, as that could label the slot after a different app.
std::string ApplyRun::slotDisplayName(const WorkspaceSlot& slot, const std::vector<WorkspaceRunningApp>& apps) const {
  bool anyWithBundle = false;
  for (const auto& app : apps) {
    if (app.bundleID != slot.app.bundleID) continue;
    anyWithBundle = true;
    if (app.name) return *app.name;
    break;
  }
  if (!anyWithBundle) {
    for (const auto& app : apps) {
      if (runningApp(app, slot)) return *app.name;
    }
  }
  if (dependencies.applicationDisplayName) {
    if (auto name = dependencies.applicationDisplayName(slot.app.bundleID)) return *name;
  }
  return slot.app.fallbackName.value_or(slot.app.bundleID);
}

platform::Task<WorkspaceApplyReport> ApplyRun::run() {
  // Fetched before anything else, so that each later shouldStop() also sees a cancelled task.
  token_ = co_await platform::currentCancellation();
  hasToken_ = true;
  if (slots.empty()) co_return co_await emptyScope();

  // Prepare.
  switch (content.effectiveNonMemberPolicy()) {
    case WorkspaceNonMemberPolicy::leave: runsNonMemberPolicy_ = false; break;
    case WorkspaceNonMemberPolicy::hidePreviousWorkspace:
      previousMembers_ = dependencies.session->previousWorkspaceMembers(request.workspaceID);
      // A partial restore leaves other applications alone, as does a run with no previous members
      // to hide.
      runsNonMemberPolicy_ = !request.isPartial() && previousMembers_.has_value();
      break;
    case WorkspaceNonMemberPolicy::hide:
    case WorkspaceNonMemberPolicy::minimize:
    case WorkspaceNonMemberPolicy::quit: runsNonMemberPolicy_ = !request.isPartial(); break;
  }
  auto environment = dependencies.makeEnvironment();
  const std::vector<WorkspaceRunningApp> apps = WorkspaceRunningApp::currentApps();
  if (!request.onlyWindowIDs) {
    // A provisional list with one entry per slot, so that progress can be shown before the windows
    // are read; afterFirstRead() begins again with the planned targets. A run limited to certain
    // windows has no list until then.
    std::vector<std::pair<UUID, WorkspaceApplyProgress::Application>> entries;
    for (const auto& slot : slots) entries.push_back({slot.id, {slot.app.bundleID, slotDisplayName(slot, apps)}});
    progress->begin(entries, {});
  }
  if (dependencies.progressDidStart) dependencies.progressDidStart(*progress);
  if (shouldStop()) co_return stoppedReport(slots);

  std::optional<WorkspaceWindowInventory> inventory;
  try {
    // The policy flag widens the read to all applications, because the policy must see those
    // outside the workspace. A refused read does not throw: it is stored as the refusal and caught
    // by the check that opens afterFirstRead().
    inventory = co_await readWindows(environment, runsNonMemberPolicy_, apps);
  } catch (const platform::CancellationError&) {
    co_return stoppedReport(slots);
  }
  co_return co_await afterFirstRead(std::move(environment), std::move(*inventory));
}

// Reached when the workspace has no slots or when the requested ids match none of them. Only the
// first case, in a run that is not partial, is reported as an empty workspace.
platform::Task<WorkspaceApplyReport> ApplyRun::emptyScope() {
  if (dependencies.progressDidStart) dependencies.progressDidStart(*progress);
  WorkspaceApplyReport report;
  report.workspaceID = request.workspaceID;
  const auto cancelledByUser = [this] {
    return writeRefusal == WindowWriteResult::success || writeRefusal == WindowWriteResult::superseded;
  };
  if (shouldStop()) {
    report.wasCancelled = cancelledByUser();
    co_return report;
  }
  // The session is checked even though there is nothing to place, so a refusal ends the run as a
  // stop and the workspace is not reported as empty.
  recordRefusal(co_await checkWindowControlSession());
  report.wasCancelled = shouldStop() && cancelledByUser();
  report.isEmptyWorkspace = !shouldStop() && content.slots.empty() && !request.isPartial();
  co_return report;
}

// Sorts apps into three sets that do not overlap: those to launch, those just launched without a
// window, and those just launched with too few. Slots of the first two wait for the launch phase.
// Slots of the third are placed now with the windows already open and are also marked as awaiting
// more.
platform::Task<WorkspaceApplyReport> ApplyRun::afterFirstRead(std::shared_ptr<WorkspaceWindowEnvironment> environment,
                                                              WorkspaceWindowInventory inventory) {
  // Plan.
  if (shouldStop()) co_return stoppedReport(slots);
  std::set<std::string> runningBundleIDs;
  std::set<std::string> runningNames;
  for (const auto& app : inventory.runningApps) {
    runningBundleIDs.insert(app.bundleID);
    if (app.name) runningNames.insert(*app.name);
  }
  launchSet_ = appsToLaunch(runningBundleIDs, runningNames);
  if (request.waitsForAppWindows) {
    for (const auto& b : justLaunchedAppsWithoutWindows(inventory)) {
      if (!launchSet_.count(b)) awaitSet_.insert(b);
    }
  }
  std::set<std::string> launching = launchSet_;
  launching.insert(awaitSet_.begin(), awaitSet_.end());
  if (request.waitsForAppWindows) {
    for (const auto& b : justLaunchedAppsShortOfWindows(inventory)) {
      if (!launching.count(b)) moreWindowsSet_.insert(b);
    }
  }
  std::set<UUID> placeNow;
  for (const auto& slot : slots) {
    if (!launching.count(slot.app.bundleID)) placeNow.insert(slot.id);
  }

  WorkspacePlannerInput input{content,           inventory.windows, inventory.screens, inventory.runningApps,
                              inventory.spaces, inventory.placementLayouts};
  // The planner is given the full content, not just the slots in scope, so its plans are filtered
  // by the requested ids below.
  std::vector<WorkspaceSlotPlan> plans = WorkspacePlanner::plan(input);

  // One entry per target, so a slot with two windows is listed twice. A slot without a target gets
  // one entry under its own name, except in a run limited to certain windows, where it is skipped
  // and not marked as awaiting more. With targets 7 and 9 and only window 9 requested, the slot
  // has a single entry.
  std::vector<std::pair<UUID, WorkspaceApplyProgress::Application>> entries;
  for (const auto& plan : plans) {
    const WorkspaceSlot& slot = plan.slot;
    if (request.slotIDs && !contains(request.slotIDs, slot.id)) continue;
    bool listed = false;
    for (const auto& target : plan.targets) {
      // A target whose window has no id cannot match the requested windows and is passed over.
      if (request.onlyWindowIDs && !(target.window.windowID && request.onlyWindowIDs->count(*target.window.windowID))) {
        continue;
      }
      const std::string name = target.window.appName ? *target.window.appName
                                                     : slot.app.fallbackName.value_or(target.window.bundleID);
      entries.push_back({slot.id, {target.window.bundleID, name}});
      listed = true;
    }
    if (!listed) {
      if (request.onlyWindowIDs) continue;
      entries.push_back({slot.id, {slot.app.bundleID, slotDisplayName(slot, inventory.runningApps)}});
    }
    if (moreWindowsSet_.count(slot.app.bundleID)) slotsAwaitingMoreWindows.insert(slot.id);
  }
  progress->begin(entries, launching);

  auto actuator = makeActuator(environment);
  co_await place(std::move(placeNow), inventory, environment, actuator, {}, std::move(plans));

  // The remaining phases.
  co_await awaitLaunchedApps();
  if (shouldStop()) co_return stoppedReport(slots);
  // Requires at least one placed window, so a restore that placed nothing does not go on to hide,
  // minimize or quit the other applications.
  if (runsNonMemberPolicy_ && !placedWindows.empty()) {
    co_await applyNonMemberPolicy();
    if (shouldStop()) co_return stoppedReport(slots);
  }
  const bool raised = co_await raisePlacedWindows();
  if (!raised) co_return stoppedReport(slots);
  co_return assembleReport();
}

// Built from the run's fields and not from the report, so a run that stopped halfway can still
// undo what it had changed. The untracked windows of the placement come first, then those of the
// policy.
WorkspaceUndoBatch ApplyRun::undoBatch() const {
  WorkspaceUndoBatch batch;
  batch.workspaceID = request.workspaceID;
  batch.workspaceName = request.workspaceName;
  batch.windows = changes;
  batch.hiddenAppPIDs = nonMemberChanges.hiddenAppPIDs;
  batch.minimizedWindows = nonMemberChanges.minimizedWindows;
  batch.unhiddenAppPIDs = unhiddenPIDs;
  batch.untrackedWindows = untracked;
  batch.untrackedWindows.insert(batch.untrackedWindows.end(), nonMemberChanges.untrackedWindows.begin(),
                                nonMemberChanges.untrackedWindows.end());
  batch.launchedAppNames = launchedAppNames;
  return batch;
}

// Members come from the windows really placed, not from the slots: a slot whose app did not open
// adds nothing, and a run that placed nothing has no members at all.
std::optional<WorkspaceRestoreMembers> ApplyRun::restoreMembers() const {
  if (placedWindows.empty()) return std::nullopt;
  WorkspaceRestoreMembers members;
  members.workspaceID = request.workspaceID;
  for (const auto& placed : placedWindows) {
    members.bundleIDs.insert(placed.window.bundleID);
    members.pids.insert(placed.window.pid);
  }
  return members;
}

std::map<std::string, std::string> ApplyRun::appNamesByBundleID() const {
  std::map<std::string, std::string> names;
  // try_emplace keeps the first entry, so when two slots of one app were saved under different
  // names, the earlier slot's name is used.
  for (const auto& slot : slots) names.try_emplace(slot.app.bundleID, slot.app.fallbackName.value_or(slot.app.bundleID));
  return names;
}

}  // namespace quillmere
