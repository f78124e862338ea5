/*
 * Offers to take back a deletion in two places at once, a toast and the window's undo manager,
 * both of which hold the same DeletionRestore. Whichever is used first calls run, which withdraws
 * the other and then restores, so the restore happens at most once. offer turns a throwing restore
 * into a true or false answer for offerRestore, which builds the shared object and reports a
 * failure through the feedback. The toast, its withdrawal and the undo manager are reached through
 * replaceable functions set in the constructor.
 */
#include "kit/overlays/DeletionUndoOffer.h"

#include <exception>

#include "core/services/ErrorDescription.h"
#include "core/services/Logger.h"
#include "kit/overlays/OverlayServices.h"
#include "kit/overlays/RuntimeToastPresenter.h"
#include "kit/vocabulary/Localized.h"
#include "platform/foundation/SharedStateResets.h"
#include "platform/ui/Window.h"

namespace quillmere {

namespace {

constexpr int kFloatingLevel = 3;

std::unique_ptr<DeletionUndoOffer>& sharedOffer() {
  static std::unique_ptr<DeletionUndoOffer> offer;
  // The static makes the registration happen once, on the first use of the shared offer, however
  // often it is reset and made again.
  [[maybe_unused]] static const bool registered =
      platform::SharedStateResets::add("DeletionUndoOffer", [] { DeletionUndoOffer::resetShared(); });
  return offer;
}

}  // namespace

void DeletionRestore::run() {
  if (!action) return;
  // Both functions are moved out and cleared before either is called, so a second or nested run
  // returns at the check above. Retiring can also release the last holders of this object; the
  // locals keep the restore alive, and no member is touched afterwards.
  auto restore = std::move(action);
  auto retire = std::move(onRun);
  action = nullptr;
  onRun = nullptr;
  if (retire) retire();
  restore();
}

std::string DeletionRestore::restoreFailedMessage(const std::string& name) {
  return localizedFormat("settings.undo.restoreFailed", "Couldn’t restore “%@”", {}, {name});
}

DeletionUndoOffer::DeletionUndoOffer() {
  show = [](const std::string& title, const std::optional<platform::Screen>& screen, std::function<void()> undo) {
    return RuntimeToastPresenter::shared().presentUndoToast(title, screen, kFloatingLevel, std::move(undo));
  };
  withdraw = [](const UUID& id) { RuntimeToastPresenter::shared().dismissUndoToast(id); };
  // The main window's undo manager comes first, then the key window's; with neither window the
  // answer is null and the toast is the only offer.
  undoManager = []() -> std::shared_ptr<platform::ui::UndoManager> {
    auto* window = platform::ui::Window::mainWindow();
    if (!window) window = platform::ui::Window::keyWindow();
    return window ? window->undoManagerPointer() : nullptr;
  };
}

DeletionUndoOffer& DeletionUndoOffer::shared() {
  auto& offer = sharedOffer();
  if (!offer) offer = std::make_unique<DeletionUndoOffer>();
  return *offer;
}

// Destroys the shared offer, so a reference taken from shared() earlier must not be used
// afterwards; the next shared() makes a new one with the default functions.
void DeletionUndoOffer::resetShared() { sharedOffer().reset(); }

std::shared_ptr<DeletionRestore> DeletionUndoOffer::offer(LibraryDeletion deletion, const std::string& title,
                                                          const std::string& restoring,
                                                          const std::optional<platform::Screen>& screen,
                                                          LibraryWriteFeedback& feedback,
                                                          std::function<void(const LibraryDeletion&)> restore) const {
  // The closure owns the deletion, which therefore lives as long as the restore can still be run.
  // Anything thrown is logged and becomes false, so it does not reach the toast or the undo
  // manager.
  auto succeeded = [deletion = std::move(deletion), restore = std::move(restore), restoring] {
    try {
      restore(deletion);
    } catch (...) {
      Logger::error("Restore of “" + restoring + "” failed: " + describeError(std::current_exception()),
                    "DeletionUndoOffer", "offer(_:title:restoring:screen:feedback:restore:)");
      return false;
    }
    // The line names the toast whichever path ran the restore.
    Logger::info("[Undo] Restored “" + restoring + "” from the undo toast", "DeletionUndoOffer",
                 "offer(_:title:restoring:screen:feedback:restore:)");
    return true;
  };
  return offerRestore(title, restoring, screen, feedback, std::move(succeeded));
}

std::shared_ptr<DeletionRestore> DeletionUndoOffer::offerRestore(const std::string& title, const std::string& restoring,
                                                                 const std::optional<platform::Screen>& screen,
                                                                 LibraryWriteFeedback& feedback,
                                                                 std::function<bool()> restore) const {
  auto restoreObject = std::make_shared<DeletionRestore>();
  // The feedback is held by plain pointer, so it must outlive every chance to run this restore.
  restoreObject->action = [restore = std::move(restore), restoring, feedback = &feedback] {
    if (restore()) return;
    feedback->setMessage(InlineToastMessage(InlineToastMessage::Kind::failure,
                                            DeletionRestore::restoreFailedMessage(restoring)));
  };

  std::shared_ptr<platform::ui::UndoManager> manager = undoManager ? undoManager() : nullptr;
  // The toast holds the restore for as long as it can still be undone; the restore holds no toast.
  auto runRestore = [restoreObject] { restoreObject->run(); };

  std::optional<UUID> presentationID = show ? show(title, screen, runRestore) : std::nullopt;

  // Held weakly because the manager's entry owns the restore object, whose onRun holds this
  // pointer; a strong one would close a cycle. The target is a raw pointer for the same reason and
  // serves as the entry's key.
  std::weak_ptr<platform::ui::UndoManager> weakManager = manager;
  const DeletionRestore* target = restoreObject.get();
  restoreObject->onRun = [weakManager, target, presentationID, withdraw = withdraw] {
    // After a run from the toast, the undo entry is removed so that it does not linger with
    // nothing to do. During an undo the manager is already carrying out that entry, so it is left
    // alone.
    if (auto m = weakManager.lock(); m && !m->isUndoing()) m->removeAllActions(target);
    if (presentationID && withdraw) withdraw(*presentationID);
  };

  if (manager) {
    // The undo entry keeps the restore alive after the toast has gone, until it is used or dropped.
    manager->registerUndo(target, [restoreObject] { restoreObject->run(); });
  }
  return restoreObject;
}

std::string DeletionUndoOffer::deletedTitle(const std::string& name) {
  return localizedFormat("settings.undo.deleted", "Deleted “%@”", {}, {name});
}

std::string DeletionUndoOffer::removedTitle(const std::string& appName) {
  return localizedFormat("workspace.editor.removed", "Removed “%@”", {}, {appName});
}

// The count alone picks the plural form, while both numbers fill the text: 1 and 2 give “Removed 1
// window on Desktop 2” in the default wording, 3 and 2 give “Removed 3 windows on Desktop 2”.
std::string DeletionUndoOffer::desktopWindowsRemovedMessage(std::int64_t count, std::int64_t desktop) {
  return appshell::localizedPlural("settings.workspaces.desktop.removedWindows", count,
                                   platform::PluralForms("Removed %1$lld window on Desktop %2$lld",
                                                         "Removed %1$lld windows on Desktop %2$lld"),
                                   {}, {count, desktop});
}

std::string DeletionUndoOffer::gestureLevelRemovedMessage(const std::string& levelName) {
  return localizedFormat("settings.gestures.levelRemoved", "Removed %@", {}, {levelName});
}

}  // namespace quillmere
