// The settings panes' scrolling: SettingsScrollView, the vertical scroll view a pane's content scrolls
// in, and SettingsFormScrollReporter, for content inside a form that scrolls by itself (macOS 14 only;
// later systems scroll the wide form inside a SettingsScrollView). Both report through
// SettingsHeaderBackdropKey whether the content has been scrolled more than 1 point up under the pane's
// title, which tells the settings window to paint the header's backdrop. Main thread.
#pragma once

#include <string>

#include "platform/ui/View.h"

namespace quillmere {

// The visible frame of a SettingsScrollView (declared by it) and of a form that scrolls by itself
// (declared by the view that owns the form).
inline constexpr const char* settingsScrollViewportSpace = "settingsScrollViewport";
inline constexpr const char* settingsFormViewportSpace = "settingsFormViewport";

// Whether content whose top edge is at `top` (y down) lies under the header: more than 1 point above
// `rest`.
inline bool isScrolledUnderHeader(double top, double rest = 0) { return top - rest < -1; }

struct SettingsScrollView {
  platform::ui::View content;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

struct SettingsFormScrollReporter {
  platform::ui::View content;

  // The rest position after a measurement: it only ever moves down.
  static double nextRestTop(std::optional<double> restTop, double measured) {
    return restTop && *restTop > measured ? *restTop : measured;
  }
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
