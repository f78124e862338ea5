// Linked resizing with the System Events backend: every read and write is a helper request, the leader is
// written first, and cancellation stops the work between two requests.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "LinkedResizeFixture.h"
#include "platform/runloop/Promise.h"

namespace quillmere::testing {
namespace {

// Runs the coordinator with the System Events backend in force, its requests answered by the fake
// helper, which reads and changes the simulated desktop and notes what it was asked. The usual
// path is a search with resolveLinking, whose linking goes into apply, while restoreLinkedChanges
// takes recorded changes back. Tasks run with one shared handle, so a hook in the fake helper can
// cancel the task from inside a request and fix the exact point where it must stop.
class LinkedResizeHelperPathTest : public LinkedResizeTest {
 protected:
  LinkedResizeHelperPathTest() { installFakeHelper(); }

  // Runs a task to its end with a handle the helper's hooks may cancel.
  template <typename T>
  std::optional<T> runCancellable(platform::Task<T> task) {
    return runTask(loop, std::move(task), platform::seconds(10), &handle);
  }

  WindowRef helperWindow(std::uint32_t id) { return Window::make(desktop.window(id)->pid, id); }

  Coordinator::Linking linkingFor(std::uint32_t leader, Rect target) {
    // Both vertical edges are offered, together with the present frame and the target, and the
    // coordinator finds out which of them moves. In these tests the right edge does.
    auto found = runCancellable(
        coordinator.resolveLinking(leader, {Edge::maxX, Edge::minX}, frameOf(leader), target, screen(), 0));
    // EXPECT is used because the fatal ASSERT macros need a function that returns void.
    EXPECT_TRUE(found);
    EXPECT_EQ(found->result, WindowWriteResult::success);
    return found->linking;
  }

