/*
 * Draws a thumbnail as a backdrop with the action's zone or edges on top, then adds shadow, hover
 * scale and, for glass, a fixed aspect ratio. The backdrop is drawn on a canvas in the standard
 * style; in the glass style the system version picks one of two materials. The hover flag is
 * handed down from LayoutView, and no state is kept here.
 */
#include "kit/ui/LayoutView.h"

#include <algorithm>

#include "core/appearance/ColorAlpha.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "core/appearance/SmoothRoundedRectangle.h"
#include "core/services/PixelGrid.h"
#include "kit/ui/CanvasLayoutRenderer.h"
#include "kit/ui/MovePositionRenderer.h"
#include "kit/ui/ThumbnailMetrics.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

// Gives x, y, width and height as fractions of the card, with y growing downward:
// bottomRightQuarter starts at (0.5, 0.5) and spans 0.5 each way.
NormalizedRect LayoutView::presetRect(PresetLayout preset) {
  switch (preset) {
    case PresetLayout::fill: return {0, 0, 1, 1};
    case PresetLayout::center: return {0.25, 0.25, 0.5, 0.5};
    case PresetLayout::leftHalf: return {0, 0, 0.5, 1};
    case PresetLayout::rightHalf: return {0.5, 0, 0.5, 1};
    case PresetLayout::topHalf: return {0, 0, 1, 0.5};
    case PresetLayout::bottomHalf: return {0, 0.5, 1, 0.5};
    case PresetLayout::topLeftQuarter: return {0, 0, 0.5, 0.5};
    case PresetLayout::topRightQuarter: return {0.5, 0, 0.5, 0.5};
    case PresetLayout::bottomLeftQuarter: return {0, 0.5, 0.5, 0.5};
    case PresetLayout::bottomRightQuarter: return {0.5, 0.5, 0.5, 0.5};
    // Presets without a case above use their own unitRect, so a new preset needs a case only when
    // its picture should differ from that.
    default: return preset.unitRect().value_or(NormalizedRect{0, 0, 1, 1});
  }
}

// An empty result means no placement, or one that is neither preset nor custom; body then goes on
// to test for a move.
std::optional<NormalizedRect> LayoutView::zone(const Action& action) {
  const PlacementSpec* placement = action.placement();
  if (!placement) return std::nullopt;
  if (const PresetLayout* preset = placement->preset()) return presetRect(*preset);
  if (const CustomPlacement* custom = placement->custom()) return custom->gridRect.normalized();
  return std::nullopt;  // inline placements have no picture of their own
}

ui::View LayoutView::body(ui::BodyContext& ctx) const {
  const bool reduceMotion = ctx.environment(ui::env::reduceMotion);
  ui::View content;
  if (auto z = zone(layout)) {
    content = ui::View(CanvasLayoutRenderer(z->x, z->y, z->width, z->height, isHovered, configuration, true, true,
                                            std::nullopt, std::nullopt, false));
  } else if (const LayoutAction* l = layout.layout(); l && l->move() && l->move()->movePosition()) {
    content = ui::View(MovePositionRenderer(*l->move()->movePosition(), isHovered, configuration, false));
  }
  // Reduced motion stops only the growth; the backdrop and content still receive isHovered.
  const bool grows = isHovered && configuration.allowHoverScale && !reduceMotion;
  ui::View backdrop(LayoutChromeBackdrop(configuration, isHovered));
  // Under the shadows the glass plate is the first drawing in a cleared layer: its faded, clipped plate
  // is kept as one picture, and the next card of the same size composes it instead of fading it again.
  if (configuration.style == LayoutViewStyle::glass && !layoutShadows(configuration).empty())
    backdrop = backdrop.compositingGroup().reusingDrawing();
  // The shadow goes on before the scale, so it grows together with the card.
  ui::View v = layoutShadow(ui::ZStack({backdrop, content}), configuration)
                   .scaleEffect(grows ? DesignTokens::Hover::scale : 1.0)
                   .animation(DesignTokens::Animation::fade(), isHovered);
  if (configuration.style == LayoutViewStyle::glass)
    v = v.aspectRatio(DesignTokens::Layout::previewAspectRatio, ui::ContentMode::fit);
  return v;
}

ui::View LayoutChromeBackdrop::body(ui::BodyContext& ctx) const {
  if (configuration.style == LayoutViewStyle::standard) {
    return ui::View(CanvasLayoutRenderer(0, 0, 1, 1, isHovered, configuration, false, true, std::nullopt,
                                         containerCornerRadius, true));
  }
  // The floor of 1 keeps 1 / scale finite, even for a reported scale of 0. At scale 2 one pixel is
  // 0.5 points.
  const double scale = std::max(1.0, ctx.environment(ui::env::displayScale));
  const bool glass = ctx.environment(ui::env::systemVersion).atLeast(26);
  // Copied into locals so that the geometry closure holds values and does not depend on this
  // backdrop still existing when it runs.
  const LayoutViewConfiguration config = configuration;
  const bool hovered = isHovered;
  return ui::GeometryReader([config, hovered, scale, glass](const ui::GeometryProxy& proxy) {
    // Rounded once, then used for both the clip shape and the glass, so the two share one radius.
    const double r = PixelGrid(scale).roundedLength(ThumbnailMetrics::containerCornerRadius(proxy.size()));
    const ui::Shape clip = DesignTokens::SmoothRoundedRectangle::snapped(r, 1 / scale).shape();
    if (glass) {
      // allowHoverScale also decides whether the glass is interactive, so a card that may not grow
      // keeps its resting tint under the pointer.
      return ui::View(GlassBackground{r, config.glassTint, config.glassOpacity.value_or(DesignTokens::Opacity::level92),
                                      config.allowHoverScale, hovered})
          .frame(proxy.size().width, proxy.size().height)
          .clipShape(clip)
          .animation(DesignTokens::Animation::fade(), hovered);
    }
    // This material takes no hover flag, so there is nothing to animate here.
    return ui::View(LegacyGlassBackground{config.glassOpacity.value_or(DesignTokens::Opacity::level85),
                                          ui::Material::hudWindow, config.glassTint})
        .frame(proxy.size().width, proxy.size().height)
        .clipShape(clip);
  });
}

ui::Color GlassBackground::resolvedTint() const {
  // Must come before the plain tint test, which would otherwise return first and hide the hover
  // tint. Without a tint, white goes from 0.08 at rest to 0.15.
  if (isInteractive && isHovered) return withAlphaComponent(tintColor.value_or(ui::Color::white()), 0.15);
  if (tintColor) return *tintColor;
  return withAlphaComponent(ui::Color::white(), 0.08);
}

ui::View GlassBackground::body(ui::BodyContext&) const {
  return ui::StyleView(ui::GlassStyle::regular().tinted(resolvedTint()).makeInteractive(isInteractive))
      .opacity(opacity);
}

ui::View LegacyGlassBackground::body(ui::BodyContext&) const {
  // The tint lies over the material and the opacity fades both: at opacity 0.85 the default white
  // of 0.03 counts for about 0.026.
  return ui::ZStack({ui::StyleView(material),
                     ui::ColorView(tintColor.value_or(withAlphaComponent(ui::Color::white(), 0.03)))})
      .opacity(opacity);
}

}  // namespace quillmere
