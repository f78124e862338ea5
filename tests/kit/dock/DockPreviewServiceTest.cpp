// The Dock preview service on the simulated desktop, with the real hover monitor following the pointer over
// the simulated Dock: the show delay (to the nanosecond), switching and closing, thumbnails under the permission and the
// setting, the marks of minimised and hidden windows, the card buttons, card gestures through the
// explicit-target contract, pinning for a gesture on the Dock icon and lending to the switcher.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "DockCatalogFixture.h"
#include "RecordingFeedbackPresenter.h"
#include "kit/dock/CardGestureAction.h"
#include "kit/dock/DockHoverMonitor.h"
#include "kit/dock/DockPreviewService.h"
#include "kit/dock/DockPreviewView.h"
#include "kit/windows/DockLayout.h"

namespace quillmere::testing {
namespace {

using RecordingPresenter = RecordingFeedbackPresenter;

// Each test lays out its windows first, calls startService, then steers the pointer and the
// simulated clock by hand. The service runs against the real hover monitor and the live catalog.
// The clock, the permission, the setting and the applying of actions are replaced by hooks into
// the fixture.
class DockPreviewServiceTest : public DockCatalogTest {
 protected:
  // The backend choice and the layout cache are reached through static calls, so they outlive a
  // single test. The constructor sets what these tests need, and the destructor selects
  // systemEvents and drops the cached layout again, so later tests don't inherit either.
  DockPreviewServiceTest() {
    WindowControlBackend::setCurrent(WindowControlBackend::accessibility);
    DockLayout::invalidateCache();
  }
  ~DockPreviewServiceTest() override {
    // The service holds raw pointers to the monitor and the loop, and its closures capture this
    // fixture, so it is stopped while all of them still exist. A test that never calls
    // startService leaves the pointer null.
    if (service) service->stop();
    WindowControlBackend::setCurrent(WindowControlBackend::systemEvents);
    DockLayout::invalidateCache();
  }

  // Starting is kept out of the constructor so that a test can launch applications, minimise
  // windows or change the window number lookup before the service sees the desktop.
  void startService() {
    DockPreviewService::Dependencies d;
    d.hoverMonitor = &monitor;
    d.catalog = std::make_shared<LiveDockWindowCatalog>();
    d.thumbnails = DockWindowThumbnailProvider::make();
    d.rendersWindows = true;
    d.gestureFeedback = presenter;
    // Time comes from the loop's simulated uptime, so a delay runs out only when a test advances
    // the loop, never because the test itself ran slowly.
    d.clock = [this] { return platform::toSeconds(loop.clock().uptime()); };
    d.isContentsEnabled = [this] { return contentsEnabled; };
    d.isScreenRecordingGranted = [this] { return desktop.screenCaptureGranted(); };
    d.isDockGesturesActive = [] { return true; };
    // Only two gestures are assigned: left minimises and down closes. Every other gesture yields
    // nullopt, which is why hasAssignedAction is later expected to be false for a right swipe.
    d.cardAction = [](const ExplicitGesture& g) -> std::optional<ActionID> {
      if (g.gestureType() == GestureType::swipeLeft) return ActionID("core.window.minimize");
      if (g.gestureType() == GestureType::swipeDown) return ActionID("core.window.closeWindow");
      return std::nullopt;
    };
    d.applyAction = [this](ActionID id, WindowRef w) { return recordApply(std::move(id), std::move(w)); };
    d.isWindowDismissingAction = [](const std::string& id) { return id == "core.window.minimize" || id == "core.window.closeWindow"; };
    d.isAppWindowAction = [](const std::string&) { return false; };
    d.showDelay = [] { return 0.2; };
    d.loop = &loop;
    d.notifications = &sim.notifications();
    d.workspaceNotifications = &sim.workspace().notificationCenter();
    service = DockPreviewService::make(std::move(d));
    service->start();
  }
  // Stands in for the real applier. It notes the action id and the window number, with 0 for a
  // null or numberless window, and always reports success. Only a close touches the simulated
  // desktop: a minimise is recorded but the window stays as it was. The parameters are taken by
  // value so that the coroutine frame owns them.
  platform::Task<bool> recordApply(ActionID id, WindowRef window) {
    applied.emplace_back(id.rawValue(), window ? window->windowId().value_or(0) : 0);
    if (id.rawValue() == "core.window.closeWindow" && window && window->windowId()) desktop.closeWindow(*window->windowId());
    co_return true;
  }

