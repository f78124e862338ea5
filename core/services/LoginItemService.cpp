/*
 * Moves launch-at-login state between a preference and the system's login-item registration.
 * reconcile() reads the system and writes the preference, while apply() takes a wanted value and
 * registers or unregisters. Both end in setStatus(), which combines the service's value with
 * registerFailed_. Coroutines hold the service weakly and compare generation counters after each
 * wait, so a late answer can't overwrite newer state. The live system looks the platform up on
 * each call and reports notFound or an error when there is none.
 */
#include "core/services/LoginItemService.h"

#include "core/services/AppEnvironment.h"
#include "core/services/AppPreferences.h"
#include "platform/Platform.h"
#include "platform/log/SystemLog.h"
#include "platform/runloop/MainLoop.h"
#include "platform/services/LoginItems.h"

namespace quillmere {

using platform::Platform;

// A failed registration shows only where the service reports neither enabled nor requiresApproval:
// 0 with registerFailed gives failed, but 1 with registerFailed still gives enabled.
LoginItemStatus loginItemStatus(int serviceStatus, bool registerFailed) {
  switch (serviceStatus) {
    case platform::LoginItemStatusValue::enabled: return LoginItemStatus::enabled;
    case platform::LoginItemStatusValue::requiresApproval: return LoginItemStatus::requiresApproval;
    default: return registerFailed ? LoginItemStatus::failed : LoginItemStatus::notRegistered;
  }
}

const char* loginItemStatusName(LoginItemStatus status) {
  switch (status) {
    case LoginItemStatus::enabled: return "enabled";
    case LoginItemStatus::requiresApproval: return "requiresApproval";
    case LoginItemStatus::notRegistered: return "notRegistered";
    case LoginItemStatus::failed: return "failed";
  }
  return "notRegistered";
}

// A workspace that doesn't restore at login needs nothing, whatever the status. Otherwise
// requiresApproval leads to the system settings, because registering again can't replace the
// user's consent.
LoginRestoreFix loginRestoreFix(bool restoresAtLogin, LoginItemStatus status) {
  if (!restoresAtLogin) return LoginRestoreFix::none;
  switch (status) {
    case LoginItemStatus::enabled: return LoginRestoreFix::none;
    case LoginItemStatus::requiresApproval: return LoginRestoreFix::openLoginItems;
    case LoginItemStatus::notRegistered:
    case LoginItemStatus::failed: return LoginRestoreFix::turnOnLaunchAtLogin;
  }
  return LoginRestoreFix::none;
}

namespace {
// Asked anew on every call rather than kept, so a platform installed after the service was made is
// still found.
platform::LoginItems* loginItems() { return Platform::installed() ? Platform::current().loginItems : nullptr; }
}  // namespace

int LiveLoginItemSystem::status() {
  auto* items = loginItems();
  return items ? items->status() : platform::LoginItemStatusValue::notFound;
}

platform::Task<int> LiveLoginItemSystem::currentStatus() {
  // The system's read may take a while; it answers on a later turn, and the service's generation
  // counters make a late answer harmless.
  co_await platform::yieldNow();
  // Looked up after the suspension, since the installed platform may have changed by the time this
  // turn runs.
  auto* items = loginItems();
  co_return items ? items->status() : platform::LoginItemStatusValue::notFound;
}

platform::Expected<void, std::string> LiveLoginItemSystem::registerItem() {
  auto* items = loginItems();
  if (!items) return platform::unexpected(std::string("The login item service is unavailable."));
  return items->registerMainApp();
}

platform::Expected<void, std::string> LiveLoginItemSystem::unregisterItem() {
  auto* items = loginItems();
  if (!items) return platform::unexpected(std::string("The login item service is unavailable."));
  return items->unregisterMainApp();
}

void LiveLoginItemSystem::openSystemSettingsLoginItems() {
  if (auto* items = loginItems()) items->openSystemSettingsLoginItems();
}

LaunchAtLoginSetting LaunchAtLoginSetting::preferences() {
  return {[] { return AppPreferences::launchAtLogin(); }, [](bool value) { AppPreferences::setLaunchAtLogin(value); },
          [] { return AppPreferences::launchAtLoginUpdates(); }};
}

// The service must live in a shared_ptr, because its coroutines start from weak_from_this().
// PassKey keeps other code from constructing it directly while make_shared can still reach the
// public constructor.
std::shared_ptr<LoginItemService> LoginItemService::make(std::shared_ptr<LoginItemSystem> system,
                                                         LaunchAtLoginSetting setting) {
  return std::make_shared<LoginItemService>(PassKey{}, std::move(system), std::move(setting));
}

LoginItemService::LoginItemService(PassKey, std::shared_ptr<LoginItemSystem> system, LaunchAtLoginSetting setting)
    : system_(std::move(system)), setting_(std::move(setting)) {}

std::shared_ptr<LoginItemService> LoginItemService::shared() {
  static std::shared_ptr<LoginItemService> service =
      make(TestProcess::isActive() ? nullptr : std::make_shared<LiveLoginItemSystem>(), LaunchAtLoginSetting::preferences());
  return service;
}

void LoginItemService::log(bool isError, const std::string& message) const {
  if (!Platform::installed() || !Platform::current().systemLog) return;
  platform::LogHandle handle(*Platform::current().systemLog, "com.brindlow.quillmere", "login-item");
  handle.log(isError ? platform::LogType::error : platform::LogType::info, message, true);
}

void LoginItemService::start() {
  if (!Platform::installed() || !Platform::current().mainLoop) return;
  // The reconcile runs on a later turn, while the observation below opens its stream at once, so a
  // preference change made in between is queued for apply().
  startTask_ = platform::spawn(*Platform::current().mainLoop, startTask(weak_from_this()));
  observeSetting();
}

platform::Task<void> LoginItemService::startTask(std::weak_ptr<LoginItemService> weak) {
  if (weak.expired()) co_return;
  co_await reconcile(weak, false);
}

platform::Task<void> LoginItemService::reconcile() { return reconcile(weak_from_this(), false); }
platform::Task<void> LoginItemService::refreshStatus() { return reconcile(weak_from_this(), true); }

// A static coroutine with a weak pointer: a waiting read doesn't keep the service alive.
// keepPreference selects the refresh, which touches the status alone.
platform::Task<void> LoginItemService::reconcile(std::weak_ptr<LoginItemService> weak, bool keepPreference) {
  std::shared_ptr<LoginItemSystem> system;
  int readGeneration = 0, applyGeneration = 0;
  {
    // The strong reference ends with this block, before the wait. Only the system object is held
    // across it, as its coroutine is still running.
    auto self = weak.lock();
    if (!self || !self->system_) co_return;
    system = self->system_;
    readGeneration = ++self->readGeneration_;
    applyGeneration = self->applyGeneration_;
  }
  int serviceStatus = co_await system->currentStatus();
  auto self = weak.lock();
  if (!self) co_return;
  bool newestRead = self->readGeneration_ == readGeneration;
  if (keepPreference) {
    // A refresh publishes only if no later read or apply has started. If it took read generation 3
    // and another read made it 4, its answer is dropped.
    if (newestRead && self->applyGeneration_ == applyGeneration) self->setStatus(serviceStatus);
    co_return;
  }
  // An apply during the wait carries a newer wish than this read, so neither the preference nor
  // the status may be overwritten.
  if (self->applyGeneration_ != applyGeneration) co_return;
  // Only enabled counts as on. A registration that still awaits approval (2) sets the preference
  // to false.
  bool wanted = serviceStatus == platform::LoginItemStatusValue::enabled;
  // Writing only on a difference avoids a needless change notification and log line.
  if (self->setting_.get() != wanted) {
    self->setting_.set(wanted);
    self->log(false, std::string("Reconciled launchAtLogin = ") + (wanted ? "true" : "false") +
                         " from SMAppService status rawValue=" + std::to_string(serviceStatus));
  }
  // An overtaken reconcile may still correct the preference above, but the status is left to the
  // newer read.
  if (newestRead) self->setStatus(serviceStatus);
}

void LoginItemService::observeSetting() {
  observationTask_.cancel();
  if (!Platform::installed() || !Platform::current().mainLoop || !setting_.updates) return;
  // The stream exists from now on, so a change made before the task's first turn is not missed.
  observationTask_ = platform::spawn(*Platform::current().mainLoop, observe(weak_from_this(), setting_.updates()));
}

void LoginItemService::stopObserving() { observationTask_ = platform::ScopedTask(); }

platform::Task<void> LoginItemService::observe(std::weak_ptr<LoginItemService> weak,
                                               std::shared_ptr<AsyncValueStream<bool>> updates) {
  platform::CancellationToken token = co_await platform::currentCancellation();
  while (true) {
    const auto value = co_await updates->next(token);
    // An empty value ends the observation.
    if (!value) break;
    // Locked per value and released before the next wait, so the observation itself never keeps
    // the service alive.
    auto self = weak.lock();
    if (!self) break;
    self->apply(*value);
  }
}

void LoginItemService::apply(bool launchAtLogin) {
  if (!system_) return;
  // Raised before anything else, so that each read already in flight sees a different number and
  // gives way to this change.
  ++applyGeneration_;
  int serviceStatus = system_->status();
  // Already in line: nothing is registered twice, and an earlier failure is forgotten. This is
  // also where a preference change written by reconcile() normally ends.
  if (launchAtLogin == (serviceStatus == platform::LoginItemStatusValue::enabled)) {
    registerFailed_ = false;
    setStatus(serviceStatus);
    return;
  }
  auto result = launchAtLogin ? system_->registerItem() : system_->unregisterItem();
  const char* verb = launchAtLogin ? "register" : "unregister";
  if (result) {
    log(false, launchAtLogin ? "Registered login item (SMAppService.mainApp)" : "Unregistered login item (SMAppService.mainApp)");
    registerFailed_ = false;
  } else {
    // Only a failed registration is remembered. After a failed unregister the status shows what
    // the service itself reports.
    registerFailed_ = launchAtLogin;
    log(true, std::string("Failed to ") + verb + " login item: " + result.error());
  }
  // Read again instead of assumed, because a successful register can still leave the item waiting
  // for approval.
  setStatus(system_->status());
}

void LoginItemService::turnOnLaunchAtLogin() {
  if (setting_.set) setting_.set(true);
  // Applied directly rather than left to the observer, so it also works while nothing is observed.
  apply(true);
}

void LoginItemService::perform(LoginRestoreFix fix) {
  switch (fix) {
    case LoginRestoreFix::none: break;
    case LoginRestoreFix::turnOnLaunchAtLogin: turnOnLaunchAtLogin(); break;
    case LoginRestoreFix::openLoginItems:
      if (system_) system_->openSystemSettingsLoginItems();
      break;
  }
}

}  // namespace quillmere
