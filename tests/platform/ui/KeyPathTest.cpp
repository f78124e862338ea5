// The one key path: open menus and popovers before the key window, local monitors in their place among
// them, one responder chain through platform and declarative views, then default and cancel buttons,
// the window's key equivalents and the main menu.
#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimWindowBridge.h"
#include "platform/ui/Controls.h"
#include "platform/ui/EventMonitor.h"
#include "platform/ui/KeyPath.h"
#include "platform/ui/Menu.h"
#include "platform/ui/NativeMenu.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/Views.h"
#include "platform/ui/Window.h"

namespace quillmere::platform::ui {
namespace {

class KeyPathTest : public ::testing::Test {
 protected:
  KeyPathTest() { desktop.addDisplay({1440, 900}); }
  // A key window showing `root`, laid out.
  std::unique_ptr<Window> keyWindowWith(View root) {
    auto w = std::make_unique<Window>(Rect{100, 100, 400, 300}, kTitled | kClosable, false, &bridge);
    ViewHostOptions options;
    options.loop = &loop;
    auto hosting = std::make_unique<HostingView>(std::move(root), options);
    w->setContentView(std::move(hosting));
    w->makeKeyAndOrderFront();
    loop.runUntilIdle();
    w->hostingView()->host().updateIfNeeded();
    return w;
  }
  void press(Window& w, const std::string& key, uint64_t flags = 0) {
    KeyEvent down = KeyEvent::named(key, flags);
    KeyEvent up = down;
    up.isDown = false;
    w.sendKey(down);
    w.sendKey(up);
    loop.runUntilIdle();
  }
  VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  NotificationCenter notifications;
  sim::SimWindowBridge bridge{desktop, &notifications};
};

// The on-screen editor's case: a monitor that takes Escape was added before a popover opened; the
// popover is what the user looks at, so its Escape closes it and the monitor never sees it. A monitor
// added after the popover opened still comes first, and once the popover is closed the older monitor
// has Escape again.
TEST_F(KeyPathTest, APopoverOpenedAfterAMonitorTakesEscapeBeforeIt) {
  std::vector<std::string> seen;
  State<bool> shown(false);
  std::vector<std::string> cancelled;
  Subscription older = LocalEventMonitors::shared().addKeyMonitor(kKeyDownMask, [&](const KeyEvent& e) -> std::optional<KeyEvent> {
    if (e.keyCode != KeyCode::escape) return e;
    seen.push_back("older");
    return std::nullopt;
  });
  auto window = keyWindowWith(VStack({Text("Help").popover(shown.binding(), [] { return Text("How it works").padding(); }),
                                      Button("Cancel", [&] { cancelled.push_back("window"); }, ButtonRole::cancel)
                                          .keyboardShortcut(KeyboardShortcut::cancelAction())}));
  shown.set(true);
  loop.runUntilIdle();
  ASSERT_EQ(TransientSurface::frontToBack().size(), 1u);
  press(*window, "escape");
  EXPECT_FALSE(shown.peek()) << "the popover's Escape closes it";
  EXPECT_TRUE(seen.empty()) << "the monitor added before the popover never saw it";
  EXPECT_TRUE(cancelled.empty());
  EXPECT_TRUE(TransientSurface::frontToBack().empty());

  shown.set(true);
  loop.runUntilIdle();
  {
    Subscription newer = LocalEventMonitors::shared().addKeyMonitor(kKeyDownMask, [&](const KeyEvent& e) -> std::optional<KeyEvent> {
      if (e.keyCode == KeyCode::escape) seen.push_back("newer");
      return e;
    });
    press(*window, "escape");
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"newer"})) << "a monitor added after the popover comes first";
  EXPECT_FALSE(shown.peek());

  press(*window, "escape");
  EXPECT_EQ(seen, (std::vector<std::string>{"newer", "older"})) << "with no popover the monitor has Escape";
  EXPECT_TRUE(cancelled.empty()) << "the monitor swallowed it";
}

