// The topology of the displays connected now, as the workspace inventory reads the screens: the menu-bar
// screen first, global top-left frames, each display's persistent UUID where the system gives one. Empty
// without screens. Main thread; callers that need a stable answer take it once per decision.
#pragma once

#include "kit/vocabulary/DisplayTopology.h"

namespace quillmere {

DisplayTopology currentDisplayTopology();

}  // namespace quillmere
