/*
 * Turns Accessibility window notifications into invalidations of the window-list cache. Interest
 * in a process arrives through WindowChangeObservation, observe() keeps one registration per pid,
 * and a notification ends in the static windowsDidChange(), which does not say which process
 * caused it. A registration leaves the map when its process terminates, and the destructor
 * unregisters those that remain.
 */
#include "kit/execution/AXWindowChangeObserver.h"

#include <memory>
#include <string>

#include "kit/windows/WindowChangeObservation.h"
#include "kit/windows/WindowUtil.h"
#include "platform/Platform.h"
#include "platform/appkit/RunningApplication.h"
#include "platform/appkit/Workspace.h"
#include "platform/ax/Accessibility.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SharedStateResets.h"

namespace quillmere {

AXWindowChangeObserver::AXWindowChangeObserver(Register registerFunction) : register_(std::move(registerFunction)) {
  // Without a workspace no termination is watched, so registrations then last until
  // removeRegistration() or the destructor.
  if (!platform::Platform::installed() || !platform::Platform::current().workspace) return;
  terminationToken_ = platform::Platform::current().workspace->notificationCenter().addObserver(
      platform::Workspace::kDidTerminateApplication, [this](const platform::Notification& notification) {
        const auto* app = notification.info<platform::RunningApplicationRef>(platform::Workspace::kApplicationKey);
        if (!app || !*app) return;
        removeRegistration((*app)->processIdentifier());
      });
}

AXWindowChangeObserver::~AXWindowChangeObserver() {
  // The token goes first because its callback captures this and edits registrations_, which the
  // loop below walks.
  terminationToken_.reset();
  for (auto& [pid, registration] : registrations_) {
    if (registration.unregister) registration.unregister();
  }
}

namespace {

std::unique_ptr<AXWindowChangeObserver>& sharedObserver() {
  static std::unique_ptr<AXWindowChangeObserver> observer;
  // A static initializer runs once, so the reset is registered a single time however often the
  // observer is remade.
  [[maybe_unused]] static const bool registered =
      platform::SharedStateResets::addForProgramRun("AXWindowChangeObserver", [] { AXWindowChangeObserver::uninstallShared(); });
  return observer;
}

}  // namespace

AXWindowChangeObserver& AXWindowChangeObserver::shared() {
  auto& observer = sharedObserver();
  if (!observer) observer = std::make_unique<AXWindowChangeObserver>();
  return *observer;
}

void AXWindowChangeObserver::installShared() {
  WindowChangeObservation::setObserver([](pid_t pid) { shared().observe(pid); });
}

void AXWindowChangeObserver::uninstallShared() {
  // The hook is cleared before the object goes, since a forwarded pid would call shared() and
  // build a new observer.
  WindowChangeObservation::setObserver({});
  sharedObserver().reset();
}

void AXWindowChangeObserver::observe(pid_t pid) {
  if (registrations_.count(pid) || !register_) return;
  auto registration = register_(pid, this);
  if (!registration) return;
  registrations_.emplace(pid, std::move(*registration));
}

void AXWindowChangeObserver::windowsDidChange() { WindowUtil::invalidateCache(); }

void AXWindowChangeObserver::removeRegistration(pid_t pid) {
  auto it = registrations_.find(pid);
  if (it == registrations_.end()) return;
  // Moved out and erased before unregister runs, so a nested call for the same pid finds nothing
  // to remove twice.
  Registration registration = std::move(it->second);
  registrations_.erase(it);
  if (registration.unregister) registration.unregister();
}

std::optional<AXWindowChangeObserver::Registration> AXWindowChangeObserver::defaultRegister(pid_t pid, void* refcon) {
  if (!platform::Platform::installed() || !platform::Platform::current().accessibility) return std::nullopt;
  platform::Accessibility& ax = *platform::Platform::current().accessibility;
  auto created = ax.createObserver(pid, [](platform::AXObserver&, const platform::AXElement&, const std::string&,
                                           void* context) {
    // The context is only tested for null, never dereferenced, because windowsDidChange() is
    // static; a null refcon silences the notifications.
    if (context) windowsDidChange();
  });
  if (!created) return std::nullopt;
  platform::AXObserver observer = *created;
  const platform::AXElement application = ax.application(pid);
  int added = 0;
  for (std::string_view name : notificationNames) {
    const platform::AXError e = ax.addNotification(observer, application, name, refcon);
    if (e == platform::AXError::success || e == platform::AXError::notificationAlreadyRegistered) ++added;
  }
  // One accepted name is enough: a success, an already registered and a failure give added == 2,
  // and the registration is kept.
  if (added == 0) return std::nullopt;
  Registration registration;
  registration.observer = observer;
  // Holds its own copies of both handles and looks the platform up again, because it runs long
  // after this function and the platform may be gone by then.
  registration.unregister = [observer, application]() mutable {
    if (!platform::Platform::installed() || !platform::Platform::current().accessibility) return;
    for (std::string_view name : notificationNames) {
      (void)platform::Platform::current().accessibility->removeNotification(observer, application, name);
    }
  };
  return registration;
}

}  // namespace quillmere
