// The picker section header laid out: flush at the top of the first section, 28 points above every later
// one and 6 below, always 18 points high, the accessory at the trailing end however short the title.
#include <gtest/gtest.h>

#include "kit/ui/ActionPickerSectionHeader.h"
#include "kit/ui/WorkspaceLinkPointerStyle.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/Views.h"

namespace quillmere {
namespace {

namespace ui = platform::ui;

TEST(ActionPickerSectionHeaderTest, SpacingHeightAndTheTrailingAccessory) {
  platform::VirtualMainLoop loop;
  struct Case {
    bool leading;
    std::string title;
    double top;
  };
  for (const Case& c : {Case{true, "Hi", 0}, Case{false, "Hi", 28},
                        Case{false, std::string(200, 'W'), 28}}) {
    ui::View accessory = ui::ColorView(ui::Color::black()).frame(20, 10).accessibilityIdentifier("accessory");
    ui::View view = ui::VStack({ui::View(ActionPickerSectionHeader{c.title, c.leading, accessory}).accessibilityIdentifier("header"),
                                ui::Spacer(0)},
                               ui::HorizontalAlignment::leading(), 0);
    ui::ViewHarness h(loop, view, ui::HarnessOptions(platform::Size{400, 200}));
    const auto header = h.find("header").frame();
    EXPECT_NEAR(header.height(), c.top + 18 + 6, 0.01) << c.leading;
    EXPECT_NEAR(header.minY(), 0, 0.01);
    const auto acc = h.find("accessory").frame();
    EXPECT_NEAR(acc.maxX(), 400, 0.01) << "at the trailing end";
    EXPECT_NEAR(acc.midY(), c.top + 9, 0.01);
  }
}

// The link pointer shows over an enabled view only.
TEST(WorkspaceLinkPointerStyleTest, ThePointingHandOnlyWhileEnabled) {
  platform::VirtualMainLoop loop;
  for (bool enabled : {true, false}) {
    ui::View view = ui::HStack({WorkspaceLinkPointerStyle{enabled}.apply(ui::ColorView(ui::Color::black()).frame(50, 50)),
                                ui::ColorView(ui::Color::white()).frame(50, 50)},
                               0);
    ui::ViewHarness h(loop, view, ui::HarnessOptions(platform::Size{100, 50}));
    h.moveMouse({25, 25});
    const auto over = h.host().cursor();
    if (enabled) EXPECT_EQ(over, std::optional<ui::Cursor>(ui::Cursor::pointingHand));
    else EXPECT_NE(over, std::optional<ui::Cursor>(ui::Cursor::pointingHand));
    h.moveMouse({75, 25});
    EXPECT_NE(h.host().cursor(), std::optional<ui::Cursor>(ui::Cursor::pointingHand));
  }
}

}  // namespace
}  // namespace quillmere