// A popover answers the keys it takes; the others go on to the key window (its key equivalents, its
// default button), and an open menu holds the keyboard until Escape closes it.
TEST_F(KeyPathTest, PopoversPassOnWhatTheyDoNotTakeAndMenusHoldTheKeyboard) {
  State<bool> shown(false);
  State<std::string> typed(std::string{});
  std::vector<std::string> pressed;
  auto window = keyWindowWith(VStack({Text("Anchor").popover(shown.binding(), [&] { return TextField("Name", typed.binding()).frame(120, 22); }),
                                      Button("Save", [&] { pressed.push_back("save"); }).keyboardShortcut(KeyboardShortcut{KeyEquivalent{"s"}, modifiers::command}),
                                      Button("Go", [&] { pressed.push_back("go"); }).keyboardShortcut(KeyboardShortcut::defaultAction())}));
  shown.set(true);
  loop.runUntilIdle();
  ViewHost& host = window->hostingView()->host();
  ASSERT_FALSE(host.presentations().empty());
  ViewHost* content = host.presentations().back()->contentHost();
  ASSERT_NE(content, nullptr);
  content->focus(content->root());
  window->sendKey(KeyEvent::typing("a"));
  loop.runUntilIdle();
  EXPECT_EQ(typed.peek(), "a") << "the popover's focused field takes typing";
  press(*window, "s", modifiers::command);
  EXPECT_EQ(pressed, (std::vector<std::string>{"save"})) << "a Command key it does not take reaches the window";
  EXPECT_TRUE(shown.peek());
  press(*window, "escape");
  EXPECT_FALSE(shown.peek());

  // A menu open over the window: nothing behind it sees a key, Escape closes it.
  MenuPresentation& menu = openMenu(host, *host.root(), std::vector<MenuItem>{}, MenuAnchor{Rect{10, 10, 0, 0}, MenuPlacement::context});
  loop.runUntilIdle();
  ASSERT_TRUE(menu.isPresented());
  press(*window, "return");
  press(*window, "s", modifiers::command);
  EXPECT_EQ(pressed, (std::vector<std::string>{"save"})) << "the open menu holds the keyboard";
  press(*window, "escape");
  EXPECT_TRUE(TransientSurface::frontToBack().empty()) << "Escape closes the menu";
  press(*window, "return");
  EXPECT_EQ(pressed, (std::vector<std::string>{"save", "go"}));
}

// A platform view represented in declarative views that holds the window's keys: what it takes stays
// there, what it passes up goes on through the declarative views around it (their key presses), then
// to the default button, then to the Command shortcuts and the main menu. Key-ups take the same chain.
TEST_F(KeyPathTest, OneResponderChainRunsFromAPlatformViewIntoTheDeclarativeViewsAroundIt) {
  std::vector<std::string> log;
  class Grid final : public PlatformView {
   public:
    explicit Grid(std::vector<std::string>& log) : PlatformView(Rect{0, 0, 100, 60}), log_(log) {}
    bool acceptsFirstResponder() const override { return true; }
    void keyDown(const KeyEvent& e) override {
      if (e.charactersIgnoringModifiers == "x") log_.push_back("grid x");
      else PlatformView::keyDown(e);
    }
    void keyUp(const KeyEvent& e) override {
      if (e.charactersIgnoringModifiers == "x") log_.push_back("grid x up");
      else PlatformView::keyUp(e);
    }

   private:
    std::vector<std::string>& log_;
  };
  auto window = keyWindowWith(
      VStack({PlatformViewRepresentable([&log] { return std::make_unique<Grid>(log); })
                  .frame(100, 60)
                  .onKeyPress(KeyEquivalent{"y"},
                              [&] {
                                log.push_back("around y");
                                return KeyPress::Result::handled;
                              }),
              Button("Done", [&] { log.push_back("default"); }).keyboardShortcut(KeyboardShortcut::defaultAction()),
              Button("Duplicate", [&] { log.push_back("command d"); }).keyboardShortcut(KeyboardShortcut{KeyEquivalent{"d"}, modifiers::command})})
          .frame(400, 300, Alignment::topLeading()));
  auto menu = std::make_shared<NativeMenu>();
  menu->addItem(NativeMenuItem::make("Close", "performClose:", "w"));
  setMainMenu(menu);
  // A click on the grid gives it the keys.
  window->sendMouse({MouseEvent::Type::down, MouseButton::left, {20, 20}, 1, 0});
  window->sendMouse({MouseEvent::Type::up, MouseButton::left, {20, 20}, 1, 0});
  ASSERT_NE(dynamic_cast<Grid*>(window->firstResponder()), nullptr);
  press(*window, "x");
  press(*window, "y");
  press(*window, "return");
  press(*window, "d", modifiers::command);
  EXPECT_EQ(log, (std::vector<std::string>{"grid x", "grid x up", "around y", "default", "command d"}));
  press(*window, "w", modifiers::command);
  EXPECT_FALSE(window->isVisible()) << "the main menu's Close comes last";
  setMainMenu(nullptr);
}

