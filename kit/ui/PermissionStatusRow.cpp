/*
 * Builds a row that shows whether a permission is granted and offers at most one button to change
 * that. button() makes the choice from the row's fields, and body() turns it into a view, so the
 * conditions live in one place. The pane choice hands over to OpenSystemSettingsButton, whose
 * click goes through open() to the platform's workspace; the other two run the caller's callbacks.
 */
#include "kit/ui/PermissionStatusRow.h"

#include <cctype>

#include "core/appearance/TypeStyleModifier.h"
#include "kit/ui/ControlButtonStyle.h"
#include "kit/ui/HelpBadge.h"
#include "kit/ui/StatusIcon.h"
#include "kit/vocabulary/Localized.h"
#include "platform/Platform.h"
#include "platform/appkit/Workspace.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

namespace {

std::shared_ptr<const ui::ButtonStyle> secondaryButtonStyle() {
  return ControlButtonStyle::make(ControlButtonStyle::Size::regular, ControlButtonStyle::Role::secondary, false,
                                  std::nullopt, false);
}

std::string openSettingsTitle() { return appshell::localized("permission.openSettings", "Open System Settings"); }

}  // namespace

bool OpenSystemSettingsButton::open(const std::string& paneURL) {
  // A URL has a scheme: letters first, then a colon.
  const auto colon = paneURL.find(':');
  // Text such as "settings", ":pane" or "9a:pane" is turned down before the platform is asked. The
  // cast matters because std::isalpha is undefined for negative char values.
  if (paneURL.empty() || colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(paneURL[0])))
    return false;
  // installed() is tested first, so current() is only reached once a platform exists.
  if (!platform::Platform::installed() || !platform::Platform::current().workspace) return false;
  return platform::Platform::current().workspace->openURL(paneURL);
}

ui::View OpenSystemSettingsButton::body(ui::BodyContext&) const {
  // The click handler captures this copy rather than the button value, which may be gone by the
  // time of the click.
  const std::string url = paneURL;
  ui::View button = ui::Button(appshell::localized(title, title), [url] { open(url); });
  return button.buttonStyle(style == Style::bordered ? secondaryButtonStyle() : ui::linkButtonStyle());
}

// The order sets the priority: a granted permission needs no button, a settings callback wins over
// a pane URL, and the request is what remains, even when no request action is set.
std::optional<PermissionStatusRow::Button> PermissionStatusRow::button() const {
  if (isGranted) return std::nullopt;
  if (onOpenSettings) return Button::openSettings;
  if (systemSettingsPaneURL) return Button::systemSettingsPane;
  return Button::request;
}

ui::View PermissionStatusRow::body(ui::BodyContext&) const {
  std::vector<ui::View> titleLine{typeStyle(ui::Text(appshell::localized(title, title)), DesignTokens::Typography::rowLabel, false, true)};
  if (helpText) titleLine.push_back(HelpBadge{appshell::localized(*helpText, *helpText), BadgeSize::rowLabel});
  const std::string status = isGranted ? appshell::localized("permission.status.granted", "Granted")
                                       : appshell::localized("permission.status.notGranted", "Not granted");
  ui::View text = ui::VStack({ui::HStack(std::move(titleLine), ui::VerticalAlignment::center(), 6),
                              typeStyle(ui::Text(status), DesignTokens::Typography::callout, false, false)
                                  .foregroundStyle(ui::Color::secondary())},
                             ui::HorizontalAlignment::leading(), 2);
  // Icon, title and status are combined into one accessibility element, while the row itself only
  // contains its children, so the button stays reachable separately.
  ui::View label = ui::HStack({ui::View(StatusIcon(isGranted ? InlineToastMessage::Kind::success : InlineToastMessage::Kind::warning)), text},
                              ui::VerticalAlignment::center(), 10)
                       .accessibilityElement(ui::AccessibilityChildBehavior::combine);
  std::vector<ui::View> row{label, ui::Spacer()};
  if (const auto choice = button()) {
    switch (*choice) {
      case Button::openSettings: {
        auto run = onOpenSettings;
        // No check is needed before the call, since button() picks this case only when the
        // callback is set; the same holds for the URL dereferenced in the next case.
        row.push_back(ui::Button(openSettingsTitle(), [run] { run(); }).buttonStyle(secondaryButtonStyle()));
        break;
      }
      case Button::systemSettingsPane:
        row.push_back(OpenSystemSettingsButton{openSettingsTitle(), *systemSettingsPaneURL, OpenSystemSettingsButton::Style::bordered});
        break;
      case Button::request: {
        auto run = requestAction;
        row.push_back(ui::Button(appshell::localized(requestTitle, requestTitle),
                                 [run] {
                                   // button() picks this case without looking at the action, so an
                                   // empty one makes the click do nothing instead of throwing.
                                   if (run) run();
                                 })
                          .buttonStyle(secondaryButtonStyle()));
        break;
      }
    }
  }
  return ui::HStack(std::move(row), ui::VerticalAlignment::center(), 10)
      .accessibilityElement(ui::AccessibilityChildBehavior::contain);
}

}  // namespace quillmere
