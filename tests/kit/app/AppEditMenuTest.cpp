// The Edit and Window menus that open windows add to the main menu: what is added to which menu, where,
// when, and that exactly that goes again; and that their key equivalents reach the key window.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kit/app/AppEditMenu.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimWindowBridge.h"
#include "platform/ui/NativeMenu.h"
#include "platform/ui/Window.h"

namespace quillmere {
namespace {

namespace ui = platform::ui;
using ui::NativeMenu;
using ui::NativeMenuItem;

// The vector is taken by value so that its pointers can be moved into the menu. A test that keeps
// a pointer of its own, as `appMenu` below, still shares the item with the menu and can compare
// the two later.
std::shared_ptr<NativeMenu> submenuOf(std::vector<std::shared_ptr<NativeMenuItem>> items) {
  auto menu = std::make_shared<NativeMenu>();
  for (auto& i : items) menu->addItem(std::move(i));
  return menu;
}

// The item gets neither a title nor an action, so in shape() it counts through its submenu alone.
std::shared_ptr<NativeMenuItem> holding(std::shared_ptr<NativeMenu> submenu) {
  auto item = NativeMenuItem::make();
  item->submenu = std::move(submenu);
  return item;
}

// The actions of each top-level item's submenu, one string per item ("undo:,redo:,...").
std::vector<std::string> shape(const NativeMenu& menu) {
  std::vector<std::string> out;
  for (const auto& item : menu.items()) {
    // Only one level is read. An item without a submenu gives "", and so does one whose submenu
    // holds nothing but a further submenu, so the result still has one entry for each top-level
    // item and positions can be compared.
    std::string actions;
    if (item->submenu)
      for (const auto& sub : item->submenu->items()) actions += (actions.empty() ? "" : ",") + (sub->isSeparatorItem() ? "-" : sub->action);
    out.push_back(actions);
  }
  return out;
}

// The order is compared too, and the "-" stands for the separator between the undo and the
// clipboard actions.
const std::string kEdit = "undo:,redo:,-,cut:,copy:,paste:,selectAll:";
const std::string kWindow = "performClose:";

class AppEditMenuTest : public ::testing::Test {
 protected:
  // The main menu belongs to the whole process, so a menu left by an earlier test would change
  // what install() finds.
  AppEditMenuTest() { ui::setMainMenu(nullptr); }
  ~AppEditMenuTest() override {
    // This body runs before the member `menus` is destroyed, so the process-wide menu is gone by
    // then. The action handler goes too, because the keys test gives one that refers to a local
    // variable of its body.
    ui::setMainMenu(nullptr);
    ui::setApplicationActionHandler(nullptr);
  }
  AppEditMenu menus;
};

TEST_F(AppEditMenuTest, AddsOnlyTheMenusWhoseActionsTheMainMenuLacks) {
  // `expected` is the shape after install(), and `installed` counts the top-level items that were
  // added, so 0 means that the menu was left as it was.
  struct Case {
    const char* name;
    std::function<std::shared_ptr<NativeMenu>()> make;
    std::vector<std::string> expected;
    std::size_t installed;
  };
  // New menus go directly after the first item, Edit before Window, and not at the end. In the
  // second case Window lands at index 1, between "about:" and the item that was there before. An
  // empty main menu has no first item to follow, so Edit becomes item 0 and Window item 1.
  const std::vector<Case> cases{
      {"an application menu only",
       [] { return submenuOf({holding(submenuOf({NativeMenuItem::make("Quit", "terminate:", "q")}))}); },
       {"terminate:", kEdit, kWindow}, 2},
      {"undo: deep in a submenu",
       [] {
         // `undo:` sits two submenus down here, so a search through the direct submenus alone
         // would miss it and add a second Edit menu. The outer item shows as "" in the expected
         // shape because shape() doesn't go that deep.
         auto deep = submenuOf({holding(submenuOf({NativeMenuItem::make("Undo", "undo:", "z")}))});
         return submenuOf({holding(submenuOf({NativeMenuItem::make("About", "about:")})), holding(deep)});
       },
       {"about:", kWindow, ""}, 1},
      {"performClose: in a submenu",
       [] { return submenuOf({holding(submenuOf({NativeMenuItem::make("Close", "performClose:", "w")}))}); },
       {"performClose:", kEdit}, 1},
      {"both already offered",
       [] {
         return submenuOf({holding(submenuOf({NativeMenuItem::make("Undo", "undo:")})),
                           holding(submenuOf({NativeMenuItem::make("Close", "performClose:")}))});
       },
       {"undo:", "performClose:"}, 0},
      {"an empty main menu", [] { return std::make_shared<NativeMenu>(); }, {kEdit, kWindow}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto main = c.make();
    ui::setMainMenu(main);
    // One AppEditMenu serves all the cases, so each must end with uninstall() for the next to
    // begin with nothing installed.
    menus.install();
    EXPECT_EQ(shape(*main), c.expected);
    EXPECT_EQ(menus.installedItems().size(), c.installed);
    // The main menu was there already. installedMainMenu() is set just when install() had to make
    // the whole menu, which tells uninstall() whether to take away single items or the menu
    // itself.
    EXPECT_EQ(menus.installedMainMenu(), nullptr);
    EXPECT_EQ(ui::mainMenu(), main);
    menus.uninstall();
    EXPECT_TRUE(menus.installedItems().empty());
  }
}

TEST_F(AppEditMenuTest, InstallingTwiceAddsOnceAndUninstallTakesAwayOnlyWhatWasAdded) {
  // Kept in a variable so that the end of the test can check that this very item remains, not
  // merely one that looks like it.
  auto appMenu = holding(submenuOf({NativeMenuItem::make("Quit", "terminate:", "q")}));
  auto main = submenuOf({appMenu});
  ui::setMainMenu(main);
  menus.install();
  menus.install();
  EXPECT_EQ(shape(*main), (std::vector<std::string>{"terminate:", kEdit, kWindow}));
  menus.uninstall();
  // An assertion that stops the test, since the next line reads item 0.
  ASSERT_EQ(main->numberOfItems(), 1u);
  EXPECT_EQ(main->items()[0], appMenu);
  menus.uninstall();  // nothing installed: nothing happens
  EXPECT_EQ(main->numberOfItems(), 1u);
}

TEST_F(AppEditMenuTest, WithoutAMainMenuItMakesOneAndRemovesItWhole) {
  // The fixture cleared the main menu, so there is nothing to add to. install() makes a menu with
  // an application item first, and the shape comes out as for a main menu that had just Quit.
  menus.install();
  auto made = ui::mainMenu();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(menus.installedMainMenu(), made);
  EXPECT_EQ(shape(*made), (std::vector<std::string>{"terminate:", kEdit, kWindow}));
  const auto& quit = made->items()[0]->submenu->items()[0];
  EXPECT_EQ(quit->title, "Quit");
  EXPECT_EQ(quit->keyEquivalent, "q");
  EXPECT_EQ(quit->keyEquivalentModifierMask, ui::modifiers::command);
  EXPECT_TRUE(made->items()[0]->title.empty());
  menus.uninstall();
  EXPECT_EQ(ui::mainMenu(), nullptr);
  EXPECT_EQ(menus.installedMainMenu(), nullptr);
}

TEST_F(AppEditMenuTest, AMainMenuReplacedMeanwhileKeepsItsOwnItems) {
  menus.install();
  // install() made the main menu itself here, and uninstall() would normally set such a menu back
  // to null. By then another menu is current, so that one must stay, with its Quit item, while the
  // record of what was installed is dropped all the same.
  auto replacement = submenuOf({holding(submenuOf({NativeMenuItem::make("Quit", "terminate:", "q")}))});
  ui::setMainMenu(replacement);
  menus.uninstall();
  EXPECT_EQ(ui::mainMenu(), replacement);
  EXPECT_EQ(replacement->numberOfItems(), 1u);
  EXPECT_TRUE(menus.installedItems().empty());
  EXPECT_EQ(menus.installedMainMenu(), nullptr);
}

TEST_F(AppEditMenuTest, TheMenusStayUntilTheLastHolderGoes) {
  // Only the addresses matter: they stand for two windows, and the values are not read.
  int settings = 0, workspace = 0;
  menus.addHolder(&settings);
  menus.addHolder(&workspace);
  menus.addHolder(&settings);  // every show adds the settings window again
  // Edit and Window are counted; the application item that came with the new main menu is not.
  EXPECT_EQ(menus.installedItems().size(), 2u);
  // One removal is enough for a holder added twice. If additions were counted, one for settings
  // would be left over and the menus would outlive the last window.
  menus.removeHolder(&settings);
  EXPECT_NE(ui::mainMenu(), nullptr) << "the workspace window still needs them";
  menus.removeHolder(&workspace);
  EXPECT_EQ(ui::mainMenu(), nullptr);
  EXPECT_TRUE(menus.holders.empty());
}

TEST_F(AppEditMenuTest, TheEditAndWindowMenusCarryTheirTitlesAndKeys) {
  struct Row {
    std::string title, action, key;
    uint64_t mask;
  };
  const uint64_t cmd = ui::modifiers::command;
  // Undo and Redo share the key "z", so Shift alone tells them apart. The third row is the
  // separator; its mask is a filler that the loop below doesn't compare.
  const std::vector<Row> expected{{"Undo", "undo:", "z", cmd},      {"Redo", "redo:", "z", cmd | ui::modifiers::shift},
                                  {"", "", "", cmd},                {"Cut", "cut:", "x", cmd},
                                  {"Copy", "copy:", "c", cmd},      {"Paste", "paste:", "v", cmd},
                                  {"Select All", "selectAll:", "a", cmd}};
  auto edit = AppEditMenu::makeEditMenu();
  EXPECT_EQ(edit->title(), "Edit");
  // Stops the test on a different count, because the loop reads items()[i] for each expected row.
  ASSERT_EQ(edit->numberOfItems(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& item = *edit->items()[i];
    EXPECT_EQ(item.isSeparatorItem(), i == 2);
    EXPECT_EQ(item.title, expected[i].title);
    EXPECT_EQ(item.action, expected[i].action);
    EXPECT_EQ(item.keyEquivalent, expected[i].key);
    if (!item.isSeparatorItem()) {
      EXPECT_EQ(item.keyEquivalentModifierMask, expected[i].mask);
    }
  }
  auto window = AppEditMenu::makeWindowMenu();
  EXPECT_EQ(window->title(), "Window");
  ASSERT_EQ(window->numberOfItems(), 1u);
  EXPECT_EQ(window->items()[0]->title, "Close");
  EXPECT_EQ(window->items()[0]->keyEquivalent, "w");
}

// The installed keys reach the key window: Command-Z undoes there, Command-Shift-Z redoes, Command-W
// closes it, Command-Q reaches the application.
class AppEditMenuKeysTest : public AppEditMenuTest {
 protected:
  AppEditMenuKeysTest() { desktop.addDisplay({1440, 900}); }
  // The order of these members matters: the desktop uses the loop, and the bridge uses the desktop
  // and the notification center, so each is made after what it needs and destroyed before it.
  platform::VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  platform::NotificationCenter notifications;
  sim::SimWindowBridge bridge{desktop, &notifications};
};

TEST_F(AppEditMenuKeysTest, KeyEquivalentsGoToTheKeyWindowAndTheApplication) {
  ui::Window window(platform::Rect{100, 100, 400, 300}, ui::kTitled | ui::kClosable, false, &bridge);
  window.makeKeyAndOrderFront();
  int value = 0;
  // Each call registers its own reverse. After set(1) the undo is set(0); running that registers
  // set(1) in turn, which becomes the redo. It is a std::function because the registered closure
  // has to call it by name.
  std::function<void(int)> set = [&](int v) {
    const int old = std::exchange(value, v);
    window.undoManager().registerUndo([&set, old] { set(old); });
  };
  set(1);
  bool terminated = false;
  // The comparison comes before the assignment, so the handler answers true for `terminate:` alone
  // and sets the flag back to false for any other action.
  ui::setApplicationActionHandler([&](const std::string& action) { return terminated = action == "terminate:"; });

  window.sendKey(ui::KeyEvent::named("z", ui::modifiers::command));
  EXPECT_EQ(value, 1) << "no menu yet: nothing sends undo:";
  menus.install();
  EXPECT_TRUE(window.sendKey(ui::KeyEvent::named("z", ui::modifiers::command)));
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(window.undoManager().canRedo());
  // The same key with Shift must pick Redo: the value goes from 0 back to 1, where a second undo
  // would not bring it.
  EXPECT_TRUE(window.sendKey(ui::KeyEvent::named("z", ui::modifiers::command | ui::modifiers::shift)));
  EXPECT_EQ(value, 1);
  EXPECT_TRUE(window.sendKey(ui::KeyEvent::named("q", ui::modifiers::command)));
  EXPECT_TRUE(terminated);
  EXPECT_TRUE(window.sendKey(ui::KeyEvent::named("w", ui::modifiers::command)));
  EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace quillmere
