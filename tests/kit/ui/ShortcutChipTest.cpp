// The shortcut chip's look: which of the eight states its flags give, the capsule of each state (fill,
// stroke, width, opacity) in light and dark appearance, the drawn chip's size and stroke, and the clear
// button's place.
#include <gtest/gtest.h>

#include "core/appearance/DesignTokensColor.h"
#include "kit/ui/ShortcutChip.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/Views.h"

namespace quillmere {
namespace {

namespace ui = platform::ui;
using S = ShortcutChipState;

// Follows the chip from its flags to its pixels: seven flags give one state, the state and the
// shortcut flag give a surface, and the surface is applied to a label to draw the chip. The first
// two steps are plain functions checked by tables, while the drawn chip and its clear button go
// through a view harness. A new state needs a row in both tables.
TEST(ShortcutChipTest, TheFirstFlagThatHoldsDecidesTheState) {
  struct Case {
    bool enabled, recording, conflict, pressed, focused, hovered, shortcut;
    S state;
  };
  // Each row leaves the flags of lower rank set, so swapping two checks in the order makes a row
  // fail. The third row, for example, is also pressed, focused and hovered, yet must give
  // conflict.
  const Case cases[] = {
      {false, true, true, true, true, true, true, S::disabled},   // disabled wins over everything
      {true, true, true, true, true, true, true, S::recording},   // then recording
      {true, false, true, true, true, true, true, S::conflict},   // a staged conflict not recording
      {true, false, false, true, true, true, true, S::pressed},
      {true, false, false, false, true, true, true, S::focused},  // hovered and focused: focused
      {true, false, false, false, false, true, true, S::hovered},
      {true, false, false, false, false, false, true, S::bound},
      {true, false, false, false, false, false, false, S::unbound},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shortcutChipState(c.enabled, c.recording, c.conflict, c.pressed, c.focused, c.hovered, c.shortcut), c.state)
        << static_cast<int>(c.state);
}

TEST(ShortcutChipTest, EachStateHasItsCapsule) {
  const ui::Color accent = ui::Color::accent();
  const ui::Color accentTint = DesignTokens::Color::accentTint();
  const ui::Color plain = ui::Color::dynamic(ui::Color::white(), ui::Color::rgb8(54, 54, 56));
  const ui::Color strongTint = DesignTokens::Color::accentTintStrong();
  const ui::Color thumbnail = DesignTokens::Color::thumbnailStroke();
  struct Case {
    S state;
    bool shortcut;
    ui::Color fill, stroke;
    double width, opacity;
  };
  // The shortcut flag matters beyond the state: the disabled row has a shortcut and so keeps the
  // bound fill and stroke, dimmed to 0.35.
  const Case cases[] = {
      {S::unbound, false, plain, thumbnail, 1, 1},
      {S::bound, true, accentTint, strongTint, 1, 1},
      {S::hovered, true, DesignTokens::Color::cardStroke(), strongTint, 1, 1},
      {S::pressed, false, ui::Color::dynamic(ui::Color::gray(220.0 / 255), ui::Color::rgb8(41, 41, 43)), thumbnail, 1, 1},
      {S::focused, true, accentTint, accent, 2, 1},
      {S::recording, false, ui::Color::dynamic(accent.opacity(0.07), accent.opacity(0.15)), accent, 1, 1},
      {S::disabled, true, accentTint, strongTint, 1, 0.35},
      {S::conflict, false, plain, DesignTokens::Color::attention(), 1, 1},
  };
  for (const auto& c : cases) {
    const ShortcutChipSurface s = ShortcutChipSurface::of(c.state, c.shortcut);
    // Dynamic colours are compared after resolving, once per appearance: the plain fill is white
    // in aqua but 54, 54, 56 in dark aqua, so one appearance alone could hide a wrong half.
    for (ui::Appearance a : {ui::Appearance::aqua, ui::Appearance::darkAqua}) {
      EXPECT_EQ(s.fill.resolve(a), c.fill.resolve(a)) << static_cast<int>(c.state);
      EXPECT_EQ(s.stroke.resolve(a), c.stroke.resolve(a)) << static_cast<int>(c.state);
    }
    EXPECT_EQ(s.strokeWidth, c.width) << static_cast<int>(c.state);
    EXPECT_EQ(s.opacity, c.opacity) << static_cast<int>(c.state);
  }
}

TEST(ShortcutChipTest, TheDrawnChipIsOneHundredFortyByTwentyFourWithItsStrokeInside) {
  platform::VirtualMainLoop loop;
  const ShortcutChipSurface conflict = ShortcutChipSurface::of(S::conflict, true);
  ui::ViewHarness h(loop, conflict.apply(shortcutChipLabel("\u2303\u2325\u2192", ShortcutChipLabelStyle::shortcut)));
  // The stroke adds nothing to the layout size, so it has to lie inside the capsule.
  EXPECT_EQ(h.size(), (platform::Size{kShortcutChipWidth, kShortcutChipHeight}));
  const ui::Bitmap image = h.render();
  // At scale 2 the top edge's middle is the 1-point attention stroke; the middle of the left half is fill.
  const ui::RGBA edge = image.pixel(140, 0);
  const ui::RGBA attention = DesignTokens::Color::attention().resolve(ui::Appearance::aqua);
  // The tolerance leaves room for blending at the edge. Pixel 140 is point 70, the middle of the
  // 140-point width.
  EXPECT_NEAR(edge.red, attention.red, 0.08);
  EXPECT_NEAR(edge.green, attention.green, 0.08);
  EXPECT_NEAR(edge.blue, attention.blue, 0.08);
  // Pixel (1, 1) has its centre at point (0.75, 0.75), about 15.9 points from the round end's
  // centre at (12, 12), well past the radius of 12.
  EXPECT_LT(image.pixel(1, 1).alpha, 0.5) << "outside the round end there is nothing";
  EXPECT_TRUE(h.has("\u2303\u2325\u2192"));
}

TEST(ShortcutChipTest, TheClearButtonsCircleEndsTwelvePointsFromTheChipsEdge) {
  // Of the 12 points to the chip's edge, 9 are this padding; the other 3 are the margin between
  // the circle and the button's 20-point frame.
  EXPECT_EQ(ShortcutChipClearButton::trailingPadding(), 9);
  platform::VirtualMainLoop loop;
  int cleared = 0;
  ui::ViewHarness h(loop, ui::View(ShortcutChipClearButton([&] { ++cleared; })));
  EXPECT_EQ(h.size(), (platform::Size{20, 20}));
  h.click(h.find("Clear shortcut"));
  EXPECT_EQ(cleared, 1);
}

}  // namespace
}  // namespace quillmere
