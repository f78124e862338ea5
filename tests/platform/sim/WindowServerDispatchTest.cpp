// The simulated window server sends the simulated user's input to the program's windows in its own
// front-to-back order: clicks, drags, moves with enter and exit, the wheel and the keyboard, through the
// view layer's receiver to real windows and views; the wheel into a represented view (a platform view
// inside declarative views); the first click on an inactive panel.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SimPlatformFixture.h"
#include "platform/Platform.h"
#include "platform/cg/KeyCodes.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/EventDispatch.h"
#include "platform/ui/MenuWindow.h"
#include "platform/ui/PlatformView.h"
#include "platform/ui/Views.h"
#include "platform/ui/Window.h"
#include "platform/sim/SimWindowBridge.h"

namespace quillmere::sim {
namespace {

namespace ui = platform::ui;
using platform::KeyCode;
using platform::MouseButton;

// A view that writes down what reaches it: "down 50,40", "drag ...", "up ...", "enter", "exit",
// "scroll 0,40", "key a".
class Recorder final : public ui::PlatformView {
 public:
  Recorder(std::shared_ptr<std::vector<std::string>> log, bool firstMouse = false, bool takesScroll = true)
      : log_(std::move(log)), firstMouse_(firstMouse), takesScroll_(takesScroll) {
    addTrackingArea({}, ui::kTrackingMouseEnteredAndExited | ui::kTrackingActiveAlways | ui::kTrackingInVisibleRect);
  }
  bool isFlipped() const override { return true; }
  void mouseDown(const ui::MouseEvent& e) override { note("down", e.location); }
  void mouseDragged(const ui::MouseEvent& e) override { note("drag", e.location); }
  void mouseUp(const ui::MouseEvent& e) override { note("up", e.location); }
  void mouseEntered(const ui::MouseEvent&, const ui::TrackingArea&) override { log_->push_back("enter"); }
  void mouseExited(const ui::MouseEvent&, const ui::TrackingArea&) override { log_->push_back("exit"); }
  void scrollWheel(const ui::ScrollEvent& e) override {
    if (!takesScroll_) {
      PlatformView::scrollWheel(e);
      return;
    }
    log_->push_back("scroll " + std::to_string(static_cast<int>(e.deltaX)) + "," + std::to_string(static_cast<int>(e.deltaY)));
  }
  void keyDown(const ui::KeyEvent& e) override { log_->push_back("key " + e.characters); }
  bool acceptsFirstResponder() const override { return true; }
  bool acceptsFirstMouse() const override { return firstMouse_; }

 private:
  void note(const char* what, platform::Point p) {
    log_->push_back(std::string(what) + " " + std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y)));
  }
  std::shared_ptr<std::vector<std::string>> log_;
  bool firstMouse_;
  bool takesScroll_;
};

class WindowServerDispatchTest : public SimPlatformTest {
 protected:
  WindowServerDispatchTest() {
    desktop.addDisplay({1440, 900});
    editor = launchEditor();
  }

  // A window of the program at a global frame (y down), showing a recorder, in front of the program's
  // others; panels are non-activating.
  std::unique_ptr<ui::Window> window(Rect global, bool panel = false, bool firstMouse = false) {
    const uint64_t style = panel ? ui::kNonactivatingPanel : ui::kTitled;
    auto w = std::make_unique<ui::Window>(Rect{global.minX(), 900 - global.maxY(), global.width(), global.height()}, style,
                                          panel, &bridge);
    w->setContentView(std::make_unique<Recorder>(log, firstMouse));
    w->orderFront();
    return w;
  }
  // What reached the recorders since last asked; the pointer's comings and goings only when asked.
  std::vector<std::string> taken(bool crossings = false) {
    std::vector<std::string> out;
    for (auto& entry : std::exchange(*log, {}))
      if (crossings || (entry != "enter" && entry != "exit")) out.push_back(std::move(entry));
    return out;
  }
  size_t eventsOf(pid_t pid) {
    size_t n = 0;
    for (const auto& d : sim.events().delivered()) n += d.pid == pid;
    return n;
  }
  bool click(Point at) {
    sim.events().click(at);
    loop.runUntilIdle();
    return sim.events().lastTarget() == desktop.ownPid();
  }

