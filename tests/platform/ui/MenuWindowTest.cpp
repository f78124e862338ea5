// Menus in windows of their own: opened by a click on a pull-down or pop-up button (or a right click),
// placed by what opened them and kept on the screen, chosen by a click, by a press dragged onto an item
// and by the keyboard (skipping separators and disabled items), closed by Escape and by a click outside
// that reaches nothing else, and drawn by the desktop renderer in light and dark. A menu taller than its
// screen scrolls (its arrows on the virtual clock, the wheel, the keyboard), one wider is cut to it with
// its key equivalents whole, and typing selects by the prefix typed within a second.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/TemporaryDirectory.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/Controls.h"
#include "platform/sim/DesktopRenderer.h"
#include "platform/sim/SimWindowBridge.h"
#include "platform/ui/MenuBarExtra.h"
#include "platform/ui/MenuWindow.h"
#include "platform/ui/State.h"
#include "platform/ui/Views.h"
#include "platform/ui/Window.h"

namespace quillmere::platform::ui {
namespace {

struct WithDisplay {
  explicit WithDisplay(sim::Desktop& desktop) { desktop.addDisplay({1440, 900}); }
};

class MenuWindowTest : public ::testing::Test {
 protected:
  TemporaryDirectory home;
  VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  WithDisplay display{desktop};
  sim::SimPlatform simulated{loop, desktop, sim::SimPlatform::Options{home.path(), {"quillmere"}, std::nullopt, false}};
  ScopedPlatform installed{simulated.record()};
  sim::SimWindowBridge bridge{desktop, &simulated.notifications()};
  std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<State<std::string>> size = std::make_shared<State<std::string>>(std::string("M"));
  std::unique_ptr<Window> window;

  std::function<void()> note(std::string what) {
    auto l = log;
    return [l, what] { l->push_back(what); };
  }

  // A window at global (x, y) with a pull-down, a pop-up, a plain button and a view with a context menu.
  void openWindow(double x = 100, double y = 300, Appearance appearance = Appearance::aqua) {
    std::vector<View> actions{Button("Rename", note("Rename")),
                              Divider(),
                              Button("Archive", note("Archive")).disabled(true),
                              Button("Delete", note("Delete")).keyboardShortcut(KeyEquivalent{"d"}, modifiers::command)};
    View content =
        VStack({HStack({Menu("Actions", actions).accessibilityIdentifier("actions"), Spacer(),
                        Button("Beside", note("Beside")).accessibilityIdentifier("beside")}),
                Picker<std::string>("Size", size->binding(), {{"S", "Small"}, {"M", "Medium"}, {"L", "Large"}})
                    .accessibilityIdentifier("size"),
                Text("Canvas").frame(200, 60).contentShape(Shape::rectangle()).contextMenu({Button("Copy", note("Copy")), Button("Paste", note("Paste"))}),
                Spacer()},
               8)
            .padding(20)
            .frame(400, 300, Alignment::topLeading());
    window = std::make_unique<Window>(Rect{x, 900 - y - 300, 400, 300}, kTitled, false, &bridge);
    window->setAppearance(appearance);
    window->setContentRootView(content);
    window->makeKeyAndOrderFront();
    loop.runUntilIdle();
  }

  // A frame in global coordinates, found by identifier or label in the window's accessibility tree.
  Rect frameOf(const std::string& name) {
    loop.runUntilIdle();
    const AXElement tree = accessibilityTree(*window);
    const AXElement* e = tree.find(name);
    if (!e) e = tree.findByLabel(name);
    EXPECT_NE(e, nullptr) << name;
    const Rect g = window->globalFrame();
    return e ? e->frame.offsetBy(g.minX(), g.minY()) : Rect{};
  }
  Point centre(const Rect& r) { return {r.midX(), r.midY()}; }
  Rect itemFrame(const std::string& title) {
    MenuWindow* menu = MenuWindow::tracking();
    EXPECT_NE(menu, nullptr);
    auto f = menu ? menu->globalFrameOfItem(title) : std::nullopt;
    EXPECT_TRUE(f.has_value()) << title;
    return f.value_or(Rect{});
  }

