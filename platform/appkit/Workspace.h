// Workspace: the running applications, launching by identifier, opening URLs and the workspace's own
// notifications (NSWorkspace). Main thread; notifications are delivered on the main loop through
// notificationCenter(), each with the application under kApplicationKey where there is one.
#pragma once

#include <functional>
#include <map>
#include <variant>
#include <string>
#include <string_view>
#include <vector>

#include "platform/appkit/RunningApplication.h"
#include "platform/foundation/Expected.h"

namespace quillmere::platform {

class NotificationCenter;

struct WorkspaceError {
  int code{0};
  std::string message;
  // LaunchServices' numbers.
  static constexpr int applicationNotFound = -10814;  // no application has that identifier
  static constexpr int launchFailed = -10810;         // it ended before it finished launching
};

struct OpenConfiguration {
  bool activates{true};
  bool hides{false};
  std::vector<std::string> arguments;
};

// Called on the main loop when the application has finished launching (or was running already), or with
// the error.
using OpenApplicationCompletion = std::function<void(Expected<RunningApplicationRef, WorkspaceError>)>;

// What a bundle declares about itself: its identifier and the values of its information property list
// (Booleans, numbers and strings; other kinds are left out).
struct BundleInformation {
  using Value = std::variant<bool, double, std::string>;
  std::optional<std::string> identifier;
  std::map<std::string, Value, std::less<>> info;
};

class Workspace {
 public:
  virtual ~Workspace() = default;

  // Every running application, in launch order.
  virtual std::vector<RunningApplicationRef> runningApplications() = 0;
  // NSRunningApplication(processIdentifier:): nullptr when no such process runs.
  virtual RunningApplicationRef runningApplication(pid_t pid) = 0;
  virtual std::vector<RunningApplicationRef> runningApplications(std::string_view bundleIdentifier) = 0;
  virtual RunningApplicationRef frontmostApplication() = 0;
  virtual RunningApplicationRef menuBarOwningApplication() = 0;

  // Where the application with that identifier is installed; nullopt when none is.
  virtual std::optional<std::string> urlForApplication(std::string_view bundleIdentifier) = 0;
  // Launches it (or, when it runs, activates it as the configuration says); the completion always runs
  // on a later main-loop turn.
  virtual void openApplication(std::string_view bundleIdentifier, OpenConfiguration configuration,
                               OpenApplicationCompletion completion) = 0;
  // Hands a URL to the application that opens it; false when it is not a URL.
  virtual bool openURL(std::string_view url) = 0;

  virtual NotificationCenter& notificationCenter() = 0;

  // VoiceOver is running.
  virtual bool isVoiceOverEnabled() const { return false; }

  // The bundle at a URL (NSBundle(url:)): its identifier and its information property list; none when no
  // bundle can be opened there.
  virtual std::optional<BundleInformation> bundleInformation(std::string_view /*bundleURL*/) { return std::nullopt; }

  static constexpr const char* kApplicationKey = "NSWorkspaceApplicationKey";
  static constexpr const char* kWillLaunchApplication = "NSWorkspaceWillLaunchApplicationNotification";
  static constexpr const char* kDidLaunchApplication = "NSWorkspaceDidLaunchApplicationNotification";
  static constexpr const char* kDidTerminateApplication = "NSWorkspaceDidTerminateApplicationNotification";
  static constexpr const char* kDidActivateApplication = "NSWorkspaceDidActivateApplicationNotification";
  static constexpr const char* kDidDeactivateApplication = "NSWorkspaceDidDeactivateApplicationNotification";
  static constexpr const char* kDidHideApplication = "NSWorkspaceDidHideApplicationNotification";
  static constexpr const char* kDidUnhideApplication = "NSWorkspaceDidUnhideApplicationNotification";
  static constexpr const char* kDidWake = "NSWorkspaceDidWakeNotification";
  static constexpr const char* kWillSleep = "NSWorkspaceWillSleepNotification";
  static constexpr const char* kScreensDidSleep = "NSWorkspaceScreensDidSleepNotification";
  static constexpr const char* kScreensDidWake = "NSWorkspaceScreensDidWakeNotification";
  static constexpr const char* kActiveSpaceDidChange = "NSWorkspaceActiveSpaceDidChangeNotification";
};

}  // namespace quillmere::platform
