/*
 * Runs the window catalogue against a simulated desktop and checks which windows it lists, in what
 * order, and what a card from a listing can still do later. Each test launches an application and
 * lists it; the listing fills a cache kept per application, and cards are later resolved through
 * that cache by their id. A card whose id is no longer there ends as superseded instead of
 * reaching some other window. The desktop gives an application's windows front to back and each
 * new window opens in front, so front() is the last one opened and back() the first.
 */
#include "kit/dock/AXDockWindowCatalog.h"

#include "tests/kit/dock/DockCatalogFixture.h"

namespace quillmere::testing {
namespace {

using AXDockWindowCatalogTest = DockCatalogTest;

// The two small dialogs sit on either side of the width limit: at the same height of 50, 99 wide
// is dropped and 100 wide is kept. Leaving a window out for its size does not make the listing
// partial. Big moves from last place to first, and the others keep the application's order.
TEST_F(AXDockWindowCatalogTest, ListsStandardWindowsAndLargeEnoughDialogsFrontWindowFirst) {
  pid_t pid = launch("com.example.notes", {spec("Big", {100, 100, 600, 400}), dialog("Dialog", {150, 150, 400, 300}),
                                           dialog("Tiny", {160, 160, 99, 50}), dialog("Edge", {170, 170, 100, 50})});
  // Opened in order, each in front: the application's list is Edge, Tiny, Dialog, Big; Edge is focused
  // but a dialog is never the front window.
  DockWindowListing listing = listed(catalog, pid);
  EXPECT_EQ(titles(listing), (std::vector<std::string>{"Big", "Edge", "Dialog"}));
  EXPECT_FALSE(listing.isPartial);
  const DockPreviewWindow& big = listing.windows.front();
  ASSERT_TRUE(big.windowID);
  // A window with a number uses that number as its card id, so the id stays the same from one
  // listing to the next.
  EXPECT_EQ(big.id, static_cast<std::int64_t>(*big.windowID));
  EXPECT_EQ(big.size, (Size{600, 400}));
  EXPECT_FALSE(big.helperToken);
}

TEST_F(AXDockWindowCatalogTest, AMinimisedStandardWindowIsTheFrontWindowWhenNoOtherIs) {
  pid_t pid = launch("com.example.notes", {spec("Standard", {100, 100, 600, 400}), dialog("Dialog", {150, 150, 400, 300})});
  // Standard was opened first, so it is at the back of the application's list.
  std::uint32_t standard = desktop.windowsOf(pid).back()->number;
  desktop.minimizeWindow(standard);
  DockWindowListing listing = listed(catalog, pid);
  ASSERT_EQ(titles(listing), (std::vector<std::string>{"Standard", "Dialog"}));
  EXPECT_TRUE(listing.windows[0].isMinimized);
  EXPECT_FALSE(listing.windows[1].isMinimized);
}

// Small is 80 by 40, under the size that the dialogs above need, yet it is listed while it is
// focused and in front. Once Main has the focus, Small drops out of the listing altogether instead
// of moving to second place.
TEST_F(AXDockWindowCatalogTest, ASmallWindowIsListedOnlyAsTheFocusedFrontWindow) {
  pid_t pid = launch("com.example.notes", {spec("Main", {100, 100, 600, 400}), spec("Small", {700, 100, 80, 40})});
  EXPECT_EQ(titles(listed(catalog, pid)), (std::vector<std::string>{"Small", "Main"}));
  desktop.focusWindow(desktop.windowsOf(pid).back()->number);  // Main in front and focused
  EXPECT_EQ(titles(listed(catalog, pid)), (std::vector<std::string>{"Main"}));
}

TEST_F(AXDockWindowCatalogTest, AnUnreadableSizeMakesTheListingPartial) {
  pid_t pid = launch("com.example.notes", {spec("Main", {100, 100, 600, 400}), spec("Other", {200, 200, 500, 300})});
  std::uint32_t other = desktop.windowsOf(pid).front()->number;
  // Main takes the focus first, so that the window with the unreadable size is an ordinary one and
  // not the front window, which has its own size rule.
  desktop.focusWindow(desktop.windowsOf(pid).back()->number);
  // Only the size read of one element fails; returning nullopt lets every other read go through.
  // The call needs this-> because the lambda's parameter hides the fixture method of the same
  // name.
  recorder.readFault = [&](const AXElement& element, std::string_view name) -> std::optional<AXError> {
    if (name == "AXSize" && element == this->element(other)) return AXError::attributeUnsupported;
    return std::nullopt;
  };
  DockWindowListing listing = listed(catalog, pid);
  EXPECT_EQ(titles(listing), (std::vector<std::string>{"Main"}));
  EXPECT_TRUE(listing.isPartial);
}

// Goes through two kinds of failure, a missing permission and an application that does not answer.
// After either one the old cards must not resolve, since nothing confirms that their windows are
// still there.
TEST_F(AXDockWindowCatalogTest, FailuresClearTheApplicationsCaches) {
  pid_t pid = launch("com.example.notes", {spec("Main", {100, 100, 600, 400})});
  DockWindowListing listing = listed(catalog, pid);
  ASSERT_EQ(listing.windows.size(), 1u);
  ASSERT_TRUE(catalog.window(listing.windows[0], pid));

  desktop.setAccessibilityTrusted(false);
  DockWindowListingResult refused = list(catalog, pid);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), WindowWriteResult::accessibilityNotPermitted);
  EXPECT_FALSE(catalog.window(listing.windows[0], pid));
  // With the cache gone the action ends as superseded, not as a permission error: the card lookup
  // already finds nothing.
  EXPECT_EQ(perform(catalog, DockPreviewCardAction::select, listing.windows[0], pid), WindowWriteResult::superseded);

