#include "kit/ui/LayoutViewConfiguration.h"

#include "kit/ui/ActionViewConfiguration.h"

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "platform/ui/Node.h"

namespace quillmere {

const LayoutBorderConfiguration& LayoutBorderConfiguration::standard() {
  static const LayoutBorderConfiguration value{DesignTokens::Color::separator(), DesignTokens::Color::separator(),
                                               DesignTokens::Border::hairlineWidth,
                                               DesignTokens::Border::hairlineWidth};
  return value;
}

const LayoutBorderConfiguration& LayoutBorderConfiguration::accent() {
  static const LayoutBorderConfiguration value{DesignTokens::Color::accentTintStrong(),
                                               DesignTokens::Color::accentTintStrong(), 0.5, 0.5};
  return value;
}

std::vector<platform::ui::Shadow> layoutShadows(const LayoutViewConfiguration& configuration) {
  if (!configuration.showShadow) return {};
  if (const auto& s = configuration.shadow) return {platform::ui::Shadow{s->color, s->radius, s->x, s->y}};
  namespace Shadow = DesignTokens::Shadow;
  // Thumbnails take a softer shadow than the card tokens: half their radii.
  return {
      platform::ui::Shadow{Shadow::cardColor(), Shadow::cardRadius / 2, Shadow::cardOffset.width,
                           Shadow::cardOffset.height},
      platform::ui::Shadow{Shadow::edgeColor(), Shadow::edgeRadius / 2, Shadow::edgeOffset.width,
                           Shadow::edgeOffset.height},
  };
}

platform::ui::View layoutShadow(platform::ui::View content, const LayoutViewConfiguration& configuration) {
  // The view layer bounds each shadow's layer by that shadow's own reach, which would cut the wide card
  // shadow off at the tight edge shadow's bounds; so the tight one goes on first, inside the wide one.
  auto shadows = layoutShadows(configuration);
  for (auto it = shadows.rbegin(); it != shadows.rend(); ++it) content = content.shadow(*it);
  return content;
}

}  // namespace quillmere

namespace quillmere {

const LayoutViewConfiguration& LayoutViewConfiguration::workspaceCanvas() {
  static const LayoutViewConfiguration configuration = [] {
    LayoutViewConfiguration c = ActionViewConfiguration::standard().layoutConfiguration;
    c.accentColor = platform::ui::Color::accent();
    c.backgroundColor = platform::ui::Color::white();
    c.border = LayoutBorderConfiguration{DesignTokens::Color::separator(), DesignTokens::Color::separator(),
                                         DesignTokens::Border::hairlineWidth, DesignTokens::Border::hairlineWidth};
    c.solidFillOpacity = DesignTokens::Opacity::level10;
    c.solidFillHoverOpacity = DesignTokens::Opacity::level30b;
    return c;
  }();
  return configuration;
}

}  // namespace quillmere
