// The Dock previews section of the Dock pane: the previews switch (a synchronised behaviour flag) and,
// while previews are on, the window-contents row (a per-machine preference that needs Screen Recording),
// the show-delay slider (seconds, written at every step, also while dragging) with its value, and the
// haptics row of Dock previews. Main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/services/AppRelaunch.h"
#include "core/services/ScreenRecordingPermission.h"
#include "kit/library/store/LibrarySnapshotStore.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

namespace quillmere {

struct DockPreviewSection {
  static constexpr double delayMinimum = 0.0;
  static constexpr double delayMaximum = 1.0;
  static constexpr double delayStep = 0.1;
  static constexpr double sliderWidth = 160;
  static constexpr double valueWidth = 44;
  static constexpr const char* delaySliderIdentifier = "dock.previews.delay";

  const LibrarySnapshotStore* snapshotStore{nullptr};
  std::function<void(ScreenRecordingRequestOrigin)> startPermissionFlow;
  AppRelaunch relaunch;
  platform::ui::Binding<bool> isContentsEnabled;  // "dockPreviewThumbnailsEnabled"

  // "0.2 s": the delay with one decimal.
  static std::string delayText(double seconds);

  // The form section, or none while Dock previews are unavailable. Read inside a body, it redraws that
  // body when the behaviour record is published anew.
  std::optional<platform::ui::View> section() const;
};

}  // namespace quillmere
