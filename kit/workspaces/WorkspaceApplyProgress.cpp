/*
 * Keeps three lists in step for one restore: the slots still pending under each application, the
 * applications in display order, and the applications still being launched. begin() fills them,
 * slotDidFinish() takes slots away until an application has none left and drops out, and finish()
 * empties what remains. In between, updateWaiting(), markPlacing() and reassignSlot() shift
 * applications between waiting and placing, or a slot between applications. The text methods only
 * read this state, so what they answer depends on which of these calls came before. Once the run
 * is finished or cancelled, most changes are ignored, but a cancelled run still counts down its
 * slots.
 */
#include "kit/workspaces/WorkspaceApplyProgress.h"

#include <algorithm>

#include "core/services/Logger.h"
#include "kit/vocabulary/Localized.h"

namespace quillmere {

using appshell::localized;
using appshell::localizedFormat;
using platform::LocalizedArgument;

namespace {

std::string openingText(const std::string& names) {
  return localizedFormat("workspace.progress.opening", "Opening %@\u2026",
                         "Progress panel step: waiting for launched apps to open a window; %@ = app names",
                         {LocalizedArgument(names)});
}

std::string placingText() {
  return localized("workspace.progress.placing", "Placing windows\u2026",
                   "Progress panel step: windows of running apps are being moved");
}

}  // namespace

std::optional<WorkspaceApplyProgress::Application> WorkspaceApplyProgress::currentApplication() const {
  const auto& apps = applications.get();
  if (apps.empty()) return std::nullopt;
  if (const auto& current = currentBundleID.get()) {
    for (const auto& app : apps) {
      if (app.bundleID == *current) return app;
    }
  }
  // currentBundleID can name an application that reassignSlot() has taken off the list, since that
  // method does not refresh it. The first entry stands in then.
  return apps.front();
}

std::string WorkspaceApplyProgress::title() const {
  return localizedFormat("workspace.progress.title", "Restoring \u201c%@\u201d",
                         "Progress panel title while a workspace restore runs; %@ = workspace",
                         {LocalizedArgument(workspaceName_)});
}

// Names at most two applications and counts the rest: one name gives "Opening A…", two give
// "Opening A, B…", and five give "Opening A, B and 3 more…".
std::string WorkspaceApplyProgress::stepText() const {
  const Step& s = step.get();
  if (s.kind == Step::Kind::placingWindows) return placingText();
  const std::string separator = localized("settings.workspaces.list.separator", ", ", "Settings · Workspaces · list separator");
  std::string joined;
  for (std::size_t i = 0; i < s.names.size() && i < 2; ++i) {
    if (i) joined += separator;
    joined += s.names[i];
  }
  if (s.names.size() < 3) return openingText(joined);
  return localizedFormat("workspace.progress.openingMore", "Opening %1$@ and %2$d more\u2026",
                         "Progress panel step: waiting for more launched apps than are named; %1$@ = first app names, "
                         "%2$d = how many more",
                         {LocalizedArgument(joined), LocalizedArgument(static_cast<std::int64_t>(s.names.size() - 2))});
}

std::string WorkspaceApplyProgress::stepText(const Application& application) const {
  // An application that is still launching reads "Opening Notes…"; once markPlacing() has taken it
  // out of the waiting set it reads "Notes · Placing windows…".
  if (waitingBundleIDs.get().count(application.bundleID)) return openingText(application.name);
  return localizedFormat("workspace.progress.appStep", "%1$@ \u00B7 %2$@",
                         "Progress panel step for one app; %1$@ = app name, %2$@ = placing step",
                         {LocalizedArgument(application.name), LocalizedArgument(placingText())});
}

std::string WorkspaceApplyProgress::capsuleStepText() const {
  // Tested first because cancel() leaves the lists filled, so an application's step would
  // otherwise still be found and shown.
  if (isCancelled.get()) {
    return localized("workspace.progress.cancelling", "Stopping\u2026",
                           "Progress panel step after Cancel or Esc, until the restore stops");
  }
  if (auto current = currentApplication()) return stepText(*current);
  return stepText();
}

void WorkspaceApplyProgress::begin(const std::vector<std::pair<UUID, Application>>& slots,
                                   const std::set<std::string>& launchingBundleIDs) {
  // A run cancelled before its slots are known keeps empty lists, and the capsule text then falls
  // back to the cancel step.
  if (isInactive()) return;
  std::vector<Application> apps;
  std::map<std::string, std::set<UUID>> pending;
  for (const auto& [slotID, app] : slots) {
    // Only the first slot of a bundle adds an application, which fixes its place and name. Slots
    // 1:A, 2:B, 3:A give the list A, B with A holding {1, 3} and B holding {2}.
    auto [entry, inserted] = pending.try_emplace(app.bundleID);
    if (inserted) apps.push_back(app);
    entry->second.insert(slotID);
  }
  std::set<std::string> waiting;
  for (const auto& bundleID : launchingBundleIDs) {
    // A launched application without a slot is left out, so the waiting set stays within the keys
    // of pendingSlotIDs.
    if (pending.count(bundleID)) waiting.insert(bundleID);
  }
  pendingSlotIDs.set(std::move(pending));
  waitingBundleIDs.set(std::move(waiting));
  applications.set(std::move(apps));
  // Reads the new application list, so it has to come after that list is set.
  refreshCurrentBundleID();
}

void WorkspaceApplyProgress::updateWaiting(const std::vector<std::string>& stillLaunching) {
  if (isInactive()) return;
  std::set<std::string> waiting;
  for (const auto& bundleID : stillLaunching) {
    // The set is rebuilt from scratch: whoever is not reported stops waiting, and an application
    // whose last slot has finished meanwhile does not come back.
    if (pendingSlotIDs.peek().count(bundleID)) waiting.insert(bundleID);
  }
  waitingBundleIDs.set(std::move(waiting));
}

void WorkspaceApplyProgress::markPlacing(const std::string& bundleID) {
  if (isFinished.peek()) return;  // a cancelled run still tracks
  waitingBundleIDs.edit([&](std::set<std::string>& w) { w.erase(bundleID); });
  const auto& apps = applications.peek();
  // Only a listed application can become the current one; a late call for one that has already
  // dropped out leaves the current one alone.
  if (std::any_of(apps.begin(), apps.end(), [&](const Application& a) { return a.bundleID == bundleID; })) {
    currentBundleID.set(bundleID);
  }
}

// Moves one slot from the application that holds it to another, keeping the place in the list.
// With A {1} and B {2}, giving slot 1 to C yields C, B; giving it to B leaves only B with {1, 2}.
// With A {1, 3}, A stays and C goes in just before it. A slot that nobody holds changes nothing.
void WorkspaceApplyProgress::reassignSlot(const UUID& slotID, const std::string& bundleID, const std::string& name) {
  if (isInactive() || applications.peek().empty()) return;
  const auto& apps = applications.peek();
  const auto& pending = pendingSlotIDs.peek();
  std::optional<std::size_t> index;
  for (std::size_t i = 0; i < apps.size(); ++i) {
    auto it = pending.find(apps[i].bundleID);
    if (it != pending.end() && it->second.count(slotID)) {
      index = i;
      break;
    }
  }
  if (!index) return;
  // A copy, because the entry may be erased from the list below while its bundle ID is still
  // needed.
  const Application old = apps[*index];
  if (old.bundleID == bundleID && old.name == name) return;
  // Read before the old application can leave the waiting set, so that the new one can inherit the
  // state at the end.
  const bool wasWaiting = waitingBundleIDs.peek().count(old.bundleID) > 0;

  bool emptied = false;
  pendingSlotIDs.edit([&](auto& map) {
    auto& set = map[old.bundleID];
    set.erase(slotID);
    if (set.empty()) {
      map.erase(old.bundleID);
      emptied = true;
    }
  });
  if (emptied) {
    waitingBundleIDs.edit([&](std::set<std::string>& w) { w.erase(old.bundleID); });
    applications.edit([&](std::vector<Application>& list) { list.erase(list.begin() + static_cast<std::ptrdiff_t>(*index)); });
  }
  applications.edit([&](std::vector<Application>& list) {
    auto it = std::find_if(list.begin(), list.end(), [&](const Application& a) { return a.bundleID == bundleID; });
    if (it != list.end()) {
      it->name = name;
    } else {
      // If the removed entry was the last one, index equals the new size and the insert appends.
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(*index, list.size())), Application{bundleID, name});
    }
  });
  pendingSlotIDs.edit([&](auto& map) { map[bundleID].insert(slotID); });
  if (wasWaiting) waitingBundleIDs.edit([&](std::set<std::string>& w) { w.insert(bundleID); });
}