// The focused view answers before the default button (Return submits the field being edited), while
// Command keys reach the window's key equivalents first (a button's Command-A before the field's select
// all); what the field does not take goes on.
TEST_F(KeyPathTest, TheFocusedViewAnswersBeforeDefaultButtonsAndCommandKeysBeforeIt) {
  State<std::string> text(std::string{"abc"});
  std::vector<std::string> log;
  auto window = keyWindowWith(VStack({TextField("Name", text.binding()).onSubmit([&] { log.push_back("submit"); }).frame(120, 22),
                                      Button("All", [&] { log.push_back("all"); }).keyboardShortcut(KeyboardShortcut{KeyEquivalent{"a"}, modifiers::command}),
                                      Button("Go", [&] { log.push_back("go"); }).keyboardShortcut(KeyboardShortcut::defaultAction())}));
  ViewHost& host = window->hostingView()->host();
  host.focus(host.root());
  ASSERT_NE(host.focusedNode(), nullptr);
  press(*window, "a", modifiers::command);
  press(*window, "return");
  host.focus(nullptr);
  press(*window, "return");
  EXPECT_EQ(log, (std::vector<std::string>{"all", "submit", "go"}));
}

// An alert in front answers Return with its default button and Escape with its cancel button; it is
// modal, so other keys reach nothing behind it.
TEST_F(KeyPathTest, AnAlertAnswersReturnAndEscapeAndHoldsTheRest) {
  State<bool> asking(false);
  std::vector<std::string> log;
  auto window = keyWindowWith(VStack({Button("Behind", [&] { log.push_back("behind"); }).keyboardShortcut(KeyboardShortcut{KeyEquivalent{"b"}, modifiers::command})})
                                  .alert("Remove?", asking.binding(),
                                         {Button("Remove", [&] { log.push_back("remove"); }, ButtonRole::destructive),
                                          Button("Cancel", [&] { log.push_back("cancel"); }, ButtonRole::cancel)}));
  for (const char* key : {"return", "escape"}) {
    asking.set(true);
    loop.runUntilIdle();
    press(*window, "b", modifiers::command);
    press(*window, key);
    EXPECT_FALSE(asking.peek()) << key;
  }
  EXPECT_EQ(log, (std::vector<std::string>{"remove", "cancel"}));
}

