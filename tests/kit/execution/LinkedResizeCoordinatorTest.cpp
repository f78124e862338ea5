// Linked resizing through Accessibility on the simulated desktop: who is found as a neighbour, the order
// in which leader and neighbours are written, limits that stop a link, drag links and the undo.
#include <gtest/gtest.h>

#include "LinkedResizeFixture.h"
#include "kit/vocabulary/PresetLayout.h"

namespace quillmere::testing {
namespace {

// Drives the coordinator against simulated windows and compares the frames, writes and log lines
// that result. A search with findLinking yields the neighbours per edge, and apply takes that
// result to move leader and neighbours together; applyLive does both in one call. A drag goes
// through beginDragLink, then extendDragLink or followDragLink, and ends in settleDragLink. The
// changes these report have the form that restore takes for the undo. Frames changed behind the
// window cache need WindowUtil::invalidateCache before the next search, and the recorder is
// cleared just before a step whose writes or calls are counted.
TEST(LinkedResizeToleranceTest, ScalesWithTheSafeAreaWithinLimits) {
  // The tolerance is 1.5 percent of the height here, which is also the shorter side: 900 gives
  // 13.5. For 300 that would be 4.5, raised to the floor of 8; for 1800 it would be 27, cut to the
  // ceiling of 24.
  EXPECT_DOUBLE_EQ(LinkedResizeCoordinator::adjacencyTolerance(Rect{0, 0, 1440, 900}), 13.5);
  EXPECT_DOUBLE_EQ(LinkedResizeCoordinator::adjacencyTolerance(Rect{0, 0, 400, 300}), 8.0);
  EXPECT_DOUBLE_EQ(LinkedResizeCoordinator::adjacencyTolerance(Rect{0, 0, 2000, 1800}), 24.0);
}

TEST_F(LinkedResizeTest, NeighboursAreFoundWithinTheEdgeTolerance) {
  // The safe area 1440 x 812 gives a tolerance of 12.18 points.
  auto ids = open({{0, 24, 720, 812}, {732, 24, 708, 812}, {0, 0, 10, 10}});
  // The leader's right edge is at 720 and the neighbour's left edge at 732, a gap of 12 that just
  // fits into 12.18. The small third window touches neither edge and must stay out.
  auto found = coordinator.findLinking(ids[0], {Edge::maxX}, screen(), frameOf(ids[0]), 0);
  ASSERT_EQ(found.edges.size(), 1u);
  ASSERT_EQ(found.edges.at(Edge::maxX).size(), 1u);
  EXPECT_EQ(found.edges.at(Edge::maxX)[0].id, ids[1]);
  // A reported minimum of zero is a known value. It differs from an empty minSize, which means
  // that the window did not tell its minimum.
  EXPECT_EQ(found.edges.at(Edge::maxX)[0].minSize, (Size{0, 0}));
  EXPECT_EQ(found.windowIDs(), (std::vector<std::uint32_t>{ids[1]}));

  userMoves(ids[1], Rect{733, 24, 707, 812});  // 13 points away: too far
  EXPECT_TRUE(coordinator.findLinking(ids[0], {Edge::maxX}, screen(), frameOf(ids[0]), 0).empty());
  // No edges: nothing is looked up.
  recorder.clear();
  EXPECT_TRUE(coordinator.findLinking(ids[0], {}, screen(), frameOf(ids[0]), 0).empty());
  // The recorder was cleared above, so a count of zero shows that an empty edge set returns before
  // a single Accessibility call.
  EXPECT_EQ(recorder.calls, 0);
}

// Each window gets one property that rules it out, and ids[0] stays ordinary as the control, so a
// failing line points at a single condition.
TEST_F(LinkedResizeTest, OnlyStandardMovableResizableWindowsAreLinkable) {
  auto ids = open({{0, 24, 300, 300}, {300, 24, 300, 300}, {600, 24, 300, 300}, {900, 24, 300, 300},
                   {0, 400, 300, 300}});
  sim::WindowSpec dialog = spec("Dialog", {300, 400, 300, 300});
  dialog.subrole = "AXDialog";
  const std::uint32_t sheet = firstWindow(launch("com.example.dialogs", {dialog}));
  desktop.minimizeWindow(ids[1]);
  desktop.setFullScreen(ids[2], true);
  // The loop runs on for a second so that whatever the minimise and full-screen changes schedule
  // has taken effect before the checks.
  loop.advance(platform::seconds(1));
  sim::WindowRules fixedSize;
  fixedSize.sizeSettable = false;
  desktop.setWindowRules(ids[3], fixedSize);
  sim::WindowRules fixedPosition;
  fixedPosition.positionSettable = false;
  desktop.setWindowRules(ids[4], fixedPosition);
  // The rules and states were changed directly on the desktop after open had dropped the cache, so
  // it is dropped again to keep old facts out of the checks.
  WindowUtil::invalidateCache();

  EXPECT_TRUE(coordinator.linkableWindow(ids[0]));
  EXPECT_FALSE(coordinator.linkableWindow(ids[1])) << "minimised";
  EXPECT_FALSE(coordinator.linkableWindow(ids[2])) << "full screen";
  EXPECT_FALSE(coordinator.linkableWindow(ids[3])) << "size not settable";
  EXPECT_FALSE(coordinator.linkableWindow(ids[4])) << "position not settable";
  EXPECT_FALSE(coordinator.linkableWindow(sheet)) << "not a standard window";
  EXPECT_FALSE(coordinator.linkableWindow(4242)) << "closed";
  {
    // The same window passed a few lines above, so the backend alone makes the difference. The
    // scope ends before the next search, which needs Accessibility again.
    ScopedWindowControlBackend systemEvents{WindowControlBackend::systemEvents};
    EXPECT_FALSE(coordinator.linkableWindow(ids[0]));
  }

  // A neighbour that may not be moved is left out of the linking.
  auto pair = open({{0, 24, 720, 812}, {720, 24, 720, 812}});
  // The two frames touch exactly at 720, so distance cannot be what keeps this pair from linking.
  desktop.setWindowRules(pair[1], fixedSize);
  EXPECT_TRUE(coordinator.findLinking(pair[0], {Edge::maxX}, screen(), frameOf(pair[0]), 0).empty());
}

// The window list is made by hand, which allows entries such as a zero-width window. Windows 2, 4
// and 6 share one frame, so level and owner decide between them and not geometry.
TEST_F(LinkedResizeTest, CandidatesExcludeOtherDisplaysOwnWindowsAndOtherLevels) {
  const std::uint32_t second = desktop.addDisplay(Size{1000, 800});
  (void)second;
  // The screen is the first display, 1440 points wide. Window 3 starts on it at 1400, but its
  // centre is at 1400 + 150 = 1550, so a window belongs to the display that holds its centre.
  const Coordinator::Screen s = screen();
  std::vector<WindowInfo> list{
      WindowInfo(1, 1001, {0, 24, 720, 812}, 0, "A", {}, {}, 1, true),      // the leader
      WindowInfo(2, 1002, {720, 24, 720, 812}, 0, "B", {}, {}, 1, true),    // kept
      WindowInfo(3, 1003, {1400, 24, 300, 812}, 0, "C", {}, {}, 1, true),   // centre on the other display
      WindowInfo(4, 1004, {720, 24, 720, 812}, 3, "D", {}, {}, 1, true),    // a panel
      WindowInfo(5, 1005, {720, 24, 0, 812}, 0, "E", {}, {}, 1, true),      // empty
      WindowInfo(6, sim::Desktop::kOwnPid, {720, 24, 720, 812}, 0, "Q", {}, {}, 1, true),  // the program's own
  };
  auto candidates = coordinator.linkCandidates(list, 1, s);
  ASSERT_EQ(candidates.size(), 1u);
  EXPECT_EQ(candidates[0].id, 2u);
  // Candidates come from the list alone and carry no minimum size yet; in the result of
  // findLinking it is filled in when the window reports one.
  EXPECT_FALSE(candidates[0].minSize);
}

// Two entries with one number leave it open which window is meant, so the lookup answers none
// instead of picking the first.
TEST_F(LinkedResizeTest, WindowInfoOfADuplicatedNumberIsNone) {
  LinkedResizeEnvironment env;
  env.publicWindowReader = [](const std::optional<std::vector<std::uint32_t>>&) {
    return std::vector<WindowInfo>{WindowInfo(7, 1001, {0, 0, 10, 10}, 0, "A", {}, {}, 1, true),
                                   WindowInfo(7, 1001, {0, 0, 10, 10}, 0, "A", {}, {}, 1, true)};
  };
  Coordinator c(env, [] { return true; });
  EXPECT_FALSE(c.windowInfo(7));
  // The number is unique now, so duplication no longer explains an empty answer.
  env.publicWindowReader = [](const std::optional<std::vector<std::uint32_t>>&) {
    return std::vector<WindowInfo>{WindowInfo(7, 1001, {0, 0, 10, 10}, 0, "A", {}, {}, 1, false)};
  };
  EXPECT_FALSE(Coordinator(env, {}).windowInfo(7));  // not on screen
}

// ---- Linked apply ------------------------------------------------------------------------------------------

TEST_F(LinkedResizeTest, AGrowingLeaderWaitsForItsNeighboursAShrinkingOneGoesFirst) {
  auto ids = open({{0, 24, 720, 812}, {720, 24, 720, 812}});
  auto linking = coordinator.findLinking(ids[0], {Edge::maxX}, screen(), frameOf(ids[0]), 0);
  recorder.clear();
  // The empty fifth argument gives no separate current frame for the leader. The true after it
  // asks for the target to be kept exactly: it is reached in full or there is no outcome.
  auto grow = run(coordinator.apply(window(ids[0]), linking, frameOf(ids[0]), Rect{0, 24, 960, 812}, std::nullopt,
                                    true, screen(), 0));
  ASSERT_TRUE(grow && *grow);
  // The leader grows from 720 to 960, so the neighbour has to give up that strip first. Writing
  // the leader first would cover 240 points of the neighbour for a moment.
  EXPECT_EQ(writtenWindows(), (std::vector<std::uint32_t>{ids[1], ids[0]}));
  EXPECT_EQ(frameOf(ids[0]), (Rect{0, 24, 960, 812}));
  // The outer edge of the neighbour stays at 1440, so its width becomes 1440 - 960 = 480.
  EXPECT_EQ(frameOf(ids[1]), (Rect{960, 24, 480, 812}));
  EXPECT_EQ((*grow)->plannedLeaderFrame, (Rect{0, 24, 960, 812}));
  EXPECT_EQ((*grow)->leaderFrame, (Rect{0, 24, 960, 812}));
  ASSERT_EQ((*grow)->linkedChanges.size(), 1u);
  // Both frames are kept: the undo compares the window with the later one and puts back the
  // earlier one.
  EXPECT_EQ((*grow)->linkedChanges[0], (LinkedFrameChange{ids[1], {720, 24, 720, 812}, {960, 24, 480, 812}}));
  EXPECT_EQ((*grow)->writeResult, WindowWriteResult::success);
  EXPECT_TRUE(logged("[LinkedResize] leader (0, 24, 720, 812) -> (0, 24, 960, 812), linked [" +
                     std::to_string(ids[1]) + "]"));

  WindowUtil::invalidateCache();  // as the window-change observer does after the writes
  linking = coordinator.findLinking(ids[0], {Edge::maxX}, screen(), frameOf(ids[0]), 0);
  recorder.clear();
  auto shrink = run(coordinator.apply(window(ids[0]), linking, frameOf(ids[0]), Rect{0, 24, 500, 812}, std::nullopt,
                                      true, screen(), 0));
  ASSERT_TRUE(shrink && *shrink);
  // Now the leader gives up space, from 960 to 500, so it goes first and the neighbour then grows
  // to 1440 - 500 = 940.
  EXPECT_EQ(writtenWindows(), (std::vector<std::uint32_t>{ids[0], ids[1]}));
  EXPECT_EQ(frameOf(ids[1]), (Rect{500, 24, 940, 812}));
}

TEST_F(LinkedResizeTest, ALeaderAlreadyThereIsNotWrittenOnlyTheNeighboursMove) {
  auto ids = open({{0, 24, 720, 812}, {730, 24, 710, 812}});
  auto linking = coordinator.findLinking(ids[0], {Edge::maxX}, screen(), frameOf(ids[0]), 0);
  recorder.clear();
  // The target is one point wider than the frame the leader is said to have, which is close enough
  // to leave it alone.
  auto outcome = run(coordinator.apply(window(ids[0]), linking, Rect{0, 24, 720, 812}, Rect{0, 24, 721, 812},
                                       Rect{0, 24, 720, 812}, true, screen(), 0));
  ASSERT_TRUE(outcome && *outcome);
  EXPECT_EQ(writtenWindows(), (std::vector<std::uint32_t>{ids[1]}));
  // The neighbour is put on the leader's target edge and not shifted by the leader's change. A
  // shift by one point would give 731 and keep the gap; aligning gives 721 and a width of 1440 -
  // 721 = 719.
  EXPECT_EQ(frameOf(ids[1]), (Rect{721, 24, 719, 812}));
}

TEST_F(LinkedResizeTest, ANeighbourAtItsMinimumStopsAKeptTargetAndClampsADragEnd) {
  sim::WindowRules atMinimum;
  atMinimum.minimumSize = {500, 200};
  auto ids = open({{0, 24, 940, 812}, {940, 24, 500, 812}});
  desktop.setWindowRules(ids[1], atMinimum);
  // The search comes after the rules are set, because the minimum that apply works with is part of
  // the linking.
  auto linking = coordinator.findLinking(ids[0], {Edge::maxX}, screen(), frameOf(ids[0]), 0);
  ASSERT_FALSE(linking.empty());
  // An action that wants the leader wider: the neighbours cannot follow, the caller applies it alone.
  auto kept = run(coordinator.apply(window(ids[0]), linking, frameOf(ids[0]), Rect{0, 24, 1100, 812}, std::nullopt,
                                    true, screen(), 0));
  ASSERT_TRUE(kept);
  // The outer optional says that the task finished, the inner one that there is no linked result.
  // A width of 1100 would leave the neighbour 340 points, below its 500, and neither window may be
  // touched in that case.
  EXPECT_FALSE(*kept);
  EXPECT_EQ(frameOf(ids[0]), (Rect{0, 24, 940, 812}));

  // The end of a drag that took the leader past the neighbour's minimum: written back to the clamped frame.
  userMoves(ids[0], Rect{0, 24, 1100, 812});
  // The third argument is the frame before the drag, the fifth the one the user left the leader
  // at. With false the target may give way, so the border stops at 1440 - 500 = 940 and the leader
  // is pulled back from 1100.
  auto settled = run(coordinator.apply(window(ids[0]), linking, Rect{0, 24, 940, 812}, Rect{0, 24, 1100, 812},
                                       Rect{0, 24, 1100, 812}, false, screen(), 0));
  ASSERT_TRUE(settled && *settled);
  EXPECT_EQ(frameOf(ids[0]), (Rect{0, 24, 940, 812}));
  EXPECT_EQ(frameOf(ids[1]), (Rect{940, 24, 500, 812}));
  EXPECT_TRUE((*settled)->linkedChanges.empty());  // the neighbour never moved
}

// When the minimum is unknown, the first pass plans as if there were none. The size the neighbour
// really takes then serves as its minimum for a second pass.
TEST_F(LinkedResizeTest, ANeighbourThatRefusesToShrinkTeachesTheSecondPass) {
  // The neighbour cannot be narrower than 600, but says nothing about it.
  recorder.readFault = [](const AXElement&, std::string_view name) -> std::optional<AXError> {
    // Both attribute names must fail, or the minimum would still be known during planning and the
    // first pass would already respect it.
    if (name == "AXMinimumSize" || name == "AXMinSize") return AXError::attributeUnsupported;
    return std::nullopt;
  };
  sim::WindowRules stubborn;
  stubborn.minimumSize = {600, 100};
  auto ids = open({{0, 24, 720, 812}, {720, 24, 720, 812}});
  desktop.setWindowRules(ids[1], stubborn);
  auto linking = coordinator.findLinking(ids[0], {Edge::maxX}, screen(), frameOf(ids[0]), 0);
  ASSERT_FALSE(linking.empty());
  // Guards the premise of the test: the minimum is unknown, not zero.
  EXPECT_FALSE(linking.edges.at(Edge::maxX)[0].minSize);
  auto outcome = run(coordinator.apply(window(ids[0]), linking, frameOf(ids[0]), Rect{0, 24, 1000, 812},
                                       Rect{0, 24, 1000, 812}, false, screen(), 0));
  ASSERT_TRUE(outcome && *outcome);
  // The first pass asks for 1440 - 1000 = 440 points, but the window stays at 600. The second pass
  // therefore puts the border at 1440 - 600 = 840 and fits both windows to it.
  EXPECT_EQ(frameOf(ids[1]), (Rect{840, 24, 600, 812}));
  EXPECT_EQ(frameOf(ids[0]), (Rect{0, 24, 840, 812}));
  EXPECT_EQ((*outcome)->leaderFrame, (Rect{0, 24, 840, 812}));
  // Here the planned frame keeps the requested width of 1000, while leaderFrame tells where the
  // window ended up. A caller that needs the real position must read the latter.
  EXPECT_EQ((*outcome)->plannedLeaderFrame, (Rect{0, 24, 1000, 812}));
  ASSERT_EQ((*outcome)->linkedChanges.size(), 1u);
  EXPECT_EQ((*outcome)->linkedChanges[0].frameAfter, (Rect{840, 24, 600, 812}));
}

// An empty linking is a normal answer and not a failure: the task completes, and the missing inner
// value tells the caller that nothing was linked.
TEST_F(LinkedResizeTest, NoNeighbourInThePlanAnswersNone) {
  auto ids = open({{0, 24, 720, 812}});
  auto outcome = run(coordinator.apply(window(ids[0]), {}, frameOf(ids[0]), Rect{0, 24, 800, 812}, std::nullopt, true,
                                       screen(), 0));
  ASSERT_TRUE(outcome);
  EXPECT_FALSE(*outcome);
}

// ---- Drag links ---------------------------------------------------------------------------------------------

TEST_F(LinkedResizeTest, ADragLinksTheMovedEdgeAndPicksUpLaterOnes) {
  // Leader bottom-right; neighbours to its left and above.
  auto ids = open({{720, 430, 720, 406}, {0, 430, 720, 406}, {720, 24, 720, 406}});
  const Rect start = frameOf(ids[0]);
  // Grabbing a corner permits two edges, but an edge is searched only once it has really moved.
  const EdgeSet grabbed{Edge::minX, Edge::minY};  // the top-left corner
  // First only sideways.
  auto link = coordinator.beginDragLink(ids[0], start, Rect{700, 430, 740, 406}, grabbed, screen(), 0);
  ASSERT_TRUE(link);
  EXPECT_EQ(link->searchedEdges, (EdgeSet{Edge::minX}));
  EXPECT_EQ(link->linking.windowIDs(), (std::vector<std::uint32_t>{ids[1]}));
  EXPECT_TRUE(logged("[LinkedResize] drag: leader " + std::to_string(ids[0]) + " links [" + std::to_string(ids[1]) + "]"));
  // Then the top border too: minY is searched once.
  coordinator.extendDragLink(*link, Rect{700, 400, 740, 436});
  EXPECT_EQ(link->searchedEdges, (EdgeSet{Edge::minX, Edge::minY}));
  EXPECT_TRUE(link->linking.windows.count(ids[2]));
  EXPECT_TRUE(logged("[LinkedResize] drag: leader " + std::to_string(ids[0]) + " also links [" +
                     std::to_string(ids[2]) + "]"));
  recorder.clear();
  coordinator.extendDragLink(*link, Rect{690, 390, 750, 446});
  // Both grabbed edges have been searched, so further drag steps cost no Accessibility calls for
  // discovery.
  EXPECT_EQ(recorder.calls, 0);

  // A plain move of the whole window is no resize.
  EXPECT_FALSE(coordinator.beginDragLink(ids[0], start, start.offsetBy(-30, 0), grabbed, screen(), 0));
}

TEST_F(LinkedResizeTest, LiveFollowSizesAShrinkingNeighbourFirstAndKeepsAStillOrigin) {
  auto ids = open({{0, 24, 720, 812}, {720, 24, 720, 812}});
  // The link is made while the desktop still shows the leader at its start frame; the new frame is
  // passed in as an argument.
  auto link = coordinator.beginDragLink(ids[0], frameOf(ids[0]), Rect{0, 24, 760, 812}, {Edge::maxX}, screen(), 0);
  ASSERT_TRUE(link);
  recorder.clear();
  userMoves(ids[0], Rect{0, 24, 760, 812});
  coordinator.followDragLink(*link, Rect{0, 24, 760, 812});
  // The size goes first so that the window fits before it moves: 720 + 680 ends at 1400. Moving it
  // at its old width would reach 760 + 720 = 1480, past the display's right edge at 1440. The size
  // is written once more after the move.
  EXPECT_EQ(writesTo(ids[1]), (std::vector<std::string>{"AXSize", "AXPosition", "AXSize"}));
  EXPECT_EQ(frameOf(ids[1]), (Rect{760, 24, 680, 812}));
  // The link remembers the last frame written to the neighbour, and the next step compares with it
  // to leave out tiny changes.
  EXPECT_EQ(link->liveFrames.at(ids[1]), (Rect{760, 24, 680, 812}));
  // Within a point of the last written frame: nothing is written.
  recorder.clear();
  // The border would move by half a point only, from 760 to 760.5.
  coordinator.followDragLink(*link, Rect{0, 24, 760.5, 812});
  EXPECT_TRUE(writesTo(ids[1]).empty());
  EXPECT_TRUE(writesTo(ids[0]).empty());  // never the leader

  // A neighbour below whose origin stays: only its size is written.
  auto stacked = open({{0, 24, 1440, 400}, {0, 424, 1440, 412}});
  auto down = coordinator.beginDragLink(stacked[1], frameOf(stacked[1]), Rect{0, 424, 1440, 382}, {Edge::maxY},
                                        screen(), 0);
  EXPECT_FALSE(down);  // nothing below the lower window
  // The upper window's bottom goes from 424 to 374, so the lower one gains 50 points at its top.
  auto up = coordinator.beginDragLink(stacked[0], frameOf(stacked[0]), Rect{0, 24, 1440, 350}, {Edge::maxY}, screen(), 0);
  ASSERT_TRUE(up);
  recorder.clear();
  coordinator.followDragLink(*up, Rect{0, 24, 1440, 350});
  // The origin moves from 424 to 374 here, so a position is written. The neighbour grows, so no
  // size write has to come before the move.
  EXPECT_EQ(writesTo(stacked[1]), (std::vector<std::string>{"AXPosition", "AXSize"}));
  auto left = open({{0, 24, 700, 812}, {700, 24, 740, 812}});
  auto fromRight = coordinator.beginDragLink(left[1], frameOf(left[1]), Rect{650, 24, 790, 812}, {Edge::minX},
                                             screen(), 0);
  ASSERT_TRUE(fromRight);
  recorder.clear();
  coordinator.followDragLink(*fromRight, Rect{650, 24, 790, 812});
  // The leader's left edge moves from 700 to 650. The neighbour on the left keeps its origin at 0
  // and just gets narrower, so the position write is left out.
  EXPECT_EQ(writesTo(left[0]), (std::vector<std::string>{"AXSize"}));
  EXPECT_EQ(frameOf(left[0]), (Rect{0, 24, 650, 812}));
}

TEST_F(LinkedResizeTest, SettlingRecordsTheResizeOnlyWhenNeighboursMoved) {
  auto ids = open({{0, 24, 720, 812}, {720, 24, 720, 812}});
  const Rect start = frameOf(ids[0]);
  auto link = coordinator.beginDragLink(ids[0], start, Rect{0, 24, 800, 812}, {Edge::maxX}, screen(), 0);
  ASSERT_TRUE(link);
  userMoves(ids[0], Rect{0, 24, 800, 812});
  // No followDragLink ran before this, so settling has to bring the neighbour along by itself:
  // 1440 - 800 = 640 points remain for it.
  auto outcome = coordinator.settleDragLink(*link, Rect{0, 24, 800, 812}, history);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(frameOf(ids[1]), (Rect{800, 24, 640, 812}));
  auto record = history.lastLayoutRecord(ids[0]);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->frame, (Rect{0, 24, 800, 812}));
  // The record spans the whole drag, from the frame at its start to the one at release, so a
  // single undo step covers it.
  EXPECT_EQ(record->frameBefore, start);
  ASSERT_EQ(record->linkedChanges.size(), 1u);
  EXPECT_EQ(record->linkedChanges[0].windowID, ids[1]);

