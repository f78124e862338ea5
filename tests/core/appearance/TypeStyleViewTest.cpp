// Type styles, the conditional transform and the hover glow, applied to views in the harness.
#include <gtest/gtest.h>

#include <memory>

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/TypeStyleModifier.h"
#include "core/appearance/ViewModifiers.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/ui/BodyContext.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/Views.h"

namespace quillmere {
namespace {

namespace ui = platform::ui;
using DesignTokens::TypeStyleModifier;
namespace Typography = DesignTokens::Typography;

// What the text inside a styled view finds in its environment.
struct Seen {
  std::optional<ui::Font> font;
  double tracking{0};
  double lineSpacing{0};
  std::optional<ui::ShapeStyle> foreground;
};

struct Probe {
  std::shared_ptr<Seen> seen;
  ui::View body(ui::BodyContext& ctx) const {
    seen->font = ctx.environment(ui::env::font);
    seen->tracking = ctx.environment(ui::env::tracking);
    seen->lineSpacing = ctx.environment(ui::env::lineSpacing);
    seen->foreground = ctx.environment(ui::env::foregroundStyle);
    return ui::Text("Ag").accessibilityIdentifier("text");
  }
};

struct Styled {
  platform::VirtualMainLoop loop;
  std::shared_ptr<Seen> seen = std::make_shared<Seen>();
  std::unique_ptr<ui::ViewHarness> harness;

  explicit Styled(const std::function<ui::View(ui::View)>& style) {
    harness = std::make_unique<ui::ViewHarness>(loop, style(ui::View(Probe{seen})));
  }
  ui::Rect frame() { return harness->find("text").frame(); }
};

TEST(TypeStyleModifierTest, ResolvesAgainstTheNaturalLineHeight) {
  // The metrics table's line is 1.2 em: 26.4 points for the 22-point title under its 28-point line.
  const auto unpadded = TypeStyleModifier{Typography::paneTitle, false, false, false}.resolve(26.4);
  EXPECT_EQ(unpadded.font, ui::Font::system(22, ui::FontWeight::bold));
  EXPECT_EQ(unpadded.tracking, -0.4);
  EXPECT_NEAR(unpadded.lineSpacing, 1.6, 1e-9);
  EXPECT_EQ(unpadded.verticalPadding, 0);
  EXPECT_EQ(unpadded.foreground, std::nullopt);

  const auto padded = TypeStyleModifier{Typography::callout, true, true, true}.resolve(14.4);
  EXPECT_EQ(padded.font, ui::Font::system(12, ui::FontWeight::regular).monospacedDigit());
  EXPECT_NEAR(padded.verticalPadding, 0.8, 1e-9);
  EXPECT_EQ(padded.foreground, ui::Color::secondary());

  // No line height and no colour: nothing but font and tracking, even when colour is asked for.
  const auto control = TypeStyleModifier{Typography::control, false, true, true}.resolve(15.6);
  EXPECT_EQ(control.lineSpacing, 0);
  EXPECT_EQ(control.verticalPadding, 0);
  EXPECT_EQ(control.foreground, std::nullopt);

  // A line height below the font's own never gives negative spacing or padding.
  const auto tight = TypeStyleModifier{Typography::paneTitle, false, true, true}.resolve(30);
  EXPECT_EQ(tight.lineSpacing, 0);
  EXPECT_EQ(tight.verticalPadding, 0);
  EXPECT_EQ(tight.foreground, ui::Color::primary());
}

TEST(TypeStyleModifierTest, PaddedLineIsExactlyTheLineHeight) {
  Styled padded([](ui::View v) { return typeStyle(v, Typography::paneTitle, false, true); });
  // The text's own height snaps up to device pixels (26.5 at the harness's scale 2); the padding adds
  // the 1.6 points that lift the 26.4-point natural line to 28.
  EXPECT_NEAR(padded.harness->size().height, 28, 0.25);
  EXPECT_NEAR(padded.frame().y(), 0.8, 0.25);
  EXPECT_EQ(padded.seen->font, ui::Font::system(22, ui::FontWeight::bold));
  EXPECT_EQ(padded.seen->tracking, -0.4);
  EXPECT_NEAR(padded.seen->lineSpacing, 1.6, 1e-9);
  ASSERT_TRUE(padded.seen->foreground.has_value());
  EXPECT_EQ(*padded.seen->foreground, ui::ShapeStyle(ui::Color::primary()));

  Styled unpadded([](ui::View v) { return typeStyleUnpadded(v, Typography::paneTitle); });
  EXPECT_NEAR(unpadded.harness->size().height, 26.4, 0.25);
  EXPECT_NEAR(unpadded.seen->lineSpacing, 1.6, 1e-9);
  EXPECT_EQ(unpadded.seen->foreground, std::nullopt);

  // The colour of the surrounding view stays when the style does not apply its own.
  Styled inherited([](ui::View v) { return typeStyle(v, Typography::control, true, true).foregroundStyle(ui::Color::accent()); });
  ASSERT_TRUE(inherited.seen->foreground.has_value());
  EXPECT_EQ(*inherited.seen->foreground, ui::ShapeStyle(ui::Color::accent()));
  EXPECT_TRUE(inherited.seen->font->hasMonospacedDigits());
  EXPECT_EQ(inherited.seen->lineSpacing, 0);
}

// Counts how often its state was made afresh, to tell branches apart.
struct Counter {
  std::shared_ptr<int> made;
  ui::View body(ui::BodyContext& ctx) const {
    auto first = ctx.state(true);
    if (first.get()) {
      ++*made;
      first.set(false);
    }
    return ui::ColorView(ui::Color::black()).frame(10, 10).accessibilityIdentifier("box");
  }
};

TEST(ViewIfTest, AppliesTheTransformOnlyWhenTheConditionHoldsAndSwapsBranches) {
  platform::VirtualMainLoop loop;
  auto made = std::make_shared<int>(0);
  auto root = [&](bool on) {
    return viewIf(ui::View(Counter{made}), on, [](ui::View v) { return v.padding(5); });
  };
  ui::ViewHarness h(loop, root(false));
  EXPECT_EQ(h.size(), (ui::Size{10, 10}));
  h.setRoot(root(true));
  EXPECT_EQ(h.size(), (ui::Size{20, 20}));
  h.setRoot(root(true));
  h.setRoot(root(false));
  // Three identities: the first false branch, the true branch, then a new false branch.
  EXPECT_EQ(*made, 3);
}

TEST(HoverShadowTest, GlowsOnlyWhileActiveAndKeepsItsStructure) {
  platform::VirtualMainLoop loop;
  auto root = [](bool active) {
    return ui::ZStack({hoverShadow(ui::ColorView(ui::Color::black()).frame(20, 20), active, ui::Color::rgb8(255, 0, 0))})
        .frame(60, 60);
  };
  ui::ViewHarness h(loop, root(false));
  const ui::Point outside{20 + 20 + 3, 30};  // 3 points right of the square's right edge
  EXPECT_EQ(h.render().colorAt(outside).alpha, 0);
  const std::string before = h.dumpTree();
  h.setRoot(root(true));
  h.finishAnimations();
  const ui::RGBA glow = h.render().colorAt(outside);
  EXPECT_GT(glow.alpha, 0.01);
  EXPECT_LE(glow.alpha, 0.25);
  EXPECT_GT(glow.red, glow.blue);
  // Toggling changes the shadow's colour, not the tree, so the change can animate.
  h.setRoot(root(false));
  h.finishAnimations();
  EXPECT_EQ(h.dumpTree(), before);
}

}  // namespace
}  // namespace quillmere