  // As a member it keeps the backend selected for the whole body of a test, including the searches
  // made by the helpers above.
  ScopedWindowControlBackend systemEvents{WindowControlBackend::systemEvents};
  platform::TaskHandle handle;
};

TEST_F(LinkedResizeHelperPathTest, TheLeaderIsWrittenFirstAndEveryFrameIsVerified) {
  auto ids = open({{0, 24, 720, 812}, {720, 24, 720, 812}});
  Coordinator::Linking linking = linkingFor(ids[0], Rect{0, 24, 960, 812});
  ASSERT_EQ(linking.windowIDs(), (std::vector<std::uint32_t>{ids[1]}));
  EXPECT_TRUE(linking.windows.at(ids[1])->isSystemEventsBacked());
  EXPECT_FALSE(linking.edges.at(Edge::maxX)[0].minSize);  // the helper knows no minimum size

  auto outcome = runCancellable(coordinator.apply(helperWindow(ids[0]), linking, frameOf(ids[0]),
                                                  Rect{0, 24, 960, 812}, std::nullopt, true, screen(), 0));
  ASSERT_TRUE(outcome && *outcome);
  // The leader grows, and still it goes first, the reverse of the Accessibility order. One write
  // per window also shows that no second pass ran when the frames landed as planned.
  EXPECT_EQ(helper.writes, (std::vector<std::uint32_t>{ids[0], ids[1]}));
  EXPECT_EQ((*outcome)->writeResult, WindowWriteResult::success);
  // The helper answers a write with the frame the window really has, and the outcome reports that
  // frame.
  EXPECT_EQ((*outcome)->leaderFrame, (Rect{0, 24, 960, 812}));
  ASSERT_EQ((*outcome)->linkedChanges.size(), 1u);
  EXPECT_EQ((*outcome)->linkedChanges[0].frameAfter, (Rect{960, 24, 480, 812}));
  EXPECT_EQ(frameOf(ids[1]), (Rect{960, 24, 480, 812}));
}

TEST_F(LinkedResizeHelperPathTest, ASecondPassCorrectsAndALeaderThatDoesNotLandFails) {
  auto ids = open({{0, 24, 720, 812}, {720, 24, 720, 812}});
  Coordinator::Linking linking = linkingFor(ids[0], Rect{0, 24, 960, 812});
  // The rule is set after the search. The helper's facts carry no minimum in either case, so apply
  // can learn it only from the frame that comes back.
  sim::WindowRules stubborn;
  stubborn.positionSettable = true;
  stubborn.minimumSize = {600, 100};
  desktop.setWindowRules(ids[1], stubborn);
  // The false allows the border to give way. The first pass asks the neighbour for 480 points and
  // gets 600 back, so the second one uses 1440 - 600 = 840.
  auto outcome = runCancellable(coordinator.apply(helperWindow(ids[0]), linking, frameOf(ids[0]),
                                                  Rect{0, 24, 960, 812}, Rect{0, 24, 720, 812}, false, screen(), 0));
  ASSERT_TRUE(outcome && *outcome);
  // The second pass learned the minimum and moved the border back; everything landed.
  EXPECT_EQ((*outcome)->writeResult, WindowWriteResult::success);
  EXPECT_EQ((*outcome)->plannedLeaderFrame, (Rect{0, 24, 840, 812}));
  EXPECT_EQ(frameOf(ids[0]), (Rect{0, 24, 840, 812}));
  EXPECT_EQ(frameOf(ids[1]), (Rect{840, 24, 600, 812}));

  // A leader that ignores every write: the neighbour moved, but the leader never reached its frame.
  sim::WindowRules frozen;
  // With refuseWrites set, the fake helper notes the write but answers with the unchanged frame.
  // The request itself succeeds, so the failure shows only by comparing frames.
  frozen.refuseWrites = -25200;
  desktop.setWindowRules(ids[0], frozen);
  // The minimum is lifted again so that the neighbour can follow to 1440 - 1000 = 440 and the
  // leader is the one window that does not land.
  desktop.setWindowRules(ids[1], sim::WindowRules{});
  WindowUtil::invalidateCache();
  linking = linkingFor(ids[0], Rect{0, 24, 1000, 812});
  auto failed = runCancellable(coordinator.apply(helperWindow(ids[0]), linking, frameOf(ids[0]),
                                                 Rect{0, 24, 1000, 812}, std::nullopt, false, screen(), 0));
  ASSERT_TRUE(failed && *failed);
  // A failed leader still yields an outcome and not an empty one: the neighbour has moved, and its
  // change must be reported so that it can be undone.
  EXPECT_EQ((*failed)->writeResult, WindowWriteResult::failed);
  EXPECT_EQ((*failed)->leaderFrame, (Rect{0, 24, 840, 812}));
  ASSERT_EQ((*failed)->linkedChanges.size(), 1u);
  EXPECT_EQ((*failed)->linkedChanges[0].frameAfter, (Rect{1000, 24, 440, 812}));
}

TEST_F(LinkedResizeHelperPathTest, CancellingBetweenTwoNeighbourWritesStopsThere) {
  auto ids = open({{0, 24, 720, 812}, {720, 24, 720, 406}, {720, 430, 720, 406}});
  Coordinator::Linking linking = linkingFor(ids[0], Rect{0, 24, 900, 812});
  ASSERT_EQ(linking.windows.size(), 2u);
  // The hook runs after the fake has applied the frame, so the first neighbour is already moved
  // when the cancellation arrives.
  helper.onWrite = [&](std::uint32_t id) {
    if (id == ids[1]) handle.cancel();
  };
  auto outcome = runCancellable(coordinator.apply(helperWindow(ids[0]), linking, frameOf(ids[0]),
                                                  Rect{0, 24, 900, 812}, std::nullopt, true, screen(), 0));
  ASSERT_TRUE(outcome && *outcome);
  EXPECT_EQ((*outcome)->writeResult, WindowWriteResult::superseded);
  EXPECT_EQ(helper.writes, (std::vector<std::uint32_t>{ids[0], ids[1]}));
  // The finished write is kept and reported, not rolled back; the second neighbour gets no request
  // and keeps its frame.
  ASSERT_EQ((*outcome)->linkedChanges.size(), 1u);
  EXPECT_EQ((*outcome)->linkedChanges[0].windowID, ids[1]);
  EXPECT_EQ(frameOf(ids[2]), (Rect{720, 430, 720, 406}));
}

TEST_F(LinkedResizeHelperPathTest, DiscoveryStopsOnCancellationAndPassesHelperFailuresOn) {
  auto ids = open({{0, 24, 720, 812}, {720, 24, 720, 406}, {720, 430, 720, 406}});
  // Cancels during the first facts request, with a second neighbour still to be asked about.
  helper.onFacts = [&](std::uint32_t) { handle.cancel(); };
  auto cancelled = runCancellable(
      coordinator.resolveLinking(ids[0], {Edge::maxX}, frameOf(ids[0]), Rect{0, 24, 900, 812}, screen(), 0));
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(cancelled->result, WindowWriteResult::superseded);
  // A search that was cut short gives no partial linking, as apply would then move some neighbours
  // and leave others behind.
  EXPECT_TRUE(cancelled->linking.empty());
  EXPECT_TRUE(cancelled->linking.windows.empty());

  helper.onFacts = nullptr;
  helper.factsFailure = WindowWriteResult::automationNotPermitted;
  auto refused = runCancellable(
      coordinator.resolveLinking(ids[0], {Edge::maxX}, frameOf(ids[0]), Rect{0, 24, 900, 812}, screen(), 0));
  ASSERT_TRUE(refused);
  // The helper's reason reaches the caller unchanged. It also shows that the earlier cancellation
  // does not carry over into a new run.
  EXPECT_EQ(refused->result, WindowWriteResult::automationNotPermitted);
  EXPECT_TRUE(refused->linking.empty());

  // Not authorised any more (the feature went away): superseded before any helper call.
  helper.factsFailure.reset();
  helper.queried.clear();
  // The failure and the list of queries are reset first, so the result can come only from the
  // authorisation and the empty list only from this run.
  coordinator.authorization = [] { return false; };
  auto unauthorised = runCancellable(
      coordinator.resolveLinking(ids[0], {Edge::maxX}, frameOf(ids[0]), Rect{0, 24, 900, 812}, screen(), 0));
  ASSERT_TRUE(unauthorised);
  EXPECT_EQ(unauthorised->result, WindowWriteResult::superseded);
  EXPECT_TRUE(helper.queried.empty());
}

// Once cancelled, the undo keeps what it has restored and hands back the rest as changes that can
// be tried again.
TEST_F(LinkedResizeHelperPathTest, UndoStopsAtACancellationAndKeepsWhatIsLeft) {
  auto ids = open({{960, 24, 480, 300}, {960, 324, 480, 300}, {960, 624, 480, 212}});
  const Rect before0{720, 24, 720, 300}, before1{720, 324, 720, 300}, before2{720, 624, 720, 212};
  std::vector<LinkedFrameChange> changes{{ids[0], before0, frameOf(ids[0])},
                                         {ids[1], before1, frameOf(ids[1])},
                                         {ids[2], before2, frameOf(ids[2])}};
  // The cancellation comes while the facts of the second window are read, that is, before its
  // frame is written.
  helper.onFacts = [&](std::uint32_t id) {
    if (id == ids[1]) handle.cancel();
  };
  auto result = runCancellable(coordinator.restoreLinkedChanges(changes));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->result, WindowWriteResult::superseded);
  EXPECT_EQ(result->restored, (std::vector<std::uint32_t>{ids[0]}));
  // The window whose read was interrupted counts as skipped, just like the one never reached, and
  // both are in remaining too.
  EXPECT_EQ(result->skipped, (std::vector<std::uint32_t>{ids[1], ids[2]}));
  ASSERT_EQ(result->remaining.size(), 2u);
  EXPECT_EQ(result->remaining[0].windowID, ids[1]);
  EXPECT_EQ(result->remaining[1].windowID, ids[2]);
  EXPECT_EQ(frameOf(ids[0]), before0);
  EXPECT_EQ(frameOf(ids[1]), (Rect{960, 324, 480, 300}));
}

TEST_F(LinkedResizeHelperPathTest, UndoHandlesEveryChangeOfAWindowAtOnceAndSkipsMovedOnes) {
  auto ids = open({{960, 24, 480, 812}, {960, 24, 480, 812}});
  const Rect before{720, 24, 720, 812}, after{960, 24, 480, 812};
  userMoves(ids[1], Rect{900, 24, 540, 812});  // the user moved it since
  // The first two changes belong to one window and form a chain, newest first: its left edge went
  // from 600 to 720 and then to 960, so the later frame of the second is the earlier frame of the
  // first.
  std::vector<LinkedFrameChange> changes{{ids[0], before, after}, {ids[0], Rect{600, 24, 840, 812}, before},
                                         {ids[1], before, after}};
  auto result = runCancellable(coordinator.restoreLinkedChanges(changes));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->result, WindowWriteResult::success);
  EXPECT_EQ(result->restored.front(), ids[0]);
  // The second window is at 900 and not at 960, so it was moved since and its frame must survive
  // the undo.
  EXPECT_EQ(result->skipped.back(), ids[1]);
  // Unlike after a cancellation, a window skipped because it moved is not kept for another try.
  EXPECT_TRUE(result->remaining.empty());
  EXPECT_EQ(frameOf(ids[1]), (Rect{900, 24, 540, 812}));
}

}  // namespace
}  // namespace quillmere::testing
