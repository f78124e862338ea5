/*
 * Builds the form section for Dock previews anew at each call, from feature availability and the
 * behaviour record in the snapshot store. The previews flag decides both the switch's position and
 * whether the dependent rows exist, so flipping the switch publishes a record that changes the row
 * list on the next pass. Each row carries a fixed identity, which lets the rows that stay be
 * matched from one pass to the next. Values go back through bindings; nothing is cached here.
 */
#include "kit/settings/DockPreviewSection.h"

#include <vector>

#include "core/appearance/TypeStyleModifier.h"
#include "core/services/FeatureGate.h"
#include "kit/execution/Action.h"
#include "kit/settings/HapticsToggleRow.h"
#include "kit/settings/LibraryPreferenceBindings.h"
#include "kit/settings/SettingsSwitchRow.h"
#include "kit/settings/WindowContentsRow.h"
#include "kit/vocabulary/Localized.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using Behavior = LibraryRuntimeSnapshot::Behavior;

std::string DockPreviewSection::delayText(double seconds) {
  return appshell::localizedFormat("settings.dock.previews.delay.value", "%.1f s", "Show Delay value in seconds.",
                                   {platform::LocalizedArgument(seconds)});
}

// The feature gate comes first and the store is dereferenced right after it, so snapshotStore must
// be set whenever the feature is available.
std::optional<ui::View> DockPreviewSection::section() const {
  if (!FeatureGate::isAvailable(Feature::dockPreviews)) return std::nullopt;
  const std::string title = standardLocalize("settings.dock.previews.toggle", "Window previews");
  std::vector<ui::View> rows{
      settingsSwitchRow(title,
                        standardLocalize("settings.dock.previews.footer",
                                         "Rest the pointer on an application's Dock icon to see its windows."),
                        HelpDemo::dockPreviews, behaviorFlagBinding(*snapshotStore, &Behavior::dockPreviewsEnabled))
          .id(ui::Identity("previews"))};
  // Reads the same flag that the switch above writes, so the rows below appear and vanish with it.
  if (behaviorFlag(*snapshotStore, &Behavior::dockPreviewsEnabled)) {
    rows.push_back(ui::View(WindowContentsRow{isContentsEnabled, true, &ScreenRecordingRequestSession::shared(),
                                              startPermissionFlow, relaunch})
                       .id(ui::Identity("contents")));
    const std::string delayTitle = standardLocalize("settings.dock.previews.delay", "Show delay");
    const double delay = behaviorNumber(*snapshotStore, &Behavior::dockPreviewShowDelay);
    // From 0.0 to 1.0 in steps of 0.1 the slider has eleven positions. Its own label is hidden
    // because LabeledContent shows the title, so the title is given again for accessibility.
    ui::View slider = ui::Slider(behaviorNumberBinding(*snapshotStore, &Behavior::dockPreviewShowDelay),
                                 ui::SliderOptions(delayMinimum, delayMaximum, delayStep))
                          .labelsHidden()
                          .controlSize(ui::ControlSize::small)
                          .frame(sliderWidth, std::nullopt)
                          .accessibilityLabel(delayTitle)
                          .accessibilityIdentifier(delaySliderIdentifier);
    // The text sits trailing in a fixed width, so the slider does not move while the number
    // changes during a drag.
    ui::View value = typeStyle(ui::Text(delayText(delay)), DesignTokens::Typography::control, true, false)
                         .foregroundStyle(ui::Color::secondary())
                         .frame(valueWidth, std::nullopt, ui::Alignment::trailing());
    rows.push_back(ui::LabeledContent(delayTitle, ui::HStack({std::move(slider), std::move(value)}, ui::VerticalAlignment::center(), 8))
                       .id(ui::Identity("delay")));
    rows.push_back(ui::View(HapticsToggleRow{HapticPlace::dockPreview, snapshotStore}).id(ui::Identity("haptics")));
  }
  return ui::Section(std::move(rows), ui::Text(standardLocalize("settings.dock.previews.header", "Previews")))
      .id(ui::Identity("dockPreviews"));
}

}  // namespace quillmere
