// The Dock pane: the previews, Dock lock and Dock gestures sections, in that order, each absent while its
// feature is unavailable (with the System Events backend only the lock remains). DockGestureSection is
// the gestures switch (a synchronised behaviour flag) and, while it is on, the haptics row of Dock
// gestures, brought in and out with a 0.15 s ease-out. Main thread.
#pragma once

#include <functional>
#include <optional>

#include "core/services/ScreenRecordingPermission.h"
#include "kit/library/store/LibrarySnapshotStore.h"
#include "kit/settings/SameCallback.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/View.h"

namespace quillmere {

class DockLockController;

struct DockGestureSection {
  const LibrarySnapshotStore* snapshotStore{nullptr};

  // The form section, or none while Dock gestures are unavailable.
  std::optional<platform::ui::View> section() const;
};

struct DockSettingsView {
  static constexpr double gesturesAnimationDuration = 0.15;

  const LibrarySnapshotStore* snapshotStore{nullptr};
  // Null: the program's own Dock lock controller.
  DockLockController* lockController{nullptr};
  // Empty: the shared screen-recording permission window, with no switch-off of its own.
  std::function<void(ScreenRecordingRequestOrigin)> startPermissionFlow;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const DockSettingsView& a, const DockSettingsView& b) {
    return a.snapshotStore == b.snapshotStore && a.lockController == b.lockController &&
           sameCallback(a.startPermissionFlow, b.startPermissionFlow);
  }
};

}  // namespace quillmere
