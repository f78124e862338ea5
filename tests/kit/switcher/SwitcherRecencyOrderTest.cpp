/*
 * Checks the bookkeeping that ranks windows and applications by recent use, on plain values
 * without a desktop. The order keeps a window list and an application list, both most recent
 * first, and a map from each window to its owner. Seeding fills them, activations and focus
 * changes move entries forward, and removal and pruning take entries out. Sorting then reads the
 * ranks to arrange switcher items or process ids.
 */
#include "kit/switcher/SwitcherRecencyOrder.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

// Windows A..E of the examples.
constexpr std::uint32_t A = 1, B = 2, C = 3, D = 4, E = 5;

// Application 1 owns A, B and D, and application 2 owns C, so C sits between windows of the other
// owner.
SwitcherRecencyOrder seeded() {
  SwitcherRecencyOrder order;
  order.seed({{A, 1}, {B, 1}, {C, 2}, {D, 1}});
  return order;
}

// The key identifies the item in the results, while the optional window number is what the order
// ranks by.
SwitcherItem item(std::int32_t pid, std::optional<std::uint32_t> window, std::int64_t key) {
  SwitcherItem result;
  result.pid = pid;
  result.window.id = key;
  result.window.windowID = window;
  return result;
}

std::vector<std::int64_t> keys(const std::vector<SwitcherItem>& items) {
  std::vector<std::int64_t> result;
  for (const auto& i : items) result.push_back(i.window.id);
  return result;
}

TEST(SwitcherRecencyOrder, SeedsInStackingOrderAndAddsOnlyWhatIsUnknown) {
  auto order = seeded();
  EXPECT_EQ(order.windows, (std::vector<std::uint32_t>{A, B, C, D}));
  EXPECT_EQ(order.apps, (std::vector<std::int32_t>{1, 2}));
  // All windows of the activated application move to the front and the rest keep their order, so C
  // passes A and B.
  order.noteAppActivated(2);
  EXPECT_EQ(order.apps, (std::vector<std::int32_t>{2, 1}));
  EXPECT_EQ(order.windows, (std::vector<std::uint32_t>{C, A, B, D}));

  order.seed({{D, 3}, {E, 3}, {A, 1}});  // known windows keep their place and their owner
  EXPECT_EQ(order.windows, (std::vector<std::uint32_t>{C, A, B, D, E}));
  EXPECT_EQ(order.windowApps.at(D), 1);
  EXPECT_EQ(order.apps, (std::vector<std::int32_t>{2, 1, 3}));
}

TEST(SwitcherRecencyOrder, ActivatingAnAppWithoutKnownWindowsMovesOnlyTheApp) {
  auto order = seeded();
  // Application 9 was never seeded; it is still recorded, as the most recent one.
  order.noteAppActivated(9);
  EXPECT_EQ(order.apps, (std::vector<std::int32_t>{9, 1, 2}));
  EXPECT_EQ(order.windows, (std::vector<std::uint32_t>{A, B, C, D}));
}

TEST(SwitcherRecencyOrder, AFocusedWindowGoesFirstInTheFrontAppAndAheadOfItsOwnInTheBackground) {
  struct Case {
    bool isFrontmost;
    std::int32_t pid;
    std::vector<std::uint32_t> windows;
    std::vector<std::int32_t> apps;
  };
  const Case cases[] = {
      {false, 1, {C, E, A, B, D}, {2, 1}},
      {true, 1, {E, C, A, B, D}, {1, 2}},
      {false, 7, {C, A, B, D, E}, {2, 1, 7}},  // an app with no windows yet: at the end
  };
  for (const auto& c : cases) {
    auto order = seeded();
    order.noteAppActivated(2);  // windows C, A, B, D; apps 2, 1
    // E is new to the order. In the background it goes just before A, the first window of
    // application 1, and the application list stays as it was; in front, E and its application
    // both go first.
    order.noteWindowFocused(E, c.pid, c.isFrontmost);
    EXPECT_EQ(order.windows, c.windows) << "frontmost " << c.isFrontmost << " pid " << c.pid;
    EXPECT_EQ(order.apps, c.apps) << "frontmost " << c.isFrontmost << " pid " << c.pid;
    EXPECT_EQ(order.windowApps.at(E), c.pid);
  }

  auto order = seeded();
  order.noteWindowFocused(B, 1, false);  // a known window of the app moves ahead of its siblings
  EXPECT_EQ(order.windows, (std::vector<std::uint32_t>{B, A, C, D}));
}

TEST(SwitcherRecencyOrder, RemovingAnAppForgetsItsWindowsAndPruningKeepsAppPlaces) {
  auto order = seeded();
  order.removeApp(1);
  EXPECT_EQ(order.windows, (std::vector<std::uint32_t>{C}));
  EXPECT_EQ(order.apps, (std::vector<std::int32_t>{2}));
  EXPECT_EQ(order.windowApps.size(), 1u);

  order = seeded();
  // The argument lists the windows that still exist. A and D are dropped, and the unknown 99 is
  // not added.
  order.prune({B, C, 99});
  EXPECT_EQ(order.windows, (std::vector<std::uint32_t>{B, C}));
  EXPECT_EQ(order.apps, (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(order.windowApps.size(), 2u);
  // Even with no windows left both applications keep their rank, unlike after removeApp.
  order.prune({});
  EXPECT_TRUE(order.windows.empty());
  EXPECT_TRUE(order.windowApps.empty());
  EXPECT_EQ(order.apps.size(), 2u);
}

TEST(SwitcherRecencyOrder, SortsByWindowThenAppThenGivenOrder) {
  auto order = seeded();
  order.noteAppActivated(2);  // windows C, A, B, D; apps 2, 1
  // Items 30, 10, 20 and 40 hold C, A, B and D, ranks 0 to 3. Window 77 is unknown but its
  // application 2 ranks first, then -2 of application 1; -1 and 88 belong to the unknown 3.
  const std::vector<SwitcherItem> items = {
      item(1, D, 40), item(3, std::nullopt, -1), item(1, std::nullopt, -2), item(2, 77, 77),
      item(1, A, 10), item(2, C, 30), item(3, 88, 88), item(1, B, 20),
  };
  // Known windows first by rank; then unknown or missing windows by app rank (2, 1, then unknown 3),
  // ties in the given order.
  EXPECT_EQ(keys(order.ordered(items)), (std::vector<std::int64_t>{30, 10, 20, 40, 77, -2, -1, 88}));
  EXPECT_EQ(order.orderedApps({5, 1, 4, 2}), (std::vector<std::int32_t>{2, 1, 5, 4}));

  // With nothing recorded every item ties, so the sort has to be stable to return the given order.
  const SwitcherRecencyOrder empty;
  EXPECT_EQ(keys(empty.ordered(items)), keys(items));
  EXPECT_EQ(empty.orderedApps({3, 1, 2}), (std::vector<std::int32_t>{3, 1, 2}));
}

}  // namespace
}  // namespace quillmere
