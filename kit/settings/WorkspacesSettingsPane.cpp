#include "kit/settings/WorkspacesSettingsPane.h"

#include "kit/settings/SettingsDetailView.h"
#include "kit/workspaces-ui/WorkspaceCatalogStore.h"
#include "kit/workspaces-ui/WorkspacesSettingsView.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

namespace {

// Reads the catalogue under observation, so the menu comes and goes with the first and last workspace;
// one equals another, so that the header built again does not build the menu again.
struct WorkspacesTitlebar {
  ui::View body(ui::BodyContext&) const {
    if (WorkspaceCatalogStore::shared().workspaces().empty()) return ui::EmptyView();
    return ui::View(WorkspacesListTitlebarCommands{&WorkspaceSettingsRouter::shared()});
  }
  friend bool operator==(const WorkspacesTitlebar&, const WorkspacesTitlebar&) = default;
};

}  // namespace

void registerWorkspacesSettingsPane() {
  SettingsPaneViews::setPane(SettingsPrimaryTab::workspaces, [] { return ui::View(WorkspacesSettingsView{}); });
  SettingsPaneViews::setTrailingCommands(SettingsPrimaryTab::workspaces, [] { return ui::View(WorkspacesTitlebar{}); });
}

}  // namespace quillmere
