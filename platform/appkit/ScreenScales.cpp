/*
 * Collects the distinct positive backing scales in screen order, so screens at 2, 1 and 2 give {2,
 * 1}.
 */
#include "platform/appkit/ScreenScales.h"

#include <algorithm>

#include "platform/Platform.h"
#include "platform/appkit/Screens.h"

namespace quillmere::platform {

std::vector<double> screenScales() {
  std::vector<double> scales;
  // The installed check comes first, so current() is reached only with a platform.
  if (!Platform::installed() || !Platform::current().screens) return scales;
  for (const Screen& screen : Platform::current().screens->screens())
    if (screen.backingScaleFactor > 0 && std::find(scales.begin(), scales.end(), screen.backingScaleFactor) == scales.end())
      scales.push_back(screen.backingScaleFactor);
  return scales;
}

}  // namespace quillmere::platform
