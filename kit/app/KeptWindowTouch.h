// What tells a window closed exactly as it was shown (the window a new build would make) from one used
// since: what its declarative hosts marked of themselves, the events it handled and accessibility actions
// anywhere, its frame, scale and appearance. The settings and workspace windows keep such a window for
// their next show. Main thread.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/foundation/Geometry.h"
#include "platform/ui/Color.h"

namespace quillmere::platform::ui {
class PlatformView;
class ViewHost;
class Window;
}  // namespace quillmere::platform::ui

namespace quillmere {

struct KeptWindowTouch {
  uint64_t marks{0};
  // Events it handled, and accessibility actions anywhere (one that scrolled it sends no event).
  uint64_t events{0};
  platform::Rect frame;
  double scale{1};
  platform::ui::Appearance appearance{};
  friend bool operator==(const KeptWindowTouch&, const KeptWindowTouch&) = default;

  // `marks`: what of its hosts' marks counts (a caller may leave out changes no user made).
  static KeptWindowTouch of(const platform::ui::Window& window, uint64_t marks);
};

// The declarative hosts in `view` and below.
void forEachHost(platform::ui::PlatformView& view, const std::function<void(platform::ui::ViewHost&)>& visit);
// The marks of the hosts in the window's content; 0 without content.
uint64_t contentMarks(const platform::ui::Window& window);
// A kept window's content does nothing out of sight: a change waits for its next show.
void holdContent(platform::ui::Window& window, bool held);

}  // namespace quillmere
