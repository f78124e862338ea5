// StatusBarMenuView: the content of the menu-bar item, the status menu as its scene shows it. While a
// required permission is missing it begins with the permission item ("menu.allowAccessibility" when only
// Accessibility is missing, else "menu.allowPermissions"; its identifier is "menu.allowPermissions"
// either way) and a separator; the rest is StatusMenu's. The inputs and the grant state are read at every
// build, so each opening shows the state of that moment. Main thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kit/app/StatusMenu.h"
#include "platform/ui/View.h"

namespace quillmere {

class PermissionGrantState;

struct StatusBarMenuView {
  static constexpr const char* permissionIdentifier = "menu.allowPermissions";

  // The menu's inputs, asked at every build.
  std::function<StatusMenu::Inputs()> inputs;
  PermissionGrantState* grants{nullptr};
  // Shows the permission onboarding window; none: the permission item is shown disabled.
  std::function<void()> showPermissionOnboarding;

  std::vector<StatusMenuItem> items() const;
  // The items as menu views: buttons, check-mark toggles and dividers, with their keyboard equivalents and
  // accessibility identifiers.
  std::vector<platform::ui::View> body() const;
  // Runs the enabled item with `identifier`; false when there is none.
  bool choose(const std::string& identifier) const;
};

}  // namespace quillmere
