// The Labs pane: the switches of the experimental features (linked resize, pinch to close), flags of the
// synchronised behaviour record, one labelled row each while its feature is available. Main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "kit/library/store/LibrarySnapshotStore.h"
#include "kit/settings/LibraryPreferenceBindings.h"
#include "kit/vocabulary/HelpDemo.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/View.h"

namespace quillmere {

// A labelled row of the settings panes: the label text with a help badge (and its demo) at the leading
// edge, the switch at the trailing edge; the switch's title is its accessibility name.
platform::ui::View settingsSwitchRow(const std::string& title, const std::string& help, std::optional<HelpDemo> demo,
                                     platform::ui::Binding<bool> isOn);

struct LabsSettingsView {
  const LibrarySnapshotStore* snapshotStore{nullptr};

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const LabsSettingsView&, const LabsSettingsView&) = default;
};

}  // namespace quillmere
