#include "kit/app/AppEditMenu.h"

#include "kit/vocabulary/Localized.h"

namespace quillmere {

using platform::ui::NativeMenu;
using platform::ui::NativeMenuItem;
namespace modifiers = platform::ui::modifiers;

AppEditMenu& AppEditMenu::shared() {
  static AppEditMenu menu;
  return menu;
}

void AppEditMenu::addHolder(const void* holder) {
  holders.insert(holder);
  install();
}

void AppEditMenu::removeHolder(const void* holder) {
  holders.erase(holder);
  if (holders.empty()) uninstall();
}

bool AppEditMenu::menuContainsAction(const std::string& action, const NativeMenu* menu) {
  return menu && menu->containsAction(action);
}

namespace {
std::shared_ptr<NativeMenuItem> item(std::string_view key, std::string_view english, std::string action,
                                     std::string keyEquivalent, uint64_t mask = modifiers::command) {
  auto i = NativeMenuItem::make(appshell::localized(key, english), std::move(action), std::move(keyEquivalent));
  i->keyEquivalentModifierMask = mask;
  return i;
}

// A main-menu item (no title, action or key of its own) that opens `submenu`.
std::shared_ptr<NativeMenuItem> holderItem(std::shared_ptr<NativeMenu> submenu) {
  auto i = NativeMenuItem::make();
  i->submenu = std::move(submenu);
  return i;
}
}  // namespace

std::shared_ptr<NativeMenu> AppEditMenu::makeEditMenu() {
  auto menu = std::make_shared<NativeMenu>(appshell::localized("menu.edit", "Edit"));
  menu->addItem(item("menu.edit.undo", "Undo", "undo:", "z"));
  menu->addItem(item("menu.edit.redo", "Redo", "redo:", "z", modifiers::command | modifiers::shift));
  menu->addItem(NativeMenuItem::separator());
  menu->addItem(item("menu.edit.cut", "Cut", "cut:", "x"));
  menu->addItem(item("menu.edit.copy", "Copy", "copy:", "c"));
  menu->addItem(item("menu.edit.paste", "Paste", "paste:", "v"));
  menu->addItem(item("menu.edit.selectAll", "Select All", "selectAll:", "a"));
  return menu;
}

std::shared_ptr<NativeMenu> AppEditMenu::makeWindowMenu() {
  auto menu = std::make_shared<NativeMenu>(appshell::localized("menu.window", "Window"));
  menu->addItem(item("menu.window.close", "Close", "performClose:", "w"));
  return menu;
}

void AppEditMenu::install() {
  if (!installedItems_.empty()) return;
  const std::shared_ptr<NativeMenu> main = platform::ui::mainMenu();
  std::vector<std::shared_ptr<NativeMenuItem>> added;
  if (!menuContainsAction("undo:", main.get())) added.push_back(holderItem(makeEditMenu()));
  if (!menuContainsAction("performClose:", main.get())) added.push_back(holderItem(makeWindowMenu()));
  if (added.empty()) return;

  if (main) {
    // Edit right after the application menu, Window after it.
    for (std::size_t i = 0; i < added.size(); ++i) main->insertItem(added[i], i + 1);
  } else {
    auto made = std::make_shared<NativeMenu>();
    auto appMenu = std::make_shared<NativeMenu>();
    appMenu->addItem(item("menu.quit", "Quit", "terminate:", "q"));
    made->addItem(holderItem(std::move(appMenu)));
    for (const auto& i : added) made->addItem(i);
    platform::ui::setMainMenu(made);
    installedMainMenu_ = std::move(made);
  }
  installedItems_ = std::move(added);
}

void AppEditMenu::uninstall() {
  if (installedItems_.empty()) return;
  if (installedMainMenu_ && platform::ui::mainMenu() == installedMainMenu_) {
    platform::ui::setMainMenu(nullptr);
  } else {
    for (const auto& i : installedItems_)
      if (NativeMenu* holder = i->menu()) holder->removeItem(*i);
  }
  installedItems_.clear();
  installedMainMenu_.reset();
}

}  // namespace quillmere
