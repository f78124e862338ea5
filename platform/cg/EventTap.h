// Event taps: a port per tap (CFMachPort) carrying its place in the event stream, its mask and its
// callback, and the run-loop source that wires the port into the run loop whose thread runs the callback.
// The window server (the simulated desktop's event chain) hands each event to the taps in order through
// EventTapPort::deliver and waits for the verdict.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "platform/cg/Event.h"
#include "platform/runloop/Clock.h"

namespace quillmere::platform {

class MainLoop;
class RunLoop;
class EventTapPort;

enum class TapLocation : uint32_t { hid = 0, session = 1, annotatedSession = 2 };
enum class TapPlacement : uint32_t { headInsert = 0, tailAppend = 1 };
enum class TapOptions : uint32_t { defaultTap = 0, listenOnly = 1 };

// Runs on the thread of the loop that holds the tap's source. For ordinary events, answer true to pass
// the event on (a filtering tap may edit it first) and false to drop it; a listen-only tap's answer and
// edits are ignored. The pseudo-types (disabled by time-out or user input) come with an event of that
// type, and the answer does not matter.
using TapCallback = std::function<bool(EventType type, Event& event)>;

// The run-loop source of a tap's port (CFMachPortCreateRunLoopSource). Added to a RunLoop, or to the main
// loop, it makes the tap live: its callback runs there.
class EventTapSource {
 public:
  explicit EventTapSource(std::weak_ptr<EventTapPort> port) : port_(std::move(port)) {}
  EventTapSource(const EventTapSource&) = delete;
  EventTapSource& operator=(const EventTapSource&) = delete;

  // Hosts the source on the main loop (a tap without a thread): callbacks run on the main thread, inline
  // when the event comes from the main thread, else posted there and waited for.
  void addToMainLoop(MainLoop& loop);
  // Takes the source off whatever loop holds it; the port stays valid.
  void detach();
  // CFRunLoopSourceInvalidate: detached for good; its port receives no further events.
  void invalidate();
  bool isValid() const;
  std::shared_ptr<EventTapPort> port() const { return port_.lock(); }

 private:
  friend class RunLoop;
  friend class EventTapPort;
  // Runs a block where the source lives and waits for it; false when it could not run.
  using Dispatch = std::function<bool(const std::function<void()>&)>;
  bool attach(Dispatch dispatch, std::weak_ptr<RunLoop> loop);
  Dispatch dispatcher() const;

  mutable std::mutex mutex_;
  std::weak_ptr<EventTapPort> port_;
  Dispatch dispatch_;
  std::weak_ptr<RunLoop> loop_;
  bool valid_{true};
};

class EventTapPort : public std::enable_shared_from_this<EventTapPort> {
 public:
  EventTapPort(TapLocation location, TapPlacement placement, TapOptions options, EventMask mask,
               TapCallback callback);
  EventTapPort(const EventTapPort&) = delete;
  EventTapPort& operator=(const EventTapPort&) = delete;

  TapLocation location() const { return location_; }
  TapPlacement placement() const { return placement_; }
  TapOptions options() const { return options_; }
  bool isListenOnly() const { return options_ == TapOptions::listenOnly; }
  EventMask mask() const { return mask_; }
  bool wants(EventType type) const { return (mask_ & eventMaskBit(type)) != 0; }

  // CGEventTapEnable / CGEventTapIsEnabled; any thread. A new port is enabled.
  void setEnabled(bool enabled);
  bool isEnabled() const;
  // CFMachPortInvalidate: the tap is gone for good; its callback is released once no delivery holds it.
  // Any thread; a callback already running is not waited for. Invalidating on the loop's own thread
  // (performAndWait) makes sure no callback of the port runs any more when it returns.
  void invalidate();
  bool isValid() const;
  // The port's run-loop source, made on the first call; nullptr once the port is invalid, or while the
  // simulated window server refuses sources (refuseRunLoopSources, a fault for tests).
  std::shared_ptr<EventTapSource> createRunLoopSource();
  void refuseRunLoopSources(bool refuse);

  // What the window server learns from one delivery: whether the callback ran, its answer, the event as
  // the callback left it, and how long it took (charged time included). The window server decides what
  // counts: a listen-only tap's answer, and the answer of a callback that took too long, do not.
  struct Delivery {
    bool delivered{false};
    bool pass{true};
    Event event;
    Duration elapsed{0};
  };
  // Hands a copy of `event` to the callback where the source lives and waits. Not delivered when the port
  // is invalid or disabled, has no attached source, or its loop's thread has ended.
  Delivery deliver(const Event& event);
  // Sends a pseudo-event (tapDisabledByTimeout, tapDisabledByUserInput) to the callback and waits.
  bool notify(EventType pseudoType, uint64_t timestamp);

  // Inside a tap callback: the callback's blocking work took `d` more than the wall clock shows. The
  // simulated desktop's stand-in for slow work, so that tests make a slow tap without sleeping.
  static void chargeCallbackTime(Duration d);

 private:
  const TapLocation location_;
  const TapPlacement placement_;
  const TapOptions options_;
  const EventMask mask_;
  mutable std::mutex mutex_;
  std::shared_ptr<TapCallback> callback_;
  std::shared_ptr<EventTapSource> source_;
  bool enabled_{true};
  bool valid_{true};
  bool refusesSources_{false};
};

}  // namespace quillmere::platform
