// AppDependencyContainer: the composition root. It names the long-lived services that the application
// delegate starts and stops (window drags, shortcuts, gestures) and how to reach the library; building
// it creates those services but starts nothing and does not open the library. Copies share the services.
#pragma once

#include <functional>
#include <memory>

#include "kit/gestures/GestureManaging.h"

namespace quillmere {

class LibraryGraph;
class ShortcutManager;
class WindowDragManager;

struct AppDependencyContainer {
  // None when a host drives window drags itself.
  std::shared_ptr<WindowDragManager> windowDragManager;
  std::shared_ptr<ShortcutManager> shortcutManager;
  std::shared_ptr<GestureManaging> gestureManager;
  // The process-wide library graph, opened on the first call.
  std::function<LibraryGraph&()> makeLibrary;

  // The program's services over the shared drag watcher and library graph, made fresh on each call.
  static AppDependencyContainer make();
  // Built once per process, on first access (thread-safe), over the shared services.
  static const AppDependencyContainer& live();
};

}  // namespace quillmere
