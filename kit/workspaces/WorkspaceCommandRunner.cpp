// The runner's object, its refusal rule and pre-emption, the shared window read, and the restore, save and

#include "kit/workspaces/WorkspaceSharedServices.h"
// undo commands.
#include "kit/vocabulary/Trimmed.h"
#include "kit/workspaces/WorkspaceCommandRunner.h"

#include <algorithm>

#include "core/services/Logger.h"
#include "kit/analytics/ActionAnalytics.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/vocabulary/ActionID.h"
#include "kit/workspaces/WorkspaceApplyEngine.h"
#include "kit/workspaces/WorkspaceLibrary.h"
#include "kit/workspaces/WorkspaceSession.h"
#include "kit/workspaces/WorkspaceTriggerSystem.h"
#include "kit/workspaces/WorkspaceShortcutSuggestion.h"
#include "kit/workspaces/WorkspaceUndoRun.h"
#include "kit/workspaces/WorkspaceWindowReader.h"

namespace quillmere {

namespace {

// The holder is a function-local static, built on first call, and handed out by reference so that
// shared() can fill it and resetShared() can empty it.
std::unique_ptr<WorkspaceCommandRunner>& sharedRunner() {
  static std::unique_ptr<WorkspaceCommandRunner> runner;
  return runner;
}

// Gives nullopt when the engine has no analytics. A leading workspace prefix is cut from the
// stored id before the action is built; rfind with position 0 matches at the start only, so the
// same text further along the id stays.
std::optional<AnalyticsExecutionContext> analyticsContextFor(const WorkspaceApplyEngine& engine, const StoredWorkspace& stored,
                                                             TriggerSource source) {
  ProductAnalytics* analytics = engine.dependencies().productAnalytics;
  if (!analytics) return std::nullopt;
  std::string id = stored.id;
  if (id.rfind(ActionID::workspacePrefix, 0) == 0) id.erase(0, ActionID::workspacePrefix.size());
  const Action action(WorkspaceAction{id, stored.content});
  return analytics->executionContext(analyticsAction(action), source);
}

// The runner's log lines name its commands' file and operations, whichever source file carries them.
constexpr const char* kLogFile = "WorkspaceCommands";
constexpr const char* kApplyOperation = "apply(workspaceID:slotIDs:onlyWindowIDs:source:waitsForAppWindows:launchSlotIDs:)";
constexpr const char* kSaveOperation = "save(scope:name:)";
constexpr const char* kUndoOperation = "undo(_:)";

}  // namespace

WorkspaceCommandRunner::WorkspaceCommandRunner(Dependencies dependencies) : dependencies_(std::move(dependencies)) {}

// The window factories come from the shared engine, so commands that read windows here and
// restores run by the engine work over the same kind of environment. The engine pointer is
// borrowed and must outlive the runner.
WorkspaceCommandRunner::Dependencies WorkspaceCommandRunner::liveDependencies() {
  Dependencies d;
  WorkspaceApplyEngine& engine = WorkspaceApplyEngine::shared();
  d.makeEnvironment = engine.dependencies().makeEnvironment;
  d.makeActuator = engine.dependencies().makeActuator;
  d.engine = &engine;
  d.gate = WorkspaceApplyGate::live();
  d.session = engine.dependencies().session;  // none: the shared session at each use, as the engine's
  d.explicitRestoreDidRun = [] { WorkspaceTriggerSystem::noteExplicitRestore(); };
  d.bindSuggestedShortcut = [](const std::string& id) { return bindSuggestedShortcut(id); };
  return d;
}

// The runner is built on first use and again on the first call after resetShared(), with
// dependencies gathered anew at that moment.
WorkspaceCommandRunner& WorkspaceCommandRunner::shared() {
  WorkspaceSharedServices::registerReset();
  auto& runner = sharedRunner();
  if (!runner) runner = std::make_unique<WorkspaceCommandRunner>(liveDependencies());
  return *runner;
}

// Destroys the runner. References taken from shared() dangle afterwards, and a suspended command
// would resume on a dead object, so callers fetch the runner again and no command may be under
// way.
void WorkspaceCommandRunner::resetShared() { sharedRunner().reset(); }

WorkspaceSession& WorkspaceCommandRunner::session() const {
  return dependencies_.session ? *dependencies_.session : WorkspaceSession::shared();
}

// The applying flag is read at the moment of the call, so an answer holds only until the next
// suspension. Commands therefore ask again after they have awaited something.
std::optional<WorkspaceApplyRefusal> WorkspaceCommandRunner::applyRefusal() const {
  return dependencies_.gate.refusal(session().isApplying().get());
}

// Has to come before applyRefusal() in a user's command: an automatic restore still under way
// would otherwise count as a run in progress and get that command refused. Without an engine there
// is nothing to wait for.
platform::Task<void> WorkspaceCommandRunner::preemptAutomaticApply() {
  if (!dependencies_.engine) co_return;
  // The executor's wait: a cancelled sleep ends it rather than spinning until the deadline.
  co_await yieldAutomaticApply(dependencies_.engine->automaticApplyProbe());
}

// It is all or nothing: a cancelled read, a refused read or a single timed-out process gives
// nullopt. With a partial inventory, replaceWithCurrentWindows() would drop the slots of an app
// that was merely slow to answer.
platform::Task<std::optional<WorkspaceWindowInventory>> WorkspaceCommandRunner::readCurrentInventory() {
  std::shared_ptr<WorkspaceWindowEnvironment> environment = dependencies_.makeEnvironment();
  const std::vector<WorkspaceRunningApp> apps = WorkspaceRunningApp::currentApps();
  LiveWorkspaceWindowReader reader = LiveWorkspaceWindowReader::over(environment, true);
  std::optional<WorkspaceWindowReadResult> read;
  try {
    read = co_await reader.readWindows(apps, std::nullopt);
  } catch (const platform::CancellationError&) {
    co_return std::nullopt;
  }
  WorkspaceWindowInventory inventory = environment->inventory(*read, apps, apps, false);
  if (inventory.windowReadRefusal != WindowWriteResult::success || !inventory.timedOutPIDs.empty()) co_return std::nullopt;
  // Cancellation can also arrive without the read throwing, so it is asked for once more before
  // the caller gets an inventory it may write from.
  const bool cancelled = co_await platform::isCancelled();
  if (cancelled) co_return std::nullopt;
  co_return inventory;
}

// ---- Restores

platform::Task<WorkspaceApplyCommandResult> WorkspaceCommandRunner::apply(std::string workspaceID, std::optional<std::set<UUID>> slotIDs,
                                                                          std::optional<std::set<std::uint32_t>> onlyWindowIDs,
                                                                          TriggerSource source, bool waitsForAppWindows,
                                                                          std::set<UUID> launchSlotIDs) {
  // Name and content stay unset here; runApply() fills them in after its last wait, so the engine
  // gets the workspace as stored at that time.
  WorkspaceApplyRequest request;
  request.workspaceID = std::move(workspaceID);
  request.slotIDs = std::move(slotIDs);
  request.onlyWindowIDs = std::move(onlyWindowIDs);
  request.source = source;
  request.waitsForAppWindows = waitsForAppWindows;
  request.launchSlotIDs = std::move(launchSlotIDs);
  request.recordsAnalytics = true;
  co_return co_await runApply(std::move(request));
}

// Shared by apply() and retryFailed(). The order is: analytics context, pre-emption, refusal rule,
// fresh lookup, engine run. The source is copied out first because it is still needed after the
// request has been moved into the engine.
platform::Task<WorkspaceApplyCommandResult> WorkspaceCommandRunner::runApply(WorkspaceApplyRequest request) {
  const std::string id = request.workspaceID;
  const TriggerSource source = request.source;
  // This early lookup serves the refusal path only: recordRefusal() below gets a request that
  // already carries its analytics context. A run that goes ahead has the context rebuilt from the
  // later lookup.
  if (auto stored = WorkspaceLibrary::storedWorkspaceSnapshot(id); stored && dependencies_.engine)
    request.analyticsContext = analyticsContextFor(*dependencies_.engine, *stored, source);
  if (!source.isWorkspaceAutomatic()) co_await preemptAutomaticApply();
  if (auto refusal = applyRefusal()) {
    Logger::info("[Workspace] Apply of " + id + " refused: " + std::string(refusal->name()), kLogFile, kApplyOperation);
    if (dependencies_.engine) dependencies_.engine->recordRefusal(*refusal, request);
    co_return *refusal;
  }
  // Looked up a second time because pre-emption may have suspended, and the workspace can be
  // edited or deleted in the meantime.
  const auto stored = WorkspaceLibrary::storedWorkspaceSnapshot(id);
  if (!stored) {
    Logger::info("[Workspace] Apply of " + id + " refused: not found", kLogFile, kApplyOperation);
    if (dependencies_.engine && dependencies_.engine->dependencies().productAnalytics) {
      // With no stored content there is no action to derive a context from, so a minimal one with
      // feature key and source is built by hand to record the failure.
      AnalyticsExecutionContext context;
      context.featureKey = "workspace_restore";
      context.triggerSource = source;
      dependencies_.engine->dependencies().productAnalytics->recordActionExecuted("failed", context);
    }
    co_return WorkspaceApplyRefusal(WorkspaceApplyRefusal::notFound);
  }
  request.workspaceName = stored->name;
  request.content = stored->content;
  request.analyticsContext = dependencies_.engine ? analyticsContextFor(*dependencies_.engine, *stored, source) : std::nullopt;
  if (!dependencies_.engine) co_return WorkspaceApplyReport{};
  WorkspaceApplyEngine::Result result = co_await dependencies_.engine->apply(std::move(request));
  // Reported after the run, and only for a restore that did not come from an automatic source and
  // whose workspace was not empty. Slots that failed do not hold it back.
  if (!source.isWorkspaceAutomatic() && !result.report.isEmptyWorkspace && dependencies_.explicitRestoreDidRun)
    dependencies_.explicitRestoreDidRun();
  // A member of a local is not moved implicitly on return, so without std::move the whole report
  // would be copied.
  co_return std::move(result.report);
}

// Builds a narrowed request from the session's last report for this workspace. With no report, or
// none of its slots failed, it answers an empty report without reaching the engine or the refusal
// rule.
platform::Task<WorkspaceApplyCommandResult> WorkspaceCommandRunner::retryFailed(std::string workspaceID, TriggerSource source) {
  const auto& reports = session().lastReports().get();
  const auto it = reports.find(workspaceID);
  std::vector<WorkspaceApplyReport::SlotResult> failed;
  if (it != reports.end()) failed = it->second.failedSlots();
  if (failed.empty()) {
    WorkspaceApplyReport empty;
    empty.workspaceID = workspaceID;
    co_return empty;
  }
  WorkspaceApplyRequest request;
  request.workspaceID = std::move(workspaceID);
  request.slotIDs.emplace();
  // Every failed slot is retried, but launching is asked for only where the app was not running.
  // If slot A failed for that reason and slot B for another, slotIDs is {A, B} and launchSlotIDs
  // is {A}.
  for (const auto& slot : failed) {
    request.slotIDs->insert(slot.slotID);
    if (slot.reason && slot.reason->kind() == WorkspaceApplyOutcome::Reason::Kind::appNotRunning) request.launchSlotIDs.insert(slot.slotID);
  }
  request.source = source;
  request.recordsAnalytics = true;
  co_return co_await runApply(std::move(request));
}

// ---- Save

platform::Task<WorkspaceSaveResult> WorkspaceCommandRunner::save(WorkspaceCaptureScope scope, std::optional<std::string> name) {
  // A failed read or a failed create sets only the message and leaves the kind at its default; the
  // two other endings set the kind to empty or created.
  WorkspaceSaveResult result;
  std::shared_ptr<WorkspaceWindowEnvironment> environment = dependencies_.makeEnvironment();
  std::vector<WorkspaceRunningApp> apps = WorkspaceRunningApp::currentApps();
  std::vector<WorkspaceRunningApp> kept;
  // Apps outside the scope are dropped before the read, so no time is spent on their windows. The
  // inventory below still receives the full list beside the kept one.
  std::copy_if(apps.begin(), apps.end(), std::back_inserter(kept), [&](const auto& app) { return scope.includes(app.bundleID); });
  LiveWorkspaceWindowReader reader = LiveWorkspaceWindowReader::over(environment, true);
  std::optional<WorkspaceWindowReadResult> read;
  try {
    read = co_await reader.readWindows(kept, std::nullopt);
  } catch (const platform::CancellationError&) {
    result.message = WorkspaceCaptureError::incompleteInventory().description();
    co_return result;
  }
  const WorkspaceWindowInventory inventory = environment->inventory(*read, apps, kept, false);
  if (auto failure = WorkspaceCapture::readFailure(inventory)) {
    result.message = failure->description();
    co_return result;
  }
  const WorkspaceCapture capture(inventory, scope);
  // Nothing is created from an empty capture. The reasons are listed one per excluded window,
  // whereas a created workspace reports them as counts.
  if (capture.content.slots.empty()) {
    result.kind = WorkspaceSaveResult::Kind::empty;
    for (const auto& e : capture.excluded) result.excluded.push_back(e.reason);
    co_return result;
  }
  // A name of blanks only counts as no name: it trims to an empty string, and a default is then
  // made from the captured content and the names already in use.
  std::string chosen = name ? trimmed(*name) : std::string();
  if (chosen.empty()) chosen = WorkspaceLibrary::defaultWorkspaceName(capture.content, WorkspaceLibrary::savedWorkspaceNames());
  std::string id;
  try {
    id = LibraryServices::createWorkspace(chosen, capture.content).rawValue();
  } catch (const std::exception& error) {
    Logger::error(std::string("[Workspace] createWorkspace failed: ") + error.what(), kLogFile, kSaveOperation);
    result.message = error.what();
    co_return result;
  }
  // Set only once the library has accepted the workspace, so a failed create leaves the session's
  // current workspace as it was.
  session().setCurrentWorkspaceID(id);
  result.kind = WorkspaceSaveResult::Kind::created;
  result.workspaceID = id;
  result.keptOnlyUntilQuit = LibraryServices::keepsChangesOnlyUntilQuit();
  // Adds up per reason: three windows excluded, two of them for the same reason, give the counts 2
  // and 1.
  for (const auto& e : capture.excluded) ++result.capture.excludedByReason[e.reason];
  result.capture.beyondBoundCount = capture.leftOutBeyondBound;
  if (capture.leftOutBeyondBound > 0)
    Logger::info("[Workspace] Saved the front-most " + std::to_string(capture.content.slots.size()) + " windows; " +
                     std::to_string(capture.leftOutBeyondBound) + " more are beyond a workspace's bound",
                 kLogFile, kSaveOperation);
  // Must follow the create, since the shortcut is bound to the new workspace's id.
  if (dependencies_.bindSuggestedShortcut) result.capture.shortcut = dependencies_.bindSuggestedShortcut(id);
  result.capture.includedCount = static_cast<std::int64_t>(capture.content.slots.size());
  result.capture.desktopCount = desktopCount(capture.content);
  result.capture.spansDesktops = spansDesktops(capture.content);
  co_return result;
}

// ---- Undo

platform::Task<WorkspaceUndoCommandResult> WorkspaceCommandRunner::undo(WorkspaceUndoBatch batch) {
  // Checked before the flag is raised, or this undo would refuse itself. Nothing suspends between
  // the check and setIsApplying(true), so on the main thread no second run can slip in between.
  if (auto refusal = applyRefusal()) {
    Logger::info("[Workspace] Undo refused: " + std::string(refusal->name()), kLogFile, kUndoOperation);
    co_return WorkspaceUndoRefusal::refusedBy(*refusal);
  }
  WorkspaceSession& s = session();
  s.setIsApplying(true);
  WorkspaceUndoResult result = co_await undoRestoreBatch(batch, dependencies_.makeEnvironment, dependencies_.makeActuator);
  // The run suspends, and another command may have recorded a newer operation meanwhile. The
  // session is touched only if it still holds this very batch; a remaining batch then takes its
  // place, so that a further undo carries on from there.
  const auto& held = s.lastUndoable().peek();
  if (held && held->restoreBatch() && *held->restoreBatch() == batch) {
    if (result.remainingBatch) s.setLastUndoable(WorkspaceUndoableOperation::restore(*result.remainingBatch));
    else s.setLastUndoable(std::nullopt);
  }
  s.setIsApplying(false);
  co_return result;
}

// A positions change is valid only while the stored content still equals the content it left
// behind. After a later edit, writing the old content back would wipe out that edit. A held
// restore batch passes unchecked.
std::optional<WorkspaceUndoableOperation> WorkspaceCommandRunner::validUndoableOperation() const {
  const auto& held = session().lastUndoable().get();
  if (!held) return std::nullopt;
  if (const auto* change = held->positionsChange()) {
    const auto stored = WorkspaceLibrary::storedWorkspaceSnapshot(change->workspaceID);
    if (!stored || !(stored->content == change->after)) return std::nullopt;
  }
  return held;
}

platform::Task<WorkspaceUndoOperationResult> WorkspaceCommandRunner::undoLastOperation() {
  co_await preemptAutomaticApply();
  const auto operation = validUndoableOperation();
  if (!operation) {
    const auto& held = session().lastUndoable().peek();
    // Only a positions change can be held and yet invalid, so a stale one is dropped here and is
    // not offered again.
    if (held && held->positionsChange()) session().setLastUndoable(std::nullopt);
    co_return WorkspaceUndoRefusal::nothingToUndo();
  }
  if (const auto* batch = operation->restoreBatch()) {
    WorkspaceUndoCommandResult undone = co_await undo(*batch);
    if (auto* refusal = std::get_if<WorkspaceUndoRefusal>(&undone)) co_return *refusal;
    co_return WorkspaceUndoOutcome::restore(std::get<WorkspaceUndoResult>(std::move(undone)));
  }
  const WorkspacePositionsChange change = *operation->positionsChange();
  // A failed write returns before the session is cleared, so the operation stays held and can be
  // tried again.
  if (!WorkspaceLibrary::write(change.before, change.workspaceID)) co_return WorkspaceUndoRefusal::writeFailed();
  if (session().lastUndoable().peek() == operation) session().setLastUndoable(std::nullopt);
  co_return WorkspaceUndoOutcome::positions(change.workspaceID);
}

// A held positions change gives nullopt and stays held. Refusals from undo() are thrown here,
// because the optional result has no place for them.
platform::Task<std::optional<WorkspaceUndoResult>> WorkspaceCommandRunner::undoLastRestore() {
  co_await preemptAutomaticApply();
  // Held by value: undo() replaces the session's operation while this coroutine is suspended.
  const auto held = session().lastUndoable().peek();
  if (!held || !held->restoreBatch()) co_return std::nullopt;
  WorkspaceUndoCommandResult undone = co_await undo(*held->restoreBatch());
  if (auto* refusal = std::get_if<WorkspaceUndoRefusal>(&undone)) throw *refusal;
  co_return std::get<WorkspaceUndoResult>(std::move(undone));
}

}  // namespace quillmere
