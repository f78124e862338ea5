#include "kit/permissions/PermissionOnboardingView.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "core/appearance/DesignTokensTypography.h"
#include "core/appearance/TypeStyleModifier.h"
#include "core/backends/SystemEventsWindowBridge.h"
#include "core/backends/WindowControlBackend.h"
#include "core/services/AppEnvironment.h"
#include "kit/vocabulary/Localized.h"
#include "kit/permissions/PermissionCoordinator.h"
#include "kit/permissions/PermissionFlowController.h"
#include "kit/permissions/PermissionGlassBackground.h"
#include "kit/permissions/PermissionGrantState.h"
#include "kit/ui/AppIconAssetName.h"
#include "kit/ui/ControlButtonStyle.h"
#include "kit/ui/SVGPathData.h"
#include "kit/ui/SidebarGlyphView.h"
#include "kit/ui/StatusIcon.h"
#include "kit/ui/WindowCloseButton.h"
#include "platform/Platform.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using Layer = SidebarGlyphArt::Layer;
using ScriptInstallState = SystemEventsWindowBridge::ScriptInstallState;

namespace {

SidebarGlyphArt art(std::string_view outline, Layer::Paint accentPaint, std::string_view accent) {
  return SidebarGlyphArt{{Layer{Layer::Role::outline, Layer::Paint::stroke(), SVGPathData::pathOrEmpty(outline)},
                          Layer{Layer::Role::accent, accentPaint, SVGPathData::pathOrEmpty(accent)}},
                         1};
}

ScriptInstallState scriptState() {
  if (auto stored = PermissionCoordinator::shared().windowControlScriptState()) return *stored;
  return SystemEventsWindowBridge::scriptInstallState();
}

void refreshScriptState() {
  PermissionCoordinator::shared().setWindowControlScriptState(
      WindowControlBackend::isSystemEvents() ? std::optional<ScriptInstallState>(SystemEventsWindowBridge::scriptInstallState())
                                             : std::nullopt);
}

ui::View rowBackground(ui::View row) {
  return permissionGlassBackground(std::move(row), 14, 0.06, false);
}

ui::View row(ui::View glyph, std::string title, std::string description, std::optional<ui::View> badge) {
  std::vector<ui::View> items{
      std::move(glyph),
      ui::VStack({typeStyle(ui::Text(std::move(title)), DesignTokens::Typography::emphasis, false, true),
                  typeStyle(ui::Text(std::move(description)), DesignTokens::Typography::callout, false, true)
                      .fixedSize(false, true)},
                 ui::HorizontalAlignment::leading(), 2)
          .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity).alignment(ui::Alignment::leading()))};
  if (badge) items.push_back(std::move(*badge));
  return rowBackground(ui::HStack(std::move(items), ui::VerticalAlignment::center(), 12)
                           .padding(ui::Edges::vertical, 12)
                           .padding(ui::Edges::horizontal, 14)
                           .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity)));
}

// Reports the column's height when it changes, on the next turn (never during a layout pass).
ui::View heightReporter(std::function<void(double)> report) {
  auto last = std::make_shared<double>(-1);
  return ui::GeometryReader([report, last](const ui::GeometryProxy& proxy) {
    const double height = proxy.size().height;
    if (report && std::abs(height - *last) > 0 && platform::Platform::installed()) {
      *last = height;
      platform::Platform::current().mainLoop->post([report, height] { report(height); });
    }
    return ui::ColorView(ui::Color::clear());
  });
}

}  // namespace

ui::Color PermissionOnboardingView::tintBlue() { return ui::Color::rgb8(10, 132, 255); }

const SidebarGlyphArt& PermissionOnboardingView::accessibilityArt() {
  static const SidebarGlyphArt a = art("M9 20l3-6 3 6M6 8l6 2 6-2M12 10v4", Layer::Paint::fill(1),
                                       "M10 4.5a2 2 0 1 0 4 0a2 2 0 1 0 -4 0Z");
  return a;
}

