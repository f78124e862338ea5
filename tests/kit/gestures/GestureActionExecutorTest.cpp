// The gesture action executor with a recording apply handler and preview: the commit road and its one
// usage record, a cancelled gesture's "cancelled" record and empty dispatch list, the preview identity
// rule, live apply that follows the selection and collapses to the newest write, and rapid fire.
#include <gtest/gtest.h>

#include "GestureTestFixture.h"

#include "kit/execution/ScreenSafeFrame.h"
#include "kit/gestures/GestureActionExecutor.h"
#include "kit/vocabulary/PresetLayout.h"
#include "platform/runloop/Task.h"

namespace quillmere {
namespace {

using platform::Rect;

// Runs GestureActionExecutor with its surroundings replaced by recorders, and checks what it
// dispatches, links, presents and records. A gesture goes through sessionStarted, preview calls,
// and then commit or endSession. Applies and links are tasks on the simulated loop, so the logs
// are read after the loop has run. The fixture's settings, window frame and linked-resize flag are
// read through callbacks, which lets a test change them in the middle of a gesture.
struct RecordingPreview final : PreviewControlling {
  int opens{0};
  int closes{0};
  void open(const platform::Screen&, const WindowRef&, const Action&, std::optional<Rect>) override { ++opens; }
  void close() override { ++closes; }
  void setAction(std::optional<Action>, std::optional<PreviewPlan>, bool) override {}
};

struct HandlerLog {
  std::vector<ActionExecutionRequest> requests;
};

// The request is a by-value parameter and so lives in the coroutine's own frame, even if the body
// runs after the caller has returned. The log is a plain pointer and must outlive the task.
platform::Task<ActionResult> recordRequest(HandlerLog* log, ActionExecutionRequest request) {
  log->requests.push_back(std::move(request));
  co_return ActionResult::of(ActionResult::Outcome::success);
}

struct LinkerLog {
  std::vector<std::pair<Rect, platform::WallTime>> calls;  // start frame, start time
  // What the next link reports; empty means there was nothing to link.
  std::optional<LinkedResizeCoordinator::Outcome> answer;
};

platform::Task<std::optional<LinkedResizeCoordinator::Outcome>> answerLink(LinkerLog* log, Rect start, platform::WallTime at) {
  log->calls.emplace_back(start, at);
  co_return log->answer;
}

class GestureActionExecutorTest : public SimDesktopTest {
 protected:
  GestureActionExecutorTest() {
    ProductAnalytics::Dependencies a;
    a.sendEvent = [this](const AnalyticsEvent& e) {
      // Other events are dropped, so the size of records is the number of usage records for
      // actions.
      if (e.name.rawValue() == "action_executed") records.push_back(e);
    };
    a.isEnabled = [] { return true; };
    a.configurations = [] { return std::vector<AnalyticsConfiguration>{}; };
    analytics = std::make_unique<ProductAnalytics>(a);

    GestureActionExecutor::Dependencies d;
    d.previewController = preview;
    d.executionSettingsProvider = [this] { return settings; };
    d.actionApplyHandler = [this](ActionExecutionRequest r) { return recordRequest(&log, std::move(r)); };
    d.isFullscreenProvider = [](const Window&) { return false; };
    d.screenProvider = [this](const WindowRef&) { return screen; };
    d.windowFrameProvider = [this](const Window&) { return windowFrame; };
    d.mouseLocationProvider = [] { return platform::Point{400, 400}; };
    d.warpCursor = [](platform::Point) {};
    d.haptic = [this] { ++haptics; };
    d.activateWindow = [](const WindowRef&) {};
    // Taken from the simulated loop, so loop.advance also moves the time by which rapid fire is
    // judged.
    d.now = [this] { return platform::toSeconds(loop.uptime()); };
    d.linkedResizeActiveProvider = [this] { return linkedResize; };
    // The lambda is not a coroutine itself: it notes the window and passes the rest to a free
    // function, so the task does not depend on the lambda's captures staying alive.
    d.liveApplyLinker = [this](WindowRef w, Rect start, platform::WallTime at) {
      linkedWindows.push_back(std::move(w));
      return answerLink(&links, start, at);
    };
    d.resultPresenter = [this](const ActionResult& r, TriggerSource) { presented.push_back(r); };
    d.productAnalytics = analytics.get();
    d.loop = &loop;
    executor = GestureActionExecutor::make(std::move(d));
  }

