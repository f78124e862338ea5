// PermissionStatusRow: one row per system permission (the General pane's permission section and the
// Gestures pane): a status icon, the permission's name with an optional help badge, a one-line status,
// and while the permission is missing one button that leads to granting it: the caller's own way to the
// setting when given, else the System Settings pane of its URL, else the caller's request.
// OpenSystemSettingsButton opens a System Settings pane by its URL (a text that is no URL does nothing),
// drawn as a link or as a bordered secondary button. Main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/ui/View.h"

namespace quillmere {

struct OpenSystemSettingsButton {
  enum class Style { link, bordered };
  std::string title;
  std::string paneURL;
  Style style{Style::bordered};

  // Asks the workspace to open the pane; false (nothing opened) for a text that is no URL.
  static bool open(const std::string& paneURL);
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

struct PermissionStatusRow {
  // Which of the three buttons a missing permission shows.
  enum class Button { openSettings, systemSettingsPane, request };

  std::string title;
  bool isGranted{false};
  std::string requestTitle;
  std::function<void()> requestAction;
  std::optional<std::string> systemSettingsPaneURL;
  std::function<void()> onOpenSettings;
  std::optional<std::string> helpText;

  // None when granted.
  std::optional<Button> button() const;
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
