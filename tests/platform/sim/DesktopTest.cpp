/*
 * These tests drive the simulated desktop through its public calls and read back its displays,
 * Dock, applications, windows and notifications. The desktop and its event loop come from
 * BareDesktop, and Google Test builds a new fixture for each test, so no state passes between
 * them. Tests that open windows add a display first, then launch an application, then open windows
 * under its process id. Time moves when a test advances the loop, so launch delays and full-screen
 * transitions can be checked just before and just after they end.
 */
#include "platform/sim/Desktop.h"
#include "tests/platform/sim/DesktopTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmere::sim {
namespace {

using platform::seconds;

class DesktopTest : public testing::Test, public BareDesktop {
 protected:
  // Window numbers in the order the desktop gives them, frontmost first, so a test can compare the
  // whole stacking order at once.
  std::vector<uint32_t> order() const {
    std::vector<uint32_t> numbers;
    for (const AppWindow* w : desktop.windows()) numbers.push_back(w->number);
    return numbers;
  }

};

TEST_F(DesktopTest, VisibleFrameLeavesOutTheMenuBarAndTheDockOnItsSide) {
  uint32_t main = desktop.addDisplay({1920, 1080}, std::nullopt, 2.0, true);
  // No origin is given, so the desktop places this display to the right of the first, at x = 1920.
  uint32_t side = desktop.addDisplay({1440, 900});
  struct Case {
    DockSide dockSide;
    bool autoHide;
    Rect expected;
  };
  // The menu bar takes 24 from the top and the Dock 64 from its own side. At the bottom that
  // leaves 1080 - 24 - 64 = 992 in height; on the left the area starts at x = 64 and is 1856 wide;
  // an auto-hidden Dock takes nothing.
  const Case cases[] = {
      {DockSide::bottom, false, {0, 24, 1920, 1080 - 24 - 64}},
      {DockSide::left, false, {64, 24, 1920 - 64, 1080 - 24}},
      {DockSide::right, false, {0, 24, 1920 - 64, 1080 - 24}},
      {DockSide::bottom, true, {0, 24, 1920, 1080 - 24}},
  };
  for (const auto& c : cases) {
    desktop.setDock({c.dockSide, 64, c.autoHide, 0});
    EXPECT_EQ(desktop.visibleFrame(*desktop.display(main)), c.expected) << static_cast<int>(c.dockSide);
    // The other display has only its menu bar.
    EXPECT_EQ(desktop.visibleFrame(*desktop.display(side)), (Rect{1920, 24, 1440, 900 - 24}));
  }
}

TEST_F(DesktopTest, PointerStartsAtTheCentreOfTheMainDisplay) {
  desktop.addDisplay({1920, 1080});
  EXPECT_EQ(desktop.pointer(), (Point{960, 540}));
}

TEST_F(DesktopTest, DisplayChangesReachListenersWithTheirFlags) {
  std::vector<DesktopChange> seen;
  // Changes that carry no display are dropped, so the positions checked below depend on display
  // events alone.
  auto subscription = desktop.subscribe([&](const DesktopChange& c) {
    if (c.display) seen.push_back(c);
  });
  uint32_t first = desktop.addDisplay({1000, 800});
  uint32_t second = desktop.addDisplay({800, 600}, std::nullopt, 1.0, true);
  desktop.removeDisplay(second);
  // Two calls produce two notices each. Adding the second display as main also tells of the first
  // losing that role, and removing it also tells of the first getting it back; with the first
  // addition that makes five.
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0].event, DesktopEvent::displayAdded);
  EXPECT_EQ(seen[0].flags, kDisplayAddFlag);
  EXPECT_EQ(seen[1].flags, kDisplayAddFlag | kDisplaySetMainFlag);
  EXPECT_EQ(seen[2].display, first);  // no longer main
  EXPECT_EQ(seen[3].event, DesktopEvent::displayRemoved);
  EXPECT_EQ(seen[4].display, first);  // main again
  EXPECT_TRUE(desktop.display(first)->main);
}

TEST_F(DesktopTest, RemovingADisplayBringsItsWindowsToTheMainDisplay) {
  desktop.addDisplay({1000, 800});
  uint32_t second = desktop.addDisplay({800, 600});
  pid_t pid = launch("com.example.a");
  // The second display starts at x = 1000, so this window lies wholly on it, 100 from its left
  // edge.
  uint32_t w = open(pid, "Away", {1100, 100, 300, 200});
  desktop.removeDisplay(second);
  // The window keeps its size but not its offset: it goes to the main display's left edge, just
  // below the 24-high menu bar.
  EXPECT_EQ(desktop.window(w)->frame, (Rect{0, 24, 300, 200}));
}

