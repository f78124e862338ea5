// DeletionUndoOffer and DeletionRestore: after a settings view has removed something the user made, the
// two ways back offered at once (an undo toast and an entry in the front window's undo stack), which run
// the same restore at most once, the first path taken retiring the other. A failed restore shows an
// inline failure toast through the library-write feedback. Main thread.
//
//   auto deletion = LibraryServices::deleteAction(id);
//   DeletionUndoOffer::shared().offer(deletion, DeletionUndoOffer::deletedTitle(name), name, screen,
//                                     LibraryWriteFeedback::shared(), LibraryServices::restoreDeletion);
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "kit/library/LibraryDeletion.h"
#include "kit/ui/LibraryWriteFeedback.h"
#include "kit/vocabulary/UUID.h"
#include "platform/appkit/Screens.h"
#include "platform/ui/UndoManager.h"

namespace quillmere {

// One armed restore: `action` until run() has run it once.
class DeletionRestore {
 public:
  std::function<void()> action;
  // Runs just before `action`; retires whichever path did not fire.
  std::function<void()> onRun;

  // Runs the restore if it has not run yet.
  void run();

  // "Couldn’t restore “%@”".
  static std::string restoreFailedMessage(const std::string& name);
};

struct DeletionUndoOffer {
  using Show = std::function<std::optional<UUID>(const std::string& title, const std::optional<platform::Screen>& screen,
                                                 std::function<void()> undo)>;
  using Withdraw = std::function<void(const UUID& presentationID)>;
  using UndoManagerLookup = std::function<std::shared_ptr<platform::ui::UndoManager>()>;

  // Default: the shared toast presenter's undo toast at the floating window level.
  Show show;
  // Default: the shared presenter's withdrawal of that toast while it is still the one shown.
  Withdraw withdraw;
  // Default: the main window's undo manager, else the key window's, else none.
  UndoManagerLookup undoManager;

  DeletionUndoOffer();

  // The offer the settings views use; replaceable for tests and reset between scripted runs.
  static DeletionUndoOffer& shared();
  static void resetShared();

  // Offers the undo of a library deletion already written. `restore` throws on failure (normally
  // LibraryServices::restoreDeletion).
  std::shared_ptr<DeletionRestore> offer(LibraryDeletion deletion, const std::string& title, const std::string& restoring,
                                         const std::optional<platform::Screen>& screen, LibraryWriteFeedback& feedback,
                                         std::function<void(const LibraryDeletion&)> restore) const;

  // Offers the undo of any other removal: `restore` gets the captured value and answers success.
  template <typename Captured>
    requires(!std::same_as<std::decay_t<Captured>, LibraryDeletion>)
  std::shared_ptr<DeletionRestore> offer(Captured captured, const std::string& title, const std::string& restoring,
                                         const std::optional<platform::Screen>& screen, LibraryWriteFeedback& feedback,
                                         std::function<bool(const std::type_identity_t<Captured>&)> restore) const {
    return offerRestore(title, restoring, screen, feedback,
                        [captured = std::move(captured), restore = std::move(restore)] { return restore(captured); });
  }

  // Toast titles.
  static std::string deletedTitle(const std::string& name);
  static std::string removedTitle(const std::string& appName);
  static std::string desktopWindowsRemovedMessage(std::int64_t count, std::int64_t desktop);
  static std::string gestureLevelRemovedMessage(const std::string& levelName);

 private:
  std::shared_ptr<DeletionRestore> offerRestore(const std::string& title, const std::string& restoring,
                                                const std::optional<platform::Screen>& screen,
                                                LibraryWriteFeedback& feedback, std::function<bool()> restore) const;
};

}  // namespace quillmere
