// SQLiteLibraryRepository: every read and write of the library's tables. The one read, snapshot(),
// assembles the whole library into a LibraryRuntimeSnapshot, tolerantly: rows, slots and JSON columns
// that do not decode are left out (some with an error line) and the rest is read. The writes keep the
// library's row ids canonical (name-based ids of key texts, fixed ids for the settings rows) and write
// rows by upsert, so rows that refer to them by cascading foreign key stay; lists are rewritten by one
// delete of the rows not kept and one upsert per element. Nothing here logs a write failure or publishes:
// the caller reports, and the library rebuilds after each commit.
//
// Operations that take a DatabaseConnection run inside a read or write the caller holds; the others
// open one write transaction of their own on `database()`. Every value reaches SQL as a bound parameter.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kit/library/LibraryDeletion.h"
#include "kit/library/store/LibraryRepository.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"
#include "kit/vocabulary/UUID.h"

namespace quillmere {

class DatabaseConnection;
class DatabaseQueue;
struct LibraryBackup;
struct SnapshotDecodeCache;

class SQLiteLibraryRepository final : public LibraryRepository {
 public:
  SQLiteLibraryRepository(std::shared_ptr<DatabaseQueue> database, std::vector<ActionID> defaultPaletteActionIDs);

  DatabaseQueue& database() const { return *database_; }
  const std::shared_ptr<DatabaseQueue>& databaseHandle() const { return database_; }
  const std::vector<ActionID>& defaultPaletteActionIDs() const { return defaultPaletteActionIDs_; }

  // The whole library, read on the caller's connection. Throws only when a table cannot be read at all.
  static LibraryRuntimeSnapshot snapshot(DatabaseConnection& db);
  // The same, reusing what `cache` decoded in the previous read for every JSON text that is unchanged.
  static LibraryRuntimeSnapshot snapshot(DatabaseConnection& db, SnapshotDecodeCache& cache);
  // The same; without `logsDrops`, what is left out is left out without a log line (a second read that
  // checks a first).
  static LibraryRuntimeSnapshot snapshot(DatabaseConnection& db, SnapshotDecodeCache& cache, bool logsDrops);

  // Settings, bindings and gesture levels.
  static void saveTriggerSettings(DatabaseConnection& db, const LibraryRuntimeSnapshot::TriggerSettings& settings);
  static void saveBehavior(DatabaseConnection& db, const LibraryRuntimeSnapshot::Behavior& behavior);
  // The column-only forms, for every write that changes some settings and not others: only `columns`
  // of the stored row take the value's fields (the trigger settings also put their retired columns back
  // to rest), so a setting that another process or the sync committed since this process last read
  // stays. A missing row is written whole from the value. Column names are the fields' names.
  static void saveTriggerSettingsColumns(DatabaseConnection& db, const LibraryRuntimeSnapshot::TriggerSettings& settings,
                                         const std::vector<std::string_view>& columns);
  static void saveBehaviorColumns(DatabaseConnection& db, const LibraryRuntimeSnapshot::Behavior& behavior,
                                  const std::vector<std::string_view>& columns);
  // The columns in which two values differ, in field order.
  static std::vector<std::string_view> changedColumns(const LibraryRuntimeSnapshot::TriggerSettings& before,
                                                      const LibraryRuntimeSnapshot::TriggerSettings& after);
  static std::vector<std::string_view> changedColumns(const LibraryRuntimeSnapshot::Behavior& before,
                                                      const LibraryRuntimeSnapshot::Behavior& after);
  // The trigger-settings row's column that stores a field.
  static std::string_view triggerSettingsColumn(bool LibraryRuntimeSnapshot::TriggerSettings::*field);
  static std::string_view triggerSettingsColumn(TriggerPresentation LibraryRuntimeSnapshot::TriggerSettings::*field);
  // The behaviour row's column that stores a field.
  static std::string_view behaviorColumn(bool LibraryRuntimeSnapshot::Behavior::*field);
  static std::string_view behaviorColumn(double LibraryRuntimeSnapshot::Behavior::*field);
  static void applyDefaultShortcuts(DatabaseConnection& db);
  static void bindShortcut(DatabaseConnection& db, const ActionID& actionID, std::uint16_t keyCode, std::uint64_t modifierFlags);
  static void unbindShortcut(DatabaseConnection& db, const ActionID& actionID);
  static void setGestureBinding(DatabaseConnection& db, const std::string& gesture,
                                const std::unordered_map<std::int64_t, ActionID>& levels);
  static void removeGestureBinding(DatabaseConnection& db, const std::string& gesture);
  static void saveGestureLevels(DatabaseConnection& db, const GestureLevels& levels);
  static LibraryDeletion removeHighestGestureLevel(DatabaseConnection& db);

  // Cycles.
  static void saveCycle(DatabaseConnection& db, const ActionID& actionID, const std::string& name, bool isBuiltin,
                        std::int64_t sortOrder);
  static void setCycleSteps(DatabaseConnection& db, const std::vector<ActionID>& memberIDs, const ActionID& cycleActionID);

  // Deletion of one action with every row that carries it, the repairs it makes necessary, and the
  // capture of what changed.
  LibraryDeletion deleteAction(DatabaseConnection& db, const ActionID& actionID) const;

