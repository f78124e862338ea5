#include "kit/settings/SettingsSwitchRow.h"

#include "kit/ui/HelpBadge.h"
#include "kit/ui/HelpDemoPlayer.h"
#include "kit/ui/SettingsSwitchStyle.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

ui::View settingsSwitchRow(const std::string& title, const std::string& help, std::optional<HelpDemo> demo,
                           ui::Binding<bool> isOn) {
  ui::View label = ui::HStack({ui::Text(title).accessibilityHidden(), ui::View(HelpBadge{help, BadgeSize::rowLabel})},
                              ui::VerticalAlignment::center(), 6)
                       .environment(helpDemo, demo);
  return ui::LabeledContent(std::move(label),
                            ui::Toggle(title, std::move(isOn)).toggleStyle(SettingsSwitchStyle::shared()).labelsHidden());
}

}  // namespace quillmere
