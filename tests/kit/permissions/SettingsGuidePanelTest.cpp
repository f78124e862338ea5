/*
 * Checks where the guide panel is placed beside a settings window, how it flies there from a
 * launch rectangle, and which mouse and window calls count as interactions. The fixture's panel
 * reports interactions into a counter, and flights run on the fixture's clock, so positions and
 * landing times can be compared exactly.
 */
#include <gtest/gtest.h>

#include "kit/permissions/SettingsGuidePanel.h"
#include "platform/ui/Views.h"
#include "tests/support/ViewWindowsFixture.h"

namespace quillmere {
namespace {

using platform::Rect;
namespace ui = platform::ui;

class SettingsGuidePanelTest : public ::testing::Test, protected testing::ViewWindowsFixture {
 protected:
  // Content needing 60 points: the panel keeps its minimum height.
  SettingsGuidePanel panel{ui::ColorView(ui::Color::clear()).frame(std::nullopt, 60), [this] { ++interactions; }};
  int interactions{0};
  // The display is 1440 x 900; its visible frame (AppKit) lies below the menu bar and above the Dock.
  Rect visible() const { return SettingsGuidePanel::screenFrame(Rect{100, 100, 10, 10}); }
};

TEST_F(SettingsGuidePanelTest, ThePanelHangsUnderTheWindowRightOfItsSidebarClampedToTheScreen) {
  const Rect area = visible();
  struct Case {
    const char* name;
    Rect settings;
    Rect expected;
  };
  // The left edge is 224 points into the window: 200 + 224 = 424, and 700 - 224 = 476 remain as
  // width. The top touches the window's bottom, 400 - 92 = 308. A 400 wide window would leave 176,
  // so the minimum of 260 applies. Screen edges keep a margin of 10.
  const Case cases[] = {
      {"a wide window", Rect{200, 400, 700, 400}, Rect{424, 308, 476, 92}},
      {"400 wide: the minimum width", Rect{200, 400, 400, 400}, Rect{424, 308, 260, 92}},
      {"near the right edge", Rect{1200, 400, 400, 400}, Rect{area.maxX() - 10 - 260, 308, 260, 92}},
      {"at the bottom", Rect{200, area.minY(), 700, 400}, Rect{424, area.minY() + 10, 476, 92}},
      {"wider than the screen", Rect{0, 400, 2000, 400}, Rect{area.minX() + 10, 308, area.width() - 20, 92}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(panel.guideFrame(c.settings), c.expected);
  }
}

TEST_F(SettingsGuidePanelTest, TheFlightLandsOnTheLatestTargetAtSixtyFiveHundredths) {
  // Its centre is at y 610 and the first target's at 308 + 46 = 354, so a straight path would pass
  // 482 halfway.
  const Rect launch{600, 600, 40, 20};
  panel.fly(launch, Rect{200, 400, 700, 400});
  EXPECT_TRUE(panel.isFlying());
  EXPECT_DOUBLE_EQ(panel.alphaValue(), SettingsGuidePanel::flightStartAlpha);
  advance(0.3);
  EXPECT_TRUE(panel.isFlying());
  // The path bows upwards halfway.
  EXPECT_GT(SettingsGuidePanel::flightFrame(launch, Rect{424, 308, 476, 92}, 0.5).midY(), (launch.midY() + 354) / 2);
  const Rect moved{500, 300, 260, 92};
  // A new target does not restart the clock: at 0.3 + 0.34 = 0.64 s the panel still flies, at 0.66
  // s it has landed.
  panel.retargetFlight(moved);
  advance(0.34);
  EXPECT_TRUE(panel.isFlying());
  advance(0.02);  // past the tick at 0.65 s
  EXPECT_FALSE(panel.isFlying());
  EXPECT_EQ(panel.frame(), moved);
  EXPECT_DOUBLE_EQ(panel.alphaValue(), 1);
}

TEST_F(SettingsGuidePanelTest, ReducedMotionOrAnEmptyLaunchRectanglePlacesThePanelDirectly) {
  panel.prefersReducedMotion = [] { return true; };
  panel.fly(Rect{600, 600, 40, 20}, Rect{200, 400, 700, 400});
  EXPECT_FALSE(panel.isFlying());
  EXPECT_EQ(panel.frame(), (Rect{424, 308, 476, 92}));
  // Motion is allowed again, so only the empty rectangle can cause the direct placement.
  panel.prefersReducedMotion = [] { return false; };
  panel.fly(Rect{600, 600, 0, 0}, Rect{200, 400, 700, 400});
  EXPECT_FALSE(panel.isFlying());
  EXPECT_TRUE(panel.isVisible());
}

TEST_F(SettingsGuidePanelTest, ClicksOfEitherButtonAreInteractionsAndThePanelNeverBecomesKey) {
  panel.setFrame(Rect{100, 100, 485, 92});
  panel.orderFrontRegardless();
  ui::MouseEvent down;
  down.type = ui::MouseEvent::Type::down;
  down.location = {10, 10};
  panel.sendMouse(down);
  down.button = ui::MouseButton::right;
  panel.sendMouse(down);
  EXPECT_EQ(interactions, 2);
  // Asking for key status counts as an interaction too, though the panel does not become key.
  panel.makeKeyAndOrderFront();
  EXPECT_EQ(interactions, 3);
  EXPECT_FALSE(panel.isKeyWindow());
}

}  // namespace
}  // namespace quillmere
