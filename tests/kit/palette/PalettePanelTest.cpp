// The drag-time palette panel: its size for card counts, placement on a screen, the card under a point,
// overlapping show and hide, hover with its throttle and preview, a card click, and the program's
// auto-hide rule.
#include <gtest/gtest.h>

#include "tests/kit/palette/PaletteFixture.h"

namespace quillmere {
namespace {

using platform::Point;
using platform::Rect;

// Runs a real palette panel against the simulated desktop, with the fixture's environment standing
// in for windows, settings and the apply road. The environment's closures read the fixture's
// fields when called, so a test can change placement or settings after the panel is made and see
// the next call obey. Fades and throttles run on the test's own clock: nothing finishes until a
// test advances it, which is why showAndSettle() waits half a second after showing. Results are
// read from the panel, its grid state and the shared apply record.
class PalettePanelTest : public PaletteTest {
 protected:
  std::shared_ptr<PalettePanel> makePanel() { return PalettePanel::make(panelEnvironment()); }
  void showAndSettle(PalettePanel& panel, WindowRef window = nullptr) {
    panel.show(screen(), std::move(window), std::nullopt);
    advance(0.5);
  }
};

TEST_F(PalettePanelTest, PanelIsTheCardAreaWithItsShadowMargin) {
  struct Case {
    std::size_t cards;
    double width, height;
  };
  // The margin adds 20 points on each side: 128 x 95 becomes 168 x 135, 648 becomes 688, and 719 x
  // 166 becomes 759 x 206.
  const Case cases[] = {{0, 168, 135}, {6, 688, 135}, {12, 759, 206}};
  const auto all = ActionLookup::fixedActions();
  for (const auto& c : cases) {
    actions.clear();
    for (const auto& a : all) {
      if (actions.size() == c.cards) break;
      if (a.actionID().rawValue().starts_with("layout.place.preset.")) actions.push_back(a);
    }
    auto panel = makePanel();
    panel->show(screen(), nullptr, std::nullopt);
    EXPECT_EQ(panel->window().frame().size, (platform::Size{c.width, c.height})) << c.cards << " cards";
    if (c.cards == 0) {
      // The geometry of an empty palette still has one cell, and the window's centre lies in it,
      // so the panel has to check its card list as well.
      EXPECT_FALSE(panel->action(panel->window().frame().center())) << "an empty palette finds nothing";
    }
  }
}

TEST_F(PalettePanelTest, PlacementFromTheStoredPositionOrThePointer) {
  auto panel = makePanel();
  const Rect v = screen().visibleFrame;
  // The panel has its geometry before it is first shown. The fixture's three cards give a width of
  // 3 x 88 + 2 x 16 + 40 = 336 and a height of 95.
  const double w = panel->paletteGeometry()->totalWidth, h = panel->paletteGeometry()->visibleHeight;
  struct Case {
    double x, y;
    bool followsMouse;
    Point pointer;
    Point cardOrigin;
    const char* what;
  };
  // Screen coordinates grow upward, so the top case subtracts both the inset and the height from
  // maxY. With the pointer at x 5 the card area would start at 5 - 168 = -163, so it is held at
  // the visible frame's left edge. Following the pointer ignores the stored fractions.
  const Case cases[] = {
      {0.5, 0, false, {}, {v.minX() + 24 + (v.width() - 48 - w) / 2, v.minY() + 80}, "bottom centre, 80 above the bottom"},
      {0, 1, false, {}, {v.minX() + 24, v.maxY() - 80 - h}, "top left, 24 in and 80 below the top"},
      {0.5, 0, true, {700, 500}, {700 - w / 2, 500 - h / 2}, "centred on the pointer"},
      {0.5, 0, true, {5, 500}, {v.minX(), 500 - h / 2}, "clamped into the visible frame at its edge"},
  };
  for (const auto& c : cases) {
    placement.customRelativeX = c.x;
    placement.customRelativeY = c.y;
    placement.followsMouse = c.followsMouse;
    pointerAtAppKit(c.pointer);
    panel->position(screen());
    const Rect f = panel->window().frame();
    // Adding the 20-point margin turns the window's corner into the card area's corner, which is
    // what the placement rules speak of.
    EXPECT_EQ((Point{f.minX() + 20, f.minY() + 20}), c.cardOrigin) << c.what;
  }
}

TEST_F(PalettePanelTest, AScreenTooSmallForTheInsetCentresThePaletteOnItsBottomEdge) {
  auto panel = makePanel();
  platform::Screen small = screen();
  // The insets of 2 x 24 and 2 x 80 leave no room here for a palette 336 wide and 95 high, so the
  // usual fractions cannot be used.
  small.visibleFrame = Rect{0, 0, 200, 150};
  placement.followsMouse = false;
  panel->position(small);
  const Rect f = panel->window().frame();
  const double w = panel->paletteGeometry()->totalWidth;
  // Centring gives 100 - 168 = -68, which is held at 0: the left edge stays on the screen and the
  // palette runs past the right one.
  EXPECT_EQ(f.minX() + 20, std::max(0.0, 100 - w / 2));
  EXPECT_EQ(f.minY() + 20, 0);
}

TEST_F(PalettePanelTest, ActionAtAPointHitsCardsButNotGapsOrTheMargin) {
  auto panel = makePanel();
  // Card frames can be asked for while the panel is hidden, so this point is a real card centre
  // and only the hidden state makes the answer empty.
  EXPECT_FALSE(panel->action(cardCentre(*panel, 0))) << "hidden";
  showAndSettle(*panel);
  EXPECT_EQ(panel->action(cardCentre(*panel, 1)), actions[1]);
  const Rect first = panel->cardScreenFrames()[0];
  // Gaps are 16 wide, so 8 past the card's edge is the middle of the gap.
  EXPECT_FALSE(panel->action({first.maxX() + 8, first.midY()})) << "the gap between two cards";
  EXPECT_FALSE(panel->action({panel->window().frame().minX() + 5, first.midY()})) << "the shadow margin";
}

TEST_F(PalettePanelTest, AShowDuringAFadeOutWins) {
  auto panel = makePanel();
  showAndSettle(*panel);
  ASSERT_TRUE(panel->hasMouseMonitor());
  panel->hide();
  // The monitor goes at once, not at the end of the fade, so a fading palette no longer follows
  // the mouse.
  EXPECT_FALSE(panel->hasMouseMonitor());
  advance(0.05);
  // This show comes 0.05 s into the fade-out. The half second after it lets a leftover completion
  // of that fade run, which would hide the panel if the new show had not overruled it.
  panel->show(screen(), nullptr, std::nullopt);
  advance(0.5);
  EXPECT_TRUE(panel->isVisible()) << "the fade-out's completion did not order the panel out";
  EXPECT_EQ(panel->window().alphaValue(), 1);
  EXPECT_TRUE(panel->hasMouseMonitor());
  panel->hide();
  advance(0.5);
  EXPECT_FALSE(panel->isVisible());
  EXPECT_TRUE(panel->window().ignoresMouseEvents());
}

TEST_F(PalettePanelTest, HoverTicksOncePerCardChangeAndIsThrottled) {
  auto panel = makePanel();
  showAndSettle(*panel);
  auto hoverAt = [&](Point p) {
    pointerAtAppKit(p);
    panel->scheduleHoverCheck();
    loop.runUntilIdle();
  };
  hoverAt(cardCentre(*panel, 0));
  EXPECT_EQ(panel->paletteState()->hoveredAction(), actions[0]);
  EXPECT_EQ(applies->haptics, 1);
  // Waiting longer than the 0.016 s throttle makes sure the next check really runs, so the
  // unchanged haptic count is due to the card being the same.
  advance(0.02);
  hoverAt({cardCentre(*panel, 0).x + 5, cardCentre(*panel, 0).y});
  EXPECT_EQ(applies->haptics, 1) << "moving within a card";
  loop.charge(platform::seconds(0.005));
  hoverAt(cardCentre(*panel, 1));
  EXPECT_EQ(panel->paletteState()->hoveredAction(), actions[0]) << "less than 0.016 s after the last check";
  advance(0.02);
  // The same point is tried again once the throttle has passed, which shows that the earlier check
  // was held back by time and not by the position.
  hoverAt(cardCentre(*panel, 1));
  EXPECT_EQ(panel->paletteState()->hoveredAction(), actions[1]);
  EXPECT_EQ(applies->haptics, 2);
  advance(0.02);
  hoverAt({panel->window().frame().minX() + 5, cardCentre(*panel, 1).y});
  EXPECT_EQ(panel->paletteState()->hoveredAction(), std::nullopt) << "leaving the cards";
}

TEST_F(PalettePanelTest, HoverPreviewsOnlyWithPreviewFirst) {
  auto panel = makePanel();
  showAndSettle(*panel);
  auto previewShown = [&] {
    // The wait comes first so that a preview fading in or out has settled before its alpha is
    // read. The surface may be null when there is no preview.
    advance(0.5);
    auto* surface = panel->previewController()->surface();
    return surface && surface->alphaValue() > 0;
  };
  pointerAtAppKit(cardCentre(*panel, 0));
  panel->updateHover();
  EXPECT_TRUE(previewShown()) << "a layout card without a window previews its place";
  // Clearing the hover makes card 0 a change again, so the hover expected at the end can only come
  // from the second updateHover().
  panel->paletteState()->setHoveredAction(std::nullopt);
  settings.palettePresentation = TriggerPresentation::animated;
  panel->updateHover();
  EXPECT_FALSE(previewShown()) << "animated: highlighted, never previewed";
  EXPECT_EQ(panel->paletteState()->hoveredAction(), actions[0]);
}

TEST_F(PalettePanelTest, ACardClickAppliesWithoutADragFrameAndHidesOnSuccess) {
  auto panel = makePanel();
  showAndSettle(*panel);
  // Calls the grid state's callback directly, as a click on a card does, so no pointer position is
  // involved.
  panel->paletteState()->onSelect(actions[2]);
  advance(0.5);
  ASSERT_EQ(applies->requests.size(), 1u);
  const auto& r = applies->requests[0];
  EXPECT_EQ(r.actionID, actions[2].actionID());
  EXPECT_EQ(r.source, TriggerSource::palette);
  EXPECT_EQ(r.bindingKey, std::optional<std::string>("palette"));
  EXPECT_FALSE(r.dragStartFrame);
  EXPECT_FALSE(panel->isVisible());

  // The panel's apply closure shares this record, so the new result reaches the panel already
  // built.
  applies->result = ActionResult::of(ActionResult::Outcome::failed);
  showAndSettle(*panel);
  panel->paletteState()->onSelect(actions[0]);
  advance(0.1);
  // The record is not cleared between the two clicks, so a count of one also means that they did
  // not both present feedback.
  EXPECT_EQ(applies->feedback.size(), 1u);
  EXPECT_TRUE(panel->isVisible()) << "a failure leaves the palette";
}

TEST(PaletteAutoHideTest, TheProgramStepsBackOnlyWhenNothingElseOfItIsShown) {
  using S = PalettePanel::ApplicationAutoHideWindowState;
  // The flags are positional, so their order matters. settingsWindow and hiddenSettings differ
  // only in the fourth, and that difference decides whether the program may step back.
  // menuBarPanel has the fourth flag too but does not hold the program.
  const S palette{true, false, false, true, true, false};
  const S settingsWindow{false, true, false, true, false, false};
  const S hiddenSettings{false, true, false, false, false, false};
  const S toast{false, false, true, true, false, false};
  const S menuBarPanel{false, false, false, true, false, false};
  // With the first argument false the answer is no, whatever windows are listed.
  EXPECT_FALSE(PalettePanel::shouldAutoHideApplication(false, {palette}));
  EXPECT_TRUE(PalettePanel::shouldAutoHideApplication(true, {}));
  EXPECT_TRUE(PalettePanel::shouldAutoHideApplication(true, {palette, hiddenSettings, menuBarPanel}));
  EXPECT_FALSE(PalettePanel::shouldAutoHideApplication(true, {palette, settingsWindow}));
  EXPECT_FALSE(PalettePanel::shouldAutoHideApplication(true, {palette, toast}));
}

// The cards' shadow is drawn into the margin around the card area, below the capsule and beside it,
// not cut at the card area's edges.
TEST_F(PalettePanelTest, TheShadowReachesIntoTheMargin) {
  auto panel = makePanel();
  showAndSettle(*panel);
  const double w = panel->paletteGeometry()->totalWidth, h = panel->paletteGeometry()->visibleHeight;
  const platform::ui::Bitmap picture = panel->window().render(2);
  const double m = PalettePanel::shadowMargin;
  EXPECT_GT(picture.colorAt({m + w / 2, m + h + 3}).alpha, 0.01) << "below the capsule";
  // The corner radius is half the height, so the bottom curve meets the straight edge at h / 2
  // from the left. In the picture y grows downward, unlike in screen coordinates.
  EXPECT_GT(picture.colorAt({m + h / 2, m + h + 1}).alpha, 0.01) << "below where its bottom corner turns";
  EXPECT_GT(picture.colorAt({m - 2, m + h / 2}).alpha, 0.005) << "beside it";
  EXPECT_EQ(picture.colorAt({2, 2}).alpha, 0) << "the margin's outer edge stays clear";
}

// Moved between displays of scale 2 and 1 during a drag, the palette lays its cards out again on the new
// display's pixel grid.
TEST_F(PalettePanelTest, ADisplayOfAnotherScaleLaysThePaletteOutAgain) {
  // Twelve cards make two rows, whose side padding is 55.5 points at scale 2 and 56 at scale 1.
  // That one-point difference in width, 719 against 720, is what the test watches.
  actions.clear();
  for (const auto& a : ActionLookup::fixedActions()) {
    if (actions.size() == 12) break;
    if (a.actionID().rawValue().starts_with("layout.place.preset.")) actions.push_back(a);
  }
  ASSERT_EQ(actions.size(), 12u);
  desktop.addDisplay(platform::Size{1440, 900}, platform::Point{1440, 0}, 1.0);
  auto screens = sim.screens().screens();
  ASSERT_EQ(screens.size(), 2u);
  // The screens are told apart by scale, so the test does not depend on the order in which they
  // are listed.
  const platform::Screen sharp = screens[0].backingScaleFactor == 2 ? screens[0] : screens[1];
  const platform::Screen plain = screens[0].backingScaleFactor == 2 ? screens[1] : screens[0];
  auto panel = makePanel();
  panel->show(sharp, nullptr, std::nullopt);
  EXPECT_EQ(panel->window().frame().width(), 759);
  // The drag goes on to the other display: the coordinator only places the shown panel there.
  panel->position(plain);
  // 720 for the cards plus 2 x 20 of margin.
  EXPECT_EQ(panel->window().frame().width(), 760) << "whole points on the 1x display";
  EXPECT_EQ(panel->paletteGeometry()->totalWidth, 720);
  EXPECT_TRUE(plain.frame.contains(panel->window().frame().center()));
  panel->position(sharp);
  // Going back shows that the layout is computed anew for each display and not just once after the
  // first move.
  EXPECT_EQ(panel->window().frame().width(), 759) << "half points again on the 2x display";
  EXPECT_TRUE(sharp.frame.contains(panel->window().frame().center()));
}

}  // namespace
}  // namespace quillmere
