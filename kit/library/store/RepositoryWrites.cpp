// The repository's writes of settings, bindings, gesture levels, cycles, workspaces, custom layouts and
// the palette, and the writes reached through LibraryRepository.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_set>

#include "core/appearance/DecodingError.h"
#include "kit/library/LibraryBindingRecords.h"
#include "kit/library/LibraryInvariants.h"
#include "kit/library/LibraryLayoutRecords.h"
#include "kit/library/LibrarySettingsRecords.h"
#include "kit/library/LibraryWorkspaceRecords.h"
#include "kit/library/WorkspaceSlotPlacementPayload.h"
#include "kit/library/sqlite/DatabaseQueue.h"
#include "kit/library/store/SQLiteLibraryRepository.h"
#include "kit/library/store/TolerantFetch.h"
#include "kit/vocabulary/DefaultShortcuts.h"
#include "kit/vocabulary/LibraryNames.h"
#include "kit/vocabulary/SwitcherShortcut.h"
#include "platform/Platform.h"
#include "platform/runloop/Clock.h"

namespace quillmere {

using namespace repository_detail;

namespace repository_detail {

// Seconds since the clock's epoch, with a fraction. The platform's clock is used when a platform
// is installed and has one, and the system clock otherwise, so the saves also work without a
// platform.
double wallClockNow() {
  auto now = platform::Platform::installed() && platform::Platform::current().clock
                 ? platform::Platform::current().clock->now()
                 : std::chrono::system_clock::now();
  return std::chrono::duration<double>(now.time_since_epoch()).count();
}

// Gives text such as ["id1","id2"] for json_each, and [] for no ids. A UUID's text holds only
// hexadecimal digits and dashes, so nothing needs escaping.
std::string idListJSON(const std::vector<UUID>& ids) {
  std::string out = "[";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i) out += ',';
    out += '"';
    out += ids[i].lowercaseText();
    out += '"';
  }
  return out + "]";
}

// The set hands the rowids over ascending and without duplicates: 7, 3 and 7 give [3,7]. A length
// above 1 means a number already follows the bracket, so a comma is due.
std::string rowListJSON(const std::set<std::int64_t>& rows) {
  std::string out = "[";
  for (auto row : rows) {
    if (out.size() > 1) out += ',';
    out += std::to_string(row);
  }
  return out + "]";
}

// Goes through the JSON library because free text may hold quotes or backslashes that need
// escaping. Its dump() throws on text that is not valid UTF-8.
std::string textListJSON(const std::vector<std::string>& texts) { return nlohmann::json(texts).dump(); }

