// The frame executor: classification of what a window did with a write, the no-op shortcut, minimum
// sizes and step sizes, refused writes and their explanations, and the history it keeps.
#include <gtest/gtest.h>

#include "kit/execution/FrameExecutor.h"
#include "kit/windows/SystemEventsWindowOperations.h"
#include "tests/kit/execution/ExecutionFixture.h"

namespace quillmere::testing {
namespace {

using C = FrameExecutor::Classification;

// Each row gives classify a final frame, with T as the target, O as the frame before the write and
// a tolerance of 2 pt. Neighbouring rows mark the limits: 14 pt short of 720 still matches and 21
// pt short is partial, while the same final frame O is unchanged or matched depending on the
// repeat frame.
TEST(FrameExecutorClassify, Table) {
  const Rect O{100, 100, 800, 600};
  const Rect T{0, 24, 720, 812};
  struct Row {
    Rect final;
    // Where this placement left the window before. If the window still stands there, not moving
    // counts as a match and not as an ignored write.
    std::optional<Rect> repeat;
    // The smallest size known for the window. A width of 800 against a target of 720 is accepted
    // because it equals this minimum; 900 leaves 100 pt that the minimum does not explain.
    std::optional<Size> minimum;
    C expected;
    const char* what;
  };
  const Row rows[] = {
      {T, std::nullopt, std::nullopt, C::matched, "at the target"},
      {Rect{1.9, 25.9, 721.9, 813.9}, std::nullopt, std::nullopt, C::matched, "within 2 pt"},
      {Rect{0, 24, 706, 812}, std::nullopt, std::nullopt, C::matched, "terminal 14 pt short"},
      {Rect{0, 24, 699, 812}, std::nullopt, std::nullopt, C::partial, "21 pt short"},
      {O, std::nullopt, std::nullopt, C::unchanged, "ignored the write"},
      {O, O, std::nullopt, C::matched, "already where this placement put it"},
      {Rect{0, 24, 800, 812}, std::nullopt, Size{800, 0}, C::matched, "held at its minimum width"},
      {Rect{0, 24, 900, 812}, std::nullopt, Size{800, 0}, C::partial, "wider than its minimum"},
      {Rect{300, 300, 720, 812}, std::nullopt, std::nullopt, C::partial, "moved elsewhere"},
  };
  for (const Row& row : rows) {
    // In the second row origin and size are each off by 1.9, which puts the right edge at 723.8
    // against 720. It still matches, so the 2 pt apply to origin and size separately and not to
    // the far edges.
    EXPECT_EQ(FrameExecutor::classify(row.final, T, O, row.repeat, row.minimum, 2.0), row.expected) << row.what;
  }
}

// sizeLimit compares the frames before and after a write and infers a size the window would not go
// below. It gives no value when the change shows no such limit.
TEST(FrameExecutorClassify, AcceptedSize) {
  const Rect O{100, 100, 800, 600};
  EXPECT_FALSE(FrameExecutor::sizeLimit(O, Rect{100, 100, 900, 600}, 2));  // grew
  EXPECT_FALSE(FrameExecutor::sizeLimit(O, Rect{101, 100, 799, 600}, 2));  // did not move or shrink
  // The origin moved by 100 and 76 pt and the width fell from 800 to 700, so the size reached is
  // taken as the limit, including the height of 600 that did not change.
  EXPECT_EQ(FrameExecutor::sizeLimit(O, Rect{0, 24, 700, 600}, 2), (Size{700, 600}));
  // A window that shrank as far as it can and moved is matched within that size.
  EXPECT_EQ(FrameExecutor::classify(Rect{0, 24, 700, 600}, Rect{0, 24, 600, 500}, O, std::nullopt, std::nullopt, 2),
            C::matched);
}

class FrameExecutorTest : public ExecutionTest {
 protected:
  // Runs one apply to its end and returns what the executor reported. The result is empty when the
  // executor finished without an outcome, so callers assert on it before reading it.
  std::optional<FrameExecutor::ApplyOutcome> apply(std::uint32_t number, Rect target, Action action,
                                                   bool isCycle = false, bool animated = false) {
    WindowRef w = window(number);
    // The window's frame at this moment goes into the plan as the current frame, so a test that
    // moves the window between two applies gets the new position as the starting point.
    FramePlanner::FramePlan plan{target, w->frame(), kSafe};
    auto screen = platform::Platform::current().screens->screens().front();
    auto outcome = run(executor.apply(plan, w, action, screen, animated, false, isCycle, false));
    // run adds its own optional around the executor's: an empty outer one means the task never
    // completed, which is a broken test and not a result to classify.
    if (!outcome) throw std::runtime_error("the apply did not finish");
    return *outcome;
  }
  FrameExecutor executor;
  WindowHistory& history = WindowHistory::shared();
};

TEST_F(FrameExecutorTest, NoOpWithinOnePointStillRecords) {
  const std::uint32_t w = openWindow(Rect{0, 24, 720, 812});
  auto outcome = apply(w, Rect{0.5, 24, 720, 812}, Action(PresetLayout::leftHalf));
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->classification, C::matched);
  // The outcome reports the target with x 0.5, although the window stood at x 0 and half a point
  // is too little to be worth a write.
  EXPECT_EQ(outcome->frame, (Rect{0.5, 24, 720, 812}));
  EXPECT_TRUE(logged("[FrameGeometry] phase=no-op matched=true classification=matched"));
  ASSERT_TRUE(history.lastLayoutRecord(w));
  // The restore frame is where the window stood before the apply, so even the shortcut must store
  // x 0 and not the target's 0.5.
  EXPECT_EQ(history.restoreFrame(w), (Rect{0, 24, 720, 812}));
}

TEST_F(FrameExecutorTest, MinimumWidthKeepsTheRightEdgeInside) {
  sim::WindowRules rules;
  rules.minimumSize = Size{600, 100};
  const std::uint32_t w = openWindow(Rect{100, 100, 800, 600}, rules);
  // The right sixth of the safe frame is 240 wide; the window stays 600 wide and is pulled back inside.
  auto outcome = apply(w, Rect{1200, 24, 240, 406}, Action(PresetLayout::topRightSixth));
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->classification, C::matched);
  // Left at x 1200, a 600 pt wide window would reach 1800. Ending at 1440 means it was shifted to
  // x 840.
  EXPECT_EQ(outcome->frame.maxX(), 1440);
  EXPECT_EQ(outcome->frame.width(), 600);
  // The desktop is asked as well, so the outcome cannot pass by reporting a correction that never
  // reached the window.
  EXPECT_EQ(frameOf(w).maxX(), 1440);
}