TEST_F(DesktopTest, LaunchDelayQueuesWindowsUntilTheLaunchFinishes) {
  desktop.addDisplay({1000, 800});
  AppSpec spec;
  spec.bundleIdentifier = "com.example.slow";
  spec.launchDelay = seconds(2);
  spec.windows.push_back(WindowSpec{.title = "First", .frame = {10, 30, 300, 200}});
  pid_t pid = desktop.launchApplication(spec);
  // A window opened during the launch gets its number at once, but the desktop does not list it or
  // find it by that number until the launch finishes.
  uint32_t later = open(pid, "Second", {20, 40, 300, 200});
  ASSERT_NE(later, 0u);
  // The pointer is kept while time advances and read again afterwards, so the test relies on the
  // application's record staying where it is.
  const Application* app = desktop.application(pid);
  EXPECT_FALSE(app->finishedLaunching);
  EXPECT_TRUE(desktop.windowsOf(pid).empty());
  EXPECT_EQ(desktop.window(later), nullptr);

  // One millisecond short of the two-second delay nothing may have appeared; the next step
  // completes it.
  loop.advance(seconds(1.999));
  EXPECT_TRUE(desktop.windowsOf(pid).empty());
  loop.advance(seconds(0.001));
  EXPECT_TRUE(app->finishedLaunching);
  auto windows = desktop.windowsOf(pid);
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0]->number, later);  // opened last, so in front
  EXPECT_EQ(windows[1]->title, "First");
  EXPECT_EQ(desktop.frontmostPid(), pid);
  // Finishing the launch also brings the application to the front and gives the key role to its
  // frontmost window.
  EXPECT_EQ(desktop.keyWindow(), later);
}

TEST_F(DesktopTest, QuitClosesWindowsAndHandsTheFrontToTheNextApplication) {
  desktop.addDisplay({1000, 800});
  pid_t a = launch("com.example.a");
  uint32_t wa = open(a, "A", {0, 30, 100, 100});
  pid_t b = launch("com.example.b");
  uint32_t wb = open(b, "B", {0, 30, 100, 100});
  EXPECT_EQ(desktop.frontmostPid(), b);
  std::vector<DesktopEvent> events;
  // Subscribing after both launches keeps their events out, so what is recorded comes from the
  // quit.
  auto subscription = desktop.subscribe([&](const DesktopChange& c) { events.push_back(c.event); });
  ASSERT_TRUE(desktop.quitApplication(b));
  EXPECT_EQ(desktop.window(wb), nullptr);
  // The record outlives the application: it is still found by process id, marked as terminated,
  // while the search for running applications no longer returns it.
  EXPECT_TRUE(desktop.application(b)->terminated);
  EXPECT_EQ(desktop.runningApplication("com.example.b"), nullptr);
  EXPECT_EQ(desktop.frontmostPid(), a);
  EXPECT_EQ(desktop.keyWindow(), wa);
  EXPECT_NE(std::find(events.begin(), events.end(), DesktopEvent::windowDestroyed), events.end());
  EXPECT_NE(std::find(events.begin(), events.end(), DesktopEvent::applicationTerminated), events.end());
  // Quitting a second time is refused, and so is quitting the Dock's own process.
  EXPECT_FALSE(desktop.quitApplication(b));
  EXPECT_FALSE(desktop.quitApplication(desktop.dockPid()));
}

TEST_F(DesktopTest, FocusAndMinimiseMoveTheFrontAndTheMainWindow) {
  desktop.addDisplay({1000, 800});
  pid_t a = launch("com.example.a");
  uint32_t w1 = open(a, "One", {0, 30, 100, 100});
  uint32_t w2 = open(a, "Two", {0, 30, 100, 100});
  pid_t b = launch("com.example.b");
  uint32_t w3 = open(b, "Three", {0, 30, 100, 100});
  EXPECT_EQ(order(), (std::vector<uint32_t>{w3, w2, w1}));
  ASSERT_TRUE(desktop.focusWindow(w1));
  // Focusing raises this one window. The application's other window stays behind the window of the
  // second application.
  EXPECT_EQ(order(), (std::vector<uint32_t>{w1, w3, w2}));
  EXPECT_EQ(desktop.frontmostPid(), a);
  EXPECT_EQ(desktop.application(a)->mainWindow, w1);
  ASSERT_TRUE(desktop.minimizeWindow(w1));
  // The role passes to the next window of the same application, although the other application's
  // window is nearer the front.
  EXPECT_EQ(desktop.application(a)->mainWindow, w2);
  EXPECT_EQ(desktop.keyWindow(), w2);
  EXPECT_FALSE(desktop.isOnScreen(*desktop.window(w1)));
}

