// What titled windows offer their owners: the delegate's say over closing and zooming, the title-bar
// buttons, the user's resizing within the limits, full screen by collection behaviour, ordering behind
// another window, the window's appearance; split views that share their length between panes; and the
// main menu, whose Command keys travel the responder chain.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimWindowBridge.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/NativeMenu.h"
#include "platform/ui/SplitView.h"
#include "platform/ui/TitleBarButtons.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace quillmere::platform::ui {
namespace {

// The members are declared in the order they depend on each other: the desktop needs the loop, and
// the bridge needs the desktop and the notification centre. They are destroyed in reverse, so
// nothing is torn down while a later member still refers to it. The windows are locals of the test
// bodies and are gone before any of these.
class WindowChromeTest : public ::testing::Test {
 protected:
  // The main menu is not held by the fixture, so it is cleared here as well as afterwards; a test
  // then starts without one whatever ran before it.
  WindowChromeTest() {
    desktop.addDisplay({1440, 900});
    setMainMenu(nullptr);
  }
  // The menu test at the end installs a handler that captures a local vector by reference.
  // Clearing it here keeps a later test from calling into a test body that has ended.
  ~WindowChromeTest() override {
    setMainMenu(nullptr);
    setApplicationActionHandler(nullptr);
  }
  VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  NotificationCenter notifications;
  sim::SimWindowBridge bridge{desktop, &notifications};
};

// Answers closing and zooming from its two flags, which are read at each call, so a test can flip
// them between steps. Everything goes into one list because the tests compare the order of the
// calls as well as their presence. A refused request is still recorded, since the push comes
// before the return.
struct Recorder final : WindowDelegate {
  bool allowClose{true};
  bool allowZoom{true};
  std::vector<std::string> calls;
  bool windowShouldClose(Window&) override {
    calls.push_back("shouldClose");
    return allowClose;
  }
  void windowWillClose(Window&) override { calls.push_back("willClose"); }
  bool windowShouldZoom(Window&, const Rect&) override {
    calls.push_back("shouldZoom");
    return allowZoom;
  }
};

TEST_F(WindowChromeTest, ATitleBarButtonHighlightsWhileHeldAndActsOnlyOnAReleaseInsideIt) {
  Window w(Rect{100, 100, 400, 300}, kTitled | kClosable | kResizable | kFullSizeContentView, false, &bridge);
  Recorder delegate;
  w.setDelegate(&delegate);
  w.setContentView(std::make_unique<PlatformView>());
  w.setButtonEnabled(WindowButton::miniaturize, false);
  w.makeKeyAndOrderFront();
  auto mouse = [&](MouseEvent::Type type, Point at) {
    MouseEvent e;
    e.type = type;
    e.location = at;
    return w.sendMouse(e);
  };
  const Point close = titleBarButtonFrame(WindowButton::close).center();
  // Rendered at scale 1, a point in the window is also a pixel index, so the button's centre can
  // be sampled directly.
  const RGBA lit = w.render(1).pixel(static_cast<int>(close.x), static_cast<int>(close.y));
  mouse(MouseEvent::Type::down, close);
  EXPECT_EQ(w.highlightedTitleBarButton(), WindowButton::close);
  // Held, the button is drawn darker.
  const RGBA held = w.render(1).pixel(static_cast<int>(close.x), static_cast<int>(close.y));
  // Colour components run from 0 to 1, so the margin of 0.2 demands a clear darkening and not a
  // rounding difference.
  EXPECT_LT(held.red, lit.red - 0.2);
  // Leaving the button drops the highlight while the mouse is still down, and the release out
  // there must not even ask the delegate, hence the empty call list.
  mouse(MouseEvent::Type::dragged, {close.x + 30, close.y + 30});
  EXPECT_FALSE(w.highlightedTitleBarButton());
  mouse(MouseEvent::Type::up, {close.x + 30, close.y + 30});
  EXPECT_TRUE(delegate.calls.empty());
  // Back inside before the release: the close asks the delegate, which may refuse.
  delegate.allowClose = false;
  mouse(MouseEvent::Type::down, close);
  // One press goes out of the button and back. The highlight has to return on re-entry without a
  // new mouse down, because the release is judged by where it happens.
  mouse(MouseEvent::Type::dragged, {close.x + 30, close.y});
  mouse(MouseEvent::Type::dragged, close);
  EXPECT_EQ(w.highlightedTitleBarButton(), WindowButton::close);
  mouse(MouseEvent::Type::up, close);
  EXPECT_FALSE(w.highlightedTitleBarButton());
  // Exactly one entry: the earlier release outside added nothing, and the refusal stops the close
  // before windowWillClose.
  EXPECT_EQ(delegate.calls, std::vector<std::string>{"shouldClose"});
  EXPECT_TRUE(w.isVisible());
  // A disabled button is no button: its press goes on to what lies under it.
  EXPECT_TRUE(w.titleBarButtonAt(titleBarButtonFrame(WindowButton::miniaturize).center()));
  // The button is still found by its position although it is disabled, so the position alone does
  // not decide: the press must highlight nothing and the release must not miniaturize.
  mouse(MouseEvent::Type::down, titleBarButtonFrame(WindowButton::miniaturize).center());
  EXPECT_FALSE(w.highlightedTitleBarButton());
  mouse(MouseEvent::Type::up, titleBarButtonFrame(WindowButton::miniaturize).center());
  EXPECT_FALSE(w.isMiniaturized());
  // The accessibility press is the same click: allowed now, it closes.
  delegate.allowClose = true;
  // The size check is an ASSERT because the lines after it index the first three children, which
  // are expected in the order close, minimize, zoom.
  const AXElement tree = accessibilityTree(w);
  ASSERT_GE(tree.children.size(), 3u);
  EXPECT_EQ(tree.children[0].subrole, "AXCloseButton");
  EXPECT_EQ(tree.children[1].subrole, "AXMinimizeButton");
  EXPECT_FALSE(tree.children[1].enabled);
  EXPECT_EQ(tree.children[2].subrole, "AXZoomButton");
  // perform() goes through the same question to the delegate, which is why allowClose had to be
  // set back to true first. The window leaves the screen, but the Window object lives on as a
  // local and can still be queried.
  EXPECT_TRUE(tree.children[0].perform());
  EXPECT_FALSE(w.isVisible());
}

TEST_F(WindowChromeTest, TheDelegateDecidesOnClosingAndZoomingAndHearsOfTheCloseFirst) {
  Window w(Rect{100, 100, 400, 300}, kTitled | kClosable | kResizable, false, &bridge);
  Recorder delegate;
  w.setDelegate(&delegate);
  // The observer writes into the delegate's own list, so the final comparison also fixes the order
  // between the two: the delegate hears of the close before the notification's observers do.
  auto token = notifications.addObserver(Window::kWillCloseNotification,
                                         [&](const Notification&) { delegate.calls.push_back("notification"); });
  w.setContentMaxSize({600, 500});
  delegate.allowZoom = false;
  EXPECT_FALSE(w.zoom(Rect{0, 0, 1440, 876}));
  delegate.allowZoom = true;
  EXPECT_TRUE(w.zoom(Rect{0, 0, 1440, 876}));
  // The requested 1440 by 876 is cut to 600 by 500 in each dimension separately.
  EXPECT_EQ(w.frame().size, (Size{600, 500})) << "within the maximum content size";

  w.orderFront();
  delegate.allowClose = false;
  EXPECT_FALSE(w.performClose());
  EXPECT_TRUE(w.isVisible());
  delegate.allowClose = true;
  EXPECT_TRUE(w.performClose());
  EXPECT_FALSE(w.isVisible());
  // Both zoom requests and both close requests ask first; only the accepted close goes on to
  // willClose and the notification.
  EXPECT_EQ(delegate.calls, (std::vector<std::string>{"shouldZoom", "shouldZoom", "shouldClose", "shouldClose", "willClose",
                                                      "notification"}));
}

// Having a button and being allowed its action go together: the window's own methods return false
// when the style mask lacks the button or the button was switched off.
TEST_F(WindowChromeTest, ButtonsFollowTheStyleMaskAndWhatWasDisabled) {
  Window plain(Rect{0, 0, 200, 100}, kTitled, false, &bridge);
  EXPECT_FALSE(plain.isButtonEnabled(WindowButton::close));
  EXPECT_FALSE(plain.performClose());
  EXPECT_FALSE(plain.miniaturize());
  Window full(Rect{0, 0, 200, 100}, kTitled | kClosable | kMiniaturizable | kResizable, false, &bridge);
  full.orderFront();
  EXPECT_TRUE(full.isButtonEnabled(WindowButton::zoom));
  // The mask still has kResizable, so the refused zoom below comes from the disabled button alone.
  full.setButtonEnabled(WindowButton::zoom, false);
  EXPECT_FALSE(full.zoom(Rect{0, 0, 800, 600}));
  // Hiding counts as disabling: isButtonEnabled turns false without a setButtonEnabled call.
  full.setButtonHidden(WindowButton::close, true);
  EXPECT_FALSE(full.isButtonEnabled(WindowButton::close));
  // A miniaturized window is no longer visible, so a caller cannot take isVisible() being false to
  // mean that it was closed.
  EXPECT_TRUE(full.miniaturize());
  EXPECT_TRUE(full.isMiniaturized());
  EXPECT_FALSE(full.isVisible());
  Window borderless(Rect{0, 0, 200, 100}, kBorderless, false, &bridge);
  EXPECT_TRUE(borderless.isButtonHidden(WindowButton::close)) << "no title bar, no buttons";
}

// A resizable window may enter full screen unless its behaviour is none or auxiliary. The primary
// behaviour grants it to a window that cannot be resized, and a panel is refused even when it is
// both resizable and primary.
TEST_F(WindowChromeTest, FullScreenFollowsTheCollectionBehaviour) {
  struct Case {
    uint64_t style;
    uint64_t behaviour;
    bool panel;
    bool can;
  };
  const std::vector<Case> cases{
      {kTitled | kResizable, 0, false, true},
      {kTitled | kResizable, collection::fullScreenNone, false, false},
      {kTitled | kResizable, collection::fullScreenAuxiliary, false, false},
      {kTitled, collection::fullScreenPrimary, false, true},
      {kTitled, 0, false, false},
      {kTitled | kResizable, collection::fullScreenPrimary, true, false},
  };
  for (const auto& c : cases) {
    Window w(Rect{0, 0, 300, 200}, c.style, c.panel, &bridge);
    w.setCollectionBehavior(c.behaviour);
    EXPECT_EQ(w.canEnterFullScreen(), c.can) << c.style << " " << c.behaviour << " " << c.panel;
  }
}

TEST_F(WindowChromeTest, TheUserResizesWithinTheLimitsAndKeepsTheTopEdge) {
  Window w(Rect{100, 100, 400, 300}, kTitled | kResizable, false, &bridge);
  w.setContentMinSize({300, 200});
  w.setContentMaxSize({800, 600});
  // userResize takes the size asked for and returns the size granted after the limits.
  EXPECT_EQ(w.userResize({100, 100}), (Size{300, 200}));
  // Frames have their origin at the bottom left, so the top edge starts at 100 + 300 = 400.
  // Shrinking to a height of 200 must therefore raise the origin's y to 200 to hold the top in
  // place.
  EXPECT_EQ(w.frame().maxY(), 400);
  EXPECT_EQ(w.userResize({2000, 2000}), (Size{800, 600}));
  Window fixed(Rect{0, 0, 400, 300}, kTitled, false, &bridge);
  EXPECT_EQ(fixed.userResize({500, 500}), (Size{400, 300})) << "not resizable";
}

TEST_F(WindowChromeTest, AWindowOrdersDirectlyBehindAnother) {
  Window back(Rect{0, 0, 100, 100}, kTitled, false, &bridge);
  Window middle(Rect{0, 0, 100, 100}, kTitled, false, &bridge);
  Window front(Rect{0, 0, 100, 100}, kTitled, false, &bridge);
  // Each orderFront puts its window above the earlier ones, giving front, middle, back from the
  // top. Moving back below front must then place it between the two, not at the bottom.
  for (Window* w : {&back, &middle, &front}) w->orderFront();
  back.orderBelow(front.windowNumber());
  std::vector<uint32_t> order;
  for (const auto* w : desktop.ownWindowsFrontToBack()) order.push_back(w->number);
  EXPECT_EQ(order, (std::vector<uint32_t>{front.windowNumber(), back.windowNumber(), middle.windowNumber()}));
  back.orderBelow(987654);  // no such window: to the front
  EXPECT_EQ(desktop.ownWindowsFrontToBack().front()->number, back.windowNumber());
}

// Counts the change callbacks, so a test can tell one notification from a repeated one.
class AppearanceProbe final : public PlatformView {
 public:
  int changes{0};
  void viewDidChangeEffectiveAppearance() override { ++changes; }
};

TEST_F(WindowChromeTest, ViewsHearWhenTheWindowAppearanceChanges) {
  Window w(Rect{0, 0, 100, 100}, kTitled, false, &bridge);
  auto root = std::make_unique<PlatformView>(Rect{0, 0, 100, 100});
  // The probe sits one level below the content view, so the change has to travel down the view
  // tree to reach it. The raw pointer stays good after the root is moved, because the tree keeps
  // owning the probe.
  auto* probe = static_cast<AppearanceProbe*>(root->addSubview(std::make_unique<AppearanceProbe>()));
  w.setContentView(std::move(root));
  EXPECT_EQ(probe->effectiveAppearance(), Appearance::aqua);
  w.setAppearance(Appearance::darkAqua);
  // Setting the same appearance again must not notify: the count stays at 1.
  w.setAppearance(Appearance::darkAqua);
  EXPECT_EQ(probe->changes, 1);
  EXPECT_EQ(probe->effectiveAppearance(), Appearance::darkAqua);
}

// A controller with an empty view, enough to give a split view item something to lay out.
class Pane final : public ViewController {
 protected:
  std::unique_ptr<PlatformView> loadView() override { return std::make_unique<PlatformView>(); }
};

TEST_F(WindowChromeTest, ASplitViewGivesWhatTheOtherPanesLeaveToTheOneThatHoldsLeast) {
  auto controller = std::make_unique<SplitViewController>();
  auto fixed = std::make_unique<SplitViewItem>(std::make_unique<Pane>());
  // Equal minimum and maximum pin this pane at 100, so it can take none of the spare length.
  fixed->minimumThickness = fixed->maximumThickness = 100;
  auto loose = std::make_unique<SplitViewItem>(std::make_unique<Pane>());
  loose->minimumThickness = 50;
  // held keeps the default priority. Against it, 240 makes this the pane that gives way and
  // receives the spare length.
  loose->holdingPriority = 240;
  auto held = std::make_unique<SplitViewItem>(std::make_unique<Pane>());
  held->minimumThickness = 80;
  auto hidden = std::make_unique<SplitViewItem>(std::make_unique<Pane>());
  hidden->canCollapse = hidden->isCollapsed = true;
  // Ownership moves to the controller and the local pointers are empty afterwards; from here the
  // panes are reached by index, in the order they were added.
  for (auto* item : {&fixed, &loose, &held, &hidden}) controller->addSplitViewItem(std::move(*item));
  SplitView& split = controller->splitView();
  split.setVertical(true);
  split.setDividerStyle(SplitView::DividerStyle::thin);
  split.setFrame(Rect{0, 0, 500, 300});
  split.layoutSubtreeIfNeeded();
  const auto& panes = split.panes();
  EXPECT_EQ(panes[0].view->frame(), Rect(0, 0, 100, 300));
  // Of the 500 points, two thin dividers take 2, the fixed pane 100 and the held pane its minimum
  // of 80, which leaves 318. The pane starts at 101, after the first divider, and ends at 419,
  // where the second one begins.
  EXPECT_EQ(panes[1].view->frame(), Rect(101, 0, 318, 300));
  EXPECT_EQ(panes[2].view->frame(), Rect(420, 0, 80, 300));
  EXPECT_TRUE(panes[3].view->isHidden());
  EXPECT_EQ(split.dividerRects(), (std::vector<Rect>{Rect(100, 0, 1, 300), Rect(419, 0, 1, 300)})) << "none for a collapsed pane";

  // The same panes are now stacked, so the thicknesses apply to heights. The second pane starts at
  // 109: the fixed 100 plus a thick divider of 9.
  split.setVertical(false);
  split.setDividerStyle(SplitView::DividerStyle::thick);
  split.layoutSubtreeIfNeeded();
  EXPECT_EQ(panes[0].view->frame(), Rect(0, 0, 500, 100));
  EXPECT_EQ(panes[1].view->frame().minY(), 109);
}

TEST_F(WindowChromeTest, MenuItemsBelongToOneMenuAndInsertAtMostAtTheEnd) {
  auto a = std::make_shared<NativeMenu>("A");
  auto b = std::make_shared<NativeMenu>("B");
  auto item = NativeMenuItem::make("Copy", "copy:", "c");
  // The index 7 lies past the end of an empty menu and is brought down to 0 instead of failing.
  a->insertItem(item, 7);
  EXPECT_EQ(a->indexOfItem(*item), 0);
  EXPECT_EQ(item->menu(), a.get());
  // Adding an item to another menu takes it out of the one it was in, so its menu() pointer and
  // the menus' item lists stay in agreement.
  b->addItem(item);
  EXPECT_EQ(a->numberOfItems(), 0u);
  EXPECT_EQ(item->menu(), b.get());
  b->removeItem(*item);
  EXPECT_EQ(item->menu(), nullptr);
  EXPECT_EQ(b->indexOfItem(*item), -1);
}

TEST_F(WindowChromeTest, KeyEquivalentsMatchKeyAndModifiersAndSkipDisabledItems) {
  auto menu = std::make_shared<NativeMenu>();
  auto sub = std::make_shared<NativeMenu>("Edit");
  auto undo = NativeMenuItem::make("Undo", "undo:", "z");
  auto redo = NativeMenuItem::make("Redo", "redo:", "z");
  // Undo and redo share the key z and differ only in this mask, so the lookup must compare
  // modifiers exactly. Command with Option matches neither of them.
  redo->keyEquivalentModifierMask = modifiers::command | modifiers::shift;
  auto paste = NativeMenuItem::make("Paste", "paste:", "v");
  paste->enabled = false;
  for (auto& i : {undo, redo, paste}) sub->addItem(i);
  auto holder = NativeMenuItem::make();
  // The items are reachable only through this submenu, so the lookups on the outer menu also show
  // that the search descends.
  holder->submenu = sub;
  menu->addItem(holder);
  EXPECT_EQ(menu->itemForKeyEquivalent(KeyEvent::named("z", modifiers::command)), undo);
  EXPECT_EQ(menu->itemForKeyEquivalent(KeyEvent::named("z", modifiers::command | modifiers::shift)), redo);
  EXPECT_EQ(menu->itemForKeyEquivalent(KeyEvent::named("z", modifiers::command | modifiers::option)), nullptr);
  EXPECT_EQ(menu->itemForKeyEquivalent(KeyEvent::named("v", modifiers::command)), nullptr) << "disabled";
  // containsAction asks whether an item exists, not whether it can be used: the disabled Paste is
  // found here although its key equivalent is not.
  EXPECT_TRUE(menu->containsAction("paste:"));
  EXPECT_FALSE(menu->containsAction("cut:"));
}

// Stands for a view that handles copy: alone. Returning false for other actions lets them pass on
// along the chain, and keys counts the presses that arrive as ordinary key events.
class KeyTaker final : public PlatformView {
 public:
  std::vector<std::string> performed;
  int keys{0};
  bool acceptsFirstResponder() const override { return true; }
  bool tryToPerform(const std::string& action) override {
    if (action != "copy:") return false;
    performed.push_back(action);
    return true;
  }
  void keyDown(const KeyEvent&) override { ++keys; }
};

TEST_F(WindowChromeTest, AMenuActionTravelsFromTheFirstResponderToTheApplication) {
  Window w(Rect{0, 0, 300, 200}, kTitled | kClosable, false, &bridge);
  auto taker = std::make_unique<KeyTaker>();
  // Taken before the move below, since the window owns the view from then on.
  KeyTaker* view = taker.get();
  w.setContentView(std::move(taker));
  w.makeKeyAndOrderFront();
  ASSERT_TRUE(w.makeFirstResponder(view));
  std::vector<std::string> application;
  // The handler records everything that reaches it but claims only terminate:, so the list shows
  // which actions got past the view, including those nobody took.
  setApplicationActionHandler([&](const std::string& action) {
    application.push_back(action);
    return action == "terminate:";
  });
  auto edit = std::make_shared<NativeMenu>("Edit");
  // Only the first entry is written as std::pair: the type of the list is deduced from it, and the
  // bare braces that follow convert to that type.
  for (auto [action, key] : {std::pair{"copy:", "c"}, {"selectAll:", "a"}, {"terminate:", "q"}})
    edit->addItem(NativeMenuItem::make(action, action, key));
  auto holder = NativeMenuItem::make();
  holder->submenu = edit;
  auto main = std::make_shared<NativeMenu>();
  main->addItem(holder);
  setMainMenu(main);

  EXPECT_TRUE(w.sendKey(KeyEvent::named("c", modifiers::command)));
  EXPECT_EQ(view->performed, std::vector<std::string>{"copy:"});
  EXPECT_EQ(view->keys, 0) << "taken by the menu";
  // The item matches, but the view and then the application decline selectAll:, so the key event
  // falls back to the view's keyDown.
  w.sendKey(KeyEvent::named("a", modifiers::command));
  EXPECT_EQ(view->keys, 1) << "nobody takes selectAll: here: the key goes on to the view";
  EXPECT_TRUE(w.sendKey(KeyEvent::named("q", modifiers::command)));
  // copy: is absent because the view took it, which ended its journey before the application.
  EXPECT_EQ(application, (std::vector<std::string>{"selectAll:", "terminate:"}));
  w.sendKey(KeyEvent::named("x", modifiers::command));
  EXPECT_EQ(view->keys, 2) << "no item: a plain key";
}

}  // namespace
}  // namespace quillmere::platform::ui
