/*
 * Builds the Permissions section of the settings: a row for each capability the current setup
 * needs, plus one for the window helper script under System Events. Each pass of section works out
 * the list from backend, features and preferences, then takes the grants from PermissionGrantState
 * or, for Screen Recording, from a local state and the request session. Refreshes hang on the
 * first row and run when it appears and when the program becomes active, so a grant made elsewhere
 * shows on return. Row buttons lead back to the static methods here.
 */
#include "kit/settings/PermissionsSettingsView.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "core/appearance/TypeStyleModifier.h"
#include "core/backends/WindowControlBackend.h"
#include "core/services/AppPreferences.h"
#include "core/services/FeatureGate.h"
#include "core/services/ScreenRecordingPermission.h"
#include "kit/analytics/ProductAnalytics.h"
#include "kit/permissions/PermissionCoordinator.h"
#include "kit/permissions/PermissionGrantState.h"
#include "kit/permissions/PermissionOnboardingWindow.h"
#include "kit/settings/SettingsPreferences.h"
#include "kit/ui/ControlButtonStyle.h"
#include "kit/ui/HelpBadge.h"
#include "kit/ui/PermissionStatusRow.h"
#include "kit/ui/StatusIcon.h"
#include "kit/ui/WideGroupedFormStyle.h"
#include "kit/vocabulary/Localized.h"
#include "platform/Platform.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Font.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using appshell::localized;
using SystemEventsWindowBridge::ScriptInstallState;

namespace {

// The section's texts with their English defaults, for a table that lacks them.
struct Text {
  std::string_view key;
  std::string_view english;
};
constexpr Text kTexts[] = {
    {"permission.center.title", "Permissions"},
    {"permission.center.subtitle", "What the program needs from macOS as it is set up now, and the way to grant what is missing."},
    {"permission.accessibility.title", "Accessibility"},
    {"permission.screenRecording.title", "Screen Recording"},
    {"permission.screenRecording.help",
     "Needed for window contents in the Dock previews and the switcher. It applies after the program reopens."},
    {"permission.script.title", "Window helper script"},
    {"permission.script.help",
     "With System Events, windows are moved by a small script that you install in the program's Application Scripts folder."},
    {"permission.script.installed", "Installed"},
    {"permission.script.missing", "Not installed"},
    {"permission.script.outdated", "Out of date"},
    {"permission.script.install", "Install Script"},
    {"permission.script.update", "Update Script"},
};

// A key absent from the table is passed as its own default, so a text found nowhere shows up as
// its key and not as an empty line.
std::string text(std::string_view key) {
  for (const auto& t : kTexts)
    if (t.key == key) return localized(key, t.english);
  return localized(key, key);
}

std::shared_ptr<const ui::ButtonStyle> secondaryButtonStyle() {
  return ControlButtonStyle::make(ControlButtonStyle::Size::regular, ControlButtonStyle::Role::secondary, false, std::nullopt, false);
}

// The shape of the rows without a status row of their own: a mark, a title line (with a help badge) over
// a status line, and a trailing button when there is something to do.
ui::View statusShapedRow(ui::View mark, const std::string& title, const std::optional<std::string>& help, const std::string& status,
                         std::optional<std::pair<std::string, std::function<void()>>> button) {
  std::vector<ui::View> titleLine{typeStyle(ui::Text(title), DesignTokens::Typography::rowLabel, false, true)};
  if (help) titleLine.push_back(HelpBadge{*help, BadgeSize::rowLabel});
  ui::View lines = ui::VStack({ui::HStack(std::move(titleLine), ui::VerticalAlignment::center(), 6),
                               typeStyle(ui::Text(status), DesignTokens::Typography::callout, false, false)
                                   .foregroundStyle(ui::Color::secondary())},
                              ui::HorizontalAlignment::leading(), 2);
  // Mark, title and status merge into one element for assistive technology, while the outer
  // container keeps the button as an element of its own.
  std::vector<ui::View> row{
      ui::HStack({std::move(mark), std::move(lines)}, ui::VerticalAlignment::center(), 10).accessibilityElement(ui::AccessibilityChildBehavior::combine),
      ui::Spacer()};
  if (button) {
    // Copied out because the button parameter is gone by the time the user clicks.
    auto run = button->second;
    row.push_back(ui::Button(button->first, [run] { run(); }).buttonStyle(secondaryButtonStyle()));
  }
  return ui::HStack(std::move(row), ui::VerticalAlignment::center(), 10).accessibilityElement(ui::AccessibilityChildBehavior::contain);
}

// Screen Recording while it is not granted: optional, so a neutral mark and an Allow button.
ui::View optionalPermissionStatusRow(PermissionCapability capability) {
  ui::View mark = ui::Image::system("circle.fill").font(ui::Font::system(14)).foregroundStyle(ui::Color::tertiary()).accessibilityHidden();
  return statusShapedRow(std::move(mark), text(capability.titleKey()), text("permission.screenRecording.help"),
                         localized("permission.status.notGranted", "Not granted"),
                         std::make_pair(localized("permission.onboarding.allow", "Allow"),
                                        std::function<void()>([capability] { PermissionStatusSectionView::allow(capability); })));
}

ui::View scriptRow() {
  // One state drives text, button and mark. Outdated gives Out of date, a warning mark and Update
  // Script; installed gives Installed, a success mark and no button; anything else counts as
  // missing, with a warning mark and Install Script.
  const ScriptInstallState state = PermissionStatusSectionView::scriptState();
  const char* status = state == ScriptInstallState::installed ? "permission.script.installed"
                       : state == ScriptInstallState::outdated ? "permission.script.outdated"
                                                               : "permission.script.missing";
  std::optional<std::pair<std::string, std::function<void()>>> button;
  if (state != ScriptInstallState::installed)
    button = std::make_pair(text(state == ScriptInstallState::outdated ? "permission.script.update" : "permission.script.install"),
                            std::function<void()>([] { PermissionStatusSectionView::installOrUpdateScript(); }));
  ui::View mark = StatusIcon(state == ScriptInstallState::installed ? InlineToastMessage::Kind::success : InlineToastMessage::Kind::warning, 14);
  return statusShapedRow(std::move(mark), text("permission.script.title"), text("permission.script.help"), text(status), std::move(button));
}

}  // namespace

