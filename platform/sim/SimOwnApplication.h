// SimOwnApplication: the program's own process on the simulated desktop: its bundle, process id (the
// desktop's own pid), arguments and environment as given, the debugger probe (the kernel's answer unless
// overridden), its activation policy and active state, and its windows as the desktop holds them.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/OwnApplication.h"
#include "platform/sim/Desktop.h"

namespace quillmere::sim {

class SimOwnApplication final : public platform::OwnApplication {
 public:
  SimOwnApplication(Desktop& desktop, const platform::Bundle& bundle, std::vector<std::string> arguments,
                    std::map<std::string, std::string> environment);

  const platform::Bundle& bundle() const override { return bundle_; }
  pid_t processIdentifier() const override { return desktop_.ownPid(); }
  // The real process: other copies of the program are real processes too.
  std::optional<platform::WallTime> launchDate() const override;
  pid_t systemProcessIdentifier() const override;
  std::vector<std::string> arguments() const override { return arguments_; }
  std::map<std::string, std::string> environment() const override { return environment_; }
  bool isDebuggerAttached() const override;
  std::optional<platform::DefaultsValue> entitlementValue(const std::string& key) const override;
  std::string applicationIconImageName() const override { return iconName_; }
  void setApplicationIconImageName(std::string name) override { iconName_ = std::move(name); }
  void registerForRemoteNotifications() override { registeredForRemoteNotifications_ = true; }
  bool isRegisteredForRemoteNotifications() const override { return registeredForRemoteNotifications_; }
  platform::ActivationPolicy activationPolicy() const override;
  bool setActivationPolicy(platform::ActivationPolicy policy) override;
  bool isActive() const override;
  void activate(bool ignoringOtherApps) override;
  void deactivate() override;
  std::vector<OwnWindow> windows() const override;
  std::optional<OwnWindow> keyWindow() const override;
  void terminate() override;
  bool isTerminating() const override { return terminating_; }

  // -- The simulation
  // Answers isDebuggerAttached with `attached` instead of asking the kernel; nullopt asks again.
  void setDebuggerAttachedOverride(std::optional<bool> attached) { debuggerOverride_ = attached; }
  // The simulated signature carries no entitlements until a test gives it some (none: removes one).
  void setEntitlement(const std::string& key, std::optional<platform::DefaultsValue> value);
  // Runs on the main-loop turn after terminate() (quillmere-sim ends its script there).
  void setTerminationHandler(std::function<void()> handler) { terminationHandler_ = std::move(handler); }
  // A new run of the program on this desktop (a relaunch) may terminate again.
  void resetTermination() { terminating_ = false; }
  // The process environment of this process, as a map (the default for `environment`).
  static std::map<std::string, std::string> currentEnvironment();

 private:
  Desktop& desktop_;
  const platform::Bundle& bundle_;
  std::vector<std::string> arguments_;
  std::map<std::string, std::string> environment_;
  std::optional<bool> debuggerOverride_;
  std::map<std::string, platform::DefaultsValue> entitlements_;
  std::string iconName_;
  bool registeredForRemoteNotifications_{false};
  std::function<void()> terminationHandler_;
  bool terminating_{false};
  std::shared_ptr<bool> alive_{std::make_shared<bool>(true)};
};

}  // namespace quillmere::sim
