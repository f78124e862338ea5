// The menu-bar icon: which status each input gives, the image of each status checked on its pixels, the
// flavour's base image, and the VoiceOver value texts.
#include <gtest/gtest.h>

#include <vector>

#include "core/backends/WindowControlBackend.h"
#include "core/services/ExecutionAvailability.h"
#include "kit/app/MenuBarIcon.h"
#include "kit/permissions/PermissionGrantState.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"
#include "platform/ui/Node.h"
#include "tests/kit/app/SimDesktopFixture.h"

namespace quillmere {
namespace {

namespace ui = platform::ui;
using Capabilities = std::vector<PermissionCapability>;

// Three of the tests here call only the static functions of MenuBarIcon, so they need no desktop
// set-up. The label test is the one that uses the simulator directly, for its notification centre.
class MenuBarIconTest : public ::testing::Test, protected testing::SimDesktopFixture {
 protected:
  // A 10 x 10 point base image at 2x, opaque black everywhere.
  static ui::Bitmap solidBase() {
    // Ten points at scale 2 make a bitmap of 20 x 20 pixels, so pixel(10, 10) lies in the middle
    // and pixel(0, 19) in a corner.
    ui::Bitmap base(ui::Size{10, 10}, 2);
    base.fill(ui::RGBA{0, 0, 0, 1});
    return base;
  }

};

TEST_F(MenuBarIconTest, AMissingPermissionWinsOverTheSwitch) {
  struct Case {
    bool enabled;
    Capabilities missing;
    MenuBarIconStatus status;
    const char* voiceOver;
  };
  // The rows try the switch in both positions against a missing permission. The text names
  // Accessibility only when it is the sole one missing; Screen Recording alone, or both together,
  // gives the general wording.
  const std::vector<Case> cases{
      {true, {}, MenuBarIconStatus::on, "Quillmere is on"},
      {false, {}, MenuBarIconStatus::off, "Quillmere is off"},
      {false, {PermissionCapability::accessibility}, MenuBarIconStatus::needsPermissions,
       "Quillmere needs Accessibility access"},
      {true, {PermissionCapability::screenRecording}, MenuBarIconStatus::needsPermissions, "Quillmere needs permissions"},
      {true, {PermissionCapability::accessibility, PermissionCapability::screenRecording},
       MenuBarIconStatus::needsPermissions, "Quillmere needs permissions"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.voiceOver);
    EXPECT_EQ(MenuBarIcon::status(c.enabled, c.missing), c.status);
    EXPECT_EQ(MenuBarIcon::voiceOverValue(c.status, c.missing), c.voiceOver);
  }
}

TEST_F(MenuBarIconTest, OffIsTheBaseAtAThirdOfItsOpacityAndOnIsTheBaseItself) {
  const ui::Bitmap base = solidBase();
  EXPECT_EQ(MenuBarIcon::statusImage(base, MenuBarIconStatus::on).surface(), base.surface());
  const ui::Bitmap off = MenuBarIcon::statusImage(base, MenuBarIconStatus::off);
  ASSERT_EQ(off.pixelWidth(), base.pixelWidth());
  EXPECT_EQ(off.scale(), 2);
  // The base is fully opaque, so the alpha read back is the dimming factor itself: 1 x 0.35. A
  // middle and a corner pixel show that the whole image is dimmed evenly.
  EXPECT_NEAR(off.pixel(10, 10).alpha, 0.35, 0.01);
  EXPECT_NEAR(off.pixel(0, 19).alpha, 0.35, 0.01);
}

TEST_F(MenuBarIconTest, TheBadgeIsAFullDotInTheTopRightCornerCutFreeByAClearRing) {
  const ui::Bitmap badged = MenuBarIcon::statusImage(solidBase(), MenuBarIconStatus::needsPermissions);
  // Points (7.5, 2.5) is the dot's centre; 5 x 5 points at the corner, the ring 1 point wide around it.
  EXPECT_NEAR(badged.colorAt({7.5, 2.5}).alpha, 1, 0.01) << "the dot";
  // The dot has radius 2.5 and the ring reaches to 3.5 from the centre. This point is 7.5 - 4.6 =
  // 2.9 away, so it falls inside the ring.
  EXPECT_NEAR(badged.colorAt({4.6, 2.5}).alpha, 0, 0.05) << "the ring left of the dot";
  // 5.7 - 2.5 = 3.2 points below the centre, again between 2.5 and 3.5.
  EXPECT_NEAR(badged.colorAt({7.5, 5.7}).alpha, 0, 0.05) << "the ring below the dot";
  EXPECT_NEAR(badged.colorAt({2, 8}).alpha, 1, 0.01) << "the icon away from the badge is untouched";
  EXPECT_NEAR(badged.colorAt({2, 2}).alpha, 1, 0.01) << "full opacity, not dimmed";
}

TEST_F(MenuBarIconTest, TheFlavourChoosesTheBaseImageAndBothAreResources) {
  {
    // Each override lives in its own block, so the first has ended before the second begins.
    ScopedWindowControlBackend backend(WindowControlBackend::accessibility);
    EXPECT_EQ(MenuBarIcon::baseImageName(), "QuillmereMenuBar");
  }
  {
    ScopedWindowControlBackend backend(WindowControlBackend::systemEvents);
    EXPECT_EQ(MenuBarIcon::baseImageName(), "QuillmereMenuBarLite");
  }
  for (const char* name : {"QuillmereMenuBar", "QuillmereMenuBarLite"}) {
    auto image = MenuBarIcon::namedImage(name);
    ASSERT_TRUE(image.has_value()) << name;
    EXPECT_EQ(image->size().width, 18) << name;
  }
  // An unknown name gives an empty optional, so a caller has to check before using the image.
  EXPECT_FALSE(MenuBarIcon::namedImage("NoSuchImage").has_value());
}

TEST_F(MenuBarIconTest, TheLabelFollowsTheGrantStateAndTheSwitch) {
  // Both flags are captured by reference, so changing one here changes what the closures answer
  // the next time they are asked.
  bool trusted = false;
  bool enabled = true;
  PermissionGrantState grants(PermissionCapability::required(), sim.notifications(),
                              [&](PermissionCapability) { return trusted; });
  // The label keeps a pointer to the grant state, which is declared first and therefore outlives
  // it.
  MenuBarIconLabel label{[&] { return enabled; }, &grants};
  EXPECT_EQ(label.status(), MenuBarIconStatus::needsPermissions);
  enabled = false;
  EXPECT_EQ(label.status(), MenuBarIconStatus::needsPermissions) << "the badge, not dimmed";
  trusted = true;
  sim.notifications().post(PermissionGrantState::didBecomeActiveNotification);
  // With the permission granted, the switch turned off earlier shows through, so the result is off
  // and not on.
  EXPECT_EQ(label.status(), MenuBarIconStatus::off);
}

}  // namespace
}  // namespace quillmere
