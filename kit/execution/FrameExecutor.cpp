/*
 * Carries a planned frame through to a window and settles what history and caller learn of it. An
 * apply ends early when the window already stands at the target; otherwise it writes through the
 * helper, by animation or directly, and an animation that fails falls through to the direct write.
 * These paths meet in one tail that corrects the origin of an oversized window, classifies the
 * frame read back, explains a miss and updates the history. In the rectangle names T is the
 * target, O the original frame, S the safe frame, F the final frame, and Tc the target with its
 * origin corrected.
 */
#include "kit/execution/FrameExecutor.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "core/services/Geometry.h"
#include "core/services/Logger.h"
#include "core/services/ScreenUtility.h"
#include "kit/execution/ScreenSafeFrame.h"
#include "kit/vocabulary/UUID.h"
#include "kit/windows/WindowFrameTransition.h"
#include "platform/Platform.h"
#include "platform/appkit/Workspace.h"

namespace quillmere {

using platform::Point;
using platform::Rect;
using platform::Size;
using Classification = FrameExecutor::Classification;

namespace {

// The comparison is strict, so a difference of exactly t is not near, and a NaN on either side is
// never near.
bool near(double a, double b, double t) { return std::abs(a - b) < t; }
bool originNear(const Rect& a, const Rect& b, double t) { return near(a.x(), b.x(), t) && near(a.y(), b.y(), t); }
bool sizeNear(const Rect& a, const Rect& b, double t) {
  return near(a.width(), b.width(), t) && near(a.height(), b.height(), t);
}

// One dimension: within t of the target, short of it by at most 20 pt, or above it but within `limit` + t.
bool dimensionFits(double actual, double target, std::optional<double> limit, double t) {
  if (near(actual, target, t)) return true;
  // For a target of 800 a window that stops at 780 still fits, while one at 779 does not.
  if (actual < target && target - actual <= FrameExecutor::shortfallAllowance) return true;
  // Without a limit no excess beyond t is accepted. With target 800, limit 850 and t = 2, a width
  // of 852 fits and 853 does not.
  return limit && actual > target && actual <= *limit + t;
}

// The corrected origin of an oversized frame: (T.origin, F.size) pulled back inside the safe frame's right
// and bottom edges, not past its left and top edges; T.origin when nothing needs pulling.
Point correctedOriginFor(const Rect& T, const Rect& F, const Rect& S) {
  auto origin = WindowFrameTransition::correctedOrigin(Rect{T.origin, F.size}, S);
  if (!origin) return T.origin;
  // The left and top edges win when the frame is larger than the safe frame. With a safe frame
  // from 0 to 1000 and a width of 1200, lining up the right edges would need x = -200, and the
  // maximum brings that back to 0.
  return Point{std::max(origin->x, S.minX()), std::max(origin->y, S.minY())};
}

// One side over the target by more than t is enough, even if the other side fell short.
bool isOversized(const Rect& F, const Rect& T, double t) {
  return F.width() > T.width() + t || F.height() > T.height() + t;
}

// A missing process id, platform, workspace or application gives no name. The failure built by
// explain is still reported then, just without one.
std::optional<std::string> applicationName(const WindowRef& window) {
  auto pid = window->pid();
  if (!pid || !platform::Platform::installed() || !platform::Platform::current().workspace) return std::nullopt;
  auto app = platform::Platform::current().workspace->runningApplication(*pid);
  if (!app) return std::nullopt;
  return app->localizedName();
}

// Turns a miss into one reason, or none when the capabilities do not account for it. The tests for
// an unchanged window run in order and the first hit wins: a window that can be neither moved nor
// resized is reported as not movable if the target needed a move, and as not resizable only if it
// needed a resize alone.
std::optional<WindowFailure> explain(const WindowRef& window, Classification classification, const Rect& F,
                                     const Rect& T, const Rect& Tc, const Rect& O, double t) {
  if (classification == Classification::matched) return std::nullopt;
  auto caps = window->writeCapabilities();
  if (!caps) return std::nullopt;
  std::optional<WindowFailureReason> reason;
  if (classification == Classification::unchanged) {
    const bool movesNeeded = !originNear(Tc, O, t);
    const bool resizeNeeded = !sizeNear(T, O, t);
    if (!caps->accessibilityTrusted) {
      reason = WindowFailureReason::accessibilityOff;
    } else if (caps->isFullScreen == true) {
      reason = WindowFailureReason::fullScreen;
    } else if (caps->positionSettable == false && movesNeeded) {
      reason = WindowFailureReason::notMovable;
    } else if (caps->sizeSettable == false && resizeNeeded) {
      reason = WindowFailureReason::notResizable;
    }
  } else if (originNear(F, Tc, t) && caps->sizeSettable && !sizeNear(F, T, t)) {
    reason = *caps->sizeSettable ? WindowFailureReason::sizeLimit : WindowFailureReason::notResizable;
  }
  if (!reason) return std::nullopt;
  return WindowFailure{*reason, applicationName(window)};
}

std::string formatRect(const Rect& r) {
  char buffer[160];
  // snprintf cuts off a text longer than the buffer, so very large coordinates give a shortened
  // log entry.
  std::snprintf(buffer, sizeof buffer, "(%.2f, %.2f, %.2f, %.2f)", r.x(), r.y(), r.width(), r.height());
  return buffer;
}

std::string formatPair(double a, double b) {
  char buffer[80];
  std::snprintf(buffer, sizeof buffer, "(%.2f, %.2f)", a, b);
  return buffer;
}

std::optional<std::uint32_t> displayNumber(const std::optional<platform::Screen>& screen) {
  if (!screen) return std::nullopt;
  return ScreenGeometry::displayID(*screen);
}

}  // namespace

std::string_view FrameExecutor::name(Classification classification) {
  switch (classification) {
    case Classification::matched: return "matched";
    case Classification::partial: return "partial";
    case Classification::unchanged: return "unchanged";
  }
  return "unchanged";
}

std::optional<Size> FrameExecutor::sizeLimit(const Rect& O, const Rect& F, double t) {
  if (F.width() > O.width() + t || F.height() > O.height() + t) return std::nullopt;
  // The test is at least t, the exact counterpart of the strict comparison in near.
  const bool shrank = O.width() - F.width() >= t || O.height() - F.height() >= t;
  // A window that moved but kept its size gets past this line, and that size is then taken as its
  // limit.
  if (originNear(F, O, t) && !shrank) return std::nullopt;
  return F.size;
}

bool FrameExecutor::meetsTarget(const Rect& F, const Rect& T, double t) {
  if (isApproximatelyEqual(F, T, t)) return true;
  // The absent limits mean that only a shortfall is forgiven here; a window larger than the target
  // is left to classify.
  return originNear(F, T, t) && dimensionFits(F.width(), T.width(), std::nullopt, t) &&
         dimensionFits(F.height(), T.height(), std::nullopt, t);
}

// The rules run from strict to lenient, and the first that holds decides. The target passed in by
// apply already has its corrected origin, so an oversized window pulled back from the screen edge
// is not marked down for its position.
Classification FrameExecutor::classify(const Rect& F, const Rect& T, const Rect& O,
                                       const std::optional<Rect>& repeatFrame, const std::optional<Size>& minimumSize,
                                       double t) {
  if (meetsTarget(F, T, t)) return Classification::matched;
  const bool atOriginal = isApproximatelyEqual(F, O, t);
  // The same placement applied again cannot improve on what it reached last time, so a window that
  // stays there counts as matched rather than unchanged.
  if (atOriginal && repeatFrame && isApproximatelyEqual(O, *repeatFrame, t)) return Classification::matched;
  if (F.width() > T.width() || F.height() > T.height()) {
    // The reported minimum size is preferred to a limit inferred from how the window moved or
    // shrank. With target width 300, minimum 400 and t = 2, a window that ends 400 wide is
    // matched.
    std::optional<Size> limit = minimumSize ? minimumSize : sizeLimit(O, F, t);
    if (limit && originNear(F, T, t) && dimensionFits(F.width(), T.width(), limit->width, t) &&
        dimensionFits(F.height(), T.height(), limit->height, t)) {
      return Classification::matched;
    }
  }
  return atOriginal ? Classification::unchanged : Classification::partial;
}

std::optional<Rect> FrameExecutor::previousFrameForRepeat(const Action& action,
                                                          const std::optional<WindowLayoutRecord>& lastRecord) {
  if (!action.placement() || !lastRecord || !lastRecord->layout || !(*lastRecord->layout == action)) return std::nullopt;
  return lastRecord->frame;
}

void FrameExecutor::logFrameResolution(std::string_view phase, const Action& action, const Rect& T, const Rect& F,
                                       Classification classification, const Rect& S) {
  // The callable captures the arguments by reference, so it must not be kept beyond this call.
  Logger::debug([&] {
    return "[FrameGeometry] phase=" + std::string(phase) +
           " matched=" + (classification == Classification::matched ? "true" : "false") +
           " classification=" + std::string(name(classification)) + " action=" + action.description() +
           " target=" + formatRect(T) + " final=" + formatRect(F) +
           " deltaOrigin=" + formatPair(F.x() - T.x(), F.y() - T.y()) +
           " deltaSize=" + formatPair(F.width() - T.width(), F.height() - T.height()) + " safeFrame=" + formatRect(S);
  });
}

void FrameExecutor::recordApplied(const Action& action, std::uint32_t id, const Rect& finalFrame, const Rect& frameBefore,
                                  const Rect& safeFrame, std::vector<LinkedFrameChange> linkedChanges) const {
  WindowHistory& h = *history_;
  // The window's restore frame is where it stood before the program first moved it, or where the user
  // put it since the program last placed it.
  if (!h.restoreFrame(id)) {
    h.recordRestoreFrame(frameBefore, id);
  } else if (!action.restore() && !h.lastLayoutRecordMatches(id, frameBefore)) {
    h.recordRestoreFrame(frameBefore, id);
  }
  const auto newest = h.lastLayoutRecord(id);
  const bool stayed = linkedChanges.empty() && !action.restore() &&
                      isApproximatelyEqual(finalFrame, frameBefore, frameComparisonTolerance_) && newest &&
                      newest->frameBefore && isApproximatelyEqual(newest->frame, frameBefore, frameComparisonTolerance_);
  if (stayed) {
    // Both values are taken before the pop, because the replacement entry has to carry them on. If
    // the newest entry went from A to B and this action leaves the window at B, the new entry
    // again reads A to B.
    const platform::Rect startedFrom = *newest->frameBefore;
    std::vector<LinkedFrameChange> inherited = newest->linkedChanges;
    h.popLatestRecord(id);
    h.record(action, id, finalFrame, startedFrom, safeFrame, std::move(inherited));
    return;
  }
  h.record(action, id, finalFrame, frameBefore, safeFrame, std::move(linkedChanges));
}

// The arguments are taken by value because the coroutine suspends and references could outlive
// what they refer to. The executor itself is reached through this, so it must live until the task
// ends.
platform::Task<std::optional<FrameExecutor::ApplyOutcome>> FrameExecutor::apply(
    FramePlanner::FramePlan plan, WindowRef window, Action action, platform::Screen screen, bool animated,
    bool rollsBackOnCancel, bool isCycle, bool hasStartFrame) const {
  const double t = frameComparisonTolerance_;
  const Rect T = plan.targetFrame, O = plan.originalFrame, S = plan.safeFrame;
  WindowHistory& h = *history_;
  const std::optional<std::uint32_t> id = window->windowId();

  const Rect frameBefore = id ? h.inFlightTarget(*id, O) : O;
  // Read before anything is recorded. After recordApplied the last record would be this action's
  // own, and a first animated apply would look like a repeat.
  const std::optional<Rect> repeatFrame = id ? previousFrameForRepeat(action, h.lastLayoutRecord(*id)) : std::nullopt;
  const auto windowDisplay = displayNumber(ScreenUtility::screen(O));
  const auto planDisplay = ScreenGeometry::displayID(screen);
  const bool sameDisplay = windowDisplay == planDisplay;

  // With a start frame the planner uses that frame as O, so O close to T would not show that the
  // window itself is there.
  if (sameDisplay && !hasStartFrame && isApproximatelyEqual(T, O, noOpTolerance)) {
    logFrameResolution("no-op", action, T, T, Classification::matched, S);
    if (id) recordApplied(action, *id, T, frameBefore, S, {});
    co_return ApplyOutcome{T, Classification::matched, std::nullopt, WindowWriteResult::success};
  }

  std::optional<InFlightApply> inFlight;
  Rect F;
  bool written = false;

  if (window->isSystemEventsBacked()) {
    WindowWriteResult result = co_await window->setFrameWithResult(T, false, O);
    // Nothing has been recorded on this path yet, so a cancelled or superseded write leaves no
    // history to roll back.
    const bool cancelled = co_await platform::isCancelled();
    if (cancelled) co_return std::nullopt;
    if (result == WindowWriteResult::superseded) co_return std::nullopt;
    if (result != WindowWriteResult::success) {
      co_return ApplyOutcome{O, Classification::unchanged, std::nullopt, result};
    }
    // Without a frame confirmed by the helper the window is read, not assumed to be at the target.
    F = window->confirmedFrameAfterWrite() ? *window->confirmedFrameAfterWrite() : window->frame();
    written = true;
  } else if (animated && sameDisplay) {
    if (id) {
      InFlightApply apply;
      apply.token = UUID::random();
      apply.target = T;
      apply.safeFrame = S;
      // Both snapshots must precede recordApplied, which can change the entries and the restore
      // frame; they are what a rollback has to return to.
      apply.historyBefore = h.history(*id);
      apply.restoreFrameBefore = h.restoreFrame(*id);
      apply.updatesLatestEntry = !(action.restore() && *action.restore() == RestoreAction::undo);
      recordApplied(action, *id, T, frameBefore, S, {});
      const auto entries = h.history(*id);
      if (!entries.empty()) apply.latestEntry = entries.front().timestamp;
      // Registered before the await, so that another apply running during the suspension finds
      // this one in the history.
      h.beginInFlightApply(apply, *id);
      inFlight = apply;
    }
    bool cancelled = false, failed = false;
    try {
      co_await window->setFrameAnimated(T, safeFrame(screen), O);
    } catch (const platform::CancellationError&) {
      cancelled = true;
    } catch (...) {
      // Any other error leaves written false, so the direct write below takes over, and the
      // in-flight entry stays open for the tail to complete.
      failed = true;
    }
    if (cancelled) {
      // The window is not read after a cancellation, so no final frame is passed;
      // rollsBackOnCancel alone decides whether the entry stays.
      if (inFlight) h.completeInFlightApply(*inFlight, *id, !rollsBackOnCancel, std::nullopt);
      co_return std::nullopt;
    }
    if (!failed) {
      // Settle: an oversized window that sits where the correction puts it stays; a frame that missed the
      // target is written once more.
      std::optional<Rect> settled;
      const Rect read = window->frame();
      if (read != Rect{}) {
        // With a safe frame 1000 wide, a target at x = 600 and a window that refuses to go below
        // 500, the corrected x is 500. Writing T again would only push it back to 600 for the tail
        // to correct once more.
        if (isOversized(read, T, t) && originNear(Rect{correctedOriginFor(T, read, S), read.size}, read, t)) {
          settled = read;
        } else {
          if (meetsTarget(read, T, t)) {
            settled = read;
          } else {
            window->setPosition(T.origin);
            window->setSize(T.size);
          }
        }
      }
      F = settled ? *settled : window->frame();
      written = true;
    }
  }

  if (!written) {
    // Moving to another display or shrinking on either side asks for the size first: 1200 x 600 to
    // 800 x 700 does, because the width shrinks.
    const bool sizeFirst = !sameDisplay || O.width() > T.width() || O.height() > T.height();
    window->setFrame(T, sizeFirst, false, O);
    const Rect first = window->frame();
    // An empty frame means the read gave nothing to compare, so the window is read again rather
    // than rewritten.
    if (first == Rect{}) {
      F = window->frame();
    } else if (!isApproximatelyEqual(first, T, 2.0)) {
      window->setPosition(T.origin);
      window->setSize(T.size);
      F = window->frame();
    } else {
      F = first;
    }
  }

  Rect Tc = T;
  if (isOversized(F, T, t)) {
    const Point corrected = correctedOriginFor(T, F, S);
    if (!near(corrected.x, F.x(), t) || !near(corrected.y, F.y(), t)) {
      window->setPosition(corrected);
      // What the window did with the move is read, not assumed: one that ignores writes stays put.
      const Rect moved = window->frame();
      F = moved != Rect{} ? moved : Rect{corrected, F.size};
    }
    // Set even when the window already stood there, so that classify and explain judge it against
    // the corrected origin.
    Tc.origin = corrected;
  }

  std::optional<Size> minimum;
  // This is the only case in which classify looks at the minimum size, so the window is not asked
  // otherwise.
  if (F.width() > T.width() || F.height() > T.height()) minimum = window->minimumSize();
  const Classification classification = classify(F, Tc, O, repeatFrame, minimum, t);
  logFrameResolution("applied", action, T, F, classification, S);
  std::optional<WindowFailure> failure = explain(window, classification, F, T, Tc, O, t);

  // A window that did not change leaves no entry, except within a cycle, where the step is kept.
  // An in-flight entry was written ahead of the result, so it has to be committed with F or
  // withdrawn.
  if (classification != Classification::unchanged || isCycle) {
    if (inFlight) {
      h.completeInFlightApply(*inFlight, *id, true, F);
    } else if (id) {
      recordApplied(action, *id, F, frameBefore, S, {});
    }
  } else if (inFlight) {
    h.completeInFlightApply(*inFlight, *id, false, F);
  }
  co_return ApplyOutcome{F, classification, failure, WindowWriteResult::success};
}

}  // namespace quillmere
