// The settings' editor grid as a user meets it: clicking a card asks to replace it (not a Control-click,
// not the click that ends a drag), the add card only while there is room, moving a card by one place,
// and the delete badge.
#include <gtest/gtest.h>

#include "kit/execution/ActionLookup.h"
#include "kit/palette/PaletteEditorViews.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/ui/Node.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/Views.h"

namespace quillmere {
namespace {

using platform::Point;
namespace ui = platform::ui;

// Puts the real grid view in a harness and acts on it as a user would, with clicks, drags,
// hovering and accessibility actions. Points come from the same geometry the view is laid out
// with, so a card is addressed by its slot. Callbacks from the grid state and from the view merely
// record what they receive; a change in the state's layouts is thus the view's own doing. Time and
// pending work move when the harness advances or settles. A last test sends a drag payload between
// two plain views.
Action preset(const std::string& name) { return *ActionLookup::fixedAction(ActionID("layout.place.preset." + name)); }

class PaletteEditorGridViewTest : public ::testing::Test {
 protected:
  PaletteEditorGridViewTest() {
    state->onSelect = [this](const Action& a) { selected.push_back(a); };
    state->onAdd = [this] { ++adds; };
    state->onReorder = [this](const std::vector<Action>& order) { reorders.push_back(order); };
  }
  // The callbacks capture the fixture, and the last one reads controlDown when asked, so a test
  // can press Control after the view has been built.
  ui::View grid() {
    return PaletteEditorGridView{state,
                                 metrics,
                                 [this] { ++addLayoutCalls; },
                                 [this](const Action& a) { deleted.push_back(a); },
                                 nullptr,
                                 nullptr,
                                 [this] { return controlDown; }};
  }
  // displayedItemCount includes the add card when it is shown, so with three cards slot 3 is the
  // add card. The slots are worked out from the state at the time of the call.
  Point cardCentre(int i) { return PaletteGeometry(state->displayedItemCount(), metrics).itemFrame(i).center(); }

