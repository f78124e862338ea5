/*
 * Turns two readings of the library into a reversible difference and plays that difference
 * backwards. The constructor compares the readings table by table and notes which surviving
 * shortcuts use the keys of a removed or changed one. restore reads the database afresh, checks
 * the difference against it, deletes the inserted rows, upserts the prior ones and ends in
 * verifyRestored, which reads the database again. These steps must keep their order: the first
 * check needs rows the restore has not yet touched, the last needs the finished result.
 */
#include "kit/library/LibraryDeletion.h"

#include "kit/library/LibraryActionIDs.h"
#include "kit/library/store/TolerantFetch.h"
#include "kit/library/WorkspaceSlotPlacementPayload.h"
#include "kit/library/sqlite/DatabaseConnection.h"

namespace quillmere {
namespace {

// Only rowChanged uses the table and id; missingAction and shortcutInUse use the action ID, and
// paletteFull uses none of them.
std::string describeRestoreError(LibraryRestoreError::Kind kind, const std::string& table, const UUID& id,
                                 const std::string& actionID) {
  switch (kind) {
    case LibraryRestoreError::Kind::rowChanged:
      return "rowChanged(table: " + table + ", id: " + id.uppercaseText() + ")";
    case LibraryRestoreError::Kind::missingAction:
      return "missingAction(" + actionID + ")";
    case LibraryRestoreError::Kind::shortcutInUse:
      return "shortcutInUse(" + actionID + ")";
    case LibraryRestoreError::Kind::paletteFull:
      return "paletteFull";
  }
  // Reached only by a value outside the four enumerators, since each case returns.
  return "restore failed";
}

// Compared with the item count of the whole paletteItemRecord table, not of one palette.
constexpr std::size_t kPaletteCapacity = 12;

// An inserted row may already be gone by now, because verifyRestorable accepts its absence, so an
// id passed here need not exist.
template <typename R>
void deleteInserted(DatabaseConnection& db, const LibraryRowChanges<R>& changes) {
  for (const auto& row : changes.inserted) deleteRecord<R>(db, row.id());
}

// Needs an upsert because priorRows mixes two cases: a removed row has no row under its id, while
// an updated one still has its after image there.
template <typename R>
void writeBack(DatabaseConnection& db, const LibraryRowChanges<R>& changes) {
  for (const auto& row : changes.priorRows()) upsertRecord(db, row);
}

}  // namespace

// The base class is initialised before the members, so the message is built from table and
// actionID while they still hold their text; the moves come later.
LibraryRestoreError::LibraryRestoreError(Kind kind, std::string table, UUID id, std::string actionID)
    : std::runtime_error(describeRestoreError(kind, table, id, actionID)),
      kind_(kind),
      table_(std::move(table)),
      id_(id),
      actionID_(std::move(actionID)) {}

// The factories leave the fields their kind does not use empty or default, so operator==, which
// compares all four fields, finds two errors of the same cause equal.
LibraryRestoreError LibraryRestoreError::rowChanged(std::string table, const UUID& id) {
  return LibraryRestoreError(Kind::rowChanged, std::move(table), id, {});
}
LibraryRestoreError LibraryRestoreError::missingAction(std::string actionID) {
  return LibraryRestoreError(Kind::missingAction, {}, UUID(), std::move(actionID));
}
LibraryRestoreError LibraryRestoreError::shortcutInUse(std::string actionID) {
  return LibraryRestoreError(Kind::shortcutInUse, {}, UUID(), std::move(actionID));
}
LibraryRestoreError LibraryRestoreError::paletteFull() { return LibraryRestoreError(Kind::paletteFull, {}, UUID(), {}); }

// A row that fails to decode in both readings is absent from both, so the difference holds no
// record of it and the restore has no image to write back.
LibraryContentRows LibraryContentRows::fetch(DatabaseConnection& db) {
  LibraryContentRows rows;
  rows.layouts = fetchRowsSkippingDecodeFailures<LayoutRecord>("layoutRecord", db);
  rows.workspaces = fetchRowsSkippingDecodeFailures<WorkspaceRecord>("workspaceRecord", db);
  rows.workspaceSlots = fetchRowsSkippingDecodeFailures<WorkspaceSlotRecord>("workspaceSlotRecord", db);
  rows.shortcutBindings = fetchRowsSkippingDecodeFailures<ShortcutBindingRecord>("shortcutBindingRecord", db);
  rows.palettes = fetchRowsSkippingDecodeFailures<PaletteRecord>("paletteRecord", db);
  rows.paletteItems = fetchRowsSkippingDecodeFailures<PaletteItemRecord>("paletteItemRecord", db);
  rows.gestureBindings = fetchRowsSkippingDecodeFailures<GestureBindingRecord>("gestureBindingRecord", db);
  rows.gestureLevels = fetchRowsSkippingDecodeFailures<GestureLevelRecord>("gestureLevelRecord", db);
  rows.cycles = fetchRowsSkippingDecodeFailures<CycleRecord>("cycleRecord", db);
  rows.cycleSteps = fetchRowsSkippingDecodeFailures<CycleStepRecord>("cycleStepRecord", db);
  return rows;
}

LibraryDeletion::LibraryDeletion(const LibraryContentRows& before, const LibraryContentRows& after)
    : layouts(before.layouts, after.layouts),
      workspaces(before.workspaces, after.workspaces),
      workspaceSlots(before.workspaceSlots, after.workspaceSlots),
      shortcutBindings(before.shortcutBindings, after.shortcutBindings),
      palettes(before.palettes, after.palettes),
      paletteItems(before.paletteItems, after.paletteItems),
      gestureBindings(before.gestureBindings, after.gestureBindings),
      gestureLevels(before.gestureLevels, after.gestureLevels),
      cycles(before.cycles, after.cycles),
      cycleSteps(before.cycleSteps, after.cycleSteps) {
  // The table differences are complete here, as member initialisers run before the body. Example:
  // A and B both use keyCode 4 with flags 0 and the write removes A; B is in the after reading and
  // matches A's prior row, so B is recorded.
  std::vector<ShortcutBindingRecord> prior = shortcutBindings.priorRows();
  for (const auto& binding : after.shortcutBindings) {
    for (const auto& p : prior) {
      if (p.keyCode == binding.keyCode && p.modifierFlags == binding.modifierFlags) {
        shortcutsSharingKeys.push_back(binding);
        // Stops at the first match, so a binding that matches several prior rows is listed once.
        break;
      }
    }
  }
}

// shortcutsSharingKeys needs no test: the constructor fills it only when shortcutBindings has
// prior rows, and then that table is not empty.
bool LibraryDeletion::isEmpty() const {
  return layouts.isEmpty() && workspaces.isEmpty() && workspaceSlots.isEmpty() && shortcutBindings.isEmpty() &&
         palettes.isEmpty() && paletteItems.isEmpty() && gestureBindings.isEmpty() && gestureLevels.isEmpty() &&
         cycles.isEmpty() && cycleSteps.isEmpty();
}

void LibraryDeletion::restore(const LibraryDeletion& deletion, DatabaseConnection& db) {
  const LibraryDeletion& d = deletion;
  // One reading serves the ten checks below; it must be taken before the first delete, or the
  // restore would compare the rows with its own changes.
  LibraryContentRows current = LibraryContentRows::fetch(db);

  // Nothing is written until every table has been checked.
  d.layouts.verifyRestorable(current.layouts, "layoutRecord");
  d.workspaces.verifyRestorable(current.workspaces, "workspaceRecord");
  d.workspaceSlots.verifyRestorable(current.workspaceSlots, "workspaceSlotRecord");
  d.shortcutBindings.verifyRestorable(current.shortcutBindings, "shortcutBindingRecord");
  d.palettes.verifyRestorable(current.palettes, "paletteRecord");
  d.paletteItems.verifyRestorable(current.paletteItems, "paletteItemRecord");
  d.gestureBindings.verifyRestorable(current.gestureBindings, "gestureBindingRecord");
  d.gestureLevels.verifyRestorable(current.gestureLevels, "gestureLevelRecord");
  d.cycles.verifyRestorable(current.cycles, "cycleRecord");
  d.cycleSteps.verifyRestorable(current.cycleSteps, "cycleStepRecord");

  // Rows that refer to others go first...
  deleteInserted(db, d.workspaceSlots);
  deleteInserted(db, d.paletteItems);
  deleteInserted(db, d.cycleSteps);
  deleteInserted(db, d.gestureBindings);
  deleteInserted(db, d.shortcutBindings);
  deleteInserted(db, d.layouts);
  deleteInserted(db, d.workspaces);
  deleteInserted(db, d.cycles);
  deleteInserted(db, d.gestureLevels);
  deleteInserted(db, d.palettes);

  // ...and come back last, after the palette and workspace rows their foreign keys name.
  writeBack(db, d.palettes);
  writeBack(db, d.workspaces);
  writeBack(db, d.layouts);
  writeBack(db, d.cycles);
  writeBack(db, d.gestureLevels);
  writeBack(db, d.workspaceSlots);
  writeBack(db, d.paletteItems);
  writeBack(db, d.cycleSteps);
  writeBack(db, d.gestureBindings);
  writeBack(db, d.shortcutBindings);

  // Runs after the writes because it judges the combined library, including rows added since the
  // deletion. A throw from here leaves the writes in place until the caller rolls back.
  d.verifyRestored(db);
}

// Checks only the rows this deletion brings back, against the whole library as it now stands. An
// unrelated row with a dangling reference does not stop the restore.
void LibraryDeletion::verifyRestored(DatabaseConnection& db) const {
  LibraryContentRows restored = LibraryContentRows::fetch(db);
  std::unordered_set<std::string> existing;
  // Taken from the restored state, so a layout, workspace or cycle returned by this same restore
  // satisfies a shortcut, palette item, gesture or step that refers to it.
  for (const auto& r : restored.layouts) existing.insert(r.actionID);
  for (const auto& r : restored.workspaces) existing.insert(r.actionID);
  for (const auto& r : restored.cycles) existing.insert(r.actionID);
  // An ID that isUserContentActionID rejects is never missing, since the three tables above are
  // not expected to hold it.
  auto missing = [&](const std::string& actionID) { return isUserContentActionID(actionID) && !existing.count(actionID); };

  for (const auto& binding : shortcutBindings.priorRows()) {
    if (missing(binding.actionID)) throw LibraryRestoreError::missingAction(binding.actionID);
    for (const auto& other : restored.shortcutBindings) {
      // Skips the restored binding itself and those that differ in key code or modifiers; a
      // conflict needs both to match.
      if (other.id() == binding.id() || other.keyCode != binding.keyCode || other.modifierFlags != binding.modifierFlags)
        continue;
      // Example: A was deleted while B already used its keys, and C took them afterwards. B equals
      // a recorded binding and passes; C does not, so the error carries C's action ID.
      bool sharedBefore = false;
      for (const auto& shared : shortcutsSharingKeys) sharedBefore = sharedBefore || shared == other;
      if (!sharedBefore) throw LibraryRestoreError::shortcutInUse(other.actionID);
    }
  }
  std::vector<PaletteItemRecord> items = paletteItems.priorRows();
  for (const auto& item : items)
    if (missing(item.actionID)) throw LibraryRestoreError::missingAction(item.actionID);
  for (const auto& binding : gestureBindings.priorRows())
    if (missing(binding.actionID)) throw LibraryRestoreError::missingAction(binding.actionID);
  for (const auto& step : cycleSteps.priorRows()) {
    // A step has two references, the cycle it belongs to and the action it runs, and both must
    // resolve.
    if (missing(step.cycleActionID)) throw LibraryRestoreError::missingAction(step.cycleActionID);
    if (missing(step.memberActionID)) throw LibraryRestoreError::missingAction(step.memberActionID);
  }
  for (const auto& slot : workspaceSlots.priorRows()) {
    auto payload = WorkspaceSlotPlacementPayload::decode(slot.placementJSON);
    if (!payload) continue;  // a placement that does not read is written back unchecked
    // A placement without a layout ID refers to nothing and passes.
    if (payload->placementLayoutID && missing(*payload->placementLayoutID))
      throw LibraryRestoreError::missingAction(*payload->placementLayoutID);
  }
  // Tested only when palette items came back, so a full palette does not block the return of, say,
  // a lone layout. With 2 removed items, 10 present ones give 12 and pass; 11 give 13 and throw.
  if (!items.empty() && restored.paletteItems.size() > kPaletteCapacity) throw LibraryRestoreError::paletteFull();
}

}  // namespace quillmere
