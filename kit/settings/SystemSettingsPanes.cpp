#include "kit/settings/SystemSettingsPanes.h"

#include "kit/library/domain/LibraryEnvironment.h"
#include "core/services/AppPreferences.h"
#include "kit/permissions/PermissionOnboardingWindow.h"
#include "kit/settings/AboutSettingsView.h"
#include "kit/settings/DockSettingsView.h"
#include "kit/settings/GeneralSettingsView.h"
#include "kit/settings/LabsSettingsView.h"
#include "kit/settings/SwitcherSettingsView.h"
#include "kit/settings/SettingsDetailView.h"
#include "platform/ui/Color.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

namespace {

template <class Pane>
SettingsPaneViews::Factory overLibrary() {
  return [] {
    if (!LibraryEnvironment::hasCurrent()) return ui::View(ui::ColorView(ui::Color::clear()));
    return ui::View(Pane{&LibraryEnvironment::current().library().snapshotStore()});
  };
}

const LibrarySnapshotStore* currentStore() {
  return LibraryEnvironment::hasCurrent() ? &LibraryEnvironment::current().library().snapshotStore() : nullptr;
}

// A permission window closed without a grant turns the switcher's window contents off again. A plain
// function, so that the pane made again at each draw of the detail column compares equal.
void showSwitcherPermissionFlow(ScreenRecordingRequestOrigin origin) {
  ScreenRecordingPermissionWindow::shared().show(origin, [] { AppPreferences::setSwitcherWindowContents(false); });
}

}  // namespace

void registerSystemSettingsPanes(std::function<std::vector<Acknowledgement>()> moduleEntries) {
  // General reads the library only for the switcher's switch; without one its permission rows still show.
  SettingsPaneViews::setPane(SettingsPrimaryTab::general, [] { return ui::View(GeneralSettingsView{currentStore()}); });
  SettingsPaneViews::setPane(SettingsPrimaryTab::dock, [] {
    const LibrarySnapshotStore* store = currentStore();
    if (!store) return ui::View(ui::ColorView(ui::Color::clear()));
    return ui::View(DockSettingsView{store, nullptr, {}});
  });
  SettingsPaneViews::setPane(SettingsPrimaryTab::switcher, [] {
    const LibrarySnapshotStore* store = currentStore();
    if (!store) return ui::View(ui::ColorView(ui::Color::clear()));
    return ui::View(SwitcherSettingsView{store, &showSwitcherPermissionFlow, nullptr});
  });
  SettingsPaneViews::setPane(SettingsPrimaryTab::labs, overLibrary<LabsSettingsView>());
  SettingsPaneViews::setPane(SettingsPrimaryTab::about,
                             [moduleEntries] { return ui::View(AboutSettingsView{moduleEntries}); });
}

}  // namespace quillmere
