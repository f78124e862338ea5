// The editor grid's drag reorder on a row of four cards (88 x 55, spacing 16): when a swap happens, the
// throttle and hysteresis, leaving and re-entering the grid, and what reaches onReorder at the end.
#include <gtest/gtest.h>

#include "kit/execution/ActionLookup.h"
#include "kit/palette/PaletteEditorDragReorder.h"

namespace quillmere {
namespace {

using platform::Point;
using platform::Rect;

// Plays both the gesture and the layout around the drag logic: a step sends one drag value, then
// reports the card frames as they would be after any swap. Swaps change the order in the shared
// grid state at once, while onReorder is called at the end of a drag if the order really differs.
// Work put off to the next turn is held in a list until a test runs it. With the measures above,
// neighbouring centres are 104 points apart: 64, 168 and 272 for the first three cards.
Action preset(const std::string& name) { return *ActionLookup::fixedAction(ActionID("layout.place.preset." + name)); }

class PaletteEditorDragReorderTest : public ::testing::Test {
 protected:
  PaletteEditorDragReorderTest() {
    state->onReorder = [this](const std::vector<Action>& order) { reorders.push_back(order); };
    drag.onDragOutside = [this](bool outside) { outsideReports.push_back(outside); };
    // Keeps the work instead of running it, so a test can look at the state before and after the
    // next turn.
    drag.deferToNextTurn = [this](std::function<void()> f) { deferred.push_back(std::move(f)); };
    reportFrames();
  }
  // The frames as the flow lays the cards out now (padding 20 each side for one row).
  void reportFrames() {
    PaletteItemFrames frames;
    const PaletteGeometry g(state->displayedItemCount(), metrics);
    // Frames belong to slots but are reported by action id, so after a swap the same id gets a
    // different frame.
    for (std::size_t i = 0; i < state->layouts().size(); ++i)
      frames[state->layouts()[i].actionID()] = g.itemFrame(static_cast<int>(i));
    drag.updateItemFrames(frames);
  }
  // Finds the place of a card by its id, not by its slot, and so follows the card when it moves.
  // Tests take the centres they need before the first step.
  Point centre(std::size_t i) { return drag.itemFramesByLayoutID().at(cards[i].actionID()).center(); }
  // A gesture step of card `i` from `start` to `to`.
  void step(std::size_t i, Point start, Point to) {
    platform::ui::DragValue v;
    v.startLocation = start;
    v.location = to;
    // Measured from the start of the gesture, not from the previous step.
    v.translation = {to.x - start.x, to.y - start.y};
    drag.handleDragChanged(cards[i].actionID(), v);
    // Plays the layout pass that follows a swap. Without it the next step would be judged against
    // the old places.
    reportFrames();
  }

