#include "kit/permissions/PermissionFlowPanelView.h"

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "core/appearance/DesignTokensTypography.h"
#include "core/appearance/TypeStyleModifier.h"
#include "core/services/AppEnvironment.h"
#include "kit/analytics/ProductAnalytics.h"
#include "kit/vocabulary/Localized.h"
#include "kit/permissions/AppDragCard.h"
#include "kit/permissions/PermissionFlowController.h"
#include "kit/permissions/PermissionGlassBackground.h"
#include "platform/ui/Animation.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

namespace {

// Inline Markdown of the hint: "**strong**" and "*emphasis*" markers are dropped; an unclosed one is a
// parse failure (none).
std::optional<std::string> parseInlineMarkdown(const std::string& text) {
  std::string plain;
  int strong = 0, emphasis = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      plain += text[++i];
    } else if (text.compare(i, 2, "**") == 0) {
      strong ^= 1;
      ++i;
    } else if (text[i] == '*') {
      emphasis ^= 1;
    } else {
      plain += text[i];
    }
  }
  if (strong || emphasis) return std::nullopt;
  return plain;
}

// The arrow: a nudge while the user has not started dragging, a pulse while the card is dragged, still
// with reduced motion. The phase follows the loop's clock.
ui::View guideArrow(bool isDragging, bool reduceMotion) {
  auto arrow = [](double scale, double phase) {
    return ui::Image::system("arrowshape.up.fill")
        .font(ui::Font::system(26, ui::FontWeight::bold))
        .foregroundStyle(ui::Color::accent())
        .scaleEffect(scale)
        .rotationEffect(ui::Angle::degrees(10 * phase))
        .offset(0, -1.5 * phase)
        .accessibilityHidden(true)
        .accessibilityIdentifier(std::string("permission.flow.arrow"));
  };
  if (reduceMotion) return arrow(1, 0);
  const double step = isDragging ? 0.6 : 0.2;
  return ui::TimelineView(ui::TimelineSchedule::animation(), [arrow, isDragging, step](const ui::TimelineContext& t) {
    // Eased back and forth between the two phases, one change every `step` seconds.
    const double elapsed = platform::toSeconds(t.uptime) / step;
    const double cycle = elapsed - 2 * std::floor(elapsed / 2);
    const double linear = cycle < 1 ? cycle : 2 - cycle;
    const double eased = linear * linear * (3 - 2 * linear);
    if (isDragging) return arrow(0.92 + (1.1 - 0.92) * eased, 0);
    return arrow(1, -1 + 2 * eased);
  });
}

}  // namespace

std::string PermissionFlowPanelView::instructionText(std::optional<PermissionCapability> capability) {
  const std::string format = appshell::localized(
      "permission.flow.dragHint", "Drag **%1$@** into the list to allow %2$@.",
      "Permission flow · floating panel drag instruction; %1$@ is the app name, %2$@ the permission name");
  const PermissionCapability shown = capability.value_or(PermissionCapability::accessibility);
  const std::string permissionName =
      shown == PermissionCapability::screenRecording
          ? appshell::localized("permission.screenRecording.settingsPanel", "Screen & System Audio Recording")
          : appshell::localized(shown.titleKey(), "Accessibility", "Permission capability title");
  return AppDisplayName::format(format, {platform::LocalizedArgument(permissionName)});
}

void PermissionFlowPanelView::dragActiveChanged(PermissionFlowController& controller, bool active) {
  controller.setDraggingApp(active);
  SettingsGuidePanel* panel = controller.panel();
  if (!panel) return;
  panel->setIgnoresMouseEvents(active);
  panel->setAlphaValue(active ? 0.7 : 1.0);
  if (active) panel->orderBelow(0);
  else panel->orderFrontRegardless();
}

void PermissionFlowPanelView::requestAccess(PermissionFlowController& controller) {
  const auto capability = controller.currentCapability().get();
  if (!capability) return;
  controller.productAnalytics().recordPermissionRequested(*capability, "system_settings_guide", "system_listing");
  controller.requestAccess(*capability);
}

