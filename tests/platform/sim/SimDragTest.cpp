// The simulated user's window drags: title bars move windows, edges resize them within their limits, and
// every press, drag and release passes the event taps first.
#include "platform/sim/SimDrag.h"

#include <gtest/gtest.h>

#include <mutex>

#include "SimPlatformFixture.h"
#include "platform/cg/TapThread.h"

namespace quillmere::sim {
namespace {

using platform::EventType;
using platform::MouseButton;

class SimDragTest : public SimPlatformTest {
 protected:
  SimDragTest() {
    desktop.addDisplay({1440, 900});
    AppSpec spec;
    spec.bundleIdentifier = "com.example.editor";
    spec.windows = {WindowSpec{.title = "Left", .frame = {0, 24, 720, 806}},
                    WindowSpec{.title = "Right", .frame = {720, 24, 720, 806}}};
    pid = desktop.launchApplication(spec);
    loop.runUntilIdle();
    for (const AppWindow* w : desktop.windowsOf(pid)) (w->title == "Left" ? left : right) = w->number;
    desktop.raiseWindow(right);
  }

  void drag(Point from, Point to, int steps = 4) {
    events().moveMouse(from);
    events().pressButton(MouseButton::left);
    for (int i = 1; i <= steps; ++i)
      events().moveMouse({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
    events().releaseButton(MouseButton::left);
  }
  Rect frame(uint32_t n) const { return desktop.window(n)->frame; }
  SimEvents& events() { return sim.events(); }

  pid_t pid{0};
  uint32_t left{0};
  uint32_t right{0};
};

TEST_F(SimDragTest, TitleBarMovesTheWindow) {
  drag({300, 40}, {350, 140});
  EXPECT_EQ(frame(left), (Rect{50, 124, 720, 806}));
  EXPECT_EQ(frame(right), (Rect{720, 24, 720, 806}));
  EXPECT_FALSE(events().drag().grab());
  // Not above the menu bar.
  drag({300, 130}, {300, 10});
  EXPECT_EQ(frame(left).y(), 24);
}

TEST_F(SimDragTest, ContentDoesNotMoveTheWindow) {
  drag({300, 400}, {500, 500});
  EXPECT_EQ(frame(left), (Rect{0, 24, 720, 806}));
}

TEST_F(SimDragTest, EdgesResizeWithinTheBandInsideAndOutside) {
  // 4 points inside the right window's left edge.
  drag({724, 400}, {824, 400});
  EXPECT_EQ(frame(right), (Rect{820, 24, 620, 806}));
  // The right edge of the left window, from 3 points outside it (over the desktop now).
  drag({723, 400}, {623, 400});
  EXPECT_EQ(frame(left), (Rect{0, 24, 620, 806}));
  // The bottom-right corner resizes both ways.
  drag({620, 830}, {560, 700});
  EXPECT_EQ(frame(left), (Rect{0, 24, 560, 676}));
}

TEST_F(SimDragTest, ResizeKeepsMinimumMaximumAndSteps) {
  WindowRules rules;
  rules.minimumSize = {400, 200};
  rules.maximumSize = Size{800, 900};
  rules.sizeStep = {10, 20};
  desktop.setWindowRules(right, rules);
  drag({720, 400}, {1200, 400});  // would leave 240 wide
  EXPECT_EQ(frame(right), (Rect{1040, 24, 400, 806}));
  drag({1040, 400}, {500, 400});  // would be 940 wide: 800 at most
  EXPECT_EQ(frame(right), (Rect{640, 24, 800, 806}));
  drag({640, 400}, {655, 400});  // 785 wide snaps down to 780
  EXPECT_EQ(frame(right), (Rect{660, 24, 780, 806}));
  drag({900, 830}, {900, 815});  // 791 high snaps to 780
  EXPECT_EQ(frame(right), (Rect{660, 24, 780, 780}));
}

TEST_F(SimDragTest, TapsSeeEveryPressDragAndReleaseAndTheGrabbedWindowGetsThem) {
  platform::TapThread thread{"drag-taps"};
  std::mutex m;
  std::vector<EventType> seen;
  auto port = events().createTap(TapLocation::session, platform::TapPlacement::tailAppend,
                                 platform::TapOptions::listenOnly,
                                 platform::eventMask({EventType::leftMouseDown, EventType::leftMouseUp,
                                                      EventType::leftMouseDragged}),
                                 [&](EventType t, Event&) {
                                   std::lock_guard lock(m);
                                   seen.push_back(t);
                                   return true;
                                 });
  thread.add(port->createRunLoopSource());
  // The left window in front, the right one key: a press 3 points right of the shared border lies over
  // the right window but grabs the left one, which becomes key.
  desktop.raiseWindow(left);
  ASSERT_EQ(desktop.keyWindow(), right);
  events().clearDelivered();
  drag({723, 400}, {623, 400}, 2);
  EXPECT_EQ(seen, (std::vector<EventType>{EventType::leftMouseDown, EventType::leftMouseDragged,
                                          EventType::leftMouseDragged, EventType::leftMouseUp}));
  int toEditor = 0;
  for (const auto& d : events().delivered()) toEditor += d.pid == pid && d.event.type != EventType::mouseMoved;
  EXPECT_EQ(toEditor, 4);
  EXPECT_EQ(desktop.keyWindow(), left);

  // A tap that drops the press: the window server never starts the drag.
  auto dropper = events().createTap(TapLocation::session, platform::TapPlacement::headInsert,
                                    platform::TapOptions::defaultTap, platform::eventMask({EventType::leftMouseDown}),
                                    [](EventType, Event&) { return false; });
  thread.add(dropper->createRunLoopSource());
  drag({300, 40}, {400, 40});
  EXPECT_EQ(frame(left), (Rect{0, 24, 620, 806}));
}

TEST_F(SimDragTest, OwnWindowsAndFixedSizeWindowsAreNotGrabbed) {
  OwnWindow own;
  own.frame = {200, 30, 300, 200};
  desktop.addOwnWindow(own);
  drag({300, 40}, {400, 80});
  EXPECT_EQ(frame(left), (Rect{0, 24, 720, 806}));

  WindowRules fixed;
  fixed.sizeSettable = false;
  desktop.setWindowRules(right, fixed);
  drag({1440 - 2, 400}, {1300, 400});
  EXPECT_EQ(frame(right), (Rect{720, 24, 720, 806}));
}

}  // namespace
}  // namespace quillmere::sim
