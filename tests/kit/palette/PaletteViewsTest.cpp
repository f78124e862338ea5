// The palette's cards on their plate: at most 12 drawn, the size of an empty palette, a card without a
// picture keeping its cell, and the hover moving from card to card.
#include <gtest/gtest.h>

#include "kit/execution/ActionLookup.h"
#include "kit/palette/PaletteViews.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/ui/Node.h"
#include "platform/ui/ViewHarness.h"

namespace quillmere {
namespace {

using platform::Point;
namespace ui = platform::ui;

std::vector<Action> presets(std::size_t count) {
  std::vector<Action> list;
  for (const auto& a : ActionLookup::fixedActions()) {
    if (list.size() == count) break;
    if (a.actionID().rawValue().starts_with("layout.place.preset.")) list.push_back(a);
  }
  return list;
}

int labelledCards(const ui::AXElement& e) {
  int n = e.label.empty() ? 0 : 1;
  for (const auto& c : e.children) n += labelledCards(c);
  return n;
}

class PaletteViewsTest : public ::testing::Test {
 protected:
  ui::View container(const std::shared_ptr<PaletteGridState>& state) {
    return PaletteContainerView{state, metrics, false, LayoutViewStyle::glass, true, std::nullopt, true, nullptr, nullptr};
  }
  platform::VirtualMainLoop loop;
  PaletteGridMetrics metrics{PaletteGridMetrics::standard(PixelGrid(2))};
};

TEST_F(PaletteViewsTest, AtMostTwelveCardsOnAPlateSizedForThem) {
  auto state = std::make_shared<PaletteGridState>(presets(13), 20, false);
  ASSERT_EQ(state->layouts().size(), 13u);
  ui::ViewHarness h(loop, container(state), ui::HarnessOptions(std::nullopt));
  EXPECT_EQ(h.size(), (platform::Size{719, 166}));
  EXPECT_EQ(labelledCards(h.accessibility()), 12) << h.dumpTree();
}

TEST_F(PaletteViewsTest, AnEmptyPaletteHasTheSizeOfOneCardAndNoCard) {
  auto state = std::make_shared<PaletteGridState>(std::vector<Action>{}, 12, false);
  ui::ViewHarness h(loop, container(state), ui::HarnessOptions(std::nullopt));
  EXPECT_EQ(h.size(), (platform::Size{128, 95}));
  EXPECT_EQ(labelledCards(h.accessibility()), 0);
}

TEST_F(PaletteViewsTest, HoverFollowsThePointerFromCardToCardAndACardClickSelects) {
  auto cards = presets(3);
  cards[1] = Action(PlacementSpec::inlineGrid(GridRect{0, 0, 6, 6}));  // no picture
  auto state = std::make_shared<PaletteGridState>(cards, 12, false);
  std::vector<Action> selected;
  state->onSelect = [&](const Action& a) { selected.push_back(a); };
  ui::ViewHarness h(loop, container(state), ui::HarnessOptions(std::nullopt));
  EXPECT_EQ(labelledCards(h.accessibility()), 2) << "the card without a picture draws nothing";
  const PaletteGeometry g(3, metrics);
  h.moveMouse(g.itemFrame(0).center());
  EXPECT_EQ(state->hoveredAction(), cards[0]);
  h.moveMouse(g.itemFrame(2).center());
  EXPECT_EQ(state->hoveredAction(), cards[2]) << "the pictureless card keeps its cell, so the third is still third";
  h.click(g.itemFrame(1).center());
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected[0], cards[1]) << "an empty cell still takes its click";
}

}  // namespace
}  // namespace quillmere