// Screen Recording is appended once at most, even if both the Dock previews and the switcher need
// it. The switcher counts when it is switched on, shows window contents and is available: with
// switcherEnabled false, a true switcherContents adds nothing. The rest of the list depends on the
// window backend.
std::vector<PermissionCapability> PermissionStatusSectionView::listedCapabilities(bool dockContents, bool switcherEnabled,
                                                                                bool switcherContents) {
  std::vector<PermissionCapability> listed = PermissionCapability::listed(WindowControlBackend::current() == WindowControlBackend::systemEvents);
  const bool dock = dockContents && FeatureGate::isAvailable(Feature::dockPreviews);
  const bool switcher = switcherEnabled && switcherContents && FeatureGate::isAvailable(Feature::switcher);
  if (dock || switcher) listed.push_back(PermissionCapability::screenRecording);
  return listed;
}

// The state kept by the coordinator wins; the bridge is asked directly while none is stored. A
// script changed on disk therefore shows once the stored state is replaced, as refresh in section
// does.
SystemEventsWindowBridge::ScriptInstallState PermissionStatusSectionView::scriptState() {
  if (auto stored = PermissionCoordinator::shared().windowControlScriptStateValue().get()) return *stored;
  return SystemEventsWindowBridge::scriptInstallState();
}

void PermissionStatusSectionView::openSettings(PermissionCapability capability) {
  PermissionOnboardingWindow::shared().flowController().begin(capability, analyticsSource, std::nullopt);
}

// The request is recorded before it is made, so the record does not depend on the answer. The
// refresh afterwards updates the shared grant state from which section draws the row.
void PermissionStatusSectionView::requestAccess(PermissionCapability capability) {
  ProductAnalytics::shared().recordPermissionRequested(capability, analyticsSource, "request_access");
  capability.request();
  PermissionGrantState::shared().refresh();
}

// Screen Recording has a window of its own for the request; the return keeps it from also starting
// the onboarding flow, which takes the other capabilities.
void PermissionStatusSectionView::allow(PermissionCapability capability) {
  if (capability == PermissionCapability::screenRecording) {
    ScreenRecordingPermissionWindow::shared().show(ScreenRecordingRequestOrigin::allowButton, {});
    return;
  }
  openSettings(capability);
}

// scriptState prefers the stored state, so the coordinator is asked to refresh after the install.
// The order matters: a refresh before it could not see the new script.
void PermissionStatusSectionView::installOrUpdateScript() {
  SystemEventsWindowBridge::installScript();
  PermissionCoordinator::shared().refreshPermissionPresentationIfNeeded();
}

