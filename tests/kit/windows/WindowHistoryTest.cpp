/*
 * Tests the per-window record of layout actions that undo relies on, using a small action type in
 * place of the real one. Recording adds an entry, replaces the leading one on a repeat, or removes
 * it for an undo. An apply in flight is registered with a snapshot taken beforehand, and its
 * completion either commits the final frame or rolls back to the snapshot. Entries are matched to
 * applies by timestamp, so timestamps must stay distinct even when the clock stands still or goes
 * back. Time comes from a virtual loop and moves only when a test moves it.
 */
#include "kit/windows/WindowHistory.h"

#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "platform/runloop/VirtualMainLoop.h"

namespace quillmere {
namespace {

using platform::Rect;

// A small action model: the kind and a payload that tells two actions of one kind apart.
struct TestAction {
  WindowHistoryActionKind kind{WindowHistoryActionKind::placeFixedPreset};
  int payload{0};
  friend bool operator==(const TestAction&, const TestAction&) = default;
};
struct TestModel {
  using Action = TestAction;
  using PlacementSpec = int;
  static WindowHistoryActionKind kind(const TestAction& a) { return a.kind; }
  // Only placement kinds yield a value, so resizes, display moves and undos cannot be mistaken for
  // a placement.
  static std::optional<int> placement(const TestAction& a) {
    return isPlacement(a.kind) ? std::optional<int>(a.payload) : std::nullopt;
  }
};
// Reports a model that no longer fits the concept here, instead of deep inside the history
// template.
static_assert(WindowHistoryActionModel<TestModel>);
using History = BasicWindowHistory<TestModel>;
using K = WindowHistoryActionKind;

// The same kind as rightHalf with another payload, so treating one as a repeat of the other would
// show up as a missing entry.
const TestAction leftHalf{K::placeFixedPreset, 1};
const TestAction rightHalf{K::placeFixedPreset, 2};
const TestAction undo{K::restoreUndo, 0};
const TestAction toNextDisplay{K::screen, 0};
const Rect safe{0, 25, 1440, 875};

class WindowHistoryTest : public ::testing::Test {
 protected:
  // Makes the virtual loop the platform's clock, so entries recorded without advancing it fall on
  // the same tick.
  WindowHistoryTest() { record.clock = &loop; }
  // Sets up an apply in the order a rollback depends on: the history and restore frame are copied
  // first, then the action is recorded, and only then is the apply registered.
  History::InFlightApply begin(const TestAction& action, uint32_t id, Rect target, Rect current) {
    History::InFlightApply apply;
    apply.historyBefore = history.history(id);
    apply.restoreFrameBefore = history.restoreFrame(id);
    // An existing restore frame is kept, so it goes on describing the window before its first
    // layout.
    if (!history.restoreFrame(id)) history.recordRestoreFrame(current, id);
    history.record(action, id, target, current, safe, {});
    apply.token = UUID::random();
    apply.target = target;
    apply.safeFrame = safe;
    auto entries = history.history(id);
    // Ties the apply to the entry just recorded. After an undo that removed the only entry there
    // is nothing to tie it to, and the field stays unset.
    if (!entries.empty()) apply.latestEntry = entries.front().timestamp;
    apply.updatesLatestEntry = action.kind != K::restoreUndo;
    history.beginInFlightApply(apply, id);
    return apply;
  }

