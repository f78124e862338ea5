/*
 * Subscribes to five system notifications on three notification centres and passes each one to the
 * handler as an event. The list of tokens is also the started state: start fills it, and clearing
 * it removes the observers. Going to sleep and locking the screen arrive from different centres
 * but are reported as the same event.
 */
#include "kit/workspaces/WorkspaceWakeWatcher.h"

#include "platform/Platform.h"
#include "platform/appkit/Screens.h"
#include "platform/appkit/Workspace.h"
#include "platform/foundation/NotificationCenter.h"

namespace quillmere {

std::string_view rawValue(WorkspaceSystemEvent event) {
  switch (event) {
    case WorkspaceSystemEvent::screenParametersChanged: return "screenParametersChanged";
    case WorkspaceSystemEvent::didWake: return "didWake";
    case WorkspaceSystemEvent::unlocked: return "unlocked";
    case WorkspaceSystemEvent::willSleepOrLock: return "willSleepOrLock";
  }
  // Reached only by a value outside the enumerators, such as one made by a cast.
  return "screenParametersChanged";
}

void WorkspaceWakeWatcher::start() {
  if (!tokens_.empty()) return;
  auto& p = platform::Platform::current();
  std::weak_ptr<bool> alive = alive_;
  // Each observer holds the watcher weakly: a watcher that is gone hears nothing.
  auto local = [this, alive](WorkspaceSystemEvent event) {
    return [this, alive, event](const platform::Notification&) {
      if (!alive.expired()) report(event);
    };
  };
  auto distributed = [this, alive](WorkspaceSystemEvent event) {
    return [this, alive, event](const platform::DistributedNotification&) {
      if (!alive.expired()) report(event);
    };
  };
  // Sleep and wake are posted on the workspace's own centre; an observer on the default centre
  // would not hear them.
  auto& workspaceCentre = p.workspace->notificationCenter();
  tokens_.push_back(p.notifications->addObserver(platform::Screens::kDidChangeScreenParametersNotification,
                                                 local(WorkspaceSystemEvent::screenParametersChanged)));
  tokens_.push_back(workspaceCentre.addObserver(platform::Workspace::kDidWake, local(WorkspaceSystemEvent::didWake)));
  tokens_.push_back(workspaceCentre.addObserver(platform::Workspace::kWillSleep, local(WorkspaceSystemEvent::willSleepOrLock)));
  tokens_.push_back(p.distributedNotifications->addObserver(platform::DistributedNotificationCenter::kScreenIsUnlocked,
                                                            distributed(WorkspaceSystemEvent::unlocked)));
  tokens_.push_back(p.distributedNotifications->addObserver(platform::DistributedNotificationCenter::kScreenIsLocked,
                                                            distributed(WorkspaceSystemEvent::willSleepOrLock)));
}

void WorkspaceWakeWatcher::report(WorkspaceSystemEvent event) const {
  // Calling an empty std::function would throw, so a watcher without a handler drops the event.
  if (handler_) handler_(event);
}

}  // namespace quillmere