  // An unknown bundle id records a failure without ending the test, and the default point is
  // returned, so the pointer then moves somewhere that has nothing to do with the icon.
  Point iconCentre(const std::string& id) {
    for (const auto& i : desktop.dockItems())
      if (i.bundleIdentifier == id) return {i.frame.midX(), i.frame.midY()};
    ADD_FAILURE() << "no Dock icon for " << id;
    return {};
  }
  // Delivers the move and runs what it made ready, but lets no simulated time pass. The phase
  // checked right after a hover is therefore the one before any delay has run.
  void pointAt(Point p) {
    sim.events().moveMouse(p);
    loop.runUntilIdle();
  }
  void hoverIcon(const std::string& id) { pointAt(iconCentre(id)); }
  // Advancing makes due timers ready; the idle run then finishes the work those timers started, so
  // a check after wait sees the settled state.
  void wait(double seconds) {
    loop.advance(platform::seconds(seconds));
    loop.runUntilIdle();
  }
  std::vector<std::string> cardTitles() const {
    std::vector<std::string> out;
    for (const auto& c : service->model()->cards.peek()) out.push_back(c.window.title);
    return out;
  }
  // Launched as Notes then Draft, these windows are listed as Draft then Notes. Tests that use the
  // card at index 0 therefore work on Draft.
  pid_t launchEditor() {
    return launch("com.example.editor", {spec("Notes", {100, 100, 800, 500}), spec("Draft", {200, 150, 600, 400})});
  }

