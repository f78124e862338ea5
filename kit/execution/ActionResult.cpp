/*
 * Turns the reports of window writes, frame applies, workspace runs and quit requests into one
 * ActionResult, and that result into words for logs and analytics. The other conversions hand a
 * write that did not succeed to fromWriteResult, so refusal reasons and permission flags are
 * assigned in one place. An analytics override is set where the outcome alone would not tell
 * enough, as for a refusal or a cancellation; otherwise analyticsOutcomeWord derives the word from
 * the outcome.
 */
#include "kit/execution/ActionResult.h"

#include <sstream>

namespace quillmere {

namespace {

bool sameFailure(const std::optional<WindowFailure>& a, const std::optional<WindowFailure>& b) {
  // Two absent failures are equal and an absent one never equals a present one; past this line
  // both can be dereferenced.
  if (!a || !b) return !a && !b;
  return a->reason == b->reason && a->appName == b->appName;
}

std::string_view reasonName(WindowFailureReason reason) {
  switch (reason) {
    case WindowFailureReason::accessibilityOff: return "accessibilityOff";
    case WindowFailureReason::fullScreen: return "fullScreen";
    case WindowFailureReason::notMovable: return "notMovable";
    case WindowFailureReason::notResizable: return "notResizable";
    case WindowFailureReason::sizeLimit: return "sizeLimit";
    case WindowFailureReason::severalInstances: return "severalInstances";
  }
  return "accessibilityOff";
}

std::string number(double v) {
  // A default stream writes six significant digits and no trailing zeros: 875.0 gives "875",
  // 1234567.0 gives "1.23457e+06".
  std::ostringstream s;
  s << v;
  return s.str();
}

}  // namespace

ActionResult ActionResult::refused(Outcome outcome, std::string reason) {
  ActionResult r = of(outcome);
  r.analyticsOutcome = "refused";
  r.analyticsRefusalReason = std::move(reason);
  return r;
}

ActionResult ActionResult::fromWriteResult(WindowWriteResult result, bool taskCancelled) {
  ActionResult r;
  if (taskCancelled) {
    r.outcome = Outcome::noOp;
    r.analyticsOutcome = "cancelled";
    return r;
  }
  switch (result) {
    case WindowWriteResult::success: break;
    case WindowWriteResult::automationNotPermitted:
      // refused() replaces the whole result, so the flag has to be set after it or it would be
      // lost.
      r = refused(Outcome::noOp, "automation_not_permitted");
      r.automationNotPermitted = true;
      break;
    case WindowWriteResult::sessionUnavailable: r = refused(Outcome::failed, "session_unavailable"); break;
    case WindowWriteResult::accessibilityNotPermitted:
      r = refused(Outcome::noOp, "accessibility_not_permitted");
      r.accessibilityNotPermitted = true;
      break;
    case WindowWriteResult::scriptMissing:
      // The bridge shows its own toast about the missing script.
      r = refused(Outcome::noOp, "script_missing");
      r.toastAlreadyShown = true;
      break;
    // No override is needed here: analyticsOutcomeWord reads "failed" from the outcome.
    case WindowWriteResult::failed: r.outcome = Outcome::failed; break;
    case WindowWriteResult::superseded:
      r.outcome = Outcome::noOp;
      r.analyticsOutcome = "cancelled";
      break;
  }
  return r;
}

ActionResult ActionResult::fromApplyOutcome(const std::optional<FrameExecutor::ApplyOutcome>& outcome, bool taskCancelled) {
  if (!outcome) {
    ActionResult r = of(Outcome::noOp);
    r.analyticsOutcome = "cancelled";
    return r;
  }
  // Cancellation is consulted only for a write that did not succeed; once the write has landed,
  // the classification decides. A result returned here carries no frame.
  if (outcome->writeResult != WindowWriteResult::success) return fromWriteResult(outcome->writeResult, taskCancelled);
  ActionResult r;
  r.updatedFrame = outcome->frame;
  switch (outcome->classification) {
    case FrameExecutor::Classification::matched: r.outcome = Outcome::success; break;
    case FrameExecutor::Classification::partial:
      r.outcome = Outcome::partial;
      r.failure = outcome->failure;
      break;
    // An unchanged window counts as failed, yet the frame read back is still reported.
    case FrameExecutor::Classification::unchanged:
      r.outcome = Outcome::failed;
      r.failure = outcome->failure;
      break;
  }
  return r;
}

ActionResult ActionResult::fromWorkspaceReport(const WorkspaceApplyReport& report) {
  ActionResult r;
  // Marking the toast as shown keeps callers from adding feedback of their own to an empty
  // workspace.
  if (report.isEmptyWorkspace) {
    r.outcome = Outcome::noOp;
    r.toastAlreadyShown = true;
    return r;
  }
  if (report.windowWriteResult == WindowWriteResult::success) {
    const WorkspaceApplyOutcome condensed = report.outcome();
    // With no failures and no cancellation, 4 of 4 placed is a success; 3 of 4 is partial and 0 of
    // 4 failed. A workspace cancelled after placing 4 of 4 is partial too.
    const bool clean = condensed.failures.empty() && condensed.placedCount == condensed.totalCount &&
                       !condensed.wasCancelled && condensed.windowWriteResult == WindowWriteResult::success;
    if (clean) {
      r.outcome = Outcome::success;
    } else {
      r.outcome = condensed.placedCount == 0 ? Outcome::failed : Outcome::partial;
      r.toastAlreadyShown = true;
    }
    if (report.wasCancelled) r.analyticsOutcome = "cancelled";
    return r;
  }
  // False is passed because the report has its own cancellation flag, applied below; passing it
  // here would drop the refusal reason and the permission flags.
  const ActionResult base = fromWriteResult(report.windowWriteResult, false);
  // Saturates: a sum that does not fit is still "some windows were placed".
  const std::int64_t placed = report.placedWindowCount();
  // If automation is refused after two windows were placed, the outcome and the word are both
  // "partial". The reason "automation_not_permitted" stays in the result, but
  // analyticsRefusalReasonWord withholds it because the word is not "refused". With none placed,
  // the word is "refused" and the reason is given.
  r.outcome = placed > 0 ? Outcome::partial : base.outcome;
  if (report.wasCancelled) {
    r.analyticsOutcome = "cancelled";
  } else if (placed > 0) {
    r.analyticsOutcome = "partial";
  } else {
    r.analyticsOutcome = base.analyticsOutcome;
  }
  r.analyticsRefusalReason = base.analyticsRefusalReason;
  r.automationNotPermitted = base.automationNotPermitted;
  r.accessibilityNotPermitted = base.accessibilityNotPermitted;
  r.toastAlreadyShown = true;
  return r;
}

ActionResult ActionResult::fromQuitOutcome(const QuitAppTarget::Outcome& outcome, bool taskCancelled) {
  ActionResult r;
  switch (outcome.kind()) {
    case QuitAppTarget::Outcome::Kind::severalInstances:
      r.outcome = Outcome::failed;
      r.failure = WindowFailure{WindowFailureReason::severalInstances, outcome.applicationName()};
      break;
    case QuitAppTarget::Outcome::Kind::notSent:
      // A request that was not sent although its reason is success has no write error to
      // translate, so it becomes a plain failure.
      if (outcome.reason() != WindowWriteResult::success) return fromWriteResult(outcome.reason(), taskCancelled);
      r.outcome = Outcome::failed;
      break;
    case QuitAppTarget::Outcome::Kind::requested:
    case QuitAppTarget::Outcome::Kind::exited: r.outcome = Outcome::success; break;
    // The request went out but the application stayed, which is reported as noOp, not as a
    // failure.
    case QuitAppTarget::Outcome::Kind::stillRunning:
      r.outcome = Outcome::noOp;
      r.toastAlreadyShown = true;
      break;
  }
  return r;
}

std::string_view ActionResult::name(Outcome outcome) {
  switch (outcome) {
    case Outcome::success: return "success";
    case Outcome::noOp: return "noOp";
    case Outcome::refusedOwnWindow: return "refusedOwnWindow";
    case Outcome::failed: return "failed";
    case Outcome::partial: return "partial";
  }
  return "failed";
}

std::string ActionResult::description() const {
  // Optional parts appear only when set: a missing script, not cancelled, reads "outcome=noOp
  // analytics=refused reason=script_missing toastShown".
  std::string out = "outcome=" + std::string(name(outcome));
  if (updatedFrame) {
    out += " frame=" + number(updatedFrame->x()) + "," + number(updatedFrame->y()) + "," + number(updatedFrame->width()) +
           "," + number(updatedFrame->height());
  }
  if (failure) {
    out += " failure=" + std::string(reasonName(failure->reason));
    if (failure->appName) out += "(" + *failure->appName + ")";
  }
  out += " analytics=" + analyticsOutcomeWord(*this);
  if (auto reason = analyticsRefusalReasonWord(*this)) out += " reason=" + *reason;
  if (toastAlreadyShown) out += " toastShown";
  if (automationNotPermitted) out += " automationNotPermitted";
  if (accessibilityNotPermitted) out += " accessibilityNotPermitted";
  return out;
}

bool operator==(const ActionResult& a, const ActionResult& b) {
  // Since the words are left out, a superseded write equals a plain of(Outcome::noOp).
  return a.outcome == b.outcome && a.updatedFrame == b.updatedFrame && a.toastAlreadyShown == b.toastAlreadyShown &&
         sameFailure(a.failure, b.failure) && a.automationNotPermitted == b.automationNotPermitted &&
         a.accessibilityNotPermitted == b.accessibilityNotPermitted;
}

std::string analyticsOutcomeWord(const ActionResult& result) {
  if (result.analyticsOutcome) return *result.analyticsOutcome;
  switch (result.outcome) {
    case ActionResult::Outcome::success: return "success";
    case ActionResult::Outcome::noOp: return "no_op";
    // Shares its word with the other refusals; the reason "own_window" tells them apart.
    case ActionResult::Outcome::refusedOwnWindow: return "refused";
    case ActionResult::Outcome::failed: return "failed";
    case ActionResult::Outcome::partial: return "partial";
  }
  return "failed";
}

std::optional<std::string> analyticsRefusalReasonWord(const ActionResult& result) {
  // The word is tested first, so a reason left in a cancelled or partial result is not recorded.
  if (analyticsOutcomeWord(result) != "refused") return std::nullopt;
  if (result.analyticsRefusalReason) return result.analyticsRefusalReason;
  if (result.outcome == ActionResult::Outcome::refusedOwnWindow) return std::string("own_window");
  return std::nullopt;
}

}  // namespace quillmere