  // The starting order. It stays unchanged while the state's layouts are reordered, so it also
  // serves as the expected value after a revert.
  std::vector<Action> cards{preset("leftHalf"), preset("rightHalf"), preset("topHalf"), preset("bottomHalf")};
  std::shared_ptr<PaletteGridState> state{std::make_shared<PaletteGridState>(cards, 12, false)};
  PaletteGridMetrics metrics{PaletteGridMetrics::standard(PixelGrid(2))};
  PaletteEditorDragReorder drag{state, metrics};
  std::vector<std::vector<Action>> reorders;
  std::vector<bool> outsideReports;
  std::vector<std::function<void()>> deferred;
};

TEST_F(PaletteEditorDragReorderTest, ASwapForwardNeedsTheTargetsCentreAndPersistsOnce) {
  const Point a = centre(0), b = centre(1);
  step(0, a, {a.x + 30, a.y});
  EXPECT_TRUE(drag.isDragging());
  EXPECT_TRUE(drag.clickGate().isSuppressingClick);
  EXPECT_EQ(drag.draggedOverlayCenter(), (Point{a.x + 30, a.y}));
  EXPECT_EQ(drag.lastStatus(), "threshold-not-reached");
  // The second card's centre is at x = 168. At 167 the pointer is well inside the card, yet the
  // swap waits for 168.
  step(0, a, {b.x - 1, b.y});
  EXPECT_EQ(drag.lastStatus(), "threshold-not-reached") << "inside B but before its centre";
  step(0, a, {b.x, b.y});
  EXPECT_EQ(drag.lastStatus(), "reordered");
  EXPECT_EQ(state->layouts()[1], cards[0]);
  // Four points on from the place of the last swap, where ten are needed.
  step(0, a, {b.x + 4, b.y});
  EXPECT_NE(drag.lastStatus(), "reordered") << "within the 10-point throttle of the last swap";
  EXPECT_TRUE(reorders.empty()) << "nothing persists during the drag";
  drag.handleDragEnded(cards[0].actionID());
  ASSERT_EQ(reorders.size(), 1u);
  EXPECT_EQ(reorders[0], (std::vector<Action>{cards[1], cards[0], cards[2], cards[3]}));
  EXPECT_FALSE(drag.isDragging());
  // Asking uses up the suppression: the first call answers false, the next one true.
  EXPECT_FALSE(drag.consumeClick()) << "the click the drag leaves behind is swallowed";
  EXPECT_TRUE(drag.consumeClick());
}

TEST_F(PaletteEditorDragReorderTest, ReleasingOutsideRevertsWithoutPersisting) {
  const Point a = centre(0), c = centre(2);
  // One point past the third card's centre, which is enough to change the order, so there is
  // something to revert.
  step(0, a, {c.x + 1, c.y});
  ASSERT_NE(state->layouts(), cards);
  step(0, a, {c.x, -40});
  EXPECT_EQ(drag.lastStatus(), "outside-container");
  // Still outside. A second step out there must not send a second report.
  step(0, a, {c.x, -60});
  drag.handleDragEnded(cards[0].actionID());
  EXPECT_EQ(state->layouts(), cards);
  EXPECT_TRUE(reorders.empty());
  EXPECT_EQ(outsideReports, (std::vector<bool>{false, true, false})) << "begin, leave once, reset";
  // The click gate is not opened by the end of the drag itself but by this held piece of work, so
  // a click that arrives in the same turn is still swallowed.
  ASSERT_EQ(deferred.size(), 1u);
  deferred[0]();
  EXPECT_FALSE(drag.clickGate().isSuppressingClick) << "released on the next turn";
}

TEST_F(PaletteEditorDragReorderTest, DroppingBackInPlaceWritesNothing) {
  const Point a = centre(0), b = centre(1);
  step(0, a, {b.x + 1, b.y});
  // The first step put the second card in slot 0, with its centre at 64. Moving back to x = 44
  // passes that centre from the right and swaps the two again, so the final order equals the
  // first.
  step(0, a, {a.x - 20, a.y});
  EXPECT_EQ(state->layouts(), cards);
  drag.handleDragEnded(cards[0].actionID());
  EXPECT_TRUE(reorders.empty());
}

TEST_F(PaletteEditorDragReorderTest, ThePreviousTargetKeepsItsRoleWithinTheHysteresis) {
  const Point a = centre(0), b = centre(1), c = centre(2);
  // Copied before the swap so that it can be put back below; the step itself reports the new
  // frames.
  const PaletteItemFrames before = drag.itemFramesByLayoutID();
  step(0, a, {b.x + 1, b.y});
  ASSERT_EQ(drag.lastReorderTargetID(), cards[1].actionID());
  drag.updateItemFrames(before);  // the flow has not reported the new places yet
  // Now nearer the third card, but by less than 10 points more than the previous target's distance.
  const Point between{(b.x + c.x) / 2 + 4, b.y};
  // The point is at x = 224: 56 from the second card's centre and 48 from the third's. The third
  // is nearer by 8, less than the 10 it takes to replace the previous target. At the third card's
  // own centre the lead is 104, so the target changes.
  EXPECT_EQ(drag.reorderTarget(cards[0].actionID(), between), cards[1].actionID());
  EXPECT_EQ(drag.reorderTarget(cards[0].actionID(), {c.x, c.y}), cards[2].actionID());
}

TEST_F(PaletteEditorDragReorderTest, OnlyOneDragAtATimeAndUnknownCardsNeverBegin) {
  const Point a = centre(0);
  platform::ui::DragValue v;
  v.startLocation = v.location = a;
  // The pointer is on the first card, but the id belongs to no card in the grid, so no drag
  // begins.
  drag.handleDragChanged(preset("fill").actionID(), v);
  EXPECT_FALSE(drag.isDragging());
  step(0, a, {a.x + 5, a.y});
  step(1, centre(1), {centre(1).x + 5, centre(1).y});
  EXPECT_EQ(drag.draggedActionID(), cards[0].actionID());
  drag.handleDragEnded(cards[1].actionID());
  EXPECT_TRUE(drag.isDragging()) << "another card's end is ignored";
}

TEST_F(PaletteEditorDragReorderTest, ACardRemovedMidDragDropsTheDragAndItsGate) {
  const Point a = centre(0);
  step(0, a, {a.x + 5, a.y});
  state->setLayouts({cards[1], cards[2]});
  // Called after the list has changed: the drag compares itself with the new list and finds its
  // card gone.
  drag.cardsChanged();
  EXPECT_FALSE(drag.isDragging());
  EXPECT_FALSE(drag.draggedActionSnapshot());
  EXPECT_FALSE(drag.clickGate().isSuppressingClick);
  step(1, centre(1), {centre(1).x + 5, centre(1).y});
  // Ends the drag with no handleDragEnded, as when the view disappears under the pointer.
  drag.reset();
  EXPECT_FALSE(drag.isDragging()) << "the grid going away ends a drag too";
}

}  // namespace
}  // namespace quillmere
