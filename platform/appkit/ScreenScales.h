// The backing scales of the screens, for drawing made ahead at each scale a window may show.
#pragma once

#include <vector>

namespace quillmere::platform {

// The backing scales of the installed platform's screens, each once, the primary's first; none without a
// platform or its screens.
std::vector<double> screenScales();

}  // namespace quillmere::platform