  desktop.setAccessibilityTrusted(true);
  // Fills the cache again, so that the null elements below are the work of the second failure and
  // not left over from the first.
  listed(catalog, pid);
  desktop.setApplicationFaults(pid, sim::AppFaults{platform::Duration{0}, false, 0});
  DockWindowListingResult unresponsive = list(catalog, pid);
  ASSERT_FALSE(unresponsive);
  EXPECT_EQ(unresponsive.error(), WindowWriteResult::failed);
  EXPECT_EQ(catalog.elements(pid), nullptr);
}

TEST_F(AXDockWindowCatalogTest, AnEmptyApplicationListsNothingAndIsNotPartial) {
  pid_t pid = launch("com.example.empty", {});
  DockWindowListing listing = listed(catalog, pid);
  EXPECT_TRUE(listing.windows.empty());
  EXPECT_FALSE(listing.isPartial);
  // An empty cache entry and a missing one differ: empty means the application was listed and had
  // no windows, null means there is no listing to rely on.
  ASSERT_NE(catalog.elements(pid), nullptr);
  EXPECT_TRUE(catalog.elements(pid)->empty());
}

// A listing stopped by its caller is not a failure of the application, so the cards of the earlier
// listing stay usable, unlike after the failures above.
TEST_F(AXDockWindowCatalogTest, ShouldContinueSupersedesTheListingAndKeepsTheCaches) {
  pid_t pid = launch("com.example.notes", {spec("Main", {100, 100, 600, 400}), spec("Other", {200, 200, 500, 300})});
  DockWindowListing first = listed(catalog, pid);
  int asked = 0;
  // Answers true the first time (1 < 2) and false the second (2 < 2), so the listing is stopped
  // partway. The lambda is a coroutine, whose capture lives in the closure and not in the
  // coroutine frame, so the closure has to outlive the awaited task.
  DockWindowCatalog::ShouldContinue stop = [&asked]() -> platform::Task<bool> { co_return ++asked < 2; };
  auto result = run(catalog.windows(pid, stop));
  // There are two layers here: the outer result says that the task finished, the inner one whether
  // the listing succeeded.
  ASSERT_TRUE(result);
  ASSERT_FALSE(*result);
  EXPECT_EQ(result->error(), WindowWriteResult::superseded);
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(catalog.window(first.windows[0], pid));
}

TEST_F(AXDockWindowCatalogTest, TwoElementsWithOneNumberMakeOneCard) {
  pid_t pid = launch("com.example.notes", {spec("Main", {100, 100, 600, 400}), spec("Other", {200, 200, 500, 300})});
  const std::uint32_t shared = desktop.windowsOf(pid).front()->number;
  // Every element now reports Other's number. The number is captured by value because the lookup
  // is stored statically and must not refer to a local of this test.
  Window::setWindowIDLookup([shared](const AXUIElement&) { return std::optional<std::uint32_t>(shared); });
  DockWindowListing listing = listed(catalog, pid);
  ASSERT_EQ(listing.windows.size(), 1u);
  EXPECT_EQ(listing.windows[0].title, "Other");  // the first in element order
}