  platform::VirtualMainLoop loop;
  platform::Platform record;
  platform::ScopedPlatform installed{record};
  History history;
};

TEST_F(WindowHistoryTest, AHistoryHoldsTheTwentyNewestEntries) {
  // Payloads 0 to 20 make 21 different actions, so none counts as a repeat and just payload 0
  // drops out.
  for (int i = 0; i < 21; ++i) history.record({K::placeCustom, i}, 1, Rect{double(i) * 10, 0, 100, 100}, {}, safe, {});
  auto entries = history.history(1);
  ASSERT_EQ(entries.size(), 20u);
  EXPECT_EQ(entries.front().layout->payload, 20);
  EXPECT_EQ(entries.back().layout->payload, 1) << "the oldest is gone";
  // The clock does not move during the loop, so the strict order comes from the history itself.
  for (size_t i = 1; i < entries.size(); ++i) EXPECT_GT(entries[i - 1].timestamp, entries[i].timestamp);
  EXPECT_EQ(history.lastLayoutRecord(1)->layout, entries.front().layout);
}

TEST_F(WindowHistoryTest, ARepeatReplacesTheFirstEntryAndKeepsWhereItStarted) {
  const Rect start{500, 500, 300, 300}, left{0, 25, 720, 875};
  history.record(leftHalf, 1, left, start, safe, {});
  // Within one point of the entry's frame and with the same action, this is a repeat: the frame is
  // updated but frameBefore stays at the start, not at the left half the window had just reached.
  history.record(leftHalf, 1, Rect{0.9, 25, 720, 875}, left, safe, {});
  auto entries = history.history(1);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].frameBefore, std::optional<Rect>(start));
  EXPECT_EQ(history.restoreTarget(left, 1, safe), std::optional<Rect>(start)) << "one undo goes past all repeats";

  // The comparison is with the latest frame, at 0.9, not with the first at 0. In double arithmetic
  // 1.9 - 0.9 falls just below 1, while 2.9 - 1.9 further down is exactly 1 and so makes a new
  // entry.
  history.record(leftHalf, 1, Rect{1.9, 25, 720, 875}, left, safe, {});
  EXPECT_EQ(history.history(1).size(), 1u);
  history.record(leftHalf, 1, Rect{2.9, 25, 720, 875}, left, safe, {});
  EXPECT_EQ(history.history(1).size(), 2u) << "1.0 point away is no repeat";
}

// Recording an undo takes the leading entry away instead of adding one. The restore frame
// survives, so the window can still be sent back to where it was originally.
TEST_F(WindowHistoryTest, UndoRemovesTheEntryItUndidAndKeepsTheRestoreFrame) {
  history.recordRestoreFrame({1, 2, 3, 4}, 1);
  history.record(leftHalf, 1, {0, 25, 720, 875}, std::nullopt, safe, {});
  history.record(undo, 1, {1, 2, 3, 4}, std::nullopt, safe, {});
  EXPECT_TRUE(history.history(1).empty());
  EXPECT_EQ(history.lastLayoutRecord(1), std::nullopt);
  EXPECT_EQ(history.restoreFrame(1), (std::optional<Rect>(Rect{1, 2, 3, 4})));
}

TEST_F(WindowHistoryTest, TheUndoTarget) {
  const Rect current{10, 10, 100, 100};
  EXPECT_EQ(history.restoreTarget(current, 1, safe), std::nullopt);
  // Without any entry the restore frame is the only target there is.
  history.recordRestoreFrame({5, 5, 50, 50}, 1);
  EXPECT_EQ(history.restoreTarget(current, 1, safe), (std::optional<Rect>(Rect{5, 5, 50, 50})));

  history.record(leftHalf, 2, {0, 25, 720, 875}, std::nullopt, safe, {});
  EXPECT_EQ(history.restoreTarget({0.5, 25, 720, 875}, 2, safe), std::nullopt) << "already where the entry put it";
  EXPECT_EQ(history.restoreTarget({300, 300, 100, 100}, 2, safe), (std::optional<Rect>(Rect{0, 25, 720, 875})));
  // The entry holds the normalized frame (0, 0, 0.5, 1); in a safe frame 720 wide and 437.5 high
  // that becomes 360 by 437.5.
  EXPECT_EQ(history.restoreTarget({300, 300, 100, 100}, 2, Rect{0, 25, 720, 437.5}),
            (std::optional<Rect>(Rect{0, 25, 360, 437.5})))
      << "resolved in the safe frame given";

  // The window stands where the newest entry put it, and that entry has no frameBefore, so undo
  // falls back to the entry before it.
  history.record(rightHalf, 2, {720, 25, 720, 875}, std::nullopt, safe, {});
  EXPECT_EQ(history.restoreTarget({720, 25, 720, 875}, 2, safe), (std::optional<Rect>(Rect{0, 25, 720, 875})))
      << "the previous entry";
}

