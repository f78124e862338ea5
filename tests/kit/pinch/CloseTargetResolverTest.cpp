// The close-target resolver over scripted trees: which buttons are close controls, what a point over
// tabs, sheets and plain content resolves to, and how ambiguity, deep or wide trees, the read budget and
// the deadline end in no target.
#include <gtest/gtest.h>

#include "ScriptedAccessibilityTree.h"
#include "kit/pinch/AXPinchCloseTargetResolver.h"

namespace quillmere {
namespace {

using testing_support::Element;
using testing_support::Node;
using testing_support::ScriptedTree;
using platform::Point;
using platform::Rect;
using Kind = AXPinchCloseTargetResolver::Resolution::Kind;

TEST(CloseControlTest, TitleDecidesThenGlyphsDeferToTheDescription) {
  struct Case {
    const char* role;
    std::optional<std::string> subrole, title, description;
    bool closes;
  };
  const Case cases[] = {
      {"AXButton", "AXCloseButton", std::nullopt, std::nullopt, true},
      {"AXButton", std::nullopt, "Close", std::nullopt, true},
      {"AXButton", std::nullopt, "  DISMISS\n", std::nullopt, true},
      {"AXButton", std::nullopt, "Закрыть", std::nullopt, true},
      {"AXButton", std::nullopt, "\u00d7", "Close Tab", true},
      {"AXButton", std::nullopt, "\u00d7", "", false},
      {"AXButton", std::nullopt, "\u00d7", "more", false},
      {"AXButton", std::nullopt, "x", "close", true},
      {"AXButton", std::nullopt, "", "close button", true},
      {"AXButton", std::nullopt, std::nullopt, std::nullopt, false},
      {"AXButton", std::nullopt, "Open", "close", false},  // the title decides
      {"AXGroup", "AXCloseButton", "Close", std::nullopt, false},
  };
  for (const Case& c : cases) {
    Node n;
    n.role = c.role;
    n.subrole = c.subrole;
    n.title = c.title;
    n.description = c.description;
    EXPECT_EQ(AXPinchCloseTargetResolver::isCloseControl(n), c.closes)
        << c.role << " title=" << c.title.value_or("-") << " description=" << c.description.value_or("-");
  }
}

// A window of 800 x 600 at the origin with a tab strip of two tabs (200 wide, y 28 to 56) whose close
// buttons sit at their left ends.
class ResolverTest : public ::testing::Test {
 protected:
  ResolverTest() {
    std::tie(window, windowClose) = tree.window(Rect{0, 0, 800, 600});
    group = tree.add(window, ScriptedTree::node("AXTabGroup", Rect{0, 28, 800, 28}));
  }
  Element tab(double x, bool withClose, std::optional<std::string> title = "\u00d7",
              std::optional<std::string> description = "close tab") {
    Node t = ScriptedTree::node("AXRadioButton", Rect{x, 28, 200, 28});
    Element e = tree.add(group, t);
    if (withClose) tree.button(e, Rect{x + 6, 35, 14, 14}, title, description);
    return e;
  }
  AXPinchCloseTargetResolver::Resolution resolveAt(Point p, std::optional<Element> hit) {
    tree.hit = hit;
    return AXPinchCloseTargetResolver(tree.access()).resolve(p);
  }
  Element closeOf(Element parent) { return tree.kids[parent].front(); }

