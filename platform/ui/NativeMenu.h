// NativeMenu and NativeMenuItem: the application's main menu and its submenus (NSMenu, NSMenuItem): items
// with a title, an action (a selector name such as "copy:"), a key equivalent with its modifiers, and a
// submenu. Items without a target send their action along the responder chain of the key window: its
// first responder and that view's superviews, the window, then the application. The application's main
// menu is process-wide, as NSApp.mainMenu is. Main thread.
//
//   auto edit = std::make_shared<NativeMenu>("Edit");
//   edit->addItem(NativeMenuItem::make("Copy", "copy:", "c"));
//   setMainMenu(menuWithEdit);
//   performKeyEquivalent(KeyEvent::named("c", modifiers::command));   // sends copy: to the key window
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Input.h"

namespace quillmere::platform::ui {

class NativeMenu;
class Window;

class NativeMenuItem {
 public:
  static std::shared_ptr<NativeMenuItem> make(std::string title = {}, std::string action = {},
                                              std::string keyEquivalent = {});
  static std::shared_ptr<NativeMenuItem> separator();

  std::string title;
  std::string action;         // empty: none
  std::string keyEquivalent;  // empty: none; lower case, with shift in the mask
  uint64_t keyEquivalentModifierMask{modifiers::command};
  bool enabled{true};
  std::shared_ptr<NativeMenu> submenu;

  bool isSeparatorItem() const { return separator_; }
  // The menu that holds it; none once removed.
  NativeMenu* menu() const { return menu_; }
  bool matches(const KeyEvent& event) const;

 private:
  friend class NativeMenu;
  bool separator_{false};
  NativeMenu* menu_{nullptr};
};

class NativeMenu {
 public:
  explicit NativeMenu(std::string title = {}) : title_(std::move(title)) {}
  ~NativeMenu();
  NativeMenu(const NativeMenu&) = delete;
  NativeMenu& operator=(const NativeMenu&) = delete;

  const std::string& title() const { return title_; }
  const std::vector<std::shared_ptr<NativeMenuItem>>& items() const { return items_; }
  std::size_t numberOfItems() const { return items_.size(); }

  // An item belongs to one menu: adding it here takes it out of the one that held it.
  void addItem(std::shared_ptr<NativeMenuItem> item);
  // At `index`, or at the end when the menu has fewer items.
  void insertItem(std::shared_ptr<NativeMenuItem> item, std::size_t index);
  void removeItem(const NativeMenuItem& item);
  // -1 when the item is not in this menu.
  long indexOfItem(const NativeMenuItem& item) const;
  // Depth first: the enabled item whose key equivalent the event types; null when none.
  std::shared_ptr<NativeMenuItem> itemForKeyEquivalent(const KeyEvent& event) const;
  // Depth first: whether an item (here or in a submenu) has `action`.
  bool containsAction(const std::string& action) const;

 private:
  std::string title_;
  std::vector<std::shared_ptr<NativeMenuItem>> items_;
};

// NSApp.mainMenu: none until the program (or a test) sets one.
std::shared_ptr<NativeMenu> mainMenu();
void setMainMenu(std::shared_ptr<NativeMenu> menu);

// The application at the end of the responder chain: "terminate:" and any action given here. Installed by
// the process (quillmere-sim: the simulated application's terminate); none answers false.
void setApplicationActionHandler(std::function<bool(const std::string& action)> handler);

// Sends `action` to the key window's responder chain; false when nobody takes it.
bool sendAction(const std::string& action);
// A key down with Command: the main menu's matching item sends its action. False when no enabled item
// matches or nobody takes the action (the key then goes to the window as usual).
bool performKeyEquivalent(const KeyEvent& event);

}  // namespace quillmere::platform::ui
