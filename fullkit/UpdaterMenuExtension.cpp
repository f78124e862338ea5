/*
 * Wraps the updater's menu entry as a menu bar extension and plugs that registration into the live
 * updater environment, so that starting the updater with it can add the item.
 */
#include "fullkit/UpdaterMenuExtension.h"

#include "kit/app/MenuBarExtensions.h"
#include "kit/vocabulary/Localized.h"
#include "platform/ui/Node.h"

namespace quillmere {

void UpdaterMenuExtension::registerExtension(UpdateMenuExtension extension) {
  MenuBarExtension item;
  item.id = extension.id;
  item.placement = extension.aboveQuit ? MenuBarExtension::Placement::aboveQuit : MenuBarExtension::Placement::top;
  // The closure keeps its own copy of the content, since the parameter ends with this call, and
  // reads title and enabled state anew on each call.
  item.makeContent = [content = extension.content] {
    StatusMenuItem check;
    check.identifier = identifier;
    check.title = appshell::localized("menu.checkForUpdates", "Check for Updates",
                                      "Menu bar: check for a new version of Quillix");
    // Without a model the item is disabled.
    check.enabled = content.model && content.model->canCheckForUpdates();
    check.action = content.checkForUpdates;
    return std::vector<StatusMenuItem>{check};
  };
  MenuBarExtensions::register_(std::move(item));
}

AppUpdater::Environment UpdaterMenuExtension::liveEnvironment() {
  auto environment = AppUpdater::Environment::live();
  environment.registerMenuExtension = registerExtension;
  return environment;
}

}  // namespace quillmere