// Accepts an optional sign and decimal digits and nothing else: "+12" gives 12, while "", "-",
// "1.5" and " 3" give none. The plus is stripped first because std::from_chars does not accept
// one.
std::optional<std::int64_t> parseWholeNumber(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::size_t digitsStart = text.front() == '-' ? 1 : 0;
  if (digitsStart == text.size()) return std::nullopt;
  for (std::size_t i = digitsStart; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The digits have been checked by now, so what is caught here is a number too large for 64 bits:
  // 9223372036854775808 is one past the maximum and gives none instead of a wrapped value.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace repository_detail

namespace {

// Row ids are derived from text keys, which lets a save find the row it wrote earlier without
// looking it up. The key formats are therefore part of the stored data: change a prefix or
// separator, and new saves would no longer land on the existing rows.
UUID canonical(const std::string& key) { return LibraryInvariants::canonicalID(key); }

// Deletes the rows of R's table whose id is not among `keep` (narrowed by `condition`, an SQL condition
// with its own arguments, bound before the keep set). The keep set goes in as one JSON array, whatever
// its size.
template <typename R>
void deleteRowsNotIn(DatabaseConnection& db, const std::vector<UUID>& keep, const std::string& condition = {},
                     StatementArguments arguments = {}) {
  // With an empty keep set the list is [] and NOT IN holds for every row, so the call deletes all
  // rows that meet the condition, or the whole table when there is no condition.
  std::string sql = "DELETE FROM " + quoteSQLIdentifier(R::tableName) + " WHERE ";
  if (!condition.empty()) sql += condition + " AND ";
  sql += "\"id\" NOT IN (SELECT value FROM json_each(?))";
  // The keep list's placeholder stands last in the SQL, so its argument has to be appended after
  // the condition's.
  arguments.emplace_back(idListJSON(keep));
  db.cachedStatement(sql, arguments).execute();
}

// Level 2 gives "gestureLevel:2". saveGestureLevels and removeHighestGestureLevel both build their
// ids from this key, so a level filled in by one is overwritten by the other.
std::string gestureLevelKey(std::int64_t level) { return "gestureLevel:" + std::to_string(level); }
std::string gestureBindingKey(const std::string& gesture, std::int64_t level) {
  return "gesture:" + gesture + ":" + std::to_string(level);
}
// The key holds the step's position and not its member, so one action may appear at several places
// in a cycle.
std::string cycleStepKey(const std::string& cycle, std::int64_t position) {
  return "cycleStep:" + cycle + ":" + std::to_string(position);
}

std::string encodeJSON(const nlohmann::json& value) { return value.dump(); }

}  // namespace

SQLiteLibraryRepository::SQLiteLibraryRepository(std::shared_ptr<DatabaseQueue> database,
                                                 std::vector<ActionID> defaultPaletteActionIDs)
    : database_(std::move(database)), defaultPaletteActionIDs_(std::move(defaultPaletteActionIDs)) {}

// Gives one id per level, in ascending order of level. setGestureBinding passes them as the rows
// to keep, so they must come from the same key as the ids it writes.
std::vector<UUID> SQLiteLibraryRepository::canonicalGestureBindingIDs(const std::string& gesture,
                                                                      const std::set<std::int64_t>& levels) {
  std::vector<UUID> ids;
  for (auto level : levels) ids.push_back(canonical(gestureBindingKey(gesture, level)));
  return ids;
}

std::vector<UUID> SQLiteLibraryRepository::canonicalShortcutBindingIDs(const std::set<std::string>& actionIDs) {
  std::vector<UUID> ids;
  // The same key as in bindShortcut; the two have to change together.
  for (const auto& id : actionIDs) ids.push_back(canonical("shortcut:" + id));
  return ids;
}

// MARK: settings

namespace {

TriggerSettingsRecord triggerSettingsRecord(const LibraryRuntimeSnapshot::TriggerSettings& s) {
  // The retired switches always go back to rest.
  return TriggerSettingsRecord(TriggerSettingsRecord::singletonID(), TriggerSettingsRecordFields::of(s));
}

BehaviorRecord behaviorRecord(const LibraryRuntimeSnapshot::Behavior& b) {
  BehaviorRecordFields f;
  // Assigns only the BehaviorSettings part of the fields; whatever else the record holds keeps its
  // default.
  static_cast<BehaviorSettings&>(f) = b;
  return BehaviorRecord(BehaviorRecord::singletonID(), f);
}

using Behavior = LibraryRuntimeSnapshot::Behavior;
using TriggerSettings = LibraryRuntimeSnapshot::TriggerSettings;

// Each settings field beside its column; the columns carry the fields' names.
struct BehaviorFlagColumn {
  std::string_view name;
  bool Behavior::*field;
};
// Serves both directions: changedColumns walks it to name the differences, and behaviorColumn
// searches it for a single switch. A new switch needs an entry here, or its changes go unreported
// and looking up its column throws. The order of entries is also the order in which changes are
// listed.
constexpr BehaviorFlagColumn kBehaviorFlags[] = {
    {"linkedResizeEnabled", &Behavior::linkedResizeEnabled},
    {"pinchToCloseEnabled", &Behavior::pinchToCloseEnabled},
    {"dockGesturesEnabled", &Behavior::dockGesturesEnabled},
    {"dockPreviewsEnabled", &Behavior::dockPreviewsEnabled},
    {"gestureHapticsEnabled", &Behavior::gestureHapticsEnabled},
    {"paletteHapticsEnabled", &Behavior::paletteHapticsEnabled},
    {"dockGestureHapticsEnabled", &Behavior::dockGestureHapticsEnabled},
    {"dockPreviewHapticsEnabled", &Behavior::dockPreviewHapticsEnabled},
    {"switcherEnabled", &Behavior::switcherEnabled},
};
constexpr std::string_view kBehaviorDelayColumn = "dockPreviewShowDelay";

}  // namespace

void SQLiteLibraryRepository::saveTriggerSettings(DatabaseConnection& db, const LibraryRuntimeSnapshot::TriggerSettings& s) {
  // The record carries the fixed singleton id, so repeated saves keep writing one and the same
  // row.
  upsertRecord(db, triggerSettingsRecord(s));
}

void SQLiteLibraryRepository::saveBehavior(DatabaseConnection& db, const LibraryRuntimeSnapshot::Behavior& b) {
  upsertRecord(db, behaviorRecord(b));
}

void SQLiteLibraryRepository::saveTriggerSettingsColumns(DatabaseConnection& db, const LibraryRuntimeSnapshot::TriggerSettings& s,
                                                         const std::vector<std::string_view>& columns) {
  std::vector<std::string_view> written = columns;
  // These columns are added to each partial save unless the caller has named them, and none is
  // listed twice. changedColumns never reports them, so a save built from its result would
  // otherwise leave their old values in the row.
  for (std::string_view rest : {"gestureTiming", "gestureShowsOutline", "keyboardShowsOutline", "paletteShowsOutline", "schemaVersion"})
    if (std::find(written.begin(), written.end(), rest) == written.end()) written.push_back(rest);
  upsertRecordColumns(db, triggerSettingsRecord(s), written);
}

void SQLiteLibraryRepository::saveBehaviorColumns(DatabaseConnection& db, const LibraryRuntimeSnapshot::Behavior& b,
                                                  const std::vector<std::string_view>& columns) {
  std::vector<std::string_view> written = columns;
  // The schema version goes along with each partial save, so that the row states the version its
  // new values were written under.
  if (std::find(written.begin(), written.end(), "schemaVersion") == written.end()) written.push_back("schemaVersion");
  upsertRecordColumns(db, behaviorRecord(b), written);
}

std::vector<std::string_view> SQLiteLibraryRepository::changedColumns(const TriggerSettings& a, const TriggerSettings& b) {
  std::vector<std::string_view> changed;
  // Pushes a column's name when the two values differ. It needs only operator==, so one lambda
  // serves the switches, the modifier and the presentations. A settings field without a line below
  // changes without being reported.
  auto compare = [&](std::string_view name, const auto& x, const auto& y) {
    if (!(x == y)) changed.push_back(name);
  };
  compare("triggerKeyboardEnabled", a.triggerKeyboardEnabled, b.triggerKeyboardEnabled);
  compare("triggerHotkeyEnabled", a.triggerHotkeyEnabled, b.triggerHotkeyEnabled);
  compare("gestureTriggerModifier", a.gestureTriggerModifier, b.gestureTriggerModifier);
  compare("triggerTrackpadGestureEnabled", a.triggerTrackpadGestureEnabled, b.triggerTrackpadGestureEnabled);
  compare("triggerMouseGestureEnabled", a.triggerMouseGestureEnabled, b.triggerMouseGestureEnabled);
  compare("triggerPaletteEnabled", a.triggerPaletteEnabled, b.triggerPaletteEnabled);
  compare("gesturePresentation", a.gesturePresentation, b.gesturePresentation);
  compare("keyboardPresentation", a.keyboardPresentation, b.keyboardPresentation);
  compare("palettePresentation", a.palettePresentation, b.palettePresentation);
  return changed;
}

std::vector<std::string_view> SQLiteLibraryRepository::changedColumns(const Behavior& a, const Behavior& b) {
  std::vector<std::string_view> changed;
  // The delay has no entry of its own in the table and is compared when the loop reaches
  // `switcherEnabled`. That entry must stay in the table, or a changed delay would never be
  // reported. Because the comparison is by bits, 0.0 against -0.0 does count as a change.
  for (const auto& c : kBehaviorFlags) {
    // The delay's column sits between the last haptics switch and the switcher's; it compares bit for
    // bit, so that a NaN over a NaN is no change.
    if (c.field == &Behavior::switcherEnabled &&
        std::memcmp(&a.dockPreviewShowDelay, &b.dockPreviewShowDelay, sizeof(double)) != 0)
      changed.push_back(kBehaviorDelayColumn);
    if (a.*c.field != b.*c.field) changed.push_back(c.name);
  }
  return changed;
}

std::string_view SQLiteLibraryRepository::triggerSettingsColumn(bool TriggerSettings::*field) {
  struct Entry {
    std::string_view name;
    bool TriggerSettings::*field;
  };
  static constexpr Entry kFlags[] = {{"triggerKeyboardEnabled", &TriggerSettings::triggerKeyboardEnabled},
                                     {"triggerHotkeyEnabled", &TriggerSettings::triggerHotkeyEnabled},
                                     {"triggerTrackpadGestureEnabled", &TriggerSettings::triggerTrackpadGestureEnabled},
                                     {"triggerMouseGestureEnabled", &TriggerSettings::triggerMouseGestureEnabled},
                                     {"triggerPaletteEnabled", &TriggerSettings::triggerPaletteEnabled}};
  // Pointers to members can be compared for equality but carry no name, hence the search through
  // the table. A switch missing from it is a programming error and throws, so no wrong column is
  // written.
  for (const auto& e : kFlags)
    if (e.field == field) return e.name;
  throw std::logic_error("a trigger switch without a column");
}

std::string_view SQLiteLibraryRepository::triggerSettingsColumn(TriggerPresentation TriggerSettings::*field) {
  if (field == &TriggerSettings::gesturePresentation) return "gesturePresentation";
  if (field == &TriggerSettings::keyboardPresentation) return "keyboardPresentation";
  if (field == &TriggerSettings::palettePresentation) return "palettePresentation";
  throw std::logic_error("a presentation without a column");
}

std::string_view SQLiteLibraryRepository::behaviorColumn(bool Behavior::*field) {
  for (const auto& c : kBehaviorFlags)
    if (c.field == field) return c.name;
  throw std::logic_error("a behaviour flag without a column");
}

std::string_view SQLiteLibraryRepository::behaviorColumn(double Behavior::*field) {
  // The delay is the one number with a column here; another double field needs its own test before
  // the throw.
  if (field == &Behavior::dockPreviewShowDelay) return kBehaviorDelayColumn;
  throw std::logic_error("a behaviour number without a column");
}

// MARK: shortcuts

void SQLiteLibraryRepository::bindShortcut(DatabaseConnection& db, const ActionID& actionID, std::uint16_t keyCode,
                                           std::uint64_t modifierFlags) {
  // SQLite integers are signed 64-bit, so the flags are stored through a cast that keeps the bit
  // pattern, and readShortcutBindings casts them back.
  ShortcutBindingRecordFields f{actionID.rawValue(), keyCode, static_cast<std::int64_t>(modifierFlags), 1};
  // The id depends on the action alone, so binding an action again replaces its earlier shortcut
  // instead of adding a second one.
  upsertRecord(db, ShortcutBindingRecord(canonical("shortcut:" + actionID.rawValue()), f));
}

void SQLiteLibraryRepository::unbindShortcut(DatabaseConnection& db, const ActionID& actionID) {
  // Deletes by action and not by derived id, so a row for this action stored under some other id
  // goes too.
  db.execute("DELETE FROM \"shortcutBindingRecord\" WHERE \"actionID\" = ?", {actionID.rawValue()});
}

void SQLiteLibraryRepository::applyDefaultShortcuts(DatabaseConnection& db) {
  struct Default {
    std::string actionID;
    std::uint16_t keyCode;
    std::uint64_t flags;
  };
  // Collects the action defaults and the switcher's defaults into one list, so that the collision
  // test and the clean-up below treat both alike.
  std::vector<Default> defaults;
  for (const auto& [id, shortcut] : DefaultShortcuts::defaultKeyBindings())
    defaults.push_back({id.rawValue(), shortcut.keyCode, shortcut.modifierFlags});
  for (const auto& b : SwitcherShortcut::defaultBindings()) defaults.push_back({b.name, b.keyCode, b.modifierFlags});

  auto rows = fetchAllRecords<ShortcutBindingRecord>(db);  // strict: a row that does not decode fails the restore
  // Combinations held by the user's own content take precedence over the defaults. They are kept
  // as signed pairs, the form the records hold, which is why the default's flags are cast before
  // the lookup.
  std::set<std::pair<std::int64_t, std::int64_t>> userCombinations;
  for (const auto& r : rows)
    if (isUserContentActionID(r.actionID)) userCombinations.insert({r.keyCode, r.modifierFlags});
  std::vector<Default> kept;
  std::unordered_set<std::string> keptIDs;
  for (const auto& d : defaults) {
    // If a custom layout holds the same key and flags as a default, that default is not restored.
    // Its action is then missing from `keptIDs`, so a row it already has is deleted below and the
    // combination stays with the layout alone.
    if (userCombinations.count({d.keyCode, static_cast<std::int64_t>(d.flags)})) continue;
    kept.push_back(d);
    keptIDs.insert(d.actionID);
  }
  for (const auto& r : rows) {
    // Spares the user's bindings and the rows of the defaults about to be written. All other
    // bindings are removed, including those for actions that have no default.
    if (isUserContentActionID(r.actionID) || keptIDs.count(r.actionID)) continue;
    deleteRecord<ShortcutBindingRecord>(db, r.id());
  }
  for (const auto& d : kept) bindShortcut(db, ActionID(d.actionID), d.keyCode, d.flags);
}

// MARK: gestures

void SQLiteLibraryRepository::setGestureBinding(DatabaseConnection& db, const std::string& gesture,
                                                const std::unordered_map<std::int64_t, ActionID>& levels) {
  // The set of levels is worked out first, so that stale rows go before the new ones are written.
  // For levels 0 and 2 a stored row for level 1 is deleted; an empty map deletes all of the
  // gesture's rows. The condition on the gesture leaves the others alone.
  std::set<std::int64_t> levelSet;
  for (const auto& [level, id] : levels) levelSet.insert(level);
  deleteRowsNotIn<GestureBindingRecord>(db, canonicalGestureBindingIDs(gesture, levelSet), "\"gesture\" = ?", {gesture});
  for (const auto& [level, id] : levels) {
    GestureBindingRecordFields f{gesture, level, id.rawValue(), 1};
    upsertRecord(db, GestureBindingRecord(canonical(gestureBindingKey(gesture, level)), f));
  }
}

void SQLiteLibraryRepository::removeGestureBinding(DatabaseConnection& db, const std::string& gesture) {
  // Removes the gesture's bindings on all levels, whatever ids the rows have.
  db.execute("DELETE FROM \"gestureBindingRecord\" WHERE \"gesture\" = ?", {gesture});
}

void SQLiteLibraryRepository::saveGestureLevels(DatabaseConnection& db, const GestureLevels& levels) {
  // `keep` holds the id of level i at place i, and the second loop relies on that. Saving two
  // levels keeps the ids of 0 and 1 and deletes the other level rows. Bindings on deleted levels
  // are not touched here; readGestures passes over those beyond the level count.
  std::vector<UUID> keep;
  for (std::size_t i = 0; i < levels.levels.size(); ++i) keep.push_back(canonical(gestureLevelKey(static_cast<std::int64_t>(i))));
  deleteRowsNotIn<GestureLevelRecord>(db, keep);
  for (std::size_t i = 0; i < levels.levels.size(); ++i) {
    const auto& aux = levels.levels[i].aux;
    // A level without a modifier stores NULL, which readGestures reads back as the default.
    GestureLevelRecordFields f{static_cast<std::int64_t>(i),
                               aux ? std::optional<std::string>(std::string(aux->rawValue())) : std::nullopt, 1};
    upsertRecord(db, GestureLevelRecord(keep[i], f));
  }
}

LibraryDeletion SQLiteLibraryRepository::removeHighestGestureLevel(DatabaseConnection& db) {
  // Taken before the first change, so that the result can set the content before the deletion
  // against the content after it.
  LibraryContentRows before = LibraryContentRows::fetch(db);
  const auto maxLevels = static_cast<std::int64_t>(GestureLevels::maximumCount);
  // Holds only indexes in the range readGestures accepts. A stray row with index -1 or far above
  // the maximum must not be taken for the highest level.
  std::set<std::int64_t> found;
  Statement select = db.prepare("SELECT DISTINCT \"levelIndex\" FROM \"gestureLevelRecord\"");
  while (select.step()) {
    if (select.isNull(0)) continue;
    std::int64_t level = select.int64(0);
    if (level >= 0 && level < maxLevels) found.insert(level);
  }
  // Levels 0 and 1 are never removed, so with a highest index below 2 nothing is written, and two
  // equal states report that nothing changed.
  if (found.empty() || *found.rbegin() < 2) return LibraryDeletion(before, before);
  const std::int64_t highest = *found.rbegin();
  // Fills the gaps below the level about to go. With rows 0 and 3 stored, blank rows 1 and 2 are
  // added and 3 is deleted, which leaves 0, 1 and 2. Without them the highest stored index would
  // fall from 3 to 0 and not to 2, and it is from that index that readGestures fills in the
  // missing levels.
  for (std::int64_t i = 0; i < highest; ++i) {
    if (found.count(i)) continue;
    insertRecord(db, GestureLevelRecord(canonical(gestureLevelKey(i)), GestureLevelRecordFields{i, std::nullopt, 1}));
  }
  db.execute("DELETE FROM \"gestureLevelRecord\" WHERE \"levelIndex\" = ?", {highest});
  // The level's bindings go with it. Otherwise they would take effect again as soon as a level
  // with this index was added.
  db.execute("DELETE FROM \"gestureBindingRecord\" WHERE \"levelIndex\" = ?", {highest});
  return LibraryDeletion(before, LibraryContentRows::fetch(db));
}

// MARK: cycles

void SQLiteLibraryRepository::saveCycle(DatabaseConnection& db, const ActionID& actionID, const std::string& name,
                                        bool isBuiltin, std::int64_t sortOrder) {
  // Every writer's name is stored as the editors keep one: within the bound another computer accepts.
  CycleRecordFields f{actionID.rawValue(), LibraryNames::cleaned(name), isBuiltin ? 1 : 0, sortOrder, 0, 0, 1};
  // Saving the same action again overwrites its row. The steps are stored separately, through
  // setCycleSteps, and are not changed here.
  upsertRecord(db, CycleRecord(canonical("cycle:" + actionID.rawValue()), f));
}

void SQLiteLibraryRepository::setCycleSteps(DatabaseConnection& db, const std::vector<ActionID>& memberIDs,
                                            const ActionID& cycleActionID) {
  // Ids follow positions, so going from five steps to three deletes positions 3 and 4 and
  // overwrites 0 to 2 with the new members. An empty list deletes all of the cycle's steps.
  std::vector<UUID> ids;
  ids.reserve(memberIDs.size());
  for (std::size_t i = 0; i < memberIDs.size(); ++i)
    ids.push_back(canonical(cycleStepKey(cycleActionID.rawValue(), static_cast<std::int64_t>(i))));
  deleteRowsNotIn<CycleStepRecord>(db, ids, "\"cycleActionID\" = ?", {cycleActionID.rawValue()});
  for (std::size_t i = 0; i < memberIDs.size(); ++i) {
    CycleStepRecordFields f{cycleActionID.rawValue(), static_cast<std::int64_t>(i), memberIDs[i].rawValue(), 1};
    upsertRecord(db, CycleStepRecord(ids[i], f));
  }
}

// MARK: workspaces, layouts, palette

std::optional<std::string> SQLiteLibraryRepository::behaviorJSON(const WorkspaceContent& content) {
  auto behavior = content.behavior();
  // Content without any behavior to keep is stored as NULL and not as an empty object;
  // workspaceFromRow skips a NULL column and leaves the defaults.
  if (behavior.isEmpty()) return std::nullopt;
  return encodeJSON(behavior.encode());
}

void SQLiteLibraryRepository::saveWorkspace(const ActionID& actionID, const std::optional<std::string>& name,
                                            const WorkspaceContent& content) const {
  saveWorkspaces({{actionID, name, content}});
}

void SQLiteLibraryRepository::saveWorkspaces(const std::vector<WorkspaceSave>& saves) const {
  // Read once, so that all workspaces of one call carry the same update time. They also share one
  // write: if a save throws, the earlier ones of the call are not kept either.
  const double now = wallClockNow();
  database_->write([&](DatabaseConnection& db) {
    for (const auto& save : saves) saveWorkspace(db, save.actionID, save.name, save.content, now, rowFinders_);
  });
}

void SQLiteLibraryRepository::saveWorkspace(DatabaseConnection& db, const ActionID& actionID, const std::optional<std::string>& name,
                                            const WorkspaceContent& content, double now, const RowFinders& finders) {
  std::optional<std::string> topologyJSON;
  // Content without a topology leaves this unset, and the column is then written as NULL, which
  // clears a topology saved earlier.
  if (content.displayTopology) topologyJSON = encodeJSON(content.displayTopology->encode());
  std::optional<std::string> behaviorText = behaviorJSON(content);
  {
    const UUID rowID = canonical("workspace:" + actionID.rawValue());
    // The row this save writes is found by its key; a row of the id under another key among the rows
    // the finder names, or else by a look through the whole table (the first by rowid either way).
    auto existing = fetchAllRecords<WorkspaceRecord>(db, "WHERE \"id\" IN (?, ?) AND \"actionID\" = ? LIMIT 1",
                                                     {rowID.lowercaseText(), rowID.uppercaseText(), actionID.rawValue()});
    if (existing.empty()) {
      // The finder has three answers. No set means it cannot tell, and the whole table is
      // searched. An empty set means there is no such row, and no query runs. A filled set limits
      // the search to those rowids, where the action id is still checked, so the finder may name
      // too many rows but must not miss one.
      std::optional<std::set<std::int64_t>> candidates;
      if (finders.workspaceRows) candidates = finders.workspaceRows(db, actionID);
      if (!candidates)
        existing = fetchAllRecords<WorkspaceRecord>(db, "WHERE \"actionID\" = ? ORDER BY rowid LIMIT 1", {actionID.rawValue()});
      else if (!candidates->empty())
        existing = fetchAllRecords<WorkspaceRecord>(
            db, "WHERE rowid IN (SELECT value FROM json_each(?)) AND \"actionID\" = ? ORDER BY rowid LIMIT 1",
            {rowListJSON(*candidates), actionID.rawValue()});
    }
    WorkspaceRecordFields f;
    f.actionID = actionID.rawValue();
    // A name that is passed in is cleaned and stored. Without one the stored name is carried over,
    // and a workspace that has no row yet gets an empty name.
    f.name = name ? LibraryNames::cleaned(*name) : existing.empty() ? std::string() : existing.front().name;
    f.autoApplyOnTopologyMatch = content.autoApplyOnTopologyMatch;
    f.launchMissingApps = content.launchMissingApps.value_or(false);
    f.displayTopologyJSON = topologyJSON;
    f.behaviorJSON = behaviorText;
    // The time of creation survives later saves; only the update time moves on.
    f.createdAt = existing.empty() ? now : existing.front().createdAt;
    f.updatedAt = now;
    f.schemaVersion = 1;
    upsertRecord(db, WorkspaceRecord(rowID, f));
    // Slots keep the ids they bring with them and are not keyed by position, so moving a slot
    // within the workspace rewrites its own row. The ids listed here are the rows that the
    // deletion below must spare.
    std::vector<UUID> slotIDs;
    for (const auto& slot : content.slots) slotIDs.push_back(slot.id);
    // The rows the finder names are looked up by rowid and deleted under the same condition as a look
    // through the whole table would delete them.
    std::optional<std::set<std::int64_t>> candidates;
    // The same three answers as for the workspace rows: no set leads to the whole table, an empty
    // set to no deletion at all, and a filled set to those rowids. The workspace id is matched in
    // both letter cases because SQLite compares text case-sensitively by default.
    if (finders.slotRows) candidates = finders.slotRows(db, rowID);
    if (!candidates)
      deleteRowsNotIn<WorkspaceSlotRecord>(db, slotIDs, "\"workspaceID\" IN (?, ?)", {rowID.lowercaseText(), rowID.uppercaseText()});
    else if (!candidates->empty())
      deleteRowsNotIn<WorkspaceSlotRecord>(db, slotIDs, "rowid IN (SELECT value FROM json_each(?)) AND \"workspaceID\" IN (?, ?)",
                                           {rowListJSON(*candidates), rowID.lowercaseText(), rowID.uppercaseText()});
    for (std::size_t i = 0; i < content.slots.size(); ++i) {
      const auto& slot = content.slots[i];
      WorkspaceSlotRecordFields sf;
      sf.workspaceID = rowID;
      // The position is the slot's place in the list, counted from 0, so a save also closes gaps
      // left by removed slots.
      sf.positionIndex = static_cast<std::int64_t>(i);
      sf.appJSON = encodeJSON(nlohmann::json(slot.app));
      sf.placementJSON = WorkspaceSlotPlacementPayload::encodedFor(slot);
      sf.displayIndex = slot.displayIndex;
      sf.windowSelectorJSON = encodeJSON(slot.windowSelector.encode());
      sf.schemaVersion = 1;
      upsertRecord(db, WorkspaceSlotRecord(slot.id, sf));
    }
  }
}

ActionID SQLiteLibraryRepository::saveCustomLayout(const std::optional<std::string>& id, const std::string& name,
                                                   const GridRect& gridRect) const {
  return database_->write([&](DatabaseConnection& db) { return saveCustomLayout(db, id, name, gridRect); });
}

ActionID SQLiteLibraryRepository::saveCustomLayout(DatabaseConnection& db, const std::optional<std::string>& id,
                                                   const std::string& name, const GridRect& gridRect) {
  // Without an id a new layout is made under a random one. With an id the same action id results
  // each time, so the call updates that layout. The returned action id is how a caller learns the
  // new one.
  const std::string idText = id ? *id : UUID::random().uppercaseText();
  const ActionID actionID(std::string(ActionID::customLayoutPrefix) + idText);
  const std::string rectJSON = gridRect.jsonText();
  const double now = wallClockNow();
  // Fetched only for its time of creation; the name and the rectangle are overwritten.
  auto existing = fetchAllRecords<LayoutRecord>(db, "WHERE \"actionID\" = ? LIMIT 1", {actionID.rawValue()});
  LayoutRecordFields f{actionID.rawValue(), LibraryNames::cleaned(name), rectJSON, existing.empty() ? now : existing.front().createdAt,
                       now, 1};
  upsertRecord(db, LayoutRecord(canonical("layout:" + actionID.rawValue()), f));
  return actionID;
}

void SQLiteLibraryRepository::setPaletteItems(DatabaseConnection& db, const std::vector<ActionID>& actionIDs) {
  // The items refer to the default palette by its id, so its row is written before them.
  upsertRecord(db, PaletteRecord(PaletteRecord::defaultID(), PaletteRecordFields{"Default", 1}));
  std::vector<UUID> ids;
  ids.reserve(actionIDs.size());
  // The id comes from the action and not from its place, so reordering rewrites `positionIndex` in
  // the same row. An action listed twice shares one id, and its later place is the one that stays.
  for (const auto& a : actionIDs) ids.push_back(canonical("paletteItem:" + a.rawValue()));
  deleteRowsNotIn<PaletteItemRecord>(db, ids);
  for (std::size_t i = 0; i < actionIDs.size(); ++i) {
    PaletteItemRecordFields f{PaletteRecord::defaultID(), actionIDs[i].rawValue(), static_cast<std::int64_t>(i), 1};
    upsertRecord(db, PaletteItemRecord(ids[i], f));
  }
}

void SQLiteLibraryRepository::setPalettePosition(DatabaseConnection& db, double x, double y) {
  // One row holds both the position and the follow switch, and an upsert writes the whole of it.
  // The switch is therefore read first and written back; without a row it is taken as off.
  auto existing = fetchAllRecords<PaletteLayoutPrefRecord>(db, "LIMIT 1");
  PaletteLayoutPrefRecordFields f{x, y, existing.empty() ? false : existing.front().followsMouse, 1};
  upsertRecord(db, PaletteLayoutPrefRecord(PaletteLayoutPrefRecord::singletonID(), f));
}

void SQLiteLibraryRepository::setPaletteFollowsMouse(DatabaseConnection& db, bool followsMouse) {
  // The counterpart of setPalettePosition: here the position is carried over. Without a row it
  // starts at 0.5 and 0.0.
  auto existing = fetchAllRecords<PaletteLayoutPrefRecord>(db, "LIMIT 1");
  PaletteLayoutPrefRecordFields f{existing.empty() ? 0.5 : existing.front().customRelativeX,
                                  existing.empty() ? 0.0 : existing.front().customRelativeY, followsMouse, 1};
  upsertRecord(db, PaletteLayoutPrefRecord(PaletteLayoutPrefRecord::singletonID(), f));
}

void SQLiteLibraryRepository::detachLayoutFromSlots(DatabaseConnection& db, const ActionID& actionID) {
  struct Change {
    std::string id;
    std::string placement;
  };
  // The changes are collected first and written once the select has gone out of scope, so the
  // table is not updated while a statement is still reading it.
  std::vector<Change> changes;
  {
    Statement select = db.prepare("SELECT \"id\", \"placementJSON\" FROM \"workspaceSlotRecord\"");
    while (select.step()) {
      auto payload = WorkspaceSlotPlacementPayload::decode(select.text(1));
      // A placement that does not decode is left as it is, because it cannot be shown to name this
      // layout. The same test passes over slots that use another layout or none.
      if (!payload || payload->placementLayoutID != actionID.rawValue()) continue;
      payload->placementLayoutID.reset();
      auto encoded = payload->encoded();
      // An encoding failure throws before the first UPDATE runs, so no slot has been changed by
      // then.
      if (!encoded) throw encoded.error();
      changes.push_back({select.text(0), *encoded});
    }
  }
  for (const auto& c : changes)
    db.execute("UPDATE \"workspaceSlotRecord\" SET \"placementJSON\" = ? WHERE \"id\" = ?", {c.placement, c.id});
}

std::vector<ActionID> SQLiteLibraryRepository::paletteActionIDs(DatabaseConnection& db) {
  std::vector<ActionID> ids;
  // Reads straight from the table, without the record decoding that readPalette goes through, and
  // orders by position only.
  Statement select = db.prepare("SELECT \"actionID\" FROM \"paletteItemRecord\" ORDER BY \"positionIndex\" ASC");
  while (select.step()) ids.emplace_back(select.text(0));
  return ids;
}

// MARK: LibraryRepository

void SQLiteLibraryRepository::applyDefaultShortcuts() {
  // This method and those after it run the overload that takes a connection inside a single write.
  // The overloads delete stale rows before they add new ones, and one write keeps a failure in
  // between from leaving only the deletion behind.
  database_->write([](DatabaseConnection& db) { applyDefaultShortcuts(db); });
}
void SQLiteLibraryRepository::saveGestureLevels(const GestureLevels& levels) {
  database_->write([&](DatabaseConnection& db) { saveGestureLevels(db, levels); });
}
void SQLiteLibraryRepository::saveCycle(const ActionID& actionID, const std::string& name, bool isBuiltin,
                                        std::int64_t sortOrder) {
  database_->write([&](DatabaseConnection& db) { saveCycle(db, actionID, name, isBuiltin, sortOrder); });
}
void SQLiteLibraryRepository::setCycleSteps(const std::vector<ActionID>& memberIDs, const ActionID& cycleActionID) {
  database_->write([&](DatabaseConnection& db) { setCycleSteps(db, memberIDs, cycleActionID); });
}
LibraryDeletion SQLiteLibraryRepository::deleteAction(const ActionID& actionID) {
  // The deletion's result is passed out through the write, so the caller gets it only if the write
  // did not throw.
  return database_->write([&](DatabaseConnection& db) { return deleteAction(db, actionID); });
}
void SQLiteLibraryRepository::setPaletteItems(const std::vector<ActionID>& actionIDs) {
  database_->write([&](DatabaseConnection& db) { setPaletteItems(db, actionIDs); });
}
void SQLiteLibraryRepository::setPalettePosition(double x, double y) {
  database_->write([&](DatabaseConnection& db) { setPalettePosition(db, x, y); });
}
void SQLiteLibraryRepository::setPaletteFollowsMouse(bool followsMouse) {
  database_->write([&](DatabaseConnection& db) { setPaletteFollowsMouse(db, followsMouse); });
}
void SQLiteLibraryRepository::saveTriggerSettings(const LibraryRuntimeSnapshot::TriggerSettings& settings) {
  database_->write([&](DatabaseConnection& db) { saveTriggerSettings(db, settings); });
}
void SQLiteLibraryRepository::saveBehavior(const LibraryRuntimeSnapshot::Behavior& behavior) {
  database_->write([&](DatabaseConnection& db) { saveBehavior(db, behavior); });
}

bool SQLiteLibraryRepository::applyFirstRunDefaultsIfEmpty(const FirstRunDefaults& d) {
  return database_->write([&](DatabaseConnection& db) {
    // The test and the defaults share one transaction, so a failure part-way leaves the library empty
    // and the next open seeds it again.
    if (db.fetchValue("SELECT 1 FROM \"shortcutBindingRecord\" LIMIT 1")) return false;
    // A row in either of the two tables is enough for the library to count as in use; nothing is
    // then written and the caller gets false.
    if (db.fetchValue("SELECT 1 FROM \"triggerSettingsRecord\" LIMIT 1")) return false;
    saveTriggerSettings(db, d.triggerSettings);
    saveBehavior(db, d.behavior);
    saveGestureLevels(db, d.gestureLevels);
    setPaletteItems(db, d.paletteActionIDs);
    applyDefaultShortcuts(db);
    // The order of these two does not matter, since each reads the row and writes back the half it
    // does not set. This one stores the position with the switch off, and the next turns the
    // switch to its default and keeps the position.
    setPalettePosition(db, d.paletteX, d.paletteY);
    setPaletteFollowsMouse(db, d.paletteFollowsMouse);
    return true;
  });
}

}  // namespace quillmere
