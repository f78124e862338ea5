// ActionResult: what one executed action produced: its outcome, the window's frame afterwards, the
// explanation of a write that did not land, whether the action already gave (or chose to give no)
// feedback, and the words product analytics records for the run. Failures are results, never errors.
//
//   ActionResult r = ActionResult::fromWriteResult(WindowWriteResult::superseded, false);  // noOp, "cancelled"
//   analyticsOutcomeWord(r) == "cancelled";
//
// Equality ignores the analytics context and words. Values; pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/backends/WindowWriteResult.h"
#include "kit/execution/FrameExecutor.h"
#include "kit/vocabulary/AnalyticsExecutionContext.h"
#include "kit/vocabulary/WorkspaceApplyReport.h"
#include "kit/windows/QuitAppTarget.h"
#include "kit/windows/WindowFailure.h"
#include "platform/foundation/Geometry.h"

namespace quillmere {

struct ActionResult {
  enum class Outcome { success, noOp, refusedOwnWindow, failed, partial };

  Outcome outcome{Outcome::success};
  std::optional<platform::Rect> updatedFrame;  // read back after the action; global top-left
  bool toastAlreadyShown{false};
  std::optional<WindowFailure> failure;
  std::optional<AnalyticsExecutionContext> analyticsContext;
  std::optional<std::string> analyticsOutcome;        // overrides the word of `outcome`
  std::optional<std::string> analyticsRefusalReason;  // recorded with a "refused" outcome
  bool automationNotPermitted{false};
  bool accessibilityNotPermitted{false};

  // The results the action paths build directly.
  static ActionResult of(Outcome outcome) {
    ActionResult r;
    r.outcome = outcome;
    return r;
  }
  // A refusal: outcome with the "refused" word and a reason.
  static ActionResult refused(Outcome outcome, std::string reason);

  // A window write; `taskCancelled` is whether the running task is cancelled (that wins over any result).
  static ActionResult fromWriteResult(WindowWriteResult result, bool taskCancelled);
  // A frame apply; absent means abandoned.
  static ActionResult fromApplyOutcome(const std::optional<FrameExecutor::ApplyOutcome>& outcome, bool taskCancelled);
  static ActionResult fromWorkspaceReport(const WorkspaceApplyReport& report);
  static ActionResult fromQuitOutcome(const QuitAppTarget::Outcome& outcome, bool taskCancelled);

  // A run a newer one superseded, or whose task was cancelled ("cancelled"): not a failure to report.
  bool wasCancelled() const { return analyticsOutcome && *analyticsOutcome == "cancelled"; }

  // "success", "noOp", ...
  static std::string_view name(Outcome outcome);
  // One readable line for logs ("outcome=partial frame=0,25,720,875 failure=sizeLimit analytics=partial").
  std::string description() const;

  friend bool operator==(const ActionResult& a, const ActionResult& b);
};

// The word analytics records: the override, else by outcome ("success", "no_op", "refused", "failed",
// "partial").
std::string analyticsOutcomeWord(const ActionResult& result);
// The reason recorded with "refused": the result's, else "own_window" for refusedOwnWindow; none for any
// other word.
std::optional<std::string> analyticsRefusalReasonWord(const ActionResult& result);

}  // namespace quillmere
