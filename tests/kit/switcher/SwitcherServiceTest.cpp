// The switcher service on the simulated desktop, with the registrar delivering its shortcuts, the window
// source and the recency tracker of the running program: the running rule, recency across applications,
// the front application's windows, the quick switch, moving and choosing, the item keys and what the
// re-reads keep of them, and the session's ends.
#include "kit/switcher/SwitcherService.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>

#include "kit/switcher/SwitcherModel.h"
#include "kit/switcher/SwitcherPanel.h"
#include "platform/cg/Event.h"
#include "platform/sim/SimGestures.h"
#include "tests/kit/dock/DockCatalogFixture.h"

namespace quillmere::testing {
namespace {

using platform::EventFlags;
// Option, not Command: without a takeover the system keeps Command-Tab and Command-grave for itself.
constexpr std::uint64_t kHeld = EventFlags::option;
constexpr std::uint64_t kCommand = EventFlags::command;

class SwitcherServiceTest : public DockCatalogTest {
 protected:
  SwitcherServiceTest() {
    sim.hotKeys().setShortcut(platform::HotKeyShortcut(48, kHeld), "switcher.allWindows");
    sim.hotKeys().setShortcut(platform::HotKeyShortcut(50, kHeld), "switcher.appWindows");
  }
  ~SwitcherServiceTest() override {
    if (service) service->stop();
  }

  void startService() {
    auto d = SwitcherService::Dependencies::live({}, {}, {}, [this] { return switcherEnabled; });
    d.rendersWindows = true;
    d.gestureFeedback = nullptr;
    d.isRunAllowed = [] { return true; };
    d.clock = [this] { return platform::toSeconds(loop.clock().uptime()); };
    d.loop = &loop;
    service = SwitcherService::make(std::move(d));
    service->start();
    settle();
  }
  void settle() {
    loop.runUntilIdle();
    WindowUtil::invalidateCache();
  }
  void wait(double seconds) {
    loop.advance(platform::seconds(seconds));
    settle();
  }
  void hold() {
    script.setModifiers(kHeld);
    settle();
  }
  void release() {
    script.setModifiers(0);
    settle();
  }
  // The shortcut's key pressed and let go while Command is held.
  void press(std::uint16_t keyCode = 48) {
    sim.hotKeys().press(keyCode, kHeld);
    settle();
  }
  void key(std::uint16_t keyCode, std::uint64_t modifiers = kHeld) {
    service->handleKeyDown(keyCode, modifiers, false);
    settle();
  }
  std::vector<std::string> listed() const {
    std::vector<std::string> out;
    if (!service->session()) return out;
    for (const auto& item : service->session()->items) {
      std::string title = item.isAppEntry ? "app:" + item.window.title : item.window.title;
      if (item.window.isMinimized) title += " (min)";
      if (item.window.isAppHidden) title += " (hidden)";
      out.push_back(title);
    }
    return out;
  }
  // Presses the shortcut until `title` is selected (at most once round the list).
  void selectTitled(const std::string& title) {
    for (std::size_t i = 0; service->session() && i <= service->session()->items.size() && selected() != title; ++i) press();
    ASSERT_EQ(selected(), title);
  }
  std::string selected() const {
    const SwitcherItem* item = service->session() ? service->session()->selectedItem() : nullptr;
    return item ? item->window.title : "";
  }
  std::uint32_t numbered(pid_t pid, const std::string& title) const {
    for (const sim::AppWindow* w : desktop.windowsOf(pid))
      if (w->title == title) return w->number;
    ADD_FAILURE() << "no window " << title;
    return 0;
  }
  void focus(pid_t pid, const std::string& title) {
    desktop.focusWindow(numbered(pid, title));
    settle();
  }
  // Two applications used in turn: Notes (Draft, then Notes), Mail (Inbox), Notes again.
  void useTwoApplications() {
    notes = launch("com.example.notes", {spec("Draft", {200, 150, 600, 400}), spec("Notes", {100, 100, 800, 500})});
    mail = launch("com.example.mail", {spec("Inbox", {300, 200, 700, 500})});
    startService();
    focus(notes, "Draft");
    focus(mail, "Inbox");
    focus(notes, "Notes");
    wait(1);  // the idle reads after the activations
  }

