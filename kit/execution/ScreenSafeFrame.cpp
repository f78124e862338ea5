/*
 * Turns AppKit's visible frame, whose y grows upwards, into a top-left based rectangle, after
 * cutting off the Stage Manager band if there is one.
 */
#include "kit/execution/ScreenSafeFrame.h"

namespace quillmere {

platform::Rect ScreenSafeFrame::safeFrame(const platform::Screen& screen) {
  if (!ScreenGeometry::displayID(screen)) return ScreenGeometry::globalFrame(screen);
  return safeFrame(screen, ScreenGeometry::globalFrame(screen), SystemWindowManager::StageManager::stripPosition());
}

platform::Rect ScreenSafeFrame::safeFrame(const platform::Screen& screen, const platform::Rect& globalFrame,
                                          std::optional<SystemWindowManager::StageManager::Position> strip) {
  if (!ScreenGeometry::displayID(screen)) return globalFrame;
  platform::Rect visible = screen.visibleFrame;
  if (strip) {
    // The band is the fixed 150 points, not the strip's drawn width.
    const double band = SystemWindowManager::StageManager::stripWidth;
    // A leading strip on a visible frame from x 0, 1440 wide, leaves x 150 and width 1290; on the
    // other side only the width shrinks.
    visible.size.width -= band;
    if (*strip == SystemWindowManager::StageManager::Position::leading) visible.origin.x += band;
  }
  // With frame top 900 and visible top 875, the result starts 25 points below the global frame's
  // top.
  const double menuBand = screen.frame.maxY() - visible.maxY();
  return platform::Rect{visible.minX(), globalFrame.minY() + menuBand, visible.width(), visible.height()};
}

}  // namespace quillmere
