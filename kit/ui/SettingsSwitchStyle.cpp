/*
 * Draws setting toggles with the platform's switch style at small control size, through one
 * immutable instance made on first use and shared by its callers.
 */
#include "kit/ui/SettingsSwitchStyle.h"

#include "platform/ui/Node.h"

namespace quillmere {

namespace ui = platform::ui;

std::shared_ptr<const SettingsSwitchStyle> SettingsSwitchStyle::shared() {
  static const auto style = std::make_shared<const SettingsSwitchStyle>();
  return style;
}

ui::View SettingsSwitchStyle::makeBody(const ui::ToggleStyleConfiguration& configuration) const {
  return ui::switchToggleStyle()->makeBody(configuration).controlSize(ui::ControlSize::small);
}

}  // namespace quillmere
