// The editor model's pointer gestures over a real library on two simulated displays: the 4-point start,
// drawing with 14-point snapping and Command off, the 120 x 80 minimum and the refused drawing, moving a
// block across displays at the same fractional size, Option-press, resizing from an edge, and a display
// that shows a full-screen space.
#include <gtest/gtest.h>

#include "tests/kit/workspaces-ui/OnScreenEditorFixture.h"

namespace quillmere::testing {
namespace {

using platform::Point;
using platform::Rect;
using Kind = WorkspaceOnScreenEditorModel::Interaction::Kind;

class EditorPointerTest : public OnScreenEditorTest {};

TEST_F(EditorPointerTest, DrawingStartsAtFourPointsSnapsWithinFourteenAndRefusesSmallRectangles) {
  auto model = open();
  const Point start = at(0, 0.7, 0.7);
  model->press(start, false);
  EXPECT_EQ(model->interaction.peek().kind, Kind::pressedEmpty);
  model->drag({start.x + 3.9, start.y}, true);
  EXPECT_EQ(model->interaction.peek().kind, Kind::pressedEmpty);
  EXPECT_FALSE(model->draft.peek());
  model->drag({start.x + 4, start.y}, true);
  EXPECT_EQ(model->interaction.peek().kind, Kind::drawing);
  ASSERT_TRUE(model->draft.peek());
  EXPECT_TRUE(model->showsDraftSelection());

  // 10 points inside the bottom-right corner: both edges snap to the usable edges, shown as guides.
  const Rect u = usable(0);
  model->drag({u.maxX() - 10, u.maxY() - 10}, true);
  auto draft = *model->draft.peek();
  EXPECT_EQ(draft.rect.maxX(), u.maxX());
  EXPECT_EQ(draft.rect.maxY(), u.maxY());
  EXPECT_EQ(draft.guides.xs, std::vector<double>{u.maxX()});
  EXPECT_EQ(draft.guides.ys, std::vector<double>{u.maxY()});
  // Command held: no snapping and no guides.
  model->drag({u.maxX() - 10, u.maxY() - 10}, false);
  draft = *model->draft.peek();
  EXPECT_EQ(draft.rect.maxX(), u.maxX() - 10);
  EXPECT_EQ(draft.guides, G::emptyGuides());
  // Past the edge: the rectangle stops there, the pointer is kept as it was.
  model->drag({u.maxX() + 300, u.maxY() - 10}, false);
  draft = *model->draft.peek();
  EXPECT_EQ(draft.rect.maxX(), u.maxX());
  EXPECT_EQ(draft.pointer, (Point{u.maxX() + 300, u.maxY() - 10}));

  // 119 x 200 and 300 x 79 are too small; 120 x 80 is not.
  struct Size {
    double w, h;
    bool tooSmall;
  };
  for (const auto& c : {Size{119, 200, true}, Size{300, 79, true}, Size{120, 80, false}}) {
    model->drag({start.x + c.w, start.y + c.h}, false);
    EXPECT_EQ(model->draft.peek()->isTooSmall, c.tooSmall) << c.w << " x " << c.h;
  }
  model->drag({start.x + 119, start.y + 200}, false);
  const auto refused = *model->draft.peek();
  model->release();
  EXPECT_EQ(model->interaction.peek().kind, Kind::idle);
  EXPECT_FALSE(model->draft.peek());
  EXPECT_EQ(model->refusedSelection.peek(), refused);
  EXPECT_FALSE(model->pendingSelection.peek());  // no picker
  auto other = refused;
  other.rect.size.width += 1;
  model->dismissRefusedSelection(other);
  EXPECT_TRUE(model->refusedSelection.peek());  // a newer refusal stays up
  model->dismissRefusedSelection(refused);
  EXPECT_FALSE(model->refusedSelection.peek());

  // A large enough drawing opens the picker for its rectangle; the next press only closes it.
  model->press(start, false);
  model->drag({start.x + 200, start.y + 100}, false);
  model->release();
  ASSERT_TRUE(model->pendingSelection.peek());
  const Rect pending = model->pendingSelection.peek()->rect;
  EXPECT_EQ(pending.origin, start);
  EXPECT_NEAR(pending.width(), 200, 1e-9);
  EXPECT_NEAR(pending.height(), 100, 1e-9);
  model->press(start, false);
  EXPECT_FALSE(model->pendingSelection.peek());
  EXPECT_EQ(model->interaction.peek().kind, Kind::idle);
}

TEST_F(EditorPointerTest, AMovedBlockKeepsItsFractionsOnTheOtherDisplayAndIsDrawnFirstThere) {
  auto model = open();
  const UUID editor = content.slots[0].id;
  const Rect before = model->storedBlocks(0).at(0).rect;
  model->press(before.center(), false);
  EXPECT_EQ(model->selectedSlotID.peek(), editor);
  EXPECT_EQ(model->interaction.peek().kind, Kind::pressedBlock);
  model->drag({before.center().x + 3, before.center().y}, false);
  EXPECT_EQ(model->interaction.peek().kind, Kind::pressedBlock);  // a click only selects

  const Point target = at(1, 0.3, 0.3);
  model->drag(target, false);
  EXPECT_EQ(model->interaction.peek().kind, Kind::moving);
  ASSERT_TRUE(model->draft.peek());
  EXPECT_EQ(model->draft.peek()->display, 1);
  EXPECT_FALSE(model->showsDraftSelection());
  const Rect u1 = usable(1);
  EXPECT_DOUBLE_EQ(model->draft.peek()->rect.width(), 0.4 * u1.width());
  EXPECT_DOUBLE_EQ(model->draft.peek()->rect.height(), 0.5 * u1.height());
  EXPECT_DOUBLE_EQ(model->draft.peek()->rect.midX(), target.x);  // grabbed at its middle
  for (const auto& b : model->visibleBlocks(0)) EXPECT_NE(b.slotID, editor);
  const auto there = model->visibleBlocks(1);
  ASSERT_EQ(there.size(), 2u);
  EXPECT_EQ(there[0].slotID, editor);  // first: drawn on top, hit first
  EXPECT_EQ(there[0].rect, model->draft.peek()->rect);

  model->release();
  const auto& moved = storedSlot(editor);
  EXPECT_EQ(moved.displayIndex, 1);
  EXPECT_NEAR(moved.frameFraction.x, 0.1, 1e-9);
  EXPECT_NEAR(moved.frameFraction.y, 0.05, 1e-9);
  EXPECT_NEAR(moved.frameFraction.width, 0.4, 1e-9);
  EXPECT_NEAR(moved.frameFraction.height, 0.5, 1e-9);
  EXPECT_EQ(model->sessionRecords.peek().size(), 1u);
  EXPECT_EQ(model->storedBlocks(1).size(), 2u);  // reloaded

  // Snapped: a left edge 10 points from the usable edge lands on it; dragged past the edge it is held
  // there.
  const Rect now = model->storedBlocks(1).at(0).rect;
  model->press(now.center(), false);
  model->drag({now.center().x - (now.minX() - u1.minX()) + 10, now.center().y}, true);
  EXPECT_EQ(model->draft.peek()->rect.minX(), u1.minX());
  EXPECT_EQ(model->draft.peek()->guides.xs, std::vector<double>{u1.minX()});
  model->drag({now.center().x - (now.minX() - u1.minX()) - 200, now.center().y}, true);
  EXPECT_EQ(model->draft.peek()->rect.minX(), u1.minX());
  EXPECT_EQ(model->draft.peek()->rect.width(), now.width());
}

TEST_F(EditorPointerTest, OptionPressDrawsOverABlockAndEdgesResizeDownToTheMinimum) {
  auto model = open();
  const UUID editor = content.slots[0].id;
  const Rect block = model->storedBlocks(0).at(0).rect;
  model->selectedSlotID.set(editor);
  model->press(block.center(), true);
  EXPECT_EQ(model->interaction.peek().kind, Kind::pressedEmpty);
  EXPECT_EQ(model->selectedSlotID.peek(), std::nullopt);
  model->release();

  // The right edge zone of an unselected block resizes it at once.
  model->press({block.maxX() - 2, block.midY()}, true);  // Option does not affect handles
  EXPECT_EQ(model->interaction.peek().kind, Kind::resizing);
  EXPECT_EQ(model->interaction.peek().handle, G::Handle::right);
  EXPECT_EQ(model->selectedSlotID.peek(), editor);
  model->drag({block.minX() + 50, block.midY()}, false);
  EXPECT_EQ(model->draft.peek()->rect, (Rect{block.minX(), block.minY(), 120, block.height()}));
  model->release();
  const auto& resized = storedSlot(editor);
  EXPECT_EQ(resized.displayIndex, 0);
  EXPECT_NEAR(resized.frameFraction.width, 120 / usable(0).width(), 1e-9);
  EXPECT_NEAR(resized.frameFraction.x, 0.1, 1e-9);

  // A remove-button press released elsewhere removes nothing, and keeps the selection.
  const auto laidOut = G::contents(model->storedBlocks(0), usable(0));
  const Rect button = *laidOut.at(editor).removeButton;
  model->press(button.center(), false);
  EXPECT_EQ(model->interaction.peek().kind, Kind::pressedRemoveButton);
  EXPECT_EQ(model->selectedSlotID.peek(), editor);
  model->drag({button.maxX() + 100, button.midY()}, false);
  model->release();
  EXPECT_EQ(stored(id).slots.size(), 2u);
  // Released over the same button: removed.
  model->press(button.center(), false);
  model->release();
  EXPECT_EQ(stored(id).slots.size(), 1u);
  EXPECT_EQ(model->selectedSlotID.peek(), std::nullopt);
}

TEST_F(EditorPointerTest, ADisplayShowingAFullScreenSpaceTakesNoEdits) {
  auto in = inputs();
  WorkspaceSpacesLayout layout;
  layout.displays = {{screens[0].uuid, {{1, std::string("desk-1"), false}}, 1},
                     {screens[1].uuid, {{5, std::string("desk-2"), false}, {6, std::string("movie"), true}}, 6}};
  in.readSpaces = [layout] { return std::optional(layout); };
  auto model = WorkspaceOnScreenEditorModel::make(std::move(in));
  EXPECT_EQ(model->currentDesktop(1).kind, WorkspaceOnScreenEditorModel::DisplayDesktopState::Kind::fullScreenSpace);
  EXPECT_EQ(model->currentDesktop(0).placementDesktop(), (WorkspaceDesktop{"desk-1", 1}));
  EXPECT_TRUE(model->storedBlocks(1).empty());
  EXPECT_EQ(model->otherDesktopSlotCount(), 1);
  EXPECT_EQ(model->otherDesktopsText(), "1 more window on another desktop or in full screen");

  model->press(at(1, 0.5, 0.5), false);
  EXPECT_EQ(model->interaction.peek().kind, Kind::idle);
  model->addBlock(1);
  EXPECT_FALSE(model->pendingSelection.peek());

  // A block dragged over it stays on the display where the move began.
  const Rect block = model->storedBlocks(0).at(0).rect;
  model->press(block.center(), false);
  model->drag(at(1, 0.5, 0.5), false);
  ASSERT_TRUE(model->draft.peek());
  EXPECT_EQ(model->draft.peek()->display, 0);
  model->release();
  const auto& slot = storedSlot(content.slots[0].id);
  EXPECT_EQ(slot.displayIndex, 0);
}

TEST_F(EditorPointerTest, AMoveTakesTheDesktopTheTargetDisplayShowsAndAResizeKeepsItsOwn) {
  auto in = inputs();
  WorkspaceSpacesLayout layout;
  layout.displays = {{screens[0].uuid, {{1, std::string("desk-1"), false}}, 1},
                     {screens[1].uuid, {{5, std::string("desk-2a"), false}, {7, std::string("desk-2b"), false}}, 7}};
  in.readSpaces = [layout] { return std::optional(layout); };
  auto model = WorkspaceOnScreenEditorModel::make(std::move(in));
  const UUID editor = content.slots[0].id;
  // The terminal's slot has no desktop: it shows on whatever display 2 shows now.
  ASSERT_EQ(model->storedBlocks(1).size(), 1u);
  const Rect block = model->storedBlocks(0).at(0).rect;
  model->press(block.center(), false);
  model->drag(at(1, 0.4, 0.4), false);
  model->release();
  EXPECT_EQ(storedSlot(editor).displayIndex, 1);
  EXPECT_EQ(storedSlot(editor).desktop, (WorkspaceDesktop{"desk-2b", 2}));

  // A resize writes no display and no desktop: both stay.
  const Rect moved = model->storedBlocks(1).at(0).rect;
  ASSERT_EQ(model->storedBlocks(1).at(0).slotID, editor);
  model->press({moved.maxX() - 2, moved.midY()}, false);
  model->drag({moved.maxX() - 60, moved.midY()}, false);
  model->release();
  EXPECT_EQ(storedSlot(editor).displayIndex, 1);
  EXPECT_EQ(storedSlot(editor).desktop, (WorkspaceDesktop{"desk-2b", 2}));
  EXPECT_NEAR(storedSlot(editor).frameFraction.width, (moved.width() - 60) / usable(1).width(), 1e-9);
}

}  // namespace
}  // namespace quillmere::testing
