/*
 * Exercises the cursor visibility and shape controllers against simulated private functions that
 * count their calls. Visibility is a matter of balance: each hide sent to the system, including
 * the repeated ones, has to be matched by a show through the same mechanism. Shape changes go
 * through the window server when a usable cursor type exists and fall back to the public cursor
 * otherwise. Several tests remove a library or a name first, or even halfway through, to force the
 * fallback.
 */
#include <gtest/gtest.h>

#include "FullKitFixture.h"
#include "fullkit/SkyLightCursorControllers.h"
#include "platform/private/PrivateFunctions.h"

namespace quillmere::testing {
namespace {

using platform::SystemCursor;
namespace priv = platform::priv;

class CursorControllersTest : public FullKitTest {
 protected:
  platform::SimCursor& cursor() { return sim.cursor(); }
};

// Nested hides are counted in the controller: the first unhide takes the count from 2 to 1 and
// leaves the cursor hidden, the second reaches 0 and shows it. A further unhide must not push the
// count below zero.
TEST_F(CursorControllersTest, NestedHidesShowTheCursorAfterTheLastUnhide) {
  SkyLightCursorVisibilityController c;
  c.hide();
  c.hide();
  c.unhide();
  EXPECT_TRUE(c.isHidden());
  EXPECT_FALSE(cursor().isVisible());
  c.unhide();
  EXPECT_FALSE(c.isHidden());
  EXPECT_TRUE(cursor().isVisible());
  c.unhide();  // unbalanced: ignored
  EXPECT_EQ(c.hideCount(), 0);
  // Still 1 after three calls to unhide: only the one that ended the hidden period reached the
  // system.
  EXPECT_EQ(cursor().unhideCalls(), 1);
  EXPECT_TRUE(priv().setsCursorInBackground());
  EXPECT_EQ(priv().displayHideCount(), 0);
}

// A reassert hides again at system level without adding to the nesting. One hide and three
// reasserts make 4 system hides, and a single unhide has to take back all 4 or the cursor would
// stay hidden.
TEST_F(CursorControllersTest, ReassertedHidesAreEachShownAgain) {
  SkyLightCursorVisibilityController c;
  c.hide();
  for (int i = 0; i < 3; ++i) {
    loop.advance(platform::seconds(0.2));
    c.reassert();
  }
  EXPECT_EQ(c.osAssertCount(), 4);
  EXPECT_EQ(priv().displayHideCount(), 4);
  c.unhide();
  EXPECT_EQ(c.osAssertCount(), 0);
  EXPECT_EQ(priv().displayHideCount(), 0);
  EXPECT_TRUE(cursor().isVisible());
}

TEST_F(CursorControllersTest, ReassertIsSpacedAndNeedsAHiddenCursor) {
  SkyLightCursorVisibilityController c;
  c.reassert();
  // Nothing is hidden yet, so the reassert must not hide the cursor by itself.
  EXPECT_EQ(c.osAssertCount(), 0);
  c.hide();
  loop.advance(platform::seconds(0.2));
  c.reassert();
  loop.advance(platform::seconds(0.1));
  c.reassert();
  // The hide and the reassert after 0.2 s make 2; the one only 0.1 s later comes too soon and is
  // dropped.
  EXPECT_EQ(c.osAssertCount(), 2);
  // Reset ends the hidden period at once and shows the cursor, whatever hides are still open.
  c.reset();
  EXPECT_FALSE(c.isHidden());
  EXPECT_TRUE(cursor().isVisible());
}

// Without the library the controller uses the public cursor class and reports that it cannot
// control the cursor from the background. Hide and unhide still pair up one to one.
TEST_F(CursorControllersTest, WithoutTheWindowServerTheCursorClassHidesAndShows) {
  priv().removeLibrary(priv::kSkyLightPath);
  SkyLightCursorVisibilityController c;
  c.hide();
  EXPECT_FALSE(c.canControlCursorInBackground());
  EXPECT_EQ(c.activeBackend(), SkyLightCursorVisibilityController::Backend::appKit);
  EXPECT_EQ(cursor().hideCalls(), 1);
  c.unhide();
  EXPECT_EQ(cursor().unhideCalls(), 1);
  EXPECT_TRUE(cursor().isVisible());
}

// A period that began on the display cursor and fell back to the cursor class shows each hide through
// the mechanism that issued it, so the display cursor is not left hidden.
TEST_F(CursorControllersTest, MixedHideMechanismsAreBalancedEach) {
  SkyLightCursorVisibilityController c;
  c.hide();
  EXPECT_EQ(priv().displayHideCount(), 1);
  // Removed between two hides, so the first went through the display call and the reassert has to
  // use the cursor class.
  priv().removeName("CGDisplayHideCursor");
  // Waits long enough that the reassert is not dropped for coming too soon.
  loop.advance(platform::seconds(0.2));
  c.reassert();
  EXPECT_EQ(c.activeBackend(), SkyLightCursorVisibilityController::Backend::appKit);
  c.unhide();
  EXPECT_EQ(priv().displayHideCount(), 0);
  EXPECT_TRUE(cursor().isVisible());
}

// The first refusal is remembered: the second question still gets no connection, although the
// simulated call would now succeed.
TEST_F(CursorControllersTest, ARefusedConnectionPropertyHoldsForTheRun) {
  priv().setConnectionPropertyResult(1000);
  EXPECT_EQ(backgroundCursorConnection(), std::nullopt);
  priv().setConnectionPropertyResult(0);
  EXPECT_EQ(backgroundCursorConnection(), std::nullopt);
}

// The system cursor type is read once and the made cursor is reused, while each show still sets
// it: 1 read against 2 sets.
TEST_F(CursorControllersTest, SplitCursorsAreMadeOnceAndSetThroughTheWindowServer) {
  SkyLightCursorShapeController c;
  auto axis = SplitCursorAxis::vertical;
  auto dirs = SplitCursorDirections::both();
  c.showSplitCursor(axis, dirs);
  auto made = c.cursor({axis, dirs});
  ASSERT_TRUE(made);
  c.showSplitCursor(axis, dirs);
  EXPECT_EQ(c.cursor({axis, dirs}), made);
  EXPECT_EQ(priv().coreCursorSets(), 2);
  EXPECT_EQ(priv().coreTypeReads(), 1);
  EXPECT_EQ(cursor().current(), SplitCursor::systemCursor(axis, dirs));
  EXPECT_EQ(cursor().setCount(), 2);  // the simulated window server shows it through the same cursor
}

// In each case the wanted shape ends up on screen; what differs is the route. Type 0, a missing
// type and a refused set all lead to the public cursor.
TEST_F(CursorControllersTest, CursorTypesAndFallbacks) {
  struct Case {
    const char* name;
    std::optional<std::int64_t> splitType;
    std::int32_t coreCursorSetResult;
    bool setThroughWindowServer;
  };
  const Case cases[] = {
      {"usable type", 41, 0, true},
      {"type 0 is not usable for a split cursor", 0, 0, false},
      {"no type", std::nullopt, 0, false},
      {"CoreCursorSet refuses", 41, 5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new controller for each case, because a controller keeps the cursor type it has read.
    SkyLightCursorShapeController controller;
    auto shape = SplitCursor::systemCursor(SplitCursorAxis::horizontal, SplitCursorDirections::leftOrUp());
    priv().overrideCoreCursorType(shape, c.splitType);
    priv().setCoreCursorSetResult(c.coreCursorSetResult);
    // The simulated counters run on across the cases, so each case compares differences from here.
    int before = priv().coreCursorSets();
    int typeReads = priv().coreTypeReads();
    controller.showSplitCursor(SplitCursorAxis::horizontal, SplitCursorDirections::leftOrUp());
    controller.showSplitCursor(SplitCursorAxis::horizontal, SplitCursorDirections::leftOrUp());
    EXPECT_EQ(priv().coreCursorSets() - before, c.setThroughWindowServer ? 2 : 0);
    EXPECT_EQ(priv().coreTypeReads() - typeReads, 1);  // read once, even when there is none
    EXPECT_EQ(cursor().current(), shape);
  }
}

TEST_F(CursorControllersTest, TheArrowIsSetThroughTheWindowServerEvenWithType0) {
  SkyLightCursorShapeController c;
  // Starts from another shape, so that the arrow seen at the end must come from the controller.
  cursor().set({SystemCursor::Kind::rowResize, 0});
  c.showArrow();
  EXPECT_EQ(priv().coreCursorSets(), 1);
  EXPECT_EQ(cursor().current(), SystemCursor::arrow());
}

// The search in the process comes first and fails here, so the library is opened to find the call.
// The second arrow reuses what was found, and the open count stays at 1.
TEST_F(CursorControllersTest, CoreCursorSetFoundInTheApplicationServicesLibraryWhenNotLoaded) {
  priv().setLoadedIntoProcess(priv::kHIServicesPath, false);
  SkyLightCursorShapeController c;
  c.showArrow();
  EXPECT_EQ(priv().openCount(priv::kHIServicesPath), 1);
  EXPECT_EQ(priv().coreCursorSets(), 1);
  c.showArrow();
  EXPECT_EQ(priv().openCount(priv::kHIServicesPath), 1);  // resolved once per controller
}

}  // namespace
}  // namespace quillmere::testing
