// Window drags by views that can move the window: a press on such a view (represented in declarative views or
// directly in the window) moves the window with the pointer until the release; a control above it keeps
// its clicks, and an unmovable window stays put.
#include <gtest/gtest.h>

#include <memory>

#include "platform/foundation/NotificationCenter.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimWindowBridge.h"
#include "platform/ui/Controls.h"
#include "platform/ui/PlatformView.h"
#include "platform/ui/Views.h"
#include "platform/ui/Window.h"

namespace quillmere::platform::ui {
namespace {

class MovesWindowView final : public PlatformView {
 public:
  using PlatformView::PlatformView;
  bool mouseDownCanMoveWindow() const override { return true; }
};

class WindowDragTest : public ::testing::Test {
 protected:
  WindowDragTest() { desktop.addDisplay({1440, 900}); }

  // The user's pointer on the desktop (y down), turned into the window's coordinates as they are now.
  MouseEvent at(MouseEvent::Type type, Window& w, Point desktopPoint) {
    const Rect g = w.globalFrame();
    MouseEvent e;
    e.type = type;
    e.location = {desktopPoint.x - g.minX(), desktopPoint.y - g.minY()};
    return e;
  }
  void dragFrom(Window& w, Point from, Point to) {
    w.sendMouse(at(MouseEvent::Type::down, w, from));
    w.sendMouse(at(MouseEvent::Type::dragged, w, {(from.x + to.x) / 2, (from.y + to.y) / 2}));
    w.sendMouse(at(MouseEvent::Type::dragged, w, to));
    w.sendMouse(at(MouseEvent::Type::up, w, to));
  }

  VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  NotificationCenter notifications;
  sim::SimWindowBridge bridge{desktop, &notifications};
};

// A sidebar: a strip that moves the window on top, a row button under it.
TEST_F(WindowDragTest, RepresentedDragStripMovesTheWindowButARowBelowItDoesNot) {
  int rowClicks = 0;
  Window window(Rect{200, 300, 220, 200}, kTitled | kFullSizeContentView, false, &bridge);
  window.setContentRootView(VStack({PlatformViewRepresentable([] { return std::make_unique<MovesWindowView>(); }).frame(std::nullopt, 40),
                                    Button("Row", [&] { ++rowClicks; }).frame(200, 30), Spacer()},
                                   HorizontalAlignment::leading(), 0)
                                .frame(220, 200));
  window.makeKeyAndOrderFront();
  const Rect start = window.globalFrame();
  const Point strip{start.minX() + 100, start.minY() + 20};

  dragFrom(window, strip, {strip.x + 60, strip.y + 35});
  EXPECT_EQ(window.globalFrame(), start.offsetBy(60, 35));
  EXPECT_EQ(desktop.ownWindow(window.windowNumber())->frame, start.offsetBy(60, 35));
  EXPECT_FALSE(window.isBeingDragged());

  const Rect moved = window.globalFrame();
  const Point row{moved.minX() + 100, moved.minY() + 55};
  dragFrom(window, row, {row.x + 1, row.y + 1});
  EXPECT_EQ(window.globalFrame(), moved);
  EXPECT_EQ(rowClicks, 1);
}

// A control laid over the strip takes its own press; an unmovable window ignores the strip.
TEST_F(WindowDragTest, ControlAboveTheStripAndUnmovableWindowsKeepTheWindowStill) {
  int clicks = 0;
  Window window(Rect{200, 300, 220, 100}, kTitled, false, &bridge);
  window.setContentRootView(ZStack({PlatformViewRepresentable([] { return std::make_unique<MovesWindowView>(); }),
                                    Button("Over", [&] { ++clicks; }).frame(60, 30)})
                                .frame(220, 100));
  window.makeKeyAndOrderFront();
  const Rect start = window.globalFrame();
  dragFrom(window, {start.midX(), start.midY()}, {start.midX() + 2, start.midY() + 2});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(window.globalFrame(), start);

  window.setMovable(false);
  dragFrom(window, {start.minX() + 5, start.minY() + 5}, {start.minX() + 80, start.minY() + 50});
  EXPECT_EQ(window.globalFrame(), start);
}

// A platform view directly in the window's view tree moves it too; the view itself sees none of the drag.
TEST_F(WindowDragTest, ContentPlatformViewThatCanMoveTheWindowDragsIt) {
  Window window(Rect{100, 100, 300, 120}, kBorderless, false, &bridge);
  window.setContentView(std::make_unique<MovesWindowView>(Rect{0, 0, 300, 120}));
  window.orderFront();
  const Rect start = window.globalFrame();
  dragFrom(window, {start.minX() + 10, start.minY() + 10}, {start.minX() - 40, start.minY() + 90});
  EXPECT_EQ(window.globalFrame(), start.offsetBy(-50, 80));
}

}  // namespace
}  // namespace quillmere::platform::ui
