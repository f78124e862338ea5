/*
 * Builds the looks ActionView draws with: border and shadow presets, the standard card, the
 * pointer label, and the medallion's size and glyph. The presets and the standard card are
 * function-local statics, created on first call and handed out by const reference, so a caller
 * copies one before adjusting it. The card and the label start from the same layout settings; the
 * label then takes a card or a free-standing look depending on whether its content is layout-like.
 */
#include "kit/ui/ActionViewConfiguration.h"

#include <algorithm>

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "platform/ui/Node.h"

namespace quillmere {

namespace ui = platform::ui;

const ActionBorderConfiguration& ActionBorderConfiguration::separator() {
  static const ActionBorderConfiguration value{DesignTokens::Color::separator(), 1};
  return value;
}

const ActionBorderConfiguration& ActionBorderConfiguration::selectedAccent() {
  static const ActionBorderConfiguration value{ui::Color::accent().opacity(0.85), 1.5};
  return value;
}

const ActionBorderConfiguration& ActionBorderConfiguration::none() {
  static const ActionBorderConfiguration value{ui::Color::clear(), 0};
  return value;
}

const ActionShadowConfiguration& ActionShadowConfiguration::card() {
  namespace Shadow = DesignTokens::Shadow;
  // The radii are half the design tokens' while the offsets pass through unchanged. The values are
  // positional: the key layer's colour, radius, x and y, then the same four for the ambient layer.
  static const ActionShadowConfiguration value{Shadow::cardColor(),
                                               Shadow::cardRadius / 2,
                                               Shadow::cardOffset.width,
                                               Shadow::cardOffset.height,
                                               Shadow::edgeColor(),
                                               Shadow::edgeRadius / 2,
                                               Shadow::edgeOffset.width,
                                               Shadow::edgeOffset.height};
  return value;
}

const ActionShadowConfiguration& ActionShadowConfiguration::none() {
  static const ActionShadowConfiguration value{ui::Color::clear(), 0, 0, 0, ui::Color::clear(), 0, 0, 0};
  return value;
}

namespace {

// Returned by value, so cursorOverlay() can switch its copy to glass without touching what
// standard() keeps.
LayoutViewConfiguration standardLayout() {
  LayoutViewConfiguration c;
  c.style = LayoutViewStyle::standard;
  c.fillStyle = LayoutFillStyle::solid;
  c.border = LayoutBorderConfiguration{DesignTokens::Color::separator(), DesignTokens::Color::separator(),
                                       DesignTokens::Border::hairlineWidth, DesignTokens::Border::hairlineWidth};
  c.showBorder = true;
  c.showShadow = true;
  return c;
}

}  // namespace

const ActionViewConfiguration& ActionViewConfiguration::standard() {
  // Fields not assigned here keep the header's defaults, such as the padding of 9 and the hover
  // background. Selection enlarges the 88 x 55 card to about 88.9 x 55.6; hovering leaves its size
  // alone.
  static const ActionViewConfiguration value = [] {
    ActionViewConfiguration c(ActionViewDisplayContext::standard);
    c.selectedBackgroundStyle = ActionBackgroundStyle::solid(ui::Color::accent().opacity(0.08));
    c.baseBorder = c.hoverBorder = ActionBorderConfiguration::separator();
    c.selectedBorder = ActionBorderConfiguration::selectedAccent();
    c.baseShadow = c.hoverShadow = c.selectedShadow = ActionShadowConfiguration::card();
    c.hoverScale = 1.0;
    c.selectedScale = 1.01;
    c.layoutConfiguration = standardLayout();
    return c;
  }();
  return value;
}

bool ActionViewConfiguration::isLayoutLike(const ActionViewContent& content) {
  switch (content.kind()) {
    case ActionViewContent::Kind::layout:
    case ActionViewContent::Kind::movePosition:
    case ActionViewContent::Kind::cycle:
    case ActionViewContent::Kind::macOSCenter: return true;
    // A kind added later lands here too and gets the free-standing look in cursorOverlay(), so one
    // that is drawn as a frame needs its own case above.
    default: return false;
  }
}

ActionViewConfiguration ActionViewConfiguration::cursorOverlay(bool centered, const ActionViewContent& content,
                                                               double width, double height) {
  const bool layoutLike = isLayoutLike(content);
  ActionViewConfiguration c(centered ? ActionViewDisplayContext::cursorOverlayCentered
                                     : ActionViewDisplayContext::cursorOverlayFollowMouse);
  c.cardSize = platform::Size{width, height};
  c.style = layoutLike ? ActionViewStyle::card : ActionViewStyle::plain;
  c.contentPadding = layoutLike ? 4 : 0;
  const ActionBackgroundStyle background =
      layoutLike ? ActionBackgroundStyle::platformControlBackground() : ActionBackgroundStyle::clear();
  // The three states share one background, border, shadow and scale, so the label looks the same
  // whichever state the caller passes.
  c.baseBackgroundStyle = c.hoverBackgroundStyle = c.selectedBackgroundStyle = background;
  const ActionBorderConfiguration& border =
      layoutLike ? ActionBorderConfiguration::separator() : ActionBorderConfiguration::none();
  c.baseBorder = c.hoverBorder = c.selectedBorder = border;
  const ActionShadowConfiguration& shadow =
      layoutLike ? ActionShadowConfiguration::card() : ActionShadowConfiguration::none();
  c.baseShadow = c.hoverShadow = c.selectedShadow = shadow;
  c.hoverScale = c.selectedScale = 1;
  c.layoutConfiguration = standardLayout();
  c.layoutConfiguration.style = LayoutViewStyle::glass;
  c.layoutConfiguration.showBorder = layoutLike;
  c.layoutConfiguration.showShadow = layoutLike;
  return c;
}

ActionViewConfiguration::MedallionMetrics ActionViewConfiguration::medallionMetrics(platform::Size available) const {
  double diameter;
  if (style == ActionViewStyle::card) {
    // The tighter side decides, and `available` plays no part for a card. A ratio of 0.5 gives a
    // diameter of 11; 0.4 gives 8.8, raised to 10; from 1 upwards it stays 22.
    const double s = std::min(cardSize.width / DesignTokens::Size::paletteCardWidth,
                              cardSize.height / DesignTokens::Size::paletteCardHeight);
    diameter = s >= 1 ? 22 : std::max(22 * s, 10.0);
  } else {
    // A 120 x 75 area gives 52.5, cut to 48 (scale about 2.18); 40 x 30 gives 21; an empty area
    // still gives 10.
    diameter = std::clamp(0.7 * std::min(available.width, available.height), 10.0, 48.0);
  }
  return {diameter, diameter / 22};
}

ui::Path zoomTrianglesGlyph(const platform::Rect& rect) {
  // Two rounded right triangles in 10 x 10 units: lines, and quadratic curves to a point with a control.
  struct Step {
    char op;  // 'M' move, 'L' line, 'Q' curve, 'Z' close
    double x, y, cx, cy;
  };
  // The second triangle is the first turned half round about (5, 5): each (x, y) becomes (10 - x,
  // 10 - y), control points included. Change both together to keep the glyph symmetric.
  static constexpr Step steps[] = {
      {'M', 0.6, 0, 0, 0},   {'L', 8.2, 0, 0, 0},  {'Q', 8.4, 0.4, 8.8, 0}, {'L', 0.4, 8.4, 0, 0},
      {'Q', 0, 8.2, 0, 8.8}, {'L', 0, 0.6, 0, 0},  {'Q', 0.6, 0, 0, 0},     {'Z', 0, 0, 0, 0},
      {'M', 9.4, 10, 0, 0},  {'L', 1.8, 10, 0, 0}, {'Q', 1.6, 9.6, 1.2, 10}, {'L', 9.6, 1.6, 0, 0},
      {'Q', 10, 1.8, 10, 1.2}, {'L', 10, 9.4, 0, 0}, {'Q', 9.4, 10, 10, 10},  {'Z', 0, 0, 0, 0},
  };
  // The shorter side sets the unit, so the glyph is never stretched: a 20 x 30 rectangle gives
  // units of 2 and a centred 20 x 20 square.
  const double u = std::min(rect.width(), rect.height()) / 10;
  const double ox = rect.midX() - 5 * u, oy = rect.midY() - 5 * u;
  auto p = [&](double x, double y) { return platform::Point{ox + x * u, oy + y * u}; };
  ui::Path path;
  for (const Step& s : steps) {
    switch (s.op) {
      case 'M': path.move(p(s.x, s.y)); break;
      case 'L': path.addLine(p(s.x, s.y)); break;
      case 'Q': path.addQuadCurve(p(s.x, s.y), p(s.cx, s.cy)); break;
      default: path.closeSubpath(); break;
    }
  }
  return path;
}

}  // namespace quillmere
