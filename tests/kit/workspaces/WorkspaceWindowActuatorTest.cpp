/*
 * Exercises the actuator that carries out a workspace's window and application changes, on a
 * simulated desktop and clock. Snapshots are read through an environment that the actuator shares,
 * and each operation is then judged by its answer, by the desktop's state and often by the
 * simulated time it took. Snapshot ids tie the two together: an id the environment did not hand
 * out is refused. A second fixture repeats the work through the window helper, where refusals are
 * also reported to a handler, which a run can use to stop its later writes.
 */
#include "kit/workspaces/WorkspaceWindowActuator.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "WorkspaceIOFixture.h"
#include "core/backends/SystemEventsWindowBridge.h"
#include "kit/workspaces/WorkspaceWindowReader.h"
#include "platform/appkit/SavePanel.h"
#include "platform/foundation/ScriptTask.h"
#include "platform/sim/SimScriptTask.h"

namespace quillmere {
namespace {

using platform::Rect;

// The tolerance holds for each of x, y, width and height by itself and in both directions. The
// last near frame is off by 2 in all four at once and still matches; 2.01 in a single one is
// enough to fail.
TEST(WorkspaceFramesMatch, TwoPointsInclusiveOnEverySide) {
  const Rect base{100, 100, 400, 300};
  EXPECT_TRUE(framesMatch(base, base));
  for (const Rect& near : {Rect{102, 100, 400, 300}, Rect{100, 98, 400, 300}, Rect{100, 100, 402, 300},
                           Rect{100, 100, 400, 298}, Rect{102, 98, 398, 302}})
    EXPECT_TRUE(framesMatch(base, near)) << near.minX() << "," << near.minY();
  for (const Rect& far : {Rect{102.01, 100, 400, 300}, Rect{100, 97.99, 400, 300}, Rect{100, 100, 402.01, 300},
                          Rect{100, 100, 400, 297.99}})
    EXPECT_FALSE(framesMatch(base, far)) << far.minX() << "," << far.minY();
}

// An empty title and an absent one both give the bare application name, so no dash is left
// hanging.
TEST(WorkspaceSlotDisplayName, TitleJoinsWithEmDashOnlyWhenPresent) {
  EXPECT_EQ(slotDisplayName("Mail", std::string("Inbox")), "Mail \u2014 Inbox");
  EXPECT_EQ(slotDisplayName("Mail", std::string()), "Mail");
  EXPECT_EQ(slotDisplayName("Mail", std::nullopt), "Mail");
}

// One application's windows read through a fresh environment, and an actuator over it.
class WorkspaceActuatorTest : public WorkspaceIOTest {
 protected:
  // The history is shared by the whole process, so it is emptied before and after each test;
  // records from one test could otherwise satisfy or spoil the checks of another.
  WorkspaceActuatorTest() { WindowHistory::shared().removeAll(); }
  ~WorkspaceActuatorTest() override { WindowHistory::shared().removeAll(); }

  // Turns the environment's facts into the snapshots the actuator takes. The snapshotID must be
  // carried over unchanged, as the actuator finds the window by it. A failed read fails the test
  // and returns an empty list, so tests check the size before indexing.
  std::vector<WorkspaceWindowSnapshot> readSnapshots(pid_t pid) {
    auto result = testing::runTask(loop, environment->readWindows(pid, false));
    EXPECT_TRUE(result.has_value());
    std::vector<WorkspaceWindowSnapshot> out;
    if (!result) return out;
    for (const WorkspaceAXWindowFacts& f : result->windows) {
      WorkspaceWindowSnapshot s;
      s.snapshotID = f.snapshotID;
      s.pid = pid;
      s.windowID = f.windowID;
      s.title = f.title;
      s.frame = f.frame;
      s.isMinimized = f.isMinimized;
      s.isFullScreen = f.isFullScreen;
      out.push_back(s);
    }
    return out;
  }
  // Drives the loop until the task ends, for at most the given number of simulated seconds. A task
  // that doesn't finish throws, which ends the test there instead of handing back a made-up value.
  template <typename T>
  T run(platform::Task<T> task, double limit = 10) {
    auto value = testing::runTask(loop, std::move(task), platform::seconds(limit));
    if (!value) throw std::runtime_error("the operation did not finish");
    return std::move(*value);
  }
  // Needs a snapshot with a windowID whose window still exists, since both are dereferenced
  // unchecked. It reads the live simulated window, not the snapshot, which keeps its old values.
  const sim::AppWindow& simWindow(const WorkspaceWindowSnapshot& s) { return *desktop.window(*s.windowID); }

