// AppDependencyContainer: the composition root. It names the long-lived services that the application
// delegate starts and stops (window drags, shortcuts, gestures) and how to reach the library; building
// it creates those services but starts nothing and does not open the library. Copies share the services.
#pragma once

#include <functional>
#include <memory>

namespace quillmere {

class LibraryGraph;
class PermissionCoordinating;
class ShortcutManager;
class WindowDragManager;

// Gesture monitoring as the delegate starts and stops it.
class GestureManaging {
 public:
  virtual ~GestureManaging() = default;
  virtual void startMonitoring() = 0;
  virtual void stopMonitoring() = 0;
  virtual bool isMonitoring() const = 0;
};

// Stands in until gesture recognition is wired in: monitoring does nothing but keep its flag.
class InertGestureManager final : public GestureManaging {
 public:
  void startMonitoring() override { monitoring_ = true; }
  void stopMonitoring() override { monitoring_ = false; }
  bool isMonitoring() const override { return monitoring_; }

 private:
  bool monitoring_{false};
};

struct AppDependencyContainer {
  // None when a host drives window drags itself.
  std::shared_ptr<WindowDragManager> windowDragManager;
  std::shared_ptr<ShortcutManager> shortcutManager;
  std::shared_ptr<GestureManaging> gestureManager;
  // The process-wide library graph, opened on the first call.
  std::function<LibraryGraph&()> makeLibrary;
  // The permission coordinator, made on the first call; none: the delegate starts no permission onboarding.
  std::function<PermissionCoordinating&()> permissionCoordinator;

  // Built once per process, on first access (thread-safe), over the shared services.
  static const AppDependencyContainer& live();
};

}  // namespace quillmere
