/*
 * Lays out two switches bound straight to the preferences, followed by the permission section. A
 * flip of a switch goes through its binding into the stored preference and nothing else is called
 * from here, so whatever acts on the setting has to watch the preference.
 */
#include "kit/settings/GeneralSettingsView.h"

#include "core/services/AppEnvironment.h"
#include "core/services/AppPreferences.h"
#include "kit/settings/PermissionsSettingsView.h"
#include "kit/settings/SettingsPreferences.h"
#include "kit/ui/WideGroupedFormStyle.h"
#include "kit/vocabulary/Localized.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

// The application's name is put in place of %@ after the lookup, so a translation has to keep that
// placeholder.
std::string GeneralSettingsView::enableTitle() {
  return AppDisplayName::format(
      appshell::localized("settings.general.enable.toggle", "Enable %@", "Settings · General · switch the app on or off"));
}

std::string GeneralSettingsView::launchAtLoginTitle() {
  return appshell::localized("settings.general.launchAtLogin.toggle", "Launch at login");
}

ui::View GeneralSettingsView::body(ui::BodyContext& ctx) const {
  auto appEnabled = preferenceStorage(ctx, AppPreferences::Key::enabled, AppPreferences::Default::enabled);
  auto launchAtLogin = preferenceStorage(ctx, AppPreferences::Key::launchAtLogin, AppPreferences::Default::launchAtLogin);
  ui::View startup = ui::Section({ui::Toggle(enableTitle(), appEnabled.binding()).id(ui::Identity("enabled")),
                                  ui::Toggle(launchAtLoginTitle(), launchAtLogin.binding()).id(ui::Identity("launchAtLogin"))},
                                 ui::Text(appshell::localized("settings.general.startup.header", "Startup")))
                         .id(ui::Identity("startup"));
  // The permission section takes the same body context, so what it reads is tied to this pane's
  // body as well.
  return settingsFormStyle(ui::Form({std::move(startup), PermissionStatusSectionView{snapshotStore}.section(ctx)}),
                           WideGroupedFormMetrics::paneInsets);
}

}  // namespace quillmere