  // Declared before the actuator, whose initializer uses it. Both must work on this same instance,
  // or the snapshot ids would mean nothing to the actuator.
  std::shared_ptr<LiveWorkspaceWindowEnvironment> environment = std::make_shared<LiveWorkspaceWindowEnvironment>();
  std::shared_ptr<WorkspaceWindowActuating> actuator = makeWorkspaceWindowActuator(environment);
  std::vector<WindowWriteResult> refusals;
};

TEST_F(WorkspaceActuatorTest, FrameWritesPlaceTheWindowAndRecordTheWorkspaceAction) {
  const pid_t pid = launch("com.example.a", {standardWindow("A", Rect{100, 100, 600, 400})});
  const auto windows = readSnapshots(pid);
  ASSERT_EQ(windows.size(), 1u);
  const Rect target{300, 200, 500, 350};
  const WorkspaceFrameWriteResult result = run(actuator->setFrame(target, windows[0], std::nullopt));
  ASSERT_EQ(result.kind, WorkspaceFrameWriteResult::Kind::applied);
  EXPECT_EQ(result.outcome.classification, FrameExecutor::Classification::matched);
  EXPECT_EQ(simWindow(windows[0]).frame, target);
  auto record = WindowHistory::shared().lastLayoutRecord(*windows[0].windowID);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->layout, std::optional<Action>(LiveWorkspaceWindowActuator::frameWriteAction(*windows[0].windowID)));
  // The history keeps the frame from before the write, (100, 100, 600, 400), as the one to go back
  // to, while the layout record above names the workspace's own action.
  EXPECT_EQ(WindowHistory::shared().restoreFrame(*windows[0].windowID), (Rect{100, 100, 600, 400}));