  // Released where it started: nobody moved, nothing recorded.
  WindowHistory fresh;
  // The frame is the one the leader already has; the call matters because it drops the cache, so
  // the next search sees the neighbour at 800 where settling put it.
  userMoves(ids[0], Rect{0, 24, 800, 812});
  auto again = coordinator.beginDragLink(ids[0], frameOf(ids[0]), Rect{0, 24, 820, 812}, {Edge::maxX}, screen(), 0);
  ASSERT_TRUE(again);
  // The link was begun with a width of 820, but the release frame equals the start frame. What
  // counts is the final frame and not how far the drag went in between.
  coordinator.settleDragLink(*again, frameOf(ids[0]), fresh);
  EXPECT_FALSE(fresh.lastLayoutRecord(ids[0]));
}

// ---- The gesture path -------------------------------------------------------------------------------------

// A gesture applied the leader live from `start` to where it is now: the neighbours along the edges that
// moved follow once, and the history gets one undoable step dated at the gesture's start.
TEST_F(LinkedResizeTest, ALiveGestureLinksTheEdgesThatMovedAndFoldsItsHistory) {
  // The third window has the leader's own start frame, so its right edge is also at 720. It shares
  // that edge from the same side and must not be taken for a neighbour.
  auto ids = open({{0, 24, 720, 812}, {720, 24, 720, 812}, {0, 24, 720, 812}});
  const Rect start = frameOf(ids[0]);
  // The start time is taken before the live write, since it decides how the history entry is dated
  // and folded.
  const platform::WallTime startedAt = loop.now();
  userMoves(ids[0], Rect{0, 24, 480, 812});  // the live write of the gesture
  auto outcome = run(coordinator.applyLive(window(ids[0]), start, frameOf(ids[0]), screen(), history, startedAt));
  ASSERT_TRUE(outcome && *outcome);
  EXPECT_EQ(frameOf(ids[1]), (Rect{480, 24, 960, 812}));
  EXPECT_EQ(frameOf(ids[2]), (Rect{0, 24, 720, 812}));  // behind the leader, not beside it
  ASSERT_EQ((*outcome)->linkedChanges.size(), 1u);
  EXPECT_EQ((*outcome)->linkedChanges[0].windowID, ids[1]);
  auto record = history.lastLayoutRecord(ids[0]);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->frame, (Rect{0, 24, 480, 812}));
  EXPECT_EQ(record->frameBefore, start);
  ASSERT_EQ(record->linkedChanges.size(), 1u);
  // The gesture must leave exactly one entry, or a single undo would bring back just a part of it.
  EXPECT_EQ(history.history(ids[0]).size(), 1u);

