/*
 * Gives the settings detail column two closures that build their panes when called.
 */
#include "kit/settings/ActionAndPalettePanes.h"

#include "kit/library/domain/LibraryEnvironment.h"
#include "kit/settings/SettingsDetailView.h"
#include "kit/settings/LayoutsSettingsView.h"
#include "kit/settings/ShortcutsSettingsView.h"
#include "platform/ui/Color.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

void registerActionAndPalettePanes() {
  // The library is looked up at each build, so registering before one is open is fine. The view
  // receives a plain pointer to the library's store, which it does not own.
  SettingsPaneViews::setPane(SettingsPrimaryTab::actions, [] {
    if (!LibraryEnvironment::hasCurrent()) return ui::View(ui::ColorView(ui::Color::clear()));
    return ui::View(ShortcutsSettingsView{&LibraryEnvironment::current().library().snapshotStore()});
  });
  SettingsPaneViews::setPane(SettingsPrimaryTab::palette, [] {
    if (!LibraryEnvironment::hasCurrent()) return ui::View(ui::ColorView(ui::Color::clear()));
    return ui::View(LayoutsSettingsView{&LibraryEnvironment::current().library().snapshotStore()});
  });
}

}  // namespace quillmere
