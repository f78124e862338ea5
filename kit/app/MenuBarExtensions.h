// MenuBarExtensions: the items that modules contribute to the status menu, each with an id, a place (at
// the top, or just above Quit), a visibility test and a builder of its menu items, both asked each time
// the menu is built. Registering an id that is already present replaces that item in place. The status-menu
// observer posts "QuillmereStatusMenuDidOpen" each time the status item's menu opens. Main thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quillmere {

// One entry of the status menu as the menu shows it; an empty identifier marks a separator.
struct StatusMenuItem {
  std::string identifier;
  std::string title;
  bool enabled{true};
  bool checked{false};
  std::string keyEquivalent;  // "cmd+," and the like; empty: none
  std::function<void()> action;
  // The Option-key alternate shown in this item's place while Option is held (at most one).
  std::vector<StatusMenuItem> alternates;

  static StatusMenuItem separator() { return StatusMenuItem{}; }
  bool isSeparator() const { return identifier.empty(); }
};

struct MenuBarExtension {
  enum class Placement { top, aboveQuit };
  std::string id;
  Placement placement{Placement::top};
  std::function<bool()> isVisible;
  std::function<std::vector<StatusMenuItem>()> makeContent;
};

struct MenuBarExtensions {
  static constexpr const char* statusMenuDidOpen = "QuillmereStatusMenuDidOpen";
  static void register_(MenuBarExtension extension);
  static void unregister(const std::string& id);
  // The visible extensions of a placement, in registration order.
  static std::vector<MenuBarExtension> extensions(MenuBarExtension::Placement placement);
  static std::vector<MenuBarExtension> registered();
  // Forgets every extension and the status-menu observer (the end of a run that shares the process with
  // others).
  static void removeAll();
  // Once per default centre: on every menu that begins tracking from the status bar's window (its class
  // name contains "StatusBarWindow"), posts statusMenuDidOpen with no object. Other menus post nothing.
  static void installStatusMenuObserver();
};

}  // namespace quillmere
