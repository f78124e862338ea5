// AppDelegate: starts, wires and stops the program's long-lived services in a fixed order. Will-finish
// launching registers the get-URL handler; did-finish runs the launch sequence in signposted phases
// ("Library bootstrap", "Triggers") and hands the rest to the deferred launch, which runs on the next
// main-loop turn ("Deferred triggers"). A copy of the program started while another runs asks the older
// one to quit and waits, bounded, for it to end before the deferred launch, so that the two never hold the
// system's switcher keys at once. Will-terminate stops everything in the reverse order. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/app/AppDependencyContainer.h"
#include "kit/workspaces/LoginLaunchDetector.h"
#include "platform/appkit/ApplicationHost.h"
#include "platform/appkit/RunningApplication.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/MainLoop.h"
#include "platform/runloop/Task.h"

namespace quillmere {

struct LibraryOpenIssue;

class AppDelegate final : public platform::ApplicationDelegate {
 public:
  static constexpr const char* urlScheme = "quillmere";
  static constexpr const char* settingsDidShow = "QuillmereSettingsWindowDidShow";
  static constexpr const char* settingsDidHide = "QuillmereSettingsWindowDidHide";
  // How long the deferred launch waits for older copies to end, and how often it looks.
  static constexpr platform::Duration duplicateExitTimeout = platform::seconds(3);
  static constexpr platform::Duration duplicateExitPoll = platform::seconds(0.05);

  // What the delegate works with besides the composition root; live() takes the installed platform's.
  struct Environment {
    platform::ApplicationHost* host{nullptr};
    platform::MainLoop* loop{nullptr};
    std::function<std::string()> bundleIdentifier;
    std::function<pid_t()> processIdentifier;
    std::function<std::vector<platform::RunningApplicationRef>(const std::string&)> runningApplications;
    std::function<void()> setAccessoryPolicy;
    std::function<void(std::string)> printLine;  // standard output, not the log
    // The library open alert, shown after launch; the default presents the platform's alert.
    std::function<platform::Task<void>(LibraryOpenIssue)> presentLibraryOpenAlert;
    // Whether to start the login item service and analytics (off where a host drives them itself).
    bool startsLoginItems{true};
    bool recordsAnalytics{true};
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

  // Seams for later services, run in their places of the sequence (each may be empty).
  struct Hooks {
    std::function<void()> deferredTriggers;  // after gestures start
    std::function<void(bool launchedAtLogin)> workspaceTriggers;
    std::function<void()> terminating;  // after the shortcut and gesture stops
  };
  Hooks& hooks() { return hooks_; }

  const AppDependencyContainer& dependencies() const { return dependencies_; }
  bool launchedAtLogin() const { return launchedAtLogin_; }
  bool deferredLaunchHasRun() const { return deferredLaunchRan_; }
  // Older copies asked to quit that had not ended when last looked at.
  std::size_t duplicatesStillRunning() const;
  // Links the delegate took; handled by the workspace links once those exist.
  const std::vector<std::string>& receivedLinks() const { return receivedLinks_; }

  // The scheme of a URL string (letters, digits, "+", "-", "." after a first letter, then ":"), lower-case;
  // none for text that is not a URL (empty, spaces or control characters, no scheme).
  static std::optional<std::string> urlSchemeOf(std::string_view text);

 private:
  void bootstrapLibrary();
  void startTriggers();
  void scheduleDeferredLaunch();
  void runDeferredLaunch();
  void startDeferredTriggers();

  AppDependencyContainer dependencies_;
  Environment env_;
  std::unique_ptr<LoginLaunchDetecting> loginLaunchDetector_;
  Hooks hooks_;
  platform::ObserverToken settingsShowObserver_;
  platform::ObserverToken settingsHideObserver_;
  platform::DeferredWork deferredLaunchTask_;
  platform::ScopedTimer duplicateWait_;
  platform::TaskHandle alertTask_;
  std::vector<platform::RunningApplicationRef> closedDuplicates_;
  std::vector<std::string> receivedLinks_;
  int duplicatePollsLeft_{0};
  bool duplicateWaitStarted_{false};
  bool launchedAtLogin_{false};
  bool deferredLaunchRan_{false};
  bool terminated_{false};
  std::shared_ptr<AppDelegate*> self_{std::make_shared<AppDelegate*>(this)};
};

}  // namespace quillmere