TEST_F(DesktopTest, FullScreenTakesItsDelayAndRestoresTheFrame) {
  desktop.addDisplay({1000, 800});
  pid_t a = launch("com.example.a");
  uint32_t w = open(a, "W", {50, 60, 300, 200});
  ASSERT_TRUE(desktop.setFullScreen(w, true));
  EXPECT_FALSE(desktop.window(w)->fullScreen);  // the old state until the transition ends
  // Together with the next step this makes 0.70 seconds, the length of the transition; at 0.69 the
  // state and the frame are still the old ones.
  loop.advance(seconds(0.69));
  EXPECT_FALSE(desktop.window(w)->fullScreen);
  EXPECT_EQ(desktop.window(w)->frame, (Rect{50, 60, 300, 200}));
  loop.advance(seconds(0.01));
  EXPECT_TRUE(desktop.window(w)->fullScreen);
  // Full screen covers the whole display, including the 24 that the menu bar takes from the
  // visible frame.
  EXPECT_EQ(desktop.window(w)->frame, (Rect{0, 0, 1000, 800}));
  // A full-screen window cannot be minimised, and the call reports that by returning false.
  EXPECT_FALSE(desktop.minimizeWindow(w));
  ASSERT_TRUE(desktop.setFullScreen(w, false));
  loop.advance(seconds(0.7));
  EXPECT_FALSE(desktop.window(w)->fullScreen);
  // The frame from before full screen is kept through both transitions and put back exactly.
  EXPECT_EQ(desktop.window(w)->frame, (Rect{50, 60, 300, 200}));
}

TEST_F(DesktopTest, ClosingDuringAFullScreenTransitionLeavesNoTimerBehind) {
  desktop.addDisplay({1000, 800});
  pid_t a = launch("com.example.a");
  uint32_t w = open(a, "W", {50, 60, 300, 200});
  desktop.setFullScreen(w, true);
  desktop.closeWindow(w);
  // One second is longer than the 0.7-second transition, so a timer left over from it would run
  // here, after its window is gone.
  loop.advance(seconds(1));
  EXPECT_EQ(desktop.window(w), nullptr);
  EXPECT_TRUE(loop.idle());
}

TEST_F(DesktopTest, ApplicationRulesClampRequestedFrames) {
  // This window is never opened on the desktop; constrainedFrame works from the rules and the
  // requested frame passed to it.
  AppWindow w;
  w.frame = {100, 100, 500, 400};
  struct Case {
    const char* name;
    WindowRules rules;
    Rect requested;
    Rect expected;
  };
  WindowRules minimum;
  minimum.minimumSize = {400, 300};
  WindowRules steps;
  steps.minimumSize = {100, 50};
  steps.sizeStep = {7, 16};
  WindowRules boxed;
  boxed.maxFrame = Rect{0, 24, 1000, 700};
  WindowRules capped;
  capped.maximumSize = Size{600, 500};
  // Steps count from the minimum size: a width of 150 is 50 over 100, seven steps of 7 fit, giving
  // 149; a height of 100 is 50 over 50, three steps of 16 fit, giving 98. In a maximum frame the
  // size is cut before the place: 1200 becomes 1000, which leaves x = 0 as the one position that
  // fits. A 400 by 300 window at 800, 600 is moved back to 600, 424, where its edges meet 1000 and
  // 724.
  const Case cases[] = {
      {"free", {}, {10, 20, 30, 40}, {10, 20, 30, 40}},
      {"minimum size", minimum, {0, 0, 200, 200}, {0, 0, 400, 300}},
      {"size steps snap down from the minimum", steps, {0, 0, 150, 100}, {0, 0, 149, 98}},
      {"exact step", steps, {0, 0, 107, 66}, {0, 0, 107, 66}},
      {"max frame clamps size and place", boxed, {900, -50, 1200, 300}, {0, 24, 1000, 300}},
      {"max frame keeps it inside", boxed, {800, 600, 400, 300}, {600, 424, 400, 300}},
      {"maximum size", capped, {0, 0, 900, 900}, {0, 0, 600, 500}},
  };
  for (const auto& c : cases) {
    // The rules are replaced as a whole, so no limit from one case carries over into the next.
    w.rules = c.rules;
    EXPECT_EQ(desktop.constrainedFrame(w, c.requested), c.expected) << c.name;
  }
}

TEST_F(DesktopTest, UserMovesIgnoreTheRulesButApplicationWritesDoNot) {
  desktop.addDisplay({1000, 800});
  AppSpec spec;
  spec.bundleIdentifier = "com.example.a";
  // The rule is set on the application and applies to the window opened under it afterwards.
  spec.defaultRules.minimumSize = {400, 300};
  pid_t a = desktop.launchApplication(spec);
  uint32_t w = open(a, "W", {0, 30, 500, 400});
  // This call stands for the user dragging an edge, so the size is taken as given;
  // requestWindowSize asks for the same size as an application would and is held to the minimum.
  desktop.resizeWindow(w, {100, 100});
  EXPECT_EQ(desktop.window(w)->frame.size, (Size{100, 100}));
  desktop.requestWindowSize(w, {100, 100});
  EXPECT_EQ(desktop.window(w)->frame.size, (Size{400, 300}));
}

