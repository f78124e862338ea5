// Card gestures in the open switcher on the simulated desktop: the visible cells as explicit targets (not
// application entries, not with the setting off), a gesture begun on a card selecting it, a layout
// committed closing the switcher and applying it, closing a window from a card keeping the switcher open,
// a commit without an action, Escape during a gesture, and releasing the modifiers during a gesture.
#include <gtest/gtest.h>

#include "kit/actions/ActionCatalog.h"
#include "kit/actions/ActionRegistry.h"
#include "tests/kit/switcher/SwitcherCardFixture.h"

namespace quillmere::testing {
namespace {

using SwitcherCardGestureTest = SwitcherCardFixture;

// Queries one service while it is closed, open with the setting on, and open with it off. The
// target list and the hit test follow the setting, while the surface frame, the held modifiers and
// the exclusivity depend on the switcher being open.
TEST_F(SwitcherCardGestureTest, VisibleCellsAreTargetsOnlyWhileShownAndEnabled) {
  EXPECT_TRUE(service->explicitTargetRects().empty()) << "closed";
  EXPECT_FALSE(service->explicitSurfaceFrame());
  EXPECT_FALSE(service->explicitTargetsExclusive());
  openRevealed();
  const auto shown = cells();
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(service->explicitTargetRects().size(), shown.size());
  EXPECT_EQ(service->explicitSurfaceFrame(), service->model()->geometry.peek().container);
  EXPECT_EQ(service->explicitHeldModifiers(), HotKeyShortcut::commandFlag);
  EXPECT_TRUE(service->explicitTargetsExclusive());

  // The feedback frame is the card's thumbnail area, or the icon of an icon cell.
  const Rect cell = shown[0].second;
  const auto target = service->explicitTarget(cell.center());
  ASSERT_TRUE(target);
  EXPECT_EQ(target->anchorFrame, cell);
  const SwitcherGeometry& g = service->model()->geometry.peek();
  // A card's thumbnail starts 6 right and 26 down from the cell's corner and has the size of the
  // grid's slot. An icon is 56 square and centred across the cell, hence midX less 28: in a cell
  // 104 wide that leaves 24 on either side.
  const Rect expected = g.presentation == SwitcherPresentation::windowCards
                            ? Rect{cell.minX() + 6, cell.minY() + 26, g.grid.thumbnailSlot.width, g.grid.thumbnailSlot.height}
                            : Rect{cell.midX() - 28, cell.minY() + 10, 56, 56};
  EXPECT_EQ(target->feedbackFrame, expected);
  // Two points in from the box's corner lies inside the surface but before the first cell, so
  // being over the switcher is not enough to hit a target.
  EXPECT_FALSE(service->explicitTarget(Point{g.container.minX() + 2, g.container.minY() + 2})) << "the padding";

  // The preference changes while the switcher stays open, so the queries below must read its
  // present value and not one remembered from the opening.
  AppPreferences::defaults()->set(AppPreferences::Key::switcherCardGestures, platform::DefaultsValue(false));
  EXPECT_TRUE(service->explicitTargetRects().empty()) << "switched off";
  EXPECT_FALSE(service->explicitTarget(cell.center()));
  EXPECT_TRUE(service->explicitSurfaceFrame()) << "the surface still answers";
  EXPECT_EQ(service->explicitHeldModifiers(), HotKeyShortcut::commandFlag);
  EXPECT_TRUE(service->explicitTargetsExclusive());
}

// Follows a gesture through its full order of calls: the start selects the card, a changed
// selection updates the feedback, and the commit closes the switcher and then applies the layout
// to the window of that card.
TEST_F(SwitcherCardGestureTest, AGestureSelectsItsCardAndALayoutClosesTheSwitcherAndIsApplied) {
  openRevealed();
  const auto target = targetOf(2);
  // Copied before the commit, because the window number is compared after the switcher has closed.
  const SwitcherItem item = cells()[2].first;
  service->explicitGestureSessionDidStart(target);
  ASSERT_TRUE(service->cardGesture());
  EXPECT_EQ(service->session()->selectedIndex, 2) << "the card is selected";
  EXPECT_EQ(presenter->frames, std::vector<Rect>{target.feedbackFrame});

  service->explicitGestureSelectionDidChange(ExplicitGesture::gesture(GestureType::swipeLeft), target);
  EXPECT_EQ(presenter->updates.back(), kLeftHalf);
  service->commitExplicitGesture(ExplicitGesture::gesture(GestureType::swipeLeft), target);
  // Checked before the loop advances: the close belongs to the commit call itself, and the layout
  // is looked for only after the wait.
  EXPECT_EQ(service->phase().kind, SwitcherService::PhaseKind::idle) << "closed at once";
  EXPECT_FALSE(service->holdsExplicitTargets());
  wait(0.5);
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0], (std::pair<std::string, std::uint32_t>{kLeftHalf.rawValue(), *item.window.windowID}));
  // Feedback for a layout that was applied ends through `hidden`. Gestures that are cancelled or
  // lead to no applied action end through `dismissed`, as the tests below expect.
  EXPECT_EQ(presenter->hidden, std::vector<std::int64_t>{1}) << "the feedback ends with the hide effect";
}