const SidebarGlyphArt& PermissionOnboardingView::screenRecordingArt() {
  static const SidebarGlyphArt a =
      art("M22 12.307V15a2 2 0 0 1-2 2H4a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2h8.693M12 17v4M8 21h8", Layer::Paint::fill(1),
          "M16 6a3 3 0 1 0 6 0a3 3 0 1 0 -6 0Z");
  return a;
}

const SidebarGlyphArt& PermissionOnboardingView::windowControlScriptArt() {
  static const SidebarGlyphArt a = art("M14 2H6a2 2 0 0 0-2 2v16a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V8ZM14 2v6h6",
                                       Layer::Paint::stroke(), "m10 12-3 3 3 3m4-6 3 3-3 3");
  return a;
}

bool PermissionOnboardingView::isGranted(PermissionCapability capability) const {
  const auto& required = grants->required();
  if (std::find(required.begin(), required.end(), capability) != required.end()) {
    const auto& missing = grants->missingRequired();
    return std::find(missing.begin(), missing.end(), capability) == missing.end();
  }
  return grants->isGrantedNow(capability);
}

std::optional<PermissionCapability> PermissionOnboardingView::firstMissingCapability() const {
  for (PermissionCapability capability : content.capabilities)
    if (!isGranted(capability)) return capability;
  return std::nullopt;
}