  static Action preset(PresetLayout p) { return Action(LayoutAction(PlacementSpec(p))); }
  // Turns the property back into a word by comparing it with each known outcome. A value outside
  // the list reads as "other", so a failed check still prints something.
  std::string outcome(std::size_t i) const {
    const auto& v = records.at(i).properties.at("outcome");
    for (const char* word : {"success", "cancelled", "no_op", "failed", "partial"}) {
      if (v == AnalyticsPropertyValue(word)) return word;
    }
    return "other";
  }

  // With these settings a preview dispatches nothing before the commit. Tests that need live apply
  // set gesturePresentation to animated.
  TriggerExecutionSettings settings{TriggerPresentation::previewFirst, TriggerPresentation::instant,
                                    TriggerPresentation::instant, false};
  std::optional<platform::Screen> screen = platform::Screen{1, Rect{0, 0, 1440, 900}, Rect{0, 25, 1440, 875}, 2.0, 60, "Main"};
  // The apply handler never moves a window, so this stays as it is until a test changes it to
  // stand for a write that landed.
  Rect windowFrame{100, 100, 700, 600};
  bool linkedResize{false};
  LinkerLog links;
  std::vector<WindowRef> linkedWindows;
  std::vector<ActionResult> presented;
  std::shared_ptr<RecordingPreview> preview = std::make_shared<RecordingPreview>();
  HandlerLog log;
  std::vector<AnalyticsEvent> records;
  std::unique_ptr<ProductAnalytics> analytics;
  int haptics{0};
  WindowRef window = Window::make(4242, 77u);
  std::shared_ptr<GestureActionExecutor> executor;
  const TriggerSource source = TriggerSource::trackpadGesture;
};

TEST_F(GestureActionExecutorTest, CommitDispatchesOnceAndRecordsOnce) {
  const Action left = preset(PresetLayout::leftHalf);
  executor->sessionStarted(window, source);
  executor->preview(left, window, source);
  EXPECT_EQ(preview->opens, 1);
  executor->commit(left, window, source);
  loop.runUntilIdle();
  ASSERT_EQ(log.requests.size(), 1u);
  EXPECT_EQ(log.requests[0].actionID, left.actionID());
  EXPECT_EQ(log.requests[0].window, window);
  EXPECT_EQ(log.requests[0].source, source);
  // The executor writes the gesture's record itself; a request that also recorded would count the
  // action twice.
  EXPECT_FALSE(log.requests[0].recordsAnalytics);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(outcome(0), "success");
  executor->endSession(true);
  loop.runUntilIdle();
  EXPECT_EQ(records.size(), 1u);  // nothing open to record
}

TEST_F(GestureActionExecutorTest, CancelledGestureDispatchesNothingAndRecordsCancelled) {
  executor->sessionStarted(window, source);
  executor->preview(preset(PresetLayout::rightHalf), window, source);
  // The argument true marks a finishing end, but without a commit it still dispatches nothing, and
  // the open record ends as cancelled.
  executor->endSession(true);
  loop.runUntilIdle();
  EXPECT_TRUE(log.requests.empty());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(outcome(0), "cancelled");
}

TEST_F(GestureActionExecutorTest, SupersedingSessionFinishesTheOpenRecordAsCancelled) {
  executor->sessionStarted(window, source);
  executor->preview(preset(PresetLayout::rightHalf), window, source);
  // The new session closes the record the first one left open. It has previewed nothing itself, so
  // there is one record and not two.
  executor->sessionStarted(window, source);
  loop.runUntilIdle();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(outcome(0), "cancelled");
}

TEST_F(GestureActionExecutorTest, RepeatedPreviewOfTheSameTargetIsFree) {
  executor->sessionStarted(window, source);
  executor->preview(preset(PresetLayout::leftHalf), window, source);
  // The same action on the same window is the same target, so it gives no second haptic and no
  // second open.
  executor->preview(preset(PresetLayout::leftHalf), window, source);
  EXPECT_EQ(haptics, 1);
  EXPECT_EQ(preview->opens, 1);
  executor->preview(preset(PresetLayout::rightHalf), window, source);
  EXPECT_EQ(haptics, 2);
  // A cleared preview closes after a short delay, so a flicker between selections does not close it.
  const int closes = preview->closes;
  executor->preview(std::nullopt, window, source);
  EXPECT_TRUE(executor->hasPendingPreviewClose());
  // Arrives while the close is pending and must call it off. The 200 ms wait then gives a close
  // that was still scheduled the time to show itself.
  executor->preview(preset(PresetLayout::leftHalf), window, source);
  loop.advance(std::chrono::milliseconds(200));
  EXPECT_EQ(preview->closes, closes);
}

TEST_F(GestureActionExecutorTest, LiveApplyFollowsTheNewestSelectionAndCommitAddsNothing) {
  settings.gesturePresentation = TriggerPresentation::animated;
  executor->sessionStarted(window, source);
  executor->preview(preset(PresetLayout::leftHalf), window, source);
  executor->preview(preset(PresetLayout::fill), window, source);
  // The loop has not run between the three previews, so none of their applies has reached the
  // handler. Each preview raises the token, giving 3, and an apply that is no longer the newest is
  // dropped.
  executor->preview(preset(PresetLayout::rightHalf), window, source);
  EXPECT_EQ(executor->resizeToken(), 3);
  loop.runUntilIdle();
  // Only the newest live apply reached the handler.
  ASSERT_EQ(log.requests.size(), 1u);
  EXPECT_EQ(log.requests[0].actionID, preset(PresetLayout::rightHalf).actionID());
  // This selection has already been applied live, so the commit sends no second request; it still
  // closes the gesture with its one record.
  executor->commit(preset(PresetLayout::rightHalf), window, source);
  loop.runUntilIdle();
  EXPECT_EQ(log.requests.size(), 1u);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(outcome(0), "success");
}

TEST_F(GestureActionExecutorTest, DiscreteCommitOnlyNeverAppliesLive) {
  settings.gesturePresentation = TriggerPresentation::animated;
  // Dependencies are handed over in make, so the extra provider needs an executor of its own. It
  // shares the fixture's log and analytics.
  GestureActionExecutor::Dependencies d;
  d.previewController = preview;
  d.executionSettingsProvider = [this] { return settings; };
  d.actionApplyHandler = [this](ActionExecutionRequest r) { return recordRequest(&log, std::move(r)); };
  // This outweighs the animated presentation set above: the preview applies nothing, and the
  // commit sends the single request.
  d.discreteCommitOnlyProvider = [] { return true; };
  d.isFullscreenProvider = [](const Window&) { return false; };
  d.screenProvider = [this](const WindowRef&) { return screen; };
  d.haptic = [] {};
  d.activateWindow = [](const WindowRef&) {};
  d.productAnalytics = analytics.get();
  d.loop = &loop;
  auto discrete = GestureActionExecutor::make(std::move(d));
  discrete->sessionStarted(window, source);
  discrete->preview(preset(PresetLayout::leftHalf), window, source);
  loop.runUntilIdle();
  EXPECT_TRUE(log.requests.empty());
  discrete->commit(preset(PresetLayout::leftHalf), window, source);
  loop.runUntilIdle();
  EXPECT_EQ(log.requests.size(), 1u);
}

TEST_F(GestureActionExecutorTest, RapidFireCountsCommitsWithinHalfASecond) {
  const Action left = preset(PresetLayout::leftHalf);
  executor->sessionStarted(window, source);
  executor->commit(left, window, source);
  loop.advance(std::chrono::milliseconds(200));
  executor->commit(left, window, source);
  loop.advance(std::chrono::milliseconds(200));
  executor->commit(left, window, source);
  // Commits at 0, 200 and 400 ms: the first starts the run at 0 and the next two raise it to 2.
  // The 600 ms gap before the fourth is longer than half a second, so the count starts again at 0.
  EXPECT_EQ(executor->rapidFireCount(), 2);
  loop.advance(std::chrono::milliseconds(600));
  executor->commit(left, window, source);
  EXPECT_EQ(executor->rapidFireCount(), 0);
  loop.runUntilIdle();
  // Rapid fire does not drop commits. The reported window frame stays away from the left half, so
  // the repeats are not taken as changing nothing.
  EXPECT_EQ(log.requests.size(), 4u);
  EXPECT_EQ(records.size(), 4u);
}

TEST_F(GestureActionExecutorTest, LayoutCommitThatWouldChangeNothingIsNotDispatched) {
  const Rect S = safeFrame(*screen);
  // The target computed by hand: the screen's safe frame with half its width.
  const Rect leftHalf{S.x(), S.y(), S.width() / 2, S.height()};
  struct Case {
    const char* name;
    Action action;
    Rect frame;
    bool dispatched;
  };
  // The limit is one point and is exclusive: an offset of 0.99 still counts as being there, while
  // 1.0 is dispatched. The nudge to the left starts at the safe frame's left edge, so clamping
  // leaves the window where it is.
  const std::vector<Case> cases{
      {"exactly there", preset(PresetLayout::leftHalf), leftHalf, false},
      {"just under a point off", preset(PresetLayout::leftHalf), leftHalf.offsetBy(0.99, -0.99), false},
      {"a point off", preset(PresetLayout::leftHalf), leftHalf.offsetBy(1.0, 0), true},
      {"elsewhere", preset(PresetLayout::leftHalf), Rect{100, 100, 700, 600}, true},
      // A nudge into the safe frame's edge is clamped back to where the window is.
      {"nudge at the edge", Action(LayoutAction(MoveAction(NudgeDirection::left))), leftHalf, false},
      {"nudge with room", Action(LayoutAction(MoveAction(NudgeDirection::right))), leftHalf, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One executor serves all the cases, so the logs are emptied for each and the counts below
    // belong to a single gesture.
    log.requests.clear();
    records.clear();
    windowFrame = c.frame;
    executor->sessionStarted(window, source);
    executor->preview(c.action, window, source);
    // Taken just before the commit, so the later check proves that the commit itself closes the
    // preview, even when nothing is dispatched, and leaves no delayed close behind.
    const int closes = preview->closes;
    executor->commit(c.action, window, source);
    loop.runUntilIdle();
    EXPECT_EQ(log.requests.size(), c.dispatched ? 1u : 0u);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(outcome(0), c.dispatched ? "success" : "no_op");
    EXPECT_GT(preview->closes, closes);
    EXPECT_FALSE(executor->hasPendingPreviewClose());
    executor->endSession(true);
    loop.runUntilIdle();
    EXPECT_EQ(records.size(), 1u);  // the no-op record closed the gesture's operation
  }
}

// After a live gesture the neighbours are linked once, from the frame the window had before its first live
// write; the gesture's one record waits for the link and reports how it ended.
TEST_F(GestureActionExecutorTest, LiveGestureEndsWithOneFinalLink) {
  settings.gesturePresentation = TriggerPresentation::animated;
  linkedResize = true;
  // Copied because the loop below overwrites windowFrame in each case.
  const Rect start = windowFrame;
  const Rect leftHalf{0, 25, 720, 875};
  // The leader ends at the left half, and one neighbour grows from 400 to 720 wide with its left
  // edge held at x = 720.
  LinkedResizeCoordinator::Outcome linked{leftHalf, leftHalf, {LinkedFrameChange{9, Rect{720, 25, 400, 875}, Rect{720, 25, 720, 875}}},
                                          WindowWriteResult::success};
  LinkedResizeCoordinator::Outcome neighbourFailed = linked;
  neighbourFailed.writeResult = WindowWriteResult::failed;
  // The write result is failed here just as in neighbourFailed, but no frame changed. That
  // difference decides the record: "partial" when something moved, "failed" when nothing did.
  LinkedResizeCoordinator::Outcome nothingMoved{start, start, {}, WindowWriteResult::failed};
  struct Case {
    const char* name;
    std::optional<LinkedResizeCoordinator::Outcome> answer;
    const char* outcome;
    bool shown;
  };
  const std::vector<Case> cases{
      {"linked", linked, "success", false},
      {"nothing to link", std::nullopt, "success", false},
      {"a neighbour failed", neighbourFailed, "partial", true},
      {"nothing moved", nothingMoved, "failed", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    links = LinkerLog{{}, c.answer};
    records.clear();
    presented.clear();
    windowFrame = start;
    executor->sessionStarted(window, source);
    executor->preview(preset(PresetLayout::rightHalf), window, source);
    windowFrame = Rect{720, 25, 720, 875};  // the live write landed; the start record keeps the frame before it
    executor->preview(preset(PresetLayout::leftHalf), window, source);
    ASSERT_TRUE(executor->liveApplyStart());
    EXPECT_EQ(executor->liveApplyStart()->frame, start);
    executor->commit(preset(PresetLayout::leftHalf), window, source);
    // The commit takes the start record at once, before the loop runs the link, so a later
    // endSession finds nothing to link again.
    EXPECT_FALSE(executor->liveApplyStart());
    loop.runUntilIdle();
    ASSERT_EQ(links.calls.size(), 1u);
    EXPECT_EQ(links.calls[0].first, start);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(outcome(0), c.outcome);
    // Successful links stay silent. The two that end badly are presented once, with the frame the
    // leader ended at.
    ASSERT_EQ(presented.size(), c.shown ? 1u : 0u);
    if (c.shown) {
      EXPECT_EQ(presented[0].updatedFrame, c.answer->leaderFrame);
    }
    executor->endSession(true);
    loop.runUntilIdle();
    EXPECT_EQ(links.calls.size(), 1u);  // the commit used up the start record
  }
}

TEST_F(GestureActionExecutorTest, FinalLinkRunsOnAFinishingEndOnlyAndNeverWithoutLinkedResize) {
  settings.gesturePresentation = TriggerPresentation::animated;
  linkedResize = true;
  executor->sessionStarted(window, source);
  executor->preview(preset(PresetLayout::rightHalf), window, source);
  // An end that is not finishing discards the start record, so the live apply made before it is
  // never followed by a link.
  executor->endSession(false);
  loop.runUntilIdle();
  EXPECT_TRUE(links.calls.empty());

  executor->sessionStarted(window, source);
  executor->preview(preset(PresetLayout::rightHalf), window, source);
  // No commit was made here; a finishing end is enough to link the window that was applied live.
  executor->endSession(true);
  loop.runUntilIdle();
  EXPECT_EQ(links.calls.size(), 1u);

  linkedResize = false;
  executor->sessionStarted(window, source);
  executor->preview(preset(PresetLayout::leftHalf), window, source);
  EXPECT_FALSE(executor->liveApplyStart());
  executor->commit(preset(PresetLayout::leftHalf), window, source);
  loop.runUntilIdle();
  // The log is not cleared between the three gestures, so the 1 is the second gesture's link. With
  // linked resizing off no start record was made, and the commit had nothing to link from.
  EXPECT_EQ(links.calls.size(), 1u);
}

// A live apply that reaches a second window in the same session starts the record anew: only that
// window is linked at the end, from the frame it had before its own first live write.
TEST_F(GestureActionExecutorTest, ASecondWindowAppliedLiveReplacesTheStartRecord) {
  settings.gesturePresentation = TriggerPresentation::animated;
  linkedResize = true;
  const WindowRef other = Window::make(4243, 78u);
  executor->sessionStarted(window, source);
  executor->preview(preset(PresetLayout::rightHalf), window, source);
  const Rect otherStart{300, 200, 500, 400};
  // The frame provider ignores which window it is asked about, so the second window's frame has to
  // be in place before its first preview.
  windowFrame = otherStart;
  executor->preview(preset(PresetLayout::leftHalf), other, source);
  ASSERT_TRUE(executor->liveApplyStart());
  EXPECT_EQ(executor->liveApplyStart()->window, other);
  // Both windows were previewed live, but the record holds just the newer one. One link is made,
  // from (300, 200, 500, 400) and not from the first window's frame.
  executor->endSession(true);
  loop.runUntilIdle();
  ASSERT_EQ(linkedWindows.size(), 1u);
  EXPECT_EQ(linkedWindows[0], other);
  EXPECT_EQ(links.calls[0].first, otherStart);
}

TEST(GestureActionExecutorFramesMatch, EveryEdgeMustBeWithinAPoint) {
  const Rect base{10, 20, 300, 200};
  EXPECT_TRUE(GestureActionExecutor::framesMatch(base, base));
  // Origin and size are compared one by one, each off by 0.9. The right edge is 311.8 against 310,
  // a difference of 1.8, and the frames still match.
  EXPECT_TRUE(GestureActionExecutor::framesMatch(base, Rect{10.9, 19.1, 300.9, 199.1}));
  // Each frame differs from the base in one component by exactly one point, which is already too
  // much.
  for (const Rect& other : {Rect{11, 20, 300, 200}, Rect{10, 19, 300, 200}, Rect{10, 20, 301, 200}, Rect{10, 20, 300, 199}}) {
    EXPECT_FALSE(GestureActionExecutor::framesMatch(base, other));
  }
}

}  // namespace
}  // namespace quillmere