// A closing gesture is the counterpart of a layout: the commit leaves the phase open, counts one
// pending action until the window is gone, and then the session continues with one item less.
TEST_F(SwitcherCardGestureTest, ClosingAWindowFromACardKeepsTheSwitcherOpen) {
  openRevealed();
  const std::size_t before = service->session()->items.size();
  const auto target = targetOf(1);
  // Taken before the commit: once the window is gone, cell 1 belongs to another item or to none,
  // and the identity to look for would be lost.
  const SwitcherItem::ID closed = cells()[1].first.id();
  service->explicitGestureSessionDidStart(target);
  service->commitExplicitGesture(ExplicitGesture::gesture(GestureType::swipeDown), target);
  EXPECT_EQ(service->phase().kind, SwitcherService::PhaseKind::open);
  // Read without a wait in between, so the count has to rise inside the commit. A count raised
  // later would leave a gap in which releasing the modifiers could end the session.
  EXPECT_EQ(service->pendingActions(), 1) << "a release meanwhile is held back";
  wait(0.5);
  EXPECT_EQ(service->pendingActions(), 0);
  ASSERT_EQ(service->phase().kind, SwitcherService::PhaseKind::open);
  EXPECT_EQ(service->session()->items.size(), before - 1);
  for (const auto& i : service->session()->items) EXPECT_FALSE(i.id() == closed) << "the card is gone";
  // A second, longer wait gives the window list time to be read again. A removal made only in the
  // session's own list would be undone by such a read if the window were still reported.
  wait(1);
  for (const auto& i : service->session()->items) EXPECT_FALSE(i.id() == closed) << "and stays away on re-reads";
}

// Two quiet endings: a gesture type with no action behind it here, whose feedback is dismissed
// while the switcher stays open, and a start whose target matches no current cell, which begins
// nothing.
TEST_F(SwitcherCardGestureTest, ACommitWithoutActionOrABeginOffTheCellsEndsQuietly) {
  openRevealed();
  auto target = targetOf(0);
  service->explicitGestureSessionDidStart(target);
  service->commitExplicitGesture(ExplicitGesture::gesture(GestureType::forceClick), target);
  // The dismissal comes within the commit, with no loop time needed. The wait further down is
  // there to show that no action follows late.
  EXPECT_EQ(presenter->dismissed, std::vector<std::int64_t>{1});
  EXPECT_EQ(service->phase().kind, SwitcherService::PhaseKind::open);
  wait(0.5);
  EXPECT_TRUE(applied.empty());

  // Only the anchor frame moves and the feedback frame stays, so it is the anchor that ties a
  // target to a cell. A shift of 3 points is enough to lose the match.
  target.anchorFrame = target.anchorFrame.offsetBy(3, 0);  // no longer one of the cells
  service->explicitGestureSessionDidStart(target);
  EXPECT_FALSE(service->cardGesture());
  // The one session counted is that of the first gesture; the refused start adds none.
  EXPECT_EQ(presenter->sessions, 1) << "nothing shown";
}

// `applied` holds the attempt and not its outcome, so it has one entry although the action is
// reported as not applied. The feedback ends the opposite way from a successful layout: dismissed
// once, never hidden.
TEST_F(SwitcherCardGestureTest, AnActionThatIsNotAppliedDismissesTheFeedback) {
  applies = false;
  openRevealed();
  const auto target = targetOf(0);
  service->explicitGestureSessionDidStart(target);
  service->commitExplicitGesture(ExplicitGesture::gesture(GestureType::swipeUp), target);
  wait(0.5);
  EXPECT_EQ(applied.size(), 1u);
  EXPECT_EQ(presenter->dismissed, std::vector<std::int64_t>{1});
  EXPECT_TRUE(presenter->hidden.empty());
}

