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

namespace quillmere {

namespace {

SQLiteLibrary& currentLibrary() { return LibraryEnvironment::current().library(); }
SQLiteLibraryRepository& currentRepository() { return currentLibrary().repository(); }

// Runs `body` inside the frame: the finisher runs after it on every path, then the result or the error.
template <typename Body>
auto inFrame(const LibraryServices::Finisher& finish, Body&& body) -> decltype(body()) {
  try {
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

template <typename Body>
auto write(Body&& body) {
  return currentRepository().database().write(std::forward<Body>(body));
}

}  // namespace

void LibraryServices::updateWorkspace(const ActionID& actionID, const std::optional<std::string>& name,
                                      const WorkspaceContent& content) {
  auto finish = beginCustomizationChange("user");
  inFrame(finish, [&] {
    const auto& workspaces = currentLibrary().snapshotStore().workspaces().peek();
    bool found = std::any_of(workspaces.begin(), workspaces.end(), [&](const auto& w) { return w.actionID == actionID; });
    if (!found) throw LibraryServicesError::notFound(actionID.rawValue());
    currentRepository().saveWorkspace(actionID, name, content);
  });
}

ActionID LibraryServices::createWorkspace(const std::string& name, const WorkspaceContent& content) {
  auto finish = beginCustomizationChange("user");
  return inFrame(finish, [&] {
    ActionID id(std::string(ActionID::workspacePrefix) + UUID::random().uppercaseText());
    currentRepository().saveWorkspace(id, name, content);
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
  const auto previous = store.storedShortcut(actionID.rawValue());
  store.setStoredShortcut(std::nullopt, actionID.rawValue());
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
    const auto before = currentLibrary().snapshotStore().triggerSettings().peek();
    auto settings = before;
    edit(settings);
    auto columns = SQLiteLibraryRepository::changedColumns(before, settings);
    if (forced && std::find(columns.begin(), columns.end(), *forced) == columns.end()) columns.push_back(*forced);
    const bool newModifier = settings.gestureTriggerModifier != before.gestureTriggerModifier;
    // One write: the levels freed of the new trigger modifier and the settings land together or not at all.
    write([&](DatabaseConnection& db) {
      if (newModifier)
        db.execute("UPDATE \"gestureLevelRecord\" SET \"aux\" = NULL WHERE \"aux\" = ?",
                   {std::string(settings.gestureTriggerModifier.rawValue())});
      SQLiteLibraryRepository::saveTriggerSettingsColumns(db, settings, columns);
    });
  });
}

}  // namespace

void LibraryServices::updateTriggerSettings(const std::function<void(LibraryRuntimeSnapshot::TriggerSettings&)>& edit) {
  writeTriggerSettings(edit, std::nullopt);
}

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

LibraryDeletion LibraryServices::deleteAction(const ActionID& actionID) {
  auto finish = beginCustomizationChange("user", std::nullopt, [key = actionID.rawValue()] {
    return std::optional<std::set<std::string>>(std::set<std::string>{key});
  });
  return inFrame(finish, [&] {
    auto& repository = currentRepository();
    return write([&](DatabaseConnection& db) { return repository.deleteAction(db, actionID); });
  });
}

std::vector<ActionID> LibraryServices::normalizedPaletteActionIDs(const std::vector<ActionID>& ids) {
  const auto& registry = LibraryEnvironment::current().registry();
  std::vector<ActionID> kept;
  std::unordered_set<ActionID> seen;
  for (const auto& id : ids) {
    if (kept.size() >= 12) break;
    if (!registry.isRegistered(id) || !seen.insert(id).second) continue;
    kept.push_back(id);
  }
  return kept;
}

void LibraryServices::updatePaletteActions(const std::vector<ActionID>& ids) {
  auto finish = beginCustomizationChange("user");
  inFrame(finish, [&] {
    auto normalized = normalizedPaletteActionIDs(ids);
    write([&](DatabaseConnection& db) { SQLiteLibraryRepository::setPaletteItems(db, normalized); });
  });
}

void LibraryServices::restoreDefaultPaletteLayouts() {
  auto finish = beginCustomizationChange("user", std::string("reset"));
  inFrame(finish, [&] {
    auto ids = DefaultPaletteActions::defaultPaletteActionIDs(WindowControlBackend::current() != WindowControlBackend::accessibility);
    write([&](DatabaseConnection& db) { SQLiteLibraryRepository::setPaletteItems(db, ids); });
  });
}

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
