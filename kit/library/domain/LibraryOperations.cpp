// The domain operations on workspaces, shortcuts, gestures, the palette and the trigger settings.
#include <algorithm>

#include "core/backends/WindowControlBackend.h"
#include "core/services/Logger.h"
#include "kit/library/domain/LibraryEnvironment.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/library/sqlite/DatabaseQueue.h"
#include "kit/library/store/SQLiteLibrary.h"
#include "kit/library/store/SQLiteLibraryRepository.h"
#include "kit/vocabulary/DefaultPaletteActions.h"
#include "kit/vocabulary/LibraryNames.h"
#include "kit/vocabulary/WorkspaceBounds.h"

namespace quillmere {

namespace {

// Both helpers look the environment up on each call, so they follow the thread's binding and throw
// std::logic_error when no library is open.
SQLiteLibrary& currentLibrary() { return LibraryEnvironment::current().library(); }
SQLiteLibraryRepository& currentRepository() { return currentLibrary().repository(); }

// Runs `body` inside the frame: the finisher runs after it on every path, then the result or the error.
template <typename Body>
auto inFrame(const LibraryServices::Finisher& finish, Body&& body) -> decltype(body()) {
  try {
    // A void result cannot be stored in a variable, hence the two branches. In the other one the
    // result is kept in a local, so the finisher has rebuilt and published before the caller
    // receives, for example, the id of a new workspace.
    if constexpr (std::is_void_v<decltype(body())>) {
      body();
      finish();
    } else {
      auto result = body();
      finish();
      return result;
    }
  } catch (...) {
    finish();
    throw;
  }
}

// Nothing beyond the bounds is written: the library must read back whatever it holds.
void requireWithinBounds(const ActionID& actionID, const WorkspaceContent& content) {
  if (auto refused = WorkspaceBounds::refusal(content)) throw LibraryServicesError::workspaceTooLarge(actionID.rawValue(), *refused);
}

// A name as the editors keep it; a name that cleans to nothing keeps the stored one (none).
std::optional<std::string> cleanedName(const std::optional<std::string>& name) {
  if (!name) return std::nullopt;
  std::string cleaned = LibraryNames::cleaned(*name);
  // No name given and a name that cleans to nothing look the same to callers: updateWorkspace
  // passes the absence on, while createWorkspace and saveCustomLayout replace it with an automatic
  // name.
  if (cleaned.empty()) return std::nullopt;
  return cleaned;
}

// Hands the body's return value through, which is how a LibraryDeletion or a new layout id gets
// out of the transaction. An exception from the body or the database passes on to the surrounding
// frame.
template <typename Body>
auto write(Body&& body) {
  return currentRepository().database().write(std::forward<Body>(body));
}

}  // namespace

// Existence is checked against the published snapshot, so a workspace that is in the database but
// not yet published counts as not found. Both checks come before the save and run inside the
// frame, so a refusal still runs the finisher.
void LibraryServices::updateWorkspace(const ActionID& actionID, const std::optional<std::string>& name,
                                      const WorkspaceContent& content) {
  auto finish = beginCustomizationChange("user");
  inFrame(finish, [&] {
    const auto& workspaces = currentLibrary().snapshotStore().workspaces().peek();
    bool found = std::any_of(workspaces.begin(), workspaces.end(), [&](const auto& w) { return w.actionID == actionID; });
    if (!found) throw LibraryServicesError::notFound(actionID.rawValue());
    requireWithinBounds(actionID, content);
    currentRepository().saveWorkspace(actionID, cleanedName(name), content);
  });
}

void LibraryServices::updateWorkspaces(const std::vector<std::pair<ActionID, WorkspaceContent>>& contents) {
  auto finish = beginCustomizationChange("user");
  inFrame(finish, [&] {
    const auto& workspaces = currentLibrary().snapshotStore().workspaces().peek();
    // Saves are collected first and written after the loop. With three entries of which the second
    // is unknown, the throw comes before saveWorkspaces, so the first is not written either.
    std::vector<SQLiteLibraryRepository::WorkspaceSave> saves;
    for (const auto& entry : contents) {
      const ActionID& actionID = entry.first;
      bool found = std::any_of(workspaces.begin(), workspaces.end(), [&](const auto& w) { return w.actionID == actionID; });
      if (!found) throw LibraryServicesError::notFound(actionID.rawValue());
      requireWithinBounds(actionID, entry.second);
      // The empty name stands for keeping the stored one; this path changes contents alone.
      saves.push_back({actionID, std::nullopt, entry.second});
    }
    currentRepository().saveWorkspaces(saves);
  });
}

bool LibraryServices::keepsChangesOnlyUntilQuit() {
  // Asked first because current() throws when no library is open; here that case is simply a no.
  if (!LibraryEnvironment::hasCurrent()) return false;
  const auto& issue = LibraryEnvironment::current().library().openIssue();
  return issue && issue->isInMemory();
}

ActionID LibraryServices::createWorkspace(const std::string& name, const WorkspaceContent& content) {
  auto finish = beginCustomizationChange("user");
  return inFrame(finish, [&] {
    // The id is made before the bounds check so that a refusal can name it. Nothing is stored
    // under it until the save below.
    ActionID id(std::string(ActionID::workspacePrefix) + UUID::random().uppercaseText());
    requireWithinBounds(id, content);
    currentRepository().saveWorkspace(id, cleanedName(name).value_or(LibraryNames::automaticWorkspaceName()), content);
    return id;
  });
}

void LibraryServices::bindShortcut(const ActionID& actionID, const KeyboardShortcut& shortcut) {
  auto finish = beginCustomizationChange("user");
  inFrame(finish, [&] {
    write([&](DatabaseConnection& db) {
      SQLiteLibraryRepository::bindShortcut(db, actionID, shortcut.keyCode, shortcut.modifierFlags);
    });
  });
}

// The source is the caller's, so a removal can be reported as something other than a user edit;
// deleteShortcutBindingAndClearCache passes its own changeSource through here.
void LibraryServices::unbindShortcut(const ActionID& actionID, const std::string& source) {
  auto finish = beginCustomizationChange(source);
  inFrame(finish, [&] { write([&](DatabaseConnection& db) { SQLiteLibraryRepository::unbindShortcut(db, actionID); }); });
}

void LibraryServices::reassignShortcut(const ActionID& actionID, const KeyboardShortcut& shortcut,
                                       const std::vector<ActionID>& takenFrom) {
  // The analytics key of a shortcut binding; the bindings it takes the combination from are the cascade.
  const std::string ownKey = "shortcut:" + actionID.rawValue();
  auto finish = beginCustomizationChange("user", std::nullopt, [ownKey] { return std::optional<std::set<std::string>>({ownKey}); },
                                         std::string("cascade"));
  inFrame(finish, [&] {
    write([&](DatabaseConnection& db) {
      // Releasing comes before binding, so an action that also appears in takenFrom still ends up
      // with the new combination. Both steps share one transaction, and a failure in the second
      // brings the released bindings back.
      for (const auto& other : takenFrom) SQLiteLibraryRepository::unbindShortcut(db, other);
      SQLiteLibraryRepository::bindShortcut(db, actionID, shortcut.keyCode, shortcut.modifierFlags);
    });
  });
}

void LibraryServices::restoreDefaultShortcuts() {
  auto finish = beginCustomizationChange("user", std::string("reset"));
  inFrame(finish, [&] { write([](DatabaseConnection& db) { SQLiteLibraryRepository::applyDefaultShortcuts(db); }); });
}

void LibraryServices::deleteShortcutBindingAndClearCache(const ActionID& actionID, const std::string& changeSource) {
  ShortcutStoring& store = LibraryEnvironment::current().shortcutStore();
  // Must be read before the entry is cleared on the next line, as it is the sole copy from which a
  // failed removal can be undone.
  const auto previous = store.storedShortcut(actionID.rawValue());
  store.setStoredShortcut(std::nullopt, actionID.rawValue());
  // unbindShortcut opens and finishes its own change frame. When it throws, its finisher has
  // already run, so the registrar entry is put back after that rebuild rather than before it.
  try {
    unbindShortcut(actionID, changeSource);
  } catch (const std::exception& error) {
    // The library still binds the shortcut: give the registrar its entry back, so the two agree.
    if (previous) store.setStoredShortcut(previous, actionID.rawValue());
    Logger::error("Failed to delete shortcut binding for " + actionID.rawValue() + ": " + error.what());
    throw;
  }
}

void LibraryServices::setGestureBinding(const std::string& gesture, const std::map<std::string, ActionID>& levels) {
  auto finish = beginCustomizationChange("user");
  inFrame(finish, [&] {
    // Level keys arrive as text and are stored as whole numbers; a key that does not parse is
    // dropped without an error. If two texts parse to the same number, the one later in the map's
    // string order wins.
    std::unordered_map<std::int64_t, ActionID> table;
    for (const auto& [text, id] : levels)
      if (auto level = repository_detail::parseWholeNumber(text)) table.insert_or_assign(*level, id);
    write([&](DatabaseConnection& db) { SQLiteLibraryRepository::setGestureBinding(db, gesture, table); });
  });
}

void LibraryServices::removeGestureBinding(const std::string& gesture) {
  auto finish = beginCustomizationChange("user");
  inFrame(finish, [&] { write([&](DatabaseConnection& db) { SQLiteLibraryRepository::removeGestureBinding(db, gesture); }); });
}

void LibraryServices::updateGestureLevels(const GestureLevels& levels) {
  auto finish = beginCustomizationChange("user");
  inFrame(finish, [&] { write([&](DatabaseConnection& db) { SQLiteLibraryRepository::saveGestureLevels(db, levels); }); });
}

// Returns what the write removed, in the form restoreDeletion accepts to put it back.
LibraryDeletion LibraryServices::removeHighestGestureLevel() {
  auto finish = beginCustomizationChange("user");
  return inFrame(finish, [&] {
    return write([](DatabaseConnection& db) { return SQLiteLibraryRepository::removeHighestGestureLevel(db); });
  });
}

namespace {

// The columns the edit changed, and `forced` also when unchanged.
void writeTriggerSettings(const std::function<void(LibraryRuntimeSnapshot::TriggerSettings&)>& edit,
                          std::optional<std::string_view> forced) {
  auto finish = LibraryServices::beginCustomizationChange("user", std::nullopt, {}, std::string("cascade"));
  inFrame(finish, [&] {
    // A copy, not a reference: it stays the baseline for the column comparison and the modifier
    // check while the edit works on a second copy.
    const auto before = currentLibrary().snapshotStore().triggerSettings().peek();
    auto settings = before;
    edit(settings);
    auto columns = SQLiteLibraryRepository::changedColumns(before, settings);
    // Setting a field to the value already published gives an empty difference, so the forced
    // column becomes the whole list. When the edit did change that field, the search keeps its
    // column from being listed twice.
    if (forced && std::find(columns.begin(), columns.end(), *forced) == columns.end()) columns.push_back(*forced);
    const bool newModifier = settings.gestureTriggerModifier != before.gestureTriggerModifier;
    // One write: the levels freed of the new trigger modifier and the settings land together or not at all.
    write([&](DatabaseConnection& db) {
      // The match is on the new modifier. If the trigger changes from A to B, levels whose extra
      // modifier is B lose it, since B is now the trigger itself; levels that use A keep it.
      if (newModifier)
        db.execute("UPDATE \"gestureLevelRecord\" SET \"aux\" = NULL WHERE \"aux\" = ?",
                   {std::string(settings.gestureTriggerModifier.rawValue())});
      SQLiteLibraryRepository::saveTriggerSettingsColumns(db, settings, columns);
    });
  });
}

}  // namespace

// No column is forced, so an edit that changes nothing yields an empty column list.
void LibraryServices::updateTriggerSettings(const std::function<void(LibraryRuntimeSnapshot::TriggerSettings&)>& edit) {
  writeTriggerSettings(edit, std::nullopt);
}

// The member pointer serves twice: to set the field in the copied settings and to look up the
// column that is written even when the value is unchanged.
void LibraryServices::updateTriggerSetting(bool LibraryRuntimeSnapshot::TriggerSettings::*field, bool value) {
  writeTriggerSettings([&](LibraryRuntimeSnapshot::TriggerSettings& t) { t.*field = value; },
                       SQLiteLibraryRepository::triggerSettingsColumn(field));
}

void LibraryServices::updateTriggerSetting(TriggerPresentation LibraryRuntimeSnapshot::TriggerSettings::*field,
                                           TriggerPresentation value) {
  writeTriggerSettings([&](LibraryRuntimeSnapshot::TriggerSettings& t) { t.*field = value; },
                       SQLiteLibraryRepository::triggerSettingsColumn(field));
}

namespace {

// Runs outside the change frame, so it has to rebuild and publish by itself. The whole behaviour
// value is handed over, but the column list names one field; the others come from the published
// copy and may be older than the stored row. A write that throws skips the rebuild.
template <typename T>
void writeBehaviorField(T LibraryRuntimeSnapshot::Behavior::*field, T value) {
  SQLiteLibrary& library = currentLibrary();
  auto behavior = library.snapshotStore().behavior().peek();
  behavior.*field = value;
  const std::string_view column = SQLiteLibraryRepository::behaviorColumn(field);
  library.repository().database().write(
      [&](DatabaseConnection& db) { SQLiteLibraryRepository::saveBehaviorColumns(db, behavior, {column}); });
  library.rebuildAndPublish();
}

}  // namespace

void LibraryServices::updateBehavior(bool LibraryRuntimeSnapshot::Behavior::*field, bool value) {
  writeBehaviorField(field, value);
}

void LibraryServices::updateBehavior(double LibraryRuntimeSnapshot::Behavior::*field, double value) {
  writeBehaviorField(field, value);
}

// The change is keyed by the action's own id. The deletion record is produced in the same
// transaction that removes the action, so it matches what was removed and can be given to
// restoreDeletion for undo.
LibraryDeletion LibraryServices::deleteAction(const ActionID& actionID) {
  auto finish = beginCustomizationChange("user", std::nullopt, [key = actionID.rawValue()] {
    return std::optional<std::set<std::string>>(std::set<std::string>{key});
  });
  return inFrame(finish, [&] {
    auto& repository = currentRepository();
    return write([&](DatabaseConnection& db) { return repository.deleteAction(db, actionID); });
  });
}

ActionID LibraryServices::saveCustomLayout(const CustomLayoutSave& save) {
  // The bindings the shortcut takes from other actions are the cascade of this change.
  auto finish = beginCustomizationChange("user", std::nullopt, {}, std::string("cascade"));
  return inFrame(finish, [&] {
    return write([&](DatabaseConnection& db) {
      // The layout is saved first because the later steps need its id, which a new layout does not
      // have until now.
      const ActionID id = SQLiteLibraryRepository::saveCustomLayout(
          db, save.customLayoutID, cleanedName(save.name).value_or(LibraryNames::automaticLayoutName()), save.gridRect);
      // The layout itself is skipped: with no new shortcut and clearsShortcut unset, nothing below
      // would bind it again, and it would lose its own binding.
      for (const auto& other : save.reassigning)
        if (other != id) SQLiteLibraryRepository::unbindShortcut(db, other);
      // A given shortcut takes precedence over clearsShortcut. With neither, the layout's existing
      // binding is left untouched.
      if (save.shortcut) SQLiteLibraryRepository::bindShortcut(db, id, save.shortcut->keyCode, save.shortcut->modifierFlags);
      else if (save.clearsShortcut) SQLiteLibraryRepository::unbindShortcut(db, id);
      if (save.addToPalette) {
        // Read through the write's own connection rather than the published snapshot, so the
        // append starts from the stored list. With 11 entries the layout becomes the twelfth; with
        // 12 the palette stays as it is, and the layout is still saved.
        auto items = SQLiteLibraryRepository::paletteActionIDs(db);
        // A full palette, or one that has the layout already, is left alone.
        if (items.size() < 12 && std::find(items.begin(), items.end(), id) == items.end()) {
          items.push_back(id);
          SQLiteLibraryRepository::setPaletteItems(db, items);
        }
      }
      return id;
    });
  });
}

void LibraryServices::restoreDeletion(const LibraryDeletion& deletion) {
  // Returning before the frame opens means an empty deletion causes no write, no rebuild and no
  // reported change.
  if (deletion.isEmpty()) return;
  auto finish = beginCustomizationChange("user");
  inFrame(finish, [&] { write([&](DatabaseConnection& db) { LibraryDeletion::restore(deletion, db); }); });
}

// Keeps the caller's order and the first occurrence of each registered id, up to 12. Given A, X,
// A, B with X unregistered, the result is A, B.
std::vector<ActionID> LibraryServices::normalizedPaletteActionIDs(const std::vector<ActionID>& ids) {
  const auto& registry = LibraryEnvironment::current().registry();
  std::vector<ActionID> kept;
  std::unordered_set<ActionID> seen;
  for (const auto& id : ids) {
    if (kept.size() >= 12) break;
    // Skipped ids do not use up a place, because the limit counts kept entries: twelve valid ids
    // that follow an unknown one all fit.
    if (!registry.isRegistered(id) || !seen.insert(id).second) continue;
    kept.push_back(id);
  }
  return kept;
}

void LibraryServices::updatePaletteActions(const std::vector<ActionID>& ids) {
  auto finish = beginCustomizationChange("user");
  inFrame(finish, [&] {
    // Normalizing happens inside the frame, against the current registry. A list without a
    // registered id becomes empty and is still written, which replaces the former items.
    auto normalized = normalizedPaletteActionIDs(ids);
    write([&](DatabaseConnection& db) { SQLiteLibraryRepository::setPaletteItems(db, normalized); });
  });
}

void LibraryServices::restoreDefaultPaletteLayouts() {
  auto finish = beginCustomizationChange("user", std::string("reset"));
  inFrame(finish, [&] {
    // The default set depends on the active window backend: the flag is false for accessibility
    // and true for the others. The ids are written as returned, without going through
    // normalizedPaletteActionIDs.
    auto ids = DefaultPaletteActions::defaultPaletteActionIDs(WindowControlBackend::current() != WindowControlBackend::accessibility);
    write([&](DatabaseConnection& db) { SQLiteLibraryRepository::setPaletteItems(db, ids); });
  });
}

// The position and the follow-mouse flag are separate operations, each with its own frame, so
// changing both rebuilds the snapshot twice.
void LibraryServices::setPalettePosition(double x, double y) {
  auto finish = beginCustomizationChange("user");
  inFrame(finish, [&] { write([&](DatabaseConnection& db) { SQLiteLibraryRepository::setPalettePosition(db, x, y); }); });
}

void LibraryServices::setPaletteFollowsMouse(bool followsMouse) {
  auto finish = beginCustomizationChange("user");
  inFrame(finish, [&] {
    write([&](DatabaseConnection& db) { SQLiteLibraryRepository::setPaletteFollowsMouse(db, followsMouse); });
  });
}

}  // namespace quillmere
