/*
 * Pins down how undo records combine, which operation stays held after a restore, and what the
 * menu calls it. Two builders make window changes and batches; the tests pass these to merging,
 * recordingRestore and menuTitle and compare plain values, with no desktop or event loop. The
 * recording test writes one expected value as a1.merging(a2), so a mistake in merging shows in the
 * merge test, not there.
 */
#include <gtest/gtest.h>

#include "kit/vocabulary/WorkspaceUndoModel.h"

namespace quillmere {
namespace {

using platform::Rect;
using Change = WorkspaceUndoBatch::WindowChange;

// The pid and appName are fixed, so windows are told apart by id, and a repeated id stands for the
// same window.
Change change(std::uint32_t id, Rect before, Rect after, bool minimized = false) {
  Change c;
  c.windowID = id;
  c.pid = 7;
  c.appName = "App";
  c.frameBefore = before;
  c.frameAfter = after;
  c.wasMinimized = minimized;
  return c;
}

WorkspaceUndoBatch batch(std::string id, std::vector<Change> windows) {
  WorkspaceUndoBatch b;
  b.workspaceID = std::move(id);
  b.workspaceName = "W";
  b.windows = std::move(windows);
  return b;
}

TEST(UndoBatchTest, MergingKeepsTheFirstBeforeAndTheLastAfter) {
  auto older = batch("A", {change(1, Rect(0, 0, 1, 1), Rect(1, 1, 1, 1)), change(2, Rect(2, 2, 2, 2), Rect(3, 3, 3, 3))});
  older.hiddenAppPIDs = {5};
  older.untrackedWindows = {"x"};
  older.minimizedWindows = {change(9, Rect(), Rect())};
  // Window 1 occurs in both batches and twice in this one. The merged order is 1, 2, 4: older
  // entries keep their places, the new window follows, and the second entry for window 1, ending
  // at (8, 8, 8, 8), is dropped.
  auto newer = batch("B", {change(1, Rect(9, 9, 9, 9), Rect(5, 5, 5, 5), true), change(1, Rect(), Rect(8, 8, 8, 8)),
                           change(4, Rect(4, 4, 4, 4), Rect(6, 6, 6, 6))});
  newer.workspaceName = "renamed";
  newer.windows[0].title = "new title";
  newer.windows[0].pendingMinimize = true;
  newer.hiddenAppPIDs = {6, 5};
  newer.untrackedWindows = {"x", "y"};
  auto again = change(9, Rect(1, 1, 1, 1), Rect());
  newer.minimizedWindows = {again};

  auto merged = older.merging(newer);
  EXPECT_EQ(merged.workspaceID, "A");
  EXPECT_EQ(merged.workspaceName, "W");
  ASSERT_EQ(merged.windows.size(), 3u);
  EXPECT_EQ(merged.windows[0].frameBefore, Rect(0, 0, 1, 1));
  EXPECT_EQ(merged.windows[0].frameAfter, Rect(5, 5, 5, 5)) << "the first newer entry of a key counts";
  EXPECT_EQ(merged.windows[0].title, "new title");
  EXPECT_TRUE(merged.windows[0].wasMinimized);
  // The older entry's pendingMinimize survives although the newer one set it, unlike title and
  // wasMinimized above, which show the newer values.
  EXPECT_FALSE(merged.windows[0].pendingMinimize);
  EXPECT_EQ(merged.windows[1], older.windows[1]);
  EXPECT_EQ(merged.windows[2], newer.windows[2]);
  EXPECT_EQ(merged.hiddenAppPIDs, (std::vector<pid_t>{5, 6}));
  EXPECT_EQ(merged.untrackedWindows, (std::vector<std::string>{"x", "y"}));
  ASSERT_EQ(merged.minimizedWindows.size(), 1u);
  EXPECT_EQ(merged.minimizedWindows[0], older.minimizedWindows[0]) << "a window minimized in both stays the older entry";
}

TEST(UndoRecordingTest, WhatARestoreLeavesHeld) {
  using Op = WorkspaceUndoableOperation;
  const auto a1 = batch("A", {change(1, Rect(0, 0, 1, 1), Rect(1, 1, 1, 1))});
  const auto a2 = batch("A", {change(1, Rect(1, 1, 1, 1), Rect(2, 2, 2, 2)), change(3, Rect(), Rect(3, 3, 3, 3))});
  const auto b = batch("B", {change(2, Rect(), Rect(1, 1, 1, 1))});
  const Op edit = Op::positions(WorkspacePositionsChange{"A", "W", {}, {}, WorkspaceContentEditKind::replaceAll()});
  const TriggerSource user = TriggerSource::menuBar;
  const TriggerSource automatic = TriggerSource::displayTopologyChange;

  EXPECT_EQ(Op::recordingRestore(Op::restore(a1), a2, false, user), Op::restore(a2)) << "a full restore never merges";
  // Same workspace, partial and automatic: window 1 now spans (0, 0, 1, 1) to (2, 2, 2, 2) and
  // window 3 is added, so one undo takes back both restores.
  EXPECT_EQ(Op::recordingRestore(Op::restore(a1), a2, true, automatic), Op::restore(a1.merging(a2)));
  // An automatic partial restore pushes out neither an edit nor, in the next check, a batch of
  // another workspace. A restore by the user does replace the edit.
  EXPECT_EQ(Op::recordingRestore(edit, a2, true, automatic), edit);
  EXPECT_EQ(Op::recordingRestore(Op::restore(b), a2, true, automatic), Op::restore(b));
  EXPECT_EQ(Op::recordingRestore(std::nullopt, a2, true, automatic), Op::restore(a2));
  EXPECT_EQ(Op::recordingRestore(edit, a2, true, user), Op::restore(a2));
  auto launchedOnly = batch("A", {});
  // Launched applications and untracked windows give undo nothing to put back, so this batch is
  // not recorded: whatever was held stays, even if that is nothing.
  launchedOnly.launchedAppNames = {"Mail"};
  launchedOnly.untrackedWindows = {"Mail \u2014 Inbox"};
  EXPECT_EQ(Op::recordingRestore(edit, launchedOnly, false, user), edit);
  EXPECT_EQ(Op::recordingRestore(std::nullopt, launchedOnly, false, user), std::nullopt);
}

TEST(UndoTitleTest, TitlesOfEachOperation) {
  using Op = WorkspaceUndoableOperation;
  // The change stores the name "old", yet the titles show the name passed to menuTitle.
  auto positions = [](WorkspaceContentEditKind kind) { return Op::positions(WorkspacePositionsChange{"id", "old", {}, {}, kind}); };
  EXPECT_EQ(Op::restore(batch("A", {})).menuTitle("Work"), "Undo Restore \u201CWork\u201D");
  EXPECT_EQ(positions(WorkspaceContentEditKind::updatePositions()).menuTitle("Work"), "Undo Update Positions of \u201CWork\u201D");
  EXPECT_EQ(positions(WorkspaceContentEditKind::addCurrentWindows()).menuTitle("Work"), "Undo Add Current Windows to \u201CWork\u201D");
  EXPECT_EQ(positions(WorkspaceContentEditKind::replaceAll()).menuTitle("Work"), "Undo Replace All in \u201CWork\u201D");
  EXPECT_EQ(positions(WorkspaceContentEditKind::removeDesktopWindows(2)).menuTitle("Work"),
            "Undo Remove Windows on Desktop 2 from \u201CWork\u201D");
  EXPECT_NE(positions(WorkspaceContentEditKind::removeDesktopWindows(2)), positions(WorkspaceContentEditKind::removeDesktopWindows(3)));
}

}  // namespace
}  // namespace quillmere
