// The action executor end to end on the simulated desktop: placements, moves between displays, step
// resizes, cycles, undo and restore, refusals, keyboard targeting, supersession, workspaces and the quick
// actions.
#include <gtest/gtest.h>

#include <cmath>

#include "kit/windows/SystemEventsWindowOperations.h"
#include "tests/kit/execution/ExecutionFixture.h"

namespace quillmere::testing {
namespace {

using Outcome = ActionResult::Outcome;

TEST_F(ExecutorTest, PlacesEveryPresetOnItsScreen) {
  const std::uint32_t w = openWindow(Rect{100, 100, 800, 600});
  ActionResult left = perform(PresetLayout::leftHalf, w);
  EXPECT_EQ(left.outcome, Outcome::success);
  // The usable area starts at y = 24 and is 812 high. Half of the display's 1440 is 720.
  EXPECT_EQ(left.updatedFrame, (Rect{0, 24, 720, 812}));
  EXPECT_EQ(frameOf(w), (Rect{0, 24, 720, 812}));
  for (PresetLayout p : PresetLayout::allCases()) {
    ActionResult r = perform(p, w);
    EXPECT_EQ(r.outcome, Outcome::success) << p.rawValue();
    ASSERT_TRUE(r.updatedFrame);
    // A preset may give any frame, as long as the usable area contains the whole of it.
    EXPECT_TRUE(kSafe.contains(*r.updatedFrame)) << p.rawValue();
  }
}

TEST_F(ExecutorTest, MovesBetweenDisplaysKeepingThePlacement) {
  // The second display begins where the first one ends, at x = 1440, so it is the neighbour on the
  // right.
  desktop.addDisplay(Size{1920, 1080}, Point{1440, 0}, 2.0);
  const std::uint32_t w = openWindow(Rect{100, 100, 800, 600});
  perform(PresetLayout::leftHalf, w);
  ActionResult right = perform(ScreenAction::right, w);
  EXPECT_EQ(right.outcome, Outcome::success);
  // The layout is planned anew for the other display instead of the frame being carried over: half
  // of 1920 is 960, and the height is 1080 - 24 = 1056.
  EXPECT_EQ(frameOf(w), (Rect{1440, 24, 960, 1056}));
  ActionResult back = perform(ScreenAction::left, w);
  EXPECT_EQ(back.outcome, Outcome::success);
  EXPECT_EQ(frameOf(w), (Rect{0, 24, 720, 812}));
  // No display further left.
  EXPECT_EQ(perform(ScreenAction::left, w), ActionResult::of(Outcome::failed));
  EXPECT_EQ(frameOf(w), (Rect{0, 24, 720, 812}));
}

// With animation the window list is read while the window moves; the change observer keeps it fresh, so
// the next action still finds the window by its frame.
TEST_F(ExecutorTest, AnimatedPlacementStillFollowsToTheOtherDisplay) {
  LibraryRuntimeSnapshot snapshot = snapshotWithBuiltinCycles();
  // Set for keyboard triggers and published before the first action, so that the moves below run
  // animated.
  snapshot.triggerSettings.keyboardPresentation = TriggerPresentation::animated;
  publish(snapshot);
  desktop.addDisplay(Size{1920, 1080}, Point{1440, 0}, 2.0);
  const std::uint32_t w = openWindow(Rect{100, 100, 800, 600});
  perform(PresetLayout::leftHalf, w);
  EXPECT_EQ(frameOf(w), (Rect{0, 24, 720, 812}));
  perform(ScreenAction::right, w);
  EXPECT_EQ(frameOf(w), (Rect{1440, 24, 960, 1056}));
  perform(ScreenAction::left, w);
  EXPECT_EQ(frameOf(w), (Rect{0, 24, 720, 812}));
}

TEST_F(ExecutorTest, UnplacedWindowMovesProportionally) {
  desktop.addDisplay(Size{1920, 1080}, Point{1440, 0}, 2.0);
  const std::uint32_t w = openWindow(Rect{220, 230, 1000, 400});
  perform(ScreenAction::right, w);
  const Rect f = frameOf(w);
  EXPECT_EQ(f.size, (Size{1000, 400}));
  // A window without a layout keeps its size, and its centre keeps its relative place. Here the
  // centre is (720, 430), halfway along both axes: 720 / 1440 and (430 - 24) / 812 are both 0.5.
  // On the other display that gives x = 1440 + 960 = 2400 and y = 24 + 528 = 552.
  EXPECT_NEAR(f.midX(), 1440 + (720.0 / 1440) * 1920, 1e-6);
  EXPECT_NEAR(f.midY(), 24 + ((430.0 - 24) / 812) * 1056, 1e-6);
}

TEST_F(ExecutorTest, StepResizesStopAtTheirLimits) {
  const std::uint32_t w = openWindow(Rect{600, 300, 150, 500});
  // One step takes 40 points from each side length. After four steps the height is 500 - 160 =
  // 340, while the width would come to 150 - 160 = -10 and stops at 100.
  for (int i = 0; i < 4; ++i) perform(LayoutAction(ResizeAction::smaller), w);
  EXPECT_EQ(frameOf(w).size, (Size{100, 340}));
  perform(PresetLayout::fill, w);
  ActionResult larger = perform(LayoutAction(ResizeAction::larger), w);
  // The window already fills the usable area, so nothing changes, but that still counts as a
  // success.
  EXPECT_EQ(larger.outcome, Outcome::success);
  EXPECT_EQ(frameOf(w), kSafe);
  perform(LayoutAction(ResizeAction::smallerWidth), w);
  // The 40 points come off evenly, 20 on each side, and the height stays.
  EXPECT_EQ(frameOf(w), (Rect{20, 24, 1400, 812}));
}

TEST_F(ExecutorTest, CycleStepsOnRepeatedTriggers) {
  const std::uint32_t w = openWindow(Rect{100, 100, 800, 600});
  const Action cycle(CycleAction{"left", "Cycle Left"});
  // Shares of 1440: a half, a third, a half, two thirds, and then from the start again. Six
  // triggers go past the end of the four steps, so the wrap is covered too.
  const double widths[] = {720, 480, 720, 960, 720, 480};
  for (double width : widths) {
    ActionResult r = perform(cycle, w);
    EXPECT_EQ(r.outcome, Outcome::success);
    EXPECT_EQ(frameOf(w), (Rect{0, 24, width, 812}));
  }
  // Dragged away by the user: the cycle starts again.
  desktop.moveWindow(w, Point{300, 100});
  perform(cycle, w);
  EXPECT_EQ(frameOf(w), (Rect{0, 24, 720, 812}));
}

TEST_F(ExecutorTest, CycleRewritesTheAnalyticsContextAndUnknownCycleFails) {
  const std::uint32_t w = openWindow(Rect{100, 100, 800, 600});
  // The member's own configuration, through the lookup the composition root installs.
  const AnalyticsConfigurationReference member{AnalyticsConfigurationRole::action, "v-left", "existing"};
  // The lookup is static and shared by every executor. It takes its own copy of member, so it does
  // not depend on this scope's variables.
  ActionExecutor::Analytics::installConfigurationReference(
      [member](const std::string& id) -> std::optional<AnalyticsConfigurationReference> {
        if (id == "layout.place.preset.leftHalf") return member;
        return std::nullopt;
      });
  // Removes the lookup when the test ends, also when a failed ASSERT returns early; otherwise it
  // would stay installed for later tests.
  struct Uninstall {
    ~Uninstall() { ActionExecutor::Analytics::installConfigurationReference({}); }
  } uninstall;
  AnalyticsExecutionContext context;
  context.featureKey = "cycle";
  context.gesture = "swipe_left";
  ResolvedActionExecutionRequest request{ActionID("layout.cycle.left"), Action(CycleAction{"left", "Cycle Left"}),
                                         TriggerSource::keyboard, window(w), std::nullopt, context, std::nullopt};
  auto result = run(executor.execute(request));
  ASSERT_TRUE(result && result->analyticsContext);
  // The first trigger of the cycle runs the left half, so the resolved key and the configuration
  // describe that member. The key and gesture that came with the request are kept.
  EXPECT_EQ(result->analyticsContext->resolvedFeatureKey, "left_half");
  EXPECT_EQ(result->analyticsContext->actionConfiguration, member);
  EXPECT_EQ(result->analyticsContext->featureKey, "cycle");
  EXPECT_EQ(result->analyticsContext->gesture, "swipe_left");
  // An id that matches no cycle ends as failed, without an exception.
  EXPECT_EQ(perform(Action(CycleAction{"gone", "Gone"}), w), ActionResult::of(Outcome::failed));
}

TEST_F(ExecutorTest, UndoAndRestore) {
  const Rect start{100, 100, 800, 600};
  const std::uint32_t w = openWindow(start);
  // Nothing has been recorded for this window yet, so both actions have nothing to go back to and
  // report no operation.
  EXPECT_EQ(perform(RestoreAction::undo, w), ActionResult::of(Outcome::noOp));
  EXPECT_EQ(perform(RestoreAction::initialFrame, w), ActionResult::of(Outcome::noOp));
  perform(PresetLayout::leftHalf, w);
  perform(PresetLayout::rightHalf, w);
  // Undo goes back one placement at a time: from the right half to the left half, and from there
  // to the frame the window opened with.
  EXPECT_EQ(perform(RestoreAction::undo, w).outcome, Outcome::success);
  EXPECT_EQ(frameOf(w), (Rect{0, 24, 720, 812}));
  EXPECT_EQ(perform(RestoreAction::undo, w).outcome, Outcome::success);
  EXPECT_EQ(frameOf(w), start);
  perform(PresetLayout::fill, w);
  EXPECT_EQ(perform(RestoreAction::initialFrame, w).outcome, Outcome::success);
  EXPECT_EQ(frameOf(w), start);
}

// An action that leaves the window where the previous one put it (a fill with no more room, another
// layout of the same frame) takes that entry's place: the next undo goes back to where the window was
// before, not to where it already stands.
class UndoAfterStillActionTest : public ExecutorTest {
 protected:
  // Each caller has to pass an action that plans exactly the left half's frame from there, or the
  // comparison with left fails.
  void check(const Action& second) {
    const Rect start{100, 100, 800, 600};
    const Rect left{0, 24, 720, 812};
    const std::uint32_t w = openWindow(start);
    perform(PresetLayout::leftHalf, w);
    EXPECT_EQ(perform(second, w).outcome, Outcome::success);
    EXPECT_EQ(frameOf(w), left);
    // The second action is the window's layout now (cycles and display moves read it), in one entry.
    const auto entries = WindowHistory::shared().history(w);
    // The second action replaced the left half's entry instead of adding its own. With two
    // entries, the first undo would lead back to the same frame.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.front().layout->actionID(), second.actionID());
    EXPECT_EQ(perform(RestoreAction::undo, w).outcome, Outcome::success);
    EXPECT_EQ(frameOf(w), start);
  }
};

TEST_F(UndoAfterStillActionTest, FillWithNoMoreRoom) {
  // Fills the right half with another application's window, so that a window in the left half has
  // no free space to grow into.
  openWindow(Rect{720, 24, 720, 812}, std::nullopt, "com.example.mail");
  check(Action(PresetLayout::fillAvailableSpace));
}

TEST_F(UndoAfterStillActionTest, AnotherLayoutOfTheSameFrame) {
  // Six grid columns come to 720 points and twelve rows to the full height, which is the left
  // half's frame reached through a different layout.
  check(Action(LayoutAction(PlacementSpec::inlineGrid(GridRect{0, 0, 6, 12}))));
}

TEST_F(ExecutorTest, StoredFrameThatIsNotFiniteNeverReachesTheWindow) {
  const std::uint32_t w = openWindow(Rect{100, 100, 800, 600});
  // Puts the bad frame straight into the shared history, where restoring the initial frame will
  // find it.
  WindowHistory::shared().recordRestoreFrame(Rect{std::nan(""), 0, 100, 100}, w);
  EXPECT_EQ(perform(RestoreAction::initialFrame, w), ActionResult::of(Outcome::failed));
  EXPECT_EQ(frameOf(w), (Rect{100, 100, 800, 600}));
  // A drag start frame that is not finite is refused the same way.
  EXPECT_EQ(perform(PresetLayout::leftHalf, window(w), TriggerSource::palette, Rect{0, INFINITY, 10, 10}),
            ActionResult::of(Outcome::failed));
  // Without a display on the right the move would fail anyway; adding one makes the frame the
  // reason for the refusal.
  desktop.addDisplay(Size{1920, 1080}, Point{1440, 0}, 2.0);
  EXPECT_EQ(perform(ScreenAction::right, window(w), TriggerSource::palette, Rect{NAN, 0, 10, 10}),
            ActionResult::of(Outcome::failed));
  EXPECT_EQ(frameOf(w), (Rect{100, 100, 800, 600}));
}

TEST_F(ExecutorTest, PaletteDropPlansFromTheDragStartFrame) {
  const std::uint32_t w = openWindow(Rect{100, 100, 800, 600});
  // The last argument is the frame at the start of the drag. The result is 400 x 300 and not the
  // window's current 800 x 600, so the plan was made from that frame.
  perform(LayoutAction(MoveAction(MovePosition::topLeft)), window(w), TriggerSource::palette, Rect{500, 500, 400, 300});
  EXPECT_EQ(frameOf(w), (Rect{0, 24, 400, 300}));
}

TEST_F(ExecutorTest, RefusesTheProgramsOwnWindows) {
  sim::OwnWindow own;
  own.frame = Rect{200, 200, 600, 400};
  own.title = "Settings";
  const std::uint32_t number = desktop.addOwnWindow(own);
  // The pointer lies inside the program's own window, and the next call names no window, so the
  // target comes from the pointer.
  desktop.movePointer(Point{300, 300});
  ActionResult underPointer = perform(PresetLayout::leftHalf, nullptr);
  EXPECT_EQ(underPointer.outcome, Outcome::refusedOwnWindow);
  // A refusal carries no analytics outcome, only a reason.
  EXPECT_FALSE(underPointer.analyticsOutcome);
  EXPECT_EQ(analyticsRefusalReasonWord(underPointer), "own_window");
  // The record is replaced even though the run was refused.
  ASSERT_TRUE(executor.shortcutTargeting()->record);
  EXPECT_EQ(executor.shortcutTargeting()->record->pointer, (Point{300, 300}));

  // The check does not depend on the pointer: naming the window directly is refused as well.
  ActionResult named = perform(PresetLayout::leftHalf, Window::make(desktop.ownPid(), number));
  EXPECT_EQ(named.outcome, Outcome::refusedOwnWindow);
}

TEST_F(ExecutorTest, KeyboardTargetingRaisesAfterSuccessOnly) {
  const std::uint32_t w = openWindow(Rect{100, 100, 800, 600});
  desktop.movePointer(Point{400, 300});
  ActionResult r = perform(PresetLayout::leftHalf, nullptr);
  EXPECT_EQ(r.outcome, Outcome::success);
  // The raise is not counted until the loop has run, so the loop is drained first.
  loop.runUntilIdle();
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(raised[0]->windowId(), w);
  ASSERT_TRUE(executor.shortcutTargeting()->record->window);
  // The pointer has not moved: the next shortcut acts on the same window although it moved away.
  perform(PresetLayout::rightHalf, nullptr);
  // The pointer is still at (400, 300), which the window now leaves free by moving to x = 720. The
  // target was taken from the record, not from what lies under the pointer.
  EXPECT_EQ(frameOf(w), (Rect{720, 24, 720, 812}));
  // A focus action keeps no window and raises nothing.
  perform(FocusAction::left, nullptr);
  loop.runUntilIdle();
  // The two raises belong to the two placements. The focus action adds none and clears the window
  // from the record.
  EXPECT_EQ(raised.size(), 2u);
  EXPECT_FALSE(executor.shortcutTargeting()->record->window);
}

TEST_F(ExecutorTest, NoTargetWindowThrows) {
  ActionExecutor::Dependencies d = makeDependencies();
  // Replaces the target lookup in a separate executor, so the fixture's own one keeps its targets.
  d.targetProvider = [] { return Window::TargetResolution::none(); };
  ActionExecutor noTarget(std::move(d));
  ResolvedActionExecutionRequest request{ActionID("layout.place.preset.fill"), Action(PresetLayout::fill),
                                         TriggerSource::trackpadGesture, nullptr, std::nullopt, std::nullopt, std::nullopt};
  EXPECT_THROW(run(noTarget.execute(request)), ActionError);
  // With an analytics context the same error arrives wrapped in an ActionExecutionFailure, which
  // still holds the original ActionError. Without one it is thrown as it is.
  request.analyticsContext = AnalyticsExecutionContext{};
  try {
    run(noTarget.execute(request));
    // Reached only if nothing was thrown; without it, a run that succeeds would pass the test
    // unnoticed.
    ADD_FAILURE();
  } catch (const ActionExecutionFailure& failure) {
    EXPECT_THROW(std::rethrow_exception(failure.underlyingError()), ActionError);
  }
}

TEST_F(ExecutorTest, NewerActionOnTheSameWindowSupersedesTheOlder) {
  LibraryRuntimeSnapshot snapshot = snapshotWithBuiltinCycles();
  // Animation keeps the first action running long enough for the second to arrive in the middle of
  // it.
  snapshot.triggerSettings.keyboardPresentation = TriggerPresentation::animated;
  publish(snapshot);
  const std::uint32_t w = openWindow(Rect{100, 100, 800, 600});
  auto request = [&](const Action& a) {
    return ResolvedActionExecutionRequest{a.actionID(), a, TriggerSource::keyboard, window(w), std::nullopt,
                                          std::nullopt, std::nullopt};
  };
  platform::Promise<ActionResult> first, second;
  auto firstDone = first.future(), secondDone = second.future();
  platform::TaskHandle a = platform::spawn(loop, executor.execute(request(PresetLayout::leftHalf)), first);
  // Moves the first action 0.05 s into its animation before the second one starts.
  loop.advance(platform::seconds(0.05));
  platform::TaskHandle b = platform::spawn(loop, executor.execute(request(PresetLayout::rightHalf)), second);
  loop.advanceUntil([&] { return firstDone.ready() && secondDone.ready(); }, platform::seconds(10));
  // Asserted, not just expected, because the results are taken from the futures right below.
  ASSERT_TRUE(firstDone.ready() && secondDone.ready());
  ActionResult older = firstDone.get();
  // The overtaken action does not throw: it returns no operation, with the outcome word for a
  // cancelled one. The window ends where the newer action put it, and neither stays in the task
  // registry.
  EXPECT_EQ(older.outcome, Outcome::noOp);
  EXPECT_EQ(analyticsOutcomeWord(older), "cancelled");
  EXPECT_EQ(secondDone.get().outcome, Outcome::success);
  EXPECT_EQ(frameOf(w), (Rect{720, 24, 720, 812}));
  EXPECT_EQ(executor.taskRegistry().count(), 0u);
}

// Gives a second executor a stubbed workspace applier. The stubs read the switches and the report
// when an action runs, so a test can change them after construction, and they record requests,
// toasts and yields for the checks.
class WorkspaceExecutorTest : public ExecutorTest {
 protected:
  WorkspaceExecutorTest() : workspaceExecutor(dependencies()) {}
  ActionExecutor::Dependencies dependencies() {
    ActionExecutor::Dependencies d = makeDependencies();
    WorkspaceActionApplier& a = d.workspaceApplier;
    a.gate.isFeatureAvailable = [this] { return featureOn; };
    a.gate.isGloballyEnabled = [this] { return enabled; };
    a.gate.isAccessibilityTrusted = [] { return true; };
    a.isSessionApplying = [] { return false; };
    // The lookup gets the full action id, although the action itself was created with just W1.
    a.workspaceName = [](const std::string& id) { return id == "workspace.place.W1" ? "Desk" : ""; };
    a.apply = [this](WorkspaceApplyRequest r) { return applyReport(std::move(r)); };
    a.showRefusal = [this](WorkspaceApplyRefusal r) { toasts.push_back(r); };
    a.explicitRestoreDidRun = [this] { ++explicitRuns; };
    a.yieldAutomaticApply = [this] { return yield(); };
    return d;
  }
  platform::Task<WorkspaceApplyReport> applyReport(WorkspaceApplyRequest r) {
    // Records the request, then answers with whatever report the test has set by then.
    requests.push_back(r);
    co_return report;
  }
  platform::Task<void> yield() {
    ++yields;
    co_return;
  }
  // Runs one workspace action without a window. The trigger source is the only thing that varies,
  // and it decides whether the run counts as explicit.
  ActionResult restore(TriggerSource source) {
    Action a(WorkspaceAction{"W1", {}});
    auto r = run(workspaceExecutor.execute(
        ResolvedActionExecutionRequest{a.actionID(), a, source, nullptr, std::nullopt, std::nullopt, std::nullopt}));
    return *r;
  }

