/*
 * Brings a window to the front and remembers the outcome for a short time, so that repeated
 * requests for the same window can skip the work. An unforced request first asks needsActivation,
 * which answers from the last recorded check or reads the live state. The activation then goes
 * through the application alone for a System Events window, or through application and element for
 * an accessibility one. Both paths overwrite the single lastCheckedWindow_ record, so checking
 * another window replaces what was known of the previous one.
 */
#include "kit/windows/WindowActivator.h"

#include <string>

#include "core/services/Logger.h"
#include "kit/windows/WindowInternal.h"
#include "platform/appkit/Workspace.h"

namespace quillmere {

using platform::Platform;
using namespace window_detail;

namespace {

constexpr const char* kActivateFunction = "activate(_:force:)";
constexpr const char* kNeedsActivationFunction = "needsActivation(_:)";

const char* flag(bool b) { return b ? "true" : "false"; }

platform::RunningApplicationRef runningApplication(pid_t pid) {
  auto* workspace = Platform::current().workspace;
  return workspace ? workspace->runningApplication(pid) : nullptr;
}

}  // namespace

WindowActivator& WindowActivator::shared() {
  static WindowActivator activator;
  return activator;
}

void WindowActivator::reset() {
  activatingWindows_.clear();
  lastCheckedWindow_.reset();
}

void WindowActivator::activate(const Window& w, bool force) {
  auto id = w.windowId();
  if (!id) return;
  Logger::info("[WindowActivator] Request activate " + std::to_string(*id) + ", force: " + flag(force), __builtin_FILE(),
               kActivateFunction);
  // Must run before the id is inserted below, or needsActivation could find this very request in
  // the set and answer false. With force, neither the record nor the set is consulted.
  if (!force && !needsActivation(w)) {
    Logger::info("[WindowActivator] Window " + std::to_string(*id) + " already active, skipping", __builtin_FILE(),
                 kActivateFunction);
    return;
  }
  activatingWindows_.insert(*id);
  // Removes the id on every way out, including the early return of the System Events branch.
  struct Done {
    std::set<std::uint32_t>& set;
    std::uint32_t id;
    ~Done() { set.erase(id); }
  } done{activatingWindows_, *id};

  if (const auto* target = w.systemEventsTarget()) {
    bool outcome = false;
    if (target->pid) {
      if (auto app = runningApplication(*target->pid)) outcome = app->activate(0);
    }
    lastCheckedWindow_ = CheckedWindow{*id, outcome, uptimeSeconds()};
    return;
  }

  // Works on a freshly found element where there is one, else on the caller's own window.
  WindowRef found = Window::find(*id);
  const Window& target = found ? *found : w;
  std::optional<pid_t> pid = WindowAccess::storedOrReadPid(target);
  if (!pid) pid = WindowAccess::storedOrReadPid(w);

  bool appActivated = false, appFrontmost = false, appFocusedWindow = false, didRaise = false, didSetMain = false;
  if (pid) {
    if (auto app = runningApplication(*pid)) appActivated = app->activate(0);
    AXUIElement application = applicationElementFor(*pid);
    appFrontmost = static_cast<bool>(application.setAttribute(kFrontmost, AXValue(true)));
    if (const AXUIElement* e = target.element()) {
      appFocusedWindow = static_cast<bool>(application.setAttribute(kFocusedWindow, AXValue(e->element())));
    }
  }
  if (const AXUIElement* e = target.element()) {
    didRaise = static_cast<bool>(e->performAction(kRaiseAction));
    didSetMain = static_cast<bool>(e->setAttribute(kMain, AXValue(true)));
  }

  auto targetPid = WindowAccess::storedOrReadPid(target);
  // Success is judged by reading the state back, not by the results of the calls above. The
  // targetPid test matters because two absent pids would compare equal.
  const bool complete = targetPid && target.isMainWindow().value_or(false) && frontmostPid() == targetPid;
  lastCheckedWindow_ = CheckedWindow{*id, complete, uptimeSeconds()};
  if (!complete) {
    Logger::info("[WindowActivator] Activation incomplete for " + std::to_string(*id) +
                     ": pid=" + (pid ? std::to_string(*pid) : "nil") + ", appActivated=" + flag(appActivated) +
                     ", appFrontmost=" + flag(appFrontmost) + ", appFocusedWindow=" + flag(appFocusedWindow) +
                     ", didRaise=" + flag(didRaise) + ", didSetMain=" + flag(didSetMain),
                 __builtin_FILE(), kActivateFunction);
  }
}

bool WindowActivator::needsActivation(const Window& w) {
  auto id = w.windowId();
  if (!id) return false;
  const double now = uptimeSeconds();
  // A recorded failure answers true here, so a retry within the validity period goes ahead. A
  // record with a later time than now is ignored.
  if (lastCheckedWindow_ && lastCheckedWindow_->windowID == *id && now - lastCheckedWindow_->time < cacheValidityDuration &&
      now >= lastCheckedWindow_->time) {
    return !lastCheckedWindow_->active;
  }
  if (activatingWindows_.count(*id)) {
    Logger::info("[WindowActivator] Window " + std::to_string(*id) + " is already activating, skipping",
                 __builtin_FILE(), kNeedsActivationFunction);
    return false;
  }
  bool needs;
  const auto front = frontmostPid();
  if (const auto* target = w.systemEventsTarget()) {
    // With target pid 500, a front pid of 700 or none gives true and 500 gives false. Without a
    // target pid the window counts as active.
    needs = target->pid ? (!front || *front != *target->pid) : false;
  } else {
    auto pid = WindowAccess::storedOrReadPid(w);
    // Anything unreadable counts as needing activation: an absent pid, main state or frontmost
    // process.
    needs = !pid || w.isMainWindow() != std::optional<bool>(true) || !front || *front != *pid;
  }
  lastCheckedWindow_ = CheckedWindow{*id, !needs, now};
  return needs;
}

}  // namespace quillmere
