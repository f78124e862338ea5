// WorkspaceActionApplier: everything the action executor needs to restore a workspace, as replaceable
// members: the apply gate (with the feature check) and whether the workspace session is applying, the name of a
// workspace, the apply itself, the refusal toast, the trigger coordinator's note that an explicit restore
// ran, and the wait that stops a running automatic restore first. The defaults reach the workspace engine
// and the toasts through hooks the program installs at start-up; without them they apply nothing and
// show nothing (the apply says so in one log line).
//
// A value copied into the executor; main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/services/TriggerVocabulary.h"
#include "kit/vocabulary/WorkspaceApplyReport.h"
#include "kit/vocabulary/WorkspaceApplyRequest.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/Task.h"

namespace quillmere {

struct WorkspaceActionApplier {
  WorkspaceApplyGate gate;
  std::function<bool()> isSessionApplying;
  std::function<std::string(const std::string& actionID)> workspaceName;
  std::function<platform::Task<WorkspaceApplyReport>(WorkspaceApplyRequest)> apply;
  std::function<void(WorkspaceApplyRefusal)> showRefusal;
  std::function<void()> explicitRestoreDidRun;
  std::function<platform::Task<void>()> yieldAutomaticApply;

  // The gate's answer for the session now.
  std::optional<WorkspaceApplyRefusal> refusal() const {
    return gate.refusal(isSessionApplying ? isSessionApplying() : false);
  }

  // "[ActionExecutor] Workspace apply refused: " + the refusal's case name.
  static std::string refusalLogMessage(WorkspaceApplyRefusal refusal);
  // The name of the library's first workspace with that action id; the empty string when none has it.
  static std::string defaultWorkspaceName(const std::string& actionID);
  // The defaults described above.
  static WorkspaceActionApplier makeDefault();
  // Where the default showRefusal sends a refusal: the runtime toast presenter installs itself here at
  // start-up; empty, nothing is shown.
  static std::function<void(WorkspaceApplyRefusal)>& refusalPresenter();

  // Where the defaults of apply, isSessionApplying, yieldAutomaticApply and explicitRestoreDidRun go: the composition root
  // installs the workspace engine here at start-up; an empty member keeps its default.
  struct EngineHooks {
    std::function<platform::Task<WorkspaceApplyReport>(WorkspaceApplyRequest)> apply;
    std::function<bool()> isSessionApplying;
    std::function<platform::Task<void>()> yieldAutomaticApply;
    // The trigger coordinator hears of a restore the user asked for.
    std::function<void()> explicitRestoreDidRun;
  };
  static EngineHooks& engineHooks();
};

// What the wait for an automatic restore reads of the workspace engine.
struct AutomaticApplyProbe {
  std::function<std::optional<TriggerSource>()> activeApplySource;  // none while idle
  std::function<void()> cancelActiveApply;
  std::function<platform::Duration()> now;  // the engine's clock
};

// When an automatic restore is running: cancels it and waits, sleeping 20 ms between checks, until it has
// ended or 2 seconds have passed. A sleep cut short by cancellation ends the wait. Main loop.
platform::Task<void> yieldAutomaticApply(AutomaticApplyProbe probe);

}  // namespace quillmere
