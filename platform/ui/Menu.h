// Menus: the model of a menu (what a Menu control, a context menu, a menu-style picker or the menu-bar
// extra shows), made by decomposing their item views, and the presentation that tests open and choose
// from.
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

  MenuItem() = default;
  explicit MenuItem(Kind k, std::string t = {}) : kind(k), title(std::move(t)) {}
};

// The menu items of item views (Buttons, Toggles, Dividers, Sections, Pickers, Menus, Text), in `env`.
std::vector<MenuItem> menuItems(const std::vector<View>& items, const EnvironmentValues& env = {});
// Finds an item by title, depth first ("Sort by/Name" walks into submenus).
const MenuItem* findMenuItem(const std::vector<MenuItem>& items, const std::string& path);
std::string dumpMenu(const std::vector<MenuItem>& items, int indent = 0);

// The simulated menu's geometry: rows of one height, one width (it draws no text to measure).
inline constexpr double kMenuRowHeight = 22;
inline constexpr double kMenuWidth = 220;

class MenuPresentation final : public Presentation {
 public:
  std::vector<MenuItem> items;
  Point location;  // host coordinates, the top-left corner
  // A row for each item but the separators, submenus' items included.
  Size size() const;
  // Runs the enabled item with that title (or path "Sub/Item") and closes the menu.
  bool choose(const std::string& path) override;
};

// Opens a menu from `anchor` (a node of `host`) with the items of `views`.
MenuPresentation& openMenu(ViewHost& host, Node& anchor, const std::vector<View>& views, Point at);
MenuPresentation& openMenu(ViewHost& host, Node& anchor, std::vector<MenuItem> items, Point at);
// Keys while a menu is open: arrows and Return are not modelled; Escape closes (handled by the host).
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
