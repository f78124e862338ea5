// The desktop's window-server list is built once per change and shared: these tests check that every kind
// of change shows in the next list, that nothing else rebuilds it, and that the list-free hit test and
// own-window order agree with the list.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/sim/Desktop.h"
#include "tests/platform/sim/DesktopTestSupport.h"

namespace quillmere::sim {
namespace {

using platform::seconds;

// Two list entries count as equal here when all of these fields agree. The bounds go in as four
// separate numbers, so a change of place or size in any one of them makes the keys differ.
auto key(const ServerWindow& s) {
  return std::make_tuple(s.number, s.pid, s.ownerName, s.title, s.bounds.x(), s.bounds.y(), s.bounds.width(),
                         s.bounds.height(), s.layer, s.alpha, s.onScreen, s.desktopElement);
}

// The result points into the list passed in, so that list must outlive it. Null means the number
// is not listed, which is how the close, quit and removal cases recognise a window that is gone; a
// hidden or minimised window is still found, with onScreen false.
const ServerWindow* find(const std::vector<ServerWindow>& list, uint32_t number) {
  for (const auto& s : list)
    if (s.number == number) return &s;
  return nullptr;
}

// Titles need not be unique: with two displays there are two "Menubar" entries, and the first one
// from the front is returned.
const ServerWindow* findTitled(const std::vector<ServerWindow>& list, const std::string& title) {
  for (const auto& s : list)
    if (s.title == title) return &s;
  return nullptr;
}

// Two applications with a window each, and a panel of the program's own in front.
struct Scene : BareDesktop {
  // The opening order matters: Back is opened before Front, so Front starts ahead of it and the
  // "raise" case has something to turn round. The two frames overlap, and the panel's level of 3
  // puts it ahead of both.
  Scene() {
    display = desktop.addDisplay({1600, 1000});
    app = launch("com.example.a");
    other = launch("com.example.b");
    back = open(app, "Back", {100, 100, 400, 300});
    front = open(other, "Front", {200, 150, 400, 300});
    OwnWindow panel;
    panel.title = "Panel";
    panel.frame = {50, 50, 200, 200};
    panel.level = 3;
    own = desktop.addOwnWindow(panel);
  }
  std::vector<uint32_t> numbers(const std::vector<ServerWindow>& list) const {
    std::vector<uint32_t> out;
    for (const auto& s : list) out.push_back(s.number);
    return out;
  }

