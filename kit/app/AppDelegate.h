// AppDelegate: starts, wires and stops the program's long-lived services in a fixed order. Will-finish
// launching registers the get-URL handler; did-finish runs the launch sequence in signposted phases
// ("Library bootstrap", "Triggers") and hands the rest to the deferred launch, which runs on the next
// main-loop turn ("Deferred triggers"). A copy of the program started while another runs asks the older
// one to quit and waits, bounded, for it to end before the deferred launch, so that the two never hold the
// system's switcher keys at once. Will-terminate stops everything in the reverse order. Main thread.
//
// Usage analytics: while analytics is configured and enabled at launch, the delegate records activation,
// sleep, wake and availability changes and a heartbeat every 900 s of the main loop's uptime (so machine
// sleep does not count). On activation and wake it asks a fresh copy of the program whether screen capture
// is granted (at most one probe at a time); an answer made stale by a newer observation is dropped.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/app/AppDependencyContainer.h"
#include "kit/permissions/ScreenRecordingHelperProcess.h"
#include "kit/vocabulary/MenuBarIconNotifications.h"
#include "kit/workspaces/LoginLaunchDetector.h"
#include "kit/workspaces/WorkspaceURLInbox.h"
#include "platform/appkit/ApplicationHost.h"
#include "platform/appkit/RunningApplication.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/MainLoop.h"
#include "platform/runloop/Task.h"

namespace quillmere {

struct LibraryOpenIssue;
class LaunchPromptSequence;
class PaletteCoordinator;
class ProductAnalytics;

class AppDelegate final : public platform::ApplicationDelegate {
 public:
  static constexpr const char* urlScheme = "quillmere";
  static constexpr const char* settingsDidShow = MenuBarIconNotifications::settingsWindowDidShow;
  static constexpr const char* settingsDidHide = MenuBarIconNotifications::settingsWindowDidHide;
  static constexpr platform::Duration heartbeatInterval = platform::seconds(900);
  static constexpr const char* pushEntitlement = "com.apple.developer.aps-environment";
  // How long the deferred launch waits for older copies to end, and how often it looks.
  static constexpr platform::Duration duplicateExitTimeout = platform::seconds(3);
  static constexpr platform::Duration duplicateExitPoll = platform::seconds(0.05);

  // What the delegate works with besides the composition root; live() takes the installed platform's.
  struct Environment {
    platform::ApplicationHost* host{nullptr};
    platform::MainLoop* loop{nullptr};
    std::function<std::string()> bundleIdentifier;
    std::function<pid_t()> processIdentifier;
    // When this process started and its system process identifier: of copies started together, the
    // newest by start time, then the highest pid, stays; none where unknown (every other copy is closed).
    std::function<std::optional<std::pair<platform::WallTime, pid_t>>()> launchOrder;
    // Quits this copy through its ordinary termination, when a newer copy runs; by default the own
    // application's terminate().
    std::function<void()> quit;
    std::function<std::vector<platform::RunningApplicationRef>(const std::string&)> runningApplications;
    std::function<void()> setAccessoryPolicy;
    std::function<void(std::string)> printLine;  // standard output, not the log
    // The library open alert, shown after launch; the default presents the platform's alert.
    std::function<platform::Task<void>(LibraryOpenIssue)> presentLibraryOpenAlert;
    // Whether to start the login item service and analytics (off where a host drives them itself).
    bool startsLoginItems{true};
    bool recordsAnalytics{true};
    // The analytics recorder; none: the shared one.
    ProductAnalytics* analytics{nullptr};
    // The program's own executable for the screen-recording probe (none: no probe is started); by default
    // ScreenRecordingHelperProcess::current()'s.
    std::function<std::optional<std::filesystem::path>()> probeExecutable;
    // Runs one probe and answers it; by default the helper's check().
    std::function<platform::Task<std::optional<bool>>(ScreenRecordingHelperProcess)> runProbe;
    // This process's screen-capture preflight; by default ScreenRecordingPermission::isGranted().
    std::function<bool()> isScreenCaptureGranted;
    // The permission onboarding window as the launch prompt step sees it; none: never in the way.
    std::function<bool()> isPermissionOnboardingVisible;
    std::function<bool()> isPermissionOnboardingSetAside;
    // The launch prompt sequence; none: the shared one.
    std::shared_ptr<LaunchPromptSequence> launchPrompts;
    // The login-item refresh after the settings window is shown; none: no refresh.
    std::function<platform::Task<void>()> refreshLoginItems;
    // What the link inbox does with each link; none: the workspace link commands.
    WorkspaceURLInbox::Handler handleLink;
    static Environment live(platform::ApplicationHost& host);
  };