  // The window under the pointer gets the event, as the window server delivers it; an open menu takes
  // every one.
  Window* target(Point global) {
    if (MenuWindow* menu = MenuWindow::tracking()) return menu;
    return window->globalFrame().contains(global) ? window.get() : nullptr;
  }
  void send(Window& to, MouseEvent::Type type, Point global, MouseButton button = MouseButton::left) {
    MouseEvent e;
    e.type = type;
    e.button = button;
    const Rect g = to.globalFrame();
    e.location = {global.x - g.minX(), global.y - g.minY()};
    to.sendMouse(e);
  }
  void click(Point global, MouseButton button = MouseButton::left) {
    Window* w = target(global);
    ASSERT_NE(w, nullptr);
    const uint32_t number = w->windowNumber();
    send(*w, MouseEvent::Type::down, global, button);
    if (Window* still = Window::withNumber(number)) send(*still, MouseEvent::Type::up, global, button);
    loop.runUntilIdle();
  }
  void move(Point global) {
    if (Window* w = target(global)) send(*w, MouseEvent::Type::moved, global);
    loop.runUntilIdle();
  }
  // A press at `from`, dragged in steps to `to` and released there: every event goes to the window that
  // took the press, as the system sends a drag.
  void drag(Point from, Point to) {
    Window* w = target(from);
    ASSERT_NE(w, nullptr);
    const uint32_t number = w->windowNumber();
    send(*w, MouseEvent::Type::down, from);
    for (int i = 1; i <= 4; ++i) {
      Window* still = Window::withNumber(number);
      if (!still) return;
      send(*still, MouseEvent::Type::dragged, {from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4});
    }
    if (Window* still = Window::withNumber(number)) send(*still, MouseEvent::Type::up, to);
    loop.runUntilIdle();
  }
  void key(const std::string& name, uint64_t mods = 0) {
    KeyEvent down = KeyEvent::named(name, mods);
    Window* w = Window::keyEventTarget(true);
    ASSERT_NE(w, nullptr);
    w->sendKey(down);
    KeyEvent up = down;
    up.isDown = false;
    if (Window* t = Window::keyEventTarget(true)) t->sendKey(up);
    loop.runUntilIdle();
  }
  std::optional<std::string> highlighted() {
    MenuWindow* menu = MenuWindow::tracking();
    if (!menu || !menu->highlightedRow()) return std::nullopt;
    return menu->shownItem(*menu->highlightedRow()).title;
  }

