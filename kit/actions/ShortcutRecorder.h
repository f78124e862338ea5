// ShortcutRecorder: the chip that shows and edits the keyboard shortcut of one bindable action. A click
// starts recording through the shared coordinator; the next combination passes the availability and
// conflict rules; a conflict is confirmed in the "Reassign Shortcut" alert; the result is written to the
// library at once, or staged in the registrar under an editor's temporary name until the editor saves.
// Delete on the focused chip, its clear button and its accessibility action remove the shortcut.
// Main thread.
//
// ShortcutRecorder::Model keeps a chip's state and runs its operations; the view owns one per identity.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kit/actions/ShortcutAvailability.h"
#include "kit/actions/ShortcutConflictResolver.h"
#include "kit/vocabulary/ActionID.h"
#include "platform/appkit/HotKeys.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/runloop/Observable.h"
#include "platform/ui/View.h"

namespace quillmere::platform {
struct Notification;
}
namespace quillmere::platform::ui {
class BodyContext;
}

namespace quillmere {

class ShortcutRecordingCoordinator;

struct ShortcutRecorderStorage {
  struct Staged {
    ActionID ownerActionID;
    friend bool operator==(const Staged&, const Staged&) = default;
  };
  struct Library {
    friend bool operator==(const Library&, const Library&) = default;
  };
  std::variant<Library, Staged> value{Library{}};

  static ShortcutRecorderStorage library() { return {}; }
  static ShortcutRecorderStorage staged(ActionID owner) { return {Staged{std::move(owner)}}; }
  bool isStaged() const { return std::holds_alternative<Staged>(value); }
  friend bool operator==(const ShortcutRecorderStorage&, const ShortcutRecorderStorage&) = default;
};

struct StagedReassignment {
  std::optional<platform::HotKeyShortcut> previousShortcut;
  friend bool operator==(const StagedReassignment&, const StagedReassignment&) = default;
};

struct ShortcutRecorder {
  std::string shortcutName;  // the registrar name; with library storage an action id's raw value
  ShortcutRecorderStorage storage;
  bool startsRecording{false};
  ShortcutRecordingCoordinator* coordinator{nullptr};  // null: the shared one

  // Whether the switcher's takeover of the system's switching keys is installed: the composition root
  // installs the reader (the takeover lives above this folder). Unset: not installed.
  static void setSwitcherTakeoverReader(std::function<bool()> reader);
  static bool switcherTakeoverInstalled();
  // Removes the library binding of an action (change source "user"); a failed write shows the shared
  // failure toast. The library chips and their placeholders clear through it.
  static void clearLibraryShortcut(const ActionID& action);

  class Model {
   public:
    Model(std::string shortcutName, ShortcutRecorderStorage storage, ShortcutRecordingCoordinator& coordinator);
    ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // Observing the coordinator, the registrar and captured keys, while the chip is shown.
    void appear(bool startsRecording);
    void disappear();
    // The chip is reused for another action.
    void rename(std::string shortcutName);

    void toggleRecording();
    void startRecording();
    void stopRecording();
    void handleCapturedKey(const platform::Notification& notification);
    void accept(const platform::HotKeyShortcut& shortcut);
    bool persist(const platform::HotKeyShortcut& shortcut);
    void clearShortcut();
    void confirmReassignment(const ShortcutConflictResolver::Conflict& conflict);
    void refreshFromRegistrar();
    // The alerts' answers (also what their buttons do).
    void answerUnavailable(bool useAnyway);
    void answerReassign(bool reassign);

    const std::string& shortcutName() const { return name_; }
    const ShortcutRecorderStorage& storage() const { return storage_; }
    ActionID owner() const;
    bool hasShortcut() const { return pendingConflict_.get() || currentShortcut_.get(); }
    bool hasConflict() const { return pendingConflict_.get() || stagedConflict_.get(); }
    bool canClear() const { return !pendingConflict_.get() && currentShortcut_.get(); }
    std::string title() const;
    std::string tooltip() const;
    std::string reassignMessage(const ShortcutConflictResolver::Conflict& conflict) const;

    const platform::Observable<std::optional<platform::HotKeyShortcut>>& currentShortcut() const { return currentShortcut_; }
    const platform::Observable<bool>& isRecording() const { return isRecording_; }
    const platform::Observable<std::optional<ShortcutConflictResolver::Conflict>>& pendingConflict() const { return pendingConflict_; }
    const platform::Observable<std::optional<ShortcutConflictResolver::Conflict>>& stagedConflict() const { return stagedConflict_; }
    const platform::Observable<std::optional<UnavailableShortcut>>& unavailable() const { return unavailable_; }
    platform::Observable<bool>& isHovered() { return isHovered_; }

   private:
    std::optional<ShortcutConflictResolver::Conflict> conflictOf(const std::optional<platform::HotKeyShortcut>& shortcut) const;
    // The registrar's shortcut of the name; with library storage, the library's binding when the
    // registrar holds none.
    std::optional<platform::HotKeyShortcut> registrarShortcut() const;
    void storeInRegistrar(const std::optional<platform::HotKeyShortcut>& shortcut);
    void presentUnavailableAlert();
    void presentReassignAlert();

    std::string name_;
    ShortcutRecorderStorage storage_;
    platform::Observable<std::optional<platform::HotKeyShortcut>> currentShortcut_{std::nullopt};
    platform::Observable<bool> isRecording_{false};
    platform::Observable<std::optional<ShortcutConflictResolver::Conflict>> pendingConflict_{std::nullopt};
    platform::Observable<std::optional<ShortcutConflictResolver::Conflict>> stagedConflict_{std::nullopt};
    platform::Observable<std::optional<UnavailableShortcut>> unavailable_{std::nullopt};
    std::optional<StagedReassignment> shortcutBeforeReassignment_;
    platform::Observable<bool> isHovered_{false};
    ShortcutRecordingCoordinator& coordinator_;
    std::weak_ptr<bool> coordinatorAlive_;
    platform::Subscription activeRecorder_;
    platform::Subscription libraryBindings_;
    std::vector<platform::ObserverToken> observers_;
    std::shared_ptr<bool> alive_{std::make_shared<bool>(true)};
  };

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const ShortcutRecorder& a, const ShortcutRecorder& b) {
    return a.shortcutName == b.shortcutName && a.storage == b.storage && a.startsRecording == b.startsRecording &&
           a.coordinator == b.coordinator;
  }
};

}  // namespace quillmere
