// Window-list targeting of the System Events road: the full-screen suspicion, title strips, canonical
// window ids and the frontmost target.
#include <gtest/gtest.h>

#include "core/backends/SystemEventsWindowBridge.h"
#include "platform/Platform.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"
#include "tests/core/backends/HelperTestSupport.h"

namespace quillmere {
namespace {

namespace bridge = SystemEventsWindowBridge;
using platform::Rect;
using platform::WindowDict;

// Makes one entry with the keys Core Graphics uses in its window list. Layer 0 is the level of
// ordinary windows.
WindowDict entry(std::uint32_t number, pid_t pid, Rect r, int layer = 0) {
  return {{"kCGWindowNumber", number},
          {"kCGWindowOwnerPID", static_cast<int>(pid)},
          {"kCGWindowLayer", layer},
          {"kCGWindowBounds", platform::WindowValue::Dictionary{{"X", r.x()}, {"Y", r.y()}, {"Width", r.width()}, {"Height", r.height()}}}};
}

// Two displays side by side, with y growing downwards. The first ends at y 900, the second starts
// at x 1440 and ends at y 1080.
const std::vector<Rect> kDisplays{Rect{0, 0, 1440, 900}, Rect{1440, 0, 1920, 1080}};

// A suspicion, not a proof: where the frame or the layer is unknown the answer leans towards full
// screen.
TEST(FullScreenSuspicionTest, LooksFullScreen) {
  struct Case {
    std::optional<Rect> frame;
    std::optional<std::int64_t> layer;
    bool expected;
  };
  // A window as wide as its display and reaching its bottom may leave up to 44 points free at the
  // top: 44 + 856 and 45 + 855 both end at 900, but only the first counts. Touching the top edge
  // is enough by itself, even for a window 600 wide.
  const Case cases[] = {
      {Rect{0, 0, 1440, 900}, 0, true},           // the display's bounds
      {Rect{0, 0, 1440, 900}, 3, false},          // at a floating level
      {std::nullopt, 0, true},                    // no frame
      {Rect{0, 0, 1440, 900}, std::nullopt, true},
      {Rect{200, 0, 600, 450}, 0, true},          // flush with the top edge
      {Rect{0, 44, 1440, 856}, 0, true},          // the width down to the bottom, 44 points free above
      {Rect{0, 45, 1440, 855}, 0, false},         // 45 points
      {Rect{-1, 100, 1442, 500}, 0, false},       // 2 points wider than the display
      {Rect{1440, 10, 1920, 1070}, 0, true},      // the second display, width to the bottom
      {Rect{100, 100, 800, 600}, 0, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(bridge::looksFullScreen(c.frame, c.layer, kDisplays), c.expected) << (c.frame ? *c.frame : Rect{});
  // A known frame has no display to match here, so it is not suspected; the unknown frame in the
  // next check still is.
  EXPECT_FALSE(bridge::looksFullScreen(Rect{0, 0, 1440, 900}, 0, {})) << "no displays";
  EXPECT_TRUE(bridge::looksFullScreen(std::nullopt, std::nullopt, {}));
}

TEST(FullScreenSuspicionTest, TitleStripsAboveAFullScreenWindow) {
  const pid_t pid = 42;
  Rect window{0, 30, 1440, 870};  // the display's width down to its bottom, 30 points below its top
  Rect strip{0, 0, 1440, 30};
  // Counts how often the window list is fetched, to show when a decision was made without it.
  int listReads = 0;
  // Wraps fixed entries in a function. The inner lambda copies them, as the parameter is gone by
  // the time the list is read, and shares only the counter.
  auto list = [&](std::vector<WindowDict> entries) {
    return [&, entries] {
      ++listReads;
      return entries;
    };
  };
  EXPECT_TRUE(bridge::isFullScreenTitleStrip(strip, window, kDisplays));
  // This one also meets the window's top, as -131 + 161 is 30, but it starts 131 points above the
  // display and is refused.
  EXPECT_FALSE(bridge::isFullScreenTitleStrip(Rect{0, -131, 1440, 161}, Rect{0, 30, 1440, 870}, kDisplays));
  // 50 points below the top: not full screen by its own frame, but by its strip.
  Rect lower{0, 50, 1440, 850};
  // Ends at 20 + 30 = 50, exactly where the lower window begins.
  Rect lowerStrip{0, 20, 1440, 30};
  EXPECT_FALSE(bridge::looksFullScreen(lower, 0, kDisplays));
  EXPECT_TRUE(bridge::mayBeFullScreen(lower, 0, pid, kDisplays, list({entry(2, pid, lowerStrip), entry(1, pid, lower)})));
  // The same strip owned by another process proves nothing about this window.
  EXPECT_FALSE(bridge::mayBeFullScreen(lower, 0, pid, kDisplays, list({entry(2, pid + 1, lowerStrip), entry(1, pid, lower)})));
  // A window that does not reach the display's bottom is decided without the window list.
  listReads = 0;
  EXPECT_FALSE(bridge::mayBeFullScreen(Rect{100, 100, 500, 500}, 0, pid, kDisplays, list({})));
  EXPECT_EQ(listReads, 0);
  // The strip's id is traded for that of the window beneath it, so an operation aimed at the strip
  // reaches the real window.
  EXPECT_EQ(bridge::canonicalWindowID(2, {entry(2, pid, lowerStrip), entry(1, pid, lower)}, kDisplays), 1u);
}

TEST(FullScreenSuspicionTest, CanonicalWindowIDs) {
  const pid_t pid = 42;
  // The first window ends at y 400, where the second begins, and both are equally wide. Neither
  // spans a display, so they stay two windows and 5 keeps its id.
  std::vector<WindowDict> list{entry(5, pid, Rect{100, 100, 400, 300}), entry(6, pid, Rect{100, 400, 400, 300})};
  // An id that is not in the list comes back unchanged.
  EXPECT_EQ(bridge::canonicalWindowID(99, list, kDisplays), 99u);
  EXPECT_EQ(bridge::canonicalWindowID(5, list, kDisplays), 5u);
  // The entry at layer 3 is dropped.
  EXPECT_EQ(bridge::normalLayerWindows({entry(1, pid, Rect{0, 0, 1, 1}, 3), entry(2, pid, Rect{0, 0, 1, 1})}).size(), 1u);
}

// One display and one application with a single window, so each question about the front has
// exactly one right answer. The members are declared in dependency order: the platform is built
// from the loop and the desktop, and is installed last.
class TargetingTest : public ::testing::Test {
 protected:
  TargetingTest() {
    desktop.addDisplay({1440, 900});
    sim::AppSpec spec;
    spec.bundleIdentifier = "com.example.editor";
    pid = desktop.launchApplication(spec);
    sim::WindowSpec w;
    w.title = "Notes";
    w.frame = Rect{100, 100, 800, 600};
    window = desktop.openWindow(pid, w);
    loop.runUntilIdle();
  }
  static sim::SimPlatform::Options options(const platform::TemporaryDirectory& dir) {
    sim::SimPlatform::Options o;
    o.root = dir.path();
    o.environment = std::map<std::string, std::string>{{"HOME", dir.path().string()}};
    return o;
  }
  testing::CapturedLog log;
  platform::TemporaryDirectory home{"quillmere-targeting"};
  platform::VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform sim{loop, desktop, options(home)};
  platform::ScopedPlatform installed{sim.record()};
  pid_t pid{0};
  uint32_t window{0};
};

TEST_F(TargetingTest, TheFrontmostApplicationAndItsFrontWindow) {
  EXPECT_EQ(bridge::targetPID(), pid);
  EXPECT_EQ(bridge::frontmostTargetWindowID(), std::make_pair(pid, window));
  EXPECT_EQ(bridge::frontWindowInfo(pid), (Rect{100, 100, 800, 600}));
  // The point lies inside the frame, which spans 100 to 900 across and 100 to 700 down; the next
  // point lies outside every window.
  EXPECT_EQ(bridge::windowTarget({150, 150}), std::make_pair(pid, window));
  EXPECT_EQ(bridge::windowTarget({5000, 5000}), std::nullopt);
  EXPECT_EQ(bridge::displayBounds(), (std::vector<Rect>{Rect{0, 0, 1440, 900}}));
}

TEST_F(TargetingTest, TheProgramItselfFrontmostIsNoTarget) {
  // Brings the simulated program itself to the front; the loop then runs so that the change has
  // taken effect before the question is asked.
  desktop.activateApplication(desktop.ownPid());
  loop.runUntilIdle();
  // The editor's window is still open, but there is no falling back to it: having no target is the
  // answer.
  EXPECT_EQ(bridge::targetPID(), std::nullopt);
  EXPECT_TRUE(log.contains("[SE] skipped \u2014 Quillmere itself is frontmost"));
}

}  // namespace
}  // namespace quillmere
