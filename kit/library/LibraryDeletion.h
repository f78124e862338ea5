// Capture and undo of deleting writes. A capturing write reads the ten content tables before its first
// change and after its last, inside its one transaction, and compares them row by row by id: what
// disappeared, what appeared and what changed, each with its whole record (LibraryDeletion). So it
// sees every change of the write, cascading deletes included, without knowing which operation ran.
// Undo (LibraryDeletion::restore) first proves that every touched row is still as the delete left it,
// reverses the difference row by row, then proves that the restored rows fit the library; a failed
// proof throws LibraryRestoreError, and the caller's transaction rolls every write back.
//
// The settings singletons, the metadata table and the sync engine's metadata are never read or touched.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kit/library/LibraryBindingRecords.h"
#include "kit/library/LibraryLayoutRecords.h"
#include "kit/library/LibraryWorkspaceRecords.h"

namespace quillmere {

class DatabaseConnection;

// The decodable rows of the ten content tables, in content-table order.
struct LibraryContentRows {
  std::vector<LayoutRecord> layouts;
  std::vector<WorkspaceRecord> workspaces;
  std::vector<WorkspaceSlotRecord> workspaceSlots;
  std::vector<ShortcutBindingRecord> shortcutBindings;
  std::vector<PaletteRecord> palettes;
  std::vector<PaletteItemRecord> paletteItems;
  std::vector<GestureBindingRecord> gestureBindings;
  std::vector<GestureLevelRecord> gestureLevels;
  std::vector<CycleRecord> cycles;
  std::vector<CycleStepRecord> cycleSteps;

  // Reads every table whole, skipping (and logging) rows that do not decode; throws the first database
  // error.
  static LibraryContentRows fetch(DatabaseConnection& db);
};

class LibraryRestoreError : public std::runtime_error {
 public:
  enum class Kind {
    rowChanged,     // a row the deletion touched is no longer as the deletion left it (table, id)
    missingAction,  // a restored row refers to a user-made action that does not exist (actionID)
    shortcutInUse,  // a restored shortcut's keys are held by another binding (that binding's actionID)
    paletteFull,    // restoring palette items left more than 12 of them
  };

  static LibraryRestoreError rowChanged(std::string table, const UUID& id);
  static LibraryRestoreError missingAction(std::string actionID);
  static LibraryRestoreError shortcutInUse(std::string actionID);
  static LibraryRestoreError paletteFull();

  Kind kind() const { return kind_; }
  const std::string& table() const { return table_; }
  const UUID& id() const { return id_; }
  const std::string& actionID() const { return actionID_; }

  friend bool operator==(const LibraryRestoreError& a, const LibraryRestoreError& b) {
    return a.kind_ == b.kind_ && a.table_ == b.table_ && a.id_ == b.id_ && a.actionID_ == b.actionID_;
  }

 private:
  LibraryRestoreError(Kind kind, std::string table, UUID id, std::string actionID);
  Kind kind_;
  std::string table_;
  UUID id_;
  std::string actionID_;
};

// The changes of one table between two readings, rows matched by id.
// Invariants: no id of `removed` is among the after rows, no id of `inserted` among the before rows;
// each update pairs two different images of one id; an unchanged row is in no list.
template <typename Row>
struct LibraryRowChanges {
  struct Update {
    Row before;
    Row after;
    friend bool operator==(const Update&, const Update&) = default;
  };

  std::vector<Row> removed;   // in the order of the before reading
  std::vector<Row> inserted;  // in the order of the after reading
  std::vector<Update> updated;