TEST_F(DesktopTest, WindowServerListIsLayeredFrontToBack) {
  uint32_t display = desktop.addDisplay({1000, 800});
  pid_t a = launch("com.example.a");
  uint32_t w1 = open(a, "One", {0, 30, 100, 100});
  uint32_t w2 = open(a, "Two", {0, 30, 100, 100});
  OwnWindow panel;
  panel.frame = {10, 10, 50, 50};
  panel.level = 3;
  panel.title = "Panel";
  uint32_t own = desktop.addOwnWindow(panel);
  auto list = desktop.windowServerList();
  std::vector<std::string> owners;
  for (const auto& s : list) owners.push_back(s.ownerName + ":" + s.title);
  // Layers decide first, and within one layer the window opened last comes first, so Two is ahead
  // of One. The desktop picture closes the list. The application "com.example.a" is listed under
  // the name "A".
  EXPECT_EQ(owners, (std::vector<std::string>{"Window Server:Menubar", "Dock:Dock", "Quillmere:Panel", "A:Two",
                                              "A:One", "Dock:Desktop Picture"}));
  EXPECT_EQ(list[2].number, own);
  EXPECT_EQ(list[3].number, w2);
  EXPECT_EQ(list[4].number, w1);
  EXPECT_TRUE(list.back().desktopElement);
  EXPECT_EQ(list.back().bounds, desktop.display(display)->frame);
  // Window numbers are never reused.
  desktop.closeWindow(w2);
  // The panel has the highest number given out so far. A larger one shows that numbering carries
  // on instead of handing back the number of the window just closed.
  EXPECT_GT(open(a, "Three", {0, 30, 100, 100}), own);
}

TEST_F(DesktopTest, WindowAtLooksThroughClickThroughOwnWindows) {
  desktop.addDisplay({1000, 800});
  pid_t a = launch("com.example.a");
  uint32_t w = open(a, "W", {0, 30, 500, 500});
  OwnWindow overlay;
  // The overlay has the same frame as the window and lies in front of it, so the hit below can
  // reach the window only by passing through the overlay.
  overlay.frame = {0, 30, 500, 500};
  overlay.level = 25;
  overlay.ignoresMouse = true;
  desktop.addOwnWindow(overlay);
  auto hit = desktop.windowAt({100, 100});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->number, w);
  desktop.minimizeWindow(w);
  hit = desktop.windowAt({100, 100});
  ASSERT_TRUE(hit);
  // With the window minimised and the overlay passed over, the desktop picture is what remains, so
  // the point still hits something.
  EXPECT_TRUE(hit->desktopElement);
}

TEST_F(DesktopTest, DockItemsArePinnedThenRunningAndSitInTheStrip) {
  desktop.addDisplay({1000, 800});
  desktop.setDockPinned({"com.example.pinned"});
  launch("com.example.a");
  auto items = desktop.dockItems();
  // The pinned application has an item without running, and the launched one gets an item after it
  // without being pinned.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].bundleIdentifier, "com.example.pinned");
  EXPECT_FALSE(items[0].running);
  EXPECT_EQ(items[1].title, "A");
  EXPECT_EQ(items[1].url, "file:///Applications/A.app/");
  auto strip = desktop.dockStripFrame();
  ASSERT_TRUE(strip);
  EXPECT_EQ(strip->maxY(), 800);
  for (const auto& item : items) EXPECT_TRUE(strip->contains(item.frame)) << item.title;
  // An auto-hidden Dock shows only under the pointer.
  desktop.setDock({DockSide::bottom, 64, true, 0});
  // The pointer still rests at the centre of the display, away from the strip, so a hidden Dock
  // reports no frame.
  EXPECT_FALSE(desktop.dockStripFrame());
  // The item frames were read while the Dock was showing, so they give a point on the strip even
  // though it is hidden now.
  desktop.movePointer(items[0].frame.center());
  EXPECT_TRUE(desktop.dockStripFrame());
}

TEST_F(DesktopTest, ASubscriptionMayEndItselfWhileBeingTold) {
  int calls = 0;
  // Declared before it is assigned so that the callback can refer to it and end it from inside.
  DesktopSubscription subscription;
  subscription = desktop.subscribe([&](const DesktopChange&) {
    ++calls;
    subscription.reset();
  });
  desktop.movePointer({1, 1});
  desktop.movePointer({2, 2});
  // The first move reaches the callback, which ends its own subscription while the desktop is
  // still notifying; the second move must not reach it.
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace quillmere::sim
