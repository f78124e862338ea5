// An alert in a window of its own on the simulated desktop, answered by the user's events through the
// window server: as a sheet on a window, which then refuses clicks, its buttons of its own naming for
// Return and Escape, and let go once it ends; as an application-modal panel, centred on the key window's
// display, behind which the program's other windows refuse clicks and keys.
#include <gtest/gtest.h>

#include "platform/cg/Event.h"
#include "platform/cg/KeyCodes.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/DesktopRenderer.h"
#include "platform/sim/SimPlatform.h"
#include "platform/sim/SimWindowBridge.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/AlertPanel.h"
#include "platform/ui/Controls.h"
#include "platform/ui/EventDispatch.h"
#include "platform/ui/NativeMenu.h"
#include "platform/ui/Views.h"
#include "platform/ui/Window.h"

namespace quillmere::platform::ui {
namespace {

class AlertWindowTest : public ::testing::Test {
 protected:
  AlertWindowTest() {
    Window::setDefaultBridge(&bridge);
    simulated.ownApplication().activate(true);
  }
  ~AlertWindowTest() override { Window::setDefaultBridge(nullptr); }
  static sim::Desktop& withDisplays(sim::Desktop& d) {
    d.addDisplay({1440, 900});
    d.addDisplay({1920, 1080}, Point{1440, 0});
    return d;
  }
  TemporaryDirectory home;
  VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform simulated{loop, withDisplays(desktop), sim::SimPlatform::Options{home.path(), {"quillmere"}, std::nullopt, false}};
  ScopedPlatform installed{simulated.record()};
  sim::SimWindowBridge bridge{desktop, &simulated.notifications()};
  ScopedEventDispatch dispatch{simulated.events()};
  int clicks = 0;

