/*
 * Rebuilds a colour as sRGB from its components in four appearances, each at the new alpha, so the
 * result still follows light, dark and high-contrast changes.
 */
#include "core/appearance/ColorAlpha.h"

namespace quillmere {

platform::ui::Color withAlphaComponent(const platform::ui::Color& color, double alpha) {
  using platform::ui::Appearance;
  using platform::ui::Color;
  auto in = [&](Appearance a) {
    platform::ui::RGBA v = color.resolve(a);
    return Color::sRGB(v.red, v.green, v.blue, alpha);
  };
  return Color::dynamic(in(Appearance::aqua), in(Appearance::darkAqua), in(Appearance::accessibilityHighContrastAqua),
                        in(Appearance::accessibilityHighContrastDarkAqua));
}

}  // namespace quillmere
