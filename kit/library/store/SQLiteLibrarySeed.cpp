/*
 * Brings the stored cycle rows in line with the BuiltinCycle table and passes first-run defaults
 * to the repository. Reads go through the DatabaseQueue and writes through the LibraryRepository.
 * The cycle passes depend on their order: deletions and member repairs work from one early read,
 * while adding and renumbering each read again to see what was just written. Cycles already in the
 * expected state are not saved again.
 */
#include "kit/library/store/SQLiteLibrarySeed.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "core/backends/WindowControlBackend.h"
#include "core/services/Logger.h"
#include "kit/library/LibraryLayoutRecords.h"
#include "kit/library/LibraryNormalizer.h"
#include "kit/library/sqlite/DatabaseQueue.h"
#include "kit/vocabulary/BuiltinCycle.h"
#include "kit/vocabulary/DefaultPaletteActions.h"

namespace quillmere {

FirstRunDefaults SQLiteLibrarySeed::firstRunDefaults() {
  FirstRunDefaults d;
  d.gestureLevels.levels = {GestureLevelConfig{}, GestureLevelConfig{GestureTriggerModifier::control}};
  // The flag is true for every window-control backend except accessibility, so the default palette
  // depends on the backend in use at this moment.
  d.paletteActionIDs =
      DefaultPaletteActions::defaultPaletteActionIDs(WindowControlBackend::current() != WindowControlBackend::accessibility);
  return d;
}

void SQLiteLibrarySeed::seed(LibraryRepository& repository, DatabaseQueue& database) {
  LibraryNormalizer::run(database, "Library open");
  seedCycles(repository, database);
  repository.applyFirstRunDefaultsIfEmpty(firstRunDefaults());
}

void SQLiteLibrarySeed::seedCycles(LibraryRepository& repository, DatabaseQueue& database) {
  struct Rows {
    std::vector<CycleRecord> cycles;
    std::vector<CycleStepRecord> steps;
  };
  auto rows = database.read([](DatabaseConnection& db) {
    return Rows{fetchAllRecords<CycleRecord>(db), fetchAllRecords<CycleStepRecord>(db)};
  });
  auto sorted = rows.cycles;
  // Ties on sortOrder fall back to the uppercased row id, so which of several rows sharing an
  // actionID counts as first does not depend on fetch order.
  std::stable_sort(sorted.begin(), sorted.end(), [](const CycleRecord& a, const CycleRecord& b) {
    if (a.sortOrder != b.sortOrder) return a.sortOrder < b.sortOrder;
    return a.id().uppercaseText() < b.id().uppercaseText();
  });

  std::unordered_map<std::string, std::vector<const CycleStepRecord*>> stepsByCycle;
  for (const auto& s : rows.steps) stepsByCycle[s.cycleActionID].push_back(&s);
  std::unordered_map<std::string, std::vector<std::string>> membersByID;
  for (const auto& c : sorted) {
    if (membersByID.count(c.actionID)) continue;  // the first row of an id wins
    // Copied, so that sorting leaves the map alone. A cycle without steps gets an empty list,
    // which differs from any non-empty default list below.
    auto steps = stepsByCycle[c.actionID];
    std::stable_sort(steps.begin(), steps.end(),
                     [](const CycleStepRecord* a, const CycleStepRecord* b) { return a->positionIndex < b->positionIndex; });
    std::vector<std::string> members;
    for (const auto* s : steps) members.push_back(s->memberActionID);
    membersByID.emplace(c.actionID, std::move(members));
  }

  std::map<std::string, int> counts;
  for (const auto& c : sorted) ++counts[c.actionID];
  std::vector<std::string> duplicates;
  for (const auto& [id, n] : counts)
    if (n > 1) duplicates.push_back(id);
  if (!duplicates.empty()) {
    std::string list = "[";
    for (std::size_t i = 0; i < duplicates.size(); ++i) list += (i ? ", \"" : "\"") + duplicates[i] + "\"";
    Logger::error("SQLiteLibrarySeed.seedCycles: duplicate cycleRecord actionIDs " + list + "]; keeping the first row of each");
  }

  auto firstWithID = [](const std::vector<CycleRecord>& list, const std::string& id) -> const CycleRecord* {
    for (const auto& c : list)
      if (c.actionID == id) return &c;
    return nullptr;
  };

  // Stale built-ins.
  for (const auto& c : sorted)
    if (c.isBuiltin != 0 && !BuiltinCycle::isBuiltinCycleID(c.actionID)) repository.deleteAction(ActionID(c.actionID));

  // Built-ins whose members changed.
  for (const auto& entry : BuiltinCycle::all()) {
    const auto id = entry.actionID();
    const CycleRecord* row = firstWithID(sorted, id.rawValue());
    // A row with a built-in's id that is not flagged built-in is left alone; its id also counts as
    // present below, so no built-in is added beside it.
    if (!row || row->isBuiltin == 0) continue;
    std::vector<std::string> expected;
    for (const auto& m : entry.defaultMemberIDs()) expected.push_back(m.rawValue());
    // Order counts: stored a, b against defaults b, a is a change. A differing name alone does not
    // trigger a save here.
    if (membersByID[row->actionID] == expected) continue;
    repository.saveCycle(id, entry.name, true, row->sortOrder);
    repository.setCycleSteps(entry.defaultMemberIDs(), id);
  }

  // Missing built-ins.
  auto current = database.read([](DatabaseConnection& db) { return fetchAllRecords<CycleRecord>(db); });
  std::set<std::string> present;
  // Starting at -1 gives the first added cycle order 0 when none are stored; with a highest order
  // of 14, new ones get 15, 16 and so on, until the renumbering below.
  std::int64_t highest = -1;
  for (const auto& c : current) {
    present.insert(c.actionID);
    highest = std::max(highest, c.sortOrder);
  }
  std::int64_t next = highest + 1;
  for (const auto& entry : BuiltinCycle::all()) {
    const auto id = entry.actionID();
    if (present.count(id.rawValue())) continue;
    repository.saveCycle(id, entry.name, true, next);
    repository.setCycleSteps(entry.defaultMemberIDs(), id);
    ++next;
  }

  // Renumber: built-ins 0 to 11 in table order, the user's cycles from 12 in their previous order.
  current = database.read([](DatabaseConnection& db) { return fetchAllRecords<CycleRecord>(db); });
  const auto& builtins = BuiltinCycle::all();
  for (std::size_t i = 0; i < builtins.size(); ++i) {
    const CycleRecord* row = firstWithID(current, builtins[i].actionID().rawValue());
    if (row && row->isBuiltin != 0 && row->sortOrder != static_cast<std::int64_t>(i))
      repository.saveCycle(builtins[i].actionID(), builtins[i].name, true, static_cast<std::int64_t>(i));
  }
  std::vector<const CycleRecord*> user;
  for (const auto& c : current)
    if (c.isBuiltin == 0) user.push_back(&c);
  // Ties keep the fetch order. The pointers refer into current, which must not be reassigned
  // before the loop below ends.
  std::stable_sort(user.begin(), user.end(), [](const CycleRecord* a, const CycleRecord* b) { return a->sortOrder < b->sortOrder; });
  for (std::size_t k = 0; k < user.size(); ++k) {
    // With 12 built-ins, user cycles at 14, 20 and 31 become 12, 13 and 14.
    const auto order = static_cast<std::int64_t>(builtins.size() + k);
    if (user[k]->sortOrder != order) repository.saveCycle(ActionID(user[k]->actionID), user[k]->name, false, order);
  }
}

}  // namespace quillmere
