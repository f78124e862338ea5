// What holds through an event: the view and window that took a press take its drags and release
// wherever the pointer goes; the key passes on when the key window goes; what is let go during an event
// lives until the event is over; debug builds stop at a window destroyed in its own event.
#include <gtest/gtest.h>

#include "platform/foundation/DebugCheck.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimWindowBridge.h"
#include "platform/ui/Controls.h"
#include "platform/ui/EventDelivery.h"
#include "platform/ui/MouseDelivery.h"
#include "platform/ui/PresentationFrame.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/Views.h"
#include "platform/ui/Window.h"
#include "tests/support/WindowedView.h"

namespace quillmere::platform::ui {
namespace {

class EventLifetimeTest : public ::testing::Test {
 protected:
  EventLifetimeTest() { desktop.addDisplay({1440, 900}); }
  VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  NotificationCenter notifications;
  sim::SimWindowBridge bridge{desktop, &notifications};
};

// A drag that starts on a view inside a sheet or a popover ends when released outside it (over the
// window behind, or beyond the window's edge), and every drag on the way reaches it, not what lies
// under the pointer.
TEST(EventLifetimeInWindowsTest, ADragThatStartsInASheetOrPopoverEndsWhenReleasedOutsideIt) {
  for (const bool popover : {false, true}) {
    SCOPED_TRACE(popover ? "popover" : "sheet");
    State<bool> shown(true);
    std::vector<std::string> log;
    int behindPresses = 0;
    std::function<View()> handle = [&] {
      return ColorView(Color::sRGB(0, 0, 1))
          .frame(40, 40)
          .gesture(DragGesture(2)
                       .onChanged([&](const DragValue&) { log.push_back("changed"); })
                       .onEnded([&](const DragValue& v) { log.push_back("ended at " + std::to_string(int(v.location.x))); }));
    };
    View behind = Button("Behind", [&] { ++behindPresses; }).frame(400, 400);
    View root = popover ? VStack({Text("Anchor").popover(shown.binding(), handle), behind})
                        : VStack({behind}).sheet(shown.binding(), handle);
    testing::WindowedView w(root, Size{400, 440}, Point{100, 100});
    Presentation* p = popover ? w.harness().popover() : w.harness().sheet();
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->window(), nullptr);
    const Rect frame = presentationFrame(w.host(), *p);
    const Point start = frame.center();
    w.press(start);
    for (const Point at : {Point{start.x + 10, start.y}, Point{380, 390}, Point{600, 700}}) w.dragTo(at);
    w.release(Point{600, 700});
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.back(), "ended at " + std::to_string(int(600 - frame.minX())));
    EXPECT_EQ(std::count(log.begin(), log.end(), "changed"), 3);
    EXPECT_EQ(behindPresses, 0) << "the release outside reaches nothing under it";
  }
}

// The window that took a press takes every drag and the release, whether the pointer is over another of
// the program's windows or over none; a press outside the program's windows stays outside them.
TEST_F(EventLifetimeTest, TheWindowThatTookAPressTakesItsDragsAndReleaseWherever) {
  class Probe final : public PlatformView {
   public:
    std::vector<std::string> log;
    Probe() : PlatformView(Rect{0, 0, 200, 200}) {}
    bool isFlipped() const override { return true; }
    void mouseDown(const MouseEvent&) override { log.push_back("down"); }
    void mouseDragged(const MouseEvent& e) override { log.push_back("drag " + std::to_string(int(e.location.x))); }
    void mouseUp(const MouseEvent& e) override { log.push_back("up " + std::to_string(int(e.location.x))); }
  };
  Window a(Rect{100, 500, 200, 200}, kTitled, false, &bridge), b(Rect{400, 500, 200, 200}, kTitled, false, &bridge);
  auto pa = std::make_unique<Probe>(), pb = std::make_unique<Probe>();
  Probe *inA = pa.get(), *inB = pb.get();
  a.setContentView(std::move(pa));
  b.setContentView(std::move(pb));
  a.makeKeyAndOrderFront();
  b.orderFront();
  const Rect ga = a.globalFrame();
  auto at = [&](MouseEvent::Type type, double x) {
    return MouseEvent{type, MouseButton::left, {x, ga.midY()}, 1, 0};
  };
  deliverMouse(at(MouseEvent::Type::down, ga.minX() + 10), &a);
  EXPECT_EQ(pressedWindow(), &a);
  deliverMouse(at(MouseEvent::Type::dragged, 450), &b);
  deliverMouse(at(MouseEvent::Type::dragged, 1000), nullptr);
  deliverMouse(at(MouseEvent::Type::up, 1000), nullptr);
  EXPECT_EQ(inA->log, (std::vector<std::string>{"down", "drag 350", "drag 900", "up 900"}));
  EXPECT_TRUE(inB->log.empty());
  EXPECT_EQ(pressedWindow(), nullptr);
  // Pressed on the desktop, released over a window: the window sees neither.
  deliverMouse(at(MouseEvent::Type::down, 1000), nullptr);
  deliverMouse(at(MouseEvent::Type::up, 450), &b);
  EXPECT_TRUE(inB->log.empty());
}

