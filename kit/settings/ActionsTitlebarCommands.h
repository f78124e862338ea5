// The title-bar commands of the Actions and Palette panes, and the process-wide command objects through
// which they reach their panes. A command does no work: it sets a flag on the shared object, and the pane
// that owns the object reacts (shows its confirmation, opens the editor) and clears it; a request made
// while the pane is not shown waits for it. The objects live for the process and are never stored, so
// each launch starts from the initial values. Writing a value equal to the stored one notifies nobody.
// Main thread.
#pragma once

#include <memory>

#include "kit/actions/ActionFilter.h"
#include "kit/library/store/LibrarySnapshotStore.h"
#include "kit/ui/ToolbarCapsule.h"
#include "platform/runloop/Observable.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/View.h"

namespace quillmere {

class ActionsPaneCommands {
 public:
  static ActionsPaneCommands& shared();
  // Back to the initial values, for a scripted run's end and tests.
  static void resetShared();

  platform::Observable<bool>& isResetConfirmationPresented() { return isResetConfirmationPresented_; }
  platform::Observable<bool>& isNewCustomLayoutRequested() { return isNewCustomLayoutRequested_; }
  platform::Observable<ActionFilter>& actionFilter() { return actionFilter_; }
  // Set by the pane while its reset confirmation is up, so a pane made again meanwhile does not ask a
  // second time for the one request. Observed by nobody.
  bool& isConfirmationShown() { return isConfirmationShown_; }

 private:
  bool isConfirmationShown_{false};
  platform::Observable<bool> isResetConfirmationPresented_{false};
  platform::Observable<bool> isNewCustomLayoutRequested_{false};
  platform::Observable<ActionFilter> actionFilter_{ActionFilter::allActions()};
};

class PalettePaneCommands {
 public:
  static PalettePaneCommands& shared();
  static void resetShared();

  platform::Observable<bool>& isResetConfirmationPresented() { return isResetConfirmationPresented_; }
  bool& isConfirmationShown() { return isConfirmationShown_; }

 private:
  platform::Observable<bool> isResetConfirmationPresented_{false};
  bool isConfirmationShown_{false};
};

struct ActionsTitlebarCommands {
  ActionsPaneCommands* commands{nullptr};

  // Reset, then New while custom layouts are available; the help texts are looked up on each call.
  std::vector<ToolbarCapsule::Item> items() const;
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const ActionsTitlebarCommands&, const ActionsTitlebarCommands&) = default;
};

struct PaletteTitlebarCommands {
  PalettePaneCommands* commands{nullptr};
  bool isAtDefault{false};

  // Whether the palette holds exactly the default layouts of the running backend, in order.
  static bool isPaletteAtDefault(const LibrarySnapshotStore& store);

  std::vector<ToolbarCapsule::Item> items() const;
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const PaletteTitlebarCommands&, const PaletteTitlebarCommands&) = default;
};

// Registers both with the settings detail column's header, for the Actions and Palette tabs.
void registerPaneTitlebarCommands();

}  // namespace quillmere
