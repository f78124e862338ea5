/*
 * Checks cursor hiding, the choice of split cursors, haptic feedback and the force-touch probe
 * against the simulated platform. The cursor controller and the force-touch provider are static
 * state shared by the whole process, so tests put them back when done. Cursor tests mostly count
 * calls to injected handlers, while the haptic and probe tests look at what the simulator recorded
 * or was told to report.
 */
#include <gtest/gtest.h>

#include "ServicesFixture.h"
#include "core/services/CursorHooks.h"
#include "core/services/HapticFeedback.h"
#include "platform/services/IORegistry.h"

namespace quillmere {
namespace {

using platform::SystemCursor;

class CursorVisibilityTest : public ServicesTest {
 protected:
  // The controller is static, so counts left by an earlier test are cleared before the counting
  // handlers go in.
  CursorVisibilityTest() {
    CursorVisibilityController::resetForTesting();
    CursorVisibilityController::setHideHandler([this] { ++hides; });
    CursorVisibilityController::setUnhideHandler([this] { ++unhides; });
  }
  // The handlers capture this fixture, so they must be gone before it is destroyed.
  ~CursorVisibilityTest() override { CursorVisibilityController::resetForTesting(); }
  int hides{0}, unhides{0};
};

// Hides nest: two hides need two unhides, and the system is called at the first hide and the last
// unhide. A surplus unhide is ignored and does not take the count below zero.
TEST_F(CursorVisibilityTest, NestedHidesCallTheSystemOnceAndTheLastUnhideShows) {
  CursorVisibilityController::hide();
  CursorVisibilityController::hide();
  CursorVisibilityController::unhide();
  EXPECT_EQ(hides, 1);
  EXPECT_EQ(unhides, 0);
  EXPECT_TRUE(CursorVisibilityController::isHidden());
  CursorVisibilityController::unhide();
  EXPECT_EQ(unhides, 1);
  EXPECT_FALSE(CursorVisibilityController::isHidden());
  CursorVisibilityController::unhide();  // without a hide
  EXPECT_EQ(unhides, 1);
  EXPECT_EQ(CursorVisibilityController::hideCount(), 0);
}

// Every hide passed to the system needs its own unhide there. The hide and the reasserts at 0 s
// and 0.2 s reach it, the one at 0.1 s does not, so one unhide here must make three system calls.
TEST_F(CursorVisibilityTest, ReassertsAreThrottledAndBalancedAtTheUnhide) {
  CursorVisibilityController::reassert();  // not hidden: nothing
  EXPECT_EQ(hides, 0);
  CursorVisibilityController::hide();
  CursorVisibilityController::reassert();
  loop.advance(platform::seconds(0.1));
  CursorVisibilityController::reassert();  // 0.1 s after the last: throttled
  loop.advance(platform::seconds(0.1));
  CursorVisibilityController::reassert();
  EXPECT_EQ(hides, 3);
  CursorVisibilityController::unhide();
  EXPECT_EQ(unhides, 3);
  EXPECT_EQ(CursorVisibilityController::osAssertCount(), 0);
}

TEST_F(CursorVisibilityTest, ResetShowsAtOnce) {
  for (int i = 0; i < 3; ++i) CursorVisibilityController::hide();
  // Reset drops all three nested hides at once, but the system was hidden once and so is shown
  // once. The later unhide finds nothing left to undo.
  CursorVisibilityController::reset();
  EXPECT_EQ(unhides, 1);
  EXPECT_FALSE(CursorVisibility::controller().isHidden());
  CursorVisibilityController::unhide();
  EXPECT_EQ(unhides, 1);
}

TEST_F(CursorVisibilityTest, TheDefaultHandlersDriveTheSystemCursor) {
  // Removes the fixture's counting handlers, so that the default ones act on the simulated cursor.
  CursorVisibilityController::resetForTesting();
  CursorVisibility::controller().hide();
  CursorVisibility::controller().hide();
  EXPECT_FALSE(sim.cursor().isVisible());
  CursorVisibility::controller().unhide();
  CursorVisibility::controller().unhide();
  EXPECT_TRUE(sim.cursor().isVisible());
  EXPECT_EQ(sim.cursor().hideCalls(), 1);
}

// With the last argument true the cursor carries its directions, and an empty set means both. With
// false a plain two-way cursor is chosen and the directions have no effect.
TEST(SplitCursorTest, SystemCursorsByAxisAndDirections) {
  using D = SplitCursorDirections;
  EXPECT_EQ(SplitCursor::systemCursor(SplitCursorAxis::vertical, D::leftOrUp(), true),
            (SystemCursor{SystemCursor::Kind::rowResize, SystemCursor::up}));
  EXPECT_EQ(SplitCursor::systemCursor(SplitCursorAxis::horizontal, D::rightOrDown(), true),
            (SystemCursor{SystemCursor::Kind::columnResize, SystemCursor::right}));
  EXPECT_EQ(SplitCursor::systemCursor(SplitCursorAxis::horizontal, D{}, true),
            (SystemCursor{SystemCursor::Kind::columnResize, SystemCursor::left | SystemCursor::right}));
  EXPECT_EQ(SplitCursor::systemCursor(SplitCursorAxis::vertical, D::both(), false),
            (SystemCursor{SystemCursor::Kind::resizeUpDown, 0}));
  EXPECT_EQ(SplitCursor::systemCursor(SplitCursorAxis::horizontal, D::leftOrUp(), false),
            (SystemCursor{SystemCursor::Kind::resizeLeftRight, 0}));
}

class HapticsTest : public ServicesTest {};

TEST_F(HapticsTest, TheInitialPerformerIsSilentAndPlacesAreSwitchedOneByOne) {
  for (auto place : {HapticPlace::windowGesture, HapticPlace::palette, HapticPlace::dockGesture, HapticPlace::dockPreview}) {
    HapticFeedback::performer().perform(place);
  }
  EXPECT_TRUE(sim.haptics().performed().empty());

  // The second function answers whether this is a test host; saying no here lets the performer
  // reach the simulated hardware.
  SystemHapticFeedbackPerformer paletteOnly([](HapticPlace p) { return p == HapticPlace::palette; }, [] { return false; });
  paletteOnly.perform(HapticPlace::windowGesture);
  paletteOnly.perform(HapticPlace::palette);
  ASSERT_EQ(sim.haptics().performed().size(), 1u);
  EXPECT_EQ(sim.haptics().performed()[0].pattern, platform::HapticPattern::alignment);

  // Without that second function the default check applies, and the performer stays silent
  // although all places are switched on.
  SystemHapticFeedbackPerformer inTestHost([](HapticPlace) { return true; });
  inTestHost.perform(HapticPlace::palette);
  EXPECT_EQ(sim.haptics().performed().size(), 1u);
}

TEST_F(HapticsTest, ForceTouchProbe) {
  EXPECT_TRUE(ForceTouchCapability::probe());  // the simulated trackpad senses force
  sim.ioRegistry().setEntries({platform::IORegistryEntry{"AppleMultitouchDevice", {}}});
  EXPECT_FALSE(ForceTouchCapability::probe());
  sim.ioRegistry().setEntries({platform::SimIORegistry::forceTouchTrackpad(false)});
  EXPECT_FALSE(ForceTouchCapability::probe());
  sim.ioRegistry().setEntries({});
  EXPECT_FALSE(ForceTouchCapability::probe());
  // A failed lookup counts as supported, unlike a lookup that succeeds and finds no device.
  sim.ioRegistry().setFailure(platform::IORegistryError::lookupFailed);
  EXPECT_TRUE(ForceTouchCapability::probe());
  ForceTouchCapability::setProvider([] { return false; });
  EXPECT_FALSE(ForceTouchCapability::isSupported());
  // The provider is static, so it is cleared for the tests that follow.
  ForceTouchCapability::setProvider(nullptr);
}

}  // namespace
}  // namespace quillmere
