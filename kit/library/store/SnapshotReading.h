// The pieces of a library read that the full read (SQLiteLibraryRepository::snapshot) and the snapshot
// model (LibrarySnapshotModel, which re-reads only the rows a commit touched) share, so that both put a
// snapshot together from the same rows in the same way: the readers of the small tables, each of which
// replaces its part of a snapshot whole, the reading of one slot and one workspace row, and the making
// of a workspace from its row and its slots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/library/LibraryRecord.h"
#include "kit/library/LibraryWorkspaceRecords.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"
#include "kit/library/store/SnapshotDecodeCache.h"

namespace quillmere::snapshot_reading {

// Whether a read reports what it leaves out in the log (a check's second read does not).
enum class Reporting { logged, quiet };

// The parts of a snapshot the small tables feed, each read whole and put in place of what `s` held.
void readTriggerSettings(DatabaseConnection& db, LibraryRuntimeSnapshot& s, Reporting reporting);
void readBehavior(DatabaseConnection& db, LibraryRuntimeSnapshot& s, Reporting reporting);
// The gesture levels and the gesture bindings (which keep only the levels that exist).
void readGestures(DatabaseConnection& db, LibraryRuntimeSnapshot& s, Reporting reporting);
void readShortcutBindings(DatabaseConnection& db, LibraryRuntimeSnapshot& s, Reporting reporting);
// The palette's items and its position preferences.
void readPalette(DatabaseConnection& db, LibraryRuntimeSnapshot& s, Reporting reporting);
void readCustomLayouts(DatabaseConnection& db, LibraryRuntimeSnapshot& s, SnapshotDecodeCache& cache, Reporting reporting);
// The cycles and their steps.
void readCycles(DatabaseConnection& db, LibraryRuntimeSnapshot& s, Reporting reporting);

// The tables each part reads.
inline constexpr std::string_view kTriggerSettingsTables[] = {"triggerSettingsRecord"};
inline constexpr std::string_view kBehaviorTables[] = {"behaviorRecord"};
inline constexpr std::string_view kGestureTables[] = {"gestureLevelRecord", "gestureBindingRecord"};
inline constexpr std::string_view kShortcutTables[] = {"shortcutBindingRecord"};
inline constexpr std::string_view kPaletteTables[] = {"paletteItemRecord", "paletteLayoutPrefRecord"};
inline constexpr std::string_view kLayoutTables[] = {"layoutRecord"};
inline constexpr std::string_view kCycleTables[] = {"cycleRecord", "cycleStepRecord"};
inline constexpr std::string_view kWorkspaceTable = "workspaceRecord";
inline constexpr std::string_view kSlotTable = "workspaceSlotRecord";

// A slot row as the snapshot reads it: the JSON columns go straight from the statement to the decode
// cache, so a rebuild copies no text that it decoded before. The columns and their defaults are the
// record's (LibraryWorkspaceRecords.h); a row the record would refuse (no id, an id or workspace id that
// is not a UUID) is refused the same way. The last column is the row's rowid.
struct SlotRow {
  enum Column { id, workspaceID, positionIndex, appJSON, placementJSON, displayIndex, windowSelectorJSON, rowid };
  // Every row in rowid order; with `someRows`, only the rows whose rowids the bound JSON array lists.
  static const std::string& selectSQL(bool someRows = false);

  std::int64_t row{0};
  UUID slotID;
  std::optional<UUID> workspace;  // none when NULL: the slot belongs to no workspace
  std::int64_t position{0};
  std::int64_t display{0};
  // The decoded columns, held by the cache for the round; all set unless `error` says why not.
  const AppIdentifier* app{nullptr};
  const WorkspaceSlotPlacementPayload* placement{nullptr};
  const WindowSelector* windowSelector{nullptr};
  std::string error;  // the first JSON column that did not decode

  bool decoded() const { return app && placement && windowSelector; }
  static SlotRow read(const Statement& row, SnapshotDecodeCache& cache);
  WorkspaceSlot slot() const;
};

// The selection of the workspace rows with their rowid as the last column: every row in rowid order, or
// (`someRows`) only the rows whose rowids the bound JSON array lists.
const std::string& workspaceSelectSQL(bool someRows = false);
inline constexpr int kWorkspaceRowidColumn = 10;

// The drops of one read of workspaces, reported in one line each however many there are (a hostile
// library must not roll the log over).
struct WorkspaceDrops {
  std::size_t slots{0};
  std::string firstSlot;
  std::size_t behaviors{0};
  std::string firstBehavior;
  void report(Reporting reporting) const;
};

// A workspace from its row, without slots; a behaviour that does not decode is counted in `drops`.
LibraryRuntimeSnapshot::Workspace workspaceFromRow(WorkspaceRecord&& r, SnapshotDecodeCache& cache, WorkspaceDrops& drops);

// Appends `slots` (in the workspace's order: by position, then id, then rowid) to `w`; the ones that did
// not decode are counted in `drops` instead. Each element answers decoded(), slot() and error.
template <typename SlotRange>
void addSlots(LibraryRuntimeSnapshot::Workspace& w, const UUID& workspaceRowID, const SlotRange& slots, WorkspaceDrops& drops) {
  w.content.slots.clear();
  w.content.slots.reserve(slots.size());
  std::size_t index = 0;
  for (const auto* slot : slots) {
    if (slot->decoded()) {
      w.content.slots.push_back(slot->slot());
    } else if (drops.slots++ == 0) {
      drops.firstSlot = "workspace=" + workspaceRowID.uppercaseText() + ", slotIndex=" + std::to_string(index) + "): " + slot->error;
    }
    ++index;
  }
}

// The order of a workspace's slots: position, then slot id; rows alike in both keep their rowid order.
template <typename Slot>
bool slotPrecedes(const Slot& a, const Slot& b) {
  if (a.position != b.position) return a.position < b.position;
  if (a.slotID != b.slotID) return a.slotID < b.slotID;
  return a.row < b.row;
}

}  // namespace quillmere::snapshot_reading
