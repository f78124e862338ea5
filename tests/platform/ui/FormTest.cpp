// Decomposing content: form styles that read sections and container values, subview lists, layout
// values in custom layouts, z-order and hiding, and notification subscriptions.
#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Controls.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/Views.h"

namespace quillmere::platform::ui {
namespace {

// Both keys default to false, so a section or row that never sets one reads as an ordinary padded
// row in an ordinary section.
inline const ContainerValueKey<bool> kStartsGroup{false};
inline const ContainerValueKey<bool> kFlush{false};

// A form style that stacks sections with a gap that depends on the section's flags, and marks flush rows.
class GapFormStyle final : public FormStyle {
 public:
  // Resolves the form's content into sections and stacks them itself. The header is only tested
  // for being present: its views are never added to the output, so a header widens the gap but
  // takes no height of its own.
  View makeBody(const FormStyleConfiguration& c) const override {
    std::vector<View> out;
    int index = 0;
    for (const auto& section : sectionsOf(c.content)) {
      // The first section gets no gap, whatever its flags. After it, a header or kStartsGroup
      // gives 28 and anything else 12.
      const double gap = index == 0 ? 0 : (!section.header.empty() || section.containerValues[kStartsGroup]) ? 28 : 12;
      std::vector<View> rows;
      for (const auto& row : section.content)
        rows.push_back(row.view.padding(Edges::vertical, row.containerValues[kFlush] ? 0 : 10));
      // Both stacks use a spacing of 0, so this top padding and the rows' own padding are the only
      // distances between rows.
      out.push_back(VStack(std::move(rows), HorizontalAlignment::leading(), 0).padding(Edges::top, gap));
      ++index;
    }
    return VStack(std::move(out), HorizontalAlignment::leading(), 0);
  }
};

TEST(FormTest, AFormStyleReadsSectionsAndContainerValues) {
  VirtualMainLoop loop;
  View form = Form({Section({Text("a").accessibilityIdentifier("a")}),
                    Section({Text("b").accessibilityIdentifier("b")}),
                    Section({Text("c").accessibilityIdentifier("c").containerValue(kFlush, true)}).containerValue(kStartsGroup, true),
                    Section({Text("d").accessibilityIdentifier("d")}, Text("Header"))})
                  .formStyle(std::make_shared<GapFormStyle>());
  ViewHarness h(loop, form, HarnessOptions(std::nullopt));
  // Rows are 16 high with 10 above and below unless flush.
  EXPECT_EQ(h.find("a").frame().minY(), 10);
  // Section a takes 10 + 16 + 10 = 36, then come the plain gap of 12 and b's own top padding,
  // which makes 58.
  EXPECT_EQ(h.find("b").frame().minY(), 36 + 12 + 10);
  // The row c is flush, so no padding of its own is added after the 28 that kStartsGroup asks for:
  // 112.
  EXPECT_EQ(h.find("c").frame().minY(), 36 + 12 + 36 + 28);
  const double afterC = 36 + 12 + 36 + 28 + 16;
  // The row c ends at 112 + 16 = 128 with nothing below it. The header then brings 28, and the
  // padding of d another 10: 166.
  EXPECT_EQ(h.find("d").frame().minY(), afterC + 28 + 10);
}

TEST(FormTest, LooseContentFormsASectionAndSubviewsKeepTheirIds) {
  // The two loose texts are gathered into one section of their own, ahead of the explicit one.
  const auto sections = sectionsOf(Group({Text("x"), Text("y"), Section({Text("z")}, Text("H"))}));
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[0].content.size(), 2u);
  EXPECT_EQ(sections[1].header.size(), 1u);
  const auto subviews = subviewsOf(ForEach(std::vector<std::string>{"p", "q"}, [](const std::string& s) { return Text(s); }));
  ASSERT_EQ(subviews.size(), 2u);
  // The id of each subview is the element ForEach was given, not its position.
  EXPECT_EQ(subviews[1].id, Identity("q"));
}

// A subview that sets no column reads 0 and lands at the left edge.
inline const LayoutValueKey<double> kColumn{0.0};

// Places each subview at x = its column value × 50.
class Columns final : public Layout {
 public:
  Size sizeThatFits(const ProposedSize&, const LayoutSubviews&) const override { return {200, 20}; }
  void placeSubviews(const Rect& b, const ProposedSize&, const LayoutSubviews& subviews) const override {
    // Positions start from the bounds' origin, so the layout holds wherever it is placed. A column
    // of 2 gives x = 2 × 50 = 100.
    for (const auto& s : subviews) s.place({b.minX() + s[kColumn] * 50, b.minY()}, UnitPoint::topLeading(), Size{40, 20});
  }
};

TEST(FormTest, LayoutValuesReachCustomLayouts) {
  VirtualMainLoop loop;
  ViewHarness h(loop,
                CustomLayout(std::make_shared<Columns>(), {ColorView(Color::black()).layoutValue(kColumn, 2.0).accessibilityIdentifier("two"),
                                                           ColorView(Color::black()).accessibilityIdentifier("zero")}),
                HarnessOptions(std::nullopt));
  // The value was set inside the accessibility modifier, so it has to reach the layout through
  // that outer wrapper.
  EXPECT_EQ(h.find("two").frame().minX(), 100);
  EXPECT_EQ(h.find("zero").frame().minX(), 0);
}

TEST(FormTest, ZIndexOrdersHitTestingAndHiddenKeepsItsSpace) {
  VirtualMainLoop loop;
  std::string tapped;
  ViewHarness h(loop,
                VStack({ZStack({ColorView(Color::black()).frame(40, 40).onTapGesture([&] { tapped = "raised"; }).zIndex(1),
                                ColorView(Color::white()).frame(40, 40).onTapGesture([&] { tapped = "later"; })}),
                        Text("gone").hidden().accessibilityIdentifier("hidden"), Text("after").accessibilityIdentifier("after")}),
                HarnessOptions(std::nullopt));
  // The point lies in both squares. Without the z-index the later sibling would be on top and take
  // the click.
  h.click(Point{20, 20});
  EXPECT_EQ(tapped, "raised");
  EXPECT_TRUE(h.find("hidden").isHidden());
  // The hidden text still takes its 16 points and a spacing of 8 on each side: 40 + 8 + 16 + 8 =
  // 72.
  EXPECT_EQ(h.find("after").frame().minY(), 40 + 8 + 16 + 8);
  EXPECT_EQ(h.accessibility().findByLabel("gone"), nullptr);
}

TEST(FormTest, OnReceiveSubscribesWhileShown) {
  VirtualMainLoop loop;
  NotificationCenter center;
  State<bool> shown(true);
  int received = 0;
  // The state is captured by copy and still follows the set below, while the center and the
  // counter are captured by reference and so must outlive the harness.
  View root = View::component("R", [&, shown](BodyContext&) {
    return ViewIf(shown.get(), Text("x").onReceive(center, "Ping", [&](const Notification&) { ++received; }));
  });
  ViewHarness h(loop, root, HarnessOptions(std::nullopt));
  center.post("Ping");
  shown.set(false);
  // The body has to run again and drop the text before the second post, or that post would still
  // be counted.
  h.settle();
  center.post("Ping");
  EXPECT_EQ(received, 1);
}

}  // namespace
}  // namespace quillmere::platform::ui
