// EventSystem: the input side of the window server as the program uses it: event taps, the pointer, the
// keyboard's modifiers and the mouse buttons, pointer warps and event posting.
//
// Threads: createTap, warpPointer and postEvent on the main thread; the state reads on the main thread or
// inside a tap callback (the event chain waits while callbacks run).
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/cg/ApplicationEvents.h"
#include "platform/cg/Event.h"
#include "platform/cg/EventTap.h"
#include "platform/foundation/Geometry.h"
#include "platform/foundation/ObserverToken.h"

namespace quillmere::platform {

class EventSystem {
 public:
  virtual ~EventSystem() = default;

  // CGEventTapCreate: a port, enabled as made, that starts receiving once its source is added to a run
  // loop. In the chain of one location, head-inserted taps come first (the latest head insert first of
  // all), then tail-appended ones in install order. nullptr when the process may not tap these events.
  virtual std::shared_ptr<EventTapPort> createTap(TapLocation location, TapPlacement placement, TapOptions options,
                                                  EventMask mask, TapCallback callback) = 0;

  // The pointer in global coordinates (origin top-left of the primary display, y down).
  virtual Point pointerLocation() = 0;
  // The pointer in AppKit coordinates (origin bottom-left of the primary screen, y up), as NSEvent reads it.
  virtual Point pointerLocationAppKit() = 0;
  // The modifier flags held now (EventFlags bits).
  virtual uint64_t modifierFlags() = 0;
  // The mouse buttons held now: bit n for button n.
  virtual uint32_t pressedMouseButtons() = 0;
  // Moves the pointer without posting an event (CGWarpMouseCursorPosition); false when it failed.
  virtual bool warpPointer(Point global) = 0;
  // CGAssociateMouseAndMouseCursorPosition: whether mouse motion moves the cursor again after a warp.
  virtual void associateMouseAndCursorPosition(bool /*connected*/) {}

  // CGEventPost: the event enters the stream at `location` (it passes the taps there and after) and then
  // reaches the application it is for. Asynchronous: it arrives on a later turn of the main loop, after
  // the events posted before it. The event's source process is this one.
  virtual void postEvent(TapLocation location, const Event& event) = 0;
  // A fresh event with the current time stamp, pointer location and modifier flags (CGEventCreate); none
  // when the system cannot make one.
  virtual std::optional<Event> makeEvent(EventType type) = 0;

  // A local event monitor (NSEvent.addLocalMonitorForEvents): `handler` runs on the main thread, before
  // the program's own handling, for every event of `mask` that reaches this process, with the program's
  // own window it targets filled in (ownWindowNumber). Removed with the token.
  virtual ObserverToken addLocalMonitor(EventMask mask, std::function<void(const Event&)> handler) = 0;
  // A global event monitor (NSEvent.addGlobalMonitorForEvents): `handler` runs on the main thread for
  // every event of `mask` that reaches another application, after it was delivered there; it can neither
  // change nor swallow it. Events aimed at this process never reach it. Removed with the token.
  virtual ObserverToken addGlobalMonitor(EventMask mask, std::function<void(const Event&)> handler) = 0;

  // Where the events the window server sends to this process go (none: they reach no window of it);
  // answers the receiver installed before. The receiver is not owned and must outlive its installation.
  virtual ApplicationEvents* setApplicationEvents(ApplicationEvents* /*receiver*/) { return nullptr; }
};

}  // namespace quillmere::platform
