// The Labs pane: the switches of the experimental features (linked resize, pinch to close), flags of the
// synchronised behaviour record, one labelled row each while its feature is available. Main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "kit/library/store/LibrarySnapshotStore.h"
#include "kit/settings/LibraryPreferenceBindings.h"
#include "kit/settings/SettingsSwitchRow.h"
#include "kit/vocabulary/HelpDemo.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/View.h"

namespace quillmere {

struct LabsSettingsView {
  const LibrarySnapshotStore* snapshotStore{nullptr};

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const LabsSettingsView&, const LabsSettingsView&) = default;
};

}  // namespace quillmere