  // Without a start time the leader's newest record takes the frame and the changes.
  WindowHistory noStart;
  // Puts one record into the history beforehand, for the window that leads next, so that there is
  // a newest record to update.
  noStart.record(Action(LayoutAction(PlacementSpec(PresetLayout::leftHalf))), ids[1], frameOf(ids[1]), std::nullopt,
                 kSafe, {});
  const Rect before = frameOf(ids[1]);
  userMoves(ids[1], Rect{600, 24, 840, 812});
  // The roles are swapped: the right window leads and its left edge goes from 480 to 600, so the
  // left window widens from 480 to 600.
  auto again = run(coordinator.applyLive(window(ids[1]), before, frameOf(ids[1]), screen(), noStart, std::nullopt));
  ASSERT_TRUE(again && *again);
  EXPECT_EQ(frameOf(ids[0]), (Rect{0, 24, 600, 812}));
  // Still one entry: the existing record was updated, and no second one was added for the gesture.
  ASSERT_EQ(noStart.history(ids[1]).size(), 1u);
  EXPECT_EQ(noStart.lastLayoutRecord(ids[1])->frame, (Rect{600, 24, 840, 812}));
  EXPECT_EQ(noStart.lastLayoutRecord(ids[1])->linkedChanges.size(), 1u);
}

