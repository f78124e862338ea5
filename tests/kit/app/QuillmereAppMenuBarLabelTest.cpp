// The program's menu-bar item draws the status icon label: its image and VoiceOver value follow the
// "enabled" switch and the missing permissions at every draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "core/services/AppEnvironment.h"
#include "core/services/AppPreferences.h"
#include "kit/app/MenuBarExtensions.h"
#include "kit/app/QuillmereApp.h"
#include "kit/permissions/PermissionGrantState.h"
#include "platform/ui/MenuBarExtra.h"
#include "tests/kit/app/SimDesktopFixture.h"

namespace quillmere {
namespace {

namespace ui = platform::ui;

// Builds the whole application scene but never launches it; the tests read the menu-bar item
// directly.
class QuillmereAppMenuBarLabelTest : public ::testing::Test, protected testing::SimDesktopFixture {
 protected:
  QuillmereAppMenuBarLabelTest() {
    desktop.addDisplay({1440, 900});
    auto env = AppDelegate::Environment::live(app.host());
    env.printLine = nullptr;
    env.startsLoginItems = false;
    env.recordsAnalytics = false;
    StatusBarMenuView menu = QuillmereApp::statusMenu(QuillmereApp::liveMenuInputs);
    // Points the menu at this fixture's grant state, so that the trusted flag decides which
    // permissions are missing.
    menu.grants = &grants;
    scene = std::make_unique<QuillmereApp>(AppDependencyContainer{}, std::move(env), std::move(menu));
  }
  ~QuillmereAppMenuBarLabelTest() override {
    // The scene goes first because its menu points at grants; only then are the process-wide
    // extensions and the shared grant state cleared for the next test.
    scene.reset();
    MenuBarExtensions::removeAll();
    PermissionGrantState::resetShared();
  }

  // The most opaque pixel of the item's template image (the icon's ink at full strength).
  double inkAlpha() const {
    // The item is drawn in opaque black, so the alpha of the result carries only the icon's own
    // shape and dimming.
    const ui::Bitmap image = scene->menuBarExtra().labelImage(2, ui::RGBA{0, 0, 0, 1});
    double most = 0;
    for (int y = 0; y < image.pixelHeight(); ++y)
      for (int x = 0; x < image.pixelWidth(); ++x) most = std::max(most, image.pixel(x, y).alpha);
    return most;
  }

  // Declared before grants, whose closure reads it, so the flag is initialised whenever the
  // closure is first called.
  bool trusted{true};
  PermissionGrantState grants{PermissionCapability::required(), sim.notifications(),
                              [this](PermissionCapability) { return trusted; }};
  // Declared after grants and so destroyed before it.
  std::unique_ptr<QuillmereApp> scene;
};

TEST_F(QuillmereAppMenuBarLabelTest, TheItemShowsTheStatusIconInEachState) {
  // The reference is taken once and nothing asks for a redraw below, so each read has to work out
  // the label from the current state.
  const ui::MenuBarExtra& extra = scene->menuBarExtra();
  ASSERT_TRUE(extra.hasLabelView());
  EXPECT_EQ(extra.accessibilityLabel(), AppDisplayName::current());

  AppPreferences::setEnabled(true);
  EXPECT_EQ(extra.accessibilityValue(), MenuBarIcon::voiceOverValue(MenuBarIconStatus::on, {}));
  const double on = inkAlpha();
  EXPECT_GT(on, 0.9);

  AppPreferences::setEnabled(false);
  EXPECT_EQ(extra.accessibilityValue(), MenuBarIcon::voiceOverValue(MenuBarIconStatus::off, {}));
  // Compared with the strength just measured, not with 1: if the icon's ink peaked at 0.95, the
  // dimmed peak would be 0.95 times the factor.
  EXPECT_NEAR(inkAlpha(), on * MenuBarIcon::dimmedOpacity, 0.03) << "dimmed";

  trusted = false;
  // The switch is still off here. The refresh has the grant state ask the closure again, and the
  // expected text is built from the same missing list that it reports.
  grants.refresh();
  const auto missing = grants.missingRequired();
  ASSERT_FALSE(missing.empty());
  EXPECT_EQ(extra.accessibilityValue(), MenuBarIcon::voiceOverValue(MenuBarIconStatus::needsPermissions, missing));
  EXPECT_GT(inkAlpha(), 0.9) << "the badge wins over the switch: full strength again";
}

}  // namespace
}  // namespace quillmere
