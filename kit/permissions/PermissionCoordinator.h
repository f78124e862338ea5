// PermissionCoordinator: decides, at launch and for the rest of the run, whether the permission window has
// to be on screen. Each refresh reads the launch state, reports the Accessibility status to analytics,
// shows the window while the setup is incomplete (once, unless it was set aside for the guide and the guide
// has gone), closes it once the setup is complete, and refreshes execution availability.
//
//   PermissionCoordinator::shared().start();   // observers, one refresh, then the poll for the process's life
//
// Polling: a task that sleeps on the main loop's clock before every refresh: 1 s while the setup is
// incomplete or unread, 5 s once complete, so a revocation brings the window back within about 5 s.
// "com.apple.accessibility.api" refreshes 250 ms after each delivery; the guide panel's close at once.
// Main thread; tasks and observers hold the coordinator weakly.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/permissions/PermissionLaunchState.h"
#include "kit/vocabulary/MenuBarIconNotifications.h"
#include "kit/permissions/PermissionWindowPresenting.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/Observable.h"
#include "platform/runloop/Task.h"

namespace quillmere {

class ProductAnalytics;
namespace platform {
class NotificationCenter;
class DistributedNotificationCenter;
}  // namespace platform

// What the composition root holds of the coordinator.
class PermissionCoordinating {
 public:
  virtual ~PermissionCoordinating() = default;
  virtual void start() = 0;
};

class PermissionCoordinator final : public PermissionCoordinating {
 public:
  using ScriptInstallState = PermissionLaunchState::ScriptInstallState;
  using LaunchStateProvider = std::function<PermissionLaunchState(const std::vector<PermissionCapability>&)>;

  static constexpr const char* accessibilityChangeNotification = "com.apple.accessibility.api";
  static constexpr const char* guidePanelDidCloseNotification = MenuBarIconNotifications::permissionGuidePanelDidClose;
  static constexpr platform::Duration pollInterval = platform::seconds(1);
  static constexpr platform::Duration revocationPollInterval = platform::seconds(5);
  static constexpr platform::Duration accessibilityRefreshDelay = std::chrono::milliseconds(250);

  // Every field left empty takes its default: PermissionLaunchState::current, the shared execution
  // availability's refresh, the installed platform's centres and loop, and the shared analytics.
  struct Dependencies {
    std::vector<PermissionCapability> capabilities{PermissionCapability::required()};
    LaunchStateProvider launchStateProvider;
    platform::Duration pollInterval{PermissionCoordinator::pollInterval};
    platform::Duration revocationPollInterval{PermissionCoordinator::revocationPollInterval};
    std::function<void()> didReadPermissions;
    platform::NotificationCenter* notificationCenter{nullptr};
    platform::DistributedNotificationCenter* distributedNotificationCenter{nullptr};
    ProductAnalytics* productAnalytics{nullptr};
  };

  // `presenter` must outlive the coordinator.
  PermissionCoordinator(PermissionWindowPresenting& presenter, Dependencies dependencies);
  ~PermissionCoordinator() override;
  PermissionCoordinator(const PermissionCoordinator&) = delete;
  PermissionCoordinator& operator=(const PermissionCoordinator&) = delete;

  // Made on first use, presenting PermissionOnboardingWindow::shared().
  static PermissionCoordinator& shared();
  static bool hasShared();
  // Drops the shared coordinator, ending its poll (the end of a scripted run).
  static void resetShared();

  // installAccessibilityChangeObserver(), installGuidePanelCloseObserver(), then one refresh.
  void start() override;
  void installAccessibilityChangeObserver();
  void installGuidePanelCloseObserver();
  void refreshPermissionPresentationIfNeeded();

  const std::vector<PermissionCapability>& capabilities() const { return capabilities_; }
  // Absent until the first refresh.
  std::optional<bool> isSetupIncomplete() const { return isSetupIncomplete_.get(); }
  bool hasPresentedPermissionCenter() const { return hasPresentedPermissionCenter_.get(); }
  bool isPolling() const { return pollingTask_.handle().valid() && !pollingTask_.done(); }
  // The onboarding view and the permissions pane write it too; an equal value notifies nobody.
  std::optional<ScriptInstallState> windowControlScriptState() const { return windowControlScriptState_.get(); }
  const platform::Observable<std::optional<ScriptInstallState>>& windowControlScriptStateValue() const {
    return windowControlScriptState_;
  }
  void setWindowControlScriptState(std::optional<ScriptInstallState> state) { windowControlScriptState_.set(state); }
  const std::optional<std::string>& lastOptionalCapabilitySignature() const { return lastOptionalCapabilitySignature_; }

 private:
  platform::Task<void> poll(std::weak_ptr<PermissionCoordinator*> weak);
  platform::Task<void> refreshAfterDelay(std::weak_ptr<PermissionCoordinator*> weak);
  void closeWindow();
  void logOptionalCapabilities(const std::vector<PermissionCapability>& missingOptional);
  ProductAnalytics& analytics() const;

  PermissionWindowPresenting& presenter_;
  std::vector<PermissionCapability> capabilities_;
  LaunchStateProvider launchStateProvider_;
  platform::Duration pollInterval_;
  platform::Duration revocationPollInterval_;
  std::function<void()> didReadPermissions_;
  platform::NotificationCenter* notificationCenter_;
  platform::DistributedNotificationCenter* distributedNotificationCenter_;
  ProductAnalytics* productAnalytics_;
  platform::MainLoop* loop_;
  // Runs for the life of the coordinator once the first refresh started it.
  platform::ScopedTask pollingTask_;
  std::vector<platform::ScopedTask> delayedRefreshes_;
  platform::ObserverToken accessibilityChangeObserver_;
  platform::ObserverToken guidePanelCloseObserver_;
  std::optional<std::string> lastOptionalCapabilitySignature_;
  // Set only when the coordinator itself showed the window; cleared only when it closes it.
  platform::Observable<bool> hasPresentedPermissionCenter_{false};
  platform::Observable<std::optional<bool>> isSetupIncomplete_;
  platform::Observable<std::optional<ScriptInstallState>> windowControlScriptState_;
  std::shared_ptr<PermissionCoordinator*> self_{std::make_shared<PermissionCoordinator*>(this)};
};

}  // namespace quillmere