TEST_F(LinkedResizeTest, ALiveGestureLinksNothingWithoutAMovedEdgeOrAnAccessibilityLeader) {
  auto ids = open({{0, 24, 720, 812}, {720, 24, 720, 812}});
  const Rect start = frameOf(ids[0]);
  userMoves(ids[0], Rect{0, 24, 721, 812});  // within the 2-point tolerance: nothing moved
  auto still = run(coordinator.applyLive(window(ids[0]), start, frameOf(ids[0]), screen(), history, loop.now()));
  ASSERT_TRUE(still);
  EXPECT_FALSE(*still);

  // Live apply does not exist with System Events: such a leader is never linked from this path.
  userMoves(ids[0], Rect{0, 24, 480, 812});
  // A window made from process and number alone stands for a leader without Accessibility access.
  // The leader did move by 240 points this time, so a missing edge is not the reason for the empty
  // result.
  WindowRef helperWindow = Window::make(desktop.window(ids[0])->pid, ids[0]);
  auto helper = run(coordinator.applyLive(helperWindow, start, frameOf(ids[0]), screen(), history, loop.now()));
  ASSERT_TRUE(helper);
  EXPECT_FALSE(*helper);
  // The neighbour stays and the history is untouched, so an unlinked gesture leaves nothing for
  // the undo.
  EXPECT_EQ(frameOf(ids[1]), (Rect{720, 24, 720, 812}));
  EXPECT_FALSE(history.lastLayoutRecord(ids[0]));
}

