// Replacing a colour's alpha, as the window server's colours do (colorWithAlphaComponent): the colour's
// value in every appearance keeps its components and takes `alpha`. The view layer's opacity() multiplies
// instead; the appearance values and colour tokens need both.
#pragma once

#include "platform/ui/Color.h"

namespace quillmere {

platform::ui::Color withAlphaComponent(const platform::ui::Color& color, double alpha);

}  // namespace quillmere