  platform::ScopedPlatform installed{sim.record()};
  sim::SimWindowBridge bridge{desktop, &sim.notifications()};
  ui::ScopedEventDispatch dispatch{sim.events()};
  std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
  pid_t editor{0};
};

TEST_F(WindowServerDispatchTest, AClickReachesTheFrontWindowUnderThePointerOnly) {
  auto own = window({100, 100, 400, 300});
  desktop.focusWindow(desktop.windowsOf(editor).front()->number);  // the editor's window over the program's
  loop.runUntilIdle();
  // Where the editor's window lies over the program's, the editor takes the click.
  const size_t before = eventsOf(editor);
  EXPECT_FALSE(click({350, 250}));
  EXPECT_TRUE(taken().empty());
  EXPECT_EQ(eventsOf(editor), before + 3) << "the move there, the press and the release";
  // Beside it the program's window takes it, in its own coordinates, and the program comes forward.
  EXPECT_TRUE(click({150, 150}));
  EXPECT_EQ(taken(), (std::vector<std::string>{"down 50,50", "up 50,50"}));
  EXPECT_EQ(desktop.frontmostPid(), desktop.ownPid());
  // Brought to the front, the program's window takes the click where the editor's took it before.
  own->orderFront();
  EXPECT_TRUE(click({350, 250}));
  EXPECT_EQ(taken(), (std::vector<std::string>{"down 250,150", "up 250,150"}));
}

