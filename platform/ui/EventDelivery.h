// EventDelivery marks an event (a key, a click, a scroll, an accessibility press) on its way through
// platform views. A view let go while one is under way (the sheet it sits in, closed by its own Save on
// Return) lives on until the outermost delivery ends, as AppKit keeps an event's objects until the event
// is over, so that the handlers still on the stack finish on a live view. Main thread.
#pragma once

#include <memory>

namespace quillmere::platform::ui {

class PlatformView;
class Window;

class EventDelivery {
 public:
  EventDelivery();
  ~EventDelivery();
  EventDelivery(const EventDelivery&) = delete;
  EventDelivery& operator=(const EventDelivery&) = delete;

  // Destroys `view` now when no delivery is under way, else when the outermost one ends.
  static void release(std::unique_ptr<PlatformView> view);
  // The same for a window (a presentation's, let go while its own click is under way).
  static void release(std::unique_ptr<Window> window);
};

}  // namespace quillmere::platform::ui
