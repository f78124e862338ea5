// AppEditMenu: while the settings window or a workspace window is open, the application's main menu
// offers undo, redo, cut, copy, paste and select all with their Command keys, and Command-W to close the
// key window. Each open window's controller holds the menus; installing adds an Edit and a Window menu
// only when the main menu lacks those actions (and makes a whole main menu when there is none), and the
// last holder to go takes away exactly what was added. Main thread.
//
//   AppEditMenu::shared().addHolder(this);      // installs
//   AppEditMenu::shared().removeHolder(this);   // uninstalls when no holder is left
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/NativeMenu.h"

namespace quillmere {

class AppEditMenu {
 public:
  static AppEditMenu& shared();
  AppEditMenu() = default;
  AppEditMenu(const AppEditMenu&) = delete;
  AppEditMenu& operator=(const AppEditMenu&) = delete;

  // The objects that need the menus, by identity.
  std::set<const void*> holders;

  // Adds the holder and installs; removes it and, when none is left, uninstalls.
  void addHolder(const void* holder);
  void removeHolder(const void* holder);

  // Adds the missing menus; nothing while something is installed.
  void install();
  // Takes away what install added; nothing while nothing is installed.
  void uninstall();

  // The main-menu items this object added (the Edit item, the Window item; at most two).
  const std::vector<std::shared_ptr<platform::ui::NativeMenuItem>>& installedItems() const { return installedItems_; }
  // The main menu this object made because the application had none.
  const std::shared_ptr<platform::ui::NativeMenu>& installedMainMenu() const { return installedMainMenu_; }

  // Whether `menu` or a submenu of it has an item with `action`; false without a menu.
  static bool menuContainsAction(const std::string& action, const platform::ui::NativeMenu* menu);
  static std::shared_ptr<platform::ui::NativeMenu> makeEditMenu();
  static std::shared_ptr<platform::ui::NativeMenu> makeWindowMenu();

 private:
  std::vector<std::shared_ptr<platform::ui::NativeMenuItem>> installedItems_;
  std::shared_ptr<platform::ui::NativeMenu> installedMainMenu_;
};

}  // namespace quillmere
