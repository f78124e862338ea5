/*
 * Keeps one process-wide pointer to the installed engine and fills the applier's hook table with
 * functions that look that pointer up when they run. Since no hook captures the engine, one that
 * starts after uninstall gives an empty report, says that nothing is applying, or returns without
 * waiting.
 */
#include "kit/workspaces/WorkspaceEngineHooks.h"

#include "kit/workspaces/WorkspaceTriggerSystem.h"

namespace quillmere {

namespace {

WorkspaceApplyEngine*& installedEngine() {
  static WorkspaceApplyEngine* engine = nullptr;
  return engine;
}

platform::Task<WorkspaceApplyReport> applyThroughEngine(WorkspaceApplyRequest request) {
  // Read once, before the suspension below: an apply already under way stays with this engine even
  // if uninstall clears the pointer meanwhile.
  WorkspaceApplyEngine* engine = installedEngine();
  if (!engine) co_return WorkspaceApplyReport{};
  WorkspaceApplyEngine::Result result = co_await engine->apply(std::move(request));
  co_return std::move(result.report);
}

platform::Task<void> yieldToAutomaticApply() {
  WorkspaceApplyEngine* engine = installedEngine();
  if (!engine) co_return;
  co_await yieldAutomaticApply(engine->automaticApplyProbe());
}

}  // namespace

void WorkspaceEngineHooks::install(WorkspaceApplyEngine& engine) {
  installedEngine() = &engine;
  auto& hooks = WorkspaceActionApplier::engineHooks();
  hooks.apply = [](WorkspaceApplyRequest request) { return applyThroughEngine(std::move(request)); };
  hooks.isSessionApplying = [] {
    WorkspaceApplyEngine* e = installedEngine();
    return e && e->session().isApplying().get();
  };
  hooks.yieldAutomaticApply = [] { return yieldToAutomaticApply(); };
  hooks.explicitRestoreDidRun = [] { WorkspaceTriggerSystem::noteExplicitRestore(); };
}

void WorkspaceEngineHooks::uninstall() {
  installedEngine() = nullptr;
  WorkspaceActionApplier::engineHooks() = {};
}

}  // namespace quillmere
