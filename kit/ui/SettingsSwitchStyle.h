// SettingsSwitchStyle: the toggle style of every on/off setting row, a small switch after the label.
// The toggle stays the one accessible control (a check box named by its label). Main thread.
//
//   Toggle("Show in Dock", binding).toggleStyle(SettingsSwitchStyle::shared())
#pragma once

#include <memory>

#include "platform/ui/Controls.h"

namespace quillmere {

class SettingsSwitchStyle final : public platform::ui::ToggleStyle {
 public:
  static std::shared_ptr<const SettingsSwitchStyle> shared();
  platform::ui::View makeBody(const platform::ui::ToggleStyleConfiguration& configuration) const override;
  bool togglesOnPress() const override { return true; }
};

}  // namespace quillmere
