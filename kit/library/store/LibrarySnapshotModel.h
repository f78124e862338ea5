// LibrarySnapshotModel: the library's snapshot kept up to date row by row, so that a write costs what it
// changed and not what the library holds. It keeps the workspace and slot rows it read by rowid; after a
// commit it re-reads the rows the commit touched (the queue's change journal lists them), makes again the
// workspaces they feed and shares every other workspace with the previous snapshot. A small table that a
// commit touched is read again whole into its part of the snapshot, as the full read reads it. The result
// is what SQLiteLibraryRepository::snapshot reads from the same database, which a check can confirm.
//
// Used by one reader at a time (the library's rebuild, inside its read of the database); no lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kit/library/store/LibraryRuntimeSnapshot.h"
#include "kit/vocabulary/UUID.h"

namespace quillmere {

class DatabaseConnection;
struct DatabaseChanges;
struct SnapshotDecodeCache;

class LibrarySnapshotModel {
 public:
  // Reads every table. Throws when a table cannot be read at all (the model is then as it was).
  void load(DatabaseConnection& db, SnapshotDecodeCache& cache);
  // Re-reads what `changes` names, after a load. Throws as load does; the model is then unusable and
  // must be loaded again.
  void apply(DatabaseConnection& db, const DatabaseChanges& changes, SnapshotDecodeCache& cache);

  // The snapshot as of the last load or apply (none before the first load).
  const std::shared_ptr<const LibraryRuntimeSnapshot>& snapshot() const { return snapshot_; }

  // The rowids of the slot rows that named the workspace row `workspace` when they were read, with every
  // slot row that could not be read at all (it may name any workspace): with the rows changed since,
  // they hold every slot row of that workspace. After a load.
  std::set<std::int64_t> slotRowsPossiblyOf(const UUID& workspace) const;
  // The rowids of the workspace rows whose action id read as one the database may compare equal to
  // `actionID` (the same but for letter case or trailing spaces), with every workspace row that could
  // not be read at all: with the rows changed since, they hold every workspace row of that action id.
  // After a load.
  std::set<std::int64_t> workspaceRowsPossiblyOf(std::string_view actionID) const;

 private:
  struct Slot {
    std::int64_t row{0};
    UUID slotID;
    std::int64_t position{0};
    std::optional<UUID> workspace;
    std::optional<WorkspaceSlot> value;  // none: a JSON column did not decode, as `error` says
    std::string error;

    bool decoded() const { return value.has_value(); }
    const WorkspaceSlot& slot() const { return *value; }
  };
  struct Workspace {
    UUID id;
    std::string actionKey;  // the action id as workspaceRowsOfAction_ files it
    std::shared_ptr<const LibraryRuntimeSnapshot::Workspace> value;
  };

  void loadWorkspaces(DatabaseConnection& db, SnapshotDecodeCache& cache, LibraryRuntimeSnapshot& s);
  void applyWorkspaces(DatabaseConnection& db, const DatabaseChanges& changes, SnapshotDecodeCache& cache,
                       LibraryRuntimeSnapshot& s);
  void forgetSlot(std::int64_t row, std::set<UUID>& touched);
  void keepSlot(Slot slot, std::set<UUID>& touched);
  void forgetWorkspace(std::int64_t row);
  void keepWorkspace(std::int64_t row, const UUID& id, const std::string& actionID,
                     std::shared_ptr<const LibraryRuntimeSnapshot::Workspace> value);
  // The workspace's slots in order.
  std::vector<const Slot*> slotsOf(const UUID& workspace) const;
  void publishWorkspaces(LibraryRuntimeSnapshot& s) const;
  // Keeps `list_` in step with `workspaces_`: the row's workspace put in its place, or taken out.
  void placeInList(std::int64_t row, std::shared_ptr<const LibraryRuntimeSnapshot::Workspace> value);
  void removeFromList(std::int64_t row);

  std::map<std::int64_t, Workspace> workspaces_;  // by rowid: the snapshot's order
  // The workspaces in that order as the snapshot holds them, and their rowids: a commit changes the
  // list where its rows are and shares the rest of it with the last snapshot.
  LibraryRuntimeSnapshot::Workspaces list_;
  std::vector<std::int64_t> listRows_;
  std::unordered_map<std::int64_t, Slot> slots_;
  std::unordered_map<UUID, std::set<std::int64_t>> slotRowsOf_;       // by workspace row id
  std::set<std::int64_t> unreadSlotRows_;                              // left out: no id, or not a UUID
  std::unordered_map<UUID, std::set<std::int64_t>> workspaceRowsOf_;  // by id: the rows of that id
  std::unordered_map<std::string, std::set<std::int64_t>> workspaceRowsOfAction_;  // by folded action id
  std::set<std::int64_t> unreadWorkspaceRows_;                                    // left out: do not decode
  std::shared_ptr<const LibraryRuntimeSnapshot> snapshot_;
};

}  // namespace quillmere
