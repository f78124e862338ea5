// The workspace progress capsule on the simulated desktop: progress, then a summary or the result, each
// leaving on its own timer (on the virtual clock); what yields to other toasts; Escape from the program and
// from another application; Cancel; and the feedback presenter routing results to the capsule or a toast.
#include <gtest/gtest.h>

#include "kit/workspaces/WorkspaceApplyFeedbackPresenter.h"
#include "kit/workspaces/WorkspaceApplyProgressPanel.h"
#include "kit/workspaces/WorkspaceWindowInventory.h"
#include "core/services/ScreenUtility.h"
#include "platform/cg/KeyCodes.h"
#include "platform/ui/EventMonitor.h"
#include "tests/kit/overlays/OverlaysFixture.h"
#include "tests/support/DrawnExtent.h"

namespace quillmere {
namespace {

namespace ui = platform::ui;
using Kind = WorkspaceApplyProgressPanel::Phase::Kind;
using Slot = WorkspaceApplyReport::SlotResult;
using testing::DrawnExtent;
using testing::drawnExtent;

// A slot that got its one target window. With mapped set it also carries the mapped note and a
// target screen name, which is what gives the summary its notes and the longer stay of 2.5 s
// instead of 2 s.
Slot placed(bool mapped = false) {
  Slot s;
  s.slotID = UUID::random();
  s.appName = "Editor";
  s.status = WorkspaceApplyReport::Status::placed;
  s.placedWindowCount = 1;
  s.targetWindowCount = 1;
  if (mapped) {
    s.notes.insert(WorkspacePlacementNote::mapped);
    s.targetScreenName = "Studio";
  }
  return s;
}

// A slot that timed out at launch, with none of its one window placed. Each call draws a new
// slotID, so two calls to report({failed()}) give two different reports; a test that means the
// same run's result has to keep one report in a variable.
Slot failed() {
  Slot s;
  s.slotID = UUID::random();
  s.appName = "Mail";
  s.status = WorkspaceApplyReport::Status::failed;
  s.reason = WorkspaceApplyOutcome::Reason::Kind::launchTimedOut;
  s.targetWindowCount = 1;
  return s;
}

// The workspace ID and name are the same in each report built here, so only the slots tell one
// from another.
WorkspaceApplyReport report(std::vector<Slot> slots) {
  WorkspaceApplyReport r;
  r.workspaceID = "workspace.place.A";
  r.workspaceName = "Desk";
  r.slots = std::move(slots);
  return r;
}

// Drives a real panel through the order a restore follows: begin, then finish, then for a failure
// either presentResult or feedbackRouted. The delays run on the fixture's loop, so a test moves
// time with advance, usually once to just short of a delay and once to just past it.
class ProgressPanelTest : public OverlaysTest {
 protected:
  ProgressPanelTest() {
    auto behaviours = WorkspaceApplyProgressPanel::Behaviours::live();
    behaviours.picker = nullptr;  // no display restore picker offers anything here
    panel = WorkspaceApplyProgressPanel::make(behaviours);
  }
  // Begins a run with one pending slot and no application to wait for, then lets queued work drain
  // before the test looks at the panel. Keep the returned progress: finish takes effect only for
  // the progress the panel currently holds.
  std::shared_ptr<WorkspaceApplyProgress> run(bool shownInCapsule = true) {
    auto p = std::make_shared<WorkspaceApplyProgress>("Desk", shownInCapsule);
    p->begin({{UUID::random(), {"com.example.editor", "Editor"}}}, {});
    panel->begin(p);
    loop.runUntilIdle();
    return p;
  }
  // Sends the key to the program's own event monitors, as when the program itself has the
  // keyboard. Keys typed into another application go through sim.events() instead.
  void escapeInProgram(std::uint64_t flags = 0) {
    ui::KeyEvent escape = ui::KeyEvent::named("escape", flags);
    escape.keyCode = RuntimeEscapeKeyMonitor::kEscapeKeyCode;
    ui::LocalEventMonitors::shared().dispatchKey(escape);
  }
  Kind kind() const { return panel->phase().kind; }
  // The panel has no window object while surfaces are suppressed, so the pointer is tested before
  // its visibility.
  bool windowShown() const { return panel->panel() && panel->panel()->isVisible(); }

