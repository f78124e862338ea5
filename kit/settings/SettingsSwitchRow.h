// The labelled switch row of the settings panes: the label text with a help badge (and its demo) at the
// leading edge (none for an empty help text), the switch in the settings switch style at the trailing edge. The switch's title is its
// accessibility name, so the visible label is hidden from assistive technology. Main thread.
#pragma once

#include <optional>
#include <string>

#include "kit/vocabulary/HelpDemo.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

namespace quillmere {

platform::ui::View settingsSwitchRow(const std::string& title, const std::string& help, std::optional<HelpDemo> demo,
                                     platform::ui::Binding<bool> isOn);

}  // namespace quillmere
