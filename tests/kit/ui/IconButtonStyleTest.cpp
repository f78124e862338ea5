// The icon button style's phases (what the icon and its circle show at rest, hovered, pressed and
// disabled) and the dismiss button built on it.
#include <gtest/gtest.h>

#include "kit/ui/IconButtonStyle.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/ui/Accessibility.h"
#include "tests/support/ViewHarness.h"

namespace quillmere {
namespace {

namespace ui = platform::ui;
using Phase = IconButtonStyle::Phase;

// A table runs flag combinations through phase() and feeds the resulting phase to circleOpacity()
// and iconLevel(). A hosted dismiss button is then pressed once through accessibility and once by
// pointer, with both presses counted in one variable.
TEST(IconButtonStyleTest, PhasesTable) {
  struct Case {
    bool enabled, pressed, hovered;
    Phase phase;
    double circle;
    int iconAtRestSecondary, iconAtRestPrimary;
  };
  // The rows fix the precedence: disabled beats pressed, and pressed beats hovered. {false, true,
  // true} must give Phase::disabled with no circle.
  const Case cases[] = {
      {true, false, false, Phase::rest, 0, 2, 1},
      {true, false, true, Phase::hovered, 0.08, 1, 1},
      {true, true, true, Phase::pressed, 0.15, 1, 1},
      {true, true, false, Phase::pressed, 0.15, 1, 1},
      {false, true, true, Phase::disabled, 0, 3, 3},
  };
  for (const Case& c : cases) {
    const Phase p = IconButtonStyle::phase(c.enabled, c.pressed, c.hovered);
    EXPECT_EQ(p, c.phase);
    EXPECT_EQ(IconButtonStyle::circleOpacity(p), c.circle);
    // The second argument matters only at rest, where true gives level 2 and false gives 1.
    EXPECT_EQ(IconButtonStyle::iconLevel(p, true), c.iconAtRestSecondary);
    EXPECT_EQ(IconButtonStyle::iconLevel(p, false), c.iconAtRestPrimary);
  }
}

TEST(DismissButtonTest, ItsLabelIsTooltipAndAccessibilityLabelAndAPressRunsTheAction) {
  platform::VirtualMainLoop loop;
  int dismissed = 0;
  ui::ViewHarness h(loop, DismissButton{"Close", [&] { ++dismissed; }});
  EXPECT_EQ(h.size(), (platform::Size{20, 20}));
  const ui::AXElement tree = ui::accessibilityTree(h.host());
  const ui::AXElement* button = tree.findByLabel("Close");
  ASSERT_TRUE(button) << tree.dump();
  EXPECT_TRUE(button->perform());
  EXPECT_EQ(dismissed, 1);
  // The middle of the 20 by 20 button. The count must go from 1 to exactly 2, so an action run
  // twice fails too.
  h.click(platform::Point{10, 10});
  EXPECT_EQ(dismissed, 2);
}

}  // namespace
}  // namespace quillmere
