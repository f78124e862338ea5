/*
 * Keeps a set of wanted processes and passes their new windows to one handler. update() rebuilds
 * that set, then takes one of two paths: with Accessibility, add() and remove() bring the
 * registrations in line and windowCreated() reports; with System Events, a timer drives
 * pollWindowServer(), which compares each window list with the previous one. Retries and polls
 * check wantedPIDs_ again when they run, and deferred callbacks test alive_ before touching the
 * object. Running applications are looked up only in update(), so a process launched later needs
 * another call.
 */
#include "kit/workspaces/WorkspaceWindowOpenObserver.h"

#include <string>
#include <vector>

#include "core/backends/WindowControlBackend.h"
#include "core/services/AXAccess.h"
#include "kit/windows/Window.h"
#include "kit/workspaces/WorkspaceWindowEnvironment.h"
#include "kit/workspaces/WorkspaceTriggerLog.h"
#include "platform/Platform.h"
#include "platform/appkit/Workspace.h"
#include "platform/ax/Accessibility.h"
#include "platform/cg/WindowList.h"
#include "platform/cg/WindowServer.h"

namespace quillmere {

namespace {

platform::Accessibility& accessibility() { return *platform::Platform::current().accessibility; }

// A failed read gives none, which compares unequal to every string, so a window without a readable
// role drops out in windowCreated().
std::optional<std::string> stringAttribute(const AXUIElement& element, const char* name) {
  auto read = element.attribute<std::string>(name);
  if (!read) return std::nullopt;
  return *read;
}

}  // namespace

// The platform must be installed before construction, and its main loop must outlive this object,
// because loop_ is a reference.
WorkspaceWindowOpenObserver::WorkspaceWindowOpenObserver(Handler handler, std::function<void(pid_t)> windowsChanged)
    : handler_(std::move(handler)),
      windowsChanged_(windowsChanged ? std::move(windowsChanged) : removeUnreachableOtherDesktopWindows),
      loop_(*platform::Platform::current().mainLoop) {}

std::optional<int> WorkspaceWindowOpenObserver::retryAttempts(pid_t pid) const {
  auto it = retryAttempts_.find(pid);
  if (it == retryAttempts_.end()) return std::nullopt;
  return it->second;
}

void WorkspaceWindowOpenObserver::update(const std::set<std::string>& bundleIDs) {
  std::set<pid_t> wanted;
  if (!bundleIDs.empty()) {
    for (const auto& app : platform::Platform::current().workspace->runningApplications()) {
      if (!app || app->isTerminated() || app->activationPolicy() != platform::ActivationPolicy::regular) continue;
      auto bundleID = app->bundleIdentifier();
      if (bundleID && bundleIDs.count(*bundleID)) wanted.insert(app->processIdentifier());
    }
  }
  // Set before any add() or poll below, since both the retry timer and pollWindowServer() filter
  // by it.
  wantedPIDs_ = std::move(wanted);

  if (!WindowControlBackend::isSystemEvents()) {
    for (auto it = observers_.begin(); it != observers_.end();) {
      // remove() takes the entry out of the map and invalidates its iterator, so the next one is
      // fetched first.
      auto next = std::next(it);
      if (!wantedPIDs_.count(it->first)) remove(it->first);
      it = next;
    }
    // Forgetting the count gives a process that is wanted again later its full number of retries.
    std::erase_if(retryAttempts_, [&](const auto& entry) { return !wantedPIDs_.count(entry.first); });
    // A process without a registration is tried again on each update(), also after its observer
    // could not be created or its retries ran out.
    for (pid_t pid : wantedPIDs_)
      if (!observers_.count(pid)) add(pid);
    return;
  }
  // A process that is dropped and later wanted again starts from a new baseline, so windows opened
  // in between are not reported.
  std::erase_if(knownWindowIDs_, [&](const auto& entry) { return !wantedPIDs_.count(entry.first); });
  if (wantedPIDs_.empty()) {
    windowServerTimer_.cancel();
    return;
  }
  // Polling at once records the baseline of newly wanted processes now; waiting for the first tick
  // would absorb windows opened meanwhile into it unreported.
  pollWindowServer();
  // A running timer is left alone, so frequent updates do not keep postponing the next poll.
  if (!windowServerTimer_.isActive()) {
    std::weak_ptr<bool> alive = alive_;
    windowServerTimer_ = loop_.every(platform::seconds(kPollInterval), [this, alive] {
      if (!alive.expired()) pollWindowServer();
    });
  }
}

void WorkspaceWindowOpenObserver::stop() {
  windowServerTimer_.cancel();
  knownWindowIDs_.clear();
  wantedPIDs_.clear();
  retryAttempts_.clear();
  while (!observers_.empty()) remove(observers_.begin()->first);
}

// Does nothing for a process that is not observed. The extracted node keeps the observer and
// application element alive until the notification is removed, and the map no longer holds the
// entry, which is what lets the loop in stop() end.
void WorkspaceWindowOpenObserver::remove(pid_t pid) {
  auto node = observers_.extract(pid);
  if (node.empty()) return;
  auto& registration = node.mapped();
  accessibility().removeNotification(registration.observer, registration.application, kWindowCreatedNotification);
}

void WorkspaceWindowOpenObserver::add(pid_t pid) {
  std::weak_ptr<bool> alive = alive_;
  // The callback tests `alive` before it casts the context, because the context is a bare pointer
  // to this object.
  auto created = accessibility().createObserver(
      pid, [alive](platform::AXObserver&, const platform::AXElement& element, const std::string&, void* context) {
        if (!context || alive.expired()) return;
        static_cast<WorkspaceWindowOpenObserver*>(context)->windowCreated(element);
      });
  if (!created || !created->valid()) {
    logTrigger("AXObserverCreate failed pid=" + std::to_string(pid));
    return;
  }
  platform::AXObserver observer = std::move(*created);
  platform::AXElement application = accessibility().application(pid);
  const AXError status = accessibility().addNotification(observer, application, kWindowCreatedNotification, this);
  // An already registered notification counts as success: the registration is kept and no retry is
  // scheduled.
  if (status != AXError::success && status != AXError::notificationAlreadyRegistered) {
    logTrigger("kAXWindowCreated registration failed pid=" + std::to_string(pid) +
               " status=" + std::to_string(static_cast<int>(status)));
    scheduleRetry(pid);
    return;
  }
  observers_[pid] = Registration{std::move(observer), application};
  retryAttempts_.erase(pid);
}

// Counts the retry before it is scheduled: with 0 to 3 earlier attempts the delay is 0.5 s times
// 1, 2, 4 or 8, that is 0.5, 1, 2 and 4 s. The fifth failure in a row finds the count at 4, clears
// it and schedules nothing more.
void WorkspaceWindowOpenObserver::scheduleRetry(pid_t pid) {
  const int attempts = retryAttempts(pid).value_or(0);
  if (attempts >= kMaxRetries) {
    retryAttempts_.erase(pid);
    return;
  }
  retryAttempts_[pid] = attempts + 1;
  std::weak_ptr<bool> alive = alive_;
  // The timer is not kept: a retry that outlives stop() finds the process no longer wanted.
  (void)loop_.after(platform::seconds(kFirstRetryDelay * static_cast<double>(1 << attempts)), [this, alive, pid] {
    // By now the process may have been dropped, or registered by an update() in between; a second
    // add() would replace that registration.
    if (alive.expired() || !wantedPIDs_.count(pid) || observers_.count(pid)) return;
    add(pid);
  });
}

void WorkspaceWindowOpenObserver::windowCreated(const platform::AXElement& element) {
  const AXUIElement window(element);
  const auto role = stringAttribute(window, "AXRole");
  const auto subrole = stringAttribute(window, "AXSubrole");
  if (role != "AXWindow" || (subrole != "AXStandardWindow" && subrole != "AXDialog")) return;
  auto pid = window.pid();
  if (!pid) return;
  // The process's windows changed: what was known of its windows on other desktops is stale.
  windowsChanged_(*pid);
  std::optional<std::uint32_t> windowID;
  if (const auto& lookup = Window::windowIDLookup()) {
    // An id of 0 counts as unknown and falls through to the slower route by way of a Window
    // object; if that has no id either, the handler still hears of the window, with none.
    if (auto id = lookup(window); id && *id != 0) windowID = id;
  }
  if (!windowID) windowID = Window::make(window)->windowId();
  if (handler_) handler_(*pid, windowID);
}

void WorkspaceWindowOpenObserver::pollWindowServer() {
  auto list = platform::Platform::current().windowServer->copyWindowList(platform::WindowListOption::excludeDesktopElements,
                                                                         platform::kNullWindowID);
  // A failed read leaves knownWindowIDs_ as it was; recording an empty list instead would make the
  // next poll report every window on screen as new.
  if (!list) return;
  std::map<pid_t, std::set<std::uint32_t>> seen, onScreen;
  for (const auto& entry : *list) {
    auto number = [&](const char* key) -> std::optional<std::int64_t> {
      auto it = entry.find(key);
      return it == entry.end() ? std::nullopt : it->second.integer();
    };
    auto owner = number(platform::WindowKey::ownerPID);
    auto windowNumber = number(platform::WindowKey::number);
    auto layer = number(platform::WindowKey::layer);
    if (!owner || !windowNumber || !layer) continue;
    const auto pid = static_cast<pid_t>(*owner);
    // Only layer 0 counts, the layer of ordinary windows; menus, panels and other raised layers
    // are passed over.
    if (*layer != 0 || !wantedPIDs_.count(pid)) continue;
    const auto id = static_cast<std::uint32_t>(*windowNumber);
    seen[pid].insert(id);
    if (auto it = entry.find(platform::WindowKey::isOnscreen); it != entry.end() && it->second.boolean() == true)
      onScreen[pid].insert(id);
  }
  // The handler may change what is watched: report after the bookkeeping is done.
  std::vector<std::pair<pid_t, std::uint32_t>> reports;
  // Example: with 10 and 11 known, a poll that sees 10, 11 and 12, all on screen, reports 12 and
  // stores all three. A process without windows still gets an empty baseline, so its first window
  // is reported by a later poll.
  for (pid_t pid : wantedPIDs_) {
    auto known = knownWindowIDs_.find(pid);
    if (known != knownWindowIDs_.end()) {
      for (std::uint32_t id : onScreen[pid])
        if (!known->second.count(id)) reports.emplace_back(pid, id);
    }
    // The first poll of a newly wanted process records its windows as the baseline and reports nothing.
    knownWindowIDs_[pid] = seen[pid];
  }
  for (const auto& [pid, id] : reports)
    if (handler_) handler_(pid, id);
}

}  // namespace quillmere
