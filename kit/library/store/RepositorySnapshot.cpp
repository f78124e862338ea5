// The repository's one read: the twelve tables into one LibraryRuntimeSnapshot, and the pieces of it that
// the snapshot model shares (SnapshotReading.h).
#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "core/services/Logger.h"
#include "kit/library/LibraryBindingRecords.h"
#include "kit/library/LibraryLayoutRecords.h"
#include "kit/library/LibrarySettingsRecords.h"
#include "kit/library/LibraryWorkspaceRecords.h"
#include "kit/library/WorkspaceSlotPlacementPayload.h"
#include "kit/library/store/SQLiteLibraryRepository.h"
#include "kit/library/store/SnapshotDecodeCache.h"
#include "kit/library/store/SnapshotReading.h"
#include "kit/library/store/TolerantFetch.h"
#include "kit/vocabulary/WorkspaceBounds.h"

namespace quillmere {

namespace snapshot_reading {

namespace {

// Turns the caller's choice of reporting into the plain flag that fetchRowsSkippingUndecodable
// takes as its last argument.
bool logs(Reporting reporting) { return reporting == Reporting::logged; }

// `sql` is the selection of R's whole table (a caller's static, so that no rebuild builds it again).
template <typename R>
std::vector<R> readTable(DatabaseConnection& db, const std::string& sql, Reporting reporting) {
  // One row that cannot be decoded costs that row and not the table: the fetch goes on with the
  // next one, and `reporting` decides whether the loss reaches the log.
  return fetchRowsSkippingUndecodable<R>(R::tableName, db, sql, StatementArguments{},
                                         [](const Statement& row) { return decodeRecord<R>(row); }, logs(reporting));
}
template <typename R>
std::vector<R> readTable(DatabaseConnection& db, Reporting reporting) {
  // A static inside a template function exists once for each R, so each record type builds its own
  // SELECT text on its first read and reuses it afterwards.
  static const std::string sql = selectAllSQL<R>();
  return readTable<R>(db, sql, reporting);
}

// A custom layout row as the snapshot reads it: the rectangle's text goes straight from the statement to
// the decode cache. Columns and defaults are the record's (LibraryLayoutRecords.h); NULL reads as the
// record default (empty text, 0), and a row without a valid id is refused as the record would be.
struct LayoutRow {
  // These values are used as column indexes, so their order has to match the order of the columns
  // in selectSQL(). Adding a column in one place alone makes read() take its values from the wrong
  // column.
  enum Column { id, actionID, name, gridRectJSON, createdAt, updatedAt };
  static const std::string& selectSQL() {
    static const std::string sql = "SELECT \"id\", \"actionID\", \"name\", \"gridRectJSON\", \"createdAt\", \"updatedAt\" FROM " +
                                   quoteSQLIdentifier(LayoutRecord::tableName);
    return sql;
  }

  std::string action;
  std::string title;
  // Points into the decode cache and owns nothing, so the cache has to outlive the row.
  // readCustomLayouts copies the rectangle out before it returns.
  const GridRect* rect{nullptr};  // none: the rectangle does not decode, and the layout is left out
  double created{0};
  double updated{0};