  bool featureOn{true};
  bool enabled{true};
  WorkspaceApplyReport report;
  std::vector<WorkspaceApplyRequest> requests;
  std::vector<WorkspaceApplyRefusal> toasts;
  int explicitRuns{0};
  int yields{0};
  ActionExecutor workspaceExecutor;
};

TEST_F(WorkspaceExecutorTest, RefusalsShowAToastOnlyForExplicitSources) {
  featureOn = false;
  // An unavailable feature is refused with a log line but no toast: the single toast counted below
  // comes from the second run.
  ActionResult off = restore(TriggerSource::keyboard);
  EXPECT_EQ(off.outcome, Outcome::noOp);
  EXPECT_EQ(analyticsRefusalReasonWord(off), "feature_unavailable");
  EXPECT_TRUE(logged("[ActionExecutor] Action suppressed: .workspace requires .workspaces feature"));
  featureOn = true;
  enabled = false;
  ActionResult disabled = restore(TriggerSource::keyboard);
  EXPECT_EQ(analyticsRefusalReasonWord(disabled), "execution_disabled");
  EXPECT_TRUE(disabled.toastAlreadyShown);
  EXPECT_EQ(toasts.size(), 1u);
  EXPECT_TRUE(logged("[ActionExecutor] Workspace apply refused: disabled"));
  // The same refusal from a display change is not the user's doing, so the toast count stays at
  // one.
  ActionResult automatic = restore(TriggerSource::displayTopologyChange);
  EXPECT_FALSE(automatic.toastAlreadyShown);
  EXPECT_EQ(toasts.size(), 1u);
  EXPECT_EQ(yields, 1);  // only the explicit run waited for an automatic restore
}

TEST_F(WorkspaceExecutorTest, AppliesWithTheNamedRequest) {
  report.slots.push_back({});
  // One target window, one placed: a complete slot, which makes the whole run a success.
  report.slots.back().placedWindowCount = 1;
  report.slots.back().targetWindowCount = 1;
  report.slots.back().status = WorkspaceApplyReport::Status::placed;
  EXPECT_EQ(restore(TriggerSource::menuBar).outcome, Outcome::success);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].workspaceID, "workspace.place.W1");
  EXPECT_EQ(requests[0].workspaceName, "Desk");
  EXPECT_FALSE(requests[0].recordsAnalytics);
  EXPECT_EQ(explicitRuns, 1);
  report = {};
  // An empty workspace ends as no operation with its toast already shown. The count of explicit
  // runs stays at 1, so such a run does not add to it.
  report.isEmptyWorkspace = true;
  ActionResult empty = restore(TriggerSource::menuBar);
  EXPECT_EQ(empty.outcome, Outcome::noOp);
  EXPECT_TRUE(empty.toastAlreadyShown);
  EXPECT_EQ(explicitRuns, 1);
}