TEST_F(WindowHistoryTest, OverOneHundredTwentyWindowsOnlyTheFiftyLaidOutLastKeepTheirEntries) {
  for (uint32_t id = 1; id <= 120; ++id) {
    history.recordRestoreFrame({0, 0, 100, 100}, id);
    history.record(leftHalf, id, {0, 25, 720, 875}, std::nullopt, safe, {});
  }
  // Window 3 is too old to survive the trim, which shows that an apply in flight is kept
  // independently of the window's entries.
  history.beginInFlightApply(History::InFlightApply{UUID::random(), {}, {}, {}, true, {}, {}}, 3);
  history.recordRestoreFrame({0, 0, 100, 100}, 121);
  EXPECT_EQ(history.restoreFrameCount(), 121u) << "120 held: no trim yet";

  // Now 121 are held, so the trim runs before the new frame is added. Windows 71 to 120 are the 50
  // laid out last, and with window 122 that makes 51.
  history.recordRestoreFrame({0, 0, 100, 100}, 122);
  EXPECT_EQ(history.restoreFrameCount(), 51u) << "the 50 newest layouts and the new restore frame";
  EXPECT_TRUE(history.restoreFrame(120));
  EXPECT_TRUE(history.restoreFrame(71));
  EXPECT_FALSE(history.restoreFrame(70));
  EXPECT_FALSE(history.restoreFrame(121)) << "a restore frame without a layout record goes";
  EXPECT_TRUE(history.history(70).empty());
  EXPECT_TRUE(history.inFlightApply(3)) << "applies in flight stay";
}

// Actions with a normalized frame scale with the safe frame they are resolved in; the others keep
// their absolute frame. Here 720 / 1440 gives 0.5 and 875 / 875 gives 1, while y is 25 - 25 = 0.
TEST_F(WindowHistoryTest, NormalizedFramesFollowTheKindOfAction) {
  struct Case {
    K kind;
    bool normalized;
  };
  const std::vector<Case> cases{{K::placeFixedPreset, true}, {K::placeOpenPreset, false}, {K::placeCustom, true},
                                {K::placeInline, false},     {K::resize, true},          {K::move, true},
                                {K::screen, true},           {K::windowControl, false},  {K::cycle, false}};
  uint32_t id = 10;
  for (const Case& c : cases) {
    history.record({c.kind, 0}, id, {0, 25, 720, 875}, std::nullopt, safe, {});
    auto entry = history.lastLayoutRecord(id);
    EXPECT_EQ(entry->normalizedFrameInSafeArea.has_value(), c.normalized) << static_cast<int>(c.kind);
    if (c.normalized) {
      EXPECT_EQ(*entry->normalizedFrameInSafeArea, (Rect{0, 0, 0.5, 1}));
    }
    ++id;
  }
  // A safe frame of zero width cannot be divided by, so no normalized frame is stored and the
  // recorded frame is used as it stands.
  history.record(leftHalf, 99, {0, 25, 720, 875}, std::nullopt, Rect{0, 0, 0, 500}, {});
  EXPECT_FALSE(history.lastLayoutRecord(99)->normalizedFrameInSafeArea) << "an empty safe frame";
  EXPECT_EQ(history.lastLayoutRecord(99)->resolvedFrame(safe), (Rect{0, 25, 720, 875}));
  history.record({K::placeInline, 0}, 98, {0, 25, 720, 875}, std::nullopt, safe, {});
  EXPECT_EQ(history.lastLayoutRecord(98)->resolvedFrame(Rect{0, 0, 100, 100}), (Rect{0, 25, 720, 875}));
}

// Both applies carry the timestamp of the same entry and differ in their token. The token decides
// whether the registration is removed, the timestamp whether the final frame is written to the
// entry.
TEST_F(WindowHistoryTest, AReplacedApplyStillCommitsWhileItsEntryLeads) {
  auto first = begin(leftHalf, 1, {0, 25, 720, 875}, {300, 300, 200, 200});
  auto second = first;
  second.token = UUID::random();
  history.beginInFlightApply(second, 1);
  history.completeInFlightApply(first, 1, true, Rect{0, 25, 700, 875});
  ASSERT_TRUE(history.inFlightApply(1));
  EXPECT_EQ(history.inFlightApply(1)->token, second.token) << "the newer registration stays";
  EXPECT_EQ(history.lastLayoutRecord(1)->frame, (Rect{0, 25, 700, 875})) << "the commit still ran";
  // The normalized frame is recomputed from the committed 700 points, otherwise a later undo would
  // resolve to the 720 first asked for.
  EXPECT_EQ(history.lastLayoutRecord(1)->normalizedFrameInSafeArea, (std::optional<Rect>(Rect{0, 0, 700.0 / 1440, 1})));
}

