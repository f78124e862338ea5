// The glass behind the permission window's rows and the guide panel: the system's regular glass on
// macOS 26 and later; before that the ultra-thin material, both in a continuous rounded rectangle with a
// hairline edge in the primary colour.
#pragma once

#include "platform/ui/View.h"

namespace quillmere {

// `strokeOpacity` of the hairline; `innerStroke` draws it inside the shape rather than on its edge.
platform::ui::View permissionGlassBackground(platform::ui::View content, double corner, double strokeOpacity,
                                             bool innerStroke);

}  // namespace quillmere
