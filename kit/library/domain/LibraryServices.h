// LibraryServices: the operations through which the settings, the workspace commands and the editors
// change the library. Each runs its repository writes inside a change frame: the frame reads the
// library's state for analytics first (only when there is an analytics sink), and its finisher, run after
// the writes on every path, rebuilds and publishes the snapshot and reports the change as
// "customization_changed" events. Errors are rethrown after the finisher has run. Checks read the
// published store, never the database. Main thread; the writes wait for the database.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/appearance/GridRect.h"
#include "kit/library/LibraryDeletion.h"
#include "kit/library/domain/LibraryChangeReporter.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"
#include "kit/vocabulary/KeyboardShortcut.h"
#include "platform/runloop/Task.h"

namespace quillmere {

class SQLiteLibrary;

class LibraryServicesError : public std::runtime_error {
 public:
  enum class Kind { notFound, cycleTooFewMembers, cycleDuplicateMembers, workspaceTooLarge };
  static LibraryServicesError notFound(std::string actionID) { return {Kind::notFound, std::move(actionID), 0}; }
  static LibraryServicesError cycleTooFewMembers(std::int64_t minimum) { return {Kind::cycleTooFewMembers, {}, minimum}; }
  static LibraryServicesError cycleDuplicateMembers() { return {Kind::cycleDuplicateMembers, {}, 0}; }
  // A workspace beyond WorkspaceBounds: nothing was written. The description names the bound ("the
  // workspace has 1,001 windows (at most 1,000)").
  static LibraryServicesError workspaceTooLarge(std::string actionID, const std::string& reason) {
    return {Kind::workspaceTooLarge, std::move(actionID), 0, reason};
  }

  Kind kind() const { return kind_; }
  const std::string& actionID() const { return actionID_; }
  std::int64_t minimum() const { return minimum_; }
  friend bool operator==(const LibraryServicesError& a, const LibraryServicesError& b) {
    return a.kind_ == b.kind_ && a.actionID_ == b.actionID_ && a.minimum_ == b.minimum_;
  }

 private:
  LibraryServicesError(Kind kind, std::string actionID, std::int64_t minimum, const std::string& reason = {});
  Kind kind_;
  std::string actionID_;
  std::int64_t minimum_;
};

struct LibraryImportOutcome {
  std::optional<std::filesystem::path> backupURL;  // the safety copy, when one was written
  std::int64_t skippedReferenceCount{0};
  friend bool operator==(const LibraryImportOutcome&, const LibraryImportOutcome&) = default;
};

class LibraryImportError : public std::runtime_error {
 public:
  enum class Kind { backupFailed };
  // `reason`: why the safety copy could not be written, for the description.
  explicit LibraryImportError(const std::string& reason = {})
      : std::runtime_error(reason.empty() ? std::string("the safety copy of the library could not be written")
                                          : "the safety copy of the library could not be written: " + reason) {}
  Kind kind() const { return Kind::backupFailed; }
};

struct LibraryServices {
  LibraryServices() = delete;

  using Finisher = std::function<void()>;
  using AffectedKeys = std::function<std::optional<std::set<std::string>>()>;

  // Directs the frame's analytics to `sink` for the life of the scope, on this thread.
  class ScopedAnalytics {
   public:
    explicit ScopedAnalytics(LibraryChangeReporter& sink);
    ~ScopedAnalytics();
    ScopedAnalytics(const ScopedAnalytics&) = delete;
    ScopedAnalytics& operator=(const ScopedAnalytics&) = delete;

   private:
    LibraryChangeReporter* previous_;
  };
  static LibraryChangeReporter* taskLocalAnalytics();
  // The program's reporter, asked for on each change of the live library outside tests; the composition
  // root installs it.
  static void setProgramReporter(std::function<LibraryChangeReporter*()> provider);

  // The change frame. Call the finisher exactly once, after the writes, whether they succeeded or not.
  static Finisher beginCustomizationChange(const std::string& source, std::optional<std::string> operation = std::nullopt,
                                           AffectedKeys affectedKeys = {}, std::optional<std::string> cascadeSource = std::nullopt);

  // Whether the current library is held in memory because its file could not be opened at start: what is
  // saved now is kept only until the program quits.
  static bool keepsChangesOnlyUntilQuit();

  // Workspaces.
  static void updateWorkspace(const ActionID& actionID, const std::optional<std::string>& name, const WorkspaceContent& content);
  static ActionID createWorkspace(const std::string& name, const WorkspaceContent& content);
  // The contents of several workspaces (names kept) in one database write inside one change frame: every
  // workspace is written, or none. Throws notFound, before writing anything, for the first id that is not
  // a stored workspace; a failed write changes no workspace.
  static void updateWorkspaces(const std::vector<std::pair<ActionID, WorkspaceContent>>& contents);