  ScriptedTree tree;
  Element window, windowClose, group;
};

TEST_F(ResolverTest, TabsResolveToTheirOwnCloseButtonWhereverThePointerIs) {
  const Element first = tab(0, true);
  const Element second = tab(200, true);
  // Over the tab's body and over its close button.
  auto onBody = resolveAt({300, 40}, second);
  ASSERT_EQ(onBody.kind, Kind::target);
  EXPECT_EQ(onBody.target->container, second);
  EXPECT_EQ(onBody.target->anchor, second);
  EXPECT_EQ(onBody.target->button, closeOf(second));
  EXPECT_EQ(onBody.target->window, window);
  auto onButton = resolveAt({210, 40}, closeOf(second));
  ASSERT_EQ(onButton.kind, Kind::target);
  EXPECT_EQ(onButton.target->anchor, closeOf(second));
  EXPECT_EQ(onButton.target->container, second);
  EXPECT_NE(onButton.target->button, closeOf(first));
}

TEST_F(ResolverTest, ATabStripWithoutARecognisableCloseControlIsBlocked) {
  const Element plain = tab(0, true, "\u00d7", "");  // a glyph whose description says nothing
  EXPECT_EQ(resolveAt({100, 40}, plain).kind, Kind::blocked);
  // A part of the strip with no tab under the pointer is nothing to close.
  EXPECT_EQ(resolveAt({700, 40}, group).kind, Kind::none);
}

TEST_F(ResolverTest, PlainContentResolvesToTheWindowAndItsCloseButton) {
  const Element content = tree.add(window, ScriptedTree::node("AXGroup", Rect{0, 56, 800, 544}));
  tree.add(content, ScriptedTree::node("AXStaticText", Rect{20, 80, 200, 20}));
  auto r = resolveAt({100, 300}, content);
  ASSERT_EQ(r.kind, Kind::target);
  EXPECT_EQ(r.target->container, window);
  EXPECT_EQ(r.target->button, windowClose);
}

TEST_F(ResolverTest, TwoCloseControlsInOnePartGiveNoTarget) {
  Node sheetNode = ScriptedTree::node("AXSheet", Rect{200, 28, 400, 300});
  const Element sheet = tree.add(window, sheetNode);
  tree.button(sheet, Rect{220, 280, 60, 24}, "Close");
  tree.button(sheet, Rect{300, 280, 60, 24}, "Dismiss");
  EXPECT_EQ(resolveAt({400, 100}, sheet).kind, Kind::blocked);
  // The same with one of them: the sheet closes.
  tree.kids[sheet].pop_back();
  auto r = resolveAt({400, 100}, sheet);
  ASSERT_EQ(r.kind, Kind::target);
  EXPECT_EQ(r.target->container, sheet);
}

TEST_F(ResolverTest, AContainerCloseButtonMustBeAnEnabledPressableButtonOfItsOwn) {
  const Element sheet = tree.add(window, ScriptedTree::node("AXSheet", Rect{200, 28, 400, 300}));
  const Element close = tree.button(sheet, Rect{220, 280, 60, 24}, "OK");
  tree.nodes[sheet].closeButton = close;
  EXPECT_EQ(resolveAt({400, 100}, sheet).kind, Kind::target);
  tree.nodes[close].enabled = false;  // as a button that reports no "AXEnabled"
  EXPECT_EQ(resolveAt({400, 100}, sheet).kind, Kind::blocked);
  tree.nodes[close].enabled = true;
  tree.notPressable.insert(close.part());
  EXPECT_EQ(resolveAt({400, 100}, sheet).kind, Kind::blocked);
  tree.notPressable.clear();
  tree.nodes[sheet].enabled = false;
  EXPECT_EQ(resolveAt({400, 100}, sheet).kind, Kind::blocked);
}

TEST_F(ResolverTest, TreesTooDeepOrTooWideHaveNoCloseControl) {
  // A close button nine levels below the sheet.
  const Element sheet = tree.add(window, ScriptedTree::node("AXSheet", Rect{200, 28, 400, 300}));
  Element level = sheet;
  for (int depth = 0; depth < 8; ++depth) level = tree.add(level, ScriptedTree::node("AXList", Rect{200, 28, 400, 300}));
  tree.button(level, Rect{220, 280, 60, 24}, "Close");
  EXPECT_EQ(resolveAt({400, 100}, sheet).kind, Kind::blocked);
  // One level less is found.
  tree.kids[sheet] = {tree.kids[tree.kids[sheet].front()].front()};
  EXPECT_EQ(resolveAt({400, 100}, sheet).kind, Kind::target);

  // A part with 97 children answers nothing about itself.
  const Element wide = tree.add(window, ScriptedTree::node("AXPopover", Rect{600, 300, 150, 150}));
  tree.button(wide, Rect{610, 310, 20, 20}, "Close");
  for (int i = 0; i < 96; ++i) tree.add(wide, ScriptedTree::node("AXButton", Rect{610, 400, 10, 10}));
  EXPECT_EQ(resolveAt({700, 350}, wide).kind, Kind::blocked);
  tree.kids[wide].pop_back();
  EXPECT_EQ(resolveAt({700, 350}, wide).kind, Kind::target);
}

TEST_F(ResolverTest, TheReadBudgetAndTheDeadlineEndTheWalkUndecided) {
  const Element sheet = tree.add(window, ScriptedTree::node("AXSheet", Rect{200, 28, 400, 300}));
  tree.button(sheet, Rect{220, 280, 60, 24}, "Close");
  ASSERT_EQ(resolveAt({400, 100}, sheet).kind, Kind::target);
  const int readsForOne = tree.reads;
  EXPECT_LE(readsForOne, AXPinchCloseTargetResolver::readBudget);

  // Enough groups that the close-control search cannot finish within 160 reads.
  for (int i = 0; i < 90; ++i) {
    Element g = tree.add(sheet, ScriptedTree::node("AXGroup", Rect{400, 400, 10, 10}));
    tree.add(g, ScriptedTree::node("AXStaticText", Rect{400, 400, 10, 10}));
  }
  tree.reads = 0;
  EXPECT_EQ(resolveAt({400, 100}, sheet).kind, Kind::blocked) << tree.reads;
  EXPECT_LE(tree.reads, AXPinchCloseTargetResolver::readBudget + 1);  // with the hit test

  // Slow reads: the deadline passes after three of them, before the walk could finish.
  tree.kids[sheet].resize(1);
  tree.secondsPerRead = 0.01;
  ASSERT_EQ(resolveAt({400, 100}, sheet).kind, Kind::target);
  tree.secondsPerRead = 0.03;
  tree.reads = 0;
  EXPECT_EQ(resolveAt({400, 100}, sheet).kind, Kind::blocked);
  EXPECT_LE(tree.reads, 3);
}

TEST_F(ResolverTest, APressRevalidatesTheTarget) {
  const Element first = tab(0, true);
  const Element second = tab(200, true);
  auto r = resolveAt({300, 40}, second);
  ASSERT_EQ(r.kind, Kind::target);
  AXPinchCloseTargetResolver resolver(tree.access());
  // Another tab took its place: the anchor now lies in the first tab.
  AXPinchCloseTargetResolver::Target moved = *r.target;
  moved.anchor = first;
  EXPECT_FALSE(resolver.press(moved));
  EXPECT_TRUE(tree.pressed.empty());
  EXPECT_TRUE(resolver.press(*r.target));
  ASSERT_EQ(tree.pressed.size(), 1u);
  EXPECT_EQ(tree.pressed.front(), closeOf(second));
}

TEST_F(ResolverTest, NothingUnderThePointerOrAPointThatIsNotFinite) {
  EXPECT_EQ(resolveAt({100, 100}, std::nullopt).kind, Kind::none);
  EXPECT_EQ(resolveAt({std::nan(""), 100}, window).kind, Kind::none);
  // An element whose parents never reach a window.
  const Element stray = tree.add(std::nullopt, ScriptedTree::node("AXGroup", Rect{0, 0, 10, 10}));
  EXPECT_EQ(resolveAt({5, 5}, stray).kind, Kind::none);
}

}  // namespace
}  // namespace quillmere
