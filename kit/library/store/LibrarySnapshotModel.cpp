/*
 * Keeps the library snapshot in step with the database. load reads everything; apply copies the
 * last snapshot and reads again only the parts whose tables a commit touched. Workspaces are
 * followed row by row: slots and workspaces are held by rowid, with indexes from workspace id and
 * from folded action id to rowids, and a changed row is forgotten and then kept again if it can
 * still be read. Slots are brought up to date before the workspaces that are made from them. The
 * finished workspaces lie in list_, in rowid order, and publishWorkspaces hands them to the new
 * snapshot before it replaces snapshot_.
 */
#include "kit/library/store/LibrarySnapshotModel.h"

#include <algorithm>
#include <utility>

#include "kit/library/sqlite/DatabaseQueue.h"
#include "kit/library/store/SQLiteLibraryRepository.h"
#include "kit/library/store/SnapshotDecodeCache.h"
#include "kit/library/store/SnapshotReading.h"
#include "kit/library/store/TolerantFetch.h"

namespace quillmere {

using namespace snapshot_reading;

namespace {

template <std::size_t N>
bool touchesAny(const DatabaseChanges& changes, const std::string_view (&tables)[N]) {
  return std::any_of(std::begin(tables), std::end(tables), [&](std::string_view t) { return changes.touches(t); });
}

struct WorkspaceRow {
  std::int64_t row;
  WorkspaceRecord record;
};

// The rows that cannot be read at all are left out (and logged) and their rowids added to `unread`.
std::vector<WorkspaceRow> readWorkspaceRows(DatabaseConnection& db, const std::set<std::int64_t>* rows,
                                            std::set<std::int64_t>& unread) {
  return fetchRowsSkippingUndecodable<WorkspaceRow>(
      WorkspaceRecord::tableName, db, workspaceSelectSQL(rows != nullptr),
      rows ? StatementArguments{repository_detail::rowListJSON(*rows)} : StatementArguments{}, [&](const Statement& row) {
        try {
          return WorkspaceRow{row.int64(kWorkspaceRowidColumn), decodeRecord<WorkspaceRecord>(row)};
        } catch (...) {
          // Noted here because the fetch only leaves the row out; the rethrow is what makes it do
          // so.
          unread.insert(row.int64(kWorkspaceRowidColumn));
          throw;
        }
      });
}

// An action id folded so that every text a column's collation may find equal to it (binary, or one
// that ignores letter case or trailing spaces) files under one key.
std::string foldedActionID(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  std::string folded(text);
  // Only ASCII letters are folded, as SQLite's NOCASE does: "Ab " becomes "ab", and accented
  // letters keep their bytes.
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
}

// The rows that cannot be read at all are left out (and logged) and their rowids added to `unread`.
std::vector<SlotRow> readSlotRows(DatabaseConnection& db, const std::set<std::int64_t>* rows, SnapshotDecodeCache& cache,
                                  std::set<std::int64_t>& unread) {
  return fetchRowsSkippingUndecodable<SlotRow>(WorkspaceSlotRecord::tableName, db, SlotRow::selectSQL(rows != nullptr),
                                               rows ? StatementArguments{repository_detail::rowListJSON(*rows)} : StatementArguments{},
                                               [&](const Statement& row) {
                                                 try {
                                                   return SlotRow::read(row, cache);
                                                 } catch (...) {
                                                   unread.insert(row.int64(SlotRow::rowid));
                                                   throw;
                                                 }
                                               });
}

// The decoded texts of the rows read one by one are kept across commits, so that a row written again
// with the texts it had is not decoded again; past twice what the library holds, the ones not met
// since the last clearing go.
template <typename T>
void boundTexts(DecodedTexts<T>& texts, std::size_t libraryCount) {
  if (texts.size() > 2 * libraryCount + 64) texts.endRound();
}

}  // namespace

void LibrarySnapshotModel::load(DatabaseConnection& db, SnapshotDecodeCache& cache) {
  auto s = std::make_shared<LibraryRuntimeSnapshot>();
  readTriggerSettings(db, *s, Reporting::logged);
  readBehavior(db, *s, Reporting::logged);
  readGestures(db, *s, Reporting::logged);
  readShortcutBindings(db, *s, Reporting::logged);
  readPalette(db, *s, Reporting::logged);
  readCustomLayouts(db, *s, cache, Reporting::logged);
  readCycles(db, *s, Reporting::logged);
  loadWorkspaces(db, cache, *s);
  // The whole library has been read by now, so a text not met in this round is no longer in use.
  // Called before loadWorkspaces, this would drop the texts of the workspaces and slots.
  cache.endRound();
  // Replaced last, so a read that throws leaves the previous snapshot in place.
  snapshot_ = std::move(s);
}

void LibrarySnapshotModel::apply(DatabaseConnection& db, const DatabaseChanges& changes, SnapshotDecodeCache& cache) {
  // Without a snapshot there is nothing to patch, so even an empty change set leads to a full
  // load.
  if (!snapshot_) {
    load(db, cache);
    return;
  }
  if (changes.empty()) return;
  // A copy of the last snapshot (its collections shared), with the parts the changes feed read again.
  auto s = std::make_shared<LibraryRuntimeSnapshot>(*snapshot_);
  if (touchesAny(changes, kTriggerSettingsTables)) readTriggerSettings(db, *s, Reporting::logged);
  if (touchesAny(changes, kBehaviorTables)) readBehavior(db, *s, Reporting::logged);
  if (touchesAny(changes, kGestureTables)) readGestures(db, *s, Reporting::logged);
  if (touchesAny(changes, kShortcutTables)) readShortcutBindings(db, *s, Reporting::logged);
  if (touchesAny(changes, kPaletteTables)) readPalette(db, *s, Reporting::logged);
  if (touchesAny(changes, kLayoutTables)) {
    readCustomLayouts(db, *s, cache, Reporting::logged);
    cache.gridRects.endRound();  // every layout's text was met
  }
  if (touchesAny(changes, kCycleTables)) readCycles(db, *s, Reporting::logged);
  if (changes.touches(kWorkspaceTable) || changes.touches(kSlotTable)) applyWorkspaces(db, changes, cache, *s);
  snapshot_ = std::move(s);
}

void LibrarySnapshotModel::loadWorkspaces(DatabaseConnection& db, SnapshotDecodeCache& cache, LibraryRuntimeSnapshot& s) {
  // These refer to one another by rowid and must be emptied together: slotsOf, for one, looks up
  // every indexed row with at, which throws for a row missing from slots_.
  workspaces_.clear();
  list_.clear();
  listRows_.clear();
  slots_.clear();
  slotRowsOf_.clear();
  workspaceRowsOf_.clear();
  workspaceRowsOfAction_.clear();
  unreadSlotRows_.clear();
  unreadWorkspaceRows_.clear();
  // The workspaces first, then the slots, as the full read reads them (its log lines come in that order).
  auto workspaceRows = readWorkspaceRows(db, nullptr, unreadWorkspaceRows_);
  // Filled because keepSlot asks for it; every workspace is made below anyway.
  std::set<UUID> touched;
  for (auto& r : readSlotRows(db, nullptr, cache, unreadSlotRows_)) keepSlot(Slot{r.row, r.slotID, r.position, r.workspace,
                                                                 r.decoded() ? std::optional(r.slot()) : std::nullopt, r.error},
                                                            touched);
  WorkspaceDrops drops;
  for (auto& r : workspaceRows) {
    const UUID id = r.record.id();
    const std::string actionID = r.record.actionID;
    auto w = std::make_shared<LibraryRuntimeSnapshot::Workspace>(workspaceFromRow(std::move(r.record), cache, drops));
    addSlots(*w, id, slotsOf(id), drops);
    keepWorkspace(r.row, id, actionID, std::move(w));
  }
  drops.report(Reporting::logged);
  publishWorkspaces(s);
}

void LibrarySnapshotModel::applyWorkspaces(DatabaseConnection& db, const DatabaseChanges& changes, SnapshotDecodeCache& cache,
                                           LibraryRuntimeSnapshot& s) {
  if (changes.wholeTables.count(kWorkspaceTable) || changes.wholeTables.count(kSlotTable)) {
    loadWorkspaces(db, cache, s);
    return;
  }
  std::set<UUID> touched;  // the workspace ids whose slots changed
  if (const auto* rows = changes.rowsOf(kSlotTable)) {
    // Forgetting adds the old workspace to touched and keeping adds the new one, so a slot moved
    // from A to B has both remade. A deleted row is not read back and stays forgotten.
    for (auto row : *rows) forgetSlot(row, touched);
    for (auto& r : readSlotRows(db, rows, cache, unreadSlotRows_))
      keepSlot(Slot{r.row, r.slotID, r.position, r.workspace, r.decoded() ? std::optional(r.slot()) : std::nullopt, r.error},
               touched);
  }
  WorkspaceDrops drops;
  std::set<std::int64_t> made;  // rows made whole from their row, slots included
  if (const auto* rows = changes.rowsOf(kWorkspaceTable)) {
    for (auto row : *rows) forgetWorkspace(row);
    for (auto& r : readWorkspaceRows(db, rows, unreadWorkspaceRows_)) {
      const UUID id = r.record.id();
      const std::string actionID = r.record.actionID;
      auto w = std::make_shared<LibraryRuntimeSnapshot::Workspace>(workspaceFromRow(std::move(r.record), cache, drops));
      // The slots are current by now, so slotsOf gives this workspace its new ones.
      addSlots(*w, id, slotsOf(id), drops);
      keepWorkspace(r.row, id, actionID, std::move(w));
      made.insert(r.row);
    }
  }
  for (const auto& id : touched) {
    auto rows = workspaceRowsOf_.find(id);
    // Slots may name a workspace that has no readable row; there is nothing to remake.
    if (rows == workspaceRowsOf_.end()) continue;
    for (auto row : rows->second) {
      if (made.count(row)) continue;
      auto& entry = workspaces_.at(row);
      // Published snapshots may still share the old value, so the new slots go into a copy.
      auto w = std::make_shared<LibraryRuntimeSnapshot::Workspace>(*entry.value);
      addSlots(*w, id, slotsOf(id), drops);
      entry.value = std::move(w);
      placeInList(row, entry.value);
    }
  }
  drops.report(Reporting::logged);
  boundTexts(cache.apps, slots_.size());
  boundTexts(cache.placements, slots_.size());
  boundTexts(cache.windowSelectors, slots_.size());
  boundTexts(cache.topologies, workspaces_.size());
  boundTexts(cache.behaviors, workspaces_.size());
  publishWorkspaces(s);
}

// Must run while the old slot is still held, since its workspace tells which index entry to drop.
// A row that was never kept only leaves the unread set.
void LibrarySnapshotModel::forgetSlot(std::int64_t row, std::set<UUID>& touched) {
  unreadSlotRows_.erase(row);
  auto it = slots_.find(row);
  if (it == slots_.end()) return;
  if (const auto& workspace = it->second.workspace) {
    touched.insert(*workspace);
    if (auto rows = slotRowsOf_.find(*workspace); rows != slotRowsOf_.end()) {
      rows->second.erase(row);
      if (rows->second.empty()) slotRowsOf_.erase(rows);
    }
  }
  // Erased last, because workspace above is a reference into this entry.
  slots_.erase(it);
}

// A row kept before must be forgotten first, or the index would still list it under its old
// workspace too. A slot without a workspace is held but not indexed.
void LibrarySnapshotModel::keepSlot(Slot slot, std::set<UUID>& touched) {
  const std::int64_t row = slot.row;
  if (slot.workspace) {
    touched.insert(*slot.workspace);
    slotRowsOf_[*slot.workspace].insert(row);
  }
  slots_.insert_or_assign(row, std::move(slot));
}

// Several rows may carry one id or action key, so only this row leaves each set, and an emptied
// set goes with its key.
void LibrarySnapshotModel::forgetWorkspace(std::int64_t row) {
  unreadWorkspaceRows_.erase(row);
  auto it = workspaces_.find(row);
  if (it == workspaces_.end()) return;
  if (auto rows = workspaceRowsOf_.find(it->second.id); rows != workspaceRowsOf_.end()) {
    rows->second.erase(row);
    if (rows->second.empty()) workspaceRowsOf_.erase(rows);
  }
  if (auto rows = workspaceRowsOfAction_.find(it->second.actionKey); rows != workspaceRowsOfAction_.end()) {
    rows->second.erase(row);
    if (rows->second.empty()) workspaceRowsOfAction_.erase(rows);
  }
  workspaces_.erase(it);
  removeFromList(row);
}

void LibrarySnapshotModel::keepWorkspace(std::int64_t row, const UUID& id, const std::string& actionID,
                                         std::shared_ptr<const LibraryRuntimeSnapshot::Workspace> value) {
  std::string key = foldedActionID(actionID);
  workspaceRowsOf_[id].insert(row);
  workspaceRowsOfAction_[key].insert(row);
  // value is copied into the list here and moved into the entry afterwards; the reverse order
  // would put a null pointer in the list.
  placeInList(row, value);
  workspaces_[row] = Workspace{id, std::move(key), std::move(value)};
}

// listRows_ and list_ run side by side: element i of list_ is the workspace of rowid listRows_[i],
// ascending. With rows 2, 5, 9, row 5 replaces element 1 and row 7 is inserted at index 2.
void LibrarySnapshotModel::placeInList(std::int64_t row, std::shared_ptr<const LibraryRuntimeSnapshot::Workspace> value) {
  const auto at = std::lower_bound(listRows_.begin(), listRows_.end(), row);
  // Taken as an index, because the insert into listRows_ invalidates the iterator.
  const auto i = static_cast<std::size_t>(at - listRows_.begin());
  if (at != listRows_.end() && *at == row) {
    list_.assign(i, std::move(value));
    return;
  }
  listRows_.insert(at, row);
  list_.insert(i, std::move(value));
}

void LibrarySnapshotModel::removeFromList(std::int64_t row) {
  const auto at = std::lower_bound(listRows_.begin(), listRows_.end(), row);
  if (at == listRows_.end() || *at != row) return;
  // list_ goes first, while the iterator still points into listRows_.
  list_.erase(static_cast<std::size_t>(at - listRows_.begin()));
  listRows_.erase(at);
}

// Gives candidates, not matches: a row that could not be read may belong to any action, and
// folding can bring in ids that differ in letter case.
std::set<std::int64_t> LibrarySnapshotModel::workspaceRowsPossiblyOf(std::string_view actionID) const {
  std::set<std::int64_t> rows = unreadWorkspaceRows_;
  if (auto it = workspaceRowsOfAction_.find(foldedActionID(actionID)); it != workspaceRowsOfAction_.end())
    rows.insert(it->second.begin(), it->second.end());
  return rows;
}

// An unread row may belong to any workspace, so all of them are included.
std::set<std::int64_t> LibrarySnapshotModel::slotRowsPossiblyOf(const UUID& workspace) const {
  std::set<std::int64_t> rows = unreadSlotRows_;
  if (auto it = slotRowsOf_.find(workspace); it != slotRowsOf_.end()) rows.insert(it->second.begin(), it->second.end());
  return rows;
}

// The pointers lead into slots_ and hold only until their row is forgotten or kept anew, so they
// are for use at once. A workspace without slots gives an empty list.
std::vector<const LibrarySnapshotModel::Slot*> LibrarySnapshotModel::slotsOf(const UUID& workspace) const {
  std::vector<const Slot*> slots;
  auto rows = slotRowsOf_.find(workspace);
  if (rows == slotRowsOf_.end()) return slots;
  slots.reserve(rows->second.size());
  for (auto row : rows->second) slots.push_back(&slots_.at(row));
  std::sort(slots.begin(), slots.end(), [](const Slot* a, const Slot* b) { return slotPrecedes(*a, *b); });
  return slots;
}

// Shares the elements with the snapshot rather than copying them.
void LibrarySnapshotModel::publishWorkspaces(LibraryRuntimeSnapshot& s) const { s.workspaces = list_; }

}  // namespace quillmere
