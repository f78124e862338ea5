/*
 * Keeps little of its own about the simulated process: activation policy, active state and windows
 * are looked up on the shared desktop under ownPid() at the time of the call. Entitlements, the
 * debugger override and the termination flag are held here. Termination takes two steps, a flag
 * set at once and a handler called from a task posted to the desktop's loop. The launch date and
 * the system process id come from the real process through getpid(), which need not match the
 * simulated pid.
 */
#include "platform/sim/SimOwnApplication.h"

#include <unistd.h>

#include "platform/appkit/Screens.h"
#include "platform/sim/SimProcessRegistry.h"

extern char** environ;

namespace quillmere::sim {

SimOwnApplication::SimOwnApplication(Desktop& desktop, const platform::Bundle& bundle,
                                     std::vector<std::string> arguments, std::map<std::string, std::string> environment)
    : desktop_(desktop), bundle_(bundle), arguments_(std::move(arguments)), environment_(std::move(environment)) {}

std::map<std::string, std::string> SimOwnApplication::currentEnvironment() {
  std::map<std::string, std::string> env;
  // A null environ ends the loop before it is read. Only the first equals sign splits an entry, so
  // A=b=c gives A the value b=c; emplace keeps the first of two entries with one name.
  for (char** e = environ; e && *e; ++e) {
    std::string entry = *e;
    auto eq = entry.find('=');
    if (eq == std::string::npos) continue;
    env.emplace(entry.substr(0, eq), entry.substr(eq + 1));
  }
  return env;
}

bool SimOwnApplication::isDebuggerAttached() const {
  if (debuggerOverride_) return *debuggerOverride_;
  return platform::processIsTraced();
}

std::optional<platform::DefaultsValue> SimOwnApplication::entitlementValue(const std::string& key) const {
  auto it = entitlements_.find(key);
  if (it == entitlements_.end()) return std::nullopt;
  return it->second;
}

void SimOwnApplication::setEntitlement(const std::string& key, std::optional<platform::DefaultsValue> value) {
  if (value) entitlements_.insert_or_assign(key, std::move(*value));
  else entitlements_.erase(key);
}

platform::ActivationPolicy SimOwnApplication::activationPolicy() const {
  const Application* app = desktop_.application(desktop_.ownPid());
  // The cast needs both policy enums to give the same policy the same number. A pid the desktop
  // doesn't know reads as accessory.
  return app ? static_cast<platform::ActivationPolicy>(app->policy) : platform::ActivationPolicy::accessory;
}

bool SimOwnApplication::setActivationPolicy(platform::ActivationPolicy policy) {
  return desktop_.setActivationPolicy(desktop_.ownPid(), static_cast<ActivationPolicy>(policy));
}

bool SimOwnApplication::isActive() const { return desktop_.frontmostPid() == desktop_.ownPid(); }

void SimOwnApplication::activate(bool /*ignoringOtherApps*/) {
  // The program only ever asks while it is not the one the user works in; both forms take effect here.
  desktop_.activateApplication(desktop_.ownPid());
}

void SimOwnApplication::deactivate() {
  if (!isActive()) return;
  // Hands activation to the application whose window is frontmost, as the system does.
  for (const AppWindow* w : desktop_.windows()) {
    const Application* app = desktop_.application(w->pid);
    // If no window passes this test, the loop runs out and activation stays where it is.
    if (app && !app->terminated && app->policy == ActivationPolicy::regular && desktop_.isOnScreen(*w)) {
      desktop_.activateApplication(w->pid);
      return;
    }
  }
}

std::vector<OwnWindow> SimOwnApplication::windows() const {
  // Front to back, as the window server stacks them.
  const auto own = desktop_.ownWindowsFrontToBack();
  std::vector<OwnWindow> out;
  out.reserve(own.size());
  for (const OwnWindow* w : own) out.push_back(*w);
  return out;
}

std::optional<OwnWindow> SimOwnApplication::keyWindow() const {
  for (const auto& w : desktop_.ownWindows())
    if (w.key && w.visible) return w;
  return std::nullopt;
}

void SimOwnApplication::terminate() {
  if (terminating_) return;
  terminating_ = true;
  std::weak_ptr<bool> alive = alive_;
  // The handler is read when the task runs, so one set after terminate() still counts. A task that
  // outlives the object finds alive expired and touches no member.
  desktop_.loop().post([this, alive] {
    if (alive.expired()) return;
    if (terminationHandler_) terminationHandler_();
  });
}

std::optional<platform::WallTime> SimOwnApplication::launchDate() const { return SimProcessRegistry::startTimeOf(::getpid()); }

pid_t SimOwnApplication::systemProcessIdentifier() const { return ::getpid(); }

}  // namespace quillmere::sim
