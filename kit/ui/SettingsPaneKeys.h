// The values the settings window's detail column and its panes exchange: the column's measured height,
// handed down so panes can centre short content (settingsPaneHeight), and whether the pane header should
// paint its surface, reported up by the panes' scroll containers (SettingsHeaderBackdropKey: reports
// combine by logical or; views that report nothing do not count).
#pragma once

#include <optional>

#include "platform/ui/Environment.h"
#include "platform/ui/Keys.h"

namespace quillmere {

inline const platform::ui::EnvironmentKey<double> settingsPaneHeight{"settingsPaneHeight", 0.0};

inline const platform::ui::PreferenceKey<std::optional<bool>> SettingsHeaderBackdropKey{
    std::nullopt, [](std::optional<bool>& value, const std::optional<bool>& next) {
      if (!next) return;
      value = value.value_or(false) || *next;
    }};

}  // namespace quillmere
