// LoginItemService keeps the launch-at-login preference and the system's login-item registration of the
// main application in step. At start the system's registration is the truth and the preference follows
// it; afterwards every change of the preference registers or unregisters the application. `status` is
// observable for the settings views; LoginRestoreFix is what a workspace's restore-at-login needs.
//
// Main thread. Status reads are asynchronous; two generation counters make a read that an apply (or a
// newer read) overtook harmless. Messages go to the unified log under the category "login-item" only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/services/AsyncValueStream.h"
#include "platform/foundation/Expected.h"
#include "platform/runloop/Observable.h"
#include "platform/runloop/Task.h"

namespace quillmere {

enum class LoginItemStatus { enabled, requiresApproval, notRegistered, failed };

// The system's status value (notRegistered 0, enabled 1, requiresApproval 2, notFound 3) as a status.
LoginItemStatus loginItemStatus(int serviceStatus, bool registerFailed);
const char* loginItemStatusName(LoginItemStatus status);

enum class LoginRestoreFix { none, turnOnLaunchAtLogin, openLoginItems };
LoginRestoreFix loginRestoreFix(bool restoresAtLogin, LoginItemStatus status);

// The system operations the service needs.
class LoginItemSystem {
 public:
  virtual ~LoginItemSystem() = default;
  // The system's status value, read now on the calling thread.
  virtual int status() = 0;
  // The same, read asynchronously (never inline in the caller's turn).
  virtual platform::Task<int> currentStatus() = 0;
  // The error's description on failure.
  virtual platform::Expected<void, std::string> registerItem() = 0;
  virtual platform::Expected<void, std::string> unregisterItem() = 0;
  virtual void openSystemSettingsLoginItems() = 0;
};

// Over the installed platform's login items.
class LiveLoginItemSystem final : public LoginItemSystem {
 public:
  int status() override;
  platform::Task<int> currentStatus() override;
  platform::Expected<void, std::string> registerItem() override;
  platform::Expected<void, std::string> unregisterItem() override;
  void openSystemSettingsLoginItems() override;
};

struct LaunchAtLoginSetting {
  std::function<bool()> get;
  std::function<void(bool)> set;
  // A new stream of the preference's changes (none for the value at the start).
  std::function<std::shared_ptr<AsyncValueStream<bool>>()> updates;

  // Over the preference "launchAtLogin" in AppPreferences' store.
  static LaunchAtLoginSetting preferences();
};

class LoginItemService : public std::enable_shared_from_this<LoginItemService> {
  struct PassKey {
    explicit PassKey() = default;
  };

 public:
  // Without a system (a test host) every operation leaves the state as it is.
  static std::shared_ptr<LoginItemService> make(std::shared_ptr<LoginItemSystem> system, LaunchAtLoginSetting setting);
  LoginItemService(PassKey, std::shared_ptr<LoginItemSystem> system, LaunchAtLoginSetting setting);

  // The process's service: no system in a test host, the live one otherwise; the preference setting.
  static std::shared_ptr<LoginItemService> shared();

  const platform::Observable<LoginItemStatus>& status() const { return status_; }

  // Reconciles on a later turn, then observes the preference.
  void start();
  // The registration is the truth: the preference follows it, then the status.
  platform::Task<void> reconcile();
  // A fresh status, without touching the preference.
  platform::Task<void> refreshStatus();
  // Replaces the observation of the preference.
  void observeSetting();
  void stopObserving();
  bool isObserving() const { return observationTask_.handle().valid(); }
  // Brings the registration in line with `launchAtLogin`.
  void apply(bool launchAtLogin);
  void turnOnLaunchAtLogin();
  void perform(LoginRestoreFix fix);

 private:
  static platform::Task<void> reconcile(std::weak_ptr<LoginItemService> weak, bool keepPreference);
  static platform::Task<void> observe(std::weak_ptr<LoginItemService> weak,
                                      std::shared_ptr<AsyncValueStream<bool>> updates);
  static platform::Task<void> startTask(std::weak_ptr<LoginItemService> weak);
  void log(bool isError, const std::string& message) const;
  void setStatus(int serviceStatus) { status_.set(loginItemStatus(serviceStatus, registerFailed_)); }

  platform::Observable<LoginItemStatus> status_{LoginItemStatus::notRegistered};
  platform::ScopedTask observationTask_;
  platform::ScopedTask startTask_;
  std::shared_ptr<LoginItemSystem> system_;
  LaunchAtLoginSetting setting_;
  bool registerFailed_{false};
  int readGeneration_{0};
  int applyGeneration_{0};
};

}  // namespace quillmere
