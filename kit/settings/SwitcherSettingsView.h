// The Window Switcher pane: the switcher switch (a synchronised behaviour flag) and, while it is on, the
// window-contents row and the card-gestures switch (per-machine preferences); then the recorders of the
// switcher's two shortcuts, written to the library's bindings. A shortcut that macOS keeps for itself
// (command-tab, command-grave) carries a warning while the system's switcher keys are not taken over.
// The settings window lists the pane only while the switcher is available. Main thread.
#pragma once

#include <functional>

#include "core/services/ScreenRecordingPermission.h"
#include "kit/library/store/LibrarySnapshotStore.h"
#include "kit/vocabulary/KeyboardShortcut.h"
#include "kit/vocabulary/SwitcherShortcut.h"
#include "kit/settings/SameCallback.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/View.h"

namespace quillmere {

class ShortcutRecordingCoordinator;

struct SwitcherSettingsView {
  const LibrarySnapshotStore* snapshotStore{nullptr};
  std::function<void(ScreenRecordingRequestOrigin)> startPermissionFlow;
  ShortcutRecordingCoordinator* coordinator{nullptr};  // null: the shared one

  // Whether a binding of a switcher shortcut is one macOS reserves: command-tab or command-grave (only
  // command among shift, control, option and command), counted only when it is a global shortcut at
  // all and the takeover of the system's switcher keys is not installed.
  static bool isReserved(const KeyboardShortcut& binding, bool takeoverInstalled);
  // The same for the library's binding of the shortcut now (observed: the reader redraws with it).
  static bool isReserved(const LibrarySnapshotStore& store, SwitcherShortcut shortcut, bool takeoverInstalled);

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const SwitcherSettingsView& a, const SwitcherSettingsView& b) {
    return a.snapshotStore == b.snapshotStore && a.coordinator == b.coordinator &&
           sameCallback(a.startPermissionFlow, b.startPermissionFlow);
  }
};

}  // namespace quillmere
