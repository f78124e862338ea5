// The drag tracker's press machine: press, drag clock, detection, following at the display's rate, and
// the settle at the release, on both backends.
#include "kit/execution/LinkedDragResizeTracker.h"

#include <gtest/gtest.h>

#include <set>

#include "LinkedResizeFixture.h"

namespace quillmere::testing {
namespace {

using Tracker = LinkedDragResizeTracker;

// The live window list, with windows that can be made to vanish and a count of frame reads.
class CountingHost final : public DragResizeHost {
 public:
  // The list is passed on unfiltered and uncounted, so a hidden window is still listed here while
  // its frame is missing from frames().
  std::vector<WindowInfo> windows() override { return live.windows(); }
  std::map<std::uint32_t, Rect> frames(std::span<const std::uint32_t> ids) override {
    ++frameReads;
    auto out = live.frames(ids);
    for (auto id : hidden) out.erase(id);
    return out;
  }
  LiveDragResizeHost live;
  std::set<std::uint32_t> hidden;
  // Stays at 0 as long as the tracker has not asked for frames, which is how the tests show that a
  // press was dropped early.
  int frameReads{0};
};

class LinkedDragResizeTrackerTest : public LinkedResizeTest {
 protected:
  // The coordinator, history and loop are handed over as plain pointers. They come from the base
  // fixture, whose members are destroyed after this class's own, so they outlast the tracker
  // reference held here. isActive reads the flag at the time of the call, so a test can change it
  // after construction.
  LinkedDragResizeTrackerTest() {
    Tracker::Dependencies d;
    d.host = host;
    d.coordinator = &coordinator;
    d.history = &history;
    d.isActive = [this] { return active; };
    d.loop = &loop;
    tracker = Tracker::make(d);
  }

  template <typename P>
  bool in() const {
    // The phase is a variant with one type per state, so the state is checked by asking which
    // alternative it holds.
    return std::holds_alternative<P>(tracker->phase());
  }
  // The simulated user's drag of a window edge: the application resizes the window as the pointer moves.
  void userDrag(Point pointer, std::uint32_t window, Rect frame) {
    // The window changes before the tracker hears of the pointer, so a step caused by this event
    // already finds the new frame.
    userMoves(window, frame);
    tracker->mouseDragged(pointer);
  }
  // One interval of the throttle's starting rate, 1/60 s, which is enough to let a waiting step
  // run.
  void step() { loop.advance(platform::seconds(1.0 / 60)); }

