// The one definition of a screen's usable area, shared by every engine that places windows: the visible
// frame (without the menu bar and the Dock) in global top-left coordinates, less a 150-point band on the
// side where Stage Manager shows its strip. Read afresh at every call; main thread.
#pragma once

#include <optional>

#include "core/services/ScreenUtility.h"
#include "platform/appkit/Screens.h"
#include "platform/foundation/Geometry.h"

namespace quillmere {

struct ScreenSafeFrame {
  // The screen's global frame when it has no display number.
  static platform::Rect safeFrame(const platform::Screen& screen);
  // The same for an already known strip position (pure).
  static platform::Rect safeFrame(const platform::Screen& screen, const platform::Rect& globalFrame,
                                  std::optional<SystemWindowManager::StageManager::Position> strip);
};

inline platform::Rect safeFrame(const platform::Screen& screen) { return ScreenSafeFrame::safeFrame(screen); }

}  // namespace quillmere