TEST_F(FrameExecutorTest, StepSizedWindowStopsShortAndMatches) {
  sim::WindowRules rules;
  rules.sizeStep = Size{16, 16};
  const std::uint32_t w = openWindow(Rect{100, 100, 800, 600}, rules);
  // The width is 710 because 720 is 45 x 16 and could be reached in whole steps. The multiples of
  // 16 below 710 and 812 are 704 and 800, which are 6 and 12 pt short and so within the shortfall
  // that still matches.
  auto outcome = apply(w, Rect{0, 24, 710, 812}, Action(PresetLayout::leftHalf));
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->classification, C::matched);
  EXPECT_LT(outcome->frame.width(), 710);
}

TEST_F(FrameExecutorTest, IgnoredWriteIsUnchangedAndExplained) {
  sim::WindowRules rules;
  rules.positionSettable = false;
  rules.sizeSettable = false;
  const std::uint32_t w = openWindow(Rect{100, 100, 800, 600}, rules);
  auto outcome = apply(w, Rect{0, 24, 720, 812}, Action(PresetLayout::leftHalf));
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->classification, C::unchanged);
  // A refused write still yields an outcome; the failure inside it carries the reason and the
  // application's name for the explanation.
  ASSERT_TRUE(outcome->failure);
  EXPECT_EQ(outcome->failure->reason, WindowFailureReason::notMovable);
  EXPECT_EQ(outcome->failure->appName, "Editor");
  // Outside a cycle nothing is recorded; inside one the step is recorded so the cycle advances.
  EXPECT_FALSE(history.lastLayoutRecord(w));
  // The fourth argument marks the apply as part of a cycle. The write is refused as before, so the
  // record checked next can come only from that flag.
  apply(w, Rect{0, 24, 720, 812}, Action(PresetLayout::leftHalf), true);
  ASSERT_TRUE(history.lastLayoutRecord(w));
  EXPECT_EQ(history.lastLayoutRecord(w)->layout, Action(PresetLayout::leftHalf));
}

TEST_F(FrameExecutorTest, AccessibilityRevokedIsExplained) {
  const std::uint32_t w = openWindow(Rect{100, 100, 800, 600});
  // Trust is withdrawn after the window has opened, so the refusal is met during the apply itself.
  desktop.setAccessibilityTrusted(false);
  auto outcome = apply(w, Rect{0, 24, 720, 812}, Action(PresetLayout::leftHalf));
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->classification, C::unchanged);
  ASSERT_TRUE(outcome->failure);
  // The classification is the same as for a window that cannot be moved; only the reason tells the
  // two cases apart.
  EXPECT_EQ(outcome->failure->reason, WindowFailureReason::accessibilityOff);
}

