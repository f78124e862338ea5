// Where a panel sits beside a Dock icon (the gesture bubble, the window previews): across the Dock from
// the icon, past the Dock's label when one shows, centred on the icon, and kept inside its display.
#pragma once

#include <optional>

#include "kit/windows/DockLayout.h"
#include "platform/foundation/Geometry.h"

namespace quillmere {

struct DockIconPlacement {
  static constexpr double kIconGap = 44;   // from the icon without a label
  static constexpr double kLabelGap = 8;   // from the Dock's label
  static constexpr double kDisplayMargin = 8;

  // The panel's origin beside the icon (global top-left coordinates), before it is kept on its display.
  static platform::Point besideIcon(platform::Size size, DockOrientation orientation, const platform::Rect& icon,
                                    const std::optional<platform::Rect>& label);
  // A panel of `size` at `origin`, moved inside `display` by the margin.
  static platform::Rect insideDisplay(platform::Point origin, platform::Size size, const platform::Rect& display);
};

}  // namespace quillmere