  // Workspaces, custom layouts and the palette (each its own write).
  void saveWorkspace(const ActionID& actionID, const std::optional<std::string>& name, const WorkspaceContent& content) const;
  // Several workspaces in one write: all of them are stored, or (when one fails) none.
  struct WorkspaceSave {
    ActionID actionID;
    std::optional<std::string> name;
    WorkspaceContent content;
  };
  void saveWorkspaces(const std::vector<WorkspaceSave>& saves) const;
  // Where a save finds the rows it must look at, so that it looks them up by rowid instead of going
  // through a whole table of the library; the live library answers from the rows it has read. Inside the
  // save's write, each answers rowids of rows that include every row sought (others among them are left
  // alone), or none when that is not known:
  // - slotRows: every slot row of the workspace row of that id, which the save deletes unless it keeps them;
  // - workspaceRows: every workspace row whose action id the database compares equal to that one, the
  //   save's row when it is stored under another key.
  using SlotRowFinder = std::function<std::optional<std::set<std::int64_t>>(DatabaseConnection&, const UUID& workspaceRowID)>;
  using WorkspaceRowFinder = std::function<std::optional<std::set<std::int64_t>>(DatabaseConnection&, const ActionID& actionID)>;
  struct RowFinders {
    SlotRowFinder slotRows;
    WorkspaceRowFinder workspaceRows;
  };
  void setRowFinders(RowFinders finders) { rowFinders_ = std::move(finders); }
  const RowFinders& rowFinders() const { return rowFinders_; }
  // One workspace inside the caller's write; `now` is seconds since 1970.
  static void saveWorkspace(DatabaseConnection& db, const ActionID& actionID, const std::optional<std::string>& name,
                            const WorkspaceContent& content, double now, const RowFinders& finders = {});
  // `id` is the part after "layout.place.custom." of the layout to overwrite; none makes a new one.
  ActionID saveCustomLayout(const std::optional<std::string>& id, const std::string& name, const GridRect& gridRect) const;
  // The same inside the caller's write.
  static ActionID saveCustomLayout(DatabaseConnection& db, const std::optional<std::string>& id, const std::string& name,
                                   const GridRect& gridRect);
  static void setPaletteItems(DatabaseConnection& db, const std::vector<ActionID>& actionIDs);
  static void setPalettePosition(DatabaseConnection& db, double x, double y);
  static void setPaletteFollowsMouse(DatabaseConnection& db, bool followsMouse);
  static void detachLayoutFromSlots(DatabaseConnection& db, const ActionID& actionID);
  static std::vector<ActionID> paletteActionIDs(DatabaseConnection& db);
  // The behaviour column's text for a content, or none when its three behaviour fields are absent.
  static std::optional<std::string> behaviorJSON(const WorkspaceContent& content);

  // Replaces the library's contents with a backup's, inside the caller's write; `now` is seconds since 1970.
  static void replaceContents(DatabaseConnection& db, const LibraryBackup& backup, double now);

  // Row ids shared by the writes.
  static std::vector<UUID> canonicalGestureBindingIDs(const std::string& gesture, const std::set<std::int64_t>& levels);
  static std::vector<UUID> canonicalShortcutBindingIDs(const std::set<std::string>& actionIDs);

  // LibraryRepository: each in its own write.
  void applyDefaultShortcuts() override;
  void saveGestureLevels(const GestureLevels& levels) override;
  void saveCycle(const ActionID& actionID, const std::string& name, bool isBuiltin, std::int64_t sortOrder) override;
  void setCycleSteps(const std::vector<ActionID>& memberIDs, const ActionID& cycleActionID) override;
  LibraryDeletion deleteAction(const ActionID& actionID) override;
  void setPaletteItems(const std::vector<ActionID>& actionIDs) override;
  void setPalettePosition(double x, double y) override;
  void setPaletteFollowsMouse(bool followsMouse) override;
  void saveTriggerSettings(const LibraryRuntimeSnapshot::TriggerSettings& settings) override;
  void saveBehavior(const LibraryRuntimeSnapshot::Behavior& behavior) override;
  bool applyFirstRunDefaultsIfEmpty(const FirstRunDefaults& defaults) override;

 private:
  std::shared_ptr<DatabaseQueue> database_;
  std::vector<ActionID> defaultPaletteActionIDs_;
  RowFinders rowFinders_;
};

// Helpers the repository's files share.
namespace repository_detail {
// Seconds since 1970 on the installed platform's clock (the host's without one).
double wallClockNow();
// `ids` as one JSON array text, for "... NOT IN (SELECT value FROM json_each(?))".
std::string idListJSON(const std::vector<UUID>& ids);
std::string textListJSON(const std::vector<std::string>& texts);
// Rowids as one JSON array text, for "rowid IN (SELECT value FROM json_each(?))".
std::string rowListJSON(const std::set<std::int64_t>& rows);
// Whether `text` reads as a whole number: optional sign, digits, within 64 bits.
std::optional<std::int64_t> parseWholeNumber(std::string_view text);
}  // namespace repository_detail

}  // namespace quillmere
