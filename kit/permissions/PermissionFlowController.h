// PermissionFlowController: the guided grant flow. begin() opens the permission's pane of System Settings,
// shows the guide panel under the System Settings window and keeps it there (SettingsWindowTracker), and
// watches for the grant: every 0.5 s for Accessibility, through a relaunch-grant monitor for Screen
// Recording. The grant closes the guide, gives the front back to the application that had it and shows a
// toast (for Screen Recording, one that offers the relaunch). One flow runs in the process (activeFlow).
//
//   controller.begin(PermissionCapability::accessibility, "permission_window", std::nullopt);
//   controller.end("closed", /*restoringPreviousApp=*/true, /*silently=*/false);   // the back button
//
// The grant timer and the tracker poll on repeating timers of the main loop (its uptime clock); callbacks
// hold the controller weakly. Main thread.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/services/ExecutionAvailability.h"
#include "kit/permissions/ScreenRecordingGrantMonitor.h"
#include "kit/permissions/SettingsGuidePanel.h"
#include "kit/permissions/SettingsWindowTracker.h"
#include "kit/vocabulary/MenuBarIconNotifications.h"
#include "platform/appkit/Screens.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/runloop/MainLoop.h"
#include "platform/runloop/Observable.h"

namespace quillmere {

class ProductAnalytics;
struct RuntimeToastContent;

class PermissionFlowController {
 public:
  using Rect = platform::Rect;
  using Screen = std::optional<platform::Screen>;

  static constexpr const char* settingsBundleIdentifier = SettingsWindowTracker::settingsBundleIdentifier;
  static constexpr const char* guidePanelDidCloseNotification = MenuBarIconNotifications::permissionGuidePanelDidClose;
  static constexpr double grantCheckInterval = 0.5;

  // Every field left empty takes its default (see the initialiser's notes in the .cpp).
  struct Dependencies {
    std::function<std::unique_ptr<RelaunchGrantMonitoring>(PermissionCapability)> makeRelaunchGrantMonitor;
    std::function<void(PermissionCapability)> grantedPendingRelaunch;
    std::function<void(Screen)> showGrantedToast;
    std::function<void(Screen)> showRelaunchRequiredToast;
    ProductAnalytics* productAnalytics{nullptr};
    std::function<void(PermissionCapability)> requestAccess;
    std::function<void(PermissionCapability)> openSettings;
    std::function<bool()> shouldListBeforeOpeningPane;
    std::function<bool(PermissionCapability)> isGranted;
    std::function<bool()> isPromptOnScreen;
    std::optional<SettingsWindowTracker::Environment> trackerEnvironment;
  };

  struct PreviousApp {
    pid_t pid{0};
    std::optional<std::string> bundleIdentifier;
    friend bool operator==(const PreviousApp&, const PreviousApp&) = default;
  };

  PermissionFlowController();
  explicit PermissionFlowController(Dependencies dependencies);
  ~PermissionFlowController();
  PermissionFlowController(const PermissionFlowController&) = delete;
  PermissionFlowController& operator=(const PermissionFlowController&) = delete;

  // The controller whose flow is running, if any.
  static PermissionFlowController* activeFlow();

  void begin(PermissionCapability capability, const std::string& source, std::optional<Rect> anchorFrame);
  void end(const std::string& reason, bool restoringPreviousApp, bool silently);
  void reopenSystemSettings();
  void checkForGrant();
  void applicationDidActivate();
  void panelDidInteract();

  // ---- Observable state (notifies only on a change)
  const platform::Observable<std::vector<std::filesystem::path>>& droppedApps() const { return droppedApps_; }
  const platform::Observable<std::optional<PermissionCapability>>& currentCapability() const { return currentCapability_; }
  const platform::Observable<bool>& isDraggingApp() const { return isDraggingApp_; }
  void setDraggingApp(bool dragging) { isDraggingApp_.set(dragging); }
  const platform::Observable<bool>& isSystemSettingsFrontmost() const { return isSystemSettingsFrontmost_; }

  // The application the drag card offers: a dropped one, else the program's own bundle when it is one.
  std::optional<std::filesystem::path> appBundleURL() const;

  SettingsGuidePanel* panel() const { return panel_.get(); }
  bool isPanelVisible() const { return panel_ && panel_->isVisible(); }
  SettingsWindowTracker& tracker() { return *tracker_; }
  ProductAnalytics& productAnalytics() const;
  void requestAccess(PermissionCapability capability) const { requestAccess_(capability); }
  const std::string& source() const { return source_; }
  const std::optional<PreviousApp>& previousApp() const { return previousApp_; }
  bool hasGrantTimer() const { return grantTimer_.isActive(); }
  bool hasRelaunchMonitor() const { return relaunchMonitor_ != nullptr; }

  // ---- The defaults, for callers that want them alone
  static void openSystemSettingsPane(const std::string& paneURL);
  static RuntimeToastContent grantedToastContent();
  static RuntimeToastContent relaunchRequiredToastContent();
  // One of the program's windows is visible, can become key and floats (level 3).
  static bool isFloatingPromptVisible();

 private:
  void showGuidePanel();
  void positionPanel(SettingsGuidePanel& panel, const Rect& settingsFrame);
  void startGrantTimer();
  void startRelaunchMonitor(PermissionCapability capability);
  void relaunchGrantDetected(PermissionCapability capability);
  void rememberPreviousApp();
  void restorePreviousApp();
  void updateSystemSettingsFrontmost();
  Screen panelScreen() const;

  platform::Observable<std::vector<std::filesystem::path>> droppedApps_;
  platform::Observable<std::optional<PermissionCapability>> currentCapability_;
  platform::Observable<bool> isDraggingApp_{false};
  platform::Observable<bool> isSystemSettingsFrontmost_{false};
  std::function<std::unique_ptr<RelaunchGrantMonitoring>(PermissionCapability)> makeRelaunchGrantMonitor_;
  std::function<void(PermissionCapability)> grantedPendingRelaunch_;
  std::function<void(Screen)> showGrantedToast_;
  std::function<void(Screen)> showRelaunchRequiredToast_;
  ProductAnalytics* productAnalytics_{nullptr};
  std::function<void(PermissionCapability)> requestAccess_;
  std::function<void(PermissionCapability)> openSettings_;
  std::function<bool()> shouldListBeforeOpeningPane_;
  std::function<bool(PermissionCapability)> isGranted_;
  std::function<bool()> isPromptOnScreen_;
  std::unique_ptr<SettingsWindowTracker> tracker_;
  std::unique_ptr<SettingsGuidePanel> panel_;
  std::string source_{"settings"};
  std::optional<Rect> launchRect_;
  platform::ScopedTimer grantTimer_;
  std::unique_ptr<RelaunchGrantMonitoring> relaunchMonitor_;
  std::optional<PreviousApp> previousApp_;
  platform::ObserverToken activationObserver_;
  std::shared_ptr<PermissionFlowController*> self_{std::make_shared<PermissionFlowController*>(this)};
};

}  // namespace quillmere