// Platform views answer a key nothing focused took through their key equivalents, as a sheet's Save and
// Cancel buttons do: in a window of platform content and represented among declarative views, a hidden
// button is not asked, and a focused view that takes the key (a field ending its edit on Return) comes
// first.
TEST_F(KeyPathTest, PlatformViewsAnswerTheirKeyEquivalentsAfterTheFocusedView) {
  class KeyButton final : public PlatformView {
   public:
    KeyButton(std::string key, std::string name, std::vector<std::string>& log)
        : PlatformView(Rect{0, 0, 40, 20}), key_(std::move(key)), name_(std::move(name)), log_(log) {}
    bool performKeyEquivalent(const KeyEvent& e) override {
      if (!e.isDown || e.charactersIgnoringModifiers != key_) return false;
      log_.push_back(name_);
      return true;
    }

   private:
    std::string key_, name_;
    std::vector<std::string>& log_;
  };
  class Field final : public PlatformView {
   public:
    explicit Field(std::vector<std::string>& log) : PlatformView(Rect{0, 60, 80, 20}), log_(log) {}
    bool acceptsFirstResponder() const override { return true; }
    void keyDown(const KeyEvent& e) override {
      if (e.charactersIgnoringModifiers == "\r") log_.push_back("field return");
      else PlatformView::keyDown(e);
    }

   private:
    std::vector<std::string>& log_;
  };
  // An editor: a group holding Save (Return) and Cancel (Escape), a hidden button of Return before them,
  // and a field.
  auto editor = [](std::vector<std::string>& log, Field** field) {
    auto root = std::make_unique<PlatformView>(Rect{0, 0, 200, 120});
    auto group = std::make_unique<PlatformView>(Rect{0, 0, 200, 40});
    group->addSubview(std::make_unique<KeyButton>("\r", "save", log));
    group->addSubview(std::make_unique<KeyButton>("\x1b", "cancel", log));
    root->addSubview(std::move(group));
    auto hidden = std::make_unique<KeyButton>("\r", "hidden", log);
    hidden->setHidden(true);
    root->addSubview(std::move(hidden));
    *field = static_cast<Field*>(root->addSubview(std::make_unique<Field>(log)));
    return root;
  };

  std::vector<std::string> log;
  Field* field = nullptr;
  Window platform(Rect{100, 100, 200, 120}, kTitled, false, &bridge);
  platform.setContentView(editor(log, &field));
  platform.makeKeyAndOrderFront();
  loop.runUntilIdle();
  press(platform, "return");
  press(platform, "escape");
  press(platform, "a");
  ASSERT_TRUE(platform.makeFirstResponder(field));
  press(platform, "return");
  EXPECT_EQ(log, (std::vector<std::string>{"save", "cancel", "field return"})) << "a window of platform content";
  platform.orderOut();

  log.clear();
  auto declarative = keyWindowWith(VStack({PlatformViewRepresentable([&log, &field, &editor] { return editor(log, &field); }).frame(200, 120),
                                           Text("Around")}));
  press(*declarative, "escape");
  press(*declarative, "return");
  EXPECT_EQ(log, (std::vector<std::string>{"cancel", "save"})) << "represented among declarative views, before any click";
}

// Return presses the first default button the window shows, in the tree's order, as buttons come and go:
// one shown later in front of the others takes it, a removed or hidden one does not.
TEST_F(KeyPathTest, ReturnPressesTheFirstDefaultButtonShownAsButtonsComeAndGo) {
  State<bool> first(false), hideSecond(false);
  std::vector<std::string> log;
  auto button = [&log](std::string title) {
    return Button(title, [&log, title] { log.push_back(title); }).keyboardShortcut(KeyboardShortcut::defaultAction());
  };
  auto window = keyWindowWith(View::component("Buttons", [&, first, hideSecond](BodyContext&) {
    return VStack({ViewIf(first.get(), button("first")), button("second").hidden(hideSecond.get()), button("third")});
  }));
  press(*window, "return");
  first.set(true);
  press(*window, "return");
  first.set(false);
  hideSecond.set(true);
  press(*window, "return");
  EXPECT_EQ(log, (std::vector<std::string>{"second", "first", "third"}));
}

// An alert in a host shown in no window holds its keys as one in a window does: Return and Escape answer
// it, a Command key reaches the main menu, and nothing behind it sees a key.
TEST_F(KeyPathTest, AnAlertInAHostOfItsOwnLetsCommandKeysReachTheMainMenuAsInAWindow) {
  State<bool> asking(true);
  std::vector<std::string> log;
  setApplicationActionHandler([&](const std::string& action) {
    log.push_back(action);
    return true;
  });
  auto app = std::make_shared<NativeMenu>("Quillmere");
  app->addItem(NativeMenuItem::make("Quit", "terminate:", "q"));
  auto holder = NativeMenuItem::make();
  holder->submenu = app;
  auto main = std::make_shared<NativeMenu>();
  main->addItem(holder);
  setMainMenu(main);
  ViewHarness h(loop,
                VStack({Button("Behind", [&] { log.push_back("behind"); }).keyboardShortcut(KeyboardShortcut{KeyEquivalent{"b"}, modifiers::command})})
                    .alert("Remove?", asking.binding(),
                           {Button("Remove", [&] { log.push_back("remove"); }, ButtonRole::destructive),
                            Button("Cancel", [&] { log.push_back("cancel"); }, ButtonRole::cancel)}),
                HarnessOptions(Size{200, 100}));
  ASSERT_NE(h.alert(), nullptr);
  h.key("b", modifiers::command);
  h.key("q", modifiers::command);
  h.key("escape");
  EXPECT_EQ(log, (std::vector<std::string>{"terminate:", "cancel"}));
  setMainMenu(nullptr);
  setApplicationActionHandler(nullptr);
}

}  // namespace
}  // namespace quillmere::platform::ui
