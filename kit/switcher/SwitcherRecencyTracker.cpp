/*
 * Feeds the recency order from three sources: workspace notifications about applications, one
 * accessibility observer per process for window focus, and window lists that add what is not yet
 * known. start subscribes, seeds the order, raises the front application and then observes the
 * regular applications already running. Afterwards activations and focus changes reorder the lists
 * as they arrive. The callbacks carry a weak token beside the raw tracker pointer and drop the
 * event once the token has expired. stop undoes both kinds of registration and empties the order.
 */
#include "kit/switcher/SwitcherRecencyTracker.h"

#include <unistd.h>

#include <string>

#include "core/services/AXAccess.h"
#include "kit/windows/Window.h"
#include "platform/Platform.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/appkit/RunningApplication.h"
#include "platform/appkit/Workspace.h"
#include "platform/ax/Accessibility.h"
#include "platform/cg/WindowList.h"
#include "platform/cg/WindowServer.h"
#include "platform/foundation/NotificationCenter.h"

namespace quillmere {

namespace {

// Precondition for both accessors: the installed platform provides the service. It is looked up at
// each call, not kept.
platform::Accessibility& accessibility() { return *platform::Platform::current().accessibility; }
platform::Workspace& workspace() { return *platform::Platform::current().workspace; }

pid_t ownProcess() {
  if (auto* own = platform::Platform::current().ownApplication) return own->processIdentifier();
  return ::getpid();
}

std::optional<pid_t> frontmostPID() {
  auto front = workspace().frontmostApplication();
  if (!front) return std::nullopt;
  return front->processIdentifier();
}

// Null when the notification carries no application, which the callers check before use.
platform::RunningApplicationRef applicationOf(const platform::Notification& notification) {
  const auto* app = notification.info<platform::RunningApplicationRef>(platform::Workspace::kApplicationKey);
  return app ? *app : nullptr;
}

// (window, process) of the layer-0 entries of the window list that are not excluded: those on screen
// first, then the others, each in the list's order (front to back). One read of the whole list: the
// on-screen list is that list's on-screen entries, in the same order.
std::vector<std::pair<std::uint32_t, std::int32_t>> parsedEntries(pid_t excluding) {
  std::vector<std::pair<std::uint32_t, std::int32_t>> entries, offScreen;
  auto list = platform::Platform::current().windowServer->sharedWindowList(platform::WindowListOption::excludeDesktopElements,
                                                                           platform::kNullWindowID);
  // A failed read gives an empty list, so seeding from it changes nothing.
  if (!list) return entries;
  // The keys made once: a long one would be allocated at each look-up, for every entry of every read.
  static const std::string numberKey = platform::WindowKey::number, ownerKey = platform::WindowKey::ownerPID,
                           layerKey = platform::WindowKey::layer, onscreenKey = platform::WindowKey::isOnscreen;
  for (const auto& entry : *list) {
    auto number = [&](const std::string& key) -> std::optional<std::int64_t> {
      auto it = entry.find(key);
      return it == entry.end() ? std::nullopt : it->second.integer();
    };
    auto window = number(numberKey);
    auto owner = number(ownerKey);
    auto layer = number(layerKey);
    // An entry lacking any of the three numbers is skipped, since it could not be ranked or given
    // an owner.
    if (!window || !owner || !layer || *layer != 0 || *owner == excluding) continue;
    // The window server may leave this key out, and a missing one counts as off screen.
    auto onScreen = entry.find(onscreenKey);
    const bool shown = onScreen != entry.end() && onScreen->second.boolean().value_or(false);
    (shown ? entries : offScreen).emplace_back(static_cast<std::uint32_t>(*window), static_cast<std::int32_t>(*owner));
  }
  // With 3 and 8 on screen and 5 off screen, a list of 3, 5, 8 becomes 3, 8, 5, so seeding ranks
  // visible windows as more recent.
  entries.insert(entries.end(), offScreen.begin(), offScreen.end());
  return entries;
}

}  // namespace

SwitcherRecencyTracker::SwitcherRecencyTracker() : ownPID_(ownProcess()) {}

std::vector<std::pair<std::uint32_t, std::int32_t>> SwitcherRecencyTracker::seedList(pid_t excluding) {
  return parsedEntries(excluding);
}

void SwitcherRecencyTracker::start() {
  if (!workspaceObservers_.empty()) return;
  auto& center = workspace().notificationCenter();
  std::weak_ptr<bool> alive = alive_;
  workspaceObservers_.push_back(center.addObserver(
      platform::Workspace::kDidActivateApplication, [this, alive](const platform::Notification& notification) {
        auto app = applicationOf(notification);
        if (alive.expired() || !app) return;
        const pid_t pid = app->processIdentifier();
        // This program's own activation must not push the application the user came from out of
        // first place.
        if (pid == ownPID_) return;
        order_.noteAppActivated(pid);
        // Does nothing for a process already registered. For others it is another chance, after a
        // failed registration or for an application that was not regular at launch.
        observe(pid);
      }));
  workspaceObservers_.push_back(center.addObserver(
      platform::Workspace::kDidLaunchApplication, [this, alive](const platform::Notification& notification) {
        auto app = applicationOf(notification);
        if (alive.expired() || !app) return;
        if (app->activationPolicy() == platform::ActivationPolicy::regular) observe(app->processIdentifier());
      }));
  workspaceObservers_.push_back(center.addObserver(
      platform::Workspace::kDidTerminateApplication, [this, alive](const platform::Notification& notification) {
        auto app = applicationOf(notification);
        if (alive.expired() || !app) return;
        stopObserving(app->processIdentifier());
        order_.removeApp(app->processIdentifier());
      }));

  // Seeding only appends, so the stacking order comes first and the front application is then
  // lifted above it.
  order_.seed(seedList(ownPID_));
  if (auto front = frontmostPID()) order_.noteAppActivated(*front);
  // Applications that were already running send no launch notification, so they are observed here.
  for (const auto& app : workspace().runningApplications()) {
    if (app && !app->isTerminated() && app->activationPolicy() == platform::ActivationPolicy::regular)
      observe(app->processIdentifier());
  }
}

// Each stopObserving call takes its entry out of the map, so the loop ends. The process id is
// passed by value and stays valid after that entry is gone.
void SwitcherRecencyTracker::stop() {
  workspaceObservers_.clear();  // each token removes its observer
  while (!registrations_.empty()) stopObserving(registrations_.begin()->first);
  order_ = SwitcherRecencyOrder{};
}

// Can be repeated while running: known windows keep their recency and only new ones are added at
// the end.
void SwitcherRecencyTracker::seedFromWindowServer() { order_.seed(seedList(ownPID_)); }

void SwitcherRecencyTracker::seedFromWindows(const std::vector<SwitcherServerWindow>& windows) {
  order_.seed(seedList(windows, ownPID_));
}

// The same layer, owner and on-screen rules as parsedEntries, applied to window records the caller
// already has.
std::vector<std::pair<std::uint32_t, std::int32_t>> SwitcherRecencyTracker::seedList(
    const std::vector<SwitcherServerWindow>& windows, pid_t excluding) {
  std::vector<std::pair<std::uint32_t, std::int32_t>> entries, offScreen;
  for (const SwitcherServerWindow& w : windows) {
    if (w.layer != 0 || w.pid == excluding) continue;
    (w.isOnScreen ? entries : offScreen).emplace_back(w.windowID, w.pid);
  }
  entries.insert(entries.end(), offScreen.begin(), offScreen.end());
  return entries;
}

void SwitcherRecencyTracker::observe(pid_t pid) {
  if (pid == ownPID_ || registrations_.count(pid)) return;
  std::weak_ptr<bool> alive = alive_;
  // The context is the tracker pointer given to addNotification below. The token is checked before
  // that pointer is used.
  auto created = accessibility().createObserver(
      pid, [alive](platform::AXObserver&, const platform::AXElement& element, const std::string&, void* context) {
        if (!context || alive.expired()) return;
        static_cast<SwitcherRecencyTracker*>(context)->windowChanged(element);
      });
  if (!created || !created->valid()) return;
  platform::AXObserver observer = std::move(*created);
  platform::AXElement application = accessibility().application(pid);
  // Registering sends messages to the other process, so the limit is set first; a hung application
  // could otherwise hold up the main thread.
  AXTimeoutPolicy::setTimeout(kMessagingTimeout, AXUIElement(application));
  // An existing registration counts as success, since the notification is then in place.
  auto registered = [](AXError status) {
    return status == AXError::success || status == AXError::notificationAlreadyRegistered;
  };
  // Both notifications are requested whatever the first returns, and either one is enough to keep
  // the observer.
  const bool focused = registered(accessibility().addNotification(observer, application, kFocusedWindowChanged, this));
  const bool main = registered(accessibility().addNotification(observer, application, kMainWindowChanged, this));
  // Neither registration took: a later activation tries again.
  if (!focused && !main) return;
  // Stored only after a success: the early returns leave no entry behind, so the check at the top
  // lets a later attempt through.
  registrations_[pid] = Registration{std::move(observer), std::move(application)};
}

void SwitcherRecencyTracker::stopObserving(pid_t pid) {
  // extract removes the entry at once, while the node keeps the observer and the element alive for
  // the two removal calls.
  auto node = registrations_.extract(pid);
  if (node.empty()) return;
  auto& registration = node.mapped();
  accessibility().removeNotification(registration.observer, registration.application, kFocusedWindowChanged);
  accessibility().removeNotification(registration.observer, registration.application, kMainWindowChanged);
}

// Serves both notifications. The process is read from the element, and a window without a process
// or a number leaves the order unchanged.
void SwitcherRecencyTracker::windowChanged(const platform::AXElement& element) {
  const AXUIElement window(element);
  auto pid = window.pid();
  if (!pid) return;
  AXTimeoutPolicy::setTimeout(kMessagingTimeout, window);
  auto windowID = Window::make(window)->windowId();
  if (!windowID) return;
  // Without a front application the comparison is false, and the window is placed as a background
  // one.
  order_.noteWindowFocused(*windowID, *pid, frontmostPID() == *pid);
  // Called after the order has changed, so a listener that reads the order finds this focus
  // already in it.
  if (onWindowFocused) onWindowFocused(*pid);
}

}  // namespace quillmere