  LibraryRowChanges() = default;
  LibraryRowChanges(const std::vector<Row>& before, const std::vector<Row>& after) {
    std::unordered_map<UUID, const Row*> afterByID;
    afterByID.reserve(after.size());
    for (const auto& row : after) afterByID.emplace(row.id(), &row);  // the first of a repeated id counts
    std::unordered_set<UUID> beforeIDs;
    beforeIDs.reserve(before.size());
    for (const auto& row : before) {
      beforeIDs.insert(row.id());
      auto it = afterByID.find(row.id());
      if (it == afterByID.end()) {
        removed.push_back(row);
      } else if (!(*it->second == row)) {
        updated.push_back(Update{row, *it->second});
      }
    }
    for (const auto& row : after)
      if (!beforeIDs.count(row.id())) inserted.push_back(row);
  }

  // The rows as they were before the write, for every row it removed or changed: `removed`, then the
  // `before` of each update.
  std::vector<Row> priorRows() const {
    std::vector<Row> rows = removed;
    for (const auto& u : updated) rows.push_back(u.before);
    return rows;
  }
  bool isEmpty() const { return removed.empty() && inserted.empty() && updated.empty(); }

  // Throws rowChanged when a removed id exists again, an inserted row still present has changed, or an
  // updated row is gone or no longer equals its after image.
  void verifyRestorable(const std::vector<Row>& current, const std::string& table) const {
    std::unordered_map<UUID, const Row*> byID;
    byID.reserve(current.size());
    for (const auto& row : current) byID.emplace(row.id(), &row);
    for (const auto& row : removed)
      if (byID.count(row.id())) throw LibraryRestoreError::rowChanged(table, row.id());
    for (const auto& row : inserted) {
      auto it = byID.find(row.id());
      if (it != byID.end() && !(*it->second == row)) throw LibraryRestoreError::rowChanged(table, row.id());
    }
    for (const auto& u : updated) {
      auto it = byID.find(u.after.id());
      if (it == byID.end() || !(*it->second == u.after)) throw LibraryRestoreError::rowChanged(table, u.after.id());
    }
  }

  friend bool operator==(const LibraryRowChanges&, const LibraryRowChanges&) = default;
};

struct LibraryDeletion {
  LibraryRowChanges<LayoutRecord> layouts;
  LibraryRowChanges<WorkspaceRecord> workspaces;
  LibraryRowChanges<WorkspaceSlotRecord> workspaceSlots;
  LibraryRowChanges<ShortcutBindingRecord> shortcutBindings;
  LibraryRowChanges<PaletteRecord> palettes;
  LibraryRowChanges<PaletteItemRecord> paletteItems;
  LibraryRowChanges<GestureBindingRecord> gestureBindings;
  LibraryRowChanges<GestureLevelRecord> gestureLevels;
  LibraryRowChanges<CycleRecord> cycles;
  LibraryRowChanges<CycleStepRecord> cycleSteps;
  // The bindings left after the write that use the keys (keyCode and modifierFlags) of a binding it
  // removed or changed: they shared those keys already, so the restore accepts them.
  std::vector<ShortcutBindingRecord> shortcutsSharingKeys;

  LibraryDeletion() = default;
  LibraryDeletion(const LibraryContentRows& before, const LibraryContentRows& after);

  // True when no table has a removed, inserted or updated row.
  bool isEmpty() const;

  // Reverses `deletion` on `db`, which must be inside the caller's write transaction (the restore opens
  // none and relies on it to discard everything when it throws). Throws LibraryRestoreError or the
  // database's errors.
  static void restore(const LibraryDeletion& deletion, DatabaseConnection& db);
  // The final checks of a restore, on the restored state.
  void verifyRestored(DatabaseConnection& db) const;

  friend bool operator==(const LibraryDeletion&, const LibraryDeletion&) = default;
};

// A capturing write: the content before, `statements(db)`, the content after, and their difference.
// Runs inside the caller's write transaction.
template <typename F>
LibraryDeletion captureDeletion(DatabaseConnection& db, F&& statements) {
  LibraryContentRows before = LibraryContentRows::fetch(db);
  std::forward<F>(statements)(db);
  LibraryContentRows after = LibraryContentRows::fetch(db);
  return LibraryDeletion(before, after);
}

}  // namespace quillmere
