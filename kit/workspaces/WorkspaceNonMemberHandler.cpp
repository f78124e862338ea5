/*
 * Finds the running applications outside a workspace that have windows on view, then hides,
 * minimizes or quits them as the policy says. nonMembers only reads the inventory; apply takes
 * such a list, acts through the actuator and collects what took effect in Changes. When apply
 * notices a stop, it returns the changes made so far without a summary, so a caller can still
 * account for them.
 */
#include "kit/workspaces/WorkspaceNonMemberHandler.h"

#include <algorithm>

namespace quillmere {

const std::set<std::string>& WorkspaceNonMemberHandler::sparedBundleIDs() {
  static const std::set<std::string> spared{"com.apple.finder"};
  return spared;
}

std::string WorkspaceNonMemberHandler::displayName(const WorkspaceRunningApp& app) {
  return app.name ? *app.name : app.bundleID;
}

std::vector<WorkspaceNonMemberHandler::NonMember> WorkspaceNonMemberHandler::nonMembers(
    const WorkspaceWindowInventory& inventory, const std::set<std::string>& memberBundleIDs,
    const std::set<pid_t>& memberPIDs, const std::optional<std::string>& ownBundleID, pid_t ownPID,
    const std::function<bool(const WorkspaceRunningApp&)>& isRegularApp) {
  std::vector<NonMember> out;
  for (const auto& app : inventory.runningApps) {
    // Either match makes an application a member, so a second process with a member's bundle
    // identifier is left alone too.
    if (memberBundleIDs.count(app.bundleID) || memberPIDs.count(app.pid) || app.isHidden) continue;
    // Left out before any policy is considered, so these are spared from hiding and minimizing as
    // well as from quitting.
    if (sparedBundleIDs().count(app.bundleID)) continue;
    if ((ownBundleID && app.bundleID == *ownBundleID) || app.pid == ownPID) continue;
    if (isRegularApp && !isRegularApp(app)) continue;
    std::vector<WorkspaceWindowSnapshot> windows;
    for (const auto& w : inventory.windows) {
      if (w.pid != app.pid || w.isMinimized || w.isAppHidden) continue;
      // Only a window known to be on another desktop is dropped; one without desktop information
      // is kept.
      if (w.space && !w.space->isCurrent) continue;
      windows.push_back(w);
    }
    if (windows.empty()) continue;
    std::stable_sort(windows.begin(), windows.end(), [](const WorkspaceWindowSnapshot& a, const WorkspaceWindowSnapshot& b) {
      // Lower zIndex comes first and windows without one go last. The stable sort keeps those in
      // inventory order: 3, none, 1, none becomes 1, 3, none, none.
      if (a.zIndex && b.zIndex) return *a.zIndex < *b.zIndex;
      return a.zIndex.has_value() && !b.zIndex.has_value();
    });
    out.push_back({app, std::move(windows)});
  }
  return out;
}

platform::Task<WorkspaceNonMemberHandler::Changes> WorkspaceNonMemberHandler::apply(
    WorkspaceNonMemberPolicy policy, std::vector<NonMember> nonMembers, WorkspaceWindowActuating& actuator,
    bool confirmsQuit, std::function<platform::Task<bool>()> confirmQuit, std::function<bool()> shouldStop) {
  Changes changes;
  auto stopped = [&] { return shouldStop && shouldStop(); };
  if (stopped() || policy == WorkspaceNonMemberPolicy::leave || nonMembers.empty()) co_return changes;
  std::vector<std::string> appNames;
  for (const auto& m : nonMembers) appNames.push_back(displayName(m.app));
  // Names every application in the list, even one whose hide or minimize does not succeed; the
  // other fields of Changes tell what took effect.
  const WorkspaceApplyReport::NonMemberSummary done{policy, appNames, false};

  switch (policy) {
    case WorkspaceNonMemberPolicy::leave: co_return changes;
    case WorkspaceNonMemberPolicy::hide:
    case WorkspaceNonMemberPolicy::hidePreviousWorkspace:
      for (const auto& m : nonMembers) {
        if (stopped()) co_return changes;
        const bool hidden = co_await actuator.hideApp(m.app.pid);
        // Only successful hides are recorded, so the list never names an application that this
        // call failed to hide.
        if (hidden) changes.hiddenAppPIDs.push_back(m.app.pid);
        if (stopped()) co_return changes;
      }
      break;
    case WorkspaceNonMemberPolicy::minimize:
      for (const auto& m : nonMembers) {
        for (const auto& w : m.windows) {
          if (stopped()) co_return changes;
          const bool minimized = co_await actuator.minimizeWindow(w);
          if (!minimized) continue;
          // A change record needs a window id. A window that was minimized without one is reported
          // by its label only.
          if (w.windowID) {
            WorkspaceUndoBatch::WindowChange c;
            c.windowID = *w.windowID;
            c.pid = w.pid;
            c.appName = displayName(m.app);
            c.title = w.title;
            c.frameBefore = w.frame;
            // Same frame as before, since the change recorded here is the minimizing and not a
            // move.
            c.frameAfter = w.frame;
            changes.minimizedWindows.push_back(std::move(c));
          } else {
            changes.untrackedWindows.push_back(slotDisplayName(displayName(m.app), w.title));
          }
        }
      }
      break;
    case WorkspaceNonMemberPolicy::quit: {
      if (confirmsQuit) {
        bool confirmed = false;
        // If confirmation is required but no callback was given, `confirmed` stays false and
        // nothing is quit. A refusal still produces a summary, with its last field true, whereas a
        // stop during the question produces none.
        if (confirmQuit) confirmed = co_await confirmQuit();
        if (stopped()) co_return changes;
        if (!confirmed) {
          changes.summary = WorkspaceApplyReport::NonMemberSummary{policy, appNames, true};
          co_return changes;
        }
      }
      for (const auto& m : nonMembers) {
        if (stopped()) co_return changes;
        co_await actuator.quitApp(m.app.pid);
        if (stopped()) co_return changes;
      }
      break;
    }
  }
  changes.summary = done;
  co_return changes;
}

}  // namespace quillmere