  std::shared_ptr<WorkspaceApplyProgressPanel> panel;
  // Two lines and no open target: this result leaves after 2.5 s whether or not the pointer is
  // over it.
  const RuntimeToastContent failure{RuntimeToastContent::Kind::failed, "Restored 1 of 2 windows", "Mail took too long"};
  // The open target makes this one clickable, and only a clickable result is held while the
  // pointer is over it.
  const RuntimeToastContent clickable{RuntimeToastContent::Kind::partial, "Restored 1 of 2 windows", std::nullopt,
                                      RuntimeToastContent::OpenTarget::workspace("workspace.place.A")};
};

TEST_F(ProgressPanelTest, ACleanRestoreShowsItsProgressThenTheSummaryForTwoSeconds) {
  auto p = run();
  EXPECT_EQ(kind(), Kind::progress);
  EXPECT_TRUE(windowShown());
  EXPECT_EQ(panel->panel()->window().collectionBehavior(), kRuntimeProgressCollectionBehavior);
  EXPECT_TRUE(panel->isEscapeMonitorRunning());
  panel->finish(*p, report({placed()}), TriggerSource::menuBar);
  ASSERT_EQ(kind(), Kind::restored);
  EXPECT_EQ(panel->phase().summary->title, "Restored “Desk”");
  EXPECT_EQ(panel->phase().summary->subtitle, "1 window");
  EXPECT_FALSE(panel->notesShownInCapsule());
  // The two steps bracket the 2 s delay: still shown at 1.9 s, gone at 2.1 s.
  advance(1.9);
  EXPECT_EQ(kind(), Kind::restored);
  advance(0.2);
  EXPECT_EQ(kind(), Kind::hidden);
  EXPECT_FALSE(panel->isEscapeMonitorRunning());
  // The phase turns hidden first; the window is given another second before it has to be off
  // screen.
  advance(1);
  EXPECT_FALSE(windowShown());
}

TEST_F(ProgressPanelTest, NotesStayForTheTwoLineDelayAndTellTheRouting) {
  auto p = run();
  panel->finish(*p, report({placed(true)}), TriggerSource::menuBar);
  ASSERT_EQ(kind(), Kind::restored);
  EXPECT_TRUE(panel->phase().summary->hasNotes);
  // Taking the flag also clears it, so the routing learns only once that the notes were already
  // shown. The next line checks the clearing.
  EXPECT_TRUE(panel->takeNotesShownInCapsule());
  EXPECT_FALSE(panel->notesShownInCapsule());
  // 2.4 s is past the 2 s of a summary without notes, so still being shown here proves that the
  // longer delay was chosen; 2.6 s is past its end.
  advance(2.4);
  EXPECT_EQ(kind(), Kind::restored);
  advance(0.2);
  EXPECT_EQ(kind(), Kind::hidden);
}

TEST_F(ProgressPanelTest, AFailureWaitsForItsResultWhichLeavesOnTheToastDelay) {
  auto p = run();
  // Kept in a variable because finish stores it as the pending report and presentResult accepts
  // only that same report.
  const auto failing = report({placed(), failed()});
  panel->finish(*p, failing, TriggerSource::menuBar);
  // One failed slot is enough to withhold the summary, even beside a placed one. The capsule stays
  // in its progress phase and holds the report until the result is presented or routed elsewhere.
  EXPECT_EQ(kind(), Kind::progress);
  ASSERT_TRUE(panel->pendingReport());
  EXPECT_FALSE(panel->presentResult(failure, report({failed()})));  // another run's result
  ASSERT_TRUE(panel->presentResult(failure, failing));
  EXPECT_EQ(kind(), Kind::result);
  EXPECT_EQ(panel->state().result(), failure);
  // Presenting the result releases the run, so from here a late call for that progress finds
  // nothing to act on.
  EXPECT_FALSE(panel->progress());
  advance(2.4);  // two lines, not clickable: 2.5 s
  EXPECT_EQ(kind(), Kind::result);
  advance(0.2);
  EXPECT_EQ(kind(), Kind::hidden);
}

TEST_F(ProgressPanelTest, AClickableResultUnderThePointerWaitsUntilThePointerLeaves) {
  auto p = run();
  const auto failing = report({failed()});
  panel->finish(*p, failing, TriggerSource::menuBar);
  const platform::Rect frame = panel->panel()->window().frame();
  // The pointer is already inside the capsule when the result replaces the progress, so the panel
  // has to work out the hover when it presents the result rather than wait for the pointer to
  // enter.
  pointerAtAppKit(frame.center());
  ASSERT_TRUE(panel->presentResult(clickable, failing));
  EXPECT_TRUE(panel->resultHovered());
  // Far beyond the 2.5 s toast delay, so only the hover can be holding the result.
  advance(10);
  EXPECT_EQ(kind(), Kind::result);
  panel->setResultHovered(true);  // the same value: nothing changes
  panel->setResultHovered(false);
  // Time counts from the pointer leaving, not from the result appearing: 0.9 s is inside the 1 s
  // exit delay, and 1.1 s is past it.
  advance(0.9);
  EXPECT_EQ(kind(), Kind::result);
  advance(0.2);  // the hover-exit delay, 1 s
  EXPECT_EQ(kind(), Kind::hidden);
}

TEST_F(ProgressPanelTest, APlainResultIgnoresHovering) {
  auto p = run();
  const auto failing = report({failed()});
  panel->finish(*p, failing, TriggerSource::menuBar);
  ASSERT_TRUE(panel->presentResult(failure, failing));
  // Without an open target the hover must not stop the timer, so the result is gone at 2.6 s
  // although the pointer never left.
  panel->setResultHovered(true);
  advance(2.6);
  EXPECT_EQ(kind(), Kind::hidden);
}

TEST_F(ProgressPanelTest, ARoutingElsewhereClosesTheWaitingCapsule) {
  auto p = run();
  const auto failing = report({failed()});
  panel->finish(*p, failing, TriggerSource::workspaceAutomation);
  // A routed report closes the capsule only if it is the pending one. This one has another slotID,
  // so the capsule goes on waiting; the next call passes the pending report and closes it.
  panel->feedbackRouted(report({failed()}));
  EXPECT_EQ(kind(), Kind::progress);
  panel->feedbackRouted(failing);
  EXPECT_EQ(kind(), Kind::hidden);
}

TEST_F(ProgressPanelTest, ANewRestoreTakesOverTheShownSummaryInTheSameWindow) {
  auto first = run();
  panel->finish(*first, report({placed()}), TriggerSource::menuBar);
  ASSERT_EQ(kind(), Kind::restored);
  // The generation is compared after the second begin to tell a window that stayed up from one
  // that was hidden and shown again, which the phase alone would not reveal.
  const int generation = panel->panel()->generation();
  auto second = run();
  EXPECT_EQ(kind(), Kind::progress);
  EXPECT_EQ(panel->progress(), second);
  EXPECT_FALSE(panel->state().restored());
  EXPECT_EQ(panel->panel()->generation(), generation);  // not hidden and shown again
  // Longer than the summary's 2 s, so a timer left over from the first run would have hidden the
  // second run's progress by now.
  advance(5);
  EXPECT_EQ(kind(), Kind::progress);  // the summary's timer went with it
  // The first run's late finish changes nothing.
  panel->finish(*first, report({placed()}), TriggerSource::menuBar);
  EXPECT_EQ(kind(), Kind::progress);
}

TEST_F(ProgressPanelTest, ARunNotShownInTheCapsuleNeverTouchesIt) {
  auto shown = run();
  auto hidden = std::make_shared<WorkspaceApplyProgress>("Part", false);
  // Both begin and finish have to ignore a run made with shownInCapsule false. If begin took it,
  // the running restore would lose the capsule; if finish did, the capsule would show a summary
  // for the wrong run.
  panel->begin(hidden);
  panel->finish(*hidden, report({placed()}), TriggerSource::workspaceAutomation);
  EXPECT_EQ(kind(), Kind::progress);
  EXPECT_EQ(panel->progress(), shown);
}

// Each case starts from a fresh run, is brought to one phase by reach, and is then asked to yield.
// A running restore keeps its place, while a summary or a result gives way at once.
TEST_F(ProgressPanelTest, OnlySummariesAndResultsYieldToOtherToasts) {
  struct Case {
    const char* name;
    std::function<void(WorkspaceApplyProgress&)> reach;
    Kind afterYield;
  };
  const Case cases[] = {
      {"progress", [](WorkspaceApplyProgress&) {}, Kind::progress},
      {"restored", [this](WorkspaceApplyProgress& p) { panel->finish(p, report({placed()}), TriggerSource::menuBar); },
       Kind::hidden},
      {"result",
       [this](WorkspaceApplyProgress& p) {
         const auto failing = report({failed()});
         panel->finish(p, failing, TriggerSource::menuBar);
         panel->presentResult(failure, failing);
       },
       Kind::hidden},
  };
  for (const Case& c : cases) {
    auto p = run();
    c.reach(*p);
    panel->yieldToOrdinaryFeedback();
    EXPECT_EQ(kind(), c.afterYield) << c.name;
    // The progress case is still on screen after yielding, so the capsule is closed by hand to
    // start the next case from hidden.
    panel->hide();
  }
}

TEST_F(ProgressPanelTest, EscapeStopsARunningRestoreAndClosesAResult) {
  auto p = run();
  escapeInProgram(0x100000);  // Command-Escape is not for the capsule
  EXPECT_FALSE(p->isCancelled.peek());
  // Escape during a run only requests the stop. The capsule stays up with the text Stopping…
  // because the run has yet to report its end through finish.
  escapeInProgram();
  EXPECT_TRUE(p->isCancelled.peek());
  EXPECT_EQ(kind(), Kind::progress);
  EXPECT_EQ(p->capsuleStepText(), "Stopping…");
  const auto stopped = report({failed()});
  panel->finish(*p, stopped, TriggerSource::menuBar);
  ASSERT_TRUE(panel->presentResult(failure, stopped));
  // The same key now closes the capsule, since the phase is a result and there is no run left to
  // stop.
  escapeInProgram();
  EXPECT_EQ(kind(), Kind::hidden);
}

TEST_F(ProgressPanelTest, EscapeTypedIntoAnotherApplicationClosesTheSummary) {
  // With another application launched, the key goes through the simulated system events, a
  // different path from escapeInProgram. Command-Escape has to be refused on this path as well.
  sim::AppSpec editor;
  editor.bundleIdentifier = "com.example.editor";
  editor.name = "Editor";
  desktop.launchApplication(std::move(editor));
  loop.runUntilIdle();
  auto p = run();
  panel->finish(*p, report({placed()}), TriggerSource::menuBar);
  ASSERT_EQ(kind(), Kind::restored);
  sim.events().pressKey(platform::KeyCode::escape, platform::EventFlags::command);
  EXPECT_EQ(kind(), Kind::restored);
  sim.events().pressKey(platform::KeyCode::escape, 0);
  EXPECT_EQ(kind(), Kind::hidden);
}

TEST_F(ProgressPanelTest, CancelOnlyStopsARunningRestore) {
  auto p = run();
  panel->cancelFromCapsule();
  EXPECT_TRUE(p->isCancelled.peek());
  // The new run replaces the cancelled one without a finish for it, and its own progress starts
  // out not cancelled.
  auto next = run();
  panel->finish(*next, report({placed()}), TriggerSource::menuBar);
  panel->cancelFromCapsule();  // a summary has nothing to stop
  EXPECT_FALSE(next->isCancelled.peek());
  EXPECT_EQ(kind(), Kind::restored);
}

TEST_F(ProgressPanelTest, AResultForADisconnectedScreenBecomesAToast) {
  auto p = run();
  const auto failing = report({failed()});
  panel->finish(*p, failing, TriggerSource::menuBar);
  // The second display is added before the first is removed, so a screen remains throughout and
  // what is tested is the loss of the capsule's own screen, not the lack of any.
  const std::uint32_t second = desktop.addDisplay(platform::Size{1920, 1080});
  desktop.removeDisplay(display);
  loop.runUntilIdle();
  EXPECT_FALSE(panel->presentResult(failure, failing));
  // The refused result leaves the capsule waiting. Reporting that the feedback was routed is what
  // closes it, so a caller has to do this after a false from presentResult.
  panel->feedbackRouted(failing);
  EXPECT_EQ(kind(), Kind::hidden);
  (void)second;
}

TEST_F(ProgressPanelTest, WithSurfacesSuppressedThePhasesAndTimersRunWithoutAWindow) {
  // Has to come before run(), because the panel decides at begin whether to make a window. The
  // phases and the 2 s timer go on as usual, but there is no window, Escape monitor or
  // accessibility announcement.
  ScopedRuntimeSurfaces off(false);
  auto p = run();
  EXPECT_EQ(kind(), Kind::progress);
  EXPECT_FALSE(panel->panel());
  EXPECT_FALSE(panel->isEscapeMonitorRunning());
  panel->finish(*p, report({placed()}), TriggerSource::menuBar);
  EXPECT_EQ(kind(), Kind::restored);
  advance(2.1);
  EXPECT_EQ(kind(), Kind::hidden);
  EXPECT_TRUE(ui::accessibilityAnnouncements().empty());
}

// ---- The presenter --------------------------------------------------------------------------------------------

class FeedbackPresenterTest : public ProgressPanelTest {
 protected:
  // Points both the feedback presenter and the shared toast presenter at this test's panel, so
  // that routing a result can reach the capsule and showing a toast can make it yield.
  FeedbackPresenterTest() {
    WorkspaceApplyFeedbackPresenter::Behaviours b = WorkspaceApplyFeedbackPresenter::Behaviours::live();
    b.progressPanel = [this] { return panel.get(); };
    // Wall time is derived from the virtual clock, so the presenter's time between repeated
    // failures moves with advance and not with real time.
    b.now = [this] { return platform::WallTime{} + std::chrono::duration_cast<platform::WallTime::duration>(loop.clock().uptime()); };
    presenter = std::make_unique<WorkspaceApplyFeedbackPresenter>(b);
    RuntimeToastPresenter::shared().progressPanel = [this]() -> RuntimeToastPresenter::ProgressCapsule* { return panel.get(); };
  }
  // The shared toast presenter outlives the test and its callback captures this, so the callback
  // is cleared before the panel goes away.
  ~FeedbackPresenterTest() override { RuntimeToastPresenter::shared().progressPanel = nullptr; }
  // The content of the toast on screen, or nullopt when there is no toast window or it is hidden.
  std::optional<RuntimeToastContent> toast() {
    const auto& window = RuntimeToastPresenter::shared().window();
    return window && window->isVisible() ? window->presentedContent() : std::nullopt;
  }
  std::unique_ptr<WorkspaceApplyFeedbackPresenter> presenter;
};

TEST_F(FeedbackPresenterTest, AFailureReplacesItsOwnProgressInTheCapsule) {
  auto p = run();
  const auto failing = report({placed(), failed()});
  panel->finish(*p, failing, TriggerSource::menuBar);
  // The returned kind is runtime for the capsule and for a toast alike, so the phase and toast()
  // are checked to see which of them took the result.
  EXPECT_EQ(presenter->routeWorkspaceApplyFeedback(failing, TriggerSource::menuBar, false).kind,
            WorkspaceApplyFeedbackSurface::Kind::runtime);
  EXPECT_EQ(kind(), Kind::result);
  EXPECT_FALSE(toast());
}

TEST_F(FeedbackPresenterTest, AnotherRunsResultIsAToastAndTheRunningCapsuleStays) {
  auto p = run();
  // This report was never passed to finish, so it matches no pending report and the capsule cannot
  // take it.
  EXPECT_EQ(presenter->routeWorkspaceApplyFeedback(report({failed()}), TriggerSource::keyboard, false).kind,
            WorkspaceApplyFeedbackSurface::Kind::runtime);
  EXPECT_EQ(kind(), Kind::progress);
  ASSERT_TRUE(toast());
  EXPECT_EQ(toast()->kind, RuntimeToastContent::Kind::failed);
}

TEST_F(FeedbackPresenterTest, ARepeatedAutomaticFailureIsHeldBackAndItsCapsuleCloses) {
  const auto failing = report({failed()});
  auto first = run();
  panel->finish(*first, failing, TriggerSource::workspaceAutomation);
  presenter->routeWorkspaceApplyFeedback(failing, TriggerSource::workspaceAutomation, false);
  EXPECT_EQ(kind(), Kind::result);
  panel->hide();
  // The same failure comes again 30 s later on the virtual clock, soon enough for the presenter to
  // hold it back. Even then it has to tell the panel, or the second run's capsule would wait for a
  // result that never comes.
  advance(30);
  auto second = run();
  panel->finish(*second, failing, TriggerSource::workspaceAutomation);
  EXPECT_EQ(presenter->routeWorkspaceApplyFeedback(failing, TriggerSource::workspaceAutomation, false),
            WorkspaceApplyFeedbackSurface::none());
  EXPECT_EQ(kind(), Kind::hidden);
}

TEST_F(FeedbackPresenterTest, ASummaryYieldsToAToastOfAnotherRun) {
  auto p = run();
  panel->finish(*p, report({placed()}), TriggerSource::menuBar);
  ASSERT_EQ(kind(), Kind::restored);
  presenter->routeWorkspaceApplyFeedback(report({failed()}), TriggerSource::keyboard, false);
  EXPECT_EQ(kind(), Kind::hidden);
  EXPECT_TRUE(toast());
}

TEST_F(FeedbackPresenterTest, TheToastGoesToTheDisplayTheReportNames) {
  // Placed directly to the right of the first display, which ends at x = 1440, so a toast whose
  // middle is at 1440 or beyond is on the second one.
  const std::uint32_t second = desktop.addDisplay(platform::Size{1920, 1080}, platform::Point{1440, 0});
  loop.runUntilIdle();
  const auto uuid = displayUUIDString(second);
  ASSERT_TRUE(uuid);
  const auto screens = OverlayPlatform::screens();
  ASSERT_EQ(screens.size(), 2u);
  auto id = [](const std::optional<platform::Screen>& s) { return s ? ScreenGeometry::displayID(*s) : std::nullopt; };
  // A known UUID selects its own display. One that matches no display, or none at all, falls back
  // to the first screen.
  EXPECT_EQ(id(WorkspaceApplyFeedbackPresenter::screen(uuid)), std::optional<std::uint32_t>(second));
  EXPECT_EQ(id(WorkspaceApplyFeedbackPresenter::screen(std::string("00000000-0000-0000-0000-000000000000"))),
            ScreenGeometry::displayID(screens.front()));
  EXPECT_EQ(id(WorkspaceApplyFeedbackPresenter::screen(std::nullopt)), ScreenGeometry::displayID(screens.front()));
  // A failed slot on the second display: the toast shows there.
  Slot onSecond = failed();
  onSecond.targetDisplayUUID = uuid;
  presenter->routeWorkspaceApplyFeedback(report({onSecond}), TriggerSource::keyboard, false);
  ASSERT_TRUE(toast());
  const platform::Rect frame = RuntimeToastPresenter::shared().window()->window().frame();
  EXPECT_GE(frame.midX(), 1440);
}

// A result that replaces a restore's progress cross-fades with it: on the first frame of the switch the
// capsule is drawn whole and centred in the window, springing towards the result's size about its
// middle; the result, once alone, is centred too.
TEST_F(ProgressPanelTest, AResultCrossFadesWithTheProgressCentredAndWhole) {
  const UUID slot = UUID::random();
  auto p = std::make_shared<WorkspaceApplyProgress>("Desk", true);
  // The terminal is in the waiting set, so the step text names it as opening, which gives the wide
  // capsule that the shorter result is later compared with.
  p->begin({{slot, {"com.example.terminal", "Terminal"}}}, {"com.example.terminal"});
  panel->begin(p);
  advance(1);
  ASSERT_EQ(p->capsuleStepText(), "Opening Terminal…");
  ui::Window& window = panel->panel()->window();
  const DrawnExtent progress = drawnExtent(window.render(1));
  const int width = static_cast<int>(window.frame().width());
  // Blank columns at both edges show that the capsule is drawn whole and not cut by the window.
  ASSERT_GT(progress.left, 0);
  ASSERT_LT(progress.right, width - 1);
  // The extents are pixel columns counted from 0, so a centred drawing has left + right = width -
  // 1. In a window 400 wide, a capsule over columns 50 to 349 gives 399. The tolerance of 2 allows
  // for rounding.
  EXPECT_NEAR(progress.left + progress.right, width - 1, 2) << "the progress capsule is not centred";

  // The application's window opens, it is placed, and the run ends with a failure in the same frame.
  p->updateWaiting({});
  p->markPlacing("com.example.terminal");
  loop.runUntilIdle();
  p->slotDidFinish(slot);
  p->finish();
  const auto failing = report({failed()});
  panel->finish(*p, failing, TriggerSource::menuBar);
  ASSERT_TRUE(panel->presentResult(failure, failing));
  loop.runUntilIdle();
  // One frame at 60 per second, so the next render catches the switch just after it starts.
  advance(1.0 / 60);
  const DrawnExtent switching = drawnExtent(window.render(1));
  EXPECT_EQ(static_cast<int>(window.frame().width()), width) << "the window shrank before the content settled";
  // The capsule springs towards the result's size about its middle: centred, inside where it was.
  EXPECT_NEAR(switching.left + switching.right, width - 1, 2) << "the switching capsule is not centred";
  EXPECT_GE(switching.left, progress.left - 1);
  EXPECT_LE(switching.right, progress.right + 1) << "drawn past where the capsule was: cut at the window's edge";

  advance(1);
  const DrawnExtent result = drawnExtent(window.render(1));
  // Read again because the window may take the result's size once the content has settled; the old
  // width would give the wrong centre.
  const int settledWidth = static_cast<int>(window.frame().width());
  EXPECT_LT(result.right - result.left, progress.right - progress.left) << "the result is as wide as the progress";
  EXPECT_NEAR(result.left + result.right, settledWidth - 1, 2) << "the result is not centred";
}

}  // namespace
}  // namespace quillmere
