/*
 * Checks what a single Window knows about itself: its id, equality and hash, and the values it
 * reads from the desktop. A Window has one of two backings, an accessibility element or a System
 * Events identity of optional pid and number; window(number) gives the first and Window::make(pid,
 * number) the second. An element's id comes from the lookup hook when that gives a nonzero answer,
 * otherwise from matching its frame and title against the window list. Faults, rewritten reads and
 * a virtual clock bring about failures and time-outs without real waiting.
 */
#include "kit/windows/Window.h"

#include <gtest/gtest.h>

#include <limits>
#include <unordered_set>

#include "WindowsFixture.h"
#include "platform/sim/SimAccessibility.h"

namespace quillmere::testing {
namespace {

// A bogus element of a real application: every read of it fails as for a window that went away.
AXElement staleElement(pid_t pid) { return AXElement(AXElement::Kind::window, pid, 0x7fff0000); }

class WindowIdentityTest : public WindowsTest {};

TEST_F(WindowIdentityTest, ElementsGetTheDefaultTimeoutAndTheirProcess) {
  pid_t pid = launch("com.example.notes", {spec("Note", {100, 100, 400, 300})});
  auto w = window(firstWindow(pid));
  // Looked up on the raw element after window() has wrapped it, so this shows the limit that its
  // reads run under.
  EXPECT_FLOAT_EQ(sim.accessibility().messagingTimeout(element(firstWindow(pid))), 1.0f);
  EXPECT_EQ(w->pid(), pid);
  EXPECT_EQ(w->role(), std::optional<std::string>("AXWindow"));
  EXPECT_EQ(w->frame(), (Rect{100, 100, 400, 300}));
  EXPECT_EQ(w->description(), "Window(pid: " + std::to_string(pid) + ", id: " + std::to_string(firstWindow(pid)) + ")");
  auto app = Window::makeApplication(pid);
  EXPECT_EQ(app->role(), std::optional<std::string>("AXApplication"));
  EXPECT_EQ(app->applicationElement().get(), app.get()) << "an application is its own application element";
}

TEST_F(WindowIdentityTest, TheWindowListFallbackMatchesByFrameAndTitle) {
  // The frames differ by just 2 points across and 1 down, so the position alone is a weak hint and
  // the title has to settle which entry belongs to which element.
  pid_t pid = launch("com.example.notes", {spec("First", {100, 100, 400, 300}), spec("Second", {102, 101, 400, 300})});
  auto windows = desktop.windowsOf(pid);
  // The window opened last is in front, so First sits at index 1. The assertion below guards this
  // order, since swapped numbers would make the later checks meaningless.
  const uint32_t first = windows[1]->number, second = windows[0]->number;  // front to back
  ASSERT_EQ(desktop.window(first)->title, "First");
  EXPECT_EQ(window(first)->windowId(), first) << "the title match wins over the nearer frame";
  EXPECT_EQ(window(second)->windowId(), second);
}

TEST_F(WindowIdentityTest, TheFallbackRunsAtMostOnceASecondAndNotForAZeroFrame) {
  pid_t pid = launch("com.example.notes", {spec("Note", {100, 100, 400, 300})});
  // A stale element yields no position or size, so there is nothing to compare with the list and
  // the match is refused at once.
  auto stale = Window::make(AXUIElement(staleElement(pid)));
  EXPECT_EQ(stale->resolveWindowId(), std::nullopt);
  EXPECT_TRUE(logged("Window frame is zero, cannot fallback match"));

  auto w = window(firstWindow(pid));
  // With the application silent the frame reads as zero, and this failed attempt starts the
  // one-second pause.
  desktop.setApplicationFaults(pid, sim::AppFaults{.answersAccessibility = false});
  EXPECT_EQ(w->resolveWindowId(), std::nullopt) << "reads fail: zero frame";
  // The application answers again before the next attempt, so the empty result after 900 ms can
  // only be due to the pause. After another 200 ms, 1.1 s have passed and the match is allowed.
  desktop.setApplicationFaults(pid, sim::AppFaults{});
  loop.charge(std::chrono::milliseconds(900));
  EXPECT_EQ(w->resolveWindowId(), std::nullopt) << "within a second of the failed attempt";
  loop.charge(std::chrono::milliseconds(200));
  WindowUtil::invalidateCache();
  EXPECT_EQ(w->resolveWindowId(), firstWindow(pid));
}

TEST_F(WindowIdentityTest, TheLookupHookIsTheAuthorityAndAZeroAnswerFallsBack) {
  pid_t pid = launch("com.example.notes", {spec("Note", {100, 100, 400, 300})});
  const uint32_t number = firstWindow(pid);
  std::vector<pid_t> observed;
  WindowChangeObservation::setObserver([&](pid_t p) { observed.push_back(p); });

  Window::setWindowIDLookup([](const AXUIElement&) { return std::optional<uint32_t>(0); });
  EXPECT_EQ(window(number)->windowId(), number) << "0 is no answer: the window list decides";

  // The id comes back just as the hook gave it, whereas the window list would have said number, as
  // the check before showed.
  Window::setWindowIDLookup([](const AXUIElement&) { return std::optional<uint32_t>(777); });
  EXPECT_EQ(window(number)->windowId(), 777u);
  // Looks at the last report alone, so the test doesn't fix how many times the observer is called.
  EXPECT_EQ(observed.back(), pid);
}

TEST_F(WindowIdentityTest, RefreshAdoptsTheReFoundElement) {
  pid_t pid = launch("com.example.notes", {spec("Note", {100, 100, 400, 300})});
  const uint32_t number = firstWindow(pid);
  const AXElement stale = staleElement(pid);
  // Gives the stale element the number of the live window, which stands for an id learned before
  // the element went bad. Other elements get their true number, so refresh can recognise the live
  // one.
  Window::setWindowIDLookup([&](const AXUIElement& e) -> std::optional<uint32_t> {
    if (e.element() == stale) return number;
    return sim.accessibility().windowNumber(e.element());
  });
  auto w = Window::make(AXUIElement(stale));
  EXPECT_EQ(w->frame(), Rect{});
  // The id must be known at this point: the zero frame can't lead refresh to the window, so the
  // number is the one remaining link.
  ASSERT_EQ(w->windowId(), number);
  ASSERT_TRUE(w->refresh());
  EXPECT_EQ(w->element()->element(), element(number));
  EXPECT_EQ(w->frame(), (Rect{100, 100, 400, 300}));

  // Without the hook and without a known id, a stale element has only its zero frame: nothing is found.
  Window::setWindowIDLookup({});
  EXPECT_FALSE(Window::make(AXUIElement(stale))->refresh());
}

TEST_F(WindowIdentityTest, FindMatchesTheListEntryToTheApplicationsWindows) {
  pid_t pid = launch("com.example.notes", {spec("One", {0, 30, 300, 300}), spec("Two", {500, 30, 300, 300})});
  // Both windows have the same size and process, so each list entry has to be tied to its own
  // element and not just to the application.
  for (const auto* w : desktop.windowsOf(pid)) {
    auto found = Window::find(w->number);
    ASSERT_TRUE(found) << w->title;
    EXPECT_EQ(found->element()->element(), element(w->number));
    EXPECT_EQ(found->windowId(), w->number);
  }
  // A number without a list entry gives null.
  EXPECT_EQ(Window::find(999999), nullptr);
}

TEST_F(WindowIdentityTest, EqualityAndHashing) {
  pid_t pid = launch("com.example.notes", {spec("Note", {100, 100, 400, 300})});
  const uint32_t number = firstWindow(pid);
  // Two separate objects over the same element must be equal and hash alike.
  auto a = window(number), b = window(number);
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(a->hash(), b->hash());
  auto se = Window::make(pid, number);
  EXPECT_FALSE(*a == *se) << "the two backings never equal each other";
  EXPECT_EQ(*se, *Window::make(pid, number));
  // A missing pid or number is a value of its own and doesn't match a present one.
  EXPECT_FALSE(*se == *Window::make(pid, std::nullopt));
  EXPECT_FALSE(*Window::make(std::nullopt, number) == *Window::make(pid, number));
  // Nothing is inserted: the declaration compiles only if Window has a usable std::hash.
  std::unordered_set<Window> set;
  EXPECT_EQ(Window::make(std::nullopt, std::nullopt)->hash(), Window::make(std::nullopt, std::nullopt)->hash());
  // The same value 1 sits once in the pid and once in the number, so the hash has to keep the two
  // fields apart.
  EXPECT_NE(Window::make(1, std::nullopt)->hash(), Window::make(std::nullopt, 1)->hash());
}

TEST_F(WindowIdentityTest, SystemEventsEntriesNeedAUsableIdentity) {
  // A complete set of facts, from which each case below takes away one thing: the pid, the token
  // or the window id. An id of 0 counts as missing.
  WindowHelperWindowFacts facts;
  facts.token = "[1001,0,7]";
  facts.windowID = 7;
  facts.role = "AXWindow";
  EXPECT_TRUE(Window::make(facts, 1001, [] { return true; }));
  EXPECT_FALSE(Window::make(facts, 0, [] { return true; }));
  auto noToken = facts;
  noToken.token.clear();
  EXPECT_FALSE(Window::make(noToken, 1001, [] { return true; }));
  auto noID = facts;
  noID.windowID.reset();
  EXPECT_FALSE(Window::make(noID, 1001, [] { return true; }));
  auto zeroID = facts;
  zeroID.windowID = 0;
  EXPECT_FALSE(Window::make(zeroID, 1001, [] { return true; }));

  auto w = Window::make(facts, 1001, [] { return true; });
  EXPECT_EQ(w->role(), std::optional<std::string>("AXWindow"));
  // The first call fetches the gate and the second runs it. The caller's own condition returns
  // true, so the refusal comes from the active backend. The same window passes once the backend is
  // switched, which shows that the gate looks at the backend when it is run.
  EXPECT_FALSE(w->systemEventsShouldExecute()()) << "gated: the backend is Accessibility";
  ScopedWindowControlBackend systemEvents(WindowControlBackend::systemEvents);
  EXPECT_TRUE(w->systemEventsShouldExecute()());
}

// ---- Reads ------------------------------------------------------------------------------------------------

class WindowReadsTest : public WindowsTest {};

TEST_F(WindowReadsTest, SystemEventsFramesComeFromTheWindowList) {
  pid_t pid = launch("com.example.notes", {spec("Note", {100, 100, 400, 300})});
  EXPECT_EQ(Window::make(pid, firstWindow(pid))->frame(), (Rect{100, 100, 400, 300}));
  // A pid without a number stands for the application: it has a role but no frame. With neither of
  // them, the frame comes from the bridge's frontmost window and the role is unknown.
  auto app = Window::make(pid, std::nullopt);
  EXPECT_EQ(app->role(), std::optional<std::string>("AXApplication"));
  EXPECT_EQ(app->frame(), Rect{});
  auto ops = SystemEventsWindowOperations::unavailable();
  ops.frontmostWindowFrame = [] { return std::optional<Rect>(Rect{1, 2, 3, 4}); };
  ScopedSystemEventsWindowOperations installedOps(ops);
  EXPECT_EQ(Window::make(std::nullopt, std::nullopt)->frame(), (Rect{1, 2, 3, 4}));
  EXPECT_EQ(Window::make(std::nullopt, std::nullopt)->role(), std::nullopt);
}

TEST_F(WindowReadsTest, UnusableFramesReadAsZero) {
  pid_t pid = launch("com.example.notes", {spec("Note", {100, 100, 400, 300})});
  auto w = window(firstWindow(pid));
  // Position and size are both spoiled, one by NaN and one by a width far out of range. The frame
  // becomes zero as a whole; the usable height of 50 isn't kept.
  recorder.readRewrite = [](const AXElement&, std::string_view name, AXValue& value) {
    if (name == "AXPosition") value = AXValue(Point{std::numeric_limits<double>::quiet_NaN(), 0});
    if (name == "AXSize") value = AXValue(Size{1e300, 50});
  };
  EXPECT_EQ(w->frame(), Rect{});
}

TEST_F(WindowReadsTest, FullScreenOfBothBackings) {
  pid_t pid = launch("com.example.notes", {spec("Note", {100, 100, 400, 300})});
  const uint32_t number = firstWindow(pid);
  sim::WindowRules rules;
  // Without a delay the switch to full screen takes effect at once, so the reads below need no run
  // of the loop.
  rules.fullScreenDelay = platform::Duration(0);
  desktop.setWindowRules(number, rules);
  auto ax = window(number);
  auto se = Window::make(pid, number);
  EXPECT_FALSE(ax->isFullscreen());
  EXPECT_FALSE(se->isFullscreen());
  ASSERT_TRUE(desktop.setFullScreen(number, true));
  EXPECT_TRUE(ax->isFullscreen());
  EXPECT_TRUE(se->isFullscreen()) << "normal level, covering the display";
  // Leaves real full screen first, so that the next two results rest on the frame alone.
  desktop.setFullScreen(number, false);
  // The origin is off by 0.5 in each direction and passes. The width of 1438 below is 2 points
  // short and does not.
  desktop.setWindowFrame(number, {0.5, 0.5, 1440, 900});
  EXPECT_TRUE(se->isFullscreen()) << "within one point of the display";
  desktop.setWindowFrame(number, {0, 0, 1438, 900});
  EXPECT_FALSE(se->isFullscreen());
  EXPECT_FALSE(Window::make(pid, std::nullopt)->isFullscreen());
}

TEST_F(WindowReadsTest, MinimumSizeWriteCapabilitiesAndMainWindow) {
  sim::WindowSpec s = spec("Note", {100, 100, 400, 300});
  sim::WindowRules rules;
  rules.minimumSize = Size{200, 150};
  rules.positionSettable = false;
  s.rules = rules;
  pid_t pid = launch("com.example.notes", {s, spec("Other", {600, 100, 300, 300})});
  // Front to back again: Other was opened last and comes first.
  auto windows = desktop.windowsOf(pid);
  auto note = window(windows[1]->number), other = window(windows[0]->number);
  EXPECT_EQ(note->minimumSize(), (std::optional<Size>(Size{200, 150}))) << "AXMinSize absent: AXMinimumSize";
  EXPECT_EQ(note->writeCapabilities(),
            (std::optional<Window::WriteCapabilities>(Window::WriteCapabilities{true, false, false, true})));
  // The System Events backing answers with no value here and for the main-window question, so
  // callers can tell unknown from false.
  EXPECT_EQ(Window::make(pid, windows[0]->number)->writeCapabilities(), std::nullopt);
  EXPECT_EQ(other->isMainWindow(), std::optional<bool>(true)) << "the last opened window is main";
  EXPECT_EQ(note->isMainWindow(), std::optional<bool>(false));
  EXPECT_EQ(Window::make(pid, windows[0]->number)->isMainWindow(), std::nullopt);
}

TEST_F(WindowReadsTest, TitleRowControlsFindTheFirstButtonAndTheToolbar) {
  pid_t pid = launch("com.example.notes", {spec("Note", {100, 100, 400, 300})});
  const uint32_t number = firstWindow(pid);
  sim::UIElement toolbar;
  toolbar.role = "AXToolbar";
  // Begins 28 points below the top edge of the window and spans its full width.
  toolbar.frame = Rect{100, 128, 400, 40};
  desktop.addWindowElement(number, toolbar);
  auto frames = window(number)->titleRowControlFrames();
  EXPECT_EQ(frames.trafficLightButton,
            std::optional<Rect>(sim::SimAccessibility::buttonFrame(*desktop.window(number), sim::kCloseButton)));
  EXPECT_EQ(frames.toolbar, std::optional<Rect>(toolbar.frame));
  // The System Events backing reports neither control, although the window has both.
  EXPECT_EQ(Window::make(pid, number)->titleRowControlFrames(), Window::TitleRowControlFrames{});
}

TEST_F(WindowReadsTest, ExternalMeansAnotherProcessAndNotAnOwnWindow) {
  pid_t pid = launch("com.example.notes", {spec("Note", {100, 100, 400, 300})});
  EXPECT_TRUE(window(firstWindow(pid))->isExternal());
  EXPECT_FALSE(Window::make(sim::Desktop::kOwnPid, 5)->isExternal());
  ScopedSystemEventsWindowOperations noBridge(SystemEventsWindowOperations::unavailable());
  // A window without a pid takes its process from the bridge. With the bridge unavailable there is
  // no process to compare, and the answer is false.
  EXPECT_FALSE(Window::make(std::nullopt, 5)->isExternal()) << "no pid and no bridge target";
}

TEST_F(WindowReadsTest, MessagingTimeOutsAreChargedToTheVirtualClock) {
  pid_t pid = launch("com.example.slow", {spec("Slow", {100, 100, 400, 300})},
                     sim::AppFaults{.latency = platform::seconds(3)});
  auto w = window(firstWindow(pid));
  // Taken after the window is made, so that time spent on wrapping it isn't counted. The latency
  // of 3 s exceeds the 1 s limit, and the frame needs one read for position and one for size.
  const auto before = loop.uptime();
  EXPECT_EQ(w->frame(), Rect{});
  EXPECT_EQ(loop.uptime() - before, platform::seconds(2)) << "two reads, each cut off after 1 s";

  // The title-row reads use the pointer time-out.
  const auto start = loop.uptime();
  EXPECT_EQ(w->titleRowControlFrames(), Window::TitleRowControlFrames{});
  // The total equals a single short time-out, so the first read that times out ends the search and
  // the remaining controls aren't tried.
  EXPECT_NEAR(platform::toSeconds(loop.uptime() - start), 0.1, 1e-6);
  // The limit belongs to the element. Left at 0.1 s, it would cut off later ordinary reads too
  // early.
  EXPECT_FLOAT_EQ(sim.accessibility().messagingTimeout(element(firstWindow(pid))), 1.0f) << "restored afterwards";
}

}  // namespace
}  // namespace quillmere::testing