  platform::VirtualMainLoop loop;
  std::vector<Action> cards{preset("leftHalf"), preset("rightHalf"), preset("fill")};
  // Three cards with a limit of four, so there is room for one more and the add card shows at
  // first.
  std::shared_ptr<PaletteGridState> state{std::make_shared<PaletteGridState>(cards, 4, true)};
  PaletteGridMetrics metrics{PaletteGridMetrics::standard(PixelGrid(2))};
  std::vector<Action> selected, deleted;
  std::vector<std::vector<Action>> reorders;
  // Two separate counters: the state's onAdd raises the first, the view's own callback the second.
  // One click on the add card must reach both.
  int adds{0}, addLayoutCalls{0};
  bool controlDown{false};
};

TEST_F(PaletteEditorGridViewTest, AClickAsksToReplaceTheCardButAControlClickDoesNot) {
  ui::ViewHarness h(loop, grid(), ui::HarnessOptions(std::nullopt));
  h.click(cardCentre(1));
  ASSERT_EQ(selected.size(), 1u) << h.dumpTree();
  EXPECT_EQ(selected[0], cards[1]);
  controlDown = true;
  h.click(cardCentre(1));
  // Still the one selection from the plain click, so the second click added nothing.
  EXPECT_EQ(selected.size(), 1u);
}

TEST_F(PaletteEditorGridViewTest, TheClickThatEndsADragDoesNotSelect) {
  ui::ViewHarness h(loop, grid(), ui::HarnessOptions(std::nullopt));
  // Thirty points is less than half the width of an 88-point card, so the press and the release
  // both fall on the first card. The drag's click gate is what keeps this from being taken as a
  // click.
  h.drag(cardCentre(0), {cardCentre(0).x + 30, cardCentre(0).y}, 4);
  EXPECT_TRUE(selected.empty());
  // The gate opens a turn after the drag ends, so time must pass before a click can count again.
  h.advance(0.1);
  h.click(cardCentre(0));
  EXPECT_EQ(selected.size(), 1u) << "the next click works";
}

TEST_F(PaletteEditorGridViewTest, DraggingACardPastItsNeighbourPersistsTheOrderOnce) {
  ui::ViewHarness h(loop, grid(), ui::HarnessOptions(std::nullopt));
  // Ends two points past the neighbour's centre, since a swap needs that centre to be reached.
  // Stopping short of it would leave the order as it was.
  h.drag(cardCentre(0), {cardCentre(1).x + 2, cardCentre(1).y}, 8);
  h.advance(0.5);
  ASSERT_EQ(reorders.size(), 1u) << h.dumpTree();
  EXPECT_EQ(reorders[0], (std::vector<Action>{cards[1], cards[0], cards[2]}));
}

TEST_F(PaletteEditorGridViewTest, TheAddCardShowsOnlyWhileThereIsRoom) {
  ui::ViewHarness h(loop, grid(), ui::HarnessOptions(std::nullopt));
  EXPECT_EQ(h.size().width, PaletteGeometry(4, metrics).totalWidth) << "three cards and the add card";
  h.click(cardCentre(3));
  EXPECT_EQ(adds, 1);
  EXPECT_EQ(addLayoutCalls, 1);
  state->setLayouts({cards[0], cards[1], cards[2], preset("topHalf")});
  h.settle();
  // The width is the same as before, because the fourth card has taken the add card's slot. It is
  // the click below that tells the two apart.
  EXPECT_EQ(h.size().width, PaletteGeometry(4, metrics).totalWidth);
  h.click(cardCentre(3));
  EXPECT_EQ(adds, 1) << "a full palette has no add card";
}

// The badge shows while the pointer rests on the card; a click at its centre, on the card's corner,
// removes the card and asks to replace nothing.
TEST_F(PaletteEditorGridViewTest, AClickOnAHoveredCardsDeleteBadgeRemovesIt) {
  ui::ViewHarness h(loop, grid(), ui::HarnessOptions(std::nullopt));
  const platform::Rect card = PaletteGeometry(state->displayedItemCount(), metrics).itemFrame(1);
  // The badge has to be brought up by hovering before it can be clicked, so the pointer goes to
  // the middle of the card first and then to its corner.
  h.moveMouse(card.center());
  h.advance(0.3);
  h.moveMouse(card.origin);
  h.advance(0.3);
  h.click(card.origin);
  h.advance(0.3);
  EXPECT_TRUE(selected.empty()) << "the click reached the card under the badge\n" << h.dumpTree();
  EXPECT_EQ(deleted, (std::vector<Action>{cards[1]}));
  // The delete callback just records the card, so it is the view that took the card out of the
  // state.
  EXPECT_EQ(state->layouts(), (std::vector<Action>{cards[0], cards[2]}));
}

TEST_F(PaletteEditorGridViewTest, AccessibilityMovesAndRemoval) {
  ui::ViewHarness h(loop, grid(), ui::HarnessOptions(std::nullopt));
  // Kept in a named variable because cardElements points into this tree; a temporary would leave
  // those pointers dangling.
  const ui::AXElement root = h.accessibility();
  std::vector<const ui::AXElement*> cardElements;
  // A std::function rather than a plain lambda, because it calls itself by name to go down the
  // tree.
  std::function<void(const ui::AXElement&)> walk = [&](const ui::AXElement& e) {
    // Cards are recognised by an action they offer. The add card does not offer it, so the walk
    // finds three elements although four are shown.
    if (std::find(e.actions.begin(), e.actions.end(), "Remove from Palette") != e.actions.end()) cardElements.push_back(&e);
    for (const auto& c : e.children) walk(c);
  };
  walk(root);
  ASSERT_EQ(cardElements.size(), 3u);
  auto has = [](const ui::AXElement* e, const char* action) {
    return std::find(e->actions.begin(), e->actions.end(), action) != e->actions.end();
  };
  // The first card has nothing before it and the last nothing after it. The add card behind the
  // last one does not count as a place to move to.
  EXPECT_FALSE(has(cardElements[0], "Move Earlier"));
  EXPECT_TRUE(has(cardElements[0], "Move Later"));
  EXPECT_FALSE(has(cardElements[2], "Move Later"));
  ASSERT_TRUE(cardElements[0]->perform("Move Later"));
  h.settle();
  ASSERT_EQ(reorders.size(), 1u);
  EXPECT_EQ(reorders[0], (std::vector<Action>{cards[1], cards[0], cards[2]}));
  // The tree taken earlier describes the old order, so a new one is read, and the pointers into
  // the old one are cleared before the second walk.
  const ui::AXElement again = h.accessibility();
  cardElements.clear();
  walk(again);
  ASSERT_EQ(cardElements.size(), 3u);
  // The move swapped the first two cards, so index 2 is still the third of the original cards.
  ASSERT_TRUE(cardElements[2]->perform("Remove from Palette"));
  h.settle();
  EXPECT_EQ(deleted, (std::vector<Action>{cards[2]}));
  EXPECT_EQ(state->layouts(), (std::vector<Action>{cards[1], cards[0]}));
}

}  // namespace
}  // namespace quillmere

namespace quillmere {
namespace {

// Follows a payload the whole way: encoded when dragged, matched by content type at the
// destination, and decoded from the string that arrives there.
TEST(PaletteDragPayloadTransferTest, ThePayloadTravelsAsJSONUnderItsContentType) {
  platform::VirtualMainLoop loop;
  const PaletteDragPayload payload{ActionID("layout.place.preset.leftHalf"), 2, 0,
                                   PaletteDragPayload::DragOperation::reorder};
  std::optional<PaletteDragPayload> dropped;
  ui::ViewHarness h(loop,
                    ui::HStack({ui::Text("card").frame(50, 50).draggable(PaletteDragPayload::contentType,
                                                                         [payload] { return payload.encode(); })
                                    .accessibilityIdentifier("s"),
                                ui::ColorView(ui::Color::black()).frame(50, 50)
                                    .dropDestination(PaletteDragPayload::contentType,
                                                     [&](const std::string& data, Point) {
                                                       dropped = PaletteDragPayload::decode(data);
                                                       // The destination reports whether it could use the
                                                       // data, so a string that does not decode is refused.
                                                       return dropped.has_value();
                                                     })
                                    .accessibilityIdentifier("d")}),
                    ui::HarnessOptions(std::nullopt));
  h.drag(h.find("s").frame().center(), h.find("d").frame().center(), 5);
  // An empty optional never equals a value, so this fails as well when no drop arrives.
  EXPECT_EQ(dropped, payload);
}

}  // namespace
}  // namespace quillmere