ui::View PermissionStatusSectionView::section(ui::BodyContext& ctx) const {
  auto dockContents = preferenceStorage(ctx, AppPreferences::Key::dockPreviewThumbnailsEnabled, AppPreferences::Default::dockPreviewThumbnailsEnabled);
  auto switcherContents = preferenceStorage(ctx, AppPreferences::Key::switcherWindowContents, AppPreferences::Default::switcherWindowContents);
  auto screenRecording = *ctx.stateObject<ui::State<bool>>([] { return std::make_shared<ui::State<bool>>(ScreenRecordingPermission::isGranted()); });
  // A null snapshot store counts as switcher off, so the switcher then adds no Screen Recording
  // row.
  const bool switcherOn = snapshotStore && snapshotStore->behavior().get().switcherEnabled;

  // Re-reads what can change outside the program. Under another backend the stored script state is
  // cleared, so that scriptState does not take a value from an earlier System Events setup for
  // current.
  const auto refresh = [screenRecording] {
    screenRecording.set(ScreenRecordingPermission::isGranted());
    if (WindowControlBackend::isSystemEvents())
      PermissionCoordinator::shared().setWindowControlScriptState(SystemEventsWindowBridge::scriptInstallState());
    else
      PermissionCoordinator::shared().setWindowControlScriptState(std::nullopt);
  };

  PermissionGrantState& grants = PermissionGrantState::shared();
  std::vector<std::pair<ui::View, std::string>> raw;
  for (PermissionCapability capability : listedCapabilities(dockContents.get(), switcherOn, switcherContents.get())) {
    bool granted = false;
    if (capability == PermissionCapability::screenRecording) {
      // A grant that waits for a relaunch already counts, so the row does not go on offering Allow
      // to someone who has just allowed it.
      granted = screenRecording.get() || ScreenRecordingRequestSession::shared().isGrantedPendingRelaunch().get();
    } else {
      // A required capability is granted when it is not among the missing ones; the others are
      // asked for directly. The membership check comes first because a capability that is not
      // required could be absent from the missing list without being granted.
      const auto& required = grants.required();
      if (std::find(required.begin(), required.end(), capability) != required.end()) {
        const auto& missing = grants.missingRequired();
        granted = std::find(missing.begin(), missing.end(), capability) == missing.end();
      } else {
        granted = grants.isGrantedNow(capability);
      }
    }
    ui::View row;
    // Screen Recording takes the neutral row just while ungranted; once granted it gets the same
    // status row as the others, with its help text added.
    if (capability == PermissionCapability::screenRecording && !granted) {
      row = optionalPermissionStatusRow(capability);
    } else {
      PermissionStatusRow status;
      // Handed over already localised: the row looks its title up again, which leaves a text as it is.
      status.title = text(capability.titleKey());
      status.isGranted = granted;
      status.requestTitle = "permission.request.button";
      status.requestAction = [capability] { requestAccess(capability); };
      status.systemSettingsPaneURL = std::string(capability.settingsURLString());
      status.onOpenSettings = [capability] { openSettings(capability); };
      if (capability == PermissionCapability::screenRecording) status.helpText = text("permission.screenRecording.help");
      row = ui::View(std::move(status));
    }
    raw.emplace_back(std::move(row), std::string(capability.rawValue()));
  }
  if (WindowControlBackend::isSystemEvents()) raw.emplace_back(scriptRow(), "script");

  // The first row carries the refreshes; it is always there (Accessibility is always listed).
  raw.front().first = raw.front().first.onAppear(refresh);
  // Without an installed platform or its notifications, the refresh on appearing is what remains.
  // The handler wraps the row that already has onAppear, so both stay attached, and this has to
  // happen before the rows go into the final list.
  if (platform::Platform::installed() && platform::Platform::current().notifications)
    raw.front().first = raw.front().first.onReceive(*platform::Platform::current().notifications,
                                                    platform::OwnApplication::didBecomeActiveNotification,
                                                    [refresh](const platform::Notification&) { refresh(); });
  std::vector<ui::View> rows;
  // The id is the capability's raw value and not an index, so a row keeps its identity when Screen
  // Recording joins or leaves the list.
  for (auto& [row, id] : raw) rows.push_back(row.containerValue(settingsFormRowIsSubtitled, true).id(ui::Identity(id)));

  ui::View header = ui::HStack({ui::Text(text("permission.center.title")), ui::View(HelpBadge{text("permission.center.subtitle"), BadgeSize::sectionHeader})},
                               ui::VerticalAlignment::firstTextBaseline(), 6);
  return ui::Section(std::move(rows), std::move(header)).id(ui::Identity("permissions"));
}

}  // namespace quillmere