ui::View PermissionFlowPanelView::body(ui::BodyContext& ctx) const {
  PermissionFlowController& c = *controller;
  const bool reduceMotion = ctx.environment(ui::env::reduceMotion);
  const auto capability = c.currentCapability().get();
  const bool dragging = c.isDraggingApp().get();
  const bool settingsFrontmost = c.isSystemSettingsFrontmost().get();
  (void)c.droppedApps().get();

  std::vector<ui::View> firstRow{guideArrow(dragging, reduceMotion)};
  if (auto sentence = parseInlineMarkdown(instructionText(capability)))
    firstRow.push_back(typeStyle(ui::Text(*sentence), DesignTokens::Typography::callout, false, false)
                           .fixedSize(false, true)
                           // Measured before the spacer, so that it wraps at the row's width, not at a share of it.
                           .layoutPriority(1)
                           .accessibilityIdentifier(std::string("permission.flow.instruction")));
  firstRow.push_back(ui::Spacer(0));
  PermissionFlowController* controllerPointer = controller;
  if (!settingsFrontmost) {
    const std::string reopen = appshell::localized("permission.flow.reopenSettings", "Open System Settings",
                                                   "Permission flow · floating panel reopen System Settings button");
    firstRow.push_back(
        ui::Button(ui::Image::system("gearshape")
                       .font(ui::Font::system(15))
                       .foregroundStyle(ui::Color::secondary())
                       .fixedSize()
                       .frame(ui::FlexibleFrame().minWidth(DesignTokens::Control::iconFrame).minHeight(DesignTokens::Control::iconFrame))
                       .contentShape(ui::Shape::rectangle()),
                   [controllerPointer] { controllerPointer->reopenSystemSettings(); })
            .buttonStyle(ui::borderlessButtonStyle())
            .accessibilityLabel(reopen)
            .help(reopen)
            .accessibilityIdentifier(std::string("permission.flow.reopen")));
  }

  const std::string back = AppDisplayName::format(
      appshell::localized("permission.flow.back", "Back to %@", "Permission flow · floating panel back button"));
  const ui::Shape circle = ui::Shape::circle();
  std::vector<ui::View> secondRow{
      ui::Button(ui::Image::system("chevron.backward")
                     .font(ui::Font::system(16, ui::FontWeight::semibold))
                     .foregroundStyle(ui::Color::secondary())
                     .frame(32, 32)
                     .background(ui::ShapeStyle(DesignTokens::Color::controlRaised()), circle)
                     .overlay(ui::StrokeBorder(circle, ui::ShapeStyle(ui::Color::primary().opacity(0.05)),
                                               ui::StrokeStyle(DesignTokens::Border::hairlineWidth)))
                     .contentShape(circle),
                 [controllerPointer] { controllerPointer->end("closed", true, false); })
          .buttonStyle(ui::borderlessButtonStyle())
          .accessibilityLabel(back)
          .help(back)
          .accessibilityIdentifier(std::string("permission.flow.back"))};
  if (auto url = c.appBundleURL()) {
    secondRow.push_back(ui::View(AppDragCard{*url,
                                             [controllerPointer](bool active) { dragActiveChanged(*controllerPointer, active); },
                                             [controllerPointer] { requestAccess(*controllerPointer); }})
                            .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity))
                            .accessibilityIdentifier(std::string("permission.flow.card")));
  }

  ui::View stack = ui::VStack({ui::HStack(std::move(firstRow), ui::VerticalAlignment::center(), 12).padding(8),
                               ui::HStack(std::move(secondRow), ui::VerticalAlignment::center(), 8)},
                              ui::HorizontalAlignment::leading(), 8);
  return permissionGlassBackground(stack.padding(10)
                                       .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity).alignment(ui::Alignment::topLeading()))
                                       .fixedSize(false, true),
                                   12, 0.1, true);
}

ui::View makePermissionFlowPanelView(PermissionFlowController& controller) {
  return ui::View(PermissionFlowPanelView{&controller});
}

}  // namespace quillmere