TEST_F(ExecutorTest, MinimizeAllLeavesOwnWindowsAndOthersKeepsTheTarget) {
  const std::uint32_t a = openWindow(Rect{100, 100, 400, 300});
  const std::uint32_t b = openWindow(Rect{600, 100, 400, 300}, std::nullopt, "com.example.mail");
  const std::uint32_t c = openWindow(Rect{300, 500, 400, 300}, std::nullopt, "com.example.mail");
  sim::OwnWindow own;
  own.frame = Rect{900, 600, 200, 100};
  const std::uint32_t mine = desktop.addOwnWindow(own);
  // Only the target is spared, not its application: c belongs to the same application as b and is
  // minimised too.
  EXPECT_EQ(perform(QuickAction::minimizeOthers, b).outcome, Outcome::success);
  EXPECT_TRUE(desktop.window(a)->minimized);
  EXPECT_FALSE(desktop.window(b)->minimized);
  EXPECT_TRUE(desktop.window(c)->minimized);
  desktop.unminimizeWindow(a);
  // The test changed the window directly on the desktop, so the cached window list is dropped
  // before the next action reads it.
  WindowUtil::invalidateCache();
  ActionExecutor::Dependencies d = makeDependencies();
  // Minimising all windows needs no target, unlike a placement, which throws when none is found.
  d.targetProvider = [] { return Window::TargetResolution::none(); };
  ActionExecutor noTarget(std::move(d));
  Action all(QuickAction::minimizeAll);
  auto r = run(noTarget.execute(
      ResolvedActionExecutionRequest{all.actionID(), all, TriggerSource::menuBar, nullptr, std::nullopt, std::nullopt, std::nullopt}));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->outcome, Outcome::success);
  EXPECT_TRUE(desktop.window(a)->minimized);
  // The program's own window is left out even when all windows are to be minimised.
  EXPECT_TRUE(desktop.ownWindow(mine)->visible);
}

