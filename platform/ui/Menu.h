// Menus: the model of a menu (what a Menu control, a context menu, a menu-style picker or the menu-bar
// extra shows), made by decomposing their item views, and the presentation a host keeps while one of its
// views has a menu open (shown in a MenuWindow when the host is in a window).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Environment.h"
#include "platform/ui/Input.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewHost.h"

namespace quillmere::platform::ui {

struct MenuItem {
  enum class Kind : uint8_t { action, separator, header, submenu };
  Kind kind{Kind::action};
  std::string title;
  std::string systemImage;
  // The accessibility identifier of the item's view (or the picker option's), for assistive technology.
  std::string identifier{};
  bool enabled{true};
  std::optional<bool> checked;  // toggles and picker options
  ButtonRole role{ButtonRole::none};
  std::optional<KeyboardShortcut> shortcut;
  std::function<void()> perform;
  std::vector<MenuItem> items;  // a submenu's
  // Shown in this item's place while their modifiers are held (an Option alternate); `modifiers` of an
  // alternate names the keys.
  std::vector<MenuItem> alternates;
  uint64_t modifiers{0};

  MenuItem() = default;
  explicit MenuItem(Kind k, std::string t = {}) : kind(k), title(std::move(t)) {}
};

// The menu items of item views (Buttons, Toggles, Dividers, Sections, Pickers, Menus, Text), in `env`.
std::vector<MenuItem> menuItems(const std::vector<View>& items, const EnvironmentValues& env = {});
// Finds an item by title, depth first ("Sort by/Name" walks into submenus).
const MenuItem* findMenuItem(const std::vector<MenuItem>& items, const std::string& path);
std::string dumpMenu(const std::vector<MenuItem>& items, int indent = 0);

// The height of a menu's item row (separators and headers are shorter).
inline constexpr double kMenuRowHeight = 22;

class MenuWindow;

// How a menu sits by what opened it: a pop-up's selected item over its button, a pull-down below its
// button, a context menu with its top-left at the pointer.
enum class MenuPlacement : uint8_t { popUp, pullDown, context };

namespace env {
// How a Menu button's menu sits by it: a pull-down (the default), or a pop-up whose checked item opens
// over the button (a pop-up button made of a Menu of toggles).
extern const EnvironmentKey<MenuPlacement> menuPlacement;
}  // namespace env

struct MenuAnchor {
  Rect rect;  // host coordinates: the button, or the point (no size) of a context menu
  MenuPlacement placement{MenuPlacement::pullDown};
  bool alignsTrailing{false};  // a pull-down whose trailing edge lines up with its button's
};

class MenuPresentation final : public Presentation {
 public:
  ~MenuPresentation() override;
  std::vector<MenuItem> items;
  Point location;  // host coordinates, the top-left corner
  // The menu's size as it is drawn.
  Size size() const;
  // The window it shows in; none in a host outside a window.
  MenuWindow* window() const { return window_.get(); }
  // Runs the enabled item with that title (or path "Sub/Item") and closes the menu.
  bool choose(const std::string& path) override;

  // Internal.
  std::shared_ptr<MenuWindow> window_;
  Size size_;
};

// Opens a menu from `anchor` (a node of `host`) with the items of `views` (or `items`): in a window of its
// own when the host is shown in one.
MenuPresentation& openMenu(ViewHost& host, Node& anchor, const std::vector<View>& views, const MenuAnchor& where);
MenuPresentation& openMenu(ViewHost& host, Node& anchor, std::vector<MenuItem> items, const MenuAnchor& where);
// A key to an open menu outside any window (a bare host): it holds the keyboard, and only Escape, which
// the key path answers, closes it.
void menuKey(Presentation& menu, const KeyEvent& event);

namespace detail {
// Views that can stand as menu items describe themselves (Buttons, Toggles, Menus, Pickers).
class MenuItemSource {
 public:
  virtual ~MenuItemSource() = default;
  virtual void appendMenuItems(std::vector<MenuItem>& out, const EnvironmentValues& env) const = 0;
};
}  // namespace detail

}  // namespace quillmere::platform::ui
