/*
 * Exercises the switcher session as plain data, with no view or model around it: stepping, row
 * moves, removal, replacement and update of items, each judged mainly by where the selected index
 * ends up. Two helpers build the items and sessions, and the tests set the index directly, so a
 * case can start from a position outside the list. Table-driven cases cover the arithmetic. The
 * later tests run several edits on one session, so their steps depend on the list left by the step
 * before.
 */
#include "kit/switcher/SwitcherSession.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace quillmere {
namespace {

SwitcherItem item(std::int32_t pid, std::int64_t key, std::string title = "") {
  SwitcherItem result;
  result.pid = pid;
  result.window.id = key;
  result.window.windowID = static_cast<std::uint32_t>(key);
  result.window.title = std::move(title);
  return result;
}

// Keys are 1-based and all items share pid 100, so the item at index i has key i + 1. The
// selection is stored unchecked.
SwitcherSession sessionOf(std::int64_t count, std::int64_t selected) {
  SwitcherSession session;
  for (std::int64_t i = 0; i < count; ++i) session.items.push_back(item(100, i + 1));
  session.selectedIndex = selected;
  return session;
}

TEST(SwitcherSession, StepsWrapOnAFreshPressAndStopOnARepeat) {
  struct Case {
    std::int64_t count, from;
    bool forward, isRepeat;
    std::int64_t expected;
  };
  // The last two cases start out of range: a repeat from 7 stops at the last index, 2, while a
  // fresh step back from -4 wraps as -5 modulo 3, giving 1.
  const Case cases[] = {
      {3, 2, true, false, 0}, {3, 2, true, true, 2},   {3, 0, false, false, 2}, {3, 0, false, true, 0},
      {3, 1, true, false, 2}, {3, 1, false, true, 0},  {0, 0, true, false, 0},  {0, 0, false, true, 0},
      {1, 0, true, false, 0}, {3, 7, true, true, 2},   {3, -4, false, false, 1},
  };
  for (const auto& c : cases) {
    auto session = sessionOf(c.count, c.from);
    if (c.forward) session.selectNext(c.isRepeat);
    else session.selectPrevious(c.isRepeat);
    EXPECT_EQ(session.selectedIndex, c.expected)
        << "count " << c.count << " from " << c.from << (c.forward ? " next" : " previous") << " repeat " << c.isRepeat;
  }
}

TEST(SwitcherSession, MovesByRowsWithoutWrappingAndLandsOnTheLastItemOfAShortRow) {
  struct Case {
    std::int64_t count, from, rows, columns, expected;
  };
  // Seven items in three columns leave index 6 alone in the last row, so 4 + 3 = 7 lands on 6. A
  // move above the first row stays put, and zero columns count as one: 2 moves to 3.
  const Case cases[] = {
      {7, 1, 1, 3, 4},  {7, 4, 1, 3, 6}, {7, 5, 1, 3, 6}, {7, 6, 1, 3, 6}, {7, 1, -1, 3, 1}, {7, 4, -1, 3, 1},
      {7, 6, -1, 3, 3}, {7, 2, 1, 0, 3}, {7, 6, 1, 0, 6}, {7, 0, -1, 0, 0}, {0, 0, 1, 3, 0}, {7, 0, 2, 3, 6},
  };
  for (const auto& c : cases) {
    auto session = sessionOf(c.count, c.from);
    session.moveSelection(c.rows, c.columns);
    EXPECT_EQ(session.selectedIndex, c.expected)
        << "count " << c.count << " from " << c.from << " rows " << c.rows << " columns " << c.columns;
  }
}

TEST(SwitcherSession, RemovingAnItemKeepsTheSelectionOnTheSameItemOrItsSuccessor) {
  auto session = sessionOf(4, 2);
  const auto selected = session.items[2].id();
  session.removeItem(session.items[0].id());
  EXPECT_EQ(session.selectedItem()->id(), selected);

  session.removeItem(selected);  // the selected one: its successor takes its place
  // Fatal on purpose, since items[1] is read below.
  ASSERT_EQ(session.items.size(), 2u);
  EXPECT_EQ(session.selectedIndex, 1);
  EXPECT_EQ(session.selectedItem()->window.id, 4);

  session.removeItem(session.items[1].id());  // the selected last item: the new last one
  EXPECT_EQ(session.selectedIndex, 0);

  session.removeItem(SwitcherItem::ID{999, 1});  // unknown identity: nothing
  EXPECT_EQ(session.items.size(), 1u);
  session.removeItem(session.items[0].id());
  EXPECT_TRUE(session.items.empty());
  EXPECT_EQ(session.selectedIndex, 0);
}

TEST(SwitcherSession, RemovingAProcessMovesTheSelectionBackByItsItemsBeforeIt) {
  SwitcherSession session;
  session.items = {item(1, 10), item(2, 20), item(2, 21), item(2, 22), item(3, 30), item(2, 23)};
  session.selectedIndex = 3;  // pid 2's third item, after two of its own
  // Only removed items before the selection shift it: 3 - 2 = 1. Key 23, behind it, does not
  // count.
  session.removeItems(2);
  ASSERT_EQ(session.items.size(), 2u);
  EXPECT_EQ(session.selectedIndex, 1);
  EXPECT_EQ(session.selectedItem()->pid, 3);  // the first remaining item after the removed run

  session.removeItems(3);
  session.removeItems(1);
  EXPECT_EQ(session.selectedIndex, 0);
  EXPECT_TRUE(session.items.empty());
}

TEST(SwitcherSession, ReplacingTheListFollowsTheSelectedWindowOrKeepsThePositionClamped) {
  auto session = sessionOf(4, 0);
  const auto selected = session.items[0];
  std::vector<SwitcherItem> moved = {item(100, 2), item(100, 3), item(100, 4), selected};
  session.replaceItems(moved);
  EXPECT_EQ(session.selectedIndex, 3);

  session.replaceItems({item(100, 7), item(100, 8)});  // the selected window is gone
  EXPECT_EQ(session.selectedIndex, 1);

  session.selectedIndex = 5;  // outside: nothing remembered, only clamped
  // Key 8 survives at index 0, so a result of 2 shows that the index was not clamped onto key 8
  // first and then followed.
  session.replaceItems({item(100, 8), item(100, 9), item(100, 10)});
  EXPECT_EQ(session.selectedIndex, 2);

  session.replaceItems({});
  EXPECT_EQ(session.selectedIndex, 0);
}

TEST(SwitcherSession, UpdatingAnItemOverwritesItByIdentityAndKeepsTheSelection) {
  auto session = sessionOf(3, 2);
  auto changed = session.items[1];
  changed.window.isMinimized = true;
  changed.window.title = "Renamed";
  changed.isOnOtherSpace = true;
  session.updateItem(changed);
  EXPECT_EQ(session.items[1], changed);
  EXPECT_EQ(session.selectedIndex, 2);

  const auto before = session;
  session.updateItem(item(555, 2));  // same key, other process: another identity
  EXPECT_EQ(session, before);
}

TEST(SwitcherItem, IdentityIsProcessAndListingKey) {
  auto a = item(1, 5, "A");
  auto b = item(1, 5, "B");
  EXPECT_EQ(a.id(), b.id());
  EXPECT_NE(a, b);
  EXPECT_NE(item(1, 5).id(), item(2, 5).id());
  EXPECT_NE(item(1, 5).id(), item(1, -5).id());
  // Four ids go in, but b's equals that of item(1, 5) despite the other title, so three remain.
  std::unordered_set<SwitcherItem::ID> ids{item(1, 5).id(), item(2, 5).id(), item(1, 6).id(), b.id()};
  EXPECT_EQ(ids.size(), 3u);
}

}  // namespace
}  // namespace quillmere
