// FrameExecutor: writes a planned frame to another application's window and finds out what happened.
// Applications refuse sizes, round them to their own steps, keep minimum sizes or ignore writes, so every
// apply reads the frame back and classifies it as matched, partial or unchanged within 2 points. It keeps
// the window history consistent with what happened (the restore frame the first time the program moves a
// window, an undo entry per action, an in-flight entry while an animation runs, committed or rolled back
// at its end) and explains a write that did not land (WindowFailure).
//
//   FrameExecutor executor;
//   std::optional<FrameExecutor::ApplyOutcome> outcome =
//       co_await executor.apply(plan, window, action, screen, animated, rollsBack, isCycle, hasStartFrame);
//
// Main thread. The apply suspends at the helper write and during an animation, and honours its task's
// cancellation only there (an absent outcome); everywhere else it finishes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/backends/WindowWriteResult.h"
#include "kit/execution/Action.h"
#include "kit/execution/ActionWindowHistory.h"
#include "kit/execution/FramePlanner.h"
#include "kit/execution/LinkedResizeCoordinator.h"
#include "kit/windows/Window.h"
#include "kit/windows/WindowFailure.h"
#include "platform/appkit/Screens.h"
#include "platform/runloop/Task.h"

namespace quillmere {

struct ActionResult;

class FrameExecutor {
 public:
  struct ApplyOutcome {
    enum class Classification { matched, partial, unchanged };
    platform::Rect frame;
    Classification classification{Classification::matched};
    std::optional<WindowFailure> failure;
    WindowWriteResult writeResult{WindowWriteResult::success};
    friend bool operator==(const ApplyOutcome&, const ApplyOutcome&) = default;
  };
  using Classification = ApplyOutcome::Classification;

  // Step-sized applications may stop this far short of a target and still count as matched.
  static constexpr double shortfallAllowance = 20;
  // The no-op shortcut's tolerance: a target this close to the frame on the same display is not written.
  static constexpr double noOpTolerance = 1.0;

  explicit FrameExecutor(WindowHistory& history = WindowHistory::shared(), double frameComparisonTolerance = 2.0)
      : history_(&history), frameComparisonTolerance_(frameComparisonTolerance) {}

  WindowHistory& history() const { return *history_; }
  double frameComparisonTolerance() const { return frameComparisonTolerance_; }

  // Writes the plan's target, reads back, corrects once, classifies, explains and records. Absent when
  // the apply was abandoned (the task was cancelled at the write or the animation, or the helper reported
  // the write superseded). Never throws.
  platform::Task<std::optional<ApplyOutcome>> apply(FramePlanner::FramePlan plan, WindowRef window, Action action,
                                                    platform::Screen screen, bool animated, bool rollsBackOnCancel,
                                                    bool isCycle, bool hasStartFrame) const;

  // Completes an action whose leader linked resizing already wrote: classifies where the leader ended,
  // records the history (with the neighbours' changes, so undo can put them back) and builds the result.
  ActionResult completeLinkedApply(const LinkedResizeCoordinator::Outcome& linked, const FramePlanner::FramePlan& plan,
                                   const Action& action, std::optional<std::uint32_t> windowID, bool isCycle) const;

  // `target` is the (possibly origin-corrected) target; `minimumSize` the window's, when it reports one.
  static Classification classify(const platform::Rect& final, const platform::Rect& target,
                                 const platform::Rect& original, const std::optional<platform::Rect>& repeatFrame,
                                 const std::optional<platform::Size>& minimumSize, double tolerance);
  // Rules a and b of the classification: at the target within the tolerance, or at its origin with each
  // side within the tolerance or short of it by at most 20 pt.
  static bool meetsTarget(const platform::Rect& final, const platform::Rect& target, double tolerance);
  // The size the window kept when it changed at all and did not grow; none otherwise.
  static std::optional<platform::Size> sizeLimit(const platform::Rect& original, const platform::Rect& actual,
                                                 double tolerance);
  // The last record's frame when `action` is a placement equal to the record's action.
  static std::optional<platform::Rect> previousFrameForRepeat(const Action& action,
                                                              const std::optional<WindowLayoutRecord>& lastRecord);
  // "[FrameGeometry] phase=... matched=... classification=... action=... target=(..) final=(..)
  // deltaOrigin=(..) deltaSize=(..) safeFrame=(..)" at debug level.
  static void logFrameResolution(std::string_view phase, const Action& action, const platform::Rect& targetFrame,
                                 const platform::Rect& finalFrame, Classification classification,
                                 const platform::Rect& safeFrame);
  static std::string_view name(Classification classification);

  // The history step of an apply for a window that has a window number (no apply in flight): the restore
  // frame when due, then the action's entry. Also used by the linked completion. An action that left the
  // window where the newest entry had put it takes that entry's place (and where it started from), so
  // that the next undo goes back to a frame the window really left, not to where it already stands.
  void recordApplied(const Action& action, std::uint32_t windowID, const platform::Rect& finalFrame,
                     const platform::Rect& frameBefore, const platform::Rect& safeFrame,
                     std::vector<LinkedFrameChange> linkedChanges) const;

 private:
  WindowHistory* history_;
  double frameComparisonTolerance_;
};

}  // namespace quillmere