// ---- Undo ---------------------------------------------------------------------------------------------------

TEST_F(LinkedResizeTest, UndoRestoresNeighboursStillInPlaceAndSkipsTheOthers) {
  // The windows lie on the same frame, so the offsets given below are the sole difference in what
  // restore compares.
  auto ids = open({{960, 24, 480, 812}, {960, 24, 480, 812}, {960, 24, 480, 812}});
  const Rect before{720, 24, 720, 812};
  const Rect after{960, 24, 480, 812};
  userMoves(ids[1], Rect{962, 24, 478, 812});  // exactly 2 points off: still in place
  userMoves(ids[2], Rect{963, 24, 477, 812});  // 3 points off: the user moved it
  // A change is undone only if the window is still within 2 points of its later frame. Otherwise
  // the undo would overwrite what the user did since.
  std::vector<LinkedFrameChange> changes{{ids[0], before, after}, {ids[1], before, after}, {ids[2], before, after},
                                         {999, before, after}};  // a closed window
  auto result = coordinator.restore(changes);
  EXPECT_EQ(result.restored, (std::vector<std::uint32_t>{ids[0], ids[1]}));
  // Moved and closed windows are reported alike, in the order of the changes, and one such window
  // does not stop the others from being restored.
  EXPECT_EQ(result.skipped, (std::vector<std::uint32_t>{ids[2], 999}));
  EXPECT_EQ(frameOf(ids[0]), before);
  EXPECT_EQ(frameOf(ids[1]), before);
  EXPECT_EQ(frameOf(ids[2]), (Rect{963, 24, 477, 812}));
  EXPECT_TRUE(logged("[LinkedResize] undo skipped windows moved or closed since: [" + std::to_string(ids[2]) +
                     ", 999]"));

  // The count is taken before and after the empty call: one entry from the restore above, and none
  // added when there is nothing to undo.
  EXPECT_EQ(loggedCount("undo skipped"), 1);
  auto empty = run(coordinator.restoreLinkedChanges({}));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->restored.empty() && empty->skipped.empty() && empty->remaining.empty());
  EXPECT_EQ(empty->result, WindowWriteResult::success);
  EXPECT_EQ(loggedCount("undo skipped"), 1);
}

}  // namespace
}  // namespace quillmere::testing
