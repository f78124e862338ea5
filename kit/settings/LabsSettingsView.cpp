#include "kit/settings/LabsSettingsView.h"

#include <vector>

#include "core/services/FeatureGate.h"
#include "kit/execution/Action.h"
#include "kit/ui/HelpBadge.h"
#include "kit/ui/HelpDemoPlayer.h"
#include "kit/ui/SettingsSwitchStyle.h"
#include "kit/ui/WideGroupedFormStyle.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using Behavior = LibraryRuntimeSnapshot::Behavior;

namespace {

struct LabsRow {
  Feature feature;
  const char* titleKey;
  const char* title;
  const char* helpKey;
  const char* help;
  HelpDemo demo;
  BehaviorFlag flag;
};

const LabsRow labsRows[] = {
    {Feature::linkedResize, "settings.tools.linkedResize.toggle", "Linked resize", "settings.tools.linkedResize.footer",
     "Resizing a window also resizes the windows that share an edge with it.", HelpDemo::linkedResize,
     &Behavior::linkedResizeEnabled},
    {Feature::pinchToClose, "settings.tools.pinchToClose.toggle", "Pinch to close", "settings.tools.pinchToClose.footer",
     "Pinch in on the trackpad to close the tab or window under the pointer.", HelpDemo::pinchToClose,
     &Behavior::pinchToCloseEnabled},
};

}  // namespace

ui::View LabsSettingsView::body(ui::BodyContext&) const {
  std::vector<ui::View> rows;
  for (const LabsRow& row : labsRows) {
    if (FeatureGate::availability(row.feature)) continue;
    rows.push_back(settingsSwitchRow(standardLocalize(row.titleKey, row.title), standardLocalize(row.helpKey, row.help),
                                     row.demo, behaviorFlagBinding(*snapshotStore, row.flag)));
  }
  return settingsFormStyle(ui::Form({ui::Section(std::move(rows))}), WideGroupedFormMetrics::paneInsets);
}

}  // namespace quillmere
