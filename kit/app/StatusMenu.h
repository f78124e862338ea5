// StatusMenu: the items of the menu-bar item's menu, top to bottom: the top extensions and a separator,
// the on/off toggle of the "enabled" default, a separator, Settings (cmd+,), a separator, the extensions
// placed above Quit and a separator, then Quit (cmd+q), which terminates through the ordinary path. The
// workspaces section and its separator stand between the toggle's separator and Settings while it is
// shown. Main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/app/MenuBarExtensions.h"

namespace quillmere {

struct StatusMenu {
  struct Inputs {
    std::function<bool()> isEnabled;
    std::function<void(bool)> setEnabled;
    std::function<void()> showSettings;  // none: the item is shown disabled
    std::function<void()> quit;
    std::string appName{"Quillmere"};
    // The workspaces section's items; none or empty: the section is not shown.
    std::function<std::vector<StatusMenuItem>()> workspacesSection;
  };
  static constexpr const char* toggleIdentifier = "menu.enabled";
  static constexpr const char* settingsIdentifier = "menu.settings";
  static constexpr const char* quitIdentifier = "menu.quit";

  static std::vector<StatusMenuItem> build(const Inputs& inputs);
  // Runs the action of the enabled item (or Option alternate) with `identifier`; false when there is none.
  static bool choose(const Inputs& inputs, const std::string& identifier);
  // The same among items already built.
  static bool choose(const std::vector<StatusMenuItem>& items, const std::string& identifier);
};

}  // namespace quillmere
