/*
 * Deletes actions through LibraryServices and checks the published snapshot as well as the
 * LibraryDeletion record that comes back. That record lists the rows removed, updated and
 * inserted, which is what restoring needs. Undo tests take a snapshot first, delete, restore, and
 * then require the new snapshot to equal the first one.
 */
#include <gtest/gtest.h>

#include "StoreTestSupport.h"

namespace quillmere::testing_support {
namespace {

class DeletionWithCaptureTest : public LibraryFixture {
 protected:
  const ActionID layoutA{"layout.place.custom.AAAAAAAA-0000-4000-8000-000000000001"};
  const ActionID layoutB{"layout.place.custom.AAAAAAAA-0000-4000-8000-000000000002"};
  const ActionID cycle{"layout.cycle.user-aaaaaaaa-0000-4000-8000-000000000003"};

  // Restores inside a single write, then rebuilds at once so that the published snapshot follows
  // the restored rows.
  void undo(const LibraryDeletion& d) {
    write([&](DatabaseConnection& db) { LibraryDeletion::restore(d, db); });
    library().rebuildAndPublish();
  }
};

TEST_F(DeletionWithCaptureTest, DeletingALayoutDetachesItFromSlotsAndRepairsCycles) {
  // The prefix "layout.place.custom." is 20 characters long, so substr(20) passes on just the UUID
  // part of the action ID.
  repository().saveCustomLayout(layoutA.rawValue().substr(20), "A", GridRect(0, 0, 6, 12));
  repository().saveCustomLayout(layoutB.rawValue().substr(20), "B", GridRect(6, 0, 6, 12));
  const ActionID ws("workspace.place.BBBBBBBB-0000-4000-8000-000000000001");
  repository().saveWorkspace(ws, std::string("W"), makeContent({makeSlot("com.example.a", 0, layoutA.rawValue())}));
  const ActionID three("layout.cycle.user-three");
  // Removing layoutA leaves "Two" with one member, "Three" with two and the built-in cycle with
  // none. "Two" is also bound to a shortcut, a palette card and a gesture, so its removal has to
  // reach those tables too.
  write([&](DatabaseConnection& db) {
    SQLiteLibraryRepository::saveCycle(db, cycle, "Two", false, 20);
    SQLiteLibraryRepository::setCycleSteps(db, {layoutA, layoutB}, cycle);
    SQLiteLibraryRepository::saveCycle(db, three, "Three", false, 21);
    SQLiteLibraryRepository::setCycleSteps(db, {ActionID("layout.place.preset.fill"), layoutA, layoutB}, three);
    SQLiteLibraryRepository::bindShortcut(db, cycle, 18, 0x1C0000);
    SQLiteLibraryRepository::setPaletteItems(db, {ActionID("layout.place.preset.fill"), cycle});
    SQLiteLibraryRepository::setGestureBinding(db, "swipeUp", {{0, cycle}});
    SQLiteLibraryRepository::setCycleSteps(db, {layoutA}, ActionID("layout.cycle.halves-vertical"));
  });
  library().rebuildAndPublish();
  const auto before = readSnapshot();

  auto deletion = LibraryServices::deleteAction(layoutA);
  auto after = published();
  EXPECT_EQ(after.customLayouts.count(layoutA), 0u);
  EXPECT_FALSE(after.workspaces.at(0).content.slots.at(0).placementLayoutID) << "the slot stays, without the layout";
  EXPECT_EQ(deletion.workspaceSlots.updated.size(), 1u);
  EXPECT_EQ(after.cycles.count(cycle), 0u) << "a user cycle left with one member goes";
  EXPECT_EQ(after.shortcutBindings.count(cycle), 0u);
  EXPECT_EQ(after.gestureMappings.count("swipeUp"), 0u);
  EXPECT_EQ(after.paletteConfig.orderedActionIDs, (std::vector<ActionID>{ActionID("layout.place.preset.fill")}));
  const auto& remaining = after.cycles.at(three).memberIDs;
  EXPECT_EQ(remaining, (std::vector<ActionID>{ActionID("layout.place.preset.fill"), layoutB}));
  // The steps were the preset at 0, layoutA at 1 and layoutB at 2. Only row 1 is deleted, so
  // layoutB is still stored at 2 and undo can put layoutA back in its old place.
  EXPECT_EQ(count("cycleStepRecord WHERE cycleActionID = 'layout.cycle.user-three' AND positionIndex = 2"), 1)
      << "remaining steps keep their positions, gap included";
  EXPECT_TRUE(after.cycles.at(ActionID("layout.cycle.halves-vertical")).memberIDs.empty()) << "a built-in cycle is kept";

  undo(deletion);
  EXPECT_EQ(readSnapshot(), before) << "undo brings back every row the deletion touched";
}

TEST_F(DeletionWithCaptureTest, DeletingAWorkspaceCascadesToItsSlotsAndUndoes) {
  const ActionID ws = LibraryServices::createWorkspace("Desk", makeContent({makeSlot("a"), makeSlot("b", 0.5)}));
  const auto before = readSnapshot();
  auto deletion = LibraryServices::deleteAction(ws);
  EXPECT_EQ(deletion.workspaces.removed.size(), 1u);
  // The cascaded slot rows have to be captured along with the workspace, or undo would bring it
  // back empty.
  EXPECT_EQ(deletion.workspaceSlots.removed.size(), 2u);
  EXPECT_TRUE(published().workspaces.empty());
  undo(deletion);
  EXPECT_EQ(readSnapshot(), before);
}

TEST_F(DeletionWithCaptureTest, DeletingTheLastPaletteCardRefillsTheDefaults) {
  write([&](DatabaseConnection& db) { SQLiteLibraryRepository::setPaletteItems(db, {ActionID("core.quick.hide")}); });
  auto deletion = LibraryServices::deleteAction(ActionID("core.quick.hide"));
  EXPECT_EQ(published().paletteConfig.orderedActionIDs, repository().defaultPaletteActionIDs());
  EXPECT_EQ(deletion.paletteItems.removed.size(), 1u);
  // The refilled cards are recorded as inserted, next to the one removed, so the record covers
  // both halves of the change.
  EXPECT_EQ(deletion.paletteItems.inserted.size(), repository().defaultPaletteActionIDs().size());

  // With the palette already empty, the same deletion takes no card away. The refill depends on
  // the deletion itself removing the last card, not on the palette being empty afterwards.
  write([&](DatabaseConnection& db) { SQLiteLibraryRepository::setPaletteItems(db, {}); });
  LibraryServices::deleteAction(ActionID("core.quick.hide"));
  EXPECT_TRUE(published().paletteConfig.orderedActionIDs.empty()) << "no palette before, nothing refilled";
}

TEST_F(DeletionWithCaptureTest, AnIdThatNamesNothingChangesNothing) {
  // The ID has the form of a custom layout but no row carries it, so the record must come back
  // empty and no exception is expected.
  auto deletion = LibraryServices::deleteAction(ActionID("layout.place.custom.none"));
  EXPECT_TRUE(deletion.isEmpty());
  EXPECT_TRUE(deletion.shortcutsSharingKeys.empty());
}

}  // namespace
}  // namespace quillmere::testing_support