TEST_F(ExecutorTest, WindowControlAndHide) {
  const std::uint32_t w = openWindow(Rect{100, 100, 400, 300});
  EXPECT_EQ(perform(WindowControlAction::minimize, w).outcome, Outcome::success);
  EXPECT_TRUE(desktop.window(w)->minimized);
  // Brings the window back first, so that hiding starts from a visible window. Hiding then applies
  // to its application, not just to the window.
  desktop.unminimizeWindow(w);
  EXPECT_EQ(perform(QuickAction::hide, w).outcome, Outcome::success);
  EXPECT_TRUE(desktop.application(desktop.window(w)->pid)->hidden);
}

// A plain coroutine for the quit stub, so that the stub itself notes the process id at the moment
// it is called.
platform::Task<WindowWriteResult> sentQuit() { co_return WindowWriteResult::success; }

// A System Events window without a process id: hide may address the frontmost application, quit never.
TEST_F(ExecutorTest, QuitOfASystemEventsWindowWithoutAProcessNeverQuitsTheFrontmostApplication) {
  const std::uint32_t w = openWindow(Rect{100, 100, 400, 300});
  const pid_t front = desktop.window(w)->pid;
  std::vector<pid_t> quitRequests;
  auto ops = SystemEventsWindowOperations::unavailable();
  // Offers the frontmost application as a target, which is exactly what quitting must not fall
  // back on.
  ops.targetPID = [front] { return std::optional<pid_t>(front); };
  ops.quitApplication = [&quitRequests](pid_t p, std::string, SystemEventsWindowOperations::ShouldExecute) {
    quitRequests.push_back(p);
    return sentQuit();
  };
  // Installed for this scope only. The stub refers to quitRequests, which is declared earlier and
  // so outlives it.
  ScopedSystemEventsWindowOperations installedOps(std::move(ops));
  ScopedWindowControlBackend systemEvents(WindowControlBackend::systemEvents);
  ActionExecutor::Dependencies d = makeDependencies();
  int resolved = 0;
  // Counts its calls, so the test can tell that the action failed before anyone looked for an
  // application to quit.
  d.quitAppTargetResolver = [&resolved](pid_t) {
    ++resolved;
    return std::optional<QuitAppTarget>();
  };
  ActionExecutor quitting(std::move(d));
  Action quit(QuickAction::quitApp);
  auto r = run(quitting.execute(ResolvedActionExecutionRequest{quit.actionID(), quit, TriggerSource::keyboard,
                                                              Window::make(std::nullopt, w), std::nullopt,
                                                              std::nullopt, std::nullopt}));
  ASSERT_TRUE(r);
  // The window has a number but no process id. The action fails at that point: the resolver is not
  // asked, no quit is sent, and the frontmost application keeps running.
  EXPECT_EQ(*r, ActionResult::of(Outcome::failed));
  EXPECT_EQ(resolved, 0);
  EXPECT_TRUE(quitRequests.empty());
  EXPECT_FALSE(desktop.application(front)->terminated);
}

}  // namespace
}  // namespace quillmere::testing
