// The General pane: the program's global switch and launch at login (per-machine preferences that the
// execution-availability controller and the login item service act on themselves), then the permission
// section. The pane calls no service. Main thread.
#pragma once

#include <string>

#include "kit/library/store/LibrarySnapshotStore.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/View.h"

namespace quillmere {

struct GeneralSettingsView {
  // For the permission section's reading of the switcher's switch; null without a library.
  const LibrarySnapshotStore* snapshotStore{nullptr};

  // "Enable NAME", with the application's display name.
  static std::string enableTitle();
  static std::string launchAtLoginTitle();

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const GeneralSettingsView&, const GeneralSettingsView&) = default;
};

}  // namespace quillmere
