// OwnApplication: the program's own process and application object (NSApplication, ProcessInfo, the main
// bundle): identity, arguments and environment, the debugger probe, the entitlements of its signature,
// the activation policy and active state, the application icon, remote-notification registration, its
// windows and panels, and termination. Main thread.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/OwnWindow.h"
#include "platform/appkit/RunningApplication.h"
#include "platform/foundation/DefaultsValue.h"
#include "platform/foundation/Geometry.h"

namespace quillmere::platform {

class Bundle;

class OwnApplication {
 public:
  virtual ~OwnApplication() = default;

  // The main bundle: identifier ("com.brindlow.quillmere"), display name, version, info values.
  virtual const Bundle& bundle() const = 0;
  virtual pid_t processIdentifier() const = 0;
  // When the process started, and its identifier among the system's processes (where the running
  // applications of other copies of the program are listed): copies order themselves by the pair. None
  // where unknown.
  virtual std::optional<WallTime> launchDate() const { return std::nullopt; }
  virtual pid_t systemProcessIdentifier() const { return processIdentifier(); }
  // The process's arguments, the program path first.
  virtual std::vector<std::string> arguments() const = 0;
  virtual std::map<std::string, std::string> environment() const = 0;
  // Whether a debugger traces the process.
  virtual bool isDebuggerAttached() const = 0;
  // The value of an entitlement of the process's own signature (SecTaskCopyValueForEntitlement on the
  // task from SecTaskCreateFromSelf); none when the task or the entitlement is missing.
  virtual std::optional<DefaultsValue> entitlementValue(const std::string& key) const = 0;

  // The application's icon image (NSApp.applicationIconImage), by the name of its image resource; empty:
  // the generic application icon.
  virtual std::string applicationIconImageName() const = 0;
  virtual void setApplicationIconImageName(std::string name) = 0;
  // NSApp.registerForRemoteNotifications().
  virtual void registerForRemoteNotifications() = 0;
  virtual bool isRegisteredForRemoteNotifications() const = 0;

  virtual ActivationPolicy activationPolicy() const = 0;
  // False when the policy cannot be taken.
  virtual bool setActivationPolicy(ActivationPolicy policy) = 0;
  // The application posts didBecomeActiveNotification on the default centre each time it becomes active
  // and didResignActiveNotification when it stops being active.
  static constexpr const char* didBecomeActiveNotification = "NSApplicationDidBecomeActiveNotification";
  static constexpr const char* didResignActiveNotification = "NSApplicationDidResignActiveNotification";
  virtual bool isActive() const = 0;
  // NSApp.activate(ignoringOtherApps:).
  virtual void activate(bool ignoringOtherApps) = 0;
  virtual void deactivate() = 0;

  // Its windows and panels as the window server shows them (frames global, y down), front to back; and
  // its key window, when it shows one.
  virtual std::vector<OwnWindow> windows() const = 0;
  virtual std::optional<OwnWindow> keyWindow() const = 0;

  // NSApp.terminate: the program ends after the current main-loop turn.
  virtual void terminate() = 0;
  virtual bool isTerminating() const = 0;
};

// The kernel's answer: the process is being traced (Linux: a non-zero TracerPid in /proc/self/status).
bool processIsTraced();

}  // namespace quillmere::platform
