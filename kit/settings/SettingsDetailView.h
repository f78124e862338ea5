// The settings window's right column: the pane of the stored selection ("selectedSettingsPrimaryTab",
// resolved over the visible panes, so a hidden or unknown pane shows General) under its header. The
// column measures its height for the panes (settingsPaneHeight), lets the panes' scroll containers decide
// whether the header paints its surface (SettingsHeaderBackdropKey, painted until one reports), and tells
// the window controller of the shown pane when it appears and on each change of the resolved pane. Each
// "QuillmereSettingsWindowDidShow" empties the application metadata cache.
//
// The panes' views and the header's trailing title-bar commands come from SettingsPaneViews, which their
// own subsystems fill; a tab with nothing registered shows only its header above empty space. A tab with
// a help text shows a help badge of title size beside its title ("settings.pane.help"), which plays the
// tab's help demo once a demo player is installed.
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

  // The pane's view; none unregisters.
  static void setPane(SettingsPrimaryTab tab, Factory factory);
  // The commands at the trailing end of the pane's header; none unregisters.
  static void setTrailingCommands(SettingsPrimaryTab tab, Factory factory);

  static std::optional<platform::ui::View> pane(SettingsPrimaryTab tab);
  static std::optional<platform::ui::View> trailingCommands(SettingsPrimaryTab tab);
  // Drops every registration (tests).
  static void reset();
};

struct SettingsPaneHeader {
  static constexpr const char* helpBadgeIdentifier = "settings.pane.help";
  static constexpr double height = 52;
  static constexpr double topPadding = 12;
  static constexpr double horizontalPadding = 24;

  SettingsPane pane;
  bool paintsSurface{true};

  // The title's help badge: none for a tab without a help text.
  static std::optional<platform::ui::View> helpBadge(const SettingsPane& pane);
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
