// WorkspaceSession: the one process-wide record of what the workspace machinery is doing and has done in
// this session: the workspace in use (and whether it is dormant because its displays are gone), the latest
// report of each workspace, the one undoable operation, who belonged to the most recent restores, whether
// an apply runs, and how to ask before other applications are quit. The workspace in use and the recent
// restores outlive the process in the user defaults (process ids never do). Main thread; every tracked
// field is observable and notifies only on a change.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/services/TriggerVocabulary.h"
#include "kit/vocabulary/WorkspaceApplyReport.h"
#include "kit/workspaces/WorkspaceDisplaySignature.h"
#include "kit/vocabulary/WorkspaceUndoModel.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/runloop/Observable.h"
#include "platform/runloop/Task.h"

namespace quillmere {

// Who belonged to one restore.
struct WorkspaceRestoreMembers {
  std::string workspaceID;
  std::set<std::string> bundleIDs;
  std::set<pid_t> pids;
  friend bool operator==(const WorkspaceRestoreMembers&, const WorkspaceRestoreMembers&) = default;
};

// What the user is asked before the applications outside a workspace are quit.
struct WorkspaceQuitConfirmationRequest {
  std::string workspaceID;
  std::string workspaceName;
  std::vector<std::string> appNames;
  TriggerSource source{TriggerSource::unknown};
  friend bool operator==(const WorkspaceQuitConfirmationRequest&, const WorkspaceQuitConfirmationRequest&) = default;
};

// Where the session's lasting values live.
struct WorkspaceSessionStore {
  static constexpr const char* currentWorkspaceIDKey = "workspaces.session.currentWorkspaceID";
  static constexpr const char* recentRestoresKey = "workspaces.session.recentRestores";

  std::shared_ptr<platform::UserDefaults> defaults;

  // The stored list, newest first, without process ids; a damaged list reads as empty, a damaged entry is
  // skipped.
  std::vector<WorkspaceRestoreMembers> loadRecentRestores() const;
  // Writes the list (bundle ids sorted); an empty list removes the key.
  void saveRecentRestores(const std::vector<WorkspaceRestoreMembers>& restores) const;
};

class WorkspaceSession {
 public:
  using QuitConfirmationHandler = std::function<platform::Task<bool>(WorkspaceQuitConfirmationRequest)>;
  static constexpr std::size_t recentRestoreLimit = 2;

  explicit WorkspaceSession(std::optional<WorkspaceSessionStore> store = std::nullopt);
  WorkspaceSession(const WorkspaceSession&) = delete;
  WorkspaceSession& operator=(const WorkspaceSession&) = delete;

  // Created on first use over the installed platform's standard user defaults (in memory without one).
  static WorkspaceSession& shared();
  // A fresh shared session for the next run in this process (the simulator and scenario tests).
  static void resetShared();

  const platform::Observable<std::optional<std::string>>& currentWorkspaceID() const { return currentWorkspaceID_; }
  const platform::Observable<bool>& isInUseDormant() const { return isInUseDormant_; }
  const platform::Observable<std::map<std::string, WorkspaceApplyReport>>& lastReports() const { return lastReports_; }
  const platform::Observable<std::optional<WorkspaceUndoableOperation>>& lastUndoable() const { return lastUndoable_; }
  const platform::Observable<std::vector<WorkspaceRestoreMembers>>& recentRestores() const { return recentRestores_; }
  const platform::Observable<bool>& isApplying() const { return isApplying_; }
  const std::optional<WorkspaceSessionStore>& store() const { return store_; }

  // Installed by the trigger system: whether a workspace's saved displays are the connected ones.
  std::function<bool(const std::string& workspaceID)> displaysMatchInUse;
  std::optional<WorkspaceDisplaySignature> lastDisplaySignature;
  // Installed by the application's scene: asks the user whether other applications may be quit.
  QuitConfirmationHandler quitConfirmationHandler;

  // Reads back the workspace in use and the recent restores, dropping workspaces no longer known.
  void restorePersistedState(const std::set<std::string>& knownWorkspaceIDs);
  // Sets the workspace in use (ends dormancy) and persists a change.
  void setCurrentWorkspaceID(std::optional<std::string> workspaceID);
  // The restore's members become the newest entry; at most two are kept.
  void recordRestore(const std::string& workspaceID, std::set<std::string> bundleIDs, std::set<pid_t> pids);
  // The newest restore of another workspace.
  std::optional<WorkspaceRestoreMembers> previousWorkspaceMembers(const std::string& before) const;
  void refreshInUseDormancy();
  // Workspaces that left the library: the one in use, their reports and a held content change go.
  void forgetWorkspaces(const std::set<std::string>& workspaceIDs);
  // Workspaces that came into the library, new or back under their ids (an undone delete): the one that
  // was in use when it left is in use again, unless another has been in use since.
  void workspacesReturned(const std::set<std::string>& workspaceIDs);

  void setLastReports(std::map<std::string, WorkspaceApplyReport> reports);
  // One workspace's entry, always one change notification.
  void setLastReport(const std::string& workspaceID, WorkspaceApplyReport report);
  void setLastUndoable(std::optional<WorkspaceUndoableOperation> operation);
  void setIsApplying(bool applying);

 private:
  void setRecentRestores(std::vector<WorkspaceRestoreMembers> restores, bool notifyAlways);

  platform::Observable<std::optional<std::string>> currentWorkspaceID_;
  platform::Observable<bool> isInUseDormant_{false};
  platform::Observable<std::map<std::string, WorkspaceApplyReport>> lastReports_;
  platform::Observable<std::optional<WorkspaceUndoableOperation>> lastUndoable_;
  platform::Observable<std::vector<WorkspaceRestoreMembers>> recentRestores_;
  platform::Observable<bool> isApplying_{false};
  std::optional<WorkspaceSessionStore> store_;
  // The workspace in use that left the library; cleared when any workspace becomes the one in use.
  std::optional<std::string> inUseBeforeLeaving_;
};

}  // namespace quillmere