TEST_F(WindowHistoryTest, ACompletionNeverTouchesAnEntryRecordedAfterIt) {
  auto apply = begin(leftHalf, 1, {0, 25, 720, 875}, {300, 300, 200, 200});
  // Recorded without advancing the clock, so the apply's entry can be told from this one only
  // because timestamps are kept distinct.
  history.record(rightHalf, 1, {720, 25, 720, 875}, Rect{0, 25, 720, 875}, safe, {});  // the same clock tick
  history.completeInFlightApply(apply, 1, false, Rect{300, 300, 200, 200});
  auto entries = history.history(1);
  ASSERT_EQ(entries.size(), 2u) << "no rollback: a newer entry leads";
  EXPECT_EQ(entries[0].layout, std::optional<TestAction>(rightHalf));
}

// The restore frame has to go as well: begin recorded it for this apply, and leaving it would
// offer an undo for a layout that never took place.
TEST_F(WindowHistoryTest, ARollbackPutsBackTheHistoryAndRestoreFrameOfBefore) {
  auto apply = begin(leftHalf, 1, {0, 25, 720, 875}, {300, 300, 200, 200});
  ASSERT_TRUE(history.restoreFrame(1));
  history.completeInFlightApply(apply, 1, false, Rect{300, 300, 200, 200});
  EXPECT_TRUE(history.history(1).empty());
  EXPECT_FALSE(history.lastLayoutRecord(1));
  EXPECT_FALSE(history.restoreFrame(1)) << "the window had none before the apply";
  EXPECT_FALSE(history.inFlightApply(1));
}

// The undo removed its entry when it was recorded, so a commit has nothing left to do there, while
// a rollback must bring the entry back from the snapshot.
TEST_F(WindowHistoryTest, CommittingAnUndoKeepsItAndRollingItBackBringsTheEntryBack) {
  history.record(leftHalf, 1, {0, 25, 720, 875}, Rect{300, 300, 200, 200}, safe, {});
  loop.advance(platform::seconds(1));
  auto commit = begin(undo, 1, {300, 300, 200, 200}, {0, 25, 720, 875});
  history.completeInFlightApply(commit, 1, true, Rect{300, 300, 200, 200});
  EXPECT_TRUE(history.history(1).empty());

  history.record(leftHalf, 2, {0, 25, 720, 875}, Rect{300, 300, 200, 200}, safe, {});
  auto rollback = begin(undo, 2, {300, 300, 200, 200}, {0, 25, 720, 875});
  ASSERT_TRUE(history.history(2).empty());
  history.completeInFlightApply(rollback, 2, false, Rect{0, 25, 720, 875});
  ASSERT_EQ(history.history(2).size(), 1u);
  EXPECT_EQ(history.history(2)[0].layout, std::optional<TestAction>(leftHalf));
}

// No final frame is reported here. The covered entry is dropped and the newer one takes over its
// frameBefore, so undoing the right half leads to the start and not to a left half the window
// never reached.
TEST_F(WindowHistoryTest, AFailedApplyCoveredByANewerEntryIsSkippedByUndo) {
  const Rect start{300, 300, 200, 200}, left{0, 25, 720, 875}, right{720, 25, 720, 875};
  auto apply = begin(leftHalf, 1, left, start);
  history.record(rightHalf, 1, right, left, safe, {});
  history.completeInFlightApply(apply, 1, false, std::nullopt);
  auto entries = history.history(1);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].frameBefore, std::optional<Rect>(start));
}