TEST_F(WindowServerDispatchTest, TheDockAndTheMenuBarLieAboveTheProgramsOrdinaryWindows) {
  auto own = window({0, 0, 1440, 900});
  const Rect dock = *desktop.dockStripFrame();
  struct Case {
    const char* where;
    Point at;
    bool program;
  };
  const Case cases[] = {{"menu bar", {700, 10}, false}, {"Dock", dock.center(), false}, {"desktop area", {700, 400}, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(click(c.at), c.program) << c.where;
    EXPECT_EQ(taken().empty(), !c.program) << c.where;
  }
  // A panel at the status level lies over the menu bar and takes the click there.
  auto status = window({600, 0, 200, 24}, true);
  status->setLevel(ui::kStatusWindowLevel);
  EXPECT_TRUE(click({700, 10}));
  EXPECT_EQ(taken(), (std::vector<std::string>{"down 100,10", "up 100,10"}));
}

TEST_F(WindowServerDispatchTest, TheWindowAPressWentDownInTakesTheDragsAndTheRelease) {
  auto own = window({100, 600, 300, 200});
  auto& events = sim.events();
  events.moveMouse({150, 650});
  events.pressButton(MouseButton::left);
  events.moveMouse({500, 300});  // over the editor's window
  events.releaseButton(MouseButton::left);
  loop.runUntilIdle();
  // The pointer came in before the press, and is outside the view once the release is over.
  EXPECT_EQ(taken(true), (std::vector<std::string>{"enter", "down 50,50", "drag 400,-300", "up 400,-300", "exit"}));
  EXPECT_EQ(eventsOf(editor), 0u) << "the editor's window saw none of the press";
}

TEST_F(WindowServerDispatchTest, ThePointerEntersTheProgramsWindowAndLeavesItForOneInFront) {
  auto own = window({100, 100, 400, 300});
  desktop.focusWindow(desktop.windowsOf(editor).front()->number);
  auto& events = sim.events();
  events.moveMouse({150, 150});
  events.moveMouse({160, 160});
  EXPECT_EQ(taken(true), (std::vector<std::string>{"enter"}));
  // Still inside the program's window's frame, but under the editor's window in front of it.
  events.moveMouse({350, 250});
  EXPECT_EQ(taken(true), (std::vector<std::string>{"exit"}));
  events.moveMouse({150, 150});
  EXPECT_EQ(taken(true), (std::vector<std::string>{"enter"}));
}

TEST_F(WindowServerDispatchTest, TheKeyboardGoesToAMenuAHotKeyOrTheFrontApplicationsKeyWindow) {
  auto own = window({100, 600, 300, 200});
  own->makeKey();
  own->makeFirstResponder(own->contentView());
  auto& events = sim.events();
  // The editor is in front: its key window gets the key.
  events.pressKey(KeyCode::a, 0);
  EXPECT_TRUE(taken().empty());
  EXPECT_EQ(events.lastTarget(), editor);
  // The program in front: its key window's first responder does.
  sim.ownApplication().activate(true);
  events.pressKey(KeyCode::a, 0);
  EXPECT_EQ(taken(), (std::vector<std::string>{"key a"}));
  // A registered global shortcut takes its key before any window.
  sim.hotKeys().setShortcut(platform::HotKeyShortcut(KeyCode::a, platform::EventFlags::control), "test.shortcut");
  events.pressKey(KeyCode::a, platform::EventFlags::control);
  EXPECT_TRUE(taken().empty());
  EXPECT_FALSE(events.lastTarget().has_value());
  // An open menu has the keyboard before the shortcut, with another application in front: the item
  // whose key equivalent it is runs.
  desktop.activateApplication(editor);
  std::vector<std::string> chosen;
  ui::MenuItem item(ui::MenuItem::Kind::action, "Act");
  item.shortcut = ui::KeyboardShortcut{ui::KeyEquivalent{"a"}, ui::modifiers::control};
  item.perform = [&] { chosen.push_back("Act"); };
  ui::MenuWindow::Options options;
  options.items = {item};
  options.anchor = Rect{800, 300, 100, 20};
  options.bridge = &bridge;
  auto menu = ui::MenuWindow::open(std::move(options));
  events.pressKey(KeyCode::a, platform::EventFlags::control);
  loop.runUntilIdle();
  EXPECT_EQ(chosen, (std::vector<std::string>{"Act"}));
  EXPECT_EQ(events.lastTarget(), desktop.ownPid());
  EXPECT_TRUE(taken().empty());
  menu.reset();
  // A key non-activating panel takes the keys while another application is in front.
  auto panel = window({600, 600, 200, 100}, true);
  panel->makeKey();
  panel->makeFirstResponder(panel->contentView());
  events.pressKey(KeyCode::b, 0);
  EXPECT_EQ(taken(), (std::vector<std::string>{"key b"}));
  EXPECT_EQ(events.lastTarget(), desktop.ownPid());
}

TEST_F(WindowServerDispatchTest, AnOpenMenuHasThePointerAndAClickOutsideItOnlyClosesIt) {
  std::vector<std::string> chosen;
  ui::MenuItem item(ui::MenuItem::Kind::action, "Act");
  item.perform = [&] { chosen.push_back("Act"); };
  ui::MenuWindow::Options options;
  options.items = {item};
  options.anchor = Rect{800, 600, 100, 20};
  options.bridge = &bridge;
  auto menu = ui::MenuWindow::open(std::move(options));
  loop.runUntilIdle();
  // A click on the editor's window while the menu is open closes the menu and reaches nothing else.
  const size_t before = eventsOf(editor);
  click({350, 250});
  EXPECT_FALSE(menu->isOpen());
  EXPECT_TRUE(chosen.empty());
  EXPECT_EQ(eventsOf(editor), before);
  // Once it is closed, the click reaches the editor again.
  click({350, 250});
  EXPECT_EQ(eventsOf(editor), before + 3);
}

TEST_F(WindowServerDispatchTest, TheWheelReachesARepresentedView) {
  // A scroll view holding a represented view that scrolls itself, one that does not, then rows.
  std::vector<ui::View> rows;
  rows.push_back(ui::PlatformViewRepresentable([this] { return std::make_unique<Recorder>(log); }).frame(200, 40));
  rows.push_back(ui::PlatformViewRepresentable([this] { return std::make_unique<Recorder>(log, false, false); }).frame(200, 40));
  for (int i = 0; i < 20; ++i) rows.push_back(ui::Text("row " + std::to_string(i)).frame(200, 20).accessibilityIdentifier("r" + std::to_string(i)));
  ui::Window own(Rect{100, 900 - 300, 200, 200}, ui::kTitled, false, &bridge);
  own.setContentRootView(ui::ScrollView(ui::VStack(std::move(rows), 0)).frame(200, 200));
  own.orderFront();
  loop.runUntilIdle();
  auto rowTop = [&] {
    own.hostingView()->host().updateIfNeeded();
    const ui::AXElement tree = ui::accessibilityTree(own);
    const ui::AXElement* row = tree.find("r0");
    return row ? row->frame.minY() : -1;
  };
  const double top = rowTop();
  ASSERT_GT(top, 0);
  auto& events = sim.events();
  auto wheel = [&](Point at) {
    events.moveMouse(at);
    events.inject(platform::Event::wheelStep(at, -1));
    loop.runUntilIdle();
  };
  // Over the represented view that scrolls, the wheel is its alone.
  wheel({150, 120});
  EXPECT_EQ(taken().back(), "scroll 0,-40");
  EXPECT_EQ(rowTop(), top);
  // Over the one that lets it go, the scroll view around it scrolls.
  wheel({150, 160});
  EXPECT_TRUE(taken().empty());
  EXPECT_EQ(rowTop(), top - 40);
}

TEST_F(WindowServerDispatchTest, TheFirstClickOnAnInactivePanelGoesThroughOnlyToAViewThatAcceptsFirstMouse) {
  struct Case {
    bool acceptsFirstMouse;
    std::vector<std::string> first;
  };
  const Case cases[] = {{true, {"down 10,10", "up 10,10"}}, {false, {}}};
  for (const Case& c : cases) {
    desktop.activateApplication(editor);
    loop.runUntilIdle();
    auto panel = window({800, 100, 200, 100}, true, c.acceptsFirstMouse);
    ASSERT_FALSE(panel->isKeyWindow());
    EXPECT_TRUE(click({810, 110}));
    EXPECT_EQ(taken(), c.first) << "accepts first mouse: " << c.acceptsFirstMouse;
    // Either way the panel is key now and the program stays in the background (the panel never
    // activates it); the next click goes through.
    EXPECT_TRUE(panel->isKeyWindow());
    EXPECT_EQ(desktop.frontmostPid(), editor);
    EXPECT_TRUE(click({810, 110}));
    EXPECT_EQ(taken(), (std::vector<std::string>{"down 10,10", "up 10,10"}));
    panel->orderOut();
  }
}

// A panel that never becomes key takes the first click whatever its view says: no click could make it
// key, so none is spent on that.
TEST_F(WindowServerDispatchTest, APanelThatNeverBecomesKeyTakesTheFirstClick) {
  struct NeverKey final : ui::Window {
    using ui::Window::Window;
    bool canBecomeKeyWindow() const override { return false; }
  };
  desktop.activateApplication(editor);
  loop.runUntilIdle();
  NeverKey panel(Rect{800, 900 - 200, 200, 100}, ui::kNonactivatingPanel, true, &bridge);
  panel.setContentView(std::make_unique<Recorder>(log, false));
  panel.orderFront();
  loop.runUntilIdle();
  EXPECT_TRUE(click({810, 110}));
  EXPECT_EQ(taken(), (std::vector<std::string>{"down 10,10", "up 10,10"}));
  EXPECT_FALSE(panel.isKeyWindow());
  EXPECT_EQ(desktop.frontmostPid(), editor);
}

}  // namespace
}  // namespace quillmere::sim
