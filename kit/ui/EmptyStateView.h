// EmptyStateView: the placeholder a settings list shows when it has nothing to list: the settings tab's
// glyph in its tint on a soft 80-point tile, a title, an optional message and optional buttons, centred in
// all the space offered. Main thread.
//
//   EmptyStateView{SettingsPrimaryTab::workspaces, "settings.workspaces.empty.title",
//                  "settings.workspaces.empty.message", buttons}
#pragma once

#include <optional>
#include <string>

#include "kit/ui/SettingsPrimaryTab.h"
#include "platform/ui/View.h"

namespace quillmere {

namespace platform::ui {
class BodyContext;
}

struct EmptyStateView {
  SettingsPrimaryTab tab{SettingsPrimaryTab::actions};
  // Keys of the main string table.
  std::string title;
  std::optional<std::string> message;
  // None: no row of buttons.
  std::optional<platform::ui::View> actions;

  static constexpr double tileSize = 80;
  static constexpr double tileCornerRadius = 22;
  static constexpr double glyphSize = 48;
  static constexpr double messageMaxWidth = 280;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
