/*
 * Draws the row from the stored preference, the Screen Recording grant as last read, and the
 * session's pending-relaunch flag. The grant sits in one state object that the switch, the
 * appearance hook and the activation hook all write to. Flipping the switch stores the preference
 * first and looks at the permission afterwards, so the preference can be on while the switch shows
 * off.
 */
#include "kit/settings/WindowContentsRow.h"

#include <memory>
#include <vector>

#include "core/services/AppEnvironment.h"
#include "kit/analytics/ProductAnalytics.h"
#include "kit/execution/Action.h"
#include "kit/ui/ControlButtonStyle.h"
#include "kit/ui/HelpBadge.h"
#include "kit/ui/HelpDemoPlayer.h"
#include "kit/ui/SettingsSwitchStyle.h"
#include "kit/ui/WarningBadge.h"
#include "platform/Platform.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

std::string WindowContentsRow::title() { return standardLocalize("settings.dock.previews.contents", "Show window contents"); }
std::string WindowContentsRow::helpText() {
  return AppDisplayName::format(standardLocalize("settings.dock.previews.contents.footer",
                                                 "Show pictures of the windows instead of application icons. %@ needs "
                                                 "the Screen Recording permission for them."));
}
std::string WindowContentsRow::reopenTitle() { return standardLocalize("settings.dock.previews.contents.reopen", "Reopen"); }
std::string WindowContentsRow::reopenWarning() {
  return AppDisplayName::format(standardLocalize("settings.dock.previews.contents.reopen.warning",
                                                 "Screen Recording applies once %@ reopens."));
}

ui::View WindowContentsRow::body(ui::BodyContext& ctx) const {
  // The preflight when the row's state is first made; later only on appearance and activation.
  auto granted = *ctx.stateObject<ui::State<bool>>([] { return std::make_shared<ui::State<bool>>(ScreenRecordingPermission::isGranted()); });
  ScreenRecordingRequestSession* session = permissionSession ? permissionSession : &ScreenRecordingRequestSession::shared();
  const bool preference = isContentsEnabled.get();
  const bool pending = session->isGrantedPendingRelaunch().get();
  const bool relaunchOffer = needsRelaunch(preference, pending);

  std::vector<ui::View> label{ui::Text(title()).accessibilityHidden(), ui::View(HelpBadge{helpText(), BadgeSize::rowLabel})
                                                                           .environment(helpDemo, std::optional<HelpDemo>(HelpDemo::windowContents))};
  if (relaunchOffer) label.push_back(WarningBadge{WarningBadge::Content::verbatim(reopenWarning()), BadgeSize::rowLabel});

  // The switch's closures keep copies of these members rather than this, so they do not depend on
  // how long the row value lives; the session is a plain pointer and has to outlive them.
  const ui::Binding<bool> stored = isContentsEnabled;
  const bool analytics = reportsAnalytics;
  const auto start = startPermissionFlow;
  ui::Binding<bool> switchBinding(
      [stored, granted, session] { return switchValue(stored.get(), granted.get(), session->isGrantedPendingRelaunch().get()); },
      [stored, granted, session, analytics, start](bool v) {
        // The switch can show off while the preference is already on. Flipping it on then brings
        // true against a stored true: nothing is written or reported, yet the permission check
        // below still runs and can start the flow again.
        if (v != stored.get()) {
          stored.set(v);
          if (analytics)
            ProductAnalytics::shared().recordSettingChanged(AnalyticsTrackedSetting::dockWindowContentsEnabled, v, analyticsSource);
        }
        // Read again before deciding, because a stale false would start the flow for a permission
        // already given.
        granted.set(ScreenRecordingPermission::isGranted());
        // The preference stays on while the flow runs, so a flow that ends without a grant has to
        // turn it off itself, as the switcher pane's flow does.
        if (!granted.peek() && v && !session->isGrantedPendingRelaunch().peek() && start) start(ScreenRecordingRequestOrigin::toggle);
      });

  std::vector<ui::View> control;
  if (relaunchOffer) {
    const AppRelaunch again = relaunch;
    control.push_back(ui::Button(reopenTitle(), [again] { again.relaunch([](AppRelaunch::Outcome) {}); })
                          .buttonStyle(ControlButtonStyle::make(ControlButtonStyle::Size::regular, ControlButtonStyle::Role::secondary,
                                                                false, std::nullopt, false)));
  }
  control.push_back(ui::Toggle(title(), std::move(switchBinding)).toggleStyle(SettingsSwitchStyle::shared()).labelsHidden());

  ui::View row = ui::LabeledContent(ui::HStack(std::move(label), ui::VerticalAlignment::center(), 6),
                                    ui::HStack(std::move(control), ui::VerticalAlignment::center(), 8))
                     .onAppear([granted] { granted.set(ScreenRecordingPermission::isGranted()); });
  // Without platform notifications the grant is read again only on appearance and on a flip of the
  // switch.
  if (!platform::Platform::installed() || !platform::Platform::current().notifications) return row;
  return row.onReceive(*platform::Platform::current().notifications, platform::OwnApplication::didBecomeActiveNotification,
                       [granted](const platform::Notification&) { granted.set(ScreenRecordingPermission::isGranted()); });
}

}  // namespace quillmere