TEST_F(FrameExecutorTest, AppliesRecordRestoreFrameOnceAndUndoEntries) {
  const std::uint32_t w = openWindow(Rect{100, 100, 800, 600});
  apply(w, Rect{0, 24, 720, 812}, Action(PresetLayout::leftHalf));
  apply(w, Rect{720, 24, 720, 812}, Action(PresetLayout::rightHalf));
  // The second apply found the window where the first had put it, so the frame from before the
  // first apply stays the one to restore.
  EXPECT_EQ(history.restoreFrame(w), (Rect{100, 100, 800, 600}));
  ASSERT_EQ(history.history(w).size(), 2u);
  // The newest entry comes first: its frame before is the left half, which the first apply had
  // produced.
  EXPECT_EQ(history.history(w).front().frameBefore, (Rect{0, 24, 720, 812}));
  // Moved by the user since: the restore frame becomes where the user put it.
  desktop.moveWindow(w, Point{300, 300});
  apply(w, Rect{0, 24, 1440, 812}, Action(PresetLayout::fill));
  // moveWindow changed the origin only, so the size is still the 720 x 812 of the right half.
  EXPECT_EQ(history.restoreFrame(w), (Rect{300, 300, 720, 812}));
}

TEST_F(FrameExecutorTest, AnimatedApplyCommitsInFlightEntry) {
  const std::uint32_t w = openWindow(Rect{100, 100, 800, 600});
  auto outcome = apply(w, Rect{0, 24, 720, 812}, Action(PresetLayout::leftHalf), false, true);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->classification, C::matched);
  EXPECT_EQ(frameOf(w), (Rect{0, 24, 720, 812}));
  EXPECT_FALSE(history.inFlightApply(w));
  // One entry for the whole animation: the in-flight entry was turned into the final one and not
  // kept beside it.
  ASSERT_EQ(history.history(w).size(), 1u);
  EXPECT_EQ(history.history(w).front().frame, (Rect{0, 24, 720, 812}));
}

// The System Events road: a success without a frame confirmed by the helper reads the window instead of
// assuming it reached the target.
TEST_F(FrameExecutorTest, SystemEventsSuccessWithoutConfirmedFrameReadsTheWindow) {
  ScopedWindowControlBackend se(WindowControlBackend::systemEvents);
  const std::uint32_t number = openWindow(Rect{100, 100, 800, 600});
  // The set starts with every operation unavailable and gets just the one this test needs.
  SystemEventsWindowOperations ops = SystemEventsWindowOperations::unavailable();
  ops.setWindowFrameConfirmed = [](Rect, pid_t, std::optional<std::uint32_t>) -> platform::Task<WindowWriteResult> {
    // The coroutine lambda captures nothing, because its temporary closure is gone once this
    // statement ends. It answers success without touching the window.
    return [](Rect) -> platform::Task<WindowWriteResult> { co_return WindowWriteResult::success; }(Rect{});
  };
  ScopedSystemEventsWindowOperations installedOps(ops);
  WindowRef w = Window::make(desktop.window(number)->pid, number);
  FramePlanner::FramePlan plan{Rect{0, 24, 720, 812}, Rect{100, 100, 800, 600}, kSafe};
  auto screen = platform::Platform::current().screens->screens().front();
  auto outcome = run(executor.apply(plan, w, Action(PresetLayout::leftHalf), screen, false, false, false, false));
  // The first check says the task finished, the second that it produced an outcome.
  ASSERT_TRUE(outcome && *outcome);
  // The helper wrote nothing: the window still stands where it was.
  EXPECT_EQ((*outcome)->classification, C::unchanged);
  EXPECT_EQ((*outcome)->frame, (Rect{100, 100, 800, 600}));
}

