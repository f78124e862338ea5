/*
 * Checks the feedback shown during a Dock gesture at three levels: the state that turns updates
 * into effects, the presenter that carries those effects out on a bubble or a card, and the
 * arithmetic that places the bubble. A session runs from begin through updates to hide or dismiss,
 * and its number keeps late calls from touching a newer session. The presenter does its drawing on
 * the loop, so tests run the loop before they look at the result.
 */
#include <gtest/gtest.h>

#include "DockTestFixture.h"
#include "kit/dock/DockGestureBubbleController.h"
#include "kit/dock/DockGestureFeedbackPresenter.h"
#include "kit/overlays/OverlayServices.h"

namespace quillmere {
namespace {

using platform::Rect;
using Effect = DockGestureFeedbackState::Effect;

const ActionID kLeft{"layout.place.preset.leftHalf"};
const ActionID kRight{"layout.place.preset.rightHalf"};
const ActionID kMinimize{"core.window.minimize"};
// An id without a registered action, used to show that it is treated like no action.
const ActionID kUnknown{"layout.place.preset.nothingLikeThis"};
const Rect kIcon{700, 840, 48, 48};

class DockFeedbackStateTest : public DockTest {};

// Each update returns only the difference from what is shown: show when nothing was, change when
// another action was, hide when none is left, and nothing for a repeat. Without an open session it
// returns nothing at all.
TEST_F(DockFeedbackStateTest, UpdatesShowChangeHideAndShowAgain) {
  DockGestureFeedbackState s;
  EXPECT_TRUE(s.update(kLeft).empty()) << "closed: nothing";
  EXPECT_EQ(s.begin(kIcon), 1);
  EXPECT_TRUE(s.update(std::nullopt).empty());
  EXPECT_EQ(s.update(kLeft), std::vector<Effect>{Effect::show(kLeft, kIcon)});
  EXPECT_TRUE(s.update(kLeft).empty());
  EXPECT_EQ(s.update(kRight), std::vector<Effect>{Effect::change(kRight)});
  EXPECT_EQ(s.update(kUnknown), std::vector<Effect>{Effect::hide()}) << "unknown counts as none";
  EXPECT_EQ(s.update(kLeft), std::vector<Effect>{Effect::show(kLeft, kIcon)}) << "after a hide: show, not change";
}

TEST_F(DockFeedbackStateTest, LaunchingFreezesAndStaleSessionsChangeNothing) {
  DockGestureFeedbackState s;
  s.markLaunching();
  EXPECT_FALSE(s.isLaunching) << "no open session";
  const auto first = s.begin(kIcon);
  s.update(kLeft);
  s.markLaunching();
  // Once launching, the session keeps the action it already shows, whatever the gesture reports
  // next.
  EXPECT_TRUE(s.update(kRight).empty());
  EXPECT_EQ(s.shown, kLeft);
  // A new session clears the launching mark and what was shown, so finishing it below gives no
  // effect although kLeft was up in the session before.
  const auto second = s.begin(std::nullopt);
  EXPECT_FALSE(s.isLaunching);
  // The first session's number is out of date, so the call must neither close the second session
  // nor produce an effect.
  EXPECT_TRUE(s.finish(first, Effect::Kind::dismiss).empty());
  EXPECT_TRUE(s.isOpen) << "an earlier number changes nothing";
  EXPECT_TRUE(s.finish(second, Effect::Kind::hide).empty()) << "nothing shown: no effect";
  EXPECT_FALSE(s.isOpen);
  const auto third = s.begin(kIcon);
  s.update(kLeft);
  EXPECT_EQ(s.finish(third, Effect::Kind::dismiss), std::vector<Effect>{Effect::dismiss()});
}

// A card that accepts the actions it is told to.
class RecordingCard final : public DockGestureCardFeedback {
 public:
  bool accepts{true};
  std::vector<std::optional<ActionID>> offered;
  // Records the offer even when it is refused, so tests can count the attempts. Clearing with
  // nullopt always returns false, as nothing is shown then.
  bool showAction(const std::optional<ActionID>& actionID) override {
    offered.push_back(actionID);
    return accepts && actionID.has_value();
  }
};

class DockFeedbackPresenterTest : public DockTest {
 protected:
  // Declared before the presenter and so in force while the presenter is created.
  ScopedRuntimeSurfaces surfaces{true};
  std::shared_ptr<LiveDockGestureFeedbackPresenter> presenter =
      LiveDockGestureFeedbackPresenter::make(true, [] { return false; });
  // The bubble may not exist, so the pointer is tested before the panel is asked.
  bool panelVisible() { return presenter->bubble() && presenter->bubble()->panel().isVisible(); }
};

TEST_F(DockFeedbackPresenterTest, ShowsBesideTheIconAndHidesAtOnce) {
  const auto session = presenter->begin(std::optional<Rect>(kIcon), DockGestureBubblePlacement{});
  presenter->update(kLeft);
  loop.runUntilIdle();
  ASSERT_TRUE(presenter->isBubbleShown());
  ASSERT_TRUE(panelVisible());
  presenter->hide(session);
  loop.runUntilIdle();
  EXPECT_FALSE(panelVisible());
  EXPECT_FALSE(presenter->isBubbleShown());
}

// Drawing is put off to the next turn of the loop, so a hide that arrives in the same turn wins
// and the bubble never flashes up.
TEST_F(DockFeedbackPresenterTest, UpdateThenHideInOneTurnNeverPresents) {
  const auto session = presenter->begin(std::optional<Rect>(kIcon), DockGestureBubblePlacement{});
  presenter->update(kLeft);
  presenter->hide(session);
  loop.runUntilIdle();
  EXPECT_FALSE(presenter->isBubbleShown());
  EXPECT_FALSE(panelVisible());
}

platform::Task<std::optional<DockGestureBubbleAnchor>> slowAnchor(platform::VirtualMainLoop* loop, int* calls,
                                                                   DockGestureBubbleAnchor anchor) {
  // Counted before the sleep, so the number tells how often the provider was started, not how
  // often it answered.
  ++*calls;
  co_await platform::sleep(*loop, platform::seconds(0.5));
  co_return anchor;
}

TEST_F(DockFeedbackPresenterTest, SlowPlacementPresentsTheLatestActionOnceOnTheCard) {
  int calls = 0;
  auto card = std::make_shared<RecordingCard>();
  card->accepts = false;
  const DockGestureBubbleAnchor anchor{Rect{300, 500, 200, 120}, card};
  // The anchor is captured by value and copied again into the coroutine's frame, so it is still
  // valid when the task resumes after half a second.
  presenter->begin(kIcon, [this, &calls, anchor] { return slowAnchor(&loop, &calls, anchor); });
  presenter->update(kLeft);
  loop.runUntilIdle();
  // This update arrives while the provider is asleep. It must replace the waiting action without
  // starting the provider a second time.
  presenter->update(kRight);
  loop.runUntilIdle();
  EXPECT_FALSE(presenter->isBubbleShown()) << "nothing drawn while the provider works";
  // 0.6 s is just past the provider's 0.5 s. The card is then offered only kRight, and since it
  // refuses, the bubble is drawn centred on the card instead.
  advance(0.6);
  EXPECT_EQ(calls, 1);
  ASSERT_TRUE(presenter->isBubbleShown());
  ASSERT_EQ(card->offered.size(), 1u);
  EXPECT_EQ(card->offered[0], kRight);
  ASSERT_TRUE(presenter->bubble()->placement());
  EXPECT_TRUE(presenter->bubble()->placement()->centresOnCard);
}

TEST_F(DockFeedbackPresenterTest, ProviderAnsweringAfterANewBeginIsIgnored) {
  int calls = 0;
  const DockGestureBubbleAnchor anchor{Rect{300, 500, 200, 120}, nullptr};
  presenter->begin(kIcon, [this, &calls, anchor] { return slowAnchor(&loop, &calls, anchor); });
  presenter->update(kLeft);
  loop.runUntilIdle();
  // The second session begins while the first one's provider still sleeps, and it has a plain
  // placement with no provider of its own.
  presenter->begin(std::optional<Rect>(kIcon), DockGestureBubblePlacement{});
  presenter->update(kLeft);
  // Lets the old provider answer; its anchor would centre the bubble on a card, which is how a
  // mix-up would show.
  advance(0.6);
  ASSERT_TRUE(presenter->isBubbleShown());
  EXPECT_FALSE(presenter->bubble()->placement()->centresOnCard) << "the old session's anchor is not used";
}

// A card that accepts takes the place of the bubble. The two endings differ: hide leaves the
// card's last action in view, while dismiss offers it nullopt to clear it.
TEST_F(DockFeedbackPresenterTest, CardSessionThatAcceptsNeverShowsTheBubble) {
  auto card = std::make_shared<RecordingCard>();
  const auto first = presenter->begin(Rect{100, 100, 200, 120}, card);
  presenter->update(kLeft);
  loop.runUntilIdle();
  EXPECT_TRUE(presenter->isCardShown());
  EXPECT_FALSE(presenter->isBubbleShown());
  presenter->hide(first);
  loop.runUntilIdle();
  EXPECT_EQ(card->offered.back(), kLeft) << "hide leaves the card";
  const auto second = presenter->begin(Rect{100, 100, 200, 120}, card);
  presenter->update(kRight);
  loop.runUntilIdle();
  presenter->dismiss(second);
  loop.runUntilIdle();
  EXPECT_EQ(card->offered.back(), std::nullopt) << "dismiss clears the card";
}

// Builds its platform by hand instead of using the fixture and creates the presenter with windows
// switched off. State and sessions work as before, but there is no bubble object and the
// application's own window count stays the same.
TEST(DockFeedbackPresenterNoWindows, StateAndCardsRunWithoutAnyWindow) {
  platform::VirtualMainLoop loop;
  sim::Desktop desktop(loop);
  platform::TemporaryDirectory home("quillmere-dock-test");
  sim::SimPlatform sim(loop, desktop, DockTest::options(home));
  platform::ScopedPlatform installed(sim.record());
  ActionRegistry registry(std::make_shared<ActionCatalog>());
  ActionRegistry::setCurrentProvider([&] { return &registry; });
  desktop.addDisplay(platform::Size{1440, 900});
  auto presenter = LiveDockGestureFeedbackPresenter::make(false, [] { return false; });
  const auto own = desktop.ownWindows().size();
  const auto session = presenter->begin(std::optional<Rect>(kIcon), DockGestureBubblePlacement{});
  presenter->update(kLeft);
  loop.runUntilIdle();
  // This reports the session's state, so it is true even though no panel exists.
  EXPECT_TRUE(presenter->isBubbleShown());
  EXPECT_EQ(presenter->bubble(), nullptr);
  EXPECT_EQ(desktop.ownWindows().size(), own);
  presenter->dismiss(session);
  loop.runUntilIdle();
  EXPECT_FALSE(presenter->isBubbleShown());
  // The provider refers to the local registry, so it has to be removed before that goes out of
  // scope.
  ActionRegistry::setCurrentProvider({});
}

// ---- Placement --------------------------------------------------------------------------------------------

struct PlacementCase {
  const char* name;
  DockOrientation orientation;
  bool centresOnCard;
  Rect icon;
  std::optional<Rect> label;
  Rect expected;  // the bubble itself, global top-left
};

class DockBubblePlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(DockBubblePlacementTest, PlacesTheBubble) {
  const PlacementCase& c = GetParam();
  // The same 1440 by 900 display and a 100 by 67 bubble serve for every row of the table.
  const DockGestureBubbleController::Placement placement{c.icon, c.centresOnCard, c.orientation, Rect{0, 0, 1440, 900}};
  EXPECT_EQ(DockGestureBubbleController::bubbleRect({100, 67}, placement, c.label), c.expected) << c.name;
}

// Without a label the bubble ends 44 from the icon: at the bottom, 840 - 44 - 67 = 729. With one
// it ends 8 from the label: 800 - 8 - 67 = 725, or at the left 60 + 70 + 8 = 138. Along the Dock
// it is centred on the icon, 724 - 50 = 674, but kept 8 from the display's edge: 24 - 50 = -26
// becomes 8. On a card it is centred both ways and the Dock's side plays no part.
INSTANTIATE_TEST_SUITE_P(
    Table, DockBubblePlacementTest,
    ::testing::Values(
        PlacementCase{"bottom, no label", DockOrientation::bottom, false, {700, 840, 48, 48}, {}, {674, 729, 100, 67}},
        PlacementCase{"bottom, label", DockOrientation::bottom, false, {700, 840, 48, 48}, Rect{690, 800, 70, 22},
                      {674, 725, 100, 67}},
        PlacementCase{"left, label", DockOrientation::left, false, {4, 400, 48, 48}, Rect{60, 413, 70, 22},
                      {138, 390.5, 100, 67}},
        PlacementCase{"right, no label", DockOrientation::right, false, {1388, 400, 48, 48}, {}, {1244, 390.5, 100, 67}},
        PlacementCase{"near the left edge", DockOrientation::bottom, false, {0, 840, 48, 48}, {}, {8, 729, 100, 67}},
        PlacementCase{"card, any side", DockOrientation::left, true, {300, 300, 200, 100}, {}, {350, 316.5, 100, 67}}),
    [](const auto& info) {
      std::string name = info.param.name;
      // Test names may hold only letters, digits and underscores, so "left, label" becomes
      // left__label. The cast is needed because isalnum is undefined for negative values. Names in
      // the table must still differ after this replacement.
      for (char& ch : name) if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// The bubble is larger than the 90 by 60 display, so no position fits. The left and top margins
// win, and the bubble runs over the right and bottom edges.
TEST(DockBubblePlacement, SmallDisplayPinsTheBubbleToTheTopLeftMargin) {
  const DockGestureBubbleController::Placement placement{{10, 10, 10, 10}, false, DockOrientation::bottom, {0, 0, 90, 60}};
  EXPECT_EQ(DockGestureBubbleController::bubbleRect({100, 67}, placement, std::nullopt), (Rect{8, 8, 100, 67}));
}

TEST(DockBubblePlacement, LabelCandidates) {
  const Rect icon{700, 840, 48, 48};
  using C = DockGestureBubbleController;
  // The labels end at 822 and 812, which is 18 and 28 above the icon's top at 840, so the first
  // one is nearer.
  EXPECT_EQ(C::pickDockLabelFrame({Rect{690, 800, 70, 22}, Rect{690, 790, 70, 22}}, DockOrientation::bottom, icon),
            (Rect{690, 800, 70, 22}))
      << "the nearest";
  // Both labels end at 822 and are centred on 725, so only their order in the list can decide.
  EXPECT_EQ(C::pickDockLabelFrame({Rect{690, 800, 70, 22}, Rect{680, 800, 90, 22}}, DockOrientation::bottom, icon),
            (Rect{690, 800, 70, 22}))
      << "a tie keeps the earlier";
  EXPECT_EQ(C::pickDockLabelFrame({Rect{600, 780, 300, 80}, Rect{400, 820, 600, 20}}, DockOrientation::bottom, icon),
            std::nullopt)
      << "80 tall or 600 wide is never a label";
}

// The panel is created on its own, without the presenter, so these are the properties it gives
// itself. It lies over other windows and must neither catch clicks meant for them nor take the
// keyboard focus.
TEST_F(DockFeedbackPresenterTest, OverlayPanelIsClickThroughAndNeverKey) {
  DockGestureOverlayPanel panel;
  EXPECT_TRUE(panel.ignoresMouseEvents());
  EXPECT_FALSE(panel.canBecomeKeyWindow());
  EXPECT_FALSE(panel.canBecomeMainWindow());
  EXPECT_EQ(panel.level(), 999);
  EXPECT_EQ(panel.collectionBehavior(), 345u);
  EXPECT_FALSE(panel.hasShadow());
}

}  // namespace
}  // namespace quillmere
