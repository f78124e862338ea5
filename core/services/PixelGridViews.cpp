// PixelGrid's scale reads through the view layer's views and windows, apart from the arithmetic so that
// programs that only snap lengths do not link the view layer.
#include <algorithm>
#include <cmath>

#include "core/services/PixelGrid.h"
#include "platform/ui/PlatformView.h"
#include "platform/ui/Window.h"

namespace quillmere {

namespace {
double atLeastOne(double scale) { return scale < 1 || !std::isfinite(scale) ? 1 : scale; }
}  // namespace

double PixelGrid::backingScale(const platform::ui::PlatformView* view) {
  if (!view) return mainScreenBackingScale();
  if (const platform::ui::Window* window = view->window()) return backingScale(window);
  return atLeastOne(view->backingScaleFactor());
}

double PixelGrid::backingScale(const platform::ui::Window* window) {
  if (!window) return mainScreenBackingScale();
  if (const auto screen = window->screen()) return atLeastOne(screen->backingScaleFactor);
  return atLeastOne(window->backingScaleFactor());
}

}  // namespace quillmere