TEST_F(FrameExecutorTest, SystemEventsRefusalAndSupersession) {
  ScopedWindowControlBackend se(WindowControlBackend::systemEvents);
  const std::uint32_t number = openWindow(Rect{100, 100, 800, 600});
  // The operation reads this variable each time it is called, so assigning a new value below
  // changes the answer for the next apply without installing the operations again.
  static WindowWriteResult answer = WindowWriteResult::automationNotPermitted;
  SystemEventsWindowOperations ops = SystemEventsWindowOperations::unavailable();
  ops.setWindowFrameConfirmed = [](Rect, pid_t, std::optional<std::uint32_t>) {
    // The answer is passed as a parameter because parameters are kept in the coroutine's own
    // frame, while a capture would vanish with the temporary closure.
    return [](WindowWriteResult r) -> platform::Task<WindowWriteResult> { co_return r; }(answer);
  };
  ScopedSystemEventsWindowOperations installedOps(ops);
  WindowRef w = Window::make(desktop.window(number)->pid, number);
  FramePlanner::FramePlan plan{Rect{0, 24, 720, 812}, Rect{100, 100, 800, 600}, kSafe};
  auto screen = platform::Platform::current().screens->screens().front();
  auto refused = run(executor.apply(plan, w, Action(PresetLayout::leftHalf), screen, false, false, false, false));
  ASSERT_TRUE(refused && *refused);
  EXPECT_EQ((*refused)->writeResult, WindowWriteResult::automationNotPermitted);
  EXPECT_EQ((*refused)->classification, C::unchanged);
  // Nothing moved and this is no cycle step, so there is nothing to undo and no record.
  EXPECT_FALSE(history.lastLayoutRecord(number));
  answer = WindowWriteResult::superseded;
  auto superseded = run(executor.apply(plan, w, Action(PresetLayout::leftHalf), screen, false, false, false, false));
  ASSERT_TRUE(superseded);
  // A superseded write finishes with an empty outcome, unlike a refusal, which reports a
  // classification and its write result.
  EXPECT_FALSE(*superseded);
}

}  // namespace
}  // namespace quillmere::testing

namespace quillmere::testing {
namespace {

// Completing a linked apply: the leader was already written together with its neighbours.
TEST_F(FrameExecutorTest, LinkedCompletionClassifiesRecordsAndReports) {
  const Rect O{0, 24, 720, 812}, P{0, 24, 900, 812};
  const FramePlanner::FramePlan plan{P, O, kSafe};
  // The shared border moves from 720 to 900 and the neighbour gives up the same 180 pt, so its
  // right edge stays at 1440.
  const LinkedFrameChange neighbour{7, Rect{720, 24, 720, 812}, Rect{900, 24, 540, 812}};
  struct Row {
    const char* what;
    Rect leader;
    std::vector<LinkedFrameChange> changes;
    WindowWriteResult write;
    ActionResult::Outcome outcome;
    std::optional<std::string> analyticsOutcome;
    bool records;
  };
  // With a successful write the leader's frame decides: 900 wide is success, 850 partial, still
  // 720 failed. With a failed write it matters whether anything moved. A record is kept even when
  // only the neighbour moved, since undo has to put it back, but not for a leader frame that is
  // not finite.
  const Row rows[] = {
      {"both moved", P, {neighbour}, WindowWriteResult::success, ActionResult::Outcome::success, std::nullopt, true},
      {"stopped short", Rect{0, 24, 850, 812}, {neighbour}, WindowWriteResult::success, ActionResult::Outcome::partial,
       std::nullopt, true},
      {"only the neighbour moved", O, {neighbour}, WindowWriteResult::success, ActionResult::Outcome::failed,
       std::nullopt, true},
      {"failed before anything moved", O, {}, WindowWriteResult::automationNotPermitted, ActionResult::Outcome::noOp,
       "refused", false},
      {"moved, then failed", P, {neighbour}, WindowWriteResult::failed, ActionResult::Outcome::partial, "partial", true},
      {"a leader frame that is not finite", Rect{NAN, 24, 900, 812}, {neighbour}, WindowWriteResult::success,
       ActionResult::Outcome::failed, std::nullopt, false},
  };
  std::uint32_t id = 100;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const LinkedResizeCoordinator::Outcome linked{P, row.leader, row.changes, row.write};
    // Every row gets its own window id, from 101 on. With a shared id, a record left by an earlier
    // row would be found in the rows that expect none.
    const ActionResult r = executor.completeLinkedApply(linked, plan, Action(PresetLayout::leftTwoThirds), ++id, false);
    EXPECT_EQ(r.outcome, row.outcome);
    EXPECT_EQ(r.analyticsOutcome, row.analyticsOutcome);
    EXPECT_EQ(history.lastLayoutRecord(id).has_value(), row.records);
    if (row.records) {
      EXPECT_EQ(history.lastLayoutRecord(id)->linkedChanges, row.changes) << "undo puts the neighbours back";
      EXPECT_EQ(history.lastLayoutRecord(id)->frameBefore, std::optional<Rect>(O));
    }
    if (row.write == WindowWriteResult::success && row.records) {
      // The reported frame is where the leader really ended, for example 850 wide in the second
      // row, and not the planned 900.
      EXPECT_EQ(r.updatedFrame, std::optional<Rect>(row.leader));
    }
  }
}

}  // namespace
}  // namespace quillmere::testing