// When the key window closes, orders out or is miniaturised, the program's next ordinary visible window
// in front becomes key: not a panel, not a hidden or miniaturised window.
TEST_F(EventLifetimeTest, WhenTheKeyWindowGoesTheNextOrdinaryWindowBecomesKey) {
  Window settings(Rect{100, 100, 300, 200}, kTitled | kClosable | kMiniaturizable, false, &bridge);
  Window hidden(Rect{150, 150, 300, 200}, kTitled | kClosable, false, &bridge);
  Window workspace(Rect{200, 200, 300, 200}, kTitled | kClosable | kMiniaturizable, false, &bridge);
  Window panel(Rect{0, 0, 100, 40}, kTitled | kNonactivatingPanel, true, &bridge);
  settings.makeKeyAndOrderFront();
  hidden.makeKeyAndOrderFront();
  hidden.orderOut();
  EXPECT_TRUE(settings.isKeyWindow()) << "ordering out passes the keys on";
  workspace.makeKeyAndOrderFront();
  panel.orderFront();
  EXPECT_TRUE(workspace.performClose());
  EXPECT_TRUE(settings.isKeyWindow()) << "the panel in front is not an ordinary window";
  EXPECT_FALSE(hidden.isKeyWindow());
  EXPECT_TRUE(desktop.ownWindow(settings.windowNumber())->key);
  workspace.makeKeyAndOrderFront();
  EXPECT_TRUE(workspace.miniaturize());
  EXPECT_TRUE(settings.isKeyWindow());
  EXPECT_TRUE(settings.performClose());
  EXPECT_EQ(Window::keyWindow(), nullptr) << "the miniaturised and the hidden window stay as they are";
}

// A window let go from inside its own click (its delegate drops it as it closes) and content replaced
// from inside its own click both live until the click is over, then go; the handlers still on the stack
// finish on live objects (checked under the address sanitiser), and later events find nothing of them.
TEST_F(EventLifetimeTest, WhatIsLetGoDuringAnEventGoesOnceTheEventIsOver) {
  struct Log {
    std::vector<std::string> lines;
  } log;
  class Closer final : public PlatformView {
   public:
    Closer(Log& log, std::function<void()> onDown) : PlatformView(Rect{0, 0, 200, 200}), log_(log), onDown_(std::move(onDown)) {}
    ~Closer() override { log_.lines.push_back("view gone"); }
    void mouseDown(const MouseEvent&) override {
      onDown_();
      // Still here: the object that ran the close is alive to the end of its handler.
      log_.lines.push_back("handler ends on " + std::to_string(int(frame().width())));
    }

   private:
    Log& log_;
    std::function<void()> onDown_;
  };
  class Owner final : public WindowDelegate {
   public:
    std::unique_ptr<Window> window;
    void windowWillClose(Window&) override { EventDelivery::release(std::move(window)); }
  } owner;
  owner.window = std::make_unique<Window>(Rect{100, 100, 200, 200}, kTitled | kClosable, false, &bridge);
  Window* w = owner.window.get();
  w->setDelegate(&owner);
  w->setContentView(std::make_unique<Closer>(log, [&] { w->performClose(); }));
  w->makeKeyAndOrderFront();
  const uint32_t number = w->windowNumber();
  w->sendMouse({MouseEvent::Type::down, MouseButton::left, {10, 10}, 1, 0});
  EXPECT_EQ(Window::withNumber(number), nullptr) << "the window went once its click was over";
  EXPECT_EQ(log.lines, (std::vector<std::string>{"handler ends on 200", "view gone"}));

  // Content replaced by its own click.
  log.lines.clear();
  Window keeper(Rect{100, 100, 200, 200}, kTitled, false, &bridge);
  keeper.setContentView(std::make_unique<Closer>(log, [&] {
    keeper.setContentView(std::make_unique<PlatformView>(Rect{0, 0, 200, 200}));
    EventDelivery::whenOver([&] { log.lines.push_back("after the event"); });
  }));
  keeper.makeKeyAndOrderFront();
  keeper.sendMouse({MouseEvent::Type::down, MouseButton::left, {10, 10}, 1, 0});
  EXPECT_EQ(log.lines, (std::vector<std::string>{"handler ends on 200", "view gone", "after the event"}));
  keeper.sendMouse({MouseEvent::Type::up, MouseButton::left, {10, 10}, 1, 0});
  EXPECT_EQ(log.lines.size(), 3u) << "the release reaches nothing of the content that went";
}

