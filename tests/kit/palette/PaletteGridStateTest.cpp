// The palette grid model: cutting to the maximum, repeats, equal writes, hover, reorder and removal rules.
#include <gtest/gtest.h>

#include "kit/execution/ActionLookup.h"
#include "kit/palette/PaletteGridState.h"

namespace quillmere {
namespace {

// Drives the grid state directly, without a panel or view: each test builds a state from a card
// list, a maximum and an editing flag, writes to it, and counts what reaches its observers and
// callbacks. The helpers make the lists from fixed preset actions, so equal names give equal cards
// and whole lists can be compared. A preset name must be one the lookup knows, since its result is
// dereferenced unchecked.
Action preset(const std::string& name) { return *ActionLookup::fixedAction(ActionID("layout.place.preset." + name)); }

std::vector<Action> presets(std::initializer_list<const char*> names) {
  std::vector<Action> list;
  for (const char* n : names) list.push_back(preset(n));
  return list;
}

std::vector<Action> firstPresets(std::size_t count) {
  std::vector<Action> list;
  for (const auto& a : ActionLookup::fixedActions()) {
    if (list.size() == count) break;
    if (a.actionID().rawValue().starts_with("layout.place.preset.")) list.push_back(a);
  }
  return list;
}

TEST(PaletteGridStateTest, CreationCutsToTheMaximumAndDropsRepeats) {
  // A maximum below 1 is raised to 1, so even a limit of 0 keeps the first card.
  PaletteGridState zero(presets({"leftHalf", "rightHalf"}), 0, false);
  EXPECT_EQ(zero.maxLayoutCount(), 1);
  EXPECT_EQ(zero.layouts(), presets({"leftHalf"}));
  PaletteGridState negative({}, -4, false);
  EXPECT_EQ(negative.maxLayoutCount(), 1);
  const auto fifteen = firstPresets(15);
  // The slice below reads begin() + 12, which is valid only if the lookup really supplied that
  // many presets.
  ASSERT_EQ(fifteen.size(), 15u);
  PaletteGridState twelve(fifteen, 12, false);
  EXPECT_EQ(twelve.layouts(), std::vector<Action>(fifteen.begin(), fifteen.begin() + 12));
  PaletteGridState repeats(presets({"leftHalf", "rightHalf", "leftHalf", "fill"}), 12, false);
  EXPECT_EQ(repeats.layouts(), presets({"leftHalf", "rightHalf", "fill"})) << "later repeats are dropped";
}

TEST(PaletteGridStateTest, EqualWritesNotifyNobody) {
  PaletteGridState state(presets({"leftHalf", "rightHalf"}), 12, false);
  int notified = 0;
  platform::Subscription s = state.observedLayouts().observe([&](const auto&) { ++notified; });
  state.setLayouts(presets({"leftHalf", "rightHalf"}));
  // Zero here covers two things: subscribing does not call the observer by itself, and a list
  // equal to the current one is not announced.
  EXPECT_EQ(notified, 0);
  state.setLayouts(firstPresets(13));
  // Thirteen cards are cut to twelve within the one write, so the observer hears of it once.
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(state.layouts().size(), 12u);
}

TEST(PaletteGridStateTest, HoverReportsOnlyChanges) {
  PaletteGridState state(presets({"leftHalf", "rightHalf"}), 12, false);
  std::vector<std::optional<Action>> reports;
  state.onHover = [&](const std::optional<Action>& a) { reports.push_back(a); };
  // The hover starts empty, so this first write changes nothing. Of the four writes only the
  // second and the fourth are reported.
  state.setHoveredAction(std::nullopt);
  state.setHoveredAction(preset("leftHalf"));
  state.setHoveredAction(preset("leftHalf"));
  state.setHoveredAction(std::nullopt);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0], preset("leftHalf"));
  EXPECT_EQ(reports[1], std::nullopt);
}

TEST(PaletteGridStateTest, ReorderTakesOnlyTheSameCards) {
  PaletteGridState state(presets({"leftHalf", "rightHalf", "fill"}), 12, true);
  std::vector<std::vector<Action>> reports;
  state.onReorder = [&](const std::vector<Action>& order) { reports.push_back(order); };
  state.reorder(presets({"fill", "leftHalf", "rightHalf"}));
  state.reorder(presets({"fill", "leftHalf", "rightHalf"}));
  // topHalf is not among the cards, so the whole order is refused although the count matches; the
  // shorter list after it is refused too, and the first accepted order stays.
  state.reorder(presets({"fill", "leftHalf", "topHalf"}));
  state.reorder(presets({"fill", "leftHalf"}));
  ASSERT_EQ(reports.size(), 2u) << "an unchanged order still reports; other members or counts do not";
  EXPECT_EQ(state.layouts(), presets({"fill", "leftHalf", "rightHalf"}));
}

TEST(PaletteGridStateTest, RemoveDropsTheFirstCardWithTheId) {
  PaletteGridState state(presets({"leftHalf", "rightHalf"}), 12, true);
  int deleted = 0;
  state.onDelete = [&](const Action&) { ++deleted; };
  // An action that is not in the grid must leave onDelete uncalled, or a caller would record a
  // removal that never happened.
  state.remove(preset("fill"));
  EXPECT_EQ(deleted, 0);
  state.remove(preset("leftHalf"));
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(state.layouts(), presets({"rightHalf"}));
}

TEST(PaletteGridStateTest, DisplayedItemCountAddsTheAddTileWhileEditingBelowTheMaximum) {
  // Four cards plus the add tile make 5. At 12 of 12 there is no room for the tile, and outside
  // editing it is not counted.
  EXPECT_EQ(PaletteGridState(firstPresets(4), 12, true).displayedItemCount(), 5);
  EXPECT_EQ(PaletteGridState(firstPresets(12), 12, true).displayedItemCount(), 12);
  EXPECT_EQ(PaletteGridState(firstPresets(4), 12, false).displayedItemCount(), 4);
}

}  // namespace
}  // namespace quillmere
