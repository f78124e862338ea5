// sim::Desktop's applications: installing and launching them, their names and bundle URLs, quitting,
// activation, hiding, requests carried out after an application's delay, faults and activation policies.
#include "platform/sim/Desktop.h"
#include "platform/sim/DesktopParts.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/FileURL.h"

namespace quillmere::sim {

// Keeps a list of installed specs and a table of applications by pid, and turns the first into the
// second. A launch reserves window numbers at once, but the windows and any activation wait until
// the launch finishes, possibly on a timer. Quitting marks an entry terminated and leaves it in
// the table, so lookups by pid still find it and the methods that change running state test for
// it. The request methods check the pid or window first, then run the immediate method after the
// application's delay. A change of the front application goes through setFrontmost, which sends
// the paired events.
std::string defaultName(const std::string& bundleIdentifier) {
  auto dot = bundleIdentifier.rfind('.');
  std::string name = dot == std::string::npos ? bundleIdentifier : bundleIdentifier.substr(dot + 1);
  // An identifier ending in a dot gives an empty name, so the first character is touched only when
  // there is one. The cast matters because toupper is undefined for negative char values.
  if (!name.empty()) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  return name;
}

// As the system writes a bundle's URL: percent-encoded ("Text Edit" is "Text%20Edit.app/").
std::string applicationURL(const std::string& name) { return platform::fileURL("/Applications/" + name + ".app", true); }

// ---- Applications ---------------------------------------------------------------------------------------

void Desktop::installApplication(AppSpec spec) {
  // One entry per bundle identifier: installing again overwrites the old spec in place and keeps
  // its position in the list.
  for (auto& installed : installed_)
    if (installed.bundleIdentifier == spec.bundleIdentifier) {
      installed = std::move(spec);
      return;
    }
  installed_.push_back(std::move(spec));
}

const AppSpec* Desktop::installedApplication(std::string_view bundleIdentifier) const {
  for (const auto& installed : installed_)
    if (installed.bundleIdentifier == bundleIdentifier) return &installed;
  return nullptr;
}

// An explicit URL wins, then the spec's name, then one derived from the identifier:
// "com.example.notes" gives "Notes" and so the path /Applications/Notes.app.
std::string Desktop::bundleURL(const AppSpec& spec) {
  if (!spec.bundleURL.empty()) return spec.bundleURL;
  return applicationURL(spec.name.empty() ? defaultName(spec.bundleIdentifier) : spec.name);
}

std::vector<const AppSpec*> Desktop::installedApplications() const {
  std::vector<const AppSpec*> out;
  for (const auto& installed : installed_) out.push_back(&installed);
  return out;
}

pid_t Desktop::makeApplication(const AppSpec& spec, pid_t pid) {
  Application app;
  app.pid = pid;
  app.bundleIdentifier = spec.bundleIdentifier;
  app.name = spec.name.empty() ? defaultName(spec.bundleIdentifier) : spec.name;
  app.bundleURL = bundleURL(spec);
  app.displayName = spec.displayName;
  app.policy = spec.policy;
  app.launchDate = loop_.now();
  app.faults = spec.faults;
  app.defaultRules = spec.defaultRules;
  // The table and launchOrder_ are filled together; the running-application lookups rely on this
  // when they call at() for each pid in the order.
  apps_[pid] = std::move(app);
  launchOrder_.push_back(pid);
  return pid;
}

pid_t Desktop::launchApplication(AppSpec spec) {
  // Installs a copy, and must come before the loop below moves the window specs out; otherwise a
  // later launch by identifier would start with emptied windows.
  installApplication(spec);
  pid_t pid = makeApplication(spec, nextPid_++);
  auto& pending = pendingWindows_[pid];
  // Numbers are taken now, so windows keep the numbers of their launch order even if a delayed
  // application creates them after others.
  for (auto& w : spec.windows) pending.push_back({nextWindowNumber(), std::move(w)});
  activateOnLaunch_[pid] = spec.activateOnLaunch;
  notify({DesktopEvent::applicationLaunched, pid});
  // Without a delay the launch finishes inside this call, and the windows exist before the pid is
  // returned.
  if (spec.launchDelay <= Duration{0}) {
    finishLaunch(pid);
  } else {
    std::weak_ptr<bool> alive = alive_;
    launchTimers_[pid] = loop_.after(spec.launchDelay, [this, alive, pid] {
      // The timer may fire after the desktop is gone; the weak pointer is tested before anything
      // touches this.
      if (alive.expired()) return;
      launchTimers_.erase(pid);
      finishLaunch(pid);
    });
  }
  return pid;
}

pid_t Desktop::launchApplication(std::string_view bundleIdentifier) {
  const AppSpec* spec = installedApplication(bundleIdentifier);
  if (!spec) return 0;
  // Passes a copy, since launching moves the windows out of its argument and the installed spec
  // must stay whole. An unknown identifier has already returned 0.
  return launchApplication(AppSpec(*spec));
}

void Desktop::finishLaunch(pid_t pid) {
  Application* app = findApp(pid);
  // Finishing happens at most once, and not for an application that quit while still launching.
  if (!app || app->terminated || app->finishedLaunching) return;
  app->finishedLaunching = true;
  notify({DesktopEvent::applicationFinishedLaunching, pid});
  // Taken out of the map before any window is created, so the reserved entries are used once.
  auto pending = std::move(pendingWindows_[pid]);
  pendingWindows_.erase(pid);
  for (auto& p : pending) createWindow(pid, p.number, std::move(p.spec));
  bool activate = activateOnLaunch_[pid];
  activateOnLaunch_.erase(pid);
  if (activate && app->policy == ActivationPolicy::regular) activateApplication(pid);
}

bool Desktop::quitApplication(pid_t pid) {
  Application* app = findApp(pid);
  if (!app || app->terminated || pid == dockPid_ || pid == kOwnPid) return false;
  // Quitting during a delayed launch cancels the timer and drops the reserved windows and the
  // activation wish, so nothing is left to finish.
  if (auto t = launchTimers_.find(pid); t != launchTimers_.end()) {
    t->second.cancel();
    launchTimers_.erase(t);
  }
  pendingWindows_.erase(pid);
  activateOnLaunch_.erase(pid);
  // Numbers first: a listener told of one window's end may close others.
  std::vector<uint32_t> numbers;
  for (const AppWindow* w : windowsOf(pid)) numbers.push_back(w->number);
  for (uint32_t number : numbers) destroyWindow(number, false);
  app->mainWindow = 0;
  app->focusedWindow = 0;
  // Set once the windows are gone and before the event, so listeners already see the application
  // as terminated.
  app->terminated = true;
  notify({DesktopEvent::applicationTerminated, pid});
  if (frontmost_ == pid) pickNewFrontmost();
  notify({DesktopEvent::dockChanged});
  return true;
}

bool Desktop::activateApplication(pid_t pid) {
  Application* app = findApp(pid);
  if (!app || app->terminated || app->policy == ActivationPolicy::prohibited) return false;
  // Unhiding comes first, so the application is visible by the time its window is raised and it
  // becomes frontmost.
  if (app->hidden) setApplicationHidden(pid, false);
  // As the system does by default, only the main window (else the front one) comes forward.
  uint32_t forward = app->mainWindow;
  // With no main window, the first one not minimized is used: given 7 (minimized) and then 9,
  // window 9 comes forward. If none qualifies, the application still becomes frontmost without a
  // window being raised.
  if (!forward)
    for (const AppWindow* w : windowsOf(pid))
      if (!w->minimized) {
        forward = w->number;
        break;
      }
  if (forward) orderFront(forward);
  setFrontmost(pid);
  return true;
}

bool Desktop::setApplicationHidden(pid_t pid, bool hidden) {
  Application* app = findApp(pid);
  if (!app || app->terminated) return false;
  // Already in the wanted state counts as success but sends no event.
  if (app->hidden == hidden) return true;
  app->hidden = hidden;
  notify({hidden ? DesktopEvent::applicationHidden : DesktopEvent::applicationShown, pid});
  if (hidden && frontmost_ == pid) pickNewFrontmost();
  return true;
}

void Desktop::afterDelay(Duration delay, std::function<void()> work) {
  // A zero or negative delay runs the work before returning; otherwise the timer is kept in
  // requestTimers_.
  if (delay <= Duration{0}) {
    work();
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  requestTimers_.push_back(loop_.after(delay, [alive, work = std::move(work)] {
    if (!alive.expired()) work();
  }));
}

// True means the request was accepted, not carried out. The delay is read now, so later changes to
// the faults don't affect a request already waiting, and the pid is looked up again when the work
// runs.
bool Desktop::requestApplicationHidden(pid_t pid, bool hidden) {
  const Application* app = application(pid);
  if (!app || app->terminated) return false;
  afterDelay(hidden ? app->faults.hideDelay : app->faults.unhideDelay,
             [this, pid, hidden] { setApplicationHidden(pid, hidden); });
  return true;
}

bool Desktop::requestQuit(pid_t pid) {
  const Application* app = application(pid);
  if (!app || app->terminated || pid == kDockPid || pid == kOwnPid) return false;
  afterDelay(app->faults.quitDelay, [this, pid] { quitApplication(pid); });
  return true;
}

bool Desktop::requestMinimized(uint32_t number, bool minimized) {
  const AppWindow* w = window(number);
  if (!w) return false;
  if (minimized && (w->fullScreen || w->fullScreenPending)) return false;
  // Captures the number rather than the window pointer, because the window may be closed during
  // the delay.
  afterDelay(w->rules.minimizeDelay, [this, number, minimized] {
    if (minimized) minimizeWindow(number);
    else unminimizeWindow(number);
  });
  return true;
}

bool Desktop::setApplicationFaults(pid_t pid, AppFaults faults) {
  Application* app = findApp(pid);
  if (!app) return false;
  app->faults = faults;
  return true;
}

bool Desktop::setDefaultWindowRules(pid_t pid, WindowRules rules) {
  Application* app = findApp(pid);
  if (!app) return false;
  app->defaultRules = rules;
  return true;
}

bool Desktop::setEnhancedUserInterface(pid_t pid, bool on) {
  Application* app = findApp(pid);
  if (!app || app->terminated) return false;
  app->enhancedUserInterface = on;
  return true;
}

const Application* Desktop::application(pid_t pid) const {
  auto it = apps_.find(pid);
  return it == apps_.end() ? nullptr : &it->second;
}

Application* Desktop::findApp(pid_t pid) {
  auto it = apps_.find(pid);
  return it == apps_.end() ? nullptr : &it->second;
}

// Goes by launch order, so of several running copies with the same identifier the earliest
// launched is returned.
const Application* Desktop::runningApplication(std::string_view bundleIdentifier) const {
  for (pid_t pid : launchOrder_) {
    const Application& app = apps_.at(pid);
    if (!app.terminated && app.bundleIdentifier == bundleIdentifier) return &app;
  }
  return nullptr;
}

std::vector<const Application*> Desktop::runningApplications() const {
  std::vector<const Application*> out;
  for (pid_t pid : launchOrder_) {
    const Application& app = apps_.at(pid);
    if (!app.terminated) out.push_back(&app);
  }
  return out;
}

void Desktop::setFrontmost(std::optional<pid_t> pid) {
  if (frontmost_ == pid) return;
  std::optional<pid_t> old = frontmost_;
  // Stored before either event is sent, so a listener asking for the front application during
  // deactivation already gets the new one.
  frontmost_ = pid;
  if (old) notify({DesktopEvent::applicationDeactivated, *old});
  if (pid) notify({DesktopEvent::applicationActivated, *pid});
}

void Desktop::pickNewFrontmost() {
  for (const AppWindow* w : windows()) {
    const Application& app = apps_.at(w->pid);
    // The departing application is still frontmost_ here and must be skipped, or a hide or policy
    // change could choose it again. When no window qualifies, nothing is frontmost.
    if (isOnScreen(*w) && app.policy == ActivationPolicy::regular && w->pid != frontmost_) {
      setFrontmost(w->pid);
      return;
    }
  }
  setFrontmost(std::nullopt);
}

// ---- For the simulated platform (SimOwnApplication, SimWorkspace) ----------------------------------------

bool Desktop::setActivationPolicy(pid_t pid, ActivationPolicy policy) {
  Application* app = findApp(pid);
  if (!app || app->terminated) return false;
  if (app->policy == policy) return true;
  app->policy = policy;
  // Only a prohibited application has to give up the front; other policy changes leave frontmost_
  // alone.
  if (policy == ActivationPolicy::prohibited && frontmost_ == pid) pickNewFrontmost();
  notify({DesktopEvent::dockChanged});
  return true;
}

// ---- end ------------------------------------------------------------------------------------------------

}  // namespace quillmere::sim