  // Declared before the service, so it is destroyed after it: members are destroyed in reverse
  // order, and the service keeps a raw pointer to this monitor.
  DockHoverMonitor monitor{DockHoverMonitor::Environment::live(), std::make_unique<LiveDockItemSystemLookup>()};
  std::shared_ptr<RecordingPresenter> presenter = std::make_shared<RecordingPresenter>();
  std::shared_ptr<DockPreviewService> service;
  // Read through a closure, so a test can flip it while the service is running.
  bool contentsEnabled{false};
  // Pairs of action id and window number, in the order in which recordApply ran.
  std::vector<std::pair<std::string, std::uint32_t>> applied;
};

TEST_F(DockPreviewServiceTest, CardsAppearAfterTheDelaySwitchBetweenIconsAndHideAfterLeaving) {
  pid_t editor = launchEditor();
  pid_t mail = launch("com.example.mail", {spec("Inbox", {300, 200, 700, 500})});
  startService();
  ASSERT_TRUE(service->isRunning());

  hoverIcon("com.example.editor");
  EXPECT_EQ(service->session().phase.kind, DockPreviewSession::Phase::Kind::pending);
  wait(0.1);
  EXPECT_FALSE(service->isPanelVisible()) << "still within the show delay";
  // Together with the 0.1 s before, 0.25 s have passed since the hover, which is beyond the 0.2 s
  // delay.
  wait(0.15);
  ASSERT_TRUE(service->isPanelVisible());
  EXPECT_EQ(cardTitles(), (std::vector<std::string>{"Draft", "Notes"}));
  EXPECT_EQ(service->shownTarget()->processIdentifier, editor);
  EXPECT_EQ(logged("[DockPreviews] dock preview shown pid=" + std::to_string(editor) + " windows=2"), 1);
  ASSERT_TRUE(service->panel().containerFrame());
  // The event monitors are expected for as long as the panel is up; the end of this test checks
  // that they are gone after the fade.
  EXPECT_TRUE(service->hasEventMonitors());

  hoverIcon("com.example.mail");
  EXPECT_EQ(service->session().phase.kind, DockPreviewSession::Phase::Kind::switching);
  wait(0.1);
  EXPECT_EQ(cardTitles(), (std::vector<std::string>{"Draft", "Notes"})) << "the old panel stays while switching";
  // The switch waits like the first show: at 0.1 s the editor's cards remain, at 0.25 s the mail
  // cards have replaced them.
  wait(0.15);
  EXPECT_EQ(cardTitles(), (std::vector<std::string>{"Inbox"}));
  EXPECT_EQ(service->shownTarget()->processIdentifier, mail);

  pointAt({700, 300});  // away from the Dock and the panel
  EXPECT_EQ(service->session().phase.kind, DockPreviewSession::Phase::Kind::closing);
  wait(0.3);
  // The session reaches hidden as soon as the closing delay ends, while the panel may still be
  // fading out. That is why the phase and the panel's visibility are checked separately, with
  // another wait between them.
  EXPECT_EQ(service->session().phase.kind, DockPreviewSession::Phase::Kind::hidden);
  wait(0.5);  // the fade
  EXPECT_FALSE(service->isPanelVisible());
  EXPECT_FALSE(service->hasEventMonitors());
}

TEST_F(DockPreviewServiceTest, ThePanelShowsWhenItsDelayEndsToTheNanosecondWheneverTheHoverBegan) {
  // The clock's seconds carry whole nanoseconds with a rounding that depends on the time of day: a delay
  // cut to a nanosecond below would show the panel early at some hovers, and begin its appear animation at
  // another phase of the frames drawn after it each time.
  launchEditor();
  startService();
  // The pauses add up, so each hover starts at a different uptime and meets a different rounding
  // of the clock's seconds.
  for (double pause : {1.0, 2.3, 0.7, 8.9}) {
    SCOPED_TRACE(pause);
    wait(pause);
    hoverIcon("com.example.editor");
    // Stops at 199,999,999 ns after the hover. The single nanosecond added below reaches
    // 200,000,000 ns, where the panel must be up.
    loop.advance(platform::seconds(0.2) - platform::Duration{1});
    loop.runUntilIdle();
    EXPECT_FALSE(service->isPanelVisible()) << "a nanosecond before the delay ends";
    loop.advance(platform::Duration{1});
    loop.runUntilIdle();
    EXPECT_TRUE(service->isPanelVisible());
    pointAt({700, 300});
    // One second covers both the closing delay and the fade, so the next round starts from a
    // hidden panel.
    wait(1);
    ASSERT_FALSE(service->isPanelVisible());
  }
}

TEST_F(DockPreviewServiceTest, AShortHoverShowsNothingAndLeavesNoListing) {
  launchEditor();
  startService();
  hoverIcon("com.example.editor");
  // Half the show delay: the pointer leaves while the session is still pending, so the hover is
  // dropped. The missing log line shows that no panel came up in between either, which the
  // visibility check at the end could not tell.
  wait(0.1);
  pointAt({700, 300});
  wait(1);
  EXPECT_FALSE(service->isPanelVisible());
  EXPECT_EQ(logged("dock preview shown"), 0);
}

TEST_F(DockPreviewServiceTest, ThumbnailsArriveAtTheRequestedSizeOnlyWithPermissionAndSetting) {
  launchEditor();
  startService();
  struct Case {
    bool granted, setting;
    bool expectsImages;
  } cases[] = {{false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}};
  // The cases below change the permission under a service that is already running, so a new grant
  // has to reach a program without a restart.
  sim.windowServer().grantReachesRunningProgram();
  for (const auto& c : cases) {
    desktop.setScreenCaptureGranted(c.granted);
    contentsEnabled = c.setting;
    // Leaving the icon closes the previous case's panel, so each case builds a new one under its
    // own permission and setting.
    pointAt({700, 300});
    wait(1);
    hoverIcon("com.example.editor");
    wait(0.3);
    // The first wait passes the show delay; this one leaves time for the thumbnails to arrive. It
    // also gives unwanted images time to turn up in the cases that expect none.
    wait(0.5);
    ASSERT_TRUE(service->isPanelVisible());
    const auto images = service->model()->images.peek();
    EXPECT_EQ(images.size(), c.expectsImages ? 2u : 0u) << "granted " << c.granted << " setting " << c.setting;
    for (const auto& card : service->model()->cards.peek()) {
      auto it = images.find(card.id());
      // The number of images was checked above, so a card without one is simply skipped here.
      if (it == images.end()) continue;
      const auto display = DockPreviewDisplay::current().front();
      // The expected size comes from the service's own request calculation for this one window, so
      // the test follows the display and the Dock's orientation instead of fixing numbers. The
      // bitmap is compared with the requested pixel width, the image's size with the card's
      // thumbnail size.
      const auto request = DockPreviewService::thumbnailRequests({card.window}, display, DockOrientation::current());
      ASSERT_EQ(request.size(), 1u);
      EXPECT_EQ(it->second.bitmap.width(), request[0].pixelSize.width) << card.window.title;
      EXPECT_EQ(it->second.size, card.thumbnailSize);
    }
  }
}

TEST_F(DockPreviewServiceTest, MinimisedAndHiddenWindowsAreMarked) {
  pid_t editor = launchEditor();
  // Minimised before the service starts, so the mark has to come from the listing and not from an
  // event seen later.
  desktop.minimizeWindow(desktop.windowsOf(editor).front()->number);
  loop.runUntilIdle();
  startService();
  hoverIcon("com.example.editor");
  wait(0.3);
  ASSERT_EQ(service->model()->cards.peek().size(), 2u);
  int minimised = 0;
  for (const auto& card : service->model()->cards.peek()) {
    DockPreviewCardView view;
    view.card = card;
    if (card.window.isMinimized) {
      ++minimised;
      EXPECT_EQ(view.statusText(), "Minimized");
      // A window that is already minimised must not offer its minimise button.
      EXPECT_FALSE(DockPreviewTrafficLights::isEnabled(DockPreviewTrafficLight::minimize, card.window));
    } else {
      EXPECT_EQ(view.statusText(), std::nullopt);
    }
  }
  EXPECT_EQ(minimised, 1);

  // The hidden state is set on a copy of a listed window. Its minimised flag is cleared because
  // the copied window may be the minimised one, and the status must come from the hidden flag
  // alone.
  auto hidden = service->model()->cards.peek().front().window;
  hidden.isAppHidden = true;
  hidden.isMinimized = false;
  DockPreviewCardView view;
  view.card = DockPreviewCard(hidden, {}, {144, 90});
  EXPECT_EQ(view.statusText(), "Hidden");
  EXPECT_EQ(view.accessibilityText(), hidden.title + ", Hidden");
}

TEST_F(DockPreviewServiceTest, CardButtonsActOnTheirOwnWindowAlsoAfterANumberlessWindowClosed) {
  pid_t pid = launch("com.example.notes", {spec("Second", {200, 200, 500, 300}), spec("First", {100, 100, 600, 400})});
  // Takes away both ways of numbering a window: the private lookup reads zero, and a minimised
  // window is missing from the on-screen list. The catalog must then make up ids of its own.
  installPrivateWindowIDLookup();
  for (const sim::AppWindow* w : desktop.windowsOf(pid)) {
    privateCalls().setWindowIdReadsZero(w->number);
    desktop.minimizeWindow(w->number);  // off screen: the window list cannot name them either
  }
  loop.runUntilIdle();
  startService();
  hoverIcon("com.example.notes");
  wait(0.3);
  ASSERT_EQ(cardTitles(), (std::vector<std::string>{"First", "Second"}));
  // A copy, since the listing it comes from is replaced when the panel is shown again. It serves
  // below as the stale card.
  const DockPreviewWindow first = service->model()->cards.peek()[0].window;
  // Windows without a number get negative ids, which keeps them apart from real window numbers.
  ASSERT_LT(first.id, 0);
  EXPECT_TRUE(first.isMinimized);

  // First closes behind the panel's back; the panel is relisted with Second in its place.
  desktop.closeWindow(desktop.windowsOf(pid).front()->number);  // First
  loop.runUntilIdle();
  pointAt({700, 300});
  wait(1);
  hoverIcon("com.example.notes");
  wait(0.3);
  ASSERT_EQ(cardTitles(), (std::vector<std::string>{"Second"}));
  EXPECT_NE(service->model()->cards.peek()[0].window.id, first.id) << "First's id never passes to Second";

  // A stale card of First reaches nothing: Second is not closed in its name.
  service->handleCardAction(DockPreviewCardAction::close, first);
  loop.runUntilIdle();
  ASSERT_EQ(desktop.windowsOf(pid).size(), 1u);

  // This goes through the callback that the model hands to the cards, with the window from the
  // current listing. The action can now find its window, and closing the last one also ends the
  // session.
  service->model()->onAction(DockPreviewCardAction::close, service->model()->cards.peek()[0].window);
  loop.runUntilIdle();
  EXPECT_TRUE(desktop.windowsOf(pid).empty()) << "Second's own card closes it";
  EXPECT_EQ(service->session().phase.kind, DockPreviewSession::Phase::Kind::hidden) << "no card is left";
}

TEST_F(DockPreviewServiceTest, ClickingACardHidesThePanelAtOnceAndBringsItsWindowForward) {
  pid_t pid = launchEditor();
  startService();
  hoverIcon("com.example.editor");
  wait(0.3);
  const auto notes = std::find_if(service->model()->cards.peek().begin(), service->model()->cards.peek().end(),
                                  [](const auto& c) { return c.window.title == "Notes"; });
  ASSERT_NE(notes, service->model()->cards.peek().end());
  // Copied out of the list, because minimising Draft below changes the cards and the iterator may
  // not survive that.
  const DockPreviewWindow target = notes->window;
  const DockPreviewWindow draft = service->model()->cards.peek()[0].window;
  ASSERT_EQ(draft.title, "Draft");
  service->model()->onAction(DockPreviewCardAction::minimize, draft);
  loop.runUntilIdle();
  EXPECT_TRUE(desktop.window(*draft.windowID)->minimized);
  // Only the loop ran, and no simulated time passed, so the mark does not wait for a timed
  // relisting.
  EXPECT_TRUE(service->model()->cards.peek()[0].window.isMinimized) << "the card follows at once";
  EXPECT_TRUE(service->isPanelVisible()) << "minimize leaves the panel up";
  service->model()->onAction(DockPreviewCardAction::select, target);
  // Checked before the loop runs again: the session and the panel must be hidden by the time
  // onAction returns. The window comes forward only in the idle run that follows.
  EXPECT_EQ(service->session().phase.kind, DockPreviewSession::Phase::Kind::hidden);
  EXPECT_FALSE(service->isPanelVisible()) << "no fade";
  loop.runUntilIdle();
  EXPECT_EQ(desktop.keyWindow(), *target.windowID);
  EXPECT_EQ(desktop.frontmostPid(), pid);
}

TEST_F(DockPreviewServiceTest, CardGesturesPreviewCoverAndApplyThroughTheExplicitTargetContract) {
  pid_t pid = launchEditor();
  startService();
  hoverIcon("com.example.editor");
  wait(0.3);
  ASSERT_TRUE(service->panel().containerFrame());
  const auto rects = service->explicitTargetRects();
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(service->explicitSurfaceFrame(), service->panel().containerFrame());
  // Rectangles follow the order of the cards and share the coordinates of the panel's frame, so
  // the centre of the first rectangle picks the card at index 0.
  auto target = service->explicitTarget(rects[0].center());
  ASSERT_TRUE(target);
  EXPECT_FALSE(service->explicitTarget({service->panel().containerFrame()->minX() + 2, service->panel().containerFrame()->minY() + 2}))
      << "the margin belongs to no card";
  EXPECT_TRUE(service->hasAssignedAction(ExplicitGesture::gesture(GestureType::swipeLeft)));
  EXPECT_FALSE(service->hasAssignedAction(ExplicitGesture::gesture(GestureType::swipeRight)));

  // Starting a gesture pins the session. The pointer can then stay away for a full second, well
  // past the closing delay, without the panel going.
  service->explicitGestureSessionDidStart(*target);
  ASSERT_TRUE(service->cardGesture());
  EXPECT_TRUE(service->session().isPinned);
  pointAt({700, 300});
  wait(1);
  EXPECT_TRUE(service->isPanelVisible()) << "pinned while the gesture runs";

  service->explicitGestureSelectionDidChange(ExplicitGesture::gesture(GestureType::swipeLeft), *target);
  EXPECT_EQ(service->model()->gesturePreviews.peek().coveredID, service->model()->cards.peek()[0].id())
      << "minimize cannot be previewed on the card";
  // With no gesture selected, the cover must come off again, or the card would keep showing an
  // action that will not happen.
  service->explicitGestureSelectionDidChange(std::nullopt, *target);
  EXPECT_EQ(service->model()->gesturePreviews.peek().coveredID, std::nullopt);

  // Read before the commit, which hides the panel.
  const std::uint32_t number = *service->model()->cards.peek()[0].window.windowID;
  service->commitExplicitGesture(ExplicitGesture::gesture(GestureType::swipeLeft), *target);
  loop.runUntilIdle();
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0], (std::pair<std::string, std::uint32_t>{"core.window.minimize", number}));
  EXPECT_EQ(presenter->hidden, (std::vector<std::int64_t>{1})) << "an applied action hides its bubble";
  EXPECT_FALSE(service->cardGesture());
  // recordApply did not really minimise the window, so the panel goes because of the action itself
  // and not because a window disappeared.
  EXPECT_FALSE(service->isPanelVisible()) << "any action but close hides the panel";
  (void)pid;
}

