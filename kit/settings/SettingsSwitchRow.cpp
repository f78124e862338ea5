#include "kit/settings/SettingsSwitchRow.h"

#include <vector>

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
  // A row without help text has nothing to explain: no badge, rather than one that opens an empty bubble.
  std::vector<ui::View> parts{ui::Text(title).accessibilityHidden()};
  if (!help.empty()) parts.push_back(ui::View(HelpBadge{help, BadgeSize::rowLabel}));
  ui::View label = ui::HStack(std::move(parts), ui::VerticalAlignment::center(), 6).environment(helpDemo, demo);
  return ui::LabeledContent(std::move(label),
                            ui::Toggle(title, std::move(isOn)).toggleStyle(SettingsSwitchStyle::shared()).labelsHidden());
}

}  // namespace quillmere