  std::shared_ptr<CountingHost> host = std::make_shared<CountingHost>();
  bool active{true};
  std::shared_ptr<Tracker> tracker;
};

TEST_F(LinkedDragResizeTrackerTest, ADraggedSharedBorderIsFollowedLiveAndSettledAtRelease) {
  auto ids = open({{0, 24, 720, 812}, {720, 24, 720, 812}});
  tracker->mouseDown({720, 400});
  EXPECT_TRUE(in<Tracker::Pressed>());
  loop.runUntilIdle();  // the first step runs without delay
  ASSERT_TRUE(in<Tracker::Detecting>());
  // The press lies on x 720, the right edge of one window and the left edge of the other, so both
  // could be the one being dragged.
  EXPECT_EQ(std::get<Tracker::Detecting>(tracker->phase()).candidates.size(), 2u);

  userDrag({740, 400}, ids[0], Rect{0, 24, 740, 812});
  step();  // the next step waits for the interval after the first
  ASSERT_TRUE(in<Tracker::Following>());
  EXPECT_EQ(tracker->followedEdges(), (EdgeSet{Edge::maxX}));
  EXPECT_EQ(tracker->followedWindowIDs(), (std::set<std::uint32_t>{ids[0], ids[1]}));
  // Only the neighbour's left edge follows: 740 + 700 is still 1440.
  EXPECT_EQ(frameOf(ids[1]), (Rect{740, 24, 700, 812}));

  // Following at the display's rate: a movement waits for the interval, then the neighbour follows.
  userDrag({800, 400}, ids[0], Rect{0, 24, 800, 812});
  // The loop runs what is due without letting time pass, so the neighbour has to stay at 740 until
  // step() moves the clock.
  loop.runUntilIdle();
  EXPECT_EQ(frameOf(ids[1]), (Rect{740, 24, 700, 812}));
  step();
  EXPECT_EQ(frameOf(ids[1]), (Rect{800, 24, 640, 812}));

  // The window moves on without a drag event, so the last 10 points can reach the neighbour only
  // through the settle at the release.
  userMoves(ids[0], Rect{0, 24, 810, 812});
  tracker->mouseUp({810, 400});
  // The phase is reset within mouseUp, while the settling write still waits for the loop to run.
  EXPECT_TRUE(in<Tracker::Idle>());
  EXPECT_TRUE(tracker->followedWindowIDs().empty());
  loop.runUntilIdle();
  EXPECT_EQ(frameOf(ids[1]), (Rect{810, 24, 630, 812}));
  auto record = history.lastLayoutRecord(ids[0]);
  ASSERT_TRUE(record);
  // The record spans the whole drag: its frame before is the 720 from the press and not the 800 of
  // the last live step, so one undo takes back everything.
  EXPECT_EQ(record->frameBefore, (Rect{0, 24, 720, 812}));
  EXPECT_EQ(record->frame, (Rect{0, 24, 810, 812}));
  ASSERT_EQ(record->linkedChanges.size(), 1u);
  EXPECT_EQ(record->linkedChanges[0], (LinkedFrameChange{ids[1], {720, 24, 720, 812}, {810, 24, 630, 812}}));
}

TEST_F(LinkedDragResizeTrackerTest, APressWhileInactiveIsIgnored) {
  auto ids = open({{0, 24, 720, 812}, {720, 24, 720, 812}});
  active = false;
  tracker->mouseDown({720, 400});
  EXPECT_TRUE(in<Tracker::Idle>());
  userDrag({760, 400}, ids[0], Rect{0, 24, 760, 812});
  tracker->mouseUp({760, 400});
  loop.advance(platform::seconds(1));
  EXPECT_EQ(frameOf(ids[1]), (Rect{720, 24, 720, 812}));
  // The second that passed gave any queued step time to run, so a count of 0 shows that the press
  // started none.
  EXPECT_EQ(host->frameReads, 0);
  EXPECT_FALSE(history.lastLayoutRecord(ids[0]));
}

TEST_F(LinkedDragResizeTrackerTest, TheDragClockStartsPastEightPoints) {
  open({{0, 24, 720, 812}, {720, 24, 720, 812}});
  tracker->mouseDown({720, 400});
  loop.runUntilIdle();
  tracker->mouseDragged({728, 400});  // exactly 8
  EXPECT_FALSE(tracker->dragStart());
  tracker->mouseDragged({728.1, 400});
  EXPECT_TRUE(tracker->dragStart());
}

TEST_F(LinkedDragResizeTrackerTest, ABorderThatMovesTooLateIsNoLinkedDrag) {
  auto ids = open({{0, 24, 720, 812}, {720, 24, 720, 812}});
  tracker->mouseDown({720, 400});
  loop.runUntilIdle();
  // The pointer is 20 points from the press, which starts the drag clock, but no window edge has
  // moved yet.
  tracker->mouseDragged({740, 400});
  loop.runUntilIdle();
  EXPECT_TRUE(in<Tracker::Detecting>());
  loop.advance(platform::seconds(1.6));
  userDrag({745, 400}, ids[0], Rect{0, 24, 745, 812});
  loop.advance(platform::seconds(0.1));
  EXPECT_TRUE(in<Tracker::Stopped>());
  // Releasing from Stopped settles nothing, although the border did move by 25 points in the end.
  tracker->mouseUp({745, 400});
  loop.runUntilIdle();
  EXPECT_EQ(frameOf(ids[1]), (Rect{720, 24, 720, 812}));
  EXPECT_FALSE(history.lastLayoutRecord(ids[0]));
}

TEST_F(LinkedDragResizeTrackerTest, ATitleBarMoveStopsAndMovesNobodyElse) {
  auto ids = open({{0, 24, 720, 812}, {720, 24, 720, 812}});
  tracker->mouseDown({300, 30});  // within 12 of the top edge
  loop.runUntilIdle();
  ASSERT_TRUE(in<Tracker::Detecting>());
  // Left and right edge both move by 40 and the width stays 720, which makes this a move and not a
  // resize, even though the press was near enough to an edge to be examined.
  userDrag({340, 30}, ids[0], Rect{40, 24, 720, 812});
  step();
  EXPECT_TRUE(in<Tracker::Stopped>());
  tracker->mouseUp({340, 30});
  loop.runUntilIdle();
  EXPECT_EQ(frameOf(ids[1]), (Rect{720, 24, 720, 812}));
}

TEST_F(LinkedDragResizeTrackerTest, APressAwayFromEveryBorderStopsAtTheFirstStep) {
  auto ids = open({{0, 24, 720, 812}, {720, 24, 720, 812}});
  tracker->mouseDown({300, 400});
  loop.runUntilIdle();
  EXPECT_TRUE(in<Tracker::Stopped>());
  userDrag({400, 400}, ids[0], Rect{0, 24, 800, 812});
  loop.advance(platform::seconds(0.5));
  // The nearest edge was 300 points away, so the tracker gave up before reading a frame and the
  // later resize did not wake it.
  EXPECT_EQ(host->frameReads, 0);
}

TEST_F(LinkedDragResizeTrackerTest, AQuickDragReleasedBeforeAnyStepSawItIsSettledOnce) {
  auto ids = open({{0, 24, 720, 812}, {720, 24, 720, 812}});
  tracker->mouseDown({720, 400});
  loop.runUntilIdle();
  userMoves(ids[0], Rect{0, 24, 780, 812});
  tracker->mouseUp({780, 400});  // still detecting: the drag clock never started, but it moved 60 points
  loop.runUntilIdle();
  // The release compares the frames once more before giving up on a drag still being detected, so
  // the neighbour gets its 1440 - 780 = 660 in a single write.
  EXPECT_EQ(frameOf(ids[1]), (Rect{780, 24, 660, 812}));
  auto record = history.lastLayoutRecord(ids[0]);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->linkedChanges.size(), 1u);
}

TEST_F(LinkedDragResizeTrackerTest, TheThrottleFollowsTheFrameRateOfTheLinkedDisplay) {
  desktop.setRefreshRate(display, 120);
  auto ids = open({{0, 24, 720, 812}, {720, 24, 720, 812}});
  // Before any windows are linked the throttle does not know the display's rate and uses 60 steps
  // a second.
  EXPECT_DOUBLE_EQ(tracker->throttle().interval, 1.0 / 60);
  tracker->mouseDown({720, 400});
  loop.runUntilIdle();
  userDrag({740, 400}, ids[0], Rect{0, 24, 740, 812});
  step();  // the next step waits for the interval after the first
  ASSERT_TRUE(in<Tracker::Following>());
  EXPECT_DOUBLE_EQ(tracker->throttle().interval, 1.0 / 120);
  // One step per frame however fast the events come.
  userDrag({760, 400}, ids[0], Rect{0, 24, 760, 812});
  userDrag({770, 400}, ids[0], Rect{0, 24, 770, 812});
  EXPECT_TRUE(tracker->throttle().isQueued);
  loop.advance(platform::seconds(1.0 / 120));
  // Two drag events shared one queued step. It reads the frame when it runs, so the neighbour goes
  // straight to 770 and never to 760.
  EXPECT_EQ(frameOf(ids[1]), (Rect{770, 24, 670, 812}));
  tracker->mouseUp({770, 400});
  loop.runUntilIdle();
  // It stays for later presses.
  tracker->mouseDown({770, 400});
  EXPECT_DOUBLE_EQ(tracker->throttle().interval, 1.0 / 120);
  // The loop has not run since the press, so this is the throttle's state before the first step.
  EXPECT_EQ(tracker->throttle(), (Tracker::LiveFollowThrottle{1.0 / 120, std::nullopt, true, false, false}));
}

TEST_F(LinkedDragResizeTrackerTest, ReleaseSettlesWithTheLeadersOwnFrameWhenTheListLostIt) {
  auto ids = open({{0, 24, 720, 812}, {720, 24, 720, 812}});
  tracker->mouseDown({720, 400});
  loop.runUntilIdle();
  userDrag({760, 400}, ids[0], Rect{0, 24, 760, 812});
  step();
  ASSERT_TRUE(in<Tracker::Following>());
  // The leader now drops out of the frames the host returns but still exists on the desktop, where
  // its frame can be read directly.
  host->hidden.insert(ids[0]);
  userMoves(ids[0], Rect{0, 24, 790, 812});
  tracker->mouseUp({790, 400});
  loop.runUntilIdle();
  EXPECT_EQ(frameOf(ids[1]), (Rect{790, 24, 650, 812}));
}

TEST_F(LinkedDragResizeTrackerTest, StopSettlesAFollowedDragAndOnlyResetsOtherwise) {
  auto ids = open({{0, 24, 720, 812}, {720, 24, 720, 812}});
  tracker->mouseDown({720, 400});
  loop.runUntilIdle();
  const auto session = tracker->session();
  // Stopping while still detecting has no linked change to finish: the session number goes up by
  // one and no record appears even after the loop has run.
  tracker->stop();
  EXPECT_TRUE(in<Tracker::Idle>());
  EXPECT_EQ(tracker->session(), session + 1);
  loop.runUntilIdle();
  EXPECT_FALSE(history.lastLayoutRecord(ids[0]));

  tracker->mouseDown({720, 400});
  loop.runUntilIdle();
  userDrag({760, 400}, ids[0], Rect{0, 24, 760, 812});
  step();
  ASSERT_TRUE(in<Tracker::Following>());
  userMoves(ids[0], Rect{0, 24, 780, 812});
  // During following, stop does the work of a release: it picks up the 780 that no drag event
  // reported and records the drag.
  tracker->stop();
  loop.runUntilIdle();
  EXPECT_EQ(frameOf(ids[1]), (Rect{780, 24, 660, 812}));
  EXPECT_TRUE(history.lastLayoutRecord(ids[0]));
}

// With System Events nothing follows live: the whole linked resize runs after the release.
class LinkedDragResizeTrackerHelperTest : public LinkedDragResizeTrackerTest {
 protected:
  LinkedDragResizeTrackerHelperTest() { installFakeHelper(); }
  // This member is set before the constructor body runs but after the base class has made the
  // tracker, so the tracker has to look up the backend during a drag and not when it is created.
  ScopedWindowControlBackend systemEvents{WindowControlBackend::systemEvents};
};

TEST_F(LinkedDragResizeTrackerHelperTest, TheFinalResizeRunsAfterTheRelease) {
  auto ids = open({{0, 24, 720, 812}, {720, 24, 720, 812}});
  tracker->mouseDown({720, 400});
  loop.runUntilIdle();
  userDrag({760, 400}, ids[0], Rect{0, 24, 760, 812});
  step();
  // The linked border has been recognised, but the neighbour is left alone until the release.
  EXPECT_TRUE(in<Tracker::Unlinked>());
  EXPECT_EQ(frameOf(ids[1]), (Rect{720, 24, 720, 812}));
  userMoves(ids[0], Rect{0, 24, 790, 812});
  tracker->mouseUp({790, 400});
  loop.runUntilIdle();
  EXPECT_EQ(frameOf(ids[1]), (Rect{790, 24, 650, 812}));
  auto record = history.lastLayoutRecord(ids[0]);
  ASSERT_TRUE(record);
  // The frame from the press is kept through the drag, so undo works as it does for a drag
  // followed live.
  EXPECT_EQ(record->frameBefore, (Rect{0, 24, 720, 812}));
  EXPECT_EQ(record->linkedChanges.size(), 1u);
}

TEST_F(LinkedDragResizeTrackerHelperTest, ANewPressCancelsAWaitingFinalResize) {
  auto ids = open({{0, 24, 720, 812}, {720, 24, 720, 812}});
  // The delay keeps the final resize waiting inside the helper, so there is still a task to cancel
  // when the next press comes.
  helper.delay = platform::seconds(5);
  tracker->mouseDown({720, 400});
  loop.runUntilIdle();
  userDrag({760, 400}, ids[0], Rect{0, 24, 760, 812});
  step();
  tracker->mouseUp({760, 400});
  loop.runUntilIdle();
  ASSERT_TRUE(tracker->hasFinalResizeTask());
  // This press is far from every border and links nothing, yet it cancels the waiting resize,
  // because cancelling does not depend on where the press lands.
  tracker->mouseDown({300, 400});
  EXPECT_FALSE(tracker->hasFinalResizeTask());
  // Six seconds outlast the delay of five, so a resize that had survived the press would have
  // written by now.
  loop.advance(platform::seconds(6));
  EXPECT_EQ(helper.interruptedWaits, 1);
  EXPECT_TRUE(helper.writes.empty());
  EXPECT_EQ(frameOf(ids[1]), (Rect{720, 24, 720, 812}));
}

}  // namespace
}  // namespace quillmere::testing
