// Where a full-size content view's title bar draws its close, miniaturise and zoom buttons: the window
// draws them there, and content that must stay readable under the title bar starts past them.
#pragma once

#include "platform/foundation/Geometry.h"

namespace quillmere::platform::ui {

// In the window's coordinates (points, y down): three 12-point circles, 20 points apart.
inline constexpr Rect kTitleBarButtonsArea{8, 8, 52, 12};
inline constexpr double kTitleBarButtonPitch = 20;

}  // namespace quillmere::platform::ui