  WorkspaceWindowSnapshot stranger = windows[0];
  // This id was never handed out by the environment. Although the copy still carries a valid
  // windowID, the write is refused, so the snapshot id is what counts.
  stranger.snapshotID = 99;
  EXPECT_EQ(run(actuator->setFrame(target, stranger, std::nullopt)), WorkspaceFrameWriteResult::windowUnavailable());
}

// The wait ends as soon as the window is back, or after 0.5 s with the answer false. With a delay
// of 0.2 s it ends between 0.2 and 0.26 s; with 1 s it gives up between 0.5 and 0.56 s.
TEST_F(WorkspaceActuatorTest, RestoringWaitsHalfASecondForTheApplicationToComply) {
  struct Case {
    double appDelay;
    bool answer;
    double endsBy;
  };
  for (const Case& c : {Case{0.2, true, 0.26}, Case{1.0, false, 0.56}}) {
    SCOPED_TRACE(c.appDelay);
    sim::WindowSpec spec = standardWindow("A");
    sim::WindowRules rules;
    rules.minimizeDelay = platform::seconds(c.appDelay);
    spec.rules = rules;
    const pid_t pid = launch("com.example.min" + std::to_string(c.appDelay), {spec});
    const auto windows = readSnapshots(pid);
    ASSERT_EQ(windows.size(), 1u);
    desktop.minimizeWindow(*windows[0].windowID);
    const double start = now();
    EXPECT_EQ(run(actuator->unminimizeWindow(windows[0])), c.answer);
    EXPECT_LT(now() - start, c.endsBy);
    // The lower bound is the delay or the 0.5 s limit, whichever is shorter; the tiny allowance
    // absorbs floating-point rounding.
    EXPECT_GE(now() - start, std::min(c.appDelay, 0.5) - 1e-9);
  }
}

TEST_F(WorkspaceActuatorTest, ACancelledWaitEndsAtOnceInsteadOfSpinningToItsDeadline) {
  sim::WindowSpec spec = standardWindow("A");
  sim::WindowRules rules;
  // Far longer than the 0.5 s wait, so the window can't come back during the test and just the
  // cancellation can end the wait early.
  rules.minimizeDelay = platform::seconds(5);
  spec.rules = rules;
  const pid_t pid = launch("com.example.a", {spec});
  const auto windows = readSnapshots(pid);
  desktop.minimizeWindow(*windows[0].windowID);
  platform::Promise<bool> answer;
  auto future = answer.future();
  platform::TaskHandle handle = platform::spawn(loop, actuator->unminimizeWindow(windows[0]), answer);
  loop.advance(platform::seconds(0.12));
  handle.cancel();
  loop.runUntilIdle();
  ASSERT_TRUE(future.ready());
  EXPECT_FALSE(future.get());
  // Compares the clock itself, not a difference, so the setup must use almost no simulated time.
  // Cancelled at 0.12 s, the wait has to end before 0.15 s, well short of its 0.5 s deadline.
  EXPECT_LT(now(), 0.15);
}

TEST_F(WorkspaceActuatorTest, HidingShowingAndQuittingApplications) {
  const pid_t pid = launch("com.example.a", {standardWindow("A")});
  sim::AppFaults faults;
  faults.unhideDelay = platform::seconds(0.3);
  faults.quitDelay = platform::seconds(1);
  desktop.setApplicationFaults(pid, faults);
  const auto windows = readSnapshots(pid);
  EXPECT_TRUE(run(actuator->hideApp(pid)));
  EXPECT_TRUE(desktop.application(pid)->hidden);
  EXPECT_FALSE(run(actuator->hideApp(pid)));  // already hidden: nothing is sent
  const double start = now();
  // Showing waits until the application is really visible, here 0.3 s. Quitting, below, answers as
  // soon as the request is sent, so its true doesn't mean the application is gone.
  EXPECT_TRUE(run(actuator->unhideAppIfHidden(windows[0])));
  EXPECT_GE(now() - start, 0.3);
  EXPECT_FALSE(desktop.application(pid)->hidden);
  EXPECT_TRUE(run(actuator->quitApp(pid)));  // a polite request: the application quits in its own time
  EXPECT_FALSE(desktop.application(pid)->terminated);
  loop.advance(platform::seconds(1));
  EXPECT_TRUE(desktop.application(pid)->terminated);
  // With the application gone there is nothing to ask, so the answer is false.
  EXPECT_FALSE(run(actuator->quitApp(pid)));
}

TEST_F(WorkspaceActuatorTest, FullScreenIsConfirmedOnlyOnceTheFrameHoldsStill) {
  sim::WindowRules slow;
  slow.fullScreenDelay = platform::seconds(5);
  const pid_t pid = launch("com.example.a", {standardWindow("Slow", Rect{500, 300, 500, 300}), standardWindow("A")});
  const auto windows = readSnapshots(pid);  // front to back
  ASSERT_EQ(windows.size(), 2u);
  ASSERT_EQ(windows[1].title, "Slow");
  // Set after the read and on this window alone; the front window keeps its normal speed for the
  // first two parts.
  desktop.setWindowRules(*windows[1].windowID, slow);

  double start = now();
  EXPECT_TRUE(run(actuator->setFullScreen(false, windows[0])));  // already so: nothing written
  // Even with nothing to write, the frame has to be seen holding still before the answer is true,
  // which takes at least 0.15 s.
  EXPECT_GE(now() - start, 0.15);
  EXPECT_LT(now() - start, 0.21);
  EXPECT_FALSE(simWindow(windows[0]).fullScreen);

  start = now();
  EXPECT_TRUE(run(actuator->setFullScreen(true, windows[0])));
  EXPECT_GE(now() - start, 0.75);
  EXPECT_TRUE(simWindow(windows[0]).fullScreen);

  start = now();
  // The change takes 5 s and the wait stops at 3 s, so the answer is false although the window may
  // still get there later.
  EXPECT_FALSE(run(actuator->setFullScreen(true, windows[1])));  // never settles within 3 s
  EXPECT_GE(now() - start, 3.0);
  EXPECT_LT(now() - start, 3.1);
}

// The permission callback is asked before an operation acts. Both the answers and the desktop are
// checked, since false alone wouldn't prove that nothing was sent.
TEST_F(WorkspaceActuatorTest, NothingIsSentOnceTheRunNoLongerAllowsIt) {
  const pid_t pid = launch("com.example.a", {standardWindow("A")});
  const auto windows = readSnapshots(pid);
  actuator->setExecutionAllowed([] { return false; });
  EXPECT_FALSE(actuator->canExecute());
  EXPECT_FALSE(run(actuator->minimizeWindow(windows[0])));
  EXPECT_FALSE(run(actuator->hideApp(pid)));
  EXPECT_FALSE(run(actuator->quitApp(pid)));
  EXPECT_FALSE(run(actuator->setFullScreen(true, windows[0])));
  EXPECT_FALSE(simWindow(windows[0]).minimized);
  EXPECT_FALSE(desktop.application(pid)->hidden);
  // Without a desktop service there is no desktop to read or move to.
  EXPECT_FALSE(actuator->currentSpace(windows[0]).has_value());
  EXPECT_FALSE(run(actuator->moveWindow(windows[0], 7)));
}

// The sandboxed flavour: the window helper stand-in answers, installed as a user confirming the panel.
class WorkspaceHelperActuatorTest : public WorkspaceActuatorTest {
 protected:
  // The panel's answer must be queued before installScript, which asks for it. The base class has
  // already made the actuator by now, so the actuator has to go by the backend in force when it is
  // used, not when it was created.
  WorkspaceHelperActuatorTest() : launcher(loop, desktop), scopedLauncher(launcher), scopedPanel(panel) {
    WindowControlBackend::setCurrent(WindowControlBackend::systemEvents);
    panel.answerNext(platform::SimSavePanel::Answer::confirm());
    SystemEventsWindowBridge::installScript();
    actuator->setRefusalHandler([this](WindowWriteResult r) { refusals.push_back(r); });
  }
  ~WorkspaceHelperActuatorTest() override { SystemEventsWindowBridge::reset(); }

