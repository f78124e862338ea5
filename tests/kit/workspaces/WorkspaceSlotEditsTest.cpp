/*
 * Checks slot edits as functions from one WorkspaceContent to another: an edit that cannot apply
 * gives nullopt, and the content passed in is left as it was. Inserts, removals and placements are
 * tried singly with applyingEdit and as a list with applying, which skips the ones that fail.
 * Records pair a forward edit with its inverse, and applying both must give back equal content.
 * The last test covers currentDesktop, which goes from a saved display index to a screen and then
 * to the desktop shown there.
 */
#include <gtest/gtest.h>

#include "WorkspaceTestSupport.h"
#include "kit/workspaces/WorkspaceSlotEdits.h"

namespace quillmere {
namespace {

using namespace workspace_test;
using Edit = WorkspaceSlotEdit;

std::vector<UUID> ids(const WorkspaceContent& c) {
  std::vector<UUID> out;
  for (const auto& s : c.slots) out.push_back(s.id);
  return out;
}

class SlotEditsTest : public ::testing::Test {
 protected:
  // `base` is built from a and b, so it must be declared after them. c stays out of it and serves
  // as the slot to insert or the unknown id.
  WorkspaceSlot a = slot("A"), b = slot("B"), c = slot("C");
  WorkspaceContent base = content({a, b});
};

TEST_F(SlotEditsTest, InsertIndicesDuplicatesAndDisplayIndices) {
  // Indices out of range are clamped, not refused: -3 becomes 0 and 99 becomes the end. A
  // duplicate id is refused, as later edits find their slot by id.
  EXPECT_EQ(ids(*applyingEdit(base, Edit::insert(c, -3))), (std::vector<UUID>{c.id, a.id, b.id}));
  EXPECT_EQ(ids(*applyingEdit(base, Edit::insert(c, 99))), (std::vector<UUID>{a.id, b.id, c.id}));
  EXPECT_EQ(ids(*applyingEdit(base, Edit::insert(c, 1))), (std::vector<UUID>{a.id, c.id, b.id}));
  EXPECT_FALSE(applyingEdit(base, Edit::insert(a, 0))) << "an existing id";

  struct Case {
    std::size_t displays;
    std::int64_t index;
    bool applies;
  };
  // A display index must lie from 0 to count - 1, so two displays accept 1 but not 2 or -1.
  // Without a topology just 0 is accepted.
  for (const auto& k : {Case{0, 0, true}, Case{0, 1, false}, Case{2, 1, true}, Case{2, 2, false}, Case{2, -1, false}}) {
    WorkspaceContent withDisplays = base;
    if (k.displays) withDisplays.displayTopology = DisplayTopology{std::vector<DisplayTopology::DisplayInfo>(k.displays)};
    auto moved = c;
    moved.displayIndex = k.index;
    EXPECT_EQ(applyingEdit(withDisplays, Edit::insert(moved, 0)).has_value(), k.applies) << k.displays << " displays, index " << k.index;
    // Placing has to keep the same display rule as inserting.
    EXPECT_EQ(applyingEdit(withDisplays, Edit::place(a.id, WorkspaceSlotPlacement{{}, k.index, {}, {}, {}, {}})).has_value(), k.applies);
  }
}

TEST_F(SlotEditsTest, PlaceSetsAllSixFieldsAndKeepsTheRest) {
  auto placed = base;
  // p holds nullopt for the recorded frame, so giving the slot one first shows that placing clears
  // a field and does not merely skip it.
  placed.slots[0].recordedFrame = Rect(1, 2, 3, 4);
  placed.slots[0].desktop = WorkspaceDesktop{"d", 2};
  placed.slots[0].windowSelector.titleSnapshot = "kept";
  placed.triggers = std::set<WorkspaceTrigger>{WorkspaceTrigger::wake};
  const WorkspaceSlotPlacement p{NormalizedRect(0.5, 0, 0.5, 1), 0, std::nullopt, ActionID("layout.right"), std::nullopt, true};
  auto out = applyingEdit(placed, Edit::place(a.id, p));
  ASSERT_TRUE(out);
  EXPECT_EQ(WorkspaceSlotPlacement::of(out->slots[0]), p);
  // The app, the window title and the workspace's triggers are outside a placement and must
  // survive it.
  EXPECT_EQ(out->slots[0].app, a.app);
  EXPECT_EQ(out->slots[0].windowSelector.titleSnapshot, "kept");
  EXPECT_EQ(out->triggers, placed.triggers);
  EXPECT_FALSE(applyingEdit(placed, Edit::place(c.id, p)));
}

TEST_F(SlotEditsTest, ApplyingSkipsWhatCannotApplyAndRemovalsReportNothingToDo) {
  const WorkspaceSlotPlacement p{NormalizedRect(0.1, 0.1, 0.1, 0.1), 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
  // Edits run in order, each on the result of the one before: c is inserted at the end, the
  // unknown removal is skipped, and placing c works because c is there by then.
  auto out = applying(base, {Edit::insert(c, 5), Edit::remove(UUID::random()), Edit::place(c.id, p)});
  EXPECT_EQ(ids(out), (std::vector<UUID>{a.id, b.id, c.id}));
  EXPECT_EQ(out.slots[2].frameFraction, p.frameFraction);
  EXPECT_EQ(applying(base, {}), base);

  EXPECT_FALSE(removingSlot(base, c.id));
  // nullopt means there was nothing to remove, which a caller can tell from changed content. One
  // known id among unknown ones is enough for a result.
  EXPECT_FALSE(removingSlots(base, {}));
  EXPECT_FALSE(removingSlots(base, {c.id}));
  EXPECT_EQ(ids(*removingSlots(base, {a.id, c.id})), (std::vector<UUID>{b.id}));
}

TEST_F(SlotEditsTest, RecordsRoundTrip) {
  const auto three = content({a, b, c});
  // The record is made from the content before the edit, since the inverse needs the slot and its
  // index, here 1, to put b back between a and c.
  auto removal = removeRecord(three, b.id);
  ASSERT_TRUE(removal);
  const auto removed = *applyingEdit(three, removal->forward);
  EXPECT_EQ(*applyingEdit(removed, removal->inverse), three) << "the removed slot comes back at its place";
  EXPECT_EQ(*applyingEdit(*applyingEdit(removed, removal->inverse), removal->forward), removed);

  const WorkspaceSlotPlacement p{NormalizedRect(0.2, 0, 0.8, 1), 0, Rect(5, 5, 5, 5), std::nullopt, std::nullopt, std::nullopt};
  auto placement = placeRecord(three, c.id, p);
  EXPECT_EQ(*applyingEdit(*applyingEdit(three, placement->forward), placement->inverse), three);
  // An insertion needs no content to build its record: its inverse only has to remove the new slot
  // by id.
  auto insertion = insertRecord(slot("D"), 0);
  EXPECT_EQ(*applyingEdit(*applyingEdit(three, insertion.forward), insertion.inverse), three);
  EXPECT_EQ(insertion.slotID, std::get<Edit::Insert>(insertion.forward.value).slot.id);
  EXPECT_FALSE(removeRecord(three, UUID::random()));
}

TEST_F(SlotEditsTest, CurrentDesktopOfASavedDisplay) {
  const std::vector<WorkspaceScreenSnapshot> screens{screen(Rect(0, 0, 100, 100), true, "P"), screen(Rect(100, 0, 100, 100), false, "S")};
  // P shows space 2, its second desktop, hence {"p2", 2}. S shows a full-screen space, which is no
  // desktop.
  const WorkspaceSpacesLayout layout{{{std::string("P"), {{1, std::string("p1"), false}, {2, std::string("p2"), false}}, 2},
                                      {std::string("S"), {{3, std::string("full"), true}}, 3}}};
  WorkspaceContent saved = base;
  // The third saved display has no screen with its uuid, and index 3 below is past the end of the
  // list.
  saved.displayTopology = DisplayTopology{{{Rect(0, 0, 100, 100), true, std::string("P"), std::nullopt, std::nullopt},
                                           {Rect(100, 0, 100, 100), false, std::string("S"), std::nullopt, std::nullopt},
                                           {Rect(0, 0, 10, 10), false, std::string("Gone"), std::nullopt, std::nullopt}}};
  EXPECT_EQ(currentDesktop(saved, 0, screens, layout), (WorkspaceDesktop{"p2", 2}));
  EXPECT_FALSE(currentDesktop(saved, 1, screens, layout)) << "a full-screen space";
  EXPECT_FALSE(currentDesktop(saved, 2, screens, layout)) << "mapped only by fallback";
  EXPECT_FALSE(currentDesktop(saved, 3, screens, layout));
  EXPECT_FALSE(currentDesktop(saved, 0, screens, std::nullopt));
  auto noUUID = screens;
  noUUID[0].uuid = "Unknown";
  // The uuid changes on both sides so that saved display and screen still match each other; the
  // lookup then fails in the layout and not earlier.
  saved.displayTopology->displays[0].uuid = "Unknown";
  EXPECT_FALSE(currentDesktop(saved, 0, noUUID, layout)) << "the screen is not in the layout";
  EXPECT_EQ(currentDesktop(base, 0, screens, layout), (WorkspaceDesktop{"p2", 2})) << "no topology: the primary screen";
  EXPECT_FALSE(currentDesktop(base, 1, screens, layout));
}

}  // namespace
}  // namespace quillmere
