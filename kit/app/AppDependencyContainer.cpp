#include "kit/app/AppDependencyContainer.h"

#include "kit/actions/PreviewPresenters.h"
#include "kit/actions/ShortcutManager.h"
#include "kit/actions/ShortcutPreviewCoordinator.h"
#include "kit/app/LibraryGraph.h"
#include "kit/gestures/GestureManager.h"
#include "kit/gestures/WindowDragWatcher.h"

namespace quillmere {

AppDependencyContainer AppDependencyContainer::make() {
  AppDependencyContainer c;
  // The shared drag manager lives for the process; the container only points at it.
  c.windowDragManager = std::shared_ptr<WindowDragManager>(&WindowDragManager::shared(), [](WindowDragManager*) {});
  c.shortcutManager = std::make_shared<ShortcutManager>(
      ShortcutManager::Providers::live(), nullptr,
      std::make_unique<ShortcutPreviewCoordinator>(std::make_unique<ShortcutPreviewControllerPresenter>()));
  // The gesture manager drives the same drag watcher the delegate stops at the end.
  c.gestureManager = GestureManager::make(c.windowDragManager);
  c.makeLibrary = []() -> LibraryGraph& { return LibraryGraph::shared(); };
  return c;
}

const AppDependencyContainer& AppDependencyContainer::live() {
  static const AppDependencyContainer container = make();
  return container;
}

}  // namespace quillmere
