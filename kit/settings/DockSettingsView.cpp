/*
 * Assembles the Dock pane from three independent section builders, each of which returns nothing
 * when its feature is unavailable, so the form holds just the sections that exist. The body
 * supplies the defaults for what the caller left out, makes the preference bindings from its
 * context and hands them to the sections. The behaviour flags come from the snapshot store, while
 * the lock and window-contents settings come from the preferences.
 */
#include "kit/settings/DockSettingsView.h"

#include <vector>

#include "core/services/AppPreferences.h"
#include "core/services/FeatureGate.h"
#include "kit/dock/DockLockController.h"
#include "kit/execution/Action.h"
#include "kit/permissions/PermissionOnboardingWindow.h"
#include "kit/settings/DockLockSection.h"
#include "kit/settings/DockPreviewSection.h"
#include "kit/settings/HapticsToggleRow.h"
#include "kit/settings/LibraryPreferenceBindings.h"
#include "kit/settings/SettingsPreferences.h"
#include "kit/settings/SettingsSwitchRow.h"
#include "kit/ui/WideGroupedFormStyle.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using Behavior = LibraryRuntimeSnapshot::Behavior;

// Like the other sections it tests the gate before it touches the store, so snapshotStore may be
// null only while the feature is unavailable.
std::optional<ui::View> DockGestureSection::section() const {
  if (!FeatureGate::isAvailable(Feature::dockGestures)) return std::nullopt;
  std::vector<ui::View> rows{
      settingsSwitchRow(standardLocalize("settings.dock.gestures.toggle", "Dock gestures"),
                        standardLocalize("settings.dock.gestures.footer",
                                         "Swipe, pinch or scroll over an application's Dock icon to act on its windows."),
                        HelpDemo::dockGestures, behaviorFlagBinding(*snapshotStore, &Behavior::dockGesturesEnabled))
          .id(ui::Identity("gestures"))};
  if (behaviorFlag(*snapshotStore, &Behavior::dockGesturesEnabled))
    rows.push_back(ui::View(HapticsToggleRow{HapticPlace::dockGesture, snapshotStore}).id(ui::Identity("haptics")));
  return ui::Section(std::move(rows), ui::Text(standardLocalize("settings.dock.gestures.header", "Gestures")))
      .id(ui::Identity("dockGestures"));
}

// The order of the push_back calls is the order on screen. The bindings are made on every pass,
// before it is known whether their section will be present.
ui::View DockSettingsView::body(ui::BodyContext& ctx) const {
  DockLockController* lock = lockController ? lockController : &DockLockController::shared();
  // A copy, since the body is const: the fallback must not change the member, which operator==
  // compares.
  auto startFlow = startPermissionFlow;
  if (!startFlow)
    startFlow = [](ScreenRecordingRequestOrigin origin) { ScreenRecordingPermissionWindow::shared().show(origin, {}); };

  std::vector<ui::View> sections;
  const DockPreviewSection previews{snapshotStore, std::move(startFlow), AppRelaunch(),
                                    preferenceStorage(ctx, AppPreferences::Key::dockPreviewThumbnailsEnabled,
                                                      AppPreferences::Default::dockPreviewThumbnailsEnabled)
                                        .binding()};
  const DockLockSection lockSection{lock,
                                    preferenceStorage(ctx, AppPreferences::Key::dockLockEnabled, AppPreferences::Default::dockLockEnabled)
                                        .binding(),
                                    optionalPreferenceText(ctx, AppPreferences::Key::dockLockDisplayUUID)};
  if (auto s = previews.section()) sections.push_back(std::move(*s));
  if (auto s = lockSection.section()) sections.push_back(std::move(*s));
  if (auto s = DockGestureSection{snapshotStore}.section()) sections.push_back(std::move(*s));
  // Only the Dock gestures switch animates what it brings in or takes away.
  const bool gestures = FeatureGate::isAvailable(Feature::dockGestures) && behaviorFlag(*snapshotStore, &Behavior::dockGesturesEnabled);
  // The animation is tied to the flag's value, so it runs when gestures turns from false to true
  // or back. A change in the previews or lock section leaves the value as it was and is shown at
  // once.
  return settingsFormStyle(ui::Form(std::move(sections)), WideGroupedFormMetrics::paneInsets)
      .animation(ui::Animation::easeOut(gesturesAnimationDuration), gestures);
}

}  // namespace quillmere
