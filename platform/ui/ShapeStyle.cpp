/*
 * Turns fill styles into plain colours for a given appearance and makes faded copies of them.
 * Gradients are sampled between their stops, while materials and glass are reduced to a grey tone
 * with an opacity, or to a fixed colour. representativeColor() brings these together by visiting
 * the style's variant, and opacity() visits it in the same way to build a new style. Nothing is
 * cached, so each call resolves its colours anew.
 */
#include "platform/ui/ShapeStyle.h"

#include <algorithm>

namespace quillmere::platform::ui {

Gradient::Gradient(std::initializer_list<Color> colors) : Gradient(evenly(std::vector<Color>(colors))) {}

// Three colours land at 0, 0.5 and 1. A single one goes to 0, as dividing by n - 1 would be 0 / 0.
// No colours give no stops, which colorAt() answers with a default RGBA.
Gradient Gradient::evenly(const std::vector<Color>& colors) {
  Gradient g;
  const std::size_t n = colors.size();
  for (std::size_t i = 0; i < n; ++i)
    g.stops.push_back({colors[i], n == 1 ? 0.0 : static_cast<double>(i) / static_cast<double>(n - 1)});
  return g;
}

// Expects the stops in ascending order of location and takes the first one at or after `t`. Before
// the first stop and after the last, the end colours hold.
RGBA Gradient::colorAt(double t, Appearance appearance) const {
  if (stops.empty()) return {};
  if (t <= stops.front().location) return stops.front().color.resolve(appearance);
  for (std::size_t i = 1; i < stops.size(); ++i) {
    if (t <= stops[i].location) {
      const double span = stops[i].location - stops[i - 1].location;
      // Between stops at 0.2 and 0.6, t = 0.3 gives 0.25. With two stops at 0.5 for a hard edge, t
      // = 0.5 gets the earlier one's colour, and anything above blends onward from the later one.
      const double f = span <= 0 ? 1 : (t - stops[i - 1].location) / span;
      return RGBA::mix(stops[i - 1].color.resolve(appearance), stops[i].color.resolve(appearance), f);
    }
  }
  return stops.back().color.resolve(appearance);
}

RGBA materialFill(Material m, Appearance appearance) {
  // Base tone and opacity: light materials are near-white, dark ones near-black; thicker is more opaque.
  const bool dark = isDark(appearance);
  double alpha = 0.72;
  switch (m) {
    case Material::ultraThin: alpha = 0.35; break;
    case Material::thin: alpha = 0.55; break;
    case Material::regular: alpha = 0.72; break;
    case Material::thick: alpha = 0.85; break;
    case Material::ultraThick: alpha = 0.93; break;
    case Material::bar: alpha = 0.8; break;
    // This case and `selection` return at once, so the high contrast step and the common tone
    // below do not apply to them.
    case Material::hudWindow: return dark ? RGBA{0.12, 0.12, 0.12, 0.85} : RGBA{0.15, 0.15, 0.15, 0.78};
    case Material::toolTip: alpha = 0.95; break;
    case Material::selection: return dark ? RGBA{0.04, 0.52, 1, 0.7} : RGBA{0, 0.48, 1, 0.7};
    default: alpha = 0.82; break;
  }
  // Thin goes from 0.55 to 0.7, while ultraThick would pass 1 and is capped there.
  if (isHighContrast(appearance)) alpha = std::min(1.0, alpha + 0.15);
  const double tone = dark ? 0.16 : 0.96;
  return {tone, tone, tone, alpha};
}

RGBA glassFill(const GlassStyle& glass, Appearance appearance) {
  if (glass.variant == GlassStyle::Variant::identity) return {};
  const bool dark = isDark(appearance);
  const double tone = dark ? 0.2 : 0.98;
  double alpha = glass.variant == GlassStyle::Variant::clear ? 0.25 : 0.6;
  if (isHighContrast(appearance)) alpha = std::min(1.0, alpha + 0.2);
  RGBA base{tone, tone, tone, alpha};
  // The tint comes last, so it is combined with an opacity that high contrast may already have
  // raised.
  if (glass.tint) base = base.under(glass.tint->resolve(appearance));
  return base;
}

RGBA ShapeStyle::representativeColor(Appearance appearance) const {
  struct V {
    Appearance ap;
    RGBA operator()(const Color& c) const { return c.resolve(ap); }
    RGBA operator()(const LinearGradient& g) const { return g.gradient.colorAt(0, ap); }
    RGBA operator()(const RadialGradient& g) const { return g.gradient.colorAt(0, ap); }
    RGBA operator()(const EllipticalGradient& g) const { return g.gradient.colorAt(0, ap); }
    RGBA operator()(const MaterialStyle& m) const { return materialFill(m.material, ap); }
    RGBA operator()(const GlassStyle& g) const { return glassFill(g, ap); }
  };
  // The visitor needs an overload for every alternative of the variant, or this does not compile.
  // A gradient is represented by its colour at 0.
  return std::visit(V{appearance}, value_);
}

ShapeStyle ShapeStyle::opacity(double factor) const {
  // Takes the gradient by value, so the stops of the original style are not touched.
  auto fade = [factor](Gradient g) {
    for (auto& s : g.stops) s.color = s.color.opacity(factor);
    return g;
  };
  struct V {
    double f;
    // A reference to the local lambda is enough, because the visit finishes before opacity()
    // returns.
    decltype(fade)& fadeFn;
    ShapeStyle operator()(const Color& c) const { return c.opacity(f); }
    ShapeStyle operator()(const LinearGradient& g) const { return LinearGradient{fadeFn(g.gradient), g.startPoint, g.endPoint}; }
    ShapeStyle operator()(const RadialGradient& g) const {
      return RadialGradient{fadeFn(g.gradient), g.center, g.startRadius, g.endRadius};
    }
    ShapeStyle operator()(const EllipticalGradient& g) const {
      return EllipticalGradient{fadeFn(g.gradient), g.center, g.startRadiusFraction, g.endRadiusFraction};
    }
    // Materials and glass pass through unchanged; the factor acts on colours and gradient stops.
    ShapeStyle operator()(const MaterialStyle& m) const { return m.material; }
    ShapeStyle operator()(const GlassStyle& g) const { return g; }
  };
  return std::visit(V{factor, fade}, value_);
}

}  // namespace quillmere::platform::ui