  // A titled window at the global point `topLeft` whose one button counts its clicks.
  std::unique_ptr<Window> window(Point topLeft) {
    auto w = std::make_unique<Window>(Rect{0, 0, 400, 300}, kTitled, false, &bridge);
    w->setGlobalFrame(Rect{topLeft.x, topLeft.y, 400, 300});
    w->setContentRootView(Button("Behind", [this] { ++clicks; }).frame(400, 300));
    w->makeKeyAndOrderFront();
    settle();
    return w;
  }
  void settle() {
    for (int i = 0; i < 3; ++i) loop.runUntilIdle();
  }
  void clickAt(Point global) {
    simulated.events().click(global);
    settle();
  }
  void press(uint16_t keyCode, uint64_t flags = 0) {
    simulated.events().pressKey(keyCode, flags);
    settle();
  }
  std::optional<Point> centreOf(Window& w, const std::string& label) {
    const AXElement tree = accessibilityTree(w);
    const AXElement* e = tree.findByLabel(label);
    if (!e) return std::nullopt;
    const Rect g = w.globalFrame();
    return Point{g.minX() + e->frame.midX(), g.minY() + e->frame.midY()};
  }
};

// Cancel first, the default and the cancel button at once, as a destructive reset asks.
std::vector<AlertButton> resetButtons(std::vector<std::string>& log) {
  return {{"Cancel", ButtonRole::cancel, true, [&log] { log.push_back("cancel"); }},
          {"Reset", ButtonRole::destructive, true, [&log] { log.push_back("reset"); }}};
}

TEST_F(AlertWindowTest, AnAlertSheetTakesTheWindowsEventsAndGoesOnceItEnds) {
  auto parent = window(Point{1700, 200});
  const struct {
    const char* how;
    uint16_t key;  // 0: a click on Reset
    const char* pressed;
  } cases[] = {{"Return", KeyCode::returnKey, "cancel"}, {"Escape", KeyCode::escape, "cancel"}, {"a click", 0, "reset"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    std::vector<std::string> log;
    uint32_t number = 0;
    auto buttons = resetButtons(log);
    // Each button ends the sheet as an alert's answer does.
    for (AlertButton& b : buttons)
      b.perform = [&log, &number, title = b.title] {
        log.push_back(title == "Reset" ? "reset" : "cancel");
        if (Window* sheet = Window::withNumber(number)) sheet->orderOut();
      };
    bool ended = false;
    Window& sheet = parent->beginSheet(std::make_unique<AlertWindow>("Reset Shortcuts", "Built-in actions get their defaults back.",
                                                                     std::move(buttons), AlertKeys{0, 0}, nullptr),
                                       [&] { ended = true; });
    number = sheet.windowNumber();
    settle();
    // On the parent, on the second display, key in its place.
    EXPECT_TRUE(sheet.isKeyWindow());
    EXPECT_NEAR(sheet.globalFrame().midX(), parent->globalFrame().midX(), 1);
    EXPECT_EQ(sheet.globalFrame().minY(), parent->globalFrame().minY());
    // The parent refuses a click on its button, below the sheet.
    const auto behind = centreOf(*parent, "Behind");
    ASSERT_TRUE(behind);
    ASSERT_GT(behind->y, sheet.globalFrame().maxY());
    clickAt(*behind);
    EXPECT_EQ(clicks, 0);
    if (c.key) {
      press(c.key);
    } else {
      const auto reset = centreOf(sheet, "Reset");
      ASSERT_TRUE(reset);
      clickAt(*reset);
    }
    EXPECT_EQ(log, std::vector<std::string>{c.pressed});
    EXPECT_TRUE(ended);
    EXPECT_EQ(Window::withNumber(number), nullptr) << "the parent let go of its sheet once it ended";
    EXPECT_TRUE(parent->isKeyWindow());
    clickAt(*behind);
    EXPECT_EQ(clicks, 1) << "the parent takes clicks again";
    clicks = 0;
  }
}

TEST_F(AlertWindowTest, AnAlertSheetIsDrawnWithRoundedCornersInLightAndDark) {
  auto parent = window(Point{1700, 200});
  std::vector<std::string> log;
  for (Appearance appearance : {Appearance::aqua, Appearance::darkAqua}) {
    parent->setAppearance(appearance);
    auto alert = std::make_unique<AlertWindow>("Reset Shortcuts", "", resetButtons(log), AlertKeys{0, 0}, nullptr);
    alert->setAppearance(appearance);
    const Bitmap b = alert->render(1);
    EXPECT_EQ(b.pixel(0, 0).alpha, 0) << "clear outside the corner";
    EXPECT_EQ(b.pixel(b.pixelWidth() - 1, b.pixelHeight() - 1).alpha, 0);
    const RGBA inside = b.pixel(b.pixelWidth() / 2, 3), expected = Color::system(SystemColor::windowBackground).resolve(appearance);
    EXPECT_NEAR(inside.red, expected.red, 0.01);
    EXPECT_NEAR(inside.blue, expected.blue, 0.01);
    EXPECT_NEAR(inside.alpha, 1, 0.01);
  }
}

TEST_F(AlertWindowTest, AnApplicationModalPanelIsCentredOnTheKeyWindowsDisplayAndBlocksTheOthers) {
  auto other = window(Point{100, 100});
  auto key = window(Point{1700, 200});
  std::vector<std::string> log;
  bool escaped = false;
  auto panel = makeAlertPanel("Quit Other Apps", "", {{"Quit", ButtonRole::destructive, true, [&] { log.push_back("quit"); }},
                                                      {"Keep", ButtonRole::none, true, [&] { log.push_back("keep"); }}},
                              AlertKeys{1, std::nullopt}, [&] { escaped = true; });
  settle();
  const Rect g = panel->globalFrame();
  EXPECT_NEAR(g.midX(), 1440 + 960, 1) << "centred on the key window's display";
  EXPECT_TRUE(panel->isKeyWindow());
  // Clicks on the program's other windows, and their keys, are refused while it is up.
  const auto otherButton = centreOf(*other, "Behind"), keyButton = centreOf(*key, "Behind");
  ASSERT_TRUE(otherButton && keyButton);
  clickAt(*otherButton);
  clickAt(*keyButton);
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(panel->isKeyWindow());
  key->makeKey();
  press(KeyCode::returnKey);
  EXPECT_EQ(log, std::vector<std::string>{"keep"}) << "Return reaches the alert, not the key window behind it";
  press(KeyCode::escape);
  EXPECT_TRUE(escaped) << "without a cancel button, Escape dismisses";
  const auto quit = centreOf(*panel, "Quit");
  ASSERT_TRUE(quit);
  clickAt(*quit);
  EXPECT_EQ(log.back(), "quit");
  panel->orderOut();
  clickAt(*otherButton);
  EXPECT_EQ(clicks, 1) << "answered, the other windows take clicks again";
}

// The main menu's Quit and Undo by their Command keys: past an alert sheet they reach the application as
// past any sheet (the sheet has no undo of the window behind it); while an application-modal alert is up
// they act on nothing, as the platform greys the menu bar for a modal run, and act again once it is
// answered.
TEST_F(AlertWindowTest, AnApplicationModalAlertKeepsTheMainMenusCommandKeysFromActing) {
  auto parent = window(Point{100, 100});
  std::vector<std::string> actions;
  setApplicationActionHandler([&](const std::string& action) {
    actions.push_back(action);
    return true;
  });
  auto app = std::make_shared<NativeMenu>("Quillmere");
  app->addItem(NativeMenuItem::make("Quit", "terminate:", "q"));
  app->addItem(NativeMenuItem::make("Undo", "undo:", "z"));
  auto holder = NativeMenuItem::make();
  holder->submenu = app;
  auto main = std::make_shared<NativeMenu>();
  main->addItem(holder);
  setMainMenu(main);
  std::vector<std::string> log;

  Window& sheet = parent->beginSheet(std::make_unique<AlertWindow>("Reset Shortcuts", "", resetButtons(log), AlertKeys{0, 0}, nullptr));
  const uint32_t sheetNumber = sheet.windowNumber();
  settle();
  press(KeyCode::q, EventFlags::command);
  EXPECT_EQ(actions, std::vector<std::string>{"terminate:"}) << "past a sheet, Quit reaches the application";
  press(KeyCode::escape);
  if (Window* s = Window::withNumber(sheetNumber)) s->orderOut();
  settle();

  actions.clear();
  auto panel = makeAlertPanel("Quit Other Apps", "", {{"Quit", ButtonRole::destructive, true, [&] { log.push_back("quit"); }},
                                                      {"Don't Quit", ButtonRole::cancel, true, [&] { log.push_back("keep"); }}});
  settle();
  ASSERT_TRUE(panel->isKeyWindow());
  press(KeyCode::q, EventFlags::command);
  press(KeyCode::z, EventFlags::command);
  EXPECT_TRUE(actions.empty()) << "nothing of the main menu acts behind an application-modal alert";
  EXPECT_TRUE(panel->isVisible());
  press(KeyCode::escape);
  EXPECT_EQ(log.back(), "keep");
  panel->orderOut();
  settle();
  press(KeyCode::q, EventFlags::command);
  EXPECT_EQ(actions, std::vector<std::string>{"terminate:"}) << "answered, the main menu acts again";
  setMainMenu(nullptr);
  setApplicationActionHandler(nullptr);
}

// Undo by its Command key while a view's alert is up: the alert's window keeps no undo of the window
// behind it, so nothing there is undone until the alert is answered.
TEST_F(AlertWindowTest, UndoByItsCommandKeyDoesNotReachTheWindowBehindAnAlert) {
  State<bool> asking(false);
  std::vector<std::string> log;
  auto parent = std::make_unique<Window>(Rect{0, 0, 400, 300}, kTitled, false, &bridge);
  parent->setGlobalFrame(Rect{100, 100, 400, 300});
  parent->setContentRootView(Text("Behind").frame(400, 300).alert(
      "Remove?", asking.binding(),
      {Button("Remove", [&] { log.push_back("remove"); }, ButtonRole::destructive), Button("Cancel", [&] { log.push_back("cancel"); }, ButtonRole::cancel)}));
  parent->makeKeyAndOrderFront();
  settle();
  int undone = 0;
  parent->undoManager().registerUndo([&] { ++undone; });
  auto edit = std::make_shared<NativeMenu>("Edit");
  edit->addItem(NativeMenuItem::make("Undo", "undo:", "z"));
  auto holder = NativeMenuItem::make();
  holder->submenu = edit;
  auto main = std::make_shared<NativeMenu>();
  main->addItem(holder);
  setMainMenu(main);

  asking.set(true);
  settle();
  press(KeyCode::z, EventFlags::command);
  EXPECT_EQ(undone, 0) << "nothing behind the alert is undone";
  EXPECT_TRUE(asking.peek());
  press(KeyCode::escape);
  EXPECT_EQ(log, std::vector<std::string>{"cancel"});
  press(KeyCode::z, EventFlags::command);
  EXPECT_EQ(undone, 1) << "answered, Undo reaches the window again";
  setMainMenu(nullptr);
}

}  // namespace
}  // namespace quillmere::platform::ui