TEST_F(DockPreviewServiceTest, ACloseGestureKeepsThePanelAndDropsTheCardOnceTheWindowIsGone) {
  launchEditor();
  startService();
  hoverIcon("com.example.editor");
  wait(0.3);
  // Taken from the first rectangle, so the gesture closes one of the two windows and leaves the
  // other with a card.
  auto target = service->explicitTarget(service->explicitTargetRects()[0].center());
  ASSERT_TRUE(target);
  service->explicitGestureSessionDidStart(*target);
  service->commitExplicitGesture(ExplicitGesture::gesture(GestureType::swipeDown), *target);
  loop.runUntilIdle();
  // Gives the service time to notice that the window is gone and drop its card. The pointer has
  // not left the icon, so the panel stays up without the pin.
  wait(1.2);
  EXPECT_TRUE(service->isPanelVisible());
  EXPECT_FALSE(service->session().isPinned);
  EXPECT_EQ(service->model()->cards.peek().size(), 1u);
  EXPECT_EQ(logged("[DockPreviews] window closed pid="), 1);
}

TEST_F(DockPreviewServiceTest, AnEndedGestureWithoutActionUnpinsAndDismisses) {
  launchEditor();
  startService();
  hoverIcon("com.example.editor");
  wait(0.3);
  // Uses the second card, so targeting is exercised beyond index 0.
  auto target = service->explicitTarget(service->explicitTargetRects()[1].center());
  ASSERT_TRUE(target);
  service->explicitGestureSessionDidStart(*target);
  service->explicitGestureSessionDidEnd(*target);
  EXPECT_FALSE(service->cardGesture());
  EXPECT_FALSE(service->session().isPinned);
  // A gesture that ends without a commit dismisses its bubble; an applied action is recorded in
  // the presenter's hidden list instead.
  EXPECT_EQ(presenter->dismissed, (std::vector<std::int64_t>{1}));
}

