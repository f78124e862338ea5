// The editor's list operations, menu items and drag payload.
#include <gtest/gtest.h>

#include "kit/execution/ActionLookup.h"
#include "kit/palette/PaletteEditorItems.h"

namespace quillmere {
namespace {

// Checks plain functions on lists and values, with no view or drag around them. Reordering edits
// its list in place and tells whether it changed, while moving by one returns a new list or
// nothing. The menu follows from the action alone. The payload is decoded from hand-written JSON,
// so that its key names and operation words are fixed, and then from its own encoding.
Action preset(const std::string& name) { return *ActionLookup::fixedAction(ActionID("layout.place.preset." + name)); }
ActionID id(const std::string& name) { return ActionID("layout.place.preset." + name); }

TEST(PaletteEditorItemsTest, ReorderMovesTheDraggedCardToTheTargetsPlace) {
  const std::vector<Action> abcd{preset("leftHalf"), preset("rightHalf"), preset("topHalf"), preset("bottomHalf")};
  struct Case {
    const char* dragged;
    const char* target;
    std::vector<const char*> expected;  // empty: unchanged, false
  };
  // The card takes the index the target had, so it lands after the target going forward and before
  // it going back. leftHalf goes from 0 to 2, behind topHalf; bottomHalf goes from 3 to 1, ahead
  // of rightHalf. Dropping a card on itself or on an id not in the list changes nothing.
  const Case cases[] = {
      {"leftHalf", "topHalf", {"rightHalf", "topHalf", "leftHalf", "bottomHalf"}},
      {"bottomHalf", "rightHalf", {"leftHalf", "bottomHalf", "rightHalf", "topHalf"}},
      {"rightHalf", "rightHalf", {}},
      {"rightHalf", "fill", {}},
  };
  for (const auto& c : cases) {
    // The function edits the list it is given, so each case needs its own copy.
    std::vector<Action> list = abcd;
    const bool changed = reorderLayouts(id(c.dragged), id(c.target), list);
    EXPECT_EQ(changed, !c.expected.empty()) << c.dragged << " onto " << c.target;
    std::vector<Action> expected;
    for (const char* n : c.expected) expected.push_back(preset(n));
    EXPECT_EQ(list, c.expected.empty() ? abcd : expected);
  }
  std::vector<Action> repeats{preset("leftHalf"), preset("rightHalf"), preset("leftHalf")};
  // The copy at index 0 moves to index 1, and the one at index 2 stays where it is.
  EXPECT_TRUE(reorderLayouts(id("leftHalf"), id("rightHalf"), repeats));
  EXPECT_EQ(repeats, (std::vector<Action>{preset("rightHalf"), preset("leftHalf"), preset("leftHalf")}))
      << "the first of two equal ids moves";
}

TEST(PaletteEditorItemsTest, MoveByOneSwapsWithANeighbourInsideTheList) {
  const std::vector<ActionID> ids{id("leftHalf"), id("rightHalf"), id("fill")};
  EXPECT_FALSE(canMoveLayout(id("leftHalf"), -1, ids));
  EXPECT_FALSE(canMoveLayout(id("fill"), +1, ids));
  // Where canMoveLayout says no, movingLayout gives no list instead of an unchanged one, so the
  // caller has nothing to write.
  EXPECT_FALSE(movingLayout(id("fill"), +1, ids));
  EXPECT_FALSE(canMoveLayout(id("leftHalf"), +1, {id("leftHalf")}));
  EXPECT_EQ(movingLayout(id("rightHalf"), -1, ids), (std::vector<ActionID>{id("rightHalf"), id("leftHalf"), id("fill")}));
}

TEST(PaletteEditorItemsTest, OnlyEditableCustomLayoutsOfferEditLayout) {
  using M = PaletteItemMenuItem;
  EXPECT_EQ(paletteMenuItems(preset("leftHalf")), (std::vector<M>{M::replace, M::remove}));
  const Action custom{PlacementSpec(CustomPlacement{"abc", "Mine", GridRect{0, 0, 6, 12}})};
  EXPECT_EQ(paletteMenuItems(custom), (std::vector<M>{M::replace, M::edit, M::remove}));
  // An id of spaces alone counts as empty, so the layout cannot be edited.
  const Action blank{PlacementSpec(CustomPlacement{"  ", "Blank", GridRect{0, 0, 6, 12}})};
  EXPECT_EQ(paletteMenuItems(blank), (std::vector<M>{M::replace, M::remove}));
  // Its size is that of the editable layout above, but its first number is 8 instead of 0, and
  // that is enough to take the edit item away.
  const Action outside{PlacementSpec(CustomPlacement{"x", "Out", GridRect{8, 0, 6, 12}})};
  EXPECT_EQ(paletteMenuItems(outside), (std::vector<M>{M::replace, M::remove}));
}

TEST(PaletteDragPayloadTest, DecodesTheFourKeysAndRefusesOtherOperations) {
  // The unknown key `extra` is ignored; it does not make the payload invalid.
  auto p = PaletteDragPayload::decode(
      R"({"actionID":"layout.place.preset.leftHalf","sourceIndex":2,"timestamp":0,"operation":"reorder","extra":1})");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->actionID, id("leftHalf"));
  EXPECT_EQ(p->sourceIndex, 2);
  EXPECT_EQ(p->timestamp, 0);
  EXPECT_EQ(p->operation, PaletteDragPayload::DragOperation::reorder);
  EXPECT_FALSE(PaletteDragPayload::decode(R"({"actionID":"a","sourceIndex":2,"timestamp":0,"operation":"move"})"));
  // The operation is valid here, as the last check shows. The payload is refused because its
  // timestamp is missing.
  EXPECT_FALSE(PaletteDragPayload::decode(R"({"actionID":"a","sourceIndex":2,"operation":"delete"})"));
  EXPECT_FALSE(PaletteDragPayload::decode("not json"));
  const PaletteDragPayload removal{id("fill"), 1, 12.5, PaletteDragPayload::DragOperation::remove};
  EXPECT_EQ(PaletteDragPayload::decode(removal.encode()), removal);
  // `remove` is written as "delete" in the JSON, so the enumerator can be renamed but this word
  // cannot without breaking the format.
  EXPECT_NE(removal.encode().find("\"operation\":\"delete\""), std::string::npos);
}

}  // namespace
}  // namespace quillmere