void WorkspaceApplyProgress::slotDidFinish(const UUID& slotID) {
  if (isFinished.peek()) return;
  std::vector<std::string> emptied;
  pendingSlotIDs.edit([&](auto& map) {
    // Every listed application is checked, so the slot is found wherever reassignSlot() has put
    // it. An unknown slot empties nothing and the lists stay as they were.
    for (const auto& app : applications.peek()) {
      auto it = map.find(app.bundleID);
      if (it == map.end()) continue;
      it->second.erase(slotID);
      if (it->second.empty()) {
        map.erase(it);
        emptied.push_back(app.bundleID);
      }
    }
  });
  if (!emptied.empty()) {
    waitingBundleIDs.edit([&](std::set<std::string>& w) {
      for (const auto& b : emptied) w.erase(b);
    });
  }
  const auto& pending = pendingSlotIDs.peek();
  applications.edit([&](std::vector<Application>& list) {
    // An application stays listed exactly as long as it has a key in pendingSlotIDs, which is why
    // emptied sets are erased above and not kept.
    list.erase(std::remove_if(list.begin(), list.end(), [&](const Application& a) { return !pending.count(a.bundleID); }),
               list.end());
  });
  refreshCurrentBundleID();
}

void WorkspaceApplyProgress::finish() {
  // Set before the lists are emptied; from here on the other updates return early, so nothing can
  // fill the lists again. A second call changes nothing further.
  isFinished.set(true);
  applications.edit([](auto& list) { list.clear(); });
  pendingSlotIDs.edit([](auto& map) { map.clear(); });
  waitingBundleIDs.edit([](auto& set) { set.clear(); });
  currentBundleID.set(std::nullopt);
}

void WorkspaceApplyProgress::cancel() {
  if (isInactive()) return;
  // Only the flag changes. The lists stay so that slotDidFinish() can go on tracking until
  // finish(), and a repeated request returns above without another log line.
  isCancelled.set(true);
  Logger::info([&] { return "[Workspace] Cancel requested for '" + workspaceName_ + "'"; });
}

void WorkspaceApplyProgress::refreshCurrentBundleID() {
  const auto& apps = applications.peek();
  if (const auto& current = currentBundleID.peek()) {
    // The current application is kept while it is still listed, so the capsule does not jump back
    // to the first entry each time a slot finishes.
    if (std::any_of(apps.begin(), apps.end(), [&](const Application& a) { return a.bundleID == *current; })) return;
  }
  currentBundleID.set(apps.empty() ? std::nullopt : std::optional<std::string>(apps.front().bundleID));
}

}  // namespace quillmere
