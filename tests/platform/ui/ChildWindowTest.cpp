// Child windows and sheet windows on the simulated desktop: a child stays above its parent and moves and
// hides with it; a sheet drops from its parent's top, takes the keys, keeps the parent from taking clicks
// and keys until it ends, moves with it, and gives the keys back when it ends.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/foundation/NotificationCenter.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimWindowBridge.h"
#include "platform/ui/Views.h"
#include "platform/ui/Window.h"

namespace quillmere::platform::ui {
namespace {

class ChildWindowTest : public ::testing::Test {
 protected:
  ChildWindowTest() { desktop.addDisplay({1440, 900}); }
  VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  NotificationCenter notifications;
  sim::SimWindowBridge bridge{desktop, &notifications};

  std::vector<uint32_t> frontToBack() const {
    std::vector<uint32_t> out;
    for (const sim::OwnWindow* w : desktop.ownWindowsFrontToBack())
      if (w->visible) out.push_back(w->number);
    return out;
  }
  static void click(Window& w, Point at) {
    w.sendMouse({MouseEvent::Type::down, MouseButton::left, at, 1, 0});
    w.sendMouse({MouseEvent::Type::up, MouseButton::left, at, 1, 0});
  }
};

TEST_F(ChildWindowTest, AChildStaysAboveItsParentMovesWithItAndHidesWithIt) {
  Window parent(Rect{100, 100, 400, 300}, kTitled, false, &bridge);
  parent.makeKeyAndOrderFront();
  Window child(Rect{150, 350, 100, 40}, kBorderless, false, &bridge);
  child.orderFront();
  parent.addChildWindow(child);
  EXPECT_EQ(child.parentWindow(), &parent);
  Window other(Rect{0, 0, 800, 800}, kTitled, false, &bridge);
  other.makeKeyAndOrderFront();
  // The parent brought to the front brings its child along, above it.
  parent.orderFront();
  EXPECT_EQ(frontToBack(), (std::vector<uint32_t>{child.windowNumber(), parent.windowNumber(), other.windowNumber()}));
  parent.setFrameOrigin(Point{130, 90});
  EXPECT_EQ(child.frame(), Rect(180, 340, 100, 40));
  parent.orderOut();
  EXPECT_FALSE(child.isVisible());
  parent.removeChildWindow(child);
  EXPECT_EQ(child.parentWindow(), nullptr);
  {
    Window shortLived(Rect{0, 0, 10, 10}, kBorderless, false, &bridge);
    parent.addChildWindow(shortLived);
  }
  EXPECT_TRUE(parent.childWindows().empty()) << "a child that goes leaves its parent's list";
}

// Records the keys that reach it.
class KeyLogWindow final : public Window {
 public:
  using Window::Window;
  std::vector<std::string> keys;
  bool keyDown(const KeyEvent& e) override {
    keys.push_back(e.characters);
    return true;
  }
};

TEST_F(ChildWindowTest, ASheetTakesTheKeysAndItsParentRefusesClicksAndKeysUntilItEnds) {
  int clicks = 0;
  KeyLogWindow parent(Rect{100, 100, 400, 300}, kTitled, false, &bridge);
  parent.setContentRootView(ColorView(Color::white()).frame(400, 300).onTapGesture([&] { ++clicks; }));
  parent.makeKeyAndOrderFront();
  KeyLogWindow sheet(Rect{0, 0, 200, 120}, kTitled, false, &bridge);
  bool ended = false;
  parent.beginSheet(sheet, [&] { ended = true; });
  EXPECT_TRUE(sheet.isSheet());
  EXPECT_EQ(parent.attachedSheet(), &sheet);
  EXPECT_EQ(sheet.sheetParent(), &parent);
  // Centred on the parent, its top on the parent's top.
  EXPECT_EQ(sheet.frame(), Rect(200, 280, 200, 120));
  EXPECT_TRUE(sheet.isKeyWindow());
  EXPECT_FALSE(sheet.canBecomeMainWindow());
  EXPECT_EQ(frontToBack().front(), sheet.windowNumber());

  // The parent takes no click and no key: a click there does nothing, a key goes to the sheet, and
  // asking the parent to be key leaves the keys with the sheet.
  click(parent, Point{200, 10});
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(parent.sendKey(KeyEvent::typing("a")));
  EXPECT_TRUE(parent.keys.empty());
  EXPECT_EQ(sheet.keys, std::vector<std::string>{"a"});
  parent.makeKey();
  EXPECT_TRUE(sheet.isKeyWindow());
  EXPECT_FALSE(parent.isKeyWindow());

  // The sheet moves with the parent.
  parent.setFrameOrigin(Point{300, 50});
  EXPECT_EQ(sheet.frame(), Rect(400, 230, 200, 120));

  parent.endSheet(sheet);
  EXPECT_TRUE(ended);
  EXPECT_FALSE(sheet.isVisible());
  EXPECT_EQ(parent.attachedSheet(), nullptr);
  EXPECT_TRUE(parent.isKeyWindow()) << "the parent takes the keys back";
  click(parent, Point{200, 10});
  EXPECT_EQ(clicks, 1);
}

// A view that moves its window when pressed, like a title bar.
class DragArea final : public PlatformView {
 public:
  using PlatformView::PlatformView;
  bool mouseDownCanMoveWindow() const override { return true; }
};

TEST_F(ChildWindowTest, AWindowWithASheetIsStillMovedByItsDragAreaAndTheSheetFollows) {
  Window parent(Rect{100, 100, 400, 300}, kTitled, false, &bridge);
  parent.setContentView(std::make_unique<DragArea>(Rect{0, 0, 400, 300}));
  parent.makeKeyAndOrderFront();
  Window sheet(Rect{0, 0, 200, 120}, kTitled, false, &bridge);
  parent.beginSheet(sheet);
  const Rect parentWas = parent.globalFrame(), sheetWas = sheet.globalFrame();
  // Pressed in its drag area and dragged 50 right and 30 down (window coordinates follow the window).
  parent.sendMouse({MouseEvent::Type::down, MouseButton::left, Point{300, 10}, 1, 0});
  parent.sendMouse({MouseEvent::Type::dragged, MouseButton::left, Point{350, 40}, 1, 0});
  parent.sendMouse({MouseEvent::Type::up, MouseButton::left, Point{300, 10}, 1, 0});
  EXPECT_EQ(parent.globalFrame(), parentWas.offsetBy(50, 30));
  EXPECT_EQ(sheet.globalFrame(), sheetWas.offsetBy(50, 30));
  EXPECT_TRUE(sheet.isKeyWindow()) << "the sheet keeps the keys";
  parent.endSheet(sheet);
}

TEST_F(ChildWindowTest, SheetsStackAndASheetOrderedOutOrDestroyedEnds) {
  Window parent(Rect{100, 100, 400, 300}, kTitled, false, &bridge);
  parent.makeKeyAndOrderFront();
  Window first(Rect{0, 0, 300, 200}, kTitled, false, &bridge);
  int endedFirst = 0, endedSecond = 0;
  parent.beginSheet(first, [&] { ++endedFirst; });
  {
    Window second(Rect{0, 0, 200, 100}, kTitled, false, &bridge);
    parent.beginSheet(second, [&] { ++endedSecond; });
    EXPECT_EQ(second.sheetParent(), &first) << "a second sheet goes on the first";
    EXPECT_TRUE(second.isKeyWindow());
  }
  EXPECT_EQ(endedSecond, 1);
  EXPECT_EQ(first.attachedSheet(), nullptr);
  EXPECT_TRUE(first.isKeyWindow());
  first.orderOut();
  EXPECT_EQ(endedFirst, 1);
  EXPECT_EQ(parent.attachedSheet(), nullptr);
  EXPECT_TRUE(parent.isKeyWindow());
}

// A sheet given to its parent to own goes, through the deferred destroy, however it ends, its completion
// told once; the parent takes the keys back when it still shows.
TEST_F(ChildWindowTest, AnOwnedSheetIsLetGoHoweverItEnds) {
  const struct {
    const char* how;
    std::function<void(Window& parent, Window& sheet)> end;
    bool parentShows;
  } cases[] = {
      {"endSheet", [](Window& p, Window& s) { p.endSheet(s); }, true},
      {"ordered out", [](Window&, Window& s) { s.orderOut(); }, true},
      {"closed", [](Window&, Window& s) { s.close(); }, true},
      {"its parent ordered out", [](Window& p, Window&) { p.orderOut(); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    Window parent(Rect{100, 100, 400, 300}, kTitled, false, &bridge);
    parent.makeKeyAndOrderFront();
    int ended = 0;
    Window& sheet = parent.beginSheet(std::make_unique<Window>(Rect{0, 0, 200, 120}, kTitled, false, &bridge), [&] { ++ended; });
    const uint32_t number = sheet.windowNumber();
    EXPECT_TRUE(sheet.isKeyWindow());
    c.end(parent, sheet);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(Window::withNumber(number), nullptr);
    EXPECT_EQ(parent.attachedSheet(), nullptr);
    EXPECT_EQ(parent.isKeyWindow(), c.parentShows);
  }
  // The parent going lets go of it too.
  int ended = 0;
  uint32_t number = 0;
  {
    Window parent(Rect{100, 100, 400, 300}, kTitled, false, &bridge);
    parent.makeKeyAndOrderFront();
    number = parent.beginSheet(std::make_unique<Window>(Rect{0, 0, 200, 120}, kTitled, false, &bridge), [&] { ++ended; }).windowNumber();
  }
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(Window::withNumber(number), nullptr);
}

}  // namespace
}  // namespace quillmere::platform::ui