// The display move is the newest entry, but it is no placement itself, so the search goes on to
// the left half beneath it. The answer holds only while the window stands at the newest entry's
// frame.
TEST_F(WindowHistoryTest, APlacementStaysInEffectThroughMovesToOtherDisplays) {
  const Rect left{0, 25, 720, 875}, onSecond{1440, 25, 960, 1055};
  history.record(leftHalf, 1, left, std::nullopt, safe, {});
  history.record(toNextDisplay, 1, onSecond, left, safe, {});
  EXPECT_EQ(history.placementInEffect(1, onSecond), std::optional<int>(1));
  EXPECT_EQ(history.placementInEffect(1, Rect{1500, 25, 960, 1055}), std::nullopt) << "moved since";
  // While an apply is running the window's final place is not settled, so no placement is
  // reported, although the target of the apply can be asked for.
  history.beginInFlightApply(History::InFlightApply{UUID::random(), onSecond, {}, {}, true, {}, {}}, 1);
  EXPECT_EQ(history.placementInEffect(1, onSecond), std::nullopt) << "an apply is in flight";
  EXPECT_EQ(history.inFlightTarget(1, {}), onSecond);

  history.record({K::resize, 0}, 2, left, std::nullopt, safe, {});
  EXPECT_EQ(history.placementInEffect(2, left), std::nullopt) << "a resize is no placement";
}

TEST_F(WindowHistoryTest, LinkedChangesAndLiveResizes) {
  const LinkedFrameChange neighbour{7, {720, 25, 720, 875}, {800, 25, 640, 875}};
  history.updateLatestRecord(1, {0, 0, 10, 10}, {neighbour}, safe);
  EXPECT_TRUE(history.history(1).empty()) << "nothing to update";

  history.record(leftHalf, 1, {0, 25, 720, 875}, std::nullopt, safe, {});
  history.updateLatestRecord(1, {0, 25, 800, 875}, {neighbour}, safe);
  // The linked changes are returned only for the frame stored with them; at the old width of 720
  // they no longer describe the window.
  EXPECT_EQ(history.linkedChanges(1, {0, 25, 800, 875}), std::vector<LinkedFrameChange>{neighbour});
  EXPECT_TRUE(history.linkedChanges(1, {0, 25, 720, 875}).empty());

  // Window 7 has no entry of its own, so its frame before the resize is kept as the restore frame.
  history.recordUserResize(7, {800, 25, 640, 875}, {720, 25, 720, 875}, {});
  EXPECT_EQ(history.restoreFrame(7), (std::optional<Rect>(Rect{720, 25, 720, 875})));

  // A live resize folds what was recorded since it began into one entry that inherits the action.
  history.record(leftHalf, 3, {0, 25, 720, 875}, std::nullopt, safe, {});
  loop.advance(platform::seconds(1));
  // Taken one second after the left half was recorded, so that entry lies before the live resize
  // and is left alone. The two entries that follow are folded into one, which inherits the newer
  // action, the resize with payload 5.
  const auto start = loop.now();
  history.record(rightHalf, 3, {720, 25, 720, 875}, std::nullopt, safe, {});
  history.record({K::resize, 5}, 3, {700, 25, 740, 875}, std::nullopt, safe, {});
  history.recordLiveResize(start, 3, {650, 25, 790, 875}, Rect{720, 25, 720, 875}, {neighbour}, safe);
  auto entries = history.history(3);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].layout, (std::optional<TestAction>(TestAction{K::resize, 5})));
  EXPECT_EQ(entries[1].layout, std::optional<TestAction>(leftHalf));
}

TEST_F(WindowHistoryTest, TimestampsStayDistinctWithinOneClockTick) {
  history.record(leftHalf, 1, {0, 25, 720, 875}, std::nullopt, safe, {});
  history.record(rightHalf, 2, {720, 25, 720, 875}, std::nullopt, safe, {});
  // Puts the wall clock back an hour; a timestamp copied straight from it would sort the new entry
  // behind the old one.
  loop.setWallDate(loop.now() - std::chrono::hours(1));
  history.record(rightHalf, 1, {720, 25, 720, 875}, std::nullopt, safe, {});
  auto entries = history.history(1);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_GT(entries[0].timestamp, entries[1].timestamp) << "newest first, even after the clock went back";
  // The two entries belong to different windows but fell on the same tick, so timestamps are
  // distinct across the whole history and not only within one window.
  EXPECT_NE(history.lastLayoutRecord(2)->timestamp, entries[1].timestamp);
}

}  // namespace
}  // namespace quillmere