  static LayoutRow read(const Statement& row, SnapshotDecodeCache& cache) {
    constexpr std::string_view table = LayoutRecord::tableName;
    // The id is only checked and then dropped, because the layout is keyed by its action id in the
    // snapshot. The throw makes the fetch skip this row.
    if (!record_detail::readID(row, id, table))
      throw RecordDecodingError(RecordDecodingError::Kind::missingRequiredColumn, std::string(table), "id");
    LayoutRow r;
    r.action = row.text(actionID);
    r.title = row.text(name);
    r.created = row.real(createdAt);
    r.updated = row.real(updatedAt);
    try {
      // The cache is keyed by the JSON text, and the lambda does the parsing. It has to hand back
      // a rectangle, so a failed decode leaves by an exception, which the empty handler below
      // turns into a null `rect`. The title and the times read above survive in the row either
      // way.
      r.rect = &cache.gridRects.get(row.isNull(gridRectJSON) ? std::string_view("{}") : row.textView(gridRectJSON),
                                    [](const std::string& text) {
                                      auto decoded = GridRect::fromJSONText(text);
                                      if (!decoded) throw std::runtime_error("grid rectangle");
                                      return *decoded;
                                    });
    } catch (const std::exception&) {
    }
    return r;
  }
};

}  // namespace

void readTriggerSettings(DatabaseConnection& db, LibraryRuntimeSnapshot& s, Reporting reporting) {
  auto& t = s.triggerSettings;
  // Resetting first means an empty table, or one whose rows were all skipped, leaves the defaults
  // and not what the caller's snapshot held before. If there are several rows, only the first one
  // fetched counts.
  t = {};
  auto rows = readTable<TriggerSettingsRecord>(db, reporting);
  if (rows.empty()) return;
  t = rows.front().settings();
}

void readBehavior(DatabaseConnection& db, LibraryRuntimeSnapshot& s, Reporting reporting) {
  auto& b = s.behavior;
  b = {};
  auto rows = readTable<BehaviorRecord>(db, reporting);
  if (rows.empty()) return;
  b = rows.front();
  // Keeps the delay within 0 to 1 whatever the row holds: 0.4 stays, 2.5 becomes 1.0 and -3
  // becomes 0. A NaN fails the `> 0` test and becomes 0 as well.
  b.dockPreviewShowDelay = b.dockPreviewShowDelay > 0 ? std::min(b.dockPreviewShowDelay, 1.0) : 0.0;
}

void readGestures(DatabaseConnection& db, LibraryRuntimeSnapshot& s, Reporting reporting) {
  // Starts from the empty snapshot's levels, which stay in place when no usable level row is
  // found.
  s.gestureLevels = LibraryRuntimeSnapshot::empty().gestureLevels;
  s.gestureMappings = {};
  auto levelRows = readTable<GestureLevelRecord>(db, reporting);
  // Sorted by index and then by id, so that among rows with the same index the lowest id comes
  // first and is the one the loop below keeps, whatever order the table returned them in.
  std::stable_sort(levelRows.begin(), levelRows.end(), [](const GestureLevelRecord& a, const GestureLevelRecord& b) {
    if (a.levelIndex != b.levelIndex) return a.levelIndex < b.levelIndex;
    return a.id() < b.id();
  });
  std::vector<GestureLevelConfig> levels;
  for (const auto& r : levelRows) {
    // `levels.size()` is the next free index, so an index below it was already filled and the row
    // is a duplicate. With rows for 0, 2 and 2, the first gives size 1, the second makes a blank
    // level 1 and then takes place 2, and the third is skipped because 2 is less than 3.
    if (r.levelIndex < 0 || r.levelIndex >= static_cast<std::int64_t>(GestureLevels::maximumCount) ||
        r.levelIndex < static_cast<std::int64_t>(levels.size()))
      continue;
    while (static_cast<std::int64_t>(levels.size()) < r.levelIndex) levels.push_back({});
    // A modifier text that is not recognised leaves `aux` at its default; the level itself still
    // counts.
    GestureLevelConfig config;
    if (r.aux)
      if (auto m = GestureTriggerModifier::fromRawValue(*r.aux)) config.aux = *m;
    levels.push_back(config);
  }
  if (!levels.empty()) s.gestureLevels.levels = GestureLevels::normalized(std::move(levels));

  // Taken after the levels have been settled, because the bindings are checked against it. A
  // binding for a level that does not exist is left out of the snapshot. For two rows with the
  // same gesture and level, the one read later wins.
  const auto levelCount = static_cast<std::int64_t>(s.gestureLevels.levels.size());
  for (auto& r : readTable<GestureBindingRecord>(db, reporting)) {
    if (r.levelIndex < 0 || r.levelIndex >= levelCount) continue;
    s.gestureMappings[r.gesture].insert_or_assign(r.levelIndex, ActionID(std::move(r.actionID)));
  }
}

void readShortcutBindings(DatabaseConnection& db, LibraryRuntimeSnapshot& s, Reporting reporting) {
  LibraryRuntimeSnapshot::ShortcutBindings::Map bindings;
  for (auto& r : readTable<ShortcutBindingRecord>(db, reporting)) {
    // The stored number is 64 bits wide and the shortcut's key code 16, so it is clamped before
    // the cast: 70000 becomes 65535 and -5 becomes 0, where a bare cast would wrap to some other
    // key. The flags go back from signed to unsigned, undoing the cast in bindShortcut.
    const std::int64_t key = std::clamp<std::int64_t>(r.keyCode, 0, 65535);
    bindings.insert_or_assign(ActionID(std::move(r.actionID)),
                              KeyboardShortcut{static_cast<std::uint16_t>(key), static_cast<std::uint64_t>(r.modifierFlags)});
  }
  s.shortcutBindings = std::move(bindings);
}

void readPalette(DatabaseConnection& db, LibraryRuntimeSnapshot& s, Reporting reporting) {
  s.paletteConfig = {};
  // The action id breaks ties between equal positions, so that the palette comes out in the same
  // order on each read.
  static const std::string itemsSQL = selectAllSQL<PaletteItemRecord>() + " ORDER BY \"positionIndex\" ASC, \"actionID\" ASC";
  auto items = readTable<PaletteItemRecord>(db, itemsSQL, reporting);
  s.paletteConfig.orderedActionIDs.reserve(items.size());
  for (auto& r : items) s.paletteConfig.orderedActionIDs.emplace_back(std::move(r.actionID));

  auto prefs = readTable<PaletteLayoutPrefRecord>(db, reporting);
  // Without a preference row the position and the follow switch stay at the defaults set by the
  // reset at the top.
  if (!prefs.empty()) {
    s.paletteConfig.customRelativeX = prefs.front().customRelativeX;
    s.paletteConfig.customRelativeY = prefs.front().customRelativeY;
    s.paletteConfig.followsMouse = prefs.front().followsMouse;
  }
}

void readCustomLayouts(DatabaseConnection& db, LibraryRuntimeSnapshot& s, SnapshotDecodeCache& cache, Reporting reporting) {
  auto layoutRows = fetchRowsSkippingUndecodable<LayoutRow>(
      LayoutRecord::tableName, db, LayoutRow::selectSQL(), StatementArguments{},
      [&](const Statement& row) { return LayoutRow::read(row, cache); }, logs(reporting));
  LibraryRuntimeSnapshot::CustomLayouts::Map layouts;
  layouts.reserve(layoutRows.size());
  for (auto& r : layoutRows) {
    // Has to come before the rectangle is dereferenced below.
    if (!r.rect) continue;  // left out without a log line
    layouts.insert_or_assign(ActionID(std::move(r.action)),
                             LibraryRuntimeSnapshot::CustomLayout{std::move(r.title), *r.rect, r.created, r.updated});
  }
  s.customLayouts = std::move(layouts);
}

void readCycles(DatabaseConnection& db, LibraryRuntimeSnapshot& s, Reporting reporting) {
  s.cycles = {};
  auto cycleRows = readTable<CycleRecord>(db, reporting);
  auto stepRows = readTable<CycleStepRecord>(db, reporting);
  // Groups the steps once, so that the loop over the cycles needs no scan of its own. The pointers
  // refer into `stepRows`, which must not grow or be reordered while the map is in use. Steps
  // naming a cycle that has no row are never looked up and so drop out.
  std::unordered_map<std::string, std::vector<const CycleStepRecord*>> stepsByCycle;
  for (const auto& step : stepRows) stepsByCycle[step.cycleActionID].push_back(&step);
  for (auto& r : cycleRows) {
    LibraryRuntimeSnapshot::CycleEntry entry{std::move(r.name), {}, r.isBuiltin != 0, r.sortOrder};
    if (auto it = stepsByCycle.find(r.actionID); it != stepsByCycle.end()) {
      auto steps = it->second;
      // Orders the members by position, with the member id deciding between equal positions.
      // Positions need not be contiguous: steps at 0, 4 and 9 become members 0, 1 and 2.
      std::stable_sort(steps.begin(), steps.end(), [](const CycleStepRecord* a, const CycleStepRecord* b) {
        if (a->positionIndex != b->positionIndex) return a->positionIndex < b->positionIndex;
        return a->memberActionID < b->memberActionID;
      });
      entry.memberIDs.reserve(steps.size());
      for (const auto* step : steps) entry.memberIDs.emplace_back(step->memberActionID);
    }
    // The action id is moved only here, after the lookup of the steps has used it.
    s.cycles.insert_or_assign(ActionID(std::move(r.actionID)), std::move(entry));
  }
}

// The column order must match the index constants that read() uses. With `someRows` the statement
// takes one argument, a JSON array of rowids such as [3,7], so the SQL text stays the same however
// many rows are asked for.
const std::string& SlotRow::selectSQL(bool someRows) {
  static const std::string all =
      "SELECT \"id\", \"workspaceID\", \"positionIndex\", \"appJSON\", \"placementJSON\", \"displayIndex\", "
      "\"windowSelectorJSON\", rowid FROM " + quoteSQLIdentifier(WorkspaceSlotRecord::tableName);
  static const std::string everyRow = all + " ORDER BY rowid";
  static const std::string listed = all + " WHERE rowid IN (SELECT value FROM json_each(?)) ORDER BY rowid";
  return someRows ? listed : everyRow;
}

SlotRow SlotRow::read(const Statement& row, SnapshotDecodeCache& cache) {
  constexpr std::string_view table = WorkspaceSlotRecord::tableName;
  SlotRow r;
  auto rowID = record_detail::readID(row, id, table);
  // A slot without a workspace id is not refused here; `workspace` stays empty, and snapshot()
  // leaves such rows out before it sorts.
  r.workspace = record_detail::readID(row, workspaceID, table);
  if (!rowID) throw RecordDecodingError(RecordDecodingError::Kind::missingRequiredColumn, std::string(table), "id");
  r.slotID = *rowID;
  r.row = row.int64(rowid);
  if (!row.isNull(positionIndex)) r.position = row.int64(positionIndex);
  if (!row.isNull(displayIndex)) r.display = row.int64(displayIndex);
  auto json = [&](int column) { return row.isNull(column) ? std::string_view("{}") : row.textView(column); };
  try {
    // The three columns are decoded in this order and the first failure ends the block. If the
    // placement is bad, `app` is already set but `windowSelector` is not. The row is still
    // returned, with the reason in `error`, so the fetch does not skip it. All three pointers
    // refer into the cache.
    r.app = &cache.apps.get(json(appJSON), [](const std::string& text) { return nlohmann::json::parse(text).get<AppIdentifier>(); });
    r.placement = &cache.placements.get(json(placementJSON), [](const std::string& text) {
      auto decoded = WorkspaceSlotPlacementPayload::decode(text);
      if (!decoded) throw std::runtime_error(decoded.error().what());
      return std::move(*decoded);
    });
    r.windowSelector = &cache.windowSelectors.get(
        json(windowSelectorJSON), [](const std::string& text) { return WindowSelector::decode(nlohmann::json::parse(text)); });
  } catch (const std::exception& e) {
    r.error = e.what();
  }
  return r;
}

WorkspaceSlot SlotRow::slot() const {
  // Dereferences `app`, `windowSelector` and `placement`, so it may be called only for a row that
  // read() filled without an error. The values are copied, and the slot no longer depends on the
  // cache.
  WorkspaceSlot slot;
  slot.id = slotID;
  slot.app = *app;
  slot.windowSelector = *windowSelector;
  const auto& p = *placement;
  auto nonNegative = [](double v) { return v >= 0 ? v : 0.0; };  // NaN fails the test and becomes 0 too
  slot.frameFraction = NormalizedRect(p.x, p.y, nonNegative(p.width), nonNegative(p.height));
  slot.displayIndex = display;
  slot.recordedFrame = p.recordedFrame;
  if (p.placementLayoutID) slot.placementLayoutID = ActionID(*p.placementLayoutID);
  if (p.desktop) slot.desktop = WorkspaceDesktop{p.desktop->uuid, p.desktop->ordinal};
  slot.isFullScreen = p.isFullScreen;
  return slot;
}

const std::string& workspaceSelectSQL(bool someRows) {
  static const std::string all = "SELECT " + columnListFragment<WorkspaceRecord>() + ", rowid FROM " +
                                 quoteSQLIdentifier(WorkspaceRecord::tableName);
  static const std::string everyRow = all + " ORDER BY rowid";
  static const std::string listed = all + " WHERE rowid IN (SELECT value FROM json_each(?)) ORDER BY rowid";
  return someRows ? listed : everyRow;
}

void WorkspaceDrops::report(Reporting reporting) const {
  if (!logs(reporting)) return;
  // The messages open a parenthesis that the stored text closes, since that text has the form
  // "workspace=ID): reason". Whoever fills the first-failure text has to keep to that form.
  if (slots == 1)
    Logger::error("SQLiteLibraryRepository.snapshot(): dropped an undecodable slot (" + firstSlot);
  else if (slots > 1)
    Logger::error("SQLiteLibraryRepository.snapshot(): dropped " + std::to_string(slots) + " undecodable slots (the first: " +
                  firstSlot);
  if (behaviors == 1)
    Logger::error("SQLiteLibraryRepository.snapshot(): ignored undecodable workspace behavior (" + firstBehavior);
  else if (behaviors > 1)
    Logger::error("SQLiteLibraryRepository.snapshot(): ignored " + std::to_string(behaviors) +
                  " undecodable workspace behaviors (the first: " + firstBehavior);
}

LibraryRuntimeSnapshot::Workspace workspaceFromRow(WorkspaceRecord&& r, SnapshotDecodeCache& cache, WorkspaceDrops& drops) {
  LibraryRuntimeSnapshot::Workspace w;
  w.actionID = ActionID(std::move(r.actionID));
  w.name = std::move(r.name);
  if (r.displayTopologyJSON) {
    try {
      // A library of an older version may hold display texts of any length: they are cut as a capture
      // cuts them, so no window of the workspace lays out megabytes.
      w.content.displayTopology = cache.topologies.get(*r.displayTopologyJSON, [](const std::string& text) {
        DisplayTopology topology = DisplayTopology::decode(nlohmann::json::parse(text));
        WorkspaceBounds::cutDisplayTexts(topology);
        return topology;
      });
    } catch (const std::exception&) {
      // A topology that does not decode leaves the workspace without one, silently.
    }
  }
  if (r.behaviorJSON) {
    try {
      // Decoding finishes before any field is assigned, so a behavior that fails leaves all three
      // fields at their defaults and never a mixture.
      const WorkspaceBehavior& b = cache.behaviors.get(
          *r.behaviorJSON, [](const std::string& text) { return WorkspaceBehavior::decode(nlohmann::json::parse(text)); });
      w.content.triggers = b.triggers;
      w.content.nonMemberPolicy = b.nonMemberPolicy;
      w.content.automaticName = b.automaticName;
    } catch (const std::exception& e) {
      // Each failure is counted, but only the first one's text is kept, so many bad rows still
      // give a single log line.
      if (drops.behaviors++ == 0) drops.firstBehavior = "workspace=" + r.id().uppercaseText() + "): " + e.what();
    }
  }
  w.content.autoApplyOnTopologyMatch = r.autoApplyOnTopologyMatch;
  w.content.launchMissingApps = r.launchMissingApps;
  w.createdAt = r.createdAt;
  w.updatedAt = r.updatedAt;
  return w;
}

}  // namespace snapshot_reading

namespace {

using namespace snapshot_reading;

// Orders slot rows (of some workspace) against a workspace id, for equal_range.
struct SlotsOfWorkspace {
  // equal_range compares in both directions, slot with id and id with slot, so both overloads are
  // needed. Both dereference the slot's workspace id, which must be present.
  bool operator()(const SlotRow* slot, const UUID& workspace) const { return *slot->workspace < workspace; }
  bool operator()(const UUID& workspace, const SlotRow* slot) const { return workspace < *slot->workspace; }
};

}  // namespace

LibraryRuntimeSnapshot SQLiteLibraryRepository::snapshot(DatabaseConnection& db) {
  // A cache for this one call, so nothing decoded is carried over to the next snapshot.
  SnapshotDecodeCache cache;
  return snapshot(db, cache);
}

LibraryRuntimeSnapshot SQLiteLibraryRepository::snapshot(DatabaseConnection& db, SnapshotDecodeCache& cache) {
  return snapshot(db, cache, true);
}

LibraryRuntimeSnapshot SQLiteLibraryRepository::snapshot(DatabaseConnection& db, SnapshotDecodeCache& cache, bool logsDrops) {
  const Reporting reporting = logsDrops ? Reporting::logged : Reporting::quiet;
  LibraryRuntimeSnapshot s;
  readTriggerSettings(db, s, reporting);
  readBehavior(db, s, reporting);
  readGestures(db, s, reporting);
  readShortcutBindings(db, s, reporting);
  readPalette(db, s, reporting);
  readCustomLayouts(db, s, cache, reporting);
  readCycles(db, s, reporting);

  auto workspaceRows = fetchRowsSkippingUndecodable<WorkspaceRecord>(
      WorkspaceRecord::tableName, db, workspaceSelectSQL(), StatementArguments{},
      [](const Statement& row) { return decodeRecord<WorkspaceRecord>(row); }, logsDrops);
  auto slotRows = fetchRowsSkippingUndecodable<SlotRow>(
      WorkspaceSlotRecord::tableName, db, SlotRow::selectSQL(), StatementArguments{},
      [&](const Statement& row) { return SlotRow::read(row, cache); }, logsDrops);
  // Each workspace's slots in order. (The table holds each workspace's slots together and mostly in
  // order, which a merge sort likes.)
  std::vector<const SlotRow*> orderedSlots;
  orderedSlots.reserve(slotRows.size());
  for (const auto& slot : slotRows)
    if (slot.workspace) orderedSlots.push_back(&slot);
  // The first key must agree with SlotsOfWorkspace, or the search below would run over a range not
  // sorted its way. Slots that compare equal keep the order in which they were read.
  std::stable_sort(orderedSlots.begin(), orderedSlots.end(), [](const SlotRow* a, const SlotRow* b) {
    if (*a->workspace != *b->workspace) return *a->workspace < *b->workspace;
    return slotPrecedes(*a, *b);
  });
  s.workspaces.reserve(workspaceRows.size());
  WorkspaceDrops drops;
  for (auto& r : workspaceRows) {
    // Copied before the row is moved from, as both the search and addSlots need it.
    const UUID id = r.id();
    // Finds one workspace's run of slots by binary search: in A1, A2, B1 the id A gives the first
    // two. A workspace without slots gives an empty range and is still added.
    const auto [first, last] = std::equal_range(orderedSlots.begin(), orderedSlots.end(), id, SlotsOfWorkspace{});
    LibraryRuntimeSnapshot::Workspace w = workspaceFromRow(std::move(r), cache, drops);
    addSlots(w, id, std::vector<const SlotRow*>(first, last), drops);
    s.workspaces.push_back(std::move(w));
  }
  drops.report(reporting);
  // Comes after the last place where this method uses the slot rows' pointers into the cache.
  cache.endRound();
  return s;
}

}  // namespace quillmere
