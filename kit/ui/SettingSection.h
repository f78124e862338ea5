// Two small pieces of the settings panes: SettingSection, a form section made of a header, a footer (in
// the callout text style; an empty one shows nothing) and rows, laid out by the form's style; and
// paneCentered(), which centres a view (an empty state) on the whole settings pane, title area included,
// rather than on the space below the title. The settings window names the pane's coordinate space
// "settingsPane" and hands its height down as `settingsPaneHeight`; before the first measurement, or
// without a height, the view keeps a 64-point bottom padding. Main thread.
//
//   SettingSection{Text("Backup"), EmptyView(), {Toggle("Automatic", on)}}
//   emptyState.paneCentered()  ->  paneCentered(emptyState)
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "platform/ui/View.h"

namespace quillmere {

// A form's content decomposes sections only when it meets them directly, so SettingSection is a value
// that turns into the section itself.
struct SettingSection {
  platform::ui::View header;
  platform::ui::View footer;
  std::vector<platform::ui::View> content;

  platform::ui::View section() const;
  operator platform::ui::View() const { return section(); }  // NOLINT: used as the section it stands for
};

inline constexpr const char* settingsPaneSpace = "settingsPane";

// The bottom padding that centres the framed view on the pane, given the frame's top and bottom in the
// pane's space (none before the first measurement) and the pane's height (0: unknown).
double paneCenteringPadding(std::optional<std::pair<double, double>> region, double paneHeight);

platform::ui::View paneCentered(platform::ui::View content);

}  // namespace quillmere