TEST_F(DockPreviewServiceTest, TheIconGesturePinsThePanelAndLendingHidesIt) {
  pid_t pid = launchEditor();
  startService();
  hoverIcon("com.example.editor");
  // There are two layers to check: the outer optional says that the task finished, the inner one
  // that it produced an anchor.
  auto anchor = run(service->prepareIconGesture(*monitor.hoveredTarget()));
  ASSERT_TRUE(anchor && *anchor);
  EXPECT_TRUE(service->isPanelVisible()) << "shown at once, without the delay";
  EXPECT_TRUE(service->isPinnedForDockGesture());
  const auto container = *service->panel().containerFrame();
  // The anchor lies 16 right of the panel's corner and 10 + 14 + 12 = 36 along y. A container at
  // (100, 50) gives (116, 86).
  EXPECT_EQ((*anchor)->anchorFrame.origin, (Point{container.minX() + 16, container.minY() + 10 + 14 + 12}));
  EXPECT_TRUE((*anchor)->card) << "the first card's feedback";

  service->handleEscape();
  pointAt({700, 300});
  wait(1);
  EXPECT_TRUE(service->isPanelVisible()) << "Escape and the closing delay do not close a pinned panel";

  service->iconGestureDidEnd(true, ActionID("layout.left"));
  EXPECT_FALSE(service->isPanelVisible()) << "another action than close hides at once";

  // A target without a process cannot have a panel. The task still finishes, and only its inner
  // optional is empty.
  auto none = run(service->prepareIconGesture(DockAppTarget{"x", std::nullopt, std::nullopt, "x", std::nullopt}));
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none) << "no process: no anchor";

  hoverIcon("com.example.editor");
  wait(0.3);
  ASSERT_TRUE(service->isPanelVisible());
  service->lendExplicitTargets();
  EXPECT_FALSE(service->isPanelVisible());
  EXPECT_TRUE(service->isLentToSwitcher());
  // Leaves and enters the icon again while lent, so a new hover is really reported and must be
  // ignored. After the reclaim the pointer does not move: the panel has to return from the hover
  // alone, after the usual delay.
  pointAt({700, 300});
  hoverIcon("com.example.editor");
  wait(0.5);
  EXPECT_FALSE(service->isPanelVisible()) << "hover is ignored while lent";
  service->reclaimExplicitTargets();
  wait(0.3);
  EXPECT_TRUE(service->isPanelVisible()) << "the icon still under the pointer brings its panel back";
  (void)pid;
}