// A click on a window that is not key makes it key first, and what observes that may replace the
// window's content: the press is read again afterwards and goes to nothing of the content that went.
TEST_F(EventLifetimeTest, APressReadsItsTargetAgainAfterTheWindowBecameKey) {
  class Counter final : public PlatformView {
   public:
    explicit Counter(int& downs) : PlatformView(Rect{0, 0, 200, 200}), downs_(downs) {}
    void mouseDown(const MouseEvent&) override { ++downs_; }

   private:
    int& downs_;
  };
  int oldDowns = 0, newDowns = 0;
  Window w(Rect{100, 100, 200, 200}, kTitled, false, &bridge);
  w.setContentView(std::make_unique<Counter>(oldDowns));
  w.orderFront();
  auto token = notifications.addObserver(Window::kDidBecomeKeyNotification, [&](const Notification&) {
    w.setContentView(std::make_unique<Counter>(newDowns));
  });
  w.sendMouse({MouseEvent::Type::down, MouseButton::left, {10, 10}, 1, 0});
  w.sendMouse({MouseEvent::Type::up, MouseButton::left, {10, 10}, 1, 0});
  EXPECT_TRUE(w.isKeyWindow());
  EXPECT_EQ(oldDowns, 0) << "the content that went saw nothing of the press";
  EXPECT_EQ(newDowns, 0) << "the press was not aimed at the new content";
  w.sendMouse({MouseEvent::Type::down, MouseButton::left, {10, 10}, 1, 0});
  EXPECT_EQ(newDowns, 1);
}

// Debug builds stop where the event paths' invariants break: a window destroyed outright from inside its
// own click (not let go through the delivery), and a first responder asked for outside the window.
TEST_F(EventLifetimeTest, DebugBuildsStopAtAWindowDestroyedInItsOwnEventOrAFirstResponderElsewhere) {
  if (!kDebugChecks) GTEST_SKIP() << "the release build does not check";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  class Destroyer final : public PlatformView {
   public:
    explicit Destroyer(std::function<void()> onDown) : PlatformView(Rect{0, 0, 200, 200}), onDown_(std::move(onDown)) {}
    void mouseDown(const MouseEvent&) override { onDown_(); }

   private:
    std::function<void()> onDown_;
  };
  EXPECT_DEATH(
      {
        auto w = std::make_unique<Window>(Rect{100, 100, 200, 200}, kTitled, false, &bridge);
        Window* raw = w.get();
        raw->setContentView(std::make_unique<Destroyer>([&w] { w.reset(); }));
        raw->makeKeyAndOrderFront();
        raw->sendMouse({MouseEvent::Type::down, MouseButton::left, {10, 10}, 1, 0});
      },
      "destroyed while an event is delivered to it");
  EXPECT_DEATH(
      {
        Window a(Rect{100, 100, 200, 200}, kTitled, false, &bridge);
        Window b(Rect{400, 100, 200, 200}, kTitled, false, &bridge);
        b.setContentView(std::make_unique<PlatformView>(Rect{0, 0, 200, 200}));
        a.makeFirstResponder(b.contentView());
      },
      "outside the window's tree");
}

}  // namespace
}  // namespace quillmere::platform::ui
