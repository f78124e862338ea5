#include "kit/settings/SystemSettingsPanes.h"

#include "kit/library/domain/LibraryEnvironment.h"
#include "kit/settings/AboutSettingsView.h"
#include "kit/settings/LabsSettingsView.h"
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

}  // namespace

void registerSystemSettingsPanes(std::function<std::vector<Acknowledgement>()> moduleEntries) {
  SettingsPaneViews::setPane(SettingsPrimaryTab::labs, overLibrary<LabsSettingsView>());
  SettingsPaneViews::setPane(SettingsPrimaryTab::about,
                             [moduleEntries] { return ui::View(AboutSettingsView{moduleEntries}); });
}

}  // namespace quillmere