// `cancel()` works in two steps. During a gesture it ends the gesture and its feedback and leaves
// the phase open; with no gesture running, the next call closes the switcher, even with no time
// passed between the two.
TEST_F(SwitcherCardGestureTest, EscapeCancelsOnlyTheGestureThenCloses) {
  openRevealed();
  const auto target = targetOf(0);
  service->explicitGestureSessionDidStart(target);
  service->cancel();
  EXPECT_FALSE(service->cardGesture());
  EXPECT_EQ(presenter->dismissed, std::vector<std::int64_t>{1});
  EXPECT_EQ(service->phase().kind, SwitcherService::PhaseKind::open);
  service->cancel();
  EXPECT_EQ(service->phase().kind, SwitcherService::PhaseKind::idle);
}

// Letting go of the modifiers normally chooses the selected card, but during a gesture that choice
// is postponed. It happens when the gesture's end is reported, or after a time limit if the end
// never comes, so a lost end cannot keep the switcher open.
TEST_F(SwitcherCardGestureTest, AReleaseDuringAGestureWaitsForItsEnd) {
  struct Case {
    const char* name;
    bool ends;  // the engine ends the gesture within the second
  };
  for (const Case c : {Case{"ended in time", true}, Case{"never ended", false}}) {
    openRevealed();
    const auto target = targetOf(1);
    service->explicitGestureSessionDidStart(target);
    release();
    EXPECT_EQ(service->phase().kind, SwitcherService::PhaseKind::open) << c.name << ": held back";
    wait(0.5);
    EXPECT_EQ(service->phase().kind, SwitcherService::PhaseKind::open) << c.name;
    // The first case closes within the end call itself. The second reaches 0.5 + 0.6 = 1.1 seconds
    // after the release, just past the limit of one second, and must close without that call.
    if (c.ends) service->explicitGestureSessionDidEnd(target);
    else wait(0.6);
    EXPECT_EQ(service->phase().kind, SwitcherService::PhaseKind::idle) << c.name << ": the release chose";
    // The message marks the time limit, so it is expected for the gesture that never ended and
    // must be absent for the one that ended in time.
    EXPECT_EQ(logged("[Switcher] card gesture never ended after the release; switching"), !c.ends) << c.name;
    // Lets the switch finish before the next case opens the same service again.
    wait(0.5);
  }
}

// Closing in the middle of a gesture dismisses its feedback and forgets it. The gesture engine may
// still report a commit or an end for the old target, and both must then have no effect.
TEST_F(SwitcherCardGestureTest, ALateCallAfterCloseFindsNothing) {
  openRevealed();
  const auto target = targetOf(0);
  service->explicitGestureSessionDidStart(target);
  service->close();
  EXPECT_FALSE(service->cardGesture());
  EXPECT_EQ(presenter->dismissed, std::vector<std::int64_t>{1});
  service->commitExplicitGesture(ExplicitGesture::gesture(GestureType::swipeLeft), target);
  service->explicitGestureSessionDidEnd(target);
  // Actions are run from the loop, so without this wait `applied` would be empty even if the late
  // commit had started one.
  wait(0.5);
  EXPECT_TRUE(applied.empty());
  EXPECT_TRUE(service->explicitTargetRects().empty());
}

// With window contents on (the preference and the Screen Recording grant), the switcher shows window
// cards: each on-screen window gets its place on its display and its thumbnail, at the card's fitted size.
class SwitcherWindowCardsTest : public SwitcherCardGestureTest {
 protected:
  // Both the preference and the grant are set before a test opens the switcher, since the
  // presentation depends on them.
  SwitcherWindowCardsTest() {
    ActionRegistry::setCurrentProvider([this] { return &registry; });
    AppPreferences::setSwitcherWindowContents(true);
    desktop.setScreenCaptureGranted(true);
    sim.windowServer().grantReachesRunningProgram();
  }
  // The provider captures `this`, so it is cleared here, while `registry` still exists: a
  // destructor's body runs before the members are destroyed. The preference is removed so that
  // later tests do not start with window cards.
  ~SwitcherWindowCardsTest() override {
    AppPreferences::defaults()->remove(AppPreferences::Key::switcherWindowContents);
    ActionRegistry::setCurrentProvider({});
  }
  // The registry the card's gesture preview plans its action with.
  ActionRegistry registry{std::make_shared<ActionCatalog>()};
};

