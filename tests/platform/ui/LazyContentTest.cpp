// Lazy stacks and grids in a scroll view: only the elements in reach of the visible part are made, the
// rest stands as estimated space; scrolling, a taller viewport, scrolling to an identity and lookups
// (the harness, the accessibility tree) make more. Elsewhere every element is made.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/ui/Accessibility.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/State.h"
#include "platform/ui/Transaction.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/Views.h"

namespace quillmere::platform::ui {
namespace {

constexpr int kRows = 100;
constexpr double kRowHeight = 40;  // with the default spacing of 8, one row every 48 points

class LazyContentTest : public ::testing::Test {
 protected:
  VirtualMainLoop loop;
  std::shared_ptr<std::set<int>> made = std::make_shared<std::set<int>>();

  // A row that records that its body ran.
  View row(int i) const {
    auto made = this->made;
    return View::component("Row", [made, i](BodyContext&) {
             made->insert(i);
             return ColorView(Color::black()).frame(std::nullopt, kRowHeight);
           })
        .accessibilityIdentifier("r" + std::to_string(i))
        .id(Identity(i));
  }
  std::vector<View> rows(int count = kRows) const {
    std::vector<View> out;
    for (int i = 0; i < count; ++i) out.push_back(row(i));
    return out;
  }
  int highestMade() const { return made->empty() ? -1 : *made->rbegin(); }
};

TEST_F(LazyContentTest, AStackInAScrollViewMakesWhatShowsAndEstimatesTheRest) {
  ViewHarness h(loop, ScrollView(LazyVStack(rows())), HarnessOptions(Size{200, 300}));
  // 300 visible and 100 ahead: rows 0 to 8 (the ninth ends at 424).
  EXPECT_EQ(highestMade(), 8);
  EXPECT_EQ(made->size(), 9u);
  // Scrolled by 480 (ten rows), the rows to 18 are made; the ones above stay.
  h.host().updateIfNeeded();
  h.scroll(Point{100, 150}, 0, -480);
  h.host().updateIfNeeded();
  EXPECT_EQ(highestMade(), 18);
  EXPECT_EQ(made->size(), 19u);
  // Uniform rows: the estimate is exact, and the last row can be scrolled to the bottom edge.
  h.scroll(Point{100, 150}, 0, -1e6);
  h.host().updateIfNeeded();
  EXPECT_EQ(highestMade(), kRows - 1);
  const Rect last = h.find("r99").frame();
  EXPECT_EQ(last.maxY(), 300);
}

// Content above that takes its height from what a reader reads in a later pass of the same update (a
// canvas that makes its rows once it knows its width) pushes the stack down before anything is shown:
// the stack makes what reaches the visible part then, not what a passing layout would have shown.
TEST_F(LazyContentTest, TheReachIsTakenFromTheLayoutTheUpdateSettlesOn) {
  const View header = View::component("Header", [](BodyContext& ctx) {
    auto tall = ctx.state(false);
    return ColorView(Color::black())
        .frame(std::nullopt, tall.get() ? 400 : 20)
        .background(GeometryReader([tall](const GeometryProxy&) { return ColorView(Color::clear()).onAppear([tall] { tall.set(true); }); }));
  });
  ViewHarness h(loop, ScrollView(VStack({header, LazyVStack(rows())})), HarnessOptions(Size{200, 300}));
  // The rows start at 408, past the 300 visible and the 100 ahead: only the first, which every stack makes.
  EXPECT_EQ(made->size(), 1u);
  EXPECT_EQ(h.find("r0").frame().minY(), 408);
}

TEST_F(LazyContentTest, ATallerViewportMakesMore) {
  ViewHarness h(loop, ScrollView(LazyVStack(rows())), HarnessOptions(Size{200, 300}));
  ASSERT_EQ(highestMade(), 8);
  h.setSize(Size{200, 600});
  EXPECT_EQ(highestMade(), 14);  // 700 points of reach: the fifteenth row ends at 712
}

TEST_F(LazyContentTest, AGridMakesWholeRowsInReach) {
  ViewHarness h(loop, ScrollView(LazyVGrid({GridItem::flexible(), GridItem::flexible(), GridItem::flexible()}, rows(300))),
                HarnessOptions(Size{300, 300}));
  // Rows of 40 every 48: nine rows of three.
  EXPECT_EQ(made->size(), 27u);
  EXPECT_EQ(highestMade(), 26);
  // The content is as tall as all hundred rows.
  h.scroll(Point{150, 150}, 0, -1e6);
  h.host().updateIfNeeded();
  EXPECT_EQ(h.find("r299").frame().maxY(), 300);
}

// Lookups see every element, at its own place, as before: the harness, the accessibility tree.
TEST_F(LazyContentTest, LookupsMakeTheElementsTheyLookFor) {
  ViewHarness h(loop, ScrollView(LazyVStack(rows())), HarnessOptions(Size{200, 300}));
  ASSERT_EQ(highestMade(), 8);
  EXPECT_EQ(h.find("r60").frame().minY(), 60 * 48);
  EXPECT_EQ(made->size(), static_cast<std::size_t>(kRows));

  ViewHarness other(loop, ScrollView(LazyVStack(rows())), HarnessOptions(Size{200, 300}));
  const AXElement tree = accessibilityTree(other.host());
  ASSERT_NE(tree.find("r99"), nullptr);
  EXPECT_EQ(tree.find("r99")->frame.minY(), 99 * 48);
}

TEST_F(LazyContentTest, ScrollingToAnIdentityNotYetMadeReachesIt) {
  std::optional<ScrollViewProxy> proxy;
  ViewHarness h(loop, ScrollViewReader([&](const ScrollViewProxy& p) {
                  proxy = p;
                  return ScrollView(LazyVStack(rows()));
                }),
                HarnessOptions(Size{200, 300}));
  ASSERT_TRUE(proxy);
  ASSERT_LT(highestMade(), 80);
  proxy->scrollTo(Identity(80), UnitPoint::top());
  h.settle();
  EXPECT_EQ(h.find("r80").frame().minY(), 0);
}

// Rows made because they came within reach appear as if they had been there, even in an animated change.
TEST_F(LazyContentTest, RowsMadeOnTheWayInNeedNoInsertionTransition) {
  std::optional<ScrollViewProxy> proxy;
  ViewHarness h(loop, ScrollViewReader([&](const ScrollViewProxy& p) {
                  proxy = p;
                  return ScrollView(LazyVStack(rows()));
                }),
                HarnessOptions(Size{200, 300}));
  ASSERT_TRUE(proxy);
  withAnimation(Animation::linear(1), [&] { proxy->scrollTo(Identity(50), UnitPoint::top()); });
  h.host().updateIfNeeded();
  EXPECT_EQ(h.find("r50").presentedOpacity(), 1);
}

// Elements inserted before the made ones do not push made ones out: they keep their state.
TEST_F(LazyContentTest, InsertionsAboveKeepTheMadeElements) {
  State<int> inserted(0);
  auto appeared = std::make_shared<std::map<int, int>>();
  auto disappeared = std::make_shared<std::map<int, int>>();
  View list = View::component("List", [inserted, appeared, disappeared](BodyContext&) {
    std::vector<int> ids;
    for (int i = -inserted.get(); i < kRows; ++i) ids.push_back(i);
    return ScrollView(LazyVStack({ForEach(ids, [appeared, disappeared](int i) {
      return ColorView(Color::black())
          .frame(std::nullopt, kRowHeight)
          .onAppear([appeared, i] { ++(*appeared)[i]; })
          .onDisappear([disappeared, i] { ++(*disappeared)[i]; });
    })}));
  });
  ViewHarness h(loop, list, HarnessOptions(Size{200, 300}));
  ASSERT_EQ(appeared->count(8), 1u);
  ASSERT_EQ(appeared->count(9), 0u);
  inserted.set(3);
  h.settle();
  for (int i = 0; i <= 8; ++i) {
    EXPECT_EQ((*appeared)[i], 1) << "row " << i;
    EXPECT_EQ((*disappeared)[i], 0) << "row " << i;
  }
}

// Out of a scroll view, or across the axis a scroll view scrolls, every element is made.
TEST_F(LazyContentTest, ElsewhereEveryElementIsMade) {
  struct Case {
    const char* name;
    View view;
  };
  const Case cases[] = {
      {"no scroll view", LazyVStack(rows(30))},
      {"a horizontal stack in a vertical scroll view", ScrollView(LazyHStack(rows(30)))},
      {"a vertical stack in a horizontal scroll view", ScrollView(LazyVStack(rows(30)), kScrollHorizontal)},
  };
  for (const Case& c : cases) {
    made->clear();
    ViewHarness h(loop, c.view, HarnessOptions(Size{200, 300}));
    EXPECT_EQ(made->size(), 30u) << c.name;
  }
}

}  // namespace
}  // namespace quillmere::platform::ui
