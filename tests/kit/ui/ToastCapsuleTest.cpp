// The toast capsule's layout (widths, text and action placement), the capsule state stack, the surface
// choice and the status icon's kinds.
#include <gtest/gtest.h>

#include "kit/ui/CapsuleStateStack.h"
#include "kit/ui/StatusIcon.h"
#include "kit/ui/ToastCapsule.h"
#include "kit/ui/TransferIcon.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/Views.h"

namespace quillmere {
namespace {

namespace ui = platform::ui;
using Trailing = ToastCapsuleLayout::Trailing;

// A solid view of fixed size; the identifier is what find() looks up when a test asks where the
// layout put it.
ui::View box(double w, double h, const std::string& id) {
  return ui::ColorView(ui::Color::black()).frame(w, h).accessibilityIdentifier(id);
}

// The loop belongs to the fixture and the harnesses are locals of a test, so the loop outlives
// them, also where one test mounts several.
class ToastCapsuleTest : public ::testing::Test {
 protected:
  std::unique_ptr<ui::ViewHarness> mount(ui::View v) { return std::make_unique<ui::ViewHarness>(loop, v); }
  platform::VirtualMainLoop loop;
};

// The text's width is rounded up before the fixed side room is added. The result is raised to the
// larger of 236 and the session's width, then capped at 440, in that order: a session width of 500
// would otherwise win over the cap.
TEST_F(ToastCapsuleTest, WidthTakesTheTextWithItsSideRoomWithinTheLimits) {
  struct Case {
    double text;
    // Null selects the trailing glyph, a value the action button's width.
    std::optional<double> action;
    // A width the capsule must not shrink below; 0 sets no such floor.
    double session;
    double width;
  };
  const Case cases[] = {
      {60, std::nullopt, 0, 236},     // 154, raised to the minimum
      {200, std::nullopt, 0, 294},    // 200 + 94
      {100.2, std::nullopt, 0, 236},  // rounds up; still the minimum
      {200.2, std::nullopt, 0, 295},  // 201 + 94
      {400, std::nullopt, 0, 440},    // capped
      {60, std::nullopt, 300, 300},   // the session's width holds
      {60, std::nullopt, 500, 440},   // but never past the maximum
      {100, 80, 0, 259},              // 100 + 47 + 80 + 12 + 20
  };
  for (const Case& c : cases) {
    const ToastCapsuleLayout layout(c.session, c.action ? Trailing::action : Trailing::glyph);
    EXPECT_EQ(layout.capsuleWidth(c.text, c.action), c.width) << c.text;
  }
}

TEST_F(ToastCapsuleTest, GlyphCapsulePlacesIconTextAndTrailingGlyph) {
  // The text wants 400 points and takes what it is offered.
  ui::View text = ui::ColorView(ui::Color::black())
                      .frame(ui::FlexibleFrame().idealWidth(400).idealHeight(16))
                      .accessibilityIdentifier("text");
  auto h = mount(ToastCapsuleLayout::make(0, Trailing::glyph, {box(16, 16, "icon"), text, box(13, 13, "chevron")}));
  EXPECT_EQ(h->size(), (platform::Size{440, 52}));
  // The 16 point icon is centred in the 52 point height: (52 - 16) / 2 = 18.
  EXPECT_EQ(h->find("icon").frame(), (platform::Rect{18, 18, 16, 16}));
  // The text is offered 440 - 94 = 346 points, centred.
  EXPECT_EQ(h->find("text").frame().width(), 346);
  // The side room is equal, 47 points left and right of the text, so its middle is the capsule's
  // middle.
  EXPECT_EQ(h->find("text").frame().midX(), 220);
  // 26 is half the capsule's height, so the chevron's centre is as far from the right edge as from
  // the top, and the icon's centre, at 18 + 8, mirrors it on the left.
  EXPECT_EQ(h->find("chevron").frame().midX(), 440 - 26);
  EXPECT_EQ(h->find("chevron").frame().midY(), 26);
}

TEST_F(ToastCapsuleTest, ActionCapsulePlacesTheButtonAtTheTrailingInset) {
  // The children are told apart by position: leading icon, text, then the trailing item.
  auto h = mount(ToastCapsuleLayout::make(0, Trailing::action,
                                          {box(24, 24, "ring"), box(100, 16, "text"), box(80, 28, "undo")}));
  EXPECT_EQ(h->size(), (platform::Size{259, 52}));
  // The text starts at 47 and is 100 wide, so its middle is 97. It ends at 147, and the 80 point
  // button runs from 167 to 247, which leaves a gap of 20 between them and 12 after the button.
  EXPECT_EQ(h->find("text").frame().midX(), 97);
  EXPECT_EQ(h->find("undo").frame().maxX(), 259 - 12);
  EXPECT_EQ(h->find("undo").frame().midY(), 26);
  // Without a third child an action capsule is sized as a glyph capsule.
  auto two = mount(ToastCapsuleLayout::make(0, Trailing::action, {box(24, 24, "ring"), box(200, 16, "text")}));
  EXPECT_EQ(two->size(), (platform::Size{294, 52}));
  // A single child is too few to lay out, and the capsule then takes no room at all.
  auto one = mount(ToastCapsuleLayout::make(0, Trailing::glyph, {box(24, 24, "ring")}));
  EXPECT_EQ(one->size(), (platform::Size{0, 0}));
}

TEST_F(ToastCapsuleTest, StateStackTakesTheLastMatchingChildsSizeAndCentresAll) {
  auto tagged = [](double w, double h, const char* id, std::optional<std::string> key) {
    return box(w, h, id).layoutValue(kCapsuleStateKey, key);
  };
  // "a" and "c" both match "result" and the later one gives the size. "b" has no key, so although
  // it is the largest it does not widen the stack; it is still centred and reaches from -50 to 250
  // across a width of 200.
  auto h = mount(CapsuleStateStack::make("result", {tagged(100, 20, "a", "result"), tagged(300, 40, "b", std::nullopt),
                                                    tagged(200, 30, "c", "result")}));
  EXPECT_EQ(h->size(), (platform::Size{200, 30}));
  EXPECT_EQ(h->find("b").frame().midX(), 100);
  EXPECT_EQ(h->find("b").frame().midY(), 15);
  // With no matching child there is nothing to take a size from, so the stack is empty rather than
  // as large as its children.
  auto none = mount(CapsuleStateStack::make("progress", {tagged(100, 20, "a", "result")}));
  EXPECT_EQ(none->size(), (platform::Size{0, 0}));
}

TEST_F(ToastCapsuleTest, SurfaceIsOpaqueUnderReduceTransparencyElseGlassOrMaterialBySystem) {
  // The transparency setting is decided before the version: system 27 would otherwise get glass,
  // as 26 does.
  EXPECT_EQ(toastSurfaceFill(true, {27, 0, 0}), ToastSurfaceFill::opaque);
  EXPECT_EQ(toastSurfaceFill(false, {26, 0, 0}), ToastSurfaceFill::glass);
  EXPECT_EQ(toastSurfaceFill(false, {15, 4, 0}), ToastSurfaceFill::material);
}

TEST_F(ToastCapsuleTest, TextBlockShowsTheSubtitleWithItsTooltipUnderTheTitle) {
  auto h = mount(ToastTextBlock{"Updated 3 positions", std::string("2 windows not open"), 0, true, false});
  EXPECT_TRUE(h->findText("Updated 3 positions"));
  auto subtitle = h->findText("2 windows not open");
  ASSERT_TRUE(subtitle);
  // A line of text is 16 points high here, so title and subtitle stack to 32 with no gap, and a
  // missing subtitle leaves no blank line in the capsule below.
  EXPECT_EQ(h->size().height, 32);
  auto single = mount(ToastTextBlock{"Saved", std::nullopt, 0, false, false});
  EXPECT_EQ(single->size().height, 16);
}

TEST(StatusIcon, KindsHaveTheirSymbolsAndATintWins) {
  using K = InlineToastMessage::Kind;
  EXPECT_EQ(StatusIcon::symbolName(K::success), "checkmark.circle.fill");
  EXPECT_EQ(StatusIcon::symbolName(K::warning), "exclamationmark.circle.fill");
  EXPECT_EQ(StatusIcon::symbolName(K::failure), "xmark.circle.fill");
  EXPECT_EQ(StatusIcon::symbolName(K::info), "info.circle.fill");
  EXPECT_EQ(StatusIcon(K::failure).fill(), ui::Color::system(ui::SystemColor::systemRed));
  // The third argument replaces the colour the kind would give, here red for a failure.
  EXPECT_EQ(StatusIcon(K::failure, 16, ui::Color::white()).fill(), ui::Color::white());
  EXPECT_EQ(StatusIcon(K::info).size, 14);
}

TEST(TransferGlyph, DrawsTheDesignSquareCentredOnTheShorterSide) {
  // The shorter side is 20, so the square is 20 wide and starts at x = (30 - 20) / 2 = 5. The
  // drawing keeps 2.5 points clear on each side of that square, which gives 7.5 to 22.5 across and
  // 2.5 to 17.5 down.
  const platform::Rect box = TransferGlyph{TransferGlyph::Direction::download}.path(platform::Rect{0, 0, 30, 20}).boundingRect();
  EXPECT_NEAR(box.minX(), 7.5, 1e-9);
  EXPECT_NEAR(box.maxX(), 22.5, 1e-9);
  EXPECT_NEAR(box.minY(), 2.5, 1e-9);
  EXPECT_NEAR(box.maxY(), 17.5, 1e-9);
  EXPECT_FALSE(TransferGlyph{TransferGlyph::Direction::upload}.path(platform::Rect{0, 0, 24, 24}).isEmpty());
}

// Each message gets its own identity when it is made, so two with the same kind and text differ.
// Code that compares messages sees a repeated text as a new message.
TEST(InlineToastMessage, EqualityIsIdentity) {
  const InlineToastMessage a(InlineToastMessage::Kind::info, "Same");
  const InlineToastMessage b(InlineToastMessage::Kind::info, "Same");
  EXPECT_NE(a, b);
  EXPECT_EQ(a, a);
}

}  // namespace
}  // namespace quillmere
