// The settings window's right column: the pane of the stored selection ("selectedSettingsPrimaryTab",
// resolved over the visible panes, so a hidden or unknown pane shows General) under its header. The
// column measures its height for the panes (settingsPaneHeight), lets the panes' scroll containers decide
// whether the header paints its surface (SettingsHeaderBackdropKey, painted until one reports), and tells
// the window controller of the shown pane when it appears and on each change of the resolved pane. Each
// "QuillmereSettingsWindowDidShow" empties the application metadata cache.
//
// The panes' views, the header's trailing title-bar commands and the title's help badge come from
// SettingsPaneViews, which their own subsystems fill; a tab with nothing registered shows only its header
// above empty space.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "kit/settings/SettingsPane.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/View.h"

namespace quillmere {

// What the detail column shows for each tab, registered by the subsystems that own the panes. Main thread.
struct SettingsPaneViews {
  using Factory = std::function<platform::ui::View()>;
  using HelpBadgeFactory = std::function<platform::ui::View(const std::string& text, std::optional<std::string_view> demo)>;

  // The pane's view; none unregisters.
  static void setPane(SettingsPrimaryTab tab, Factory factory);
  // The commands at the trailing end of the pane's header; none unregisters.
  static void setTrailingCommands(SettingsPrimaryTab tab, Factory factory);
  // The badge beside a pane title that has a help text (title size, linking to the tab's demo).
  static void setHelpBadge(HelpBadgeFactory factory);

  static std::optional<platform::ui::View> pane(SettingsPrimaryTab tab);
  static std::optional<platform::ui::View> trailingCommands(SettingsPrimaryTab tab);
  static std::optional<platform::ui::View> helpBadge(const SettingsPane& pane);
  // Drops every registration (tests).
  static void reset();
};

struct SettingsPaneHeader {
  static constexpr double height = 52;
  static constexpr double topPadding = 12;
  static constexpr double horizontalPadding = 24;

  SettingsPane pane;
  bool paintsSurface{true};

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const SettingsPaneHeader&, const SettingsPaneHeader&) = default;
};

struct SettingsDetailView {
  static constexpr const char* coordinateSpaceName = "settingsPane";

  // Who hears of the shown pane: the shared settings window controller, which installs itself when it is
  // made. Replacing it returns the previous one (tests put it back).
  using PaneReporter = std::function<void(const SettingsPane&)>;
  static PaneReporter setPaneReporter(PaneReporter reporter);

  // The header paints its surface unless the pane's content reported otherwise.
  static bool headerPaintsSurface(std::optional<bool> reportedBackdrop) { return reportedBackdrop.value_or(true); }
  // The registered view of the pane, or empty space.
  static platform::ui::View paneContent(const SettingsPane& pane);

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const SettingsDetailView&, const SettingsDetailView&) = default;
};

}  // namespace quillmere
