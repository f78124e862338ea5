/*
 * Builds the status menu as a flat list and runs items from it by identifier. build() reads the
 * state it needs once and copies the callbacks into the items, so the list stays usable after the
 * Inputs are gone. choose() searches such a list, going down into alternates.
 */
#include "kit/app/StatusMenu.h"

#include "kit/vocabulary/Localized.h"
#include "platform/foundation/Localizer.h"

namespace quillmere {

namespace {
void appendGroup(std::vector<StatusMenuItem>& items, MenuBarExtension::Placement placement) {
  bool any = false;
  for (const auto& extension : MenuBarExtensions::extensions(placement)) {
    if (!extension.makeContent) continue;
    for (auto& item : extension.makeContent()) {
      items.push_back(std::move(item));
      any = true;
    }
  }
  // The separator belongs to the group: extensions that give no items leave no stray line in the
  // menu.
  if (any) items.push_back(StatusMenuItem::separator());
}
}  // namespace

std::vector<StatusMenuItem> StatusMenu::build(const Inputs& in) {
  std::vector<StatusMenuItem> items;
  appendGroup(items, MenuBarExtension::Placement::top);

  StatusMenuItem toggle;
  toggle.identifier = toggleIdentifier;
  toggle.title = platform::Localizer::substitute(
      appshell::localized("settings.general.enable.toggle", "Enable %@", "Menu bar: switch the app on or off"),
      {platform::LocalizedArgument(in.appName)});
  toggle.checked = in.isEnabled && in.isEnabled();
  // The action sets the opposite of what the menu showed, not of the state at the click: an item
  // built checked calls setEnabled(false), even if the app was switched off meanwhile.
  bool checked = toggle.checked;
  toggle.action = [set = in.setEnabled, checked] {
    if (set) set(!checked);
  };
  items.push_back(std::move(toggle));
  items.push_back(StatusMenuItem::separator());

  if (in.workspacesSection) {
    auto section = in.workspacesSection();
    if (!section.empty()) {
      for (auto& item : section) items.push_back(std::move(item));
      items.push_back(StatusMenuItem::separator());
    }
  }

  StatusMenuItem settings;
  settings.identifier = settingsIdentifier;
  settings.title = appshell::localized("menu.settings", "Settings…", "Settings menu item");
  settings.keyEquivalent = "cmd+,";
  settings.enabled = static_cast<bool>(in.showSettings);
  settings.action = in.showSettings;
  items.push_back(std::move(settings));
  items.push_back(StatusMenuItem::separator());

  appendGroup(items, MenuBarExtension::Placement::aboveQuit);

  StatusMenuItem quit;
  quit.identifier = quitIdentifier;
  quit.title = appshell::localized("menu.quit", "Quit", "Quit menu item");
  quit.keyEquivalent = "cmd+q";
  quit.action = in.quit;
  items.push_back(std::move(quit));
  return items;
}

bool StatusMenu::choose(const Inputs& inputs, const std::string& identifier) { return choose(build(inputs), identifier); }

bool StatusMenu::choose(const std::vector<StatusMenuItem>& items, const std::string& identifier) {
  for (const auto& item : items) {
    if (item.isSeparator()) continue;
    if (item.identifier != identifier) {
      // Alternates are searched under a disabled item too, since just the item that matches has to
      // be enabled.
      if (choose(item.alternates, identifier)) return true;
      continue;
    }
    // The first item with the identifier settles the answer; a disabled one, or one without an
    // action, ends the search at its level.
    if (!item.enabled || !item.action) return false;
    item.action();
    return true;
  }
  return false;
}

}  // namespace quillmere