  // Shortcuts.
  static void bindShortcut(const ActionID& actionID, const KeyboardShortcut& shortcut);
  static void unbindShortcut(const ActionID& actionID, const std::string& source);
  // Takes the combination from `takenFrom` and binds it to `actionID` in one database write and one
  // change frame: this action's binding is the user's change, the removed ones its cascade. A failure
  // changes no binding.
  static void reassignShortcut(const ActionID& actionID, const KeyboardShortcut& shortcut, const std::vector<ActionID>& takenFrom);
  static void restoreDefaultShortcuts();
  // Removes the registrar's entry first, so the hot key goes at once, then the binding. When the database
  // refuses, the registrar entry is put back (registrar and library agree again), the failure is logged
  // and rethrown.
  static void deleteShortcutBindingAndClearCache(const ActionID& actionID, const std::string& changeSource);

  // Gestures.
  static void setGestureBinding(const std::string& gesture, const std::map<std::string, ActionID>& levels);
  static void removeGestureBinding(const std::string& gesture);
  static void updateGestureLevels(const GestureLevels& levels);
  static LibraryDeletion removeHighestGestureLevel();
  // Applies `edit` to the published trigger settings and writes only the columns it changed, so that a
  // setting committed underneath (another process, the sync) stays; a new trigger modifier also leaves
  // every gesture level that used it without its extra modifier, in the same write.
  static void updateTriggerSettings(const std::function<void(LibraryRuntimeSnapshot::TriggerSettings&)>& edit);
  // One field of the trigger settings, written as its column also when the published value is the same
  // (another process may have stored a different one).
  static void updateTriggerSetting(bool LibraryRuntimeSnapshot::TriggerSettings::*field, bool value);
  static void updateTriggerSetting(TriggerPresentation LibraryRuntimeSnapshot::TriggerSettings::*field, TriggerPresentation value);

  // Settings: one field of the behaviour row, written as its column only, in one write transaction of
  // the current library; then the library rebuilds and publishes. Every value is written, also an
  // unchanged one. Not a customisation change (no usage event). Throws the write's error, and nothing
  // is published then.
  static void updateBehavior(bool LibraryRuntimeSnapshot::Behavior::*field, bool value);
  static void updateBehavior(double LibraryRuntimeSnapshot::Behavior::*field, double value);

  // One save of the custom layout editor.
  struct CustomLayoutSave {
    std::string name;
    GridRect gridRect;
    // The part after "layout.place.custom."; none makes a new one.
    std::optional<std::string> customLayoutID;
    std::optional<KeyboardShortcut> shortcut;
    // Actions whose binding the shortcut takes; their removal is reported as "cascade".
    std::vector<ActionID> reassigning;
    // No shortcut and this set: the layout's own binding is removed.
    bool clearsShortcut{false};
    bool addToPalette{false};
  };
  // The layout, the bindings it takes from others, its own binding and its palette entry (appended when
  // the palette has room and lacks it), all in one write inside one change frame: a failure leaves the
  // library as it was. Answers the layout's action id.
  static ActionID saveCustomLayout(const CustomLayoutSave& save);

  // Deletion of any action, for undo.
  static LibraryDeletion deleteAction(const ActionID& actionID);
  // Puts a captured deletion back, as a user change, in one write (nothing for an empty one); the
  // library is published again whether or not the write threw, and the error is passed on.
  static void restoreDeletion(const LibraryDeletion& deletion);

  // The palette.
  static std::vector<ActionID> normalizedPaletteActionIDs(const std::vector<ActionID>& ids);
  static void updatePaletteActions(const std::vector<ActionID>& ids);
  static void restoreDefaultPaletteLayouts();
  static void setPalettePosition(double x, double y);
  static void setPaletteFollowsMouse(bool followsMouse);

  // Cycles.
  static std::string uniqueCycleName(const std::string& name, const std::unordered_set<std::string>& taken);
  static ActionID createCycle(const std::string& name, const std::vector<ActionID>& memberIDs);
  static void setCycleMembers(const ActionID& cycleActionID, const std::vector<ActionID>& memberIDs);
  static void renameCycle(const ActionID& actionID, const std::string& name);

  // Import.
  static std::unordered_set<std::string> knownActionIDs();
  static std::optional<std::filesystem::path> importSafetyCopyURL();
  // Decodes, prunes and validates `bytes`, writes the safety copy of the published library, then
  // replaces the library in one write. Throws LibraryBackupError, LibraryImportError or the write's error;
  // on any failure the library is as it was.
  static LibraryImportOutcome importLibrary(std::string_view bytes);
  // The import every file import goes through: the current library environment's replacing import,
  // which pauses the iCloud sync around importLibrary when there is one.
  static platform::Task<LibraryImportOutcome> importLibraryFile(std::string bytes);
};

}  // namespace quillmere