  uint32_t display{0};
  pid_t app{0}, other{0};
  uint32_t back{0}, front{0}, own{0};
};

// The fixture is itself a Scene, so tests use its windows directly, while the table test below
// builds separate Scene objects of its own.
class DesktopCacheTest : public testing::Test, public Scene {};

TEST_F(DesktopCacheTest, TheSameListIsHandedOutUntilSomethingChanges) {
  auto first = desktop.windowServerSnapshot();
  // The handles are compared, not the contents: an equal but newly built list would fail here.
  EXPECT_EQ(desktop.windowServerSnapshot(), first);
  // Reads, and changes the list does not show, leave it alone.
  desktop.windows();
  desktop.dockItems();
  desktop.windowAt({300, 300});
  // The Dock does not hide itself in this scene, so where the pointer is makes no difference to
  // the list. With autoHide set it would, as a later test shows.
  desktop.movePointer({10, 500});
  desktop.setModifierFlags(1u << 20);
  EXPECT_EQ(desktop.windowServerSnapshot(), first);

  // The bounds are copied out before the move, so the later comparison would notice if the first
  // list had been edited in place.
  const Rect before = find(*first, back)->bounds;
  desktop.moveWindow(back, {500, 400});
  auto second = desktop.windowServerSnapshot();
  ASSERT_NE(second, first);
  EXPECT_EQ(find(*second, back)->bounds, (Rect{500, 400, 400, 300}));
  // A snapshot taken earlier keeps the state it was taken in.
  EXPECT_EQ(find(*first, back)->bounds, before);
  // The copying accessor answers the same list.
  auto copy = desktop.windowServerList();
  // The sizes must match before the loop, which indexes both lists by the same position.
  ASSERT_EQ(copy.size(), second->size());
  for (size_t i = 0; i < copy.size(); ++i) EXPECT_EQ(key(copy[i]), key((*second)[i])) << i;
}

TEST_F(DesktopCacheTest, EveryChangeShowsInTheNextList) {
  using List = std::vector<ServerWindow>;
  // A case makes its change in one function and recognises the result in the other. The second
  // must answer false for the untouched scene and true afterwards.
  struct Case {
    const char* name;
    std::function<void(Scene&)> change;
    std::function<bool(Scene&, const List&)> shows;
  };
  // Hiding and minimising keep the entry and clear onScreen, while closing and quitting remove it.
  // "raise" compares two pointers into the same vector, where the lower address is nearer the
  // front. Two pinned applications must make the Dock wider than 16 + 96 + 4 + 64 = 180; turning
  // one of the two running applications into an accessory must leave it exactly 64 wide.
  const std::vector<Case> cases = {
      {"move", [](Scene& t) { t.desktop.moveWindow(t.back, {7, 70}); },
       [](Scene& t, const List& l) { return find(l, t.back)->bounds.origin == Point{7, 70}; }},
      {"resize", [](Scene& t) { t.desktop.resizeWindow(t.back, {123, 45}); },
       [](Scene& t, const List& l) { return find(l, t.back)->bounds.size == Size{123, 45}; }},
      {"accessibility size", [](Scene& t) { t.desktop.requestWindowSize(t.back, {300, 200}); },
       [](Scene& t, const List& l) { return find(l, t.back)->bounds.size == Size{300, 200}; }},
      {"title", [](Scene& t) { t.desktop.setWindowTitle(t.back, "Renamed"); },
       [](Scene& t, const List& l) { return find(l, t.back)->title == "Renamed"; }},
      {"minimise", [](Scene& t) { t.desktop.minimizeWindow(t.back); },
       [](Scene& t, const List& l) { return !find(l, t.back)->onScreen; }},
      {"hide", [](Scene& t) { t.desktop.setApplicationHidden(t.other, true); },
       [](Scene& t, const List& l) { return !find(l, t.front)->onScreen; }},
      {"raise", [](Scene& t) { t.desktop.raiseWindow(t.back); },
       [](Scene& t, const List& l) { return find(l, t.back) < find(l, t.front); }},
      {"close", [](Scene& t) { t.desktop.closeWindow(t.front); },
       [](Scene& t, const List& l) { return find(l, t.front) == nullptr; }},
      {"quit", [](Scene& t) { t.desktop.quitApplication(t.app); },
       [](Scene& t, const List& l) { return find(l, t.back) == nullptr; }},
      {"open", [](Scene& t) { t.open(t.app, "New", {0, 30, 10, 10}); },
       [](Scene&, const List& l) { return findTitled(l, "New") != nullptr; }},
      {"own window added",
       [](Scene& t) {
         // The number returned by addOwnWindow is dropped, so the check looks the window up by its
         // title.
         OwnWindow w;
         w.title = "Added";
         t.desktop.addOwnWindow(w);
       },
       [](Scene&, const List& l) { return findTitled(l, "Added") != nullptr; }},
      {"own window updated",
       [](Scene& t) {
         // The window is copied, changed and handed back, so the change reaches the desktop
         // through updateOwnWindow. The entry stays listed with onScreen false.
         OwnWindow w = *t.desktop.ownWindow(t.own);
         w.visible = false;
         t.desktop.updateOwnWindow(w);
       },
       [](Scene& t, const List& l) { return !find(l, t.own)->onScreen; }},
      {"own window removed", [](Scene& t) { t.desktop.removeOwnWindow(t.own); },
       [](Scene& t, const List& l) { return find(l, t.own) == nullptr; }},
      {"display added", [](Scene& t) { t.desktop.addDisplay({800, 600}); },
       [](Scene&, const List& l) {
         // Each match adds one. The scene's single display gives one menu bar, so the case is
         // false before the change and true at two.
         int bars = 0;
         for (const auto& s : l) bars += s.title == "Menubar";
         return bars == 2;
       }},
      {"Dock moved", [](Scene& t) { t.desktop.setDock(DockConfig{DockSide::left}); },
       [](Scene&, const List& l) { return findTitled(l, "Dock")->bounds.x() == 0; }},
      {"Dock pinned", [](Scene& t) { t.desktop.setDockPinned({"com.example.x", "com.example.y"}); },
       [](Scene&, const List& l) { return findTitled(l, "Dock")->bounds.width() > 2 * 8 + 2 * 48 + 4 + 64; }},
      {"activation policy", [](Scene& t) { t.desktop.setActivationPolicy(t.other, ActivationPolicy::accessory); },
       [](Scene&, const List& l) { return findTitled(l, "Dock")->bounds.width() == 64; }},
      {"launch finishing later",
       [](Scene& t) {
         // The window appears from a timer, not from a call made by the test. Reading the list
         // during the one-second launch stores a list without it, and the timer must make that
         // list out of date.
         AppSpec spec;
         spec.bundleIdentifier = "com.example.late";
         spec.launchDelay = seconds(1);
         spec.windows.push_back(WindowSpec{"Late", Rect{0, 30, 50, 50}});
         t.desktop.launchApplication(spec);
         t.desktop.windowServerSnapshot();  // read while the launch is still running
         t.loop.advance(seconds(2));
       },
       [](Scene&, const List& l) { return findTitled(l, "Late") != nullptr; }},
      {"full screen after its transition",
       [](Scene& t) {
         // The frame changes when the transition ends, after 0.7 seconds, not in this call. The
         // read in between stores a list with the old frame, and advancing one second passes the
         // end.
         t.desktop.setFullScreen(t.back, true);
         t.desktop.windowServerSnapshot();
         t.loop.advance(seconds(1));
       },
       [](Scene& t, const List& l) { return find(l, t.back)->bounds == t.desktop.display(t.display)->frame; }},
  };
  for (const auto& c : cases) {
    // A new scene for each case keeps one change from showing in the next case's starting list.
    Scene t;
    auto before = t.desktop.windowServerSnapshot();
    // If the condition already held, passing after the change would prove nothing. Taking this
    // list first also gives the desktop one that the change must replace.
    ASSERT_FALSE(c.shows(t, *before)) << c.name;
    c.change(t);
    auto after = t.desktop.windowServerSnapshot();
    EXPECT_TRUE(c.shows(t, *after)) << c.name;
  }
}

TEST_F(DesktopCacheTest, AnAutoHiddenDockShowsInTheListWhenThePointerComesOverIt) {
  DockConfig dock;
  dock.autoHide = true;
  desktop.setDock(dock);
  // The entry is returned by value, so it does not depend on the snapshot it was read from. A
  // hidden Dock is still listed, with onScreen false, so the lookup finds it in both states.
  auto strip = [&] { return *findTitled(*desktop.windowServerSnapshot(), "Dock"); };
  EXPECT_FALSE(strip().onScreen);
  // The display is 1000 high, so this point lies ten above its bottom edge, on the strip; the next
  // one, at half height, is off it.
  desktop.movePointer({800, 990});
  EXPECT_TRUE(strip().onScreen);
  desktop.movePointer({800, 500});
  EXPECT_FALSE(strip().onScreen);
}

TEST_F(DesktopCacheTest, ListenersReadTheListAsItIsAfterTheChange) {
  std::vector<Rect> seen;
  // The listener asks for the list from inside the notification. If the stored list were dropped
  // only after listeners had been told, it would read the bounds from before the move.
  auto subscription = desktop.subscribe([&](const DesktopChange& change) {
    if (change.event == DesktopEvent::windowMoved) seen.push_back(find(*desktop.windowServerSnapshot(), back)->bounds);
  });
  // This read makes sure a stored list exists before the first move. Before the second move, the
  // listener's own read has done the same.
  desktop.windowServerSnapshot();
  desktop.moveWindow(back, {1, 31});
  desktop.moveWindow(back, {2, 32});
  EXPECT_EQ(seen, (std::vector<Rect>{{1, 31, 400, 300}, {2, 32, 400, 300}}));
}

// The old definition of the hit test: the first entry of the list that is on screen, not transparent,
// contains the point and is not one of the program's click-through windows.
std::optional<ServerWindow> hitByList(const Desktop& desktop, Point p) {
  for (const auto& s : *desktop.windowServerSnapshot()) {
    if (!s.onScreen || !(s.alpha > 0) || !s.bounds.contains(p)) continue;
    // Whether a window lets clicks through is read from the OwnWindow, so it is looked up for the
    // program's own entries alone. The entry is skipped and the search goes on behind it.
    if (s.pid == Desktop::kOwnPid)
      if (const OwnWindow* o = desktop.ownWindow(s.number); o && o->ignoresMouse) continue;
    // The list runs front to back, so the first entry that passes is the one under the point.
    return s;
  }
  return std::nullopt;
}

TEST_F(DesktopCacheTest, HitTestAgreesWithTheListEverywhere) {
  desktop.addDisplay({800, 600});  // to the right, with a menu bar and a desktop picture of its own
  // High is opened ahead of the others and minimised below, so it stays listed but must not be
  // hit.
  uint32_t high = open(app, "High", {150, 120, 300, 300});
  WindowSpec floating;
  floating.title = "Floating";
  floating.frame = {600, 500, 300, 300};
  floating.layer = 3;  // the panel's level, later in the z-order than the panel
  desktop.openWindow(other, floating);
  WindowSpec clear;
  // This window covers the whole first display with alpha 0, so the hit test has to look through
  // it to whatever is behind.
  clear.frame = {0, 0, 1600, 1000};
  clear.alpha = 0;
  desktop.openWindow(other, clear);
  desktop.minimizeWindow(high);
  OwnWindow overlay;
  // The overlay spans both displays, 1600 + 800 = 2400 wide, and lies ahead of the ordinary
  // windows. A hit test that ignored ignoresMouse would return it almost everywhere.
  overlay.frame = {0, 0, 2400, 1000};
  overlay.level = 25;
  overlay.ignoresMouse = true;
  desktop.addOwnWindow(overlay);
  OwnWindow hidden;
  hidden.frame = {300, 300, 300, 300};
  // At level 30 this window would come ahead of the overlay if visible were not taken into
  // account.
  hidden.level = 30;
  hidden.visible = false;
  desktop.addOwnWindow(hidden);
  DockConfig dock;
  dock.side = DockSide::right;
  desktop.setDock(dock);
  int compared = 0;
  // The grid has 66 columns and 45 rows, 2970 points in all. It starts outside the displays at
  // -10, its last row is at 1002, and it crosses the empty area below the shorter second display,
  // so misses are compared as well as hits.
  for (double x = -10; x <= 2410; x += 37)
    for (double y = -10; y <= 1010; y += 23) {
      auto expected = hitByList(desktop, {x, y});
      auto actual = desktop.windowAt({x, y});
      ASSERT_EQ(expected.has_value(), actual.has_value()) << x << "," << y;
      if (expected) {
        ASSERT_EQ(key(*expected), key(*actual)) << x << "," << y;
      }
      ++compared;
    }
  // This guards against a loop that runs too few times and so passes without comparing much.
  EXPECT_GT(compared, 2000);
  // The points on the Dock's strip and on a menu bar land where the list says.
  Rect strip = *desktop.dockStripFrame();
  EXPECT_EQ(desktop.windowAt(strip.center())->title, "Dock");
  // The second display begins at x = 1600, so this point is on its menu bar, not the first
  // display's.
  EXPECT_EQ(desktop.windowAt({1700, 5})->title, "Menubar");
}

TEST_F(DesktopCacheTest, OwnWindowsFrontToBackFollowTheList) {
  OwnWindow low;
  low.title = "Low";
  uint32_t lowNumber = desktop.addOwnWindow(low);
  OwnWindow top;
  top.title = "Top";
  top.level = 3;
  desktop.addOwnWindow(top);
  // Ordering Low to the front moves it within its own level and must not lift it over the level-3
  // windows. Ordering the scene's panel forward next changes the order among those two.
  desktop.orderOwnWindowFront(lowNumber);
  desktop.orderOwnWindowFront(own);
  std::vector<uint32_t> expected;
  // Filtering the list by process keeps its front-to-back order, which is the order the list-free
  // call has to give.
  for (const auto& s : *desktop.windowServerSnapshot())
    if (s.pid == Desktop::kOwnPid) expected.push_back(s.number);
  std::vector<uint32_t> actual;
  for (const OwnWindow* o : desktop.ownWindowsFrontToBack()) actual.push_back(o->number);
  EXPECT_EQ(actual, expected);
  ASSERT_EQ(actual.size(), 3u);
  EXPECT_EQ(actual.back(), lowNumber);  // level 0 behind both level-3 windows
}

}  // namespace
}  // namespace quillmere::sim
