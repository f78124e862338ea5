// The floating arrangement card: the hold of the hovered slot and its 0.1 s release on the virtual clock
// (a straight move, a return within the grace period, a move to another slot, notifications only on
// changes), the card's display box and strip, the model's refusals and caption, and the overlay, which
// forwards hover changes (not the first value) and shows the card only while the block is out of view.
#include "kit/workspaces-ui/WorkspaceFloatingArrangement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/ui/Node.h"
#include "platform/ui/Views.h"
#include "tests/kit/workspaces-ui/WorkspaceDetailFixture.h"

namespace quillmere::testing {
namespace {

namespace ui = platform::ui;
using F = WorkspaceFloatingArrangement;
using G = WorkspaceCanvasGeometry;
using State = WorkspaceFloatingArrangementState;

class FloatingArrangementTest : public WorkspaceDetailTest {
 protected:
  // The counter starts at zero and the observer is not called on subscribing: the tests count the
  // first hold as notification 1.
  FloatingArrangementTest() {
    token = state.heldHoveredSlotIDObservable().observe([this](const auto&) { ++notified; });
  }
  // Moving the clock makes timers due; draining the loop afterwards lets the work they queue
  // finish, so an expectation right after advance() sees the settled state.
  void advance(double s) {
    loop.advance(platform::seconds(s));
    loop.runUntilIdle();
  }
  // Tests call a() and b() repeatedly and compare the results, so slot() has to give the same id
  // for the same number each time.
  static UUID a() { return slot(1, 0, {}).id; }
  static UUID b() { return slot(2, 0, {}).id; }