  sim::GestureScript script{sim.events(), loop};
  bool switcherEnabled{true};
  std::shared_ptr<SwitcherService> service;
  pid_t notes{0}, mail{0};
};

TEST_F(SwitcherServiceTest, RunsOnlyWhileTheRuleHoldsAndLogsItsStopOnce) {
  switcherEnabled = false;
  startService();
  EXPECT_TRUE(service->isStarted());
  EXPECT_FALSE(service->isRunning());
  switcherEnabled = true;
  service->updateState();
  EXPECT_TRUE(service->isRunning());
  EXPECT_TRUE(service->isListening());
  switcherEnabled = false;
  service->updateState();
  service->updateState();
  EXPECT_FALSE(service->isRunning());
  EXPECT_FALSE(service->isListening());
  EXPECT_EQ(loggedCount("[Switcher] stopped"), 1);
}

TEST_F(SwitcherServiceTest, TheSystemEventsBackendNeverStartsIt) {
  ScopedWindowControlBackend systemEvents{WindowControlBackend::systemEvents};
  startService();
  EXPECT_FALSE(service->isStarted());
}

TEST_F(SwitcherServiceTest, ListsWindowsOfEveryApplicationByRecentUseAndSkipsTheOneInUse) {
  useTwoApplications();
  hold();
  press();
  ASSERT_EQ(service->phase().kind, SwitcherService::PhaseKind::open);
  EXPECT_EQ(listed(), (std::vector<std::string>{"Notes", "Inbox", "Draft"}));
  EXPECT_EQ(selected(), "Inbox");
  press();
  EXPECT_EQ(selected(), "Draft");
  press();
  EXPECT_EQ(selected(), "Notes");  // a fresh press wraps
  key(48, kHeld | EventFlags::shift);
  EXPECT_EQ(selected(), "Draft");
  release();
  EXPECT_EQ(service->phase().kind, SwitcherService::PhaseKind::idle);
  EXPECT_EQ(desktop.keyWindow(), numbered(notes, "Draft"));
}

TEST_F(SwitcherServiceTest, AQuickPressSwitchesToThePreviousWindowWithoutShowingThePanel) {
  useTwoApplications();
  hold();
  sim.hotKeys().press(48, kHeld);
  script.setModifiers(0);
  settle();
  EXPECT_EQ(service->phase().kind, SwitcherService::PhaseKind::idle);
  EXPECT_EQ(desktop.frontmostPid(), mail);
  EXPECT_FALSE(service->panel().isRevealed());
}

TEST_F(SwitcherServiceTest, TheApplicationShortcutListsTheFrontApplicationsWindowsOnly) {
  useTwoApplications();
  hold();
  press(50);
  EXPECT_EQ(listed(), (std::vector<std::string>{"Notes", "Draft"}));
  EXPECT_EQ(service->session()->mode, SwitcherMode::appWindows);
  key(53);  // Escape
  EXPECT_EQ(service->phase().kind, SwitcherService::PhaseKind::idle);
  release();
  EXPECT_EQ(desktop.keyWindow(), numbered(notes, "Notes"));  // nothing was switched to
}

TEST_F(SwitcherServiceTest, SwitchingBringsBackMinimisedWindowsAndHiddenApplications) {
  useTwoApplications();
  desktop.minimizeWindow(numbered(notes, "Draft"));
  desktop.setApplicationHidden(mail, true);
  wait(1);
  service->handleActiveSpaceChange();  // a full re-read
  wait(1);
  hold();
  press();
  // A hidden application's window has no number in the window list, so it ranks after the known ones.
  EXPECT_EQ(listed(), (std::vector<std::string>{"Notes", "Draft (min)", "Inbox (hidden)"}));
  selectTitled("Inbox");
  release();
  EXPECT_FALSE(desktop.application(mail)->hidden);
  EXPECT_EQ(desktop.frontmostPid(), mail);

  hold();
  press();
  selectTitled("Draft");
  release();
  EXPECT_FALSE(desktop.window(numbered(notes, "Draft"))->minimized);
  EXPECT_EQ(desktop.keyWindow(), numbered(notes, "Draft"));
}

TEST_F(SwitcherServiceTest, ClosingMinimisingHidingAndQuittingFromThePanel) {
  useTwoApplications();
  hold();
  press();
  ASSERT_EQ(selected(), "Inbox");
  key(46);  // M
  EXPECT_EQ(listed(), (std::vector<std::string>{"Notes", "Inbox (min)", "Draft"}));
  EXPECT_TRUE(desktop.window(numbered(mail, "Inbox"))->minimized);
  key(46, kHeld | EventFlags::shift);  // not exactly the held modifiers: nothing
  press();
  ASSERT_EQ(selected(), "Draft");
  key(13);  // W
  EXPECT_EQ(listed(), (std::vector<std::string>{"Notes", "Inbox (min)"}));
  EXPECT_EQ(desktop.windowsOf(notes).size(), 1u);
  EXPECT_EQ(selected(), "Inbox");  // the new last item
  key(4);  // H
  wait(0.2);
  EXPECT_EQ(listed(), (std::vector<std::string>{"Notes", "Inbox (min) (hidden)"}));
  EXPECT_EQ(service->phase().kind, SwitcherService::PhaseKind::open);  // its own hide kept it open
  key(12);  // Q
  wait(0.5);
  EXPECT_EQ(listed(), (std::vector<std::string>{"Notes"}));
  EXPECT_TRUE(desktop.application(mail)->terminated);
  release();
  EXPECT_EQ(service->phase().kind, SwitcherService::PhaseKind::idle);
}

TEST_F(SwitcherServiceTest, AReleaseDuringACloseWaitsForItThenChooses) {
  useTwoApplications();
  hold();
  press();
  ASSERT_EQ(selected(), "Inbox");
  service->closeSelectedWindow();
  EXPECT_EQ(service->pendingActions(), 1);
  service->modifiersChanged(0);  // the release arrives before the close finished
  EXPECT_EQ(service->phase().kind, SwitcherService::PhaseKind::open);
  settle();
  EXPECT_EQ(service->phase().kind, SwitcherService::PhaseKind::idle);
  EXPECT_EQ(desktop.keyWindow(), numbered(notes, "Draft"));  // the item that took Inbox's place
}

// A window without a number took a closed window's id and vanished for the rest of the session; the
// catalogue's ids follow the element, so the one that moves into the closed one's place stays listed.
TEST_F(SwitcherServiceTest, AWindowTakingAClosedOnesPlaceStaysListed) {
  notes = launch("com.example.notes", {spec("Second", {200, 200, 500, 300}), spec("First", {100, 100, 600, 400})});
  installPrivateWindowIDLookup();
  for (const sim::AppWindow* w : desktop.windowsOf(notes)) {
    privateCalls().setWindowIdReadsZero(w->number);
    desktop.minimizeWindow(w->number);  // off screen: the window list cannot name them either
  }
  startService();
  wait(1);
  hold();
  press();
  ASSERT_EQ(listed(), (std::vector<std::string>{"First (min)", "Second (min)"}));
  ASSERT_EQ(selected(), "First");  // no focused window with a number: nothing is skipped
  key(13);  // W
  ASSERT_EQ(listed(), (std::vector<std::string>{"Second (min)"}));
  service->scheduleRead(std::nullopt, 0, true);  // a re-read while open
  settle();
  EXPECT_EQ(listed(), (std::vector<std::string>{"Second (min)"}));
  key(53);
}

TEST_F(SwitcherServiceTest, AnOpeningWithoutWindowsClosesWhenTheReadBringsNone) {
  startService();
  hold();
  sim.hotKeys().keyDown(48, kHeld);
  EXPECT_EQ(service->heldShortcuts(), (std::set<SwitcherShortcut>{}));  // delivered on a later turn
  loop.runUntilIdle();
  EXPECT_EQ(service->phase().kind, SwitcherService::PhaseKind::idle);  // the read found nothing
  EXPECT_FALSE(service->holdsExplicitTargets());
  sim.hotKeys().keyUp(48);
  release();
}

TEST_F(SwitcherServiceTest, AnApplicationThatQuitsLeavesTheListAndTheLastOneClosesIt) {
  useTwoApplications();
  hold();
  press(50);
  ASSERT_EQ(listed().size(), 2u);
  ASSERT_TRUE(desktop.quitApplication(notes));
  settle();
  EXPECT_EQ(service->phase().kind, SwitcherService::PhaseKind::idle);
  EXPECT_FALSE(service->holdsExplicitTargets());
  EXPECT_FALSE(service->hasSessionMonitors());
}

// The opening reads the front application at once and every application at the reveal: each window's
// attributes are read once per opening, and the next opening reads them afresh. Windows are numbered by
// the lookup of the full flavour (without it, resolving a number reads the title again to match it).
TEST_F(SwitcherServiceTest, AnOpeningReadsEachWindowOnceAndTheNextOpeningReadsAgain) {
  installPrivateWindowIDLookup();
  useTwoApplications();
  std::map<std::uint32_t, int> titleReads;
  std::map<std::uint32_t, std::string> numbers;
  for (pid_t pid : {notes, mail})
    for (const sim::AppWindow* w : desktop.windowsOf(pid)) numbers[w->number] = w->title;
  recorder.readFault = [&](const AXElement& element, std::string_view name) -> std::optional<AXError> {
    if (name != "AXTitle") return std::nullopt;
    for (const auto& [number, title] : numbers)
      if (element == this->element(number)) ++titleReads[number];
    return std::nullopt;
  };
  for (int opening = 1; opening <= 2; ++opening) {
    SCOPED_TRACE(opening);
    titleReads.clear();
    hold();
    press();
    wait(SwitcherService::kRevealDelay * 2);
    ASSERT_TRUE(service->panel().isRevealed());
    EXPECT_EQ(listed(), (std::vector<std::string>{"Notes", "Inbox", "Draft"}));
    for (const auto& [number, title] : numbers) EXPECT_EQ(titleReads[number], 1) << title;
    key(53);  // escape
    release();
    ASSERT_EQ(service->phase().kind, SwitcherService::PhaseKind::idle);
    wait(1);
  }
}

// A quiet second after the desktop last changed, the panel is built and laid out once while hidden, from a
// read of every application; it is never shown, and the first opening after it, with the desktop changed
// since, draws what a panel never laid out ahead draws.
TEST_F(SwitcherServiceTest, ThePanelIsLaidOutAheadOnceWhileHiddenAndTheFirstOpeningDrawsAsWithout) {
  auto bytes = [](const platform::ui::Bitmap& b) {
    cairo_surface_flush(b.surface());
    const auto* data = cairo_image_surface_get_data(b.surface());
    return std::string(reinterpret_cast<const char*>(data),
                       static_cast<std::size_t>(cairo_image_surface_get_stride(b.surface())) * b.pixelHeight());
  };
  notes = launch("com.example.notes", {spec("Draft", {200, 150, 600, 400}), spec("Notes", {100, 100, 800, 500})});
  mail = launch("com.example.mail", {spec("Inbox", {300, 200, 700, 500})});
  startService();
  focus(notes, "Draft");
  focus(mail, "Inbox");
  wait(SwitcherService::kLayOutAheadDelay * 0.9);
  EXPECT_FALSE(service->hasLaidOutAhead()) << "the desktop has not been quiet for long enough";
  focus(notes, "Notes");
  wait(SwitcherService::kLayOutAheadDelay * 0.9);
  EXPECT_FALSE(service->hasLaidOutAhead()) << "each change waits anew";
  wait(SwitcherService::kLayOutAheadDelay * 0.2);
  ASSERT_TRUE(service->hasLaidOutAhead());
  SwitcherPanel* panel = service->panel().panel();
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->isVisible()) << "never shown";
  EXPECT_FALSE(service->panel().hasKeyFocus());
  EXPECT_FALSE(service->model()->session.peek().has_value());
  EXPECT_EQ(service->phase().kind, SwitcherService::PhaseKind::idle);

