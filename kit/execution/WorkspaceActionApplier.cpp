/*
 * Wires the executor's workspace members to process-wide hooks and supplies the fallbacks used
 * while a hook is empty. The hooks are read at each call, not when the applier is made, so an
 * engine installed later also serves appliers that already exist.
 */
#include "kit/execution/WorkspaceActionApplier.h"

#include "core/services/Logger.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"

namespace quillmere {

namespace {

// Stands in for the engine: the report keeps the request's id and name and is marked failed, so
// the caller gets an ordinary result to handle.
platform::Task<WorkspaceApplyReport> applyWithoutEngine(WorkspaceApplyRequest request) {
  Logger::info("[ActionExecutor] No workspace apply engine; \"" + request.workspaceName + "\" was not restored");
  WorkspaceApplyReport report;
  report.workspaceID = request.workspaceID;
  report.workspaceName = request.workspaceName;
  report.windowWriteResult = WindowWriteResult::failed;
  co_return report;
}

platform::Task<void> nothingToYield() { co_return; }

}  // namespace

std::string WorkspaceActionApplier::refusalLogMessage(WorkspaceApplyRefusal refusal) {
  return "[ActionExecutor] Workspace apply refused: " + std::string(refusal.name());
}

// Searches the current library snapshot in order; a missing snapshot also gives the empty string.
std::string WorkspaceActionApplier::defaultWorkspaceName(const std::string& actionID) {
  auto snapshot = LibraryRuntimeSnapshot::current();
  if (!snapshot) return {};
  for (const auto& workspace : snapshot->workspaces) {
    if (workspace.actionID.rawValue() == actionID) return workspace.name;
  }
  return {};
}

// Returns the static itself by reference, so assigning to the result installs the presenter.
std::function<void(WorkspaceApplyRefusal)>& WorkspaceActionApplier::refusalPresenter() {
  static std::function<void(WorkspaceApplyRefusal)> presenter;
  return presenter;
}

WorkspaceActionApplier::EngineHooks& WorkspaceActionApplier::engineHooks() {
  static EngineHooks hooks;
  return hooks;
}

WorkspaceActionApplier WorkspaceActionApplier::makeDefault() {
  WorkspaceActionApplier applier;
  applier.gate = WorkspaceApplyGate::live();
  applier.isSessionApplying = [] {
    const auto& hook = engineHooks().isSessionApplying;
    return hook ? hook() : false;
  };
  applier.workspaceName = [](const std::string& id) { return defaultWorkspaceName(id); };
  applier.apply = [](WorkspaceApplyRequest request) {
    const auto& hook = engineHooks().apply;
    return hook ? hook(std::move(request)) : applyWithoutEngine(std::move(request));
  };
  applier.showRefusal = [](WorkspaceApplyRefusal refusal) {
    if (const auto& show = refusalPresenter()) show(refusal);
  };
  applier.explicitRestoreDidRun = [] {
    if (const auto& hook = engineHooks().explicitRestoreDidRun) hook();
  };
  applier.yieldAutomaticApply = [] {
    const auto& hook = engineHooks().yieldAutomaticApply;
    return hook ? hook() : nothingToYield();
  };
  return applier;
}

// The probe is taken by value so that its functions live in the coroutine across the sleeps.
platform::Task<void> yieldAutomaticApply(AutomaticApplyProbe probe) {
  auto source = probe.activeApplySource ? probe.activeApplySource() : std::nullopt;
  // Idle, or busy with a restore that is not automatic: nothing is cancelled and there is no wait.
  if (!source || !source->isWorkspaceAutomatic()) co_return;
  if (probe.cancelActiveApply) probe.cancelActiveApply();
  // The probe's own clock sets the limit, so now must be filled in once an automatic restore is
  // found.
  const platform::Duration deadline = probe.now() + platform::seconds(2.0);
  // Cancelling may take effect later, so the source is polled until it is gone, at most about 100
  // times at 20 ms each.
  while (probe.activeApplySource() && probe.now() < deadline) {
    // A cancelled wait gives up rather than spinning on sleeps that return at once.
    const bool slept = co_await platform::sleep(std::chrono::milliseconds(20), platform::OnCancel::Return);
    if (!slept) co_return;
  }
}

}  // namespace quillmere