  State state{&loop};
  int notified = 0;
  // Declared last, so it is destroyed first, while the state and the counter its callback captures
  // still exist.
  platform::Subscription token;
};

TEST_F(FloatingArrangementTest, LeavingASlotReleasesItATenthOfASecondLater) {
  state.hoveredSlotChanged(std::nullopt, a());
  EXPECT_EQ(state.heldHoveredSlotID(), a());
  state.hoveredSlotChanged(a(), std::nullopt);
  advance(0.05);
  EXPECT_EQ(state.heldHoveredSlotID(), a());
  // 0.05 + 0.06 = 0.11 s since the leave, just past the 0.1 s grace. The two notifications are the
  // hold and this release.
  advance(0.06);
  EXPECT_EQ(state.heldHoveredSlotID(), std::nullopt);
  EXPECT_EQ(notified, 2);
}

TEST_F(FloatingArrangementTest, ComingBackWithinTheGraceKeepsTheSlotWithoutTellingAnyone) {
  state.hoveredSlotChanged(std::nullopt, a());
  state.hoveredSlotChanged(a(), std::nullopt);
  advance(0.05);
  state.hoveredSlotChanged(std::nullopt, a());
  // Runs well past the moment the first leave would have released the slot, 0.1 s after it. That
  // pending release must find the pointer back and do nothing, and since the held value never
  // changed, the count stays at 1.
  advance(0.5);
  EXPECT_EQ(state.heldHoveredSlotID(), a());
  EXPECT_EQ(notified, 1);
}

TEST_F(FloatingArrangementTest, AnotherSlotIsHeldAtOnceWhetherReachedDirectlyOrThroughTheGap) {
  state.hoveredSlotChanged(std::nullopt, a());
  state.hoveredSlotChanged(a(), b());
  EXPECT_EQ(state.heldHoveredSlotID(), b());
  state.hoveredSlotChanged(b(), std::nullopt);
  // Still inside B's grace period, so B is held when the pointer reaches A. The held value goes
  // from B straight to A with no empty value between, which would make a fourth notification; the
  // three are A, B, A.
  advance(0.03);
  state.hoveredSlotChanged(std::nullopt, a());
  EXPECT_EQ(state.heldHoveredSlotID(), a());
  // B's release finds the pointer on A and changes nothing.
  advance(0.5);
  EXPECT_EQ(state.heldHoveredSlotID(), a());
  EXPECT_EQ(notified, 3);
}

// The tracker is given its times as arguments, so this test needs neither the loop nor its clock.
TEST_F(FloatingArrangementTest, TheTrackerHoldsOnlyTheSlotItTracksAndOnlyTheFirstLeave) {
  F::HoverTracker t;
  EXPECT_EQ(t.heldSlotID(platform::seconds(1)), std::nullopt);
  t.slotID = a();
  // A leave for a slot other than the tracked one is ignored; otherwise a late report about B
  // would start the release of A.
  t.markLeft(b(), platform::seconds(1));
  EXPECT_FALSE(t.leftAt);
  t.markLeft(a(), platform::seconds(1));
  // A repeated leave keeps the first time. If it restarted the grace period, repeated reports
  // could hold the slot indefinitely.
  t.markLeft(a(), platform::seconds(5));
  EXPECT_EQ(t.leftAt, platform::seconds(1));
  EXPECT_EQ(t.heldSlotID(platform::seconds(1.09)), a());
  // The end of the grace period is exclusive: at exactly 0.1 s after the leave the slot is already
  // released.
  EXPECT_EQ(t.heldSlotID(platform::seconds(1.1)), std::nullopt);
}

TEST_F(FloatingArrangementTest, ObservedFieldsNotifyOnlyOnADifferentValueAndEveryNaN) {
  int told = 0;
  platform::Tracker tracker;
  // The first closure reads both fields so that the tracker depends on them; its return value does
  // not matter. Each notification below is followed by a new arm() before the next change is made.
  auto arm = [&] { tracker.track([&] { state.availableWidth(); state.isHoveredBlockFullyVisible(); return 0; }, [&] { ++told; }); };
  arm();
  // These are the values the state starts with, so writing them again must not notify.
  state.setAvailableWidth(0);
  state.setIsHoveredBlockFullyVisible(true);
  EXPECT_EQ(told, 0);
  state.setAvailableWidth(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(told, 1);
  arm();
  // NaN compares unequal to itself, so storing it over an earlier NaN still counts as a change and
  // notifies again.
  state.setAvailableWidth(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(told, 2);
  arm();
  state.setIsHoveredBlockFullyVisible(false);
  EXPECT_EQ(told, 3);
  // The card needs both a held slot and a block that is not fully visible; either condition alone
  // is not enough.
  EXPECT_FALSE(F::isCardVisible(true, a()));
  EXPECT_FALSE(F::isCardVisible(false, std::nullopt));
  EXPECT_TRUE(F::isCardVisible(false, a()));
}

TEST_F(FloatingArrangementTest, TheDisplayKeepsItsProportionsInsideTheCardsBox) {
  // Builds content with exactly one display, which makes index 0 the one valid index in the cases
  // below.
  auto with = [](platform::Rect frame) {
    WorkspaceContent c;
    DisplayTopology::DisplayInfo d;
    d.frame = frame;
    c.displayTopology = DisplayTopology{{d}};
    return c;
  };
  struct Case {
    const char* name;
    std::int64_t index;
    WorkspaceContent content;
    platform::Size size;
  };
  // The box is 240 × 150. A 1920 × 1080 display is limited by width: 240 × 1080 / 1920 = 135. A
  // 1600 × 1200 one is limited by height: 150 × 1600 / 1200 = 200. Without a usable display, or
  // with a zero height that would give no ratio, the whole box is the answer.
  const Case cases[] = {
      {"no topology", 0, WorkspaceContent{}, {240, 150}},
      {"16:9", 0, with({0, 0, 1920, 1080}), {240, 135}},
      {"4:3", 0, with({0, 0, 1600, 1200}), {200, 150}},
      {"zero height", 0, with({0, 0, 1600, 0}), {240, 150}},
      {"beyond the last", 1, with({0, 0, 1920, 1080}), {240, 150}},
      {"negative", -1, with({0, 0, 1920, 1080}), {240, 150}},
  };
  for (const auto& c : cases) {
    const auto s = F::frameSize(c.index, c.content);
    EXPECT_NEAR(s.width, c.size.width, 1e-9) << c.name;
    EXPECT_NEAR(s.height, c.size.height, 1e-9) << c.name;
  }
}

TEST_F(FloatingArrangementTest, TheStripScalesTheRowToTwentyTwoPointsAndMarksTheDisplay) {
  G::Frame left, right;
  left.displayIndex = 0;
  left.origin = {2, 10};
  left.size = {200, 110};
  right.displayIndex = 1;
  right.origin = {206, 0};
  right.size = {300, 220};
  right.isEmptyDesktop = true;
  // A lone display has no neighbours to show, so its strip is empty.
  EXPECT_TRUE(F::strip({left}, 0).empty());
  const auto strip = F::strip({left, right}, 1);
  ASSERT_EQ(strip.size(), 2u);
  struct Expected {
    double x, y, width, height;
    bool current, empty;
  };
  // The row spans x 2 to 506 and y 0 to 220, so the scale is 22 / 220 = 0.1. Origins are taken
  // from the row's top-left corner: left lands at x (2 − 2) × 0.1 = 0 and y 10 × 0.1 = 1, right at
  // x (206 − 2) × 0.1 = 20.4.
  const Expected expected[] = {{0, 1, 20, 11, false, false}, {20.4, 0, 30, 22, true, true}};
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(strip[i].displayIndex, static_cast<std::int64_t>(i));
    EXPECT_NEAR(strip[i].origin.x, expected[i].x, 1e-9);
    EXPECT_NEAR(strip[i].origin.y, expected[i].y, 1e-9);
    EXPECT_NEAR(strip[i].size.width, expected[i].width, 1e-9);
    EXPECT_NEAR(strip[i].size.height, expected[i].height, 1e-9);
    EXPECT_EQ(strip[i].isCurrent, expected[i].current);
    EXPECT_EQ(strip[i].isEmptyDesktop, expected[i].empty);
  }
  // The size reaches to the far edge of the last display, gap included: 20.4 + 30 = 50.4.
  EXPECT_NEAR(F::stripSize(strip).width, 50.4, 1e-9);
  EXPECT_NEAR(F::stripSize(strip).height, 22, 1e-9);
  EXPECT_EQ(F::stripSize({}).width, 0);
}

TEST_F(FloatingArrangementTest, TheModelNeedsAWorkspaceAHeldSlotOutOfViewAndItsBlock) {
  const std::string id = save("Desk", threeDesktops(onBothDisplays({})));
  const CatalogAction desk = action(id);
  CatalogAction layout;
  layout.id = ActionID("layout.place.preset.leftHalf");
  // Each of the four calls breaks one condition: an action that is not a workspace, no held slot,
  // a block in full view, and a slot the workspace does not contain.
  EXPECT_FALSE(F::model(layout, a(), false, 600, std::nullopt, screens));
  EXPECT_FALSE(F::model(desk, std::nullopt, false, 600, std::nullopt, screens));
  EXPECT_FALSE(F::model(desk, a(), true, 600, std::nullopt, screens));
  EXPECT_FALSE(F::model(desk, slot(9, 0, {}).id, false, 600, std::nullopt, screens));
  const auto m = F::model(desk, slot(4, 0, {}).id, false, 600, std::nullopt, screens);
  ASSERT_TRUE(m);
  // Slot 4 is on desktop 3 of the second (16:9) display.
  EXPECT_EQ(m->frame.size, (platform::Size{240, 135}));
  EXPECT_EQ(m->displayName, "Desktop 3 · Display 2");
  EXPECT_EQ(m->focusedSlotID, slot(4, 0, {}).id);
  ASSERT_EQ(m->strip.size(), 2u);
  EXPECT_TRUE(m->strip[1].isCurrent);
  EXPECT_TRUE(m->strip[0].isEmptyDesktop);

  // Without desktop rows the caption is the display's name alone, then the not-connected text.
  const std::string single = save("One", onAbsentDisplay({slot(5, 0, {0, 0, 1, 1})}));
  const auto lone = F::model(action(single), slot(5, 0, {}).id, false, 600, std::nullopt, screens);
  ASSERT_TRUE(lone);
  EXPECT_EQ(lone->displayName, "Studio · Not connected");
  EXPECT_TRUE(lone->strip.empty());
}

TEST_F(FloatingArrangementTest, TheOverlayForwardsHoverChangesAndShowsTheCardWhileTheBlockIsHidden) {
  const std::string id = save("Desk", threeDesktops(onBothDisplays({})));
  router.setHoveredSlotID(a());
  WorkspaceFloatingArrangementOverlay overlay{action(id), &state, &router, &WorkspaceSession::shared()};
  ui::ViewHarness h(loop, ui::View(overlay), ui::HarnessOptions(platform::Size{600, 500}));
  // The hover found when the overlay appears is not reported.
  EXPECT_EQ(state.heldHoveredSlotID(), std::nullopt);
  router.setHoveredSlotID(slot(4, 0, {}).id);
  // Lets the overlay see the router's change and pass it on to the state. The block still counts
  // as fully visible, so the slot is held without a card.
  h.settle();
  EXPECT_EQ(state.heldHoveredSlotID(), slot(4, 0, {}).id);
  EXPECT_FALSE(h.has("workspace.detail.floatingArrangement"));
  state.setIsHoveredBlockFullyVisible(false);
  h.settle();
  // The card's frame is measured next, so its appearance has to be complete first.
  h.finishAnimations();
  ASSERT_TRUE(h.has("workspace.detail.floatingArrangement"));
  // In the bottom-trailing corner, 16 points in, drawn over clicks it lets through.
  const auto card = h.find("workspace.detail.floatingArrangement").frame();
  EXPECT_NEAR(card.maxX(), 600 - 16, 0.5);
  EXPECT_NEAR(card.maxY(), 500 - 16, 0.5);
  EXPECT_TRUE(h.has("workspace.canvas.block." + slot(4, 0, {}).id.uppercaseText()));
  router.setHoveredSlotID(std::nullopt);
  // The leave must reach the state before the clock moves, because the 0.1 s grace starts there;
  // the 0.2 s that follow then cover it.
  h.settle();
  advance(0.2);
  h.settle();
  h.finishAnimations();
  EXPECT_FALSE(h.has("workspace.detail.floatingArrangement"));
}

}  // namespace
}  // namespace quillmere::testing