// Follows one window through select, minimize, restore and close. The card from the first listing
// works throughout, because its id is the window's number and neither minimizing nor restoring
// changes that.
TEST_F(AXDockWindowCatalogTest, ActionsReachTheListedWindow) {
  pid_t pid = launch("com.example.notes", {spec("Main", {100, 100, 600, 400}), spec("Other", {200, 200, 500, 300})});
  launch("com.example.mail", {spec("Inbox", {50, 50, 700, 500})});
  DockWindowListing listing = listed(catalog, pid);
  ASSERT_EQ(titles(listing), (std::vector<std::string>{"Other", "Main"}));
  const DockPreviewWindow main = listing.windows[1];

  // Drops what the listing recorded, so that the empty writes below speak for this one call.
  recorder.clear();
  EXPECT_EQ(perform(catalog, std::nullopt, main, pid), WindowWriteResult::success);
  EXPECT_TRUE(recorder.writes.empty());  // nothing to bring back

  EXPECT_EQ(perform(catalog, DockPreviewCardAction::select, main, pid), WindowWriteResult::success);
  EXPECT_EQ(desktop.frontmostPid(), pid);
  EXPECT_EQ(desktop.keyWindow(), main.windowID);

  EXPECT_EQ(perform(catalog, DockPreviewCardAction::minimize, main, pid), WindowWriteResult::success);
  EXPECT_TRUE(desktop.window(*main.windowID)->minimized);
  // Listed again to get a card that says the window is minimised; Main is still second, behind
  // Other. Selecting this card has to restore the window as well.
  DockPreviewWindow minimised = listed(catalog, pid).windows[1];
  ASSERT_TRUE(minimised.isMinimized);
  EXPECT_EQ(perform(catalog, DockPreviewCardAction::select, minimised, pid), WindowWriteResult::success);
  EXPECT_FALSE(desktop.window(*main.windowID)->minimized);

  EXPECT_EQ(perform(catalog, DockPreviewCardAction::close, main, pid), WindowWriteResult::success);
  EXPECT_EQ(desktop.window(*main.windowID), nullptr);
  // The successful close takes the window out of the cache by itself, without a new listing. The
  // second close therefore ends as superseded, and the count of one shows that Other was not
  // closed in its place.
  EXPECT_FALSE(catalog.window(main, pid));
  EXPECT_EQ(perform(catalog, DockPreviewCardAction::close, main, pid), WindowWriteResult::superseded);
  EXPECT_EQ(desktop.windowsOf(pid).size(), 1u);
}

// The close is judged by its effect: without a close button the window stays, so the result is
// failed and the card must remain usable for another action.
TEST_F(AXDockWindowCatalogTest, ACloseThatDoesNotTakeEffectFailsAndKeepsTheWindow) {
  sim::WindowSpec s = spec("Main", {100, 100, 600, 400});
  s.buttons = sim::kMinimizeButton | sim::kZoomButton;  // no close button
  pid_t pid = launch("com.example.notes", {s});
  DockPreviewWindow main = listed(catalog, pid).windows.at(0);
  EXPECT_EQ(perform(catalog, DockPreviewCardAction::close, main, pid), WindowWriteResult::failed);
  EXPECT_TRUE(catalog.window(main, pid));
}

TEST_F(AXDockWindowCatalogTest, GuardsStopActionsBeforeTheyRun) {
  pid_t pid = launch("com.example.notes", {spec("Main", {100, 100, 600, 400})});
  DockPreviewWindow main = listed(catalog, pid).windows.at(0);
  // The guard is asked before the action, so a false answer leaves the window untouched. The
  // lookup takes the same kind of guard and finds nothing when it says no, though the card is
  // still cached.
  EXPECT_EQ(perform(catalog, DockPreviewCardAction::minimize, main, pid, [] { return false; }), WindowWriteResult::superseded);
  EXPECT_FALSE(desktop.window(*main.windowID)->minimized);
  EXPECT_FALSE(catalog.window(main, pid, [] { return false; }));
  EXPECT_TRUE(catalog.window(main, pid, [] { return true; }));
  // Only the id is changed and the window number stays right, so this shows that cards are matched
  // by id alone.
  DockPreviewWindow unknown = main;
  unknown.id = 424242;
  EXPECT_EQ(perform(catalog, DockPreviewCardAction::minimize, unknown, pid), WindowWriteResult::superseded);
}

// A window without a number cannot be addressed by it, so the card has a negative id and no
// windowID, and select has to work through the accessibility element.
TEST_F(AXDockWindowCatalogTest, SelectingAWindowWithoutANumberRaisesItsElement) {
  pid_t pid = launch("com.example.notes", {spec("Main", {100, 100, 600, 400}), spec("Other", {200, 200, 500, 300})});
  // The fixture's lookup turns a zero from the private call into no number, so both steps are
  // needed before the listing.
  installPrivateWindowIDLookup();
  for (const sim::AppWindow* w : desktop.windowsOf(pid)) privateCalls().setWindowIdReadsZero(w->number);
  desktop.setApplicationHidden(pid, true);  // off screen: the window list cannot name them either
  DockWindowListing listing = listed(catalog, pid);
  ASSERT_EQ(listing.windows.size(), 2u);
  for (const auto& w : listing.windows) {
    EXPECT_LT(w.id, 0);
    EXPECT_FALSE(w.windowID);
    EXPECT_TRUE(w.isAppHidden);
  }
  const DockPreviewWindow main = listing.windows[1];
  ASSERT_EQ(main.title, "Main");
  // Taken from the desktop because the card has no number to compare with.
  const std::uint32_t mainNumber = desktop.windowsOf(pid).back()->number;
  recorder.clear();
  EXPECT_EQ(perform(catalog, DockPreviewCardAction::select, main, pid), WindowWriteResult::success);
  EXPECT_FALSE(desktop.application(pid)->hidden);
  ASSERT_FALSE(recorder.actions.empty());
  // The raise comes last, after the application has been unhidden, and it goes to Main's element
  // and not to that of Other, which was in front.
  EXPECT_EQ(recorder.actions.back().name, "AXRaise");
  EXPECT_EQ(recorder.actions.back().element, element(mainNumber));
  EXPECT_EQ(desktop.keyWindow(), mainNumber);
  EXPECT_EQ(desktop.frontmostPid(), pid);
}

