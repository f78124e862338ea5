/*
 * Draws round icon buttons whose look follows from a single phase. makeBody wraps the button's
 * configuration in IconButtonBody, which combines the enabled, pressed and hovered flags into a
 * phase and derives from it both the icon's colour level and the circle's opacity. These mappings
 * are static and keep no state, so they can be checked without a view. DismissButton is an
 * ordinary button using the style with a secondary icon at rest.
 */
#include "kit/ui/IconButtonStyle.h"

#include "core/appearance/DesignTokensMetrics.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

namespace {

// One button of the style: keeps only whether the pointer is over it.
struct IconButtonBody {
  ui::ButtonStyleConfiguration configuration;
  double hitSize{IconButtonStyle::standardHitSize};
  bool restsSecondary{false};

  ui::View body(ui::BodyContext& ctx) const {
    // Either source can disable the button: the surrounding environment or the button's own
    // configuration.
    const bool isEnabled = ctx.environment(ui::env::isEnabled) && configuration.isEnabled;
    auto hovered = ctx.state(false);
    const IconButtonStyle::Phase phase = IconButtonStyle::phase(isEnabled, configuration.isPressed, hovered.get());
    const int level = IconButtonStyle::iconLevel(phase, restsSecondary);
    const ui::Color icon = level == 1 ? ui::Color::primary() : level == 2 ? ui::Color::secondary() : ui::Color::tertiary();
    // Only the circle animates, and not while pressed: a press shows at once, a release fades.
    const std::optional<ui::Animation> animation =
        phase == IconButtonStyle::Phase::pressed ? std::nullopt : std::optional<ui::Animation>(ui::Animation::easeOut(0.15));
    // The circle is present in every phase, at opacity 0 when at rest or disabled, so a phase
    // change alters nothing but its opacity.
    ui::View circle = ui::ColorView(ui::Color::primary().opacity(IconButtonStyle::circleOpacity(phase)))
                          .clipShape(ui::Shape::circle())
                          .animation(animation, static_cast<int>(phase));
    // The frame comes before the background, so the circle fills the whole hit area and not just
    // the icon's bounds.
    return configuration.label.foregroundStyle(icon)
        .frame(hitSize, hitSize)
        .background(circle)
        .contentShape(ui::Shape::circle())
        .onHover([hovered](bool inside) { hovered.set(inside); });
  }
};

}  // namespace

// The order sets the precedence: disabled beats pressed, and pressed beats hovered. An enabled
// button pressed under the pointer is therefore pressed, with opacity 0.15 and not 0.08, and a
// disabled one shows no circle even when hovered.
IconButtonStyle::Phase IconButtonStyle::phase(bool isEnabled, bool isPressed, bool isHovered) {
  if (!isEnabled) return Phase::disabled;
  if (isPressed) return Phase::pressed;
  if (isHovered) return Phase::hovered;
  return Phase::rest;
}

double IconButtonStyle::circleOpacity(Phase phase) {
  switch (phase) {
    case Phase::pressed: return 0.15;
    case Phase::hovered: return 0.08;
    case Phase::rest:
    case Phase::disabled: return 0;
  }
  return 0;
}

// restsSecondary matters at rest alone: with it set, the icon goes from level 2 to level 1 when
// hovered or pressed, and without it stays at 1 throughout. Disabled is 3 either way.
int IconButtonStyle::iconLevel(Phase phase, bool restsSecondary) {
  switch (phase) {
    case Phase::disabled: return 3;
    case Phase::pressed:
    case Phase::hovered: return 1;
    case Phase::rest: return restsSecondary ? 2 : 1;
  }
  return 1;
}

ui::View IconButtonStyle::makeBody(const ui::ButtonStyleConfiguration& configuration) const {
  return IconButtonBody{configuration, hitSize_, restsSecondary_};
}

ui::View DismissButton::body(ui::BodyContext&) const {
  // Copied so that the click closure does not depend on this struct's lifetime; an empty action
  // makes the click do nothing.
  const auto run = action;
  return ui::Button(ui::Image::system("xmark", ui::ImageOptions(false, DesignTokens::Control::compactSpacing))
                        .font(ui::Font::system(DesignTokens::Control::compactSpacing, ui::FontWeight::semibold)),
                    [run] {
                      if (run) run();
                    })
      .buttonStyle(IconButtonStyle::make(DesignTokens::Control::iconFrame, true))
      .help(label)
      .accessibilityLabel(label);
}

}  // namespace quillmere