ui::View PermissionOnboardingView::body(ui::BodyContext& ctx) const {
  auto refreshNonce = ctx.state(0);
  const auto missing = firstMissingCapability();
  const ScriptInstallState script = scriptState();
  const bool asksForScript = !missing && content.asksForWindowControlScript && script != ScriptInstallState::installed;

  // Header.
  const std::string iconName = appIconAssetName(!WindowControlBackend::isSystemEvents());
  ui::View header = ui::VStack(
      {ui::Image::named(iconName, ui::ImageOptions::resizableImage())
           .aspectRatio(std::nullopt, ui::ContentMode::fit)
           .frame(64, 64)
           .clipShape(ui::Shape::roundedRectangle(304.0 / 21.0, ui::RoundedCornerStyle::continuous))
           .shadow(ui::Color::black().opacity(0.18), DesignTokens::Shadow::cardRadius, 0, DesignTokens::Shadow::cardOffset.height)
           .accessibilityHidden(true),
       typeStyle(ui::Text(AppDisplayName::format(appshell::localized(content.titleKey, "Welcome to %@", "Permission window title"))),
                 DesignTokens::Typography::sheetTitle, false, true)
           .multilineTextAlignment(ui::TextAlignment::center)
           .accessibilityIdentifier(std::string("permission.onboarding.heading"))},
      ui::HorizontalAlignment::center(), 12);

  // Middle part.
  ui::View middle;
  if (asksForScript) {
    const bool outdated = script == ScriptInstallState::outdated;
    middle = row(ui::View(SidebarGlyphView(windowControlScriptArt(), tintBlue(), 24)),
                 appshell::localized("permission.script.title", "Window helper script"),
                 outdated ? appshell::localized("permission.script.outdatedHelp", "The installed helper script is out of date.")
                          : appshell::localized("permission.script.missingHelp", "Install the helper script that moves windows."),
                 std::nullopt)
                 .accessibilityIdentifier(std::string("permission.onboarding.row.script"));
  } else {
    std::vector<ui::View> rows;
    for (PermissionCapability capability : content.capabilities) {
      const bool granted = isGranted(capability);
      const bool isScreen = capability == PermissionCapability::screenRecording;
      std::optional<ui::View> badge;
      if (granted) {
        const std::string text = appshell::localized("permission.onboarding.granted", "Granted");
        badge = ui::View(StatusIcon(InlineToastMessage::Kind::success, 14)).help(text).accessibilityLabel(text);
      }
      rows.push_back(row(ui::View(SidebarGlyphView(isScreen ? screenRecordingArt() : accessibilityArt(),
                                                   isScreen ? DesignTokens::Color::danger() : tintBlue(), 24)),
                         appshell::localized(capability.titleKey(), isScreen ? "Screen Recording" : "Accessibility",
                                             "Permission capability title"),
                         AppDisplayName::format(appshell::localized(capability.descriptionKey(), "%@ needs this permission.",
                                                                    "Permission capability description")),
                         std::move(badge))
                         .id(ui::makeIdentity(std::string(capability.id())))
                         .accessibilityIdentifier("permission.onboarding.row." + std::string(capability.id())));
    }
    middle = ui::VStack(std::move(rows), ui::HorizontalAlignment::center(), 8);
  }

  // Footer.
  std::vector<ui::View> footer;
  PermissionFlowController* flow = flowController;
  const auto authorized = onAuthorize;
  const auto primaryStyle = ControlButtonStyle::make(ControlButtonStyle::Size::extraLarge, ControlButtonStyle::Role::primary,
                                                     false, std::nullopt, true);
  if (missing) {
    const PermissionCapability capability = *missing;
    footer.push_back(ui::Button(appshell::localized("permission.onboarding.allow", "Allow"),
                                [flow, capability, authorized, refreshNonce]() mutable {
                                  flow->begin(capability, "permission_window", std::nullopt);
                                  if (authorized) authorized();
                                  refreshNonce.set(refreshNonce.get() + 1);
                                })
                         .buttonStyle(primaryStyle)
                         .accessibilityIdentifier(std::string("permission.onboarding.allow")));
  } else if (asksForScript) {
    footer.push_back(ui::Button(script == ScriptInstallState::outdated
                                    ? appshell::localized("permission.script.update", "Update Script")
                                    : appshell::localized("permission.script.install", "Install Script"),
                                [refreshNonce]() mutable {
                                  SystemEventsWindowBridge::installScript();
                                  refreshNonce.set(refreshNonce.get() + 1);
                                  PermissionCoordinator::shared().refreshPermissionPresentationIfNeeded();
                                })
                         .buttonStyle(primaryStyle)
                         .accessibilityIdentifier(std::string("permission.onboarding.install-script")));
  }
  if (content.offersQuit) {
    footer.push_back(ui::Button(ui::Text(appshell::localized("permission.onboarding.quit", "Quit")),
                                [] { platform::Platform::current().ownApplication->terminate(); })
                         .font(DesignTokens::Typography::font(DesignTokens::Typography::callout.size,
                                                              DesignTokens::Typography::callout.weight))
                         .buttonStyle(ControlButtonStyle::make(ControlButtonStyle::Size::large, ControlButtonStyle::Role::plain,
                                                               false, std::nullopt, false))
                         .accessibilityIdentifier(std::string("permission.onboarding.quit")));
  }

  const auto report = onContentHeightChange;
  ui::View column = ui::VStack({header, middle, ui::VStack(std::move(footer), ui::HorizontalAlignment::center(), 4)},
                               ui::HorizontalAlignment::center(), 16)
                        .padding(ui::EdgeInsets{28, 20, 20, 20})
                        .frame(width, std::nullopt)
                        .fixedSize(false, true)
                        .background(heightReporter(report))
                        .onAppear([] { refreshScriptState(); })
                        .onReceive(*platform::Platform::current().notifications,
                                   platform::OwnApplication::didBecomeActiveNotification,
                                   [](const platform::Notification&) { refreshScriptState(); });

  const auto close = onClose;
  const double inset = 16 - (DesignTokens::Control::iconFrame - 14) / 2;
  ui::View closeButton = ui::View(WindowCloseButton([close] {
                           if (close) close();
                         })).padding(ui::EdgeInsets{inset, inset, 0, 0});
  return ui::ZStack({column, closeButton}, ui::Alignment::topLeading())
      .ignoresSafeArea(ui::Edges::top)
      .id(ui::makeIdentity(refreshNonce.get()))
      .accessibilityIdentifier(std::string("permission.onboarding"));
}

}  // namespace quillmere