  focus(mail, "Inbox");
  auto openAndDraw = [&] {
    hold();
    press();
    wait(1);  // revealed, grown to full size
    EXPECT_EQ(listed(), (std::vector<std::string>{"Inbox", "Notes", "Draft"}));
    return bytes(service->panel().panel()->render(2));
  };
  const std::string laidOutAhead = openAndDraw();
  key(53);  // escape
  release();
  // A service opened before any quiet second never draws ahead.
  startService();
  const std::string fresh = openAndDraw();
  EXPECT_FALSE(service->hasLaidOutAhead());
  EXPECT_TRUE(laidOutAhead == fresh) << "the panel laid out ahead draws the opening's picture";
  key(53);
  release();
  wait(SwitcherService::kLayOutAheadDelay * 2);
  EXPECT_FALSE(service->hasLaidOutAhead()) << "not after an opening";
}

TEST(SwitcherSessionActionsTest, RecordsAfterTheReadStampOverlayTheReadAndClosedItemsStayOut) {
  auto item = [](std::int32_t pid, std::int64_t key) {
    SwitcherItem i;
    i.pid = pid;
    i.window.id = key;
    return i;
  };
  SwitcherSessionActions actions;
  actions.closed.insert(item(1, 10).id());
  actions.minimized[item(1, 11).id()] = 2;
  actions.hiddenApps[2] = 3;
  actions.stamp = 3;
  const auto early = actions.apply({item(1, 10), item(1, 11), item(2, 20)}, 0);
  ASSERT_EQ(early.size(), 2u);
  EXPECT_TRUE(early[0].window.isMinimized);
  EXPECT_TRUE(early[1].window.isAppHidden);
  const auto late = actions.apply({item(1, 10), item(1, 11), item(2, 20)}, 3);
  ASSERT_EQ(late.size(), 2u);  // closed stays closed whatever the stamp
  EXPECT_FALSE(late[0].window.isMinimized);
  EXPECT_FALSE(late[1].window.isAppHidden);
}

TEST(SwitcherServiceRulesTest, OnlyCommandWithTabOrGraveIsASystemShortcut) {
  using platform::HotKeyShortcut;
  const struct {
    std::optional<HotKeyShortcut> binding;
    std::optional<SystemSwitcherShortcut> expected;
  } cases[] = {
      {HotKeyShortcut(48, kCommand), SystemSwitcherShortcut::commandTab},
      {HotKeyShortcut(50, kCommand), SystemSwitcherShortcut::commandGrave},
      {HotKeyShortcut(48, kCommand | EventFlags::shift), std::nullopt},
      {HotKeyShortcut(48, EventFlags::option), std::nullopt},
      {HotKeyShortcut(49, kCommand), std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(SwitcherService::systemShortcut(c.binding), c.expected);
}

TEST(SwitcherServiceRulesTest, FinderWithoutWindowsIsNoApplicationEntryAndEntriesFollowTheWindows) {
  SwitcherWindowSnapshot listing;
  SwitcherItem w;
  w.pid = 1;
  w.window.id = 7;
  w.window.windowID = 7;
  w.window.title = "Doc";
  listing.items = {w};
  listing.apps = {{1, "com.example.a", "A", false}, {2, "com.apple.finder", "Finder", false}, {3, "com.example.c", "C", true}};
  listing.readPIDs = {1, 2, 3};
  const auto items = SwitcherService::buildItems(listing, SwitcherMode::allWindows, {}, 1);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].window.title, "Doc");
  EXPECT_TRUE(items[1].isAppEntry);
  EXPECT_EQ(items[1].pid, 3);
  EXPECT_TRUE(items[1].window.isAppHidden);
  EXPECT_TRUE(SwitcherService::buildItems(listing, SwitcherMode::appWindows, {}, std::nullopt).empty());
  EXPECT_FALSE(SwitcherService::focusedItemID(items, SwitcherFocus{1, std::nullopt}, 1));
  EXPECT_EQ(SwitcherService::focusedItemID(items, std::nullopt, 1), items[0].id());
  EXPECT_FALSE(SwitcherService::focusedItemID(items, std::nullopt, 3));
}

}  // namespace
}  // namespace quillmere::testing
