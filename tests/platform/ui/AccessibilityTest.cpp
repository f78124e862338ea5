// The accessibility tree: roles, labels, values, identifiers, combined and contained children, hidden
// parts, custom and default actions, announcements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Accessibility.h"
#include "platform/ui/Controls.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/Views.h"

namespace quillmere::platform::ui {
namespace {

TEST(AccessibilityTest, ElementsCombineContainAndHide) {
  VirtualMainLoop loop;
  int opened = 0, undone = 0;
  View capsule = HStack({Image::system("checkmark.circle.fill"), VStack({Text("Restored"), Text("3 windows")})})
                     .accessibilityElement(AccessibilityChildBehavior::combine)
                     .accessibilityIdentifier("capsule");
  View root = VStack({capsule,
                      Button("Open", [&] { ++opened; }).accessibilityHint("Shows the workspace").accessibilityIdentifier("open"),
                      Text("secret").accessibilityHidden(),
                      Text("Undo me").accessibilityAction("Undo", [&] { ++undone; }).accessibilityIdentifier("undoable")})
                  .accessibilityElement(AccessibilityChildBehavior::contain)
                  .accessibilityIdentifier("workspace.progress.result");
  ViewHarness h(loop, root, HarnessOptions(std::nullopt));
  const AXElement tree = h.accessibility();
  const AXElement* group = tree.find("workspace.progress.result");
  ASSERT_NE(group, nullptr) << tree.dump();
  EXPECT_EQ(group->children.size(), 3u) << tree.dump();
  // A symbol brings no name of its own into the combined label.
  EXPECT_EQ(tree.find("capsule")->label, "Restored, 3 windows");
  const AXElement* open = tree.find("open");
  EXPECT_EQ(open->role, "AXButton");
  EXPECT_EQ(open->hint, "Shows the workspace");
  EXPECT_TRUE(open->perform());
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(tree.findByLabel("secret"), nullptr);
  EXPECT_TRUE(tree.find("undoable")->perform("Undo"));
  EXPECT_EQ(undone, 1);
}

// A symbol reads by the label its view gives it, and by nothing else; other images keep their names.
TEST(AccessibilityTest, ASymbolReadsOnlyByTheLabelItIsGiven) {
  VirtualMainLoop loop;
  View root = VStack({HStack({Image::system("exclamationmark.triangle.fill").accessibilityLabel("Warning"), Text("Disk full")})
                          .accessibilityElement(AccessibilityChildBehavior::combine)
                          .accessibilityIdentifier("labelled"),
                      HStack({Image::system("trash"), Text("Remove")})
                          .accessibilityElement(AccessibilityChildBehavior::combine)
                          .accessibilityIdentifier("plain"),
                      Image::applicationIcon("com.example.editor").accessibilityIdentifier("icon")});
  ViewHarness h(loop, root, HarnessOptions(std::nullopt));
  const AXElement tree = h.accessibility();
  EXPECT_EQ(tree.find("labelled")->label, "Warning, Disk full") << tree.dump();
  EXPECT_EQ(tree.find("plain")->label, "Remove") << tree.dump();
  EXPECT_EQ(tree.find("icon")->label, "com.example.editor") << tree.dump();
}

// A scroll area reports where it sits, however far the wheel has scrolled what is in it; its rows move.
TEST(AccessibilityTest, AScrolledScrollAreaKeepsItsFrame) {
  VirtualMainLoop loop;
  std::vector<View> rows;
  for (int i = 0; i < 30; ++i) rows.push_back(Text("Row " + std::to_string(i)).frame(200, 20).accessibilityIdentifier("row" + std::to_string(i)));
  View root = VStack({Text("Header").frame(200, 40),
                      ScrollView(VStack(std::move(rows), HorizontalAlignment::leading(), 0)).frame(200, 100).accessibilityIdentifier("list")},
                     HorizontalAlignment::leading(), 0);
  ViewHarness h(loop, root, HarnessOptions(Size{200, 140}));
  const auto frames = [&] {
    const AXElement tree = h.accessibility();
    const AXElement* area = tree.find("list");
    const AXElement* row = tree.find("row5");
    EXPECT_TRUE(area && row) << tree.dump();
    return std::pair{area ? area->frame : Rect{}, row ? row->frame : Rect{}};
  };
  const auto [areaBefore, rowBefore] = frames();
  EXPECT_EQ(areaBefore, (Rect{0, 40, 200, 100}));
  h.scroll({100, 90}, 0, -60);
  h.finishAnimations();
  const auto [areaAfter, rowAfter] = frames();
  EXPECT_EQ(areaAfter, areaBefore) << "the area moved with its content";
  EXPECT_EQ(rowAfter.minY(), rowBefore.minY() - 60) << "the row did not scroll";
}

TEST(AccessibilityTest, ControlsExposeValues) {
  VirtualMainLoop loop;
  State<bool> on(true);
  State<std::string> text(std::string("abc"));
  ViewHarness h(loop,
                VStack({Toggle("Haptics", on.binding()).accessibilityIdentifier("t"),
                        TextField("Name", text.binding()).accessibilityIdentifier("f"), ProgressView(0.5, 1.0, "Copying").accessibilityIdentifier("p")}),
                HarnessOptions(std::nullopt));
  const AXElement tree = h.accessibility();
  EXPECT_EQ(tree.find("t")->value, "1");
  EXPECT_EQ(tree.find("t")->label, "Haptics");
  EXPECT_EQ(tree.find("f")->value, "abc");
  EXPECT_EQ(tree.find("p")->value, "50%");
  tree.find("t")->perform();
  EXPECT_FALSE(on.peek());
}

// A toggle whose style takes the click in one part of its body (a switch beside a label that does not
// toggle) stands where that part is, so that a click at the element toggles as its press does; a toggle
// that takes clicks everywhere keeps its whole frame.
TEST(AccessibilityTest, AToggleStandsWhereItTakesTheClick) {
  VirtualMainLoop loop;
  State<bool> row(false), box(false);
  auto switchAtEnd = makeToggleStyle([](const ToggleStyleConfiguration& c) -> View {
    const Binding<bool> on = c.isOn;
    return HStack({c.label, Spacer(), View(Fill(Shape::rectangle(), Color::accent())).frame(26, 16).onTapGesture([on] { on.set(!on.get()); })});
  });
  ViewHarness h(loop,
                VStack({Toggle("Row", row.binding()).toggleStyle(switchAtEnd).frame(300, 20).accessibilityIdentifier("row"),
                        Toggle("Box", box.binding()).frame(300, 20).accessibilityIdentifier("box")},
                       HorizontalAlignment::leading(), 0),
                HarnessOptions(Size{300, 40}));
  AXElement tree = h.accessibility();
  const Rect rowFrame = tree.find("row")->frame;
  EXPECT_EQ(rowFrame, (Rect{274, 2, 26, 16})) << tree.dump();
  h.click(Point{rowFrame.midX(), rowFrame.midY()});
  EXPECT_TRUE(row.peek()) << "a click at the element's centre did not toggle it";
  const Rect boxFrame = tree.find("box")->frame;
  h.click(Point{boxFrame.midX(), boxFrame.midY()});
  EXPECT_TRUE(box.peek()) << "a click at the checkbox element's centre did not toggle it";
}

TEST(AccessibilityTest, AnnouncementsAreRecorded) {
  clearAccessibilityAnnouncements();
  postAccessibilityAnnouncement("Layout applied");
  EXPECT_EQ(accessibilityAnnouncements(), std::vector<std::string>{"Layout applied"});
}

// The button trait makes a plain element a button, so a tap target that stands in for a control reads as
// the control; a role given outright stays, and a group combining two buttons stays a group.
TEST(AccessibilityTest, TheButtonTraitMakesAPlainElementAButton) {
  VirtualMainLoop loop;
  int taps = 0;
  View root = VStack({Text("Click to record")
                          .onTapGesture([&] { ++taps; })
                          .accessibilityElement(AccessibilityChildBehavior::combine)
                          .accessibilityAddTraits(kTraitButton)
                          .accessibilityAction([&] { ++taps; })
                          .accessibilityIdentifier("placeholder"),
                      Text("Row").accessibilityAddTraits(kTraitButton).accessibilityRole("AXRow").accessibilityIdentifier("row"),
                      HStack({Button("A", [] {}), Button("B", [] {})})
                          .accessibilityElement(AccessibilityChildBehavior::combine)
                          .accessibilityIdentifier("pair"),
                      Text("Plain").accessibilityElement().accessibilityIdentifier("plain")});
  ViewHarness h(loop, root, HarnessOptions(std::nullopt));
  const AXElement tree = h.accessibility();
  EXPECT_EQ(tree.find("placeholder")->role, "AXButton") << tree.dump();
  EXPECT_TRUE(tree.find("placeholder")->perform());
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(tree.find("row")->role, "AXRow") << tree.dump();
  EXPECT_EQ(tree.find("pair")->role, "AXGroup") << tree.dump();
  EXPECT_EQ(tree.find("plain")->role, "AXGroup") << tree.dump();
}

// A chain of modifiers reads as its overrides merged from the outside in: the outer label wins, actions
// and traits gather, an element keeps what is inside it to its content, and a hidden part stays hidden.
TEST(AccessibilityTest, AChainOfModifiersReadsAsOneSetOfOverrides) {
  VirtualMainLoop loop;
  std::vector<std::string> done;
  View chain = Text("Title")
                   .accessibilityLabel("inner")
                   .accessibilityAction("First", [&] { done.push_back("first"); })
                   .accessibilityElement(AccessibilityChildBehavior::contain)
                   .accessibilityAddTraits(kTraitButton)
                   .accessibilityAction("Second", [&] { done.push_back("second"); })
                   .accessibilityAction("Third", [&] { done.push_back("third"); })
                   .accessibilityLabel("outer")
                   .accessibilityLabel("outermost")
                   .accessibilityIdentifier("chain");
  View root = VStack({chain, Text("Gone").accessibilityHidden().accessibilityHidden(false).accessibilityIdentifier("gone")});
  ViewHarness h(loop, root, HarnessOptions(std::nullopt));
  const AXElement tree = h.accessibility();
  const AXElement* element = tree.find("chain");
  ASSERT_NE(element, nullptr) << tree.dump();
  EXPECT_EQ(element->label, "outermost");
  EXPECT_EQ(element->role, "AXButton");
  EXPECT_EQ(element->actions, (std::vector<std::string>{"Third", "Second"}));
  ASSERT_EQ(element->children.size(), 1u) << tree.dump();
  EXPECT_EQ(element->children.front().label, "inner");
  EXPECT_EQ(element->children.front().actions, std::vector<std::string>{"First"});
  EXPECT_TRUE(element->perform("Second"));
  EXPECT_TRUE(element->children.front().perform("First"));
  EXPECT_EQ(done, (std::vector<std::string>{"second", "first"}));
  EXPECT_EQ(tree.find("gone"), nullptr) << tree.dump();
}

}  // namespace
}  // namespace quillmere::platform::ui