// A window without a number keeps its id while it lives, and a closed one's id never passes to another
// window: after a relisting, a stale card reaches nothing, and the window that moved up stays listed.
TEST_F(AXDockWindowCatalogTest, IdsOfWindowsWithoutANumberFollowTheirElement) {
  // Opened in reverse, so that First is in front and Second moves up when First closes.
  pid_t pid = launch("com.example.notes", {spec("Second", {200, 200, 500, 300}), spec("First", {100, 100, 600, 400})});
  installPrivateWindowIDLookup();
  for (const sim::AppWindow* w : desktop.windowsOf(pid)) {
    privateCalls().setWindowIdReadsZero(w->number);
    desktop.minimizeWindow(w->number);  // off screen: the window list cannot name them either
  }
  DockWindowListing before = listed(catalog, pid);
  ASSERT_EQ(titles(before), (std::vector<std::string>{"First", "Second"}));
  const DockPreviewWindow first = before.windows[0];
  const DockPreviewWindow second = before.windows[1];
  ASSERT_LT(first.id, 0);
  ASSERT_LT(second.id, 0);
  // Compares whole listings, so titles, order and ids all have to survive a second pass over the
  // same elements.
  EXPECT_EQ(listed(catalog, pid), before);  // the same elements keep their ids

  desktop.closeWindow(desktop.windowsOf(pid).front()->number);  // First
  DockWindowListing after = listed(catalog, pid);
  ASSERT_EQ(titles(after), (std::vector<std::string>{"Second"}));
  EXPECT_EQ(after.windows[0].id, second.id);  // Second took First's place but not its id
  EXPECT_FALSE(catalog.window(first, pid));
  EXPECT_EQ(perform(catalog, DockPreviewCardAction::close, first, pid), WindowWriteResult::superseded);
  EXPECT_EQ(desktop.windowsOf(pid).size(), 1u);  // Second was not closed in First's name

  // A new window is the other way a freed id could be handed out again, so Third also loses its
  // number and must not get the id First had.
  sim::WindowSpec third = spec("Third", {300, 300, 400, 300});
  std::uint32_t number = desktop.openWindow(pid, third);
  privateCalls().setWindowIdReadsZero(number);
  desktop.minimizeWindow(number);
  loop.runUntilIdle();
  DockWindowListing again = listed(catalog, pid);
  ASSERT_EQ(again.windows.size(), 2u);
  for (const auto& w : again.windows) {
    EXPECT_NE(w.id, first.id);
    // The order after opening and minimising Third is not checked here, so Second is found by its
    // title.
    if (w.title == "Second") {
      EXPECT_EQ(w.id, second.id);
    }
  }
  // This card comes from the listing before Third existed. It still closes Second and leaves
  // Third, which shows that ids do not depend on the position in the list.
  EXPECT_EQ(perform(catalog, DockPreviewCardAction::close, after.windows[0], pid), WindowWriteResult::success);
  ASSERT_EQ(desktop.windowsOf(pid).size(), 1u);
  EXPECT_EQ(desktop.windowsOf(pid).front()->title, "Third");
}

// Pruning drops the cache of each application that is not in the given set, even though its
// windows are still open. An empty set therefore clears everything.
TEST_F(AXDockWindowCatalogTest, PruneKeepsOnlyTheGivenApplications) {
  pid_t a = launch("com.example.a", {spec("A", {100, 100, 600, 400})});
  pid_t b = launch("com.example.b", {spec("B", {100, 100, 600, 400})});
  DockPreviewWindow cardA = listed(catalog, a).windows.at(0);
  DockPreviewWindow cardB = listed(catalog, b).windows.at(0);
  catalog.prune({b});
  EXPECT_FALSE(catalog.window(cardA, a));
  EXPECT_TRUE(catalog.window(cardB, b));
  catalog.prune({});
  EXPECT_FALSE(catalog.window(cardB, b));
}

}  // namespace
}  // namespace quillmere::testing
