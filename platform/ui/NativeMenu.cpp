/*
 * Keeps a tree of menus and items, finds the item for a key press and sends that item's action, a
 * string, to whatever will perform it. A key press goes from performKeyEquivalent through the main
 * menu's tree to sendAction, which tries the key window's responders and then the application
 * handler. The main menu and that handler are shared state and must be set first, or those steps
 * answer false. A menu shares ownership of its items, while an item points back to its menu
 * without owning it.
 */
#include "platform/ui/NativeMenu.h"

#include <algorithm>
#include <cctype>

#include "platform/ui/PlatformView.h"
#include "platform/ui/Window.h"

namespace quillmere::platform::ui {

namespace {
std::shared_ptr<NativeMenu>& mainMenuSlot() {
  static std::shared_ptr<NativeMenu> menu;
  return menu;
}
std::function<bool(const std::string&)>& applicationHandler() {
  static std::function<bool(const std::string&)> handler;
  return handler;
}
// std::tolower is undefined for negative values other than EOF, hence the cast to unsigned char.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

std::shared_ptr<NativeMenuItem> NativeMenuItem::make(std::string title, std::string action, std::string keyEquivalent) {
  auto item = std::make_shared<NativeMenuItem>();
  item->title = std::move(title);
  item->action = std::move(action);
  item->keyEquivalent = std::move(keyEquivalent);
  return item;
}

std::shared_ptr<NativeMenuItem> NativeMenuItem::separator() {
  auto item = std::make_shared<NativeMenuItem>();
  item->separator_ = true;
  item->enabled = false;
  return item;
}

bool NativeMenuItem::matches(const KeyEvent& e) const {
  if (!e.isDown || keyEquivalent.empty() || separator_) return false;
  const uint64_t relevant = modifiers::shift | modifiers::control | modifiers::option | modifiers::command;
  // These four modifiers must agree exactly and other flags are ignored. An item for "S" with
  // command alone does not match shift-command-S, although letter case is ignored below.
  if ((e.modifierFlags & relevant) != (keyEquivalentModifierMask & relevant)) return false;
  const std::string& typed = e.charactersIgnoringModifiers.empty() ? e.characters : e.charactersIgnoringModifiers;
  return lower(typed) == lower(keyEquivalent);
}

NativeMenu::~NativeMenu() {
  // Items are shared and may outlive the menu, so their back pointers are cleared.
  for (auto& item : items_) item->menu_ = nullptr;
}

void NativeMenu::addItem(std::shared_ptr<NativeMenuItem> item) { insertItem(std::move(item), items_.size()); }

void NativeMenu::insertItem(std::shared_ptr<NativeMenuItem> item, std::size_t index) {
  if (!item) return;
  // An item sits in one menu at a time. The index counts after this removal: moving A to 2 in A,
  // B, C gives B, C, A.
  if (item->menu_) item->menu_->removeItem(*item);
  item->menu_ = this;
  items_.insert(items_.begin() + static_cast<long>(std::min(index, items_.size())), std::move(item));
}

void NativeMenu::removeItem(const NativeMenuItem& item) {
  auto it = std::find_if(items_.begin(), items_.end(), [&](const auto& i) { return i.get() == &item; });
  if (it == items_.end()) return;
  (*it)->menu_ = nullptr;
  // This may release the last reference, so the item must not be used afterwards.
  items_.erase(it);
}

long NativeMenu::indexOfItem(const NativeMenuItem& item) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == &item) return static_cast<long>(i);
  return -1;
}

// Searches depth first, and the first match wins. A disabled item is passed over, but its submenu
// is still searched.
std::shared_ptr<NativeMenuItem> NativeMenu::itemForKeyEquivalent(const KeyEvent& event) const {
  for (const auto& item : items_) {
    if (item->enabled && item->matches(event)) return item;
    if (item->submenu)
      if (auto found = item->submenu->itemForKeyEquivalent(event)) return found;
  }
  return nullptr;
}

bool NativeMenu::containsAction(const std::string& action) const {
  for (const auto& item : items_)
    if (item->action == action) return true;
  for (const auto& item : items_)
    if (item->submenu && item->submenu->containsAction(action)) return true;
  return false;
}

std::shared_ptr<NativeMenu> mainMenu() { return mainMenuSlot(); }
void setMainMenu(std::shared_ptr<NativeMenu> menu) { mainMenuSlot() = std::move(menu); }

void setApplicationActionHandler(std::function<bool(const std::string&)> handler) {
  applicationHandler() = std::move(handler);
}

bool sendAction(const std::string& action) {
  if (action.empty()) return false;
  if (Window* key = Window::keyWindow()) {
    // Walks from the first responder up through its superviews, stopping at the first that
    // performs the action.
    for (PlatformView* v = key->firstResponder(); v; v = v->superview())
      if (v->tryToPerform(action)) return true;
    if (key->tryToPerform(action)) return true;
  }
  auto& handler = applicationHandler();
  return handler && handler(action);
}

// Only presses with command held get this far. A matching item still gives false if nothing
// performs its action.
bool performKeyEquivalent(const KeyEvent& event) {
  if (!event.isDown || !(event.modifierFlags & modifiers::command)) return false;
  const auto menu = mainMenu();
  if (!menu) return false;
  const auto item = menu->itemForKeyEquivalent(event);
  return item && sendAction(item->action);
}

}  // namespace quillmere::platform::ui