TEST_F(DockPreviewServiceTest, StopTearsDownAndTerminationHidesAtOnce) {
  pid_t pid = launchEditor();
  startService();
  hoverIcon("com.example.editor");
  wait(0.3);
  ASSERT_TRUE(service->isPanelVisible());
  desktop.quitApplication(pid);
  // No simulated time passes here, so neither the closing delay nor a fade can account for the
  // panel being gone.
  loop.runUntilIdle();
  EXPECT_FALSE(service->isPanelVisible());
  service->stop();
  EXPECT_FALSE(service->isRunning());
  EXPECT_FALSE(service->hasPointerMonitor());
  // The monitor belongs to the fixture and outlives the service, so stop must give back every hold
  // it took.
  EXPECT_EQ(monitor.holdCount(), 0);
  // The fixture's destructor calls stop once more, so stopping twice has to be harmless.
  EXPECT_EQ(logged("[DockPreviews] stopped"), 1);
}

// A hide the user did not cause (a Space change, another application coming forward) leaves the pointer
// on the icon: the icon's panel comes back after the show delay, without the pointer leaving first.
TEST_F(DockPreviewServiceTest, AfterAHideTheUserDidNotCauseThePanelFollowsThePointer) {
  launchEditor();
  const pid_t mail = launch("com.example.mail", {spec("Inbox", {300, 200, 700, 500})});
  startService();
  hoverIcon("com.example.editor");
  wait(0.3);
  ASSERT_TRUE(service->isPanelVisible());

  // The pointer rests on the editor's icon from here to the end of the test. Whatever brings the
  // panel back cannot be a new pointer move.
  service->activeSpaceDidChange();
  wait(0.6);
  EXPECT_TRUE(service->isPanelVisible()) << "after a Space change";
  EXPECT_EQ(cardTitles(), (std::vector<std::string>{"Draft", "Notes"}));

  desktop.activateApplication(mail);
  loop.runUntilIdle();
  wait(0.6);
  EXPECT_TRUE(service->isPanelVisible()) << "after another application's activation";

  // Unlike in the pinned case, Escape takes effect here, and the resting pointer must not undo it.
  service->handleEscape();
  wait(0.6);
  EXPECT_FALSE(service->isPanelVisible()) << "a hide the user asked for stays until the pointer comes back";
}