  AppDelegate(AppDependencyContainer dependencies, Environment environment,
              std::unique_ptr<LoginLaunchDetecting> loginLaunchDetector = std::make_unique<LiveLoginLaunchDetector>());
  ~AppDelegate() override;
  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;

  void applicationWillFinishLaunching() override;
  void applicationDidFinishLaunching() override;
  void applicationWillTerminate() override;

  void handleGetURLEvent(const platform::GetURLEvent& event);
  void closeOtherInstances();
  void settingsWindowVisibilityChanged(bool isShown);

  // The workspace settings' router and list, made after the library graph; removed at termination.
  void installWorkspaceSettings();
  void removeWorkspaceSettings();
  // Usage observers: installed once, at launch, only while analytics is active; removed at termination.
  void installAnalyticsObservers();
  void removeAnalyticsObservers();
  // One "app_heartbeat" with the reason ("interval", "system_sleep", "system_wake") and the process summary.
  void recordHeartbeat(const std::string& reason);
  void systemDidWake();
  // Records the runtime state from `source`; with `probeScreenRecording`, also starts a probe unless one runs.
  void refreshAnalyticsPermissions(const std::string& source, bool probeScreenRecording);
  bool hasAnalyticsObservers() const { return !analyticsObservers_.empty(); }
  bool isProbingScreenRecording() const { return analyticsPermissionTask_.valid(); }

  // Seams for later services, run in their places of the sequence (each may be empty).
  struct Hooks {
    std::function<void()> deferredTriggers;  // after gestures start
    std::function<void(bool launchedAtLogin)> workspaceTriggers;
    std::function<void()> terminating;  // after the shortcut and gesture stops
  };
  Hooks& hooks() { return hooks_; }

  const AppDependencyContainer& dependencies() const { return dependencies_; }
  // The layout palette's side of window drags; the drag watcher's delegate from launch on.
  const std::shared_ptr<PaletteCoordinator>& paletteCoordinator() const { return paletteCoordinator_; }
  bool launchedAtLogin() const { return launchedAtLogin_; }
  bool deferredLaunchHasRun() const { return deferredLaunchRan_; }
  // Older copies asked to quit that had not ended when last looked at.
  std::size_t duplicatesStillRunning() const;
  // The program's links: held until the end of the launch sequence, then run one at a time; none without a
  // main loop.
  const WorkspaceURLInbox* urlInbox() const { return urlInbox_.get(); }

  // The scheme of a URL string (letters, digits, "+", "-", "." after a first letter, then ":"), lower-case;
  // none for text that is not a URL (empty, spaces or control characters, no scheme).
  static std::optional<std::string> urlSchemeOf(std::string_view text);

 private:
  void bootstrapLibrary();
  // The "Permissions" phase: execution availability starts watching its inputs.
  void startPermissions();
  void startTriggers();
  void scheduleDeferredLaunch();
  void runDeferredLaunch();
  void startDeferredTriggers();
  void setApplicationIcon();
  void registerForPushIfEntitled();
  void startLaunchPrompts();
  ProductAnalytics* analytics() const;
  bool analyticsIsActive() const;
  platform::Task<void> runScreenRecordingProbe(std::weak_ptr<AppDelegate*> weak, ScreenRecordingHelperProcess helper,
                                               std::int64_t generation, std::string source);

  AppDependencyContainer dependencies_;
  Environment env_;
  std::unique_ptr<LoginLaunchDetecting> loginLaunchDetector_;
  Hooks hooks_;
  std::shared_ptr<PaletteCoordinator> paletteCoordinator_;
  platform::ObserverToken settingsShowObserver_;
  platform::ObserverToken settingsHideObserver_;
  platform::DeferredWork deferredLaunchTask_;
  platform::ScopedTimer duplicateWait_;
  platform::TaskHandle alertTask_;
  platform::TaskHandle loginItemRefresh_;
  std::vector<platform::ObserverToken> analyticsObservers_;
  std::vector<platform::ObserverToken> analyticsWorkspaceObservers_;
  platform::ScopedTimer analyticsHeartbeatTimer_;
  // At most one probe runs; cleared by the probe itself or by whoever cancels it.
  platform::TaskHandle analyticsPermissionTask_;
  std::vector<platform::RunningApplicationRef> closedDuplicates_;
  std::unique_ptr<WorkspaceURLInbox> urlInbox_;
  int duplicatePollsLeft_{0};
  bool duplicateWaitStarted_{false};
  bool launchedAtLogin_{false};
  bool deferredLaunchRan_{false};
  bool terminated_{false};
  bool launched_{false};  // the executor holds this launch's configuration lookup
  bool workspaceSettingsInstalled_{false};
  std::shared_ptr<AppDelegate*> self_{std::make_shared<AppDelegate*>(this)};
};

}  // namespace quillmere
