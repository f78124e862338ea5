// ShortcutsSettingsView: the Actions pane: a short form (keyboard shortcuts on or off, how an action
// started by a shortcut is presented) over the action shortcut grid. It hosts the custom layout editor
// the grid and the title bar's "new" open (through the selector's editor content, which the composition
// root installs), asks for the cycle editor (shown by the detail column), resets all shortcuts after a
// confirmation, creates new cycles, and shows its own inline toasts. The title bar reaches it through
// ActionsPaneCommands: the filter is read from there, and a request made while the pane was hidden is
// served when it appears. It reads the library through the published snapshot and writes through the
// library's operations. Main thread.
//
//   SettingsPaneViews::setPane(SettingsPrimaryTab::actions, [] { return View(ShortcutsSettingsView{&store}); });
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/library/store/LibrarySnapshotStore.h"
#include "kit/ui/InlineToastMessage.h"
#include "kit/vocabulary/ActionID.h"
#include "platform/runloop/Promise.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/View.h"

namespace quillmere {

struct ShortcutsSettingsView {
  const LibrarySnapshotStore* snapshotStore{nullptr};

  // The cycle made by "New Cycle" and its members.
  static std::string newCycleName();
  static const std::vector<ActionID>& newCycleMembers();

  // Restores the default shortcuts; the toast that reports it (success also when nothing changed). A
  // failure is logged as "Reset shortcuts failed: <error>".
  static InlineToastMessage resetShortcuts();
  // Asks through a modal alert (Cancel first and default, so Return cancels); answers whether Reset was
  // chosen.
  static platform::Future<std::size_t> confirmReset();
  // Makes a cycle with the default name (made unique) and members; the new id, or none after logging
  // "ShortcutsSettingsView createNewCycle failed: <error>" (the caller then shows `cycleCreationFailed`).
  static std::optional<ActionID> createNewCycle();
  static InlineToastMessage cycleCreationFailed();

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const ShortcutsSettingsView&, const ShortcutsSettingsView&) = default;
};

}  // namespace quillmere