  sim::SimScriptTaskLauncher launcher;
  platform::ScopedScriptTaskLauncher scopedLauncher;
  platform::SimSavePanel panel;
  // Each scoped member follows the object it refers to, so on destruction the reference goes
  // before the object.
  platform::ScopedSavePanel scopedPanel;
};

TEST_F(WorkspaceHelperActuatorTest, FrameWritesJudgeTheHelpersReadBack) {
  sim::WindowSpec narrow = standardWindow("Narrow", Rect{100, 100, 600, 400});
  sim::WindowRules rules;
  // Limits the width to 585, so a request for 600 can't be met in full. The window ends up 15
  // points short, and the helper's read-back reports that.
  rules.maximumSize = platform::Size{585, 1000};
  narrow.rules = rules;
  const pid_t pid = launch("com.example.a", {narrow, standardWindow("A", Rect{100, 100, 600, 400})});
  const auto windows = readSnapshots(pid);  // front to back
  ASSERT_EQ(windows.size(), 2u);
  ASSERT_EQ(windows[1].title, "Narrow");
  ASSERT_TRUE(windows[0].windowID.has_value());
  const WorkspaceScreenSnapshot screen = WorkspaceScreenSnapshot::currentScreens().front();

  const Rect target{300, 200, 600, 400};
  WorkspaceFrameWriteResult result = run(actuator->setFrame(target, windows[0], screen));
  ASSERT_EQ(result.kind, WorkspaceFrameWriteResult::Kind::applied);
  EXPECT_EQ(result.outcome.classification, FrameExecutor::Classification::matched);
  EXPECT_EQ(result.outcome.frame, target);
  // Through the helper, recording depends on the screen snapshot passed in. In the first
  // frame-write test, without the helper, std::nullopt was enough for a record.
  EXPECT_TRUE(WindowHistory::shared().lastLayoutRecord(*windows[0].windowID).has_value());

  // 15 points narrower than asked, at the right place: as good as it gets for that window.
  result = run(actuator->setFrame(target, windows[1], std::nullopt));
  ASSERT_EQ(result.kind, WorkspaceFrameWriteResult::Kind::applied);
  EXPECT_EQ(result.outcome.classification, FrameExecutor::Classification::matched);
  EXPECT_EQ(result.outcome.frame.width(), 585);
  // Without a screen snapshot nothing is recorded.
  EXPECT_FALSE(WindowHistory::shared().lastLayoutRecord(*windows[1].windowID).has_value());
  EXPECT_TRUE(refusals.empty());
}

TEST_F(WorkspaceHelperActuatorTest, AnUnknownSnapshotIsRefusedAsFailed) {
  WorkspaceWindowSnapshot stranger;
  stranger.snapshotID = 42;
  stranger.pid = launch("com.example.a", {standardWindow("A")});
  EXPECT_EQ(run(actuator->setFrame(Rect{0, 30, 100, 100}, stranger, std::nullopt)),
            WorkspaceFrameWriteResult::windowUnavailable());
  EXPECT_EQ(run(actuator->runHelperWindowOp("minimizeWindow", stranger)), WindowWriteResult::failed);
  // Both calls reach the handler as failed, even though setFrame itself answers windowUnavailable;
  // a run watching the handler learns of either.
  EXPECT_EQ(refusals, (std::vector<WindowWriteResult>{WindowWriteResult::failed, WindowWriteResult::failed}));
}

// Shows how a run links the two hooks: the handler stores a refusal, and the permission callback
// turns false once one is stored. From then on the actuator sends nothing more.
TEST_F(WorkspaceHelperActuatorTest, TheFirstRefusalOfARunStopsEveryLaterWrite) {
  const pid_t pid = launch("com.example.a", {standardWindow("A"), standardWindow("B")});
  const auto windows = readSnapshots(pid);
  ASSERT_EQ(windows.size(), 2u);
  // The run's hooks: the first result other than success is kept and ends all further writes.
  std::optional<WindowWriteResult> refusal;
  // Takes the place of the fixture's handler. A later result doesn't overwrite the first, so the
  // run reports the cause and not what followed from it.
  actuator->setRefusalHandler([&refusal](WindowWriteResult r) {
    if (!refusal) refusal = r;
  });
  actuator->setExecutionAllowed([&refusal] { return !refusal.has_value(); });
  // A full-screen window cannot be minimised: the helper answers failed.
  sim::WindowRules instant;
  // With no delay the window is in full screen at once, without advancing the clock before the
  // minimize attempt.
  instant.fullScreenDelay = platform::Duration{0};
  desktop.setWindowRules(*windows[0].windowID, instant);
  desktop.setFullScreen(*windows[0].windowID, true);
  EXPECT_FALSE(run(actuator->minimizeWindow(windows[0])));
  ASSERT_TRUE(refusal.has_value());
  EXPECT_EQ(*refusal, WindowWriteResult::failed) << refusal->name();
  // This window isn't in full screen, so the answer comes from the stopped run, not from the
  // window: superseded for a helper operation, cancelled for a frame write, false for hiding.
  EXPECT_EQ(run(actuator->runHelperWindowOp("minimizeWindow", windows[1])), WindowWriteResult::superseded);
  EXPECT_EQ(run(actuator->setFrame(Rect{0, 30, 300, 300}, windows[1], std::nullopt)), WorkspaceFrameWriteResult::cancelled());
  EXPECT_FALSE(run(actuator->hideApp(pid)));
  EXPECT_FALSE(desktop.application(pid)->hidden);
}

TEST_F(WorkspaceHelperActuatorTest, ApplicationsAreHiddenShownAndQuitThroughTheHelper) {
  const pid_t pid = launch("com.example.a", {standardWindow("A")});
  EXPECT_TRUE(run(actuator->hideApp(pid)));
  // The loop is run until idle before the state is read, since the helper's effect may arrive
  // after its answer.
  loop.runUntilIdle();
  EXPECT_TRUE(desktop.application(pid)->hidden);
  EXPECT_FALSE(run(actuator->hideApp(pid)));
  EXPECT_TRUE(run(actuator->unhideApp(pid)));
  loop.runUntilIdle();
  EXPECT_FALSE(desktop.application(pid)->hidden);
  EXPECT_TRUE(run(actuator->quitApp(pid)));
  loop.runUntilIdle();
  EXPECT_TRUE(desktop.application(pid)->terminated);
  // Hiding an application that was already hidden answered false above, yet it isn't a refusal;
  // counting it as one would stop a run for no reason.
  EXPECT_TRUE(refusals.empty());
}

}  // namespace
}  // namespace quillmere