  // A window at the top of the screen holding one pull-down of `items`.
  void openMenuButton(std::vector<View> items, Appearance appearance = Appearance::aqua) {
    View content = VStack({Menu("Many", std::move(items)).accessibilityIdentifier("many"), Spacer()})
                       .padding(20)
                       .frame(400, 200, Alignment::topLeading());
    window = std::make_unique<Window>(Rect{100, 900 - 60 - 200, 400, 200}, kTitled, false, &bridge);
    window->setAppearance(appearance);
    window->setContentRootView(content);
    window->makeKeyAndOrderFront();
    loop.runUntilIdle();
  }
  // Items "Item 1" to "Item N", each noting its title when chosen.
  std::vector<View> numberedItems(int n) {
    std::vector<View> items;
    for (int i = 1; i <= n; ++i) items.push_back(Button("Item " + std::to_string(i), note("Item " + std::to_string(i))));
    return items;
  }
  void scrollWheel(Point global, double dy) {
    Window* w = target(global);
    ASSERT_NE(w, nullptr);
    ScrollEvent e;
    const Rect g = w->globalFrame();
    e.location = {global.x - g.minX(), global.y - g.minY()};
    e.deltaY = dy;
    w->sendScroll(e);
    loop.runUntilIdle();
  }
  // The row's frame lies whole in the band the menu shows rows in.
  bool shown(const std::string& title) {
    MenuWindow* menu = MenuWindow::tracking();
    const Rect row = itemFrame(title);
    const Rect g = menu->globalFrame();
    const Rect band = menu->rowViewport().offsetBy(g.minX(), g.minY());
    return row.minY() >= band.minY() && row.maxY() <= band.maxY();
  }
};

TEST_F(MenuWindowTest, AMenuTallerThanItsScreenIsCutThereAndScrollsWhileThePointerRestsOnAnArrow) {
  openMenuButton(numberedItems(60));
  click(centre(frameOf("many")));
  MenuWindow* menu = MenuWindow::tracking();
  ASSERT_NE(menu, nullptr);
  const Rect visible = desktop.visibleFrame(desktop.displays().front());
  const Rect g = menu->globalFrame();
  EXPECT_GE(g.minY(), visible.minY());
  EXPECT_LE(g.maxY(), visible.maxY()) << "cut at the screen's bottom";
  EXPECT_FALSE(menu->scrollArrowFrame(true).has_value()) << "the top is not cut";
  const auto down = menu->scrollArrowFrame(false);
  ASSERT_TRUE(down.has_value());
  EXPECT_TRUE(shown("Item 1"));
  EXPECT_FALSE(shown("Item 60"));
  // A click where the last item would lie, on the arrow, chooses nothing.
  const Point arrow{g.minX() + down->midX(), g.minY() + down->midY()};
  click(arrow);
  EXPECT_NE(MenuWindow::tracking(), nullptr);
  EXPECT_TRUE(log->empty());
  // Resting there scrolls, on the clock, until the last item shows and the arrow goes.
  move(arrow);
  const double before = menu->scrollOffset();
  loop.advance(seconds(0.2));
  EXPECT_GT(menu->scrollOffset(), before) << "it scrolls while the pointer rests on the arrow";
  EXPECT_TRUE(menu->scrollArrowFrame(true).has_value()) << "the top is cut now";
  loop.advance(seconds(20));
  EXPECT_EQ(menu->scrollOffset(), menu->maximumScrollOffset());
  EXPECT_FALSE(menu->scrollArrowFrame(false).has_value());
  EXPECT_TRUE(shown("Item 60"));
  EXPECT_FALSE(shown("Item 1"));
  // Resting on the top arrow scrolls back.
  const auto up = menu->scrollArrowFrame(true);
  ASSERT_TRUE(up.has_value());
  move({g.minX() + up->midX(), g.minY() + up->midY()});
  loop.advance(seconds(20));
  EXPECT_EQ(menu->scrollOffset(), 0);
  EXPECT_TRUE(shown("Item 1"));
  // With the pointer off the menu, Up goes to the last item and brings it into view.
  move({g.maxX() + 40, g.midY()});
  key("up");
  click(centre(itemFrame("Item 60")));
  EXPECT_EQ(*log, (std::vector<std::string>{"Item 60"}));
}

TEST_F(MenuWindowTest, APopUpTallerThanItsScreenKeepsItsSelectedItemOverItsButtonAndIsCutAtBothEnds) {
  auto choice = std::make_shared<State<std::string>>(std::string("50"));
  std::vector<std::pair<std::string, std::string>> options;
  for (int i = 1; i <= 60; ++i) options.push_back({std::to_string(i), "Choice " + std::to_string(i)});
  View content = VStack({Spacer(), Picker<std::string>("Choice", choice->binding(), options).accessibilityIdentifier("choice")})
                     .padding(20)
                     .frame(400, 300, Alignment::topLeading());
  window = std::make_unique<Window>(Rect{100, 200, 400, 300}, kTitled, false, &bridge);
  window->setContentRootView(content);
  window->makeKeyAndOrderFront();
  loop.runUntilIdle();
  const Rect button = frameOf("choice");
  click(centre(button));
  MenuWindow* menu = MenuWindow::tracking();
  ASSERT_NE(menu, nullptr);
  const Rect visible = desktop.visibleFrame(desktop.displays().front());
  EXPECT_GE(menu->globalFrame().minY(), visible.minY());
  EXPECT_LE(menu->globalFrame().maxY(), visible.maxY());
  EXPECT_NEAR(itemFrame("Choice 50").midY(), button.midY(), 1) << "the selected item stays over the button";
  EXPECT_TRUE(shown("Choice 50"));
  EXPECT_EQ(highlighted(), "Choice 50");
  EXPECT_TRUE(menu->scrollArrowFrame(true).has_value());
  EXPECT_TRUE(menu->scrollArrowFrame(false).has_value());
  key("down");
  key("return");
  EXPECT_EQ(choice->binding().get(), "51");
}

TEST_F(MenuWindowTest, TheWheelScrollsACutMenuAndTheKeyboardBringsTheHighlightedItemIntoView) {
  openMenuButton(numberedItems(60));
  click(centre(frameOf("many")));
  MenuWindow* menu = MenuWindow::tracking();
  ASSERT_NE(menu, nullptr);
  const Rect g = menu->globalFrame();
  const Point middle{g.midX(), g.midY()};
  move(middle);
  scrollWheel(middle, -100);
  EXPECT_EQ(menu->scrollOffset(), 100) << "rolled towards the end, the rows move up";
  scrollWheel(middle, 40);
  EXPECT_EQ(menu->scrollOffset(), 60);
  scrollWheel(middle, 1000);
  EXPECT_EQ(menu->scrollOffset(), 0) << "no further than the first item";
  // Up with nothing highlighted goes to the last item, scrolled into view.
  move({g.maxX() + 40, g.midY()});
  key("up");
  EXPECT_EQ(highlighted(), "Item 60");
  EXPECT_TRUE(shown("Item 60"));
  // Down past the bottom of the view follows the highlight, and Up back past its top.
  key("escape");
  click(centre(frameOf("many")));
  menu = MenuWindow::tracking();
  ASSERT_NE(menu, nullptr);
  for (int i = 0; i < 45; ++i) key("down");
  EXPECT_EQ(highlighted(), "Item 45");
  EXPECT_TRUE(shown("Item 45"));
  EXPECT_GT(menu->scrollOffset(), 0);
  for (int i = 0; i < 44; ++i) key("up");
  EXPECT_EQ(highlighted(), "Item 1");
  EXPECT_TRUE(shown("Item 1"));
  key("return");
  EXPECT_EQ(*log, (std::vector<std::string>{"Item 1"}));
}

TEST_F(MenuWindowTest, AMenuWiderThanItsScreenEndsItsLongTitleInAnEllipsisAndKeepsItsKeyEquivalentWhole) {
  for (Appearance appearance : {Appearance::aqua, Appearance::darkAqua}) {
    SCOPED_TRACE(appearanceName(appearance));
    const std::string longTitle(200, 'W');
    openMenuButton({Button(longTitle, note("long")).keyboardShortcut(KeyEquivalent{"1"}, modifiers::command | modifiers::option | modifiers::control),
                    Button("Quit", note("Quit")).keyboardShortcut(KeyEquivalent{"q"}, modifiers::command)},
                   appearance);
    click(centre(frameOf("many")));
    MenuWindow* menu = MenuWindow::tracking();
    ASSERT_NE(menu, nullptr);
    const Rect visible = desktop.visibleFrame(desktop.displays().front());
    const Rect g = menu->globalFrame();
    EXPECT_GE(g.minX(), visible.minX());
    EXPECT_LE(g.maxX(), visible.maxX()) << "no wider than the screen";
    const Rect row = itemFrame(longTitle);
    const Bitmap shot = sim::renderDesktop(desktop, sim::DesktopRenderOptions(1, 1));
    const RGBA back = shot.colorAt({g.minX() + 3, row.midY()});
    auto inked = [&](double from, double to) {
      for (double x = from; x < to; ++x)
        for (double y = row.minY() + 4; y < row.maxY() - 4; ++y)
          if (std::abs(shot.colorAt({x, y}).red - back.red) > 0.3) return true;
      return false;
    };
    // The key equivalent stands at the right edge, whole; a gap of the menu's background lies between it
    // and the title, which gives way.
    EXPECT_TRUE(inked(g.maxX() - 24, g.maxX() - 14)) << "the key equivalent's last glyph";
    EXPECT_TRUE(inked(g.maxX() - 60, g.maxX() - 40)) << "its modifiers";
    // The key equivalent's left end: its leftmost inked column before a blank run wider than a glyph's gap.
    double keysStart = g.maxX() - 14;
    for (double x = keysStart, blank = 0; x > g.minX() && blank < 12; --x) {
      if (inked(x - 1, x)) keysStart = x - 1, blank = 0;
      else ++blank;
    }
    EXPECT_LT(keysStart, g.maxX() - 40);
    EXPECT_FALSE(inked(keysStart - 20, keysStart)) << "the title stops short of its key equivalent";
    EXPECT_TRUE(inked(g.minX() + 22, g.minX() + 60)) << "the title is drawn";
    key("escape");
    window.reset();
  }
}

TEST_F(MenuWindowTest, TypingSelectsTheFirstItemBeginningWithWhatWasTypedWithinASecond) {
  openMenuButton({Button("Top Left", note("Top Left")), Button("Center", note("Center")), Button("Center Left", note("Center Left")),
                  Button("Bottom Left", note("Bottom Left")), Button("Bottom Right", note("Bottom Right")),
                  Button("Box", note("Box"))});
  click(centre(frameOf("many")));
  key("b");
  EXPECT_EQ(highlighted(), "Bottom Left");
  loop.advance(seconds(0.5));
  key("o");
  loop.advance(seconds(0.5));
  key("x");
  EXPECT_EQ(highlighted(), "Box") << "the prefix typed so far";
  // After a pause a letter starts a new prefix.
  loop.advance(seconds(1.5));
  key("t");
  EXPECT_EQ(highlighted(), "Top Left");
  // The same letter again: the next item beginning with it.
  loop.advance(seconds(2));
  key("b");
  key("b");
  EXPECT_EQ(highlighted(), "Bottom Right");
  // A whole title typed picks that item over a longer one it begins.
  loop.advance(seconds(2));
  for (const char* c : {"c", "e", "n", "t", "e", "r"}) key(c);
  EXPECT_EQ(highlighted(), "Center");
  key("space");
  key("l");
  EXPECT_EQ(*log, (std::vector<std::string>{"Center"}));
}

TEST_F(MenuWindowTest, AClickOpensAPullDownBelowItsButtonAndAClickOnAnItemChoosesIt) {
  openWindow();
  const Rect button = frameOf("actions");
  click(centre(button));
  MenuWindow* menu = MenuWindow::tracking();
  ASSERT_NE(menu, nullptr) << "the release of the opening click leaves the menu open";
  EXPECT_EQ(menu->level(), kPopUpMenuWindowLevel);
  EXPECT_TRUE(desktop.ownWindow(menu->windowNumber())->visible);
  const Rect g = menu->globalFrame();
  EXPECT_NEAR(g.minY(), button.maxY(), 1) << "a pull-down opens below its button";
  EXPECT_NEAR(g.minX(), button.minX(), 1);
  EXPECT_GE(g.width(), button.width());
  EXPECT_EQ(desktop.windowAt(centre(itemFrame("Delete")))->number, menu->windowNumber()) << "the window server finds it in front";
  click(centre(itemFrame("Delete")));
  EXPECT_EQ(*log, (std::vector<std::string>{"Delete"}));
  EXPECT_EQ(MenuWindow::tracking(), nullptr);
  EXPECT_TRUE(window->hostingView()->host().presentations().empty());
}

TEST_F(MenuWindowTest, ClicksOnADisabledItemOrASeparatorKeepTheMenuOpenAndChooseNothing) {
  openWindow();
  click(centre(frameOf("actions")));
  const Rect archive = itemFrame("Archive"), rename = itemFrame("Rename");
  click(centre(archive));
  click({rename.midX(), (rename.maxY() + archive.minY()) / 2});  // the separator between them
  EXPECT_NE(MenuWindow::tracking(), nullptr);
  EXPECT_TRUE(log->empty());
  move(centre(archive));
  EXPECT_EQ(highlighted(), std::nullopt) << "a disabled item is not highlighted";
  move(centre(rename));
  EXPECT_EQ(highlighted(), "Rename");
  move({rename.midX(), rename.minY() - 40});
  EXPECT_EQ(highlighted(), std::nullopt) << "the highlight goes with the pointer";
}

TEST_F(MenuWindowTest, APressDraggedOntoAnItemAndReleasedChoosesIt) {
  openWindow();
  const Rect button = frameOf("actions");
  // The item's place is known once the menu is open: it opens the same way every time.
  click(centre(button));
  const Rect rename = itemFrame("Rename");
  key("escape");
  ASSERT_EQ(MenuWindow::tracking(), nullptr);
  drag(centre(button), centre(rename));
  EXPECT_EQ(*log, (std::vector<std::string>{"Rename"}));
  EXPECT_EQ(MenuWindow::tracking(), nullptr);
  // Released off the menu, the press chooses nothing and the menu closes.
  drag(centre(button), {button.maxX() + 250, button.midY()});
  EXPECT_EQ(MenuWindow::tracking(), nullptr);
  EXPECT_EQ(log->size(), 1u);
}

TEST_F(MenuWindowTest, UpAndDownSkipSeparatorsAndDisabledItemsAndReturnSpaceAndKeyEquivalentsChoose) {
  openWindow();
  const Point button = centre(frameOf("actions"));
  click(button);
  key("down");
  EXPECT_EQ(highlighted(), "Rename");
  key("down");
  EXPECT_EQ(highlighted(), "Delete") << "past the separator and the disabled item";
  key("down");
  EXPECT_EQ(highlighted(), "Delete") << "the last stays";
  key("up");
  EXPECT_EQ(highlighted(), "Rename");
  key("space");
  EXPECT_EQ(*log, (std::vector<std::string>{"Rename"}));
  click(button);
  key("up");
  EXPECT_EQ(highlighted(), "Delete") << "Up with nothing highlighted starts at the bottom";
  key("return");
  click(button);
  key("d", modifiers::command);
  EXPECT_EQ(*log, (std::vector<std::string>{"Rename", "Delete", "Delete"}));
  click(button);
  key("escape");
  EXPECT_EQ(MenuWindow::tracking(), nullptr);
  EXPECT_EQ(log->size(), 3u);
}

TEST_F(MenuWindowTest, APopUpPutsItsSelectedItemOverItsButtonAndChoosesFromTheKeyboard) {
  openWindow();
  const Rect button = frameOf("size");
  click(centre(button));
  ASSERT_NE(MenuWindow::tracking(), nullptr);
  const Rect medium = itemFrame("Medium");
  EXPECT_NEAR(medium.midY(), button.midY(), 1) << "the selected item lies over the button";
  EXPECT_TRUE(medium.contains(centre(button)));
  // The opening click's release over the selected item leaves the menu open, that item highlighted.
  EXPECT_EQ(highlighted(), "Medium");
  key("down");
  EXPECT_EQ(highlighted(), "Large");
  key("return");
  EXPECT_EQ(size->binding().get(), "L");
  click(centre(frameOf("size")));
  click(centre(itemFrame("Small")));
  EXPECT_EQ(size->binding().get(), "S");
}

TEST_F(MenuWindowTest, AClickOutsideClosesTheMenuAndReachesNothingElse) {
  openWindow();
  const Point beside = centre(frameOf("beside"));
  click(centre(frameOf("actions")));
  ASSERT_NE(MenuWindow::tracking(), nullptr);
  ASSERT_FALSE(MenuWindow::tracking()->globalFrame().contains(beside));
  click(beside);
  EXPECT_EQ(MenuWindow::tracking(), nullptr);
  EXPECT_TRUE(log->empty()) << "the button beside the menu did not take the click";
  // Nor does the menu's own button: a click on it closes the menu and does not open it again.
  click(centre(frameOf("actions")));
  click(centre(frameOf("actions")));
  EXPECT_EQ(MenuWindow::tracking(), nullptr);
  // A key reaches the menu, not the window's views, while it is open.
  click(centre(frameOf("actions")));
  key("b");
  key("escape");
  EXPECT_TRUE(log->empty());
  click(beside);
  EXPECT_EQ(*log, (std::vector<std::string>{"Beside"})) << "with no menu open the button takes its click";
}

TEST_F(MenuWindowTest, ARightClickOpensAContextMenuAtThePointer) {
  openWindow();
  const Rect canvas = frameOf("Canvas");
  const Point at{canvas.minX() + 30, canvas.minY() + 20};
  click(at, MouseButton::right);
  MenuWindow* menu = MenuWindow::tracking();
  ASSERT_NE(menu, nullptr);
  EXPECT_NEAR(menu->globalFrame().minX(), at.x, 1);
  EXPECT_NEAR(menu->globalFrame().minY(), at.y, 1);
  click(centre(itemFrame("Paste")));
  EXPECT_EQ(*log, (std::vector<std::string>{"Paste"}));
}

TEST_F(MenuWindowTest, EscapeClosesAMenuOpenedByAnAccessibilityPress) {
  openWindow();
  const AXElement tree = accessibilityTree(*window);
  ASSERT_TRUE(tree.find("actions")->perform());
  loop.runUntilIdle();
  ASSERT_NE(MenuWindow::tracking(), nullptr);
  key("escape");
  EXPECT_EQ(MenuWindow::tracking(), nullptr);
  EXPECT_TRUE(window->hostingView()->host().presentations().empty());
}

TEST_F(MenuWindowTest, AMenuIsKeptOnItsScreen) {
  // The window sits in the bottom-right corner: a pull-down below its button would leave the screen.
  openWindow(1440 - 120, 900 - 110);
  click(centre(frameOf("actions")));
  MenuWindow* menu = MenuWindow::tracking();
  ASSERT_NE(menu, nullptr);
  const Rect g = menu->globalFrame();
  const Rect visible = desktop.visibleFrame(desktop.displays().front());
  EXPECT_LE(g.maxX(), visible.maxX());
  EXPECT_LE(g.maxY(), visible.maxY());
  EXPECT_GE(g.minY(), visible.minY());
  EXPECT_LE(g.maxY(), frameOf("actions").minY() + 1) << "no room below: it opens upwards";
}

TEST_F(MenuWindowTest, EveryStyleTakesAPressOverItsWholeFrameAndOpensWhereItsOpeningSays) {
  // The label's padding draws nothing, so only the menu itself can take a press in its corner.
  const struct {
    MenuStyle style;
    MenuOpening opening;
  } cases[] = {{MenuStyle::labelOnly, {6, true}}, {MenuStyle::labelOnly, {0, false}},
               {MenuStyle::button, {6, true}}, {MenuStyle::borderlessButton, {4, false}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.style));
    View content = HStack({Spacer(),
                           Menu(Text("Go").padding(12), {Button("Rename", note("Rename"))})
                               .menuStyle(c.style, c.opening)
                               .accessibilityIdentifier("go")})
                       .padding(20)
                       .frame(400, 300, Alignment::topLeading());
    window = std::make_unique<Window>(Rect{100, 300, 400, 300}, kTitled, false, &bridge);
    window->setContentRootView(content);
    window->makeKeyAndOrderFront();
    loop.runUntilIdle();
    const Rect button = frameOf("go");
    click({button.minX() + 2, button.minY() + 2});
    MenuWindow* menu = MenuWindow::tracking();
    ASSERT_NE(menu, nullptr) << "a press in the label's empty corner opens the menu";
    const Rect g = menu->globalFrame();
    EXPECT_NEAR(g.minY(), button.maxY() + c.opening.gap, 1);
    if (c.opening.alignsTrailing) EXPECT_NEAR(g.maxX(), button.maxX(), 1);
    else EXPECT_NEAR(g.minX(), button.minX(), 1);
    click(centre(itemFrame("Rename")));
    EXPECT_EQ(log->back(), "Rename");
    window.reset();
    loop.runUntilIdle();
  }
}

TEST_F(MenuWindowTest, TheDesktopDrawsTheOpenMenuWithItsHighlightInLightAndDark) {
  for (Appearance appearance : {Appearance::aqua, Appearance::darkAqua}) {
    SCOPED_TRACE(appearanceName(appearance));
    openWindow(100, 300, appearance);
    click(centre(frameOf("actions")));
    MenuWindow* menu = MenuWindow::tracking();
    ASSERT_NE(menu, nullptr);
    const Rect rename = itemFrame("Rename"), archive = itemFrame("Archive");
    move(centre(rename));
    const Rect g = menu->globalFrame();
    const Bitmap shot = sim::renderDesktop(desktop, sim::DesktopRenderOptions(1, 1));
    // The menu's background at its left edge, between the rows' texts.
    const RGBA back = shot.colorAt({g.minX() + 3, archive.midY()});
    if (isDark(appearance)) EXPECT_LT(back.red, 0.3);
    else EXPECT_GT(back.red, 0.85);
    // The highlighted row is filled with the accent colour, the others are not.
    const RGBA accent = Color::accent().resolve(appearance);
    const RGBA lit = shot.colorAt({rename.maxX() - 12, rename.midY()});
    EXPECT_NEAR(lit.blue, accent.blue, 0.05);
    EXPECT_NEAR(lit.red, accent.red, 0.05);
    EXPECT_NEAR(shot.colorAt({archive.maxX() - 12, archive.midY()}).red, back.red, 0.03);
    // The rows' titles are drawn: the Rename row holds pixels of another colour than its highlight.
    bool text = false;
    for (double x = rename.minX() + 22; x < rename.minX() + 70 && !text; ++x)
      for (double y = rename.minY() + 5; y < rename.maxY() - 5 && !text; ++y) text = std::abs(shot.colorAt({x, y}).red - lit.red) > 0.3;
    EXPECT_TRUE(text);
    // Nothing of the menu is drawn below its frame and shadow: the window shows there as it does far
    // from the menu.
    const RGBA below = shot.colorAt({g.midX(), g.maxY() + 40});
    const RGBA far = shot.colorAt({window->globalFrame().maxX() - 8, g.maxY() + 40});
    EXPECT_NEAR(below.red, far.red, 0.02);
    EXPECT_NEAR(below.blue, far.blue, 0.02);
    key("escape");
    window.reset();
  }
}

TEST_F(MenuWindowTest, AMenuBarExtrasMenuOpensBelowItsItemAndShowsAnAlternateWhileItsModifierIsHeld) {
  auto l = log;
  MenuBarExtra extra("Q", "star", [l] {
    return std::vector<View>{
        Button("Save Windows", [l] { l->push_back("Save Windows"); })
            .accessibilityIdentifier("save")
            .modifierKeyAlternate(modifiers::option,
                                  Button("Save App Windows", [l] { l->push_back("Save App Windows"); }).accessibilityIdentifier("saveApp")),
        Divider(),
        Button("Quit", [l] { l->push_back("Quit"); }).keyboardShortcut(KeyEquivalent{"q"}, modifiers::command)};
  });
  const auto item = sim::menuBarExtraFrame(desktop, extra, desktop.displays().front().id);
  ASSERT_TRUE(item.has_value());
  const Rect bar = desktop.menuBarFrame(desktop.displays().front());
  EXPECT_TRUE(bar.contains(Point{item->midX(), item->midY()}));
  extra.openMenu(*item, Appearance::aqua, &bridge);
  ASSERT_TRUE(extra.isMenuOpen());
  MenuWindow* menu = extra.menuWindow();
  ASSERT_EQ(MenuWindow::tracking(), menu);
  EXPECT_NEAR(menu->globalFrame().minY(), bar.maxY(), 1) << "it opens below the menu bar";
  // At the item's left edge, moved left as far as the screen's edge asks.
  const Rect g = menu->globalFrame();
  EXPECT_NEAR(g.minX(), std::min(item->minX(), 1440 - g.width()), 1);
  const Rect save = *menu->globalFrameOfItem("save");
  EXPECT_EQ(menu->globalFrameOfItem("saveApp"), save) << "the alternate stands in its item's row";
  desktop.setModifierFlags(modifiers::option);
  EXPECT_EQ(menu->shownItem(0).title, "Save App Windows");
  click(centre(save));
  desktop.setModifierFlags(0);
  EXPECT_EQ(*log, (std::vector<std::string>{"Save App Windows"}));
  EXPECT_FALSE(extra.isMenuOpen());
  extra.openMenu(*item, Appearance::aqua, &bridge);
  key("q", modifiers::command);
  EXPECT_EQ(log->back(), "Quit");
  EXPECT_FALSE(extra.isMenuOpen());
}

}  // namespace
}  // namespace quillmere::platform::ui
