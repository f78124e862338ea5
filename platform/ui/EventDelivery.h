// EventDelivery marks an event (a key, a click, a scroll, an accessibility press) on its way through
// the program. Anything let go while one is under way (a window closed by its own button, the sheet a
// view sits in closed by its own Save on Return, content replaced) lives on until the outermost delivery
// ends, as AppKit keeps an event's objects until the event is over, so that the handlers still on the
// stack finish on live objects. A delivery given an event type also stands for the current event
// (Window::currentEventType). Main thread.
//
// The invariant the event paths rely on: while an event is being delivered, nothing it holds is destroyed.
// A delivery names the window it is delivered to (a click's, the key window of a key, a closing window);
// that window is not destroyed until the delivery is over (~Window checks it in debug builds), whatever
// the handlers do: a window, a content view or a represented view let go on the way goes through
// release(). What a delivery reaches without holding (the declarative hosts and nodes inside, which a
// handler may replace) is watched by alive tokens and serials, never kept as a pointer across a handler.
//
//   EventDelivery::release(std::move(window_));   // destroyed now, or once the event is over
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace quillmere::platform::ui {

class EventDelivery {
 public:
  EventDelivery();
  // `eventType`: the event's type number (1 left mouse down, 10 key down, ...).
  explicit EventDelivery(uint32_t eventType);
  // A delivery to `recipient` (a window), which must outlive it; null names none.
  explicit EventDelivery(const void* recipient);
  EventDelivery(uint32_t eventType, const void* recipient);
  ~EventDelivery();
  EventDelivery(const EventDelivery&) = delete;
  EventDelivery& operator=(const EventDelivery&) = delete;

  // Whether a delivery under way names `object` as its recipient.
  static bool isDeliveringTo(const void* object);
  // The type number of the event being delivered now; none between events.
  static std::optional<uint32_t> currentEventType();

  // Destroys `object` now when no delivery is under way, else when the outermost one ends.
  template <class T>
  static void release(std::unique_ptr<T> object) {
    if (object) releaseShared(std::shared_ptr<T>(std::move(object)));
  }
  static void releaseShared(std::shared_ptr<void> object);
  // Runs `fn` once the outermost delivery ends (now when none is under way).
  static void whenOver(std::function<void()> fn);

 private:
  std::optional<uint32_t> previousType_;
  bool setsType_{false};
  const void* recipient_{nullptr};
};

}  // namespace quillmere::platform::ui