// Every line names the place it was written, not the helper that hands it to the logger.
TEST_F(DockPreviewServiceTest, EachLogLineNamesItsCaller) {
  launchEditor();
  startService();
  hoverIcon("com.example.editor");
  wait(0.3);
  // Keyed by file and line, so repeated messages from one place count once. If the logging helper
  // recorded its own position, the set would collapse to a single entry.
  std::set<std::pair<std::string, std::int64_t>> lines;
  for (const auto& e : logger.history()) {
    // The service is written in several files, each named kit/dock/DockPreviewService....cpp.
    if (e.message.rfind("[DockPreviews]", 0) != 0 || e.file.find("kit/dock/DockPreviewService") == std::string::npos) continue;
    lines.insert({e.file, e.line});
    if (e.message.rfind("[DockPreviews] dock preview pending", 0) == 0) {
      EXPECT_EQ(e.function, "hoverDidChange(_:)");
    }
  }
  EXPECT_GE(lines.size(), 3u) << "running, pending and shown are written in three places";
}

// A card's action goes through the Dock's own applier, as a gesture on the Dock icon does: an action the
// dispatch cannot run is not swallowed but written as the applier's failure line, and answers false.
TEST_F(DockPreviewServiceTest, ACardsFailedActionWritesTheDockApplierLine) {
  // The service is never started: this calls the real applier directly, not the fixture's
  // recordApply.
  const pid_t pid = launchEditor();
  // The qualifier is needed because the new local is already in scope in its own initialiser and
  // hides the fixture's method of the same name.
  WindowRef window = this->window(desktop.windowsOf(pid).front()->number);
  ASSERT_TRUE(window);
  // This local hides the fixture's list of the same name. It holds the finished task's answer,
  // where an inner false means that the action failed.
  const auto applied = run(applyCardGestureAction(ActionID("dock.card.nothingLikeThis"), window));
  ASSERT_TRUE(applied);
  EXPECT_FALSE(*applied);
  EXPECT_EQ(logged("[DockGestures] apply failed actionID=dock.card.nothingLikeThis error="), 1);
}

}  // namespace
}  // namespace quillmere::testing