// Places and thumbnails are checked at different times: the places must be there as soon as the
// cards are revealed, while the pictures are captured asynchronously and are checked after a
// second.
TEST_F(SwitcherWindowCardsTest, EveryCardGetsItsPlaceAndItsThumbnail) {
  openRevealed();
  const auto model = service->model();
  ASSERT_EQ(model->geometry.peek().presentation, SwitcherPresentation::windowCards);
  const auto& places = model->places.peek();
  const auto& items = service->session()->items;
  ASSERT_EQ(items.size(), 3u);
  for (const SwitcherItem& item : items) {
    ASSERT_TRUE(item.window.windowID);
    const std::uint32_t number = *item.window.windowID;
    ASSERT_TRUE(places.count(number)) << item.window.title;
    // Both maps are keyed by window number. A place holds the window's real frame on the desktop,
    // not a frame scaled to the card.
    EXPECT_EQ(places.at(number).frame, desktop.window(number)->frame) << item.window.title;
  }
  wait(1);
  const auto& images = model->images.peek();
  const platform::Size slot = model->geometry.peek().grid.thumbnailSlot;
  for (const SwitcherItem& item : items) {
    ASSERT_TRUE(images.count(*item.window.windowID)) << item.window.title;
    const DockPreviewImage& picture = images.at(*item.window.windowID);
    EXPECT_FALSE(picture.bitmap.isEmpty());
    EXPECT_EQ(picture.size, DockPreviewCard::fittedSize(item.window.size, slot)) << item.window.title;
  }
}

// The capture takes 2 seconds and the switcher closes before that. The following 3 seconds cover
// its arrival, so a picture stored without checking the session would show up in the model.
TEST_F(SwitcherWindowCardsTest, AThumbnailArrivingAfterTheSessionClosedIsNotStored) {
  sim.screenCapture().setCaptureDelay(platform::seconds(2));
  openRevealed();
  ASSERT_TRUE(service->model()->images.peek().empty()) << "nothing has arrived yet";
  release();
  wait(0.1);
  ASSERT_EQ(service->phase().kind, SwitcherService::PhaseKind::idle);
  wait(3);
  EXPECT_TRUE(service->model()->images.peek().empty());
  // Nor is it kept for the next session, which starts from what its own pictures bring.
  sim.screenCapture().setCaptureDelay(platform::seconds(60));
  // With a capture delay of 60 seconds no new picture can be here yet, so one found now could only
  // be left over from the first session.
  openRevealed();
  EXPECT_TRUE(service->model()->images.peek().empty());
}

// A gesture on a window card previews its target in the card's miniature and applies to that window.
TEST_F(SwitcherWindowCardsTest, AGestureOnAWindowCardPreviewsItsTargetAndApplies) {
  openRevealed();
  const auto target = targetOf(0);
  const SwitcherItem item = cells()[0].first;
  service->explicitGestureSessionDidStart(target);
  ASSERT_TRUE(service->cardGesture());
  service->explicitGestureSelectionDidChange(ExplicitGesture::gesture(GestureType::swipeLeft), target);
  const auto previews = service->model()->gesturePreviews.peek();
  EXPECT_EQ(previews.cardID, item.id());
  ASSERT_TRUE(previews.preview) << "the card shows where the window would go";
  // A left half is narrower than the display it is drawn on, for example 72 of 144 points. Asking
  // for less, not for exactly half, leaves room for gaps around the window.
  EXPECT_LT(previews.preview->target.width(), previews.preview->resting.display.width());
  EXPECT_FALSE(service->model()->iconCellGesture.peek()) << "no icon cell feedback on a window card";
  service->commitExplicitGesture(ExplicitGesture::gesture(GestureType::swipeLeft), target);
  wait(0.5);
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0], (std::pair<std::string, std::uint32_t>{kLeftHalf.rawValue(), *item.window.windowID}));
}

}  // namespace
}  // namespace quillmere::testing
