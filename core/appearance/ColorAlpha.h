// Replacing a colour's alpha, as the window server's colours do (colorWithAlphaComponent): the colour's
// value in every appearance keeps its components and takes `alpha`. The view layer's opacity() multiplies
// instead; the appearance values and colour tokens need both.
#pragma once

#include "platform/ui/Color.h"

namespace quillmere {

inline platform::ui::Color withAlphaComponent(const platform::ui::Color& color, double alpha) {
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
