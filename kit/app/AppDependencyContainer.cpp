#include "kit/app/AppDependencyContainer.h"

#include "kit/actions/ShortcutManager.h"
#include "kit/app/LibraryGraph.h"
#include "kit/permissions/PermissionCoordinator.h"
#include "kit/windows/WindowDragWatcher.h"

namespace quillmere {

const AppDependencyContainer& AppDependencyContainer::live() {
  static const AppDependencyContainer container = [] {
    AppDependencyContainer c;
    // The shared drag manager lives for the process; the container only points at it.
    c.windowDragManager = std::shared_ptr<WindowDragManager>(&WindowDragManager::shared(), [](WindowDragManager*) {});
    c.shortcutManager = std::make_shared<ShortcutManager>(ShortcutManager::Providers::live());
    c.gestureManager = std::make_shared<InertGestureManager>();
    c.makeLibrary = []() -> LibraryGraph& { return LibraryGraph::shared(); };
    c.permissionCoordinator = []() -> PermissionCoordinating& { return PermissionCoordinator::shared(); };
    return c;
  }();
  return container;
}

}  // namespace quillmere
