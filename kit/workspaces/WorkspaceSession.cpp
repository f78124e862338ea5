/*
 * Keeps the shared session's observable state and mirrors two parts of it, the workspace in use
 * and the recent restores, into the user defaults when a store is present. Restoring persisted
 * state filters both against the known workspaces and then works out dormancy. Later changes go
 * through setters that compare with the held value before writing. A workspace that leaves while
 * in use is remembered, so that its return can reinstate it.
 */
#include "kit/workspaces/WorkspaceSession.h"

#include "kit/workspaces/WorkspaceSharedServices.h"

#include <algorithm>

#include "platform/Platform.h"

namespace quillmere {

namespace {

// Holding the session through a pointer lets a reset destroy it and the next use build another;
// references obtained earlier dangle after that.
std::unique_ptr<WorkspaceSession>& sharedSlot() {
  static std::unique_ptr<WorkspaceSession> session;
  return session;
}

}  // namespace

std::vector<WorkspaceRestoreMembers> WorkspaceSessionStore::loadRecentRestores() const {
  std::vector<WorkspaceRestoreMembers> out;
  if (!defaults) return out;
  auto array = defaults->arrayForKey(recentRestoresKey);
  if (!array) return out;
  for (const auto& element : *array) {
    // All elements are checked before any is read, so a foreign one at the end cannot leave a
    // partial list.
    if (!element.getDictionary()) return {};  // one foreign element spoils the whole list
  }
  for (const auto& element : *array) {
    const auto& dictionary = *element.getDictionary();
    auto id = dictionary.find("workspaceID");
    auto bundles = dictionary.find("bundleIDs");
    if (id == dictionary.end() || bundles == dictionary.end() || !id->second.getString()) continue;
    auto bundleIDs = bundles->second.getStringArray();
    if (!bundleIDs) continue;
    // The process ids stay empty, since the saved entry has no field for them.
    out.push_back({*id->second.getString(), std::set<std::string>(bundleIDs->begin(), bundleIDs->end()), {}});
  }
  return out;
}

void WorkspaceSessionStore::saveRecentRestores(const std::vector<WorkspaceRestoreMembers>& restores) const {
  if (!defaults) return;
  if (restores.empty()) {
    defaults->remove(recentRestoresKey);
    return;
  }
  platform::DefaultsValue::Array array;
  for (const auto& r : restores) {
    platform::DefaultsValue::Dictionary entry;
    entry.emplace("workspaceID", r.workspaceID);
    entry.emplace("bundleIDs", std::vector<std::string>(r.bundleIDs.begin(), r.bundleIDs.end()));  // a set is sorted
    array.emplace_back(std::move(entry));
  }
  defaults->set(recentRestoresKey, std::move(array));
}

WorkspaceSession::WorkspaceSession(std::optional<WorkspaceSessionStore> store) : store_(std::move(store)) {}

WorkspaceSession& WorkspaceSession::shared() {
  WorkspaceSharedServices::registerReset();
  auto& slot = sharedSlot();
  if (!slot) {
    std::optional<WorkspaceSessionStore> store;
    if (platform::Platform::installed() && platform::Platform::current().defaults) {
      // The store shares ownership of the defaults object.
      store = WorkspaceSessionStore{platform::Platform::current().defaults->standard().shared_from_this()};
    }
    slot = std::make_unique<WorkspaceSession>(std::move(store));
  }
  return *slot;
}

void WorkspaceSession::resetShared() { sharedSlot().reset(); }

void WorkspaceSession::restorePersistedState(const std::set<std::string>& knownWorkspaceIDs) {
  if (!store_ || !store_->defaults) return;
  auto stored = store_->defaults->stringForKey(WorkspaceSessionStore::currentWorkspaceIDKey);
  if (stored && knownWorkspaceIDs.count(*stored)) {
    setCurrentWorkspaceID(*stored);
  } else {
    setCurrentWorkspaceID(std::nullopt);
    // In a new session the value is already empty, so the setter above sees no change and leaves
    // the key alone; the unknown id has to be removed here.
    if (stored) store_->defaults->remove(WorkspaceSessionStore::currentWorkspaceIDKey);
  }
  const auto loaded = store_->loadRecentRestores();
  std::vector<WorkspaceRestoreMembers> kept;
  std::copy_if(loaded.begin(), loaded.end(), std::back_inserter(kept),
               [&](const WorkspaceRestoreMembers& r) { return knownWorkspaceIDs.count(r.workspaceID) > 0; });
  recentRestores_.set(kept);
  // Written back only if filtering dropped something, so an unchanged list costs no write.
  if (kept != loaded) store_->saveRecentRestores(kept);
  // Must follow the setter above, which clears the dormant flag.
  refreshInUseDormancy();
}

void WorkspaceSession::setCurrentWorkspaceID(std::optional<std::string> workspaceID) {
  // Only a real id clears the remembered workspace; setting none keeps it, which forgetWorkspaces
  // and a later return depend on.
  if (workspaceID) inUseBeforeLeaving_.reset();
  const bool changed = currentWorkspaceID_.set(workspaceID);
  // Dormancy ends even if the same id is set again; only the write to the defaults below depends
  // on a change.
  isInUseDormant_.set(false);
  if (!changed || !store_ || !store_->defaults) return;
  if (workspaceID) {
    store_->defaults->set(WorkspaceSessionStore::currentWorkspaceIDKey, *workspaceID);
  } else {
    store_->defaults->remove(WorkspaceSessionStore::currentWorkspaceIDKey);
  }
}

void WorkspaceSession::setRecentRestores(std::vector<WorkspaceRestoreMembers> restores, bool notifyAlways) {
  // Compared before the list is moved from; afterwards the argument can no longer be relied on,
  // which is why the save reads the observable.
  const bool changed = restores != recentRestores_.peek();
  if (notifyAlways) {
    recentRestores_.edit([&](auto& list) { list = std::move(restores); });
  } else {
    recentRestores_.set(std::move(restores));
  }
  if (changed && store_) store_->saveRecentRestores(recentRestores_.peek());
}

// Publishes each step separately: removal, insertion, then trimming if needed. With [B, A] held,
// recording C publishes [B, A], [C, B, A] and [C, B], so observers can briefly see three entries.
// Recording A instead gives [B] and then [A, B], without a duplicate. Steps that change the list
// are also saved.
void WorkspaceSession::recordRestore(const std::string& workspaceID, std::set<std::string> bundleIDs, std::set<pid_t> pids) {
  auto list = recentRestores_.peek();
  list.erase(std::remove_if(list.begin(), list.end(), [&](const WorkspaceRestoreMembers& r) { return r.workspaceID == workspaceID; }),
             list.end());
  setRecentRestores(list, true);
  list.insert(list.begin(), WorkspaceRestoreMembers{workspaceID, std::move(bundleIDs), std::move(pids)});
  setRecentRestores(list, true);
  if (list.size() > recentRestoreLimit) {
    list.resize(recentRestoreLimit);
    setRecentRestores(list, true);
  }
}

std::optional<WorkspaceRestoreMembers> WorkspaceSession::previousWorkspaceMembers(const std::string& before) const {
  // The list is newest first, so the first entry with another id is the most recent one.
  for (const auto& r : recentRestores_.peek()) {
    if (r.workspaceID != before) return r;
  }
  return std::nullopt;
}

void WorkspaceSession::refreshInUseDormancy() {
  bool dormant = false;
  // Without a workspace in use, or before the display check is installed, the answer is not
  // dormant.
  if (const auto& id = currentWorkspaceID_.peek(); id && displaysMatchInUse) dormant = !displaysMatchInUse(*id);
  isInUseDormant_.set(dormant);
}

void WorkspaceSession::forgetWorkspaces(const std::set<std::string>& workspaceIDs) {
  if (workspaceIDs.empty()) return;
  // The id is copied, because the setter below empties the observable and the id is still needed
  // afterwards.
  if (const auto id = currentWorkspaceID_.peek(); id && workspaceIDs.count(*id)) {
    setCurrentWorkspaceID(std::nullopt);
    inUseBeforeLeaving_ = id;
  }
  for (const auto& id : workspaceIDs) {
    // Ids without a report are skipped so that they do not trigger an edit of the map.
    if (lastReports_.peek().count(id)) lastReports_.edit([&](auto& map) { map.erase(id); });
  }
  if (const auto& held = lastUndoable_.peek()) {
    // An undoable operation of another kind, or one for a workspace that stays, is kept.
    if (const auto* change = held->positionsChange(); change && workspaceIDs.count(change->workspaceID)) {
      setLastUndoable(std::nullopt);
    }
  }
}

void WorkspaceSession::workspacesReturned(const std::set<std::string>& workspaceIDs) {
  if (!inUseBeforeLeaving_ || !workspaceIDs.count(*inUseBeforeLeaving_)) return;
  const std::string id = *inUseBeforeLeaving_;
  // The memory is used up even when another workspace is now in use, so a later return of this id
  // does not reinstate it.
  inUseBeforeLeaving_.reset();
  if (currentWorkspaceID_.peek()) return;
  setCurrentWorkspaceID(id);
  // Its displays may have gone while it was away.
  refreshInUseDormancy();
}

void WorkspaceSession::setLastReports(std::map<std::string, WorkspaceApplyReport> reports) { lastReports_.set(std::move(reports)); }

void WorkspaceSession::setLastReport(const std::string& workspaceID, WorkspaceApplyReport report) {
  lastReports_.edit([&](auto& map) { map.insert_or_assign(workspaceID, std::move(report)); });
}

void WorkspaceSession::setLastUndoable(std::optional<WorkspaceUndoableOperation> operation) {
  lastUndoable_.set(std::move(operation));
}

void WorkspaceSession::setIsApplying(bool applying) { isApplying_.set(applying); }

}  // namespace quillmere
