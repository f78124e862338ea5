/*
 * Runs one event tap from creation to teardown. The constructors of the two concrete kinds call
 * install, which builds the callback's context, creates the port and hands it to attach for wiring
 * into a run loop; start then switches it on. The port, enabled and paused fields live in a
 * control shared with the callback and changed under its lock, so pausing, re-enabling and
 * stopping cannot interleave. The callback reaches its context through a weak pointer, and stop
 * releases that context last.
 */
#include "kit/gestures/InputTap.h"

#include <optional>
#include <utility>

#include "core/services/Logger.h"
#include "platform/Platform.h"
#include "platform/cg/EventSystem.h"
#include "platform/runloop/MainLoop.h"

namespace quillmere {

using platform::Event;
using platform::EventType;

// ---- InputTapControl ------------------------------------------------------------------------------------

void InputTapControl::setPaused(bool paused) {
  std::lock_guard lock(mutex_);
  if (state_.isPaused == paused) return;
  state_.isPaused = paused;
  // Before start the wish is only recorded; start reads it and leaves the port off if paused.
  if (state_.isEnabled && state_.port) state_.port->setEnabled(!paused);
}

bool InputTapControl::isEnabled() const {
  std::lock_guard lock(mutex_);
  return state_.isEnabled;
}

bool InputTapControl::isPaused() const {
  std::lock_guard lock(mutex_);
  return state_.isPaused;
}

bool InputTapControl::hasPort() const {
  std::lock_guard lock(mutex_);
  return static_cast<bool>(state_.port);
}

// ---- InputTapContext ------------------------------------------------------------------------------------

InputTapVerdict InputTapContext::respond(EventType type, Event& event) {
  // The two disable notifications have the highest raw values of the type, so one unsigned
  // comparison separates them from ordinary events.
  if (static_cast<std::uint32_t>(type) < static_cast<std::uint32_t>(EventType::tapDisabledByTimeout)) {
    return handler ? handler(event) : InputTapVerdict::pass;
  }
  // Check and switch share one lock hold; otherwise a pause or stop in between could be undone by
  // switching the port on again.
  const bool reenabled = control->withState([](InputTapControl::State& s) {
    if (!s.isEnabled || s.isPaused || !s.port) return false;
    s.port->setEnabled(true);
    return true;
  });
  // Logged after the lock is released, to keep the hold short.
  if (reenabled) {
    const char* reason = type == EventType::tapDisabledByTimeout ? "timeout" : "user input";
    Logger::warning("[EventTap] " + kind + " tap enabled again after a disable by " + reason);
  }
  return InputTapVerdict::pass;
}

// ---- InputTap -------------------------------------------------------------------------------------------

InputTap::InputTap(std::shared_ptr<EventTapThread> thread)
    : id_(UUID::random()), control_(std::make_shared<InputTapControl>()), thread_(std::move(thread)) {}

// The qualified name makes plain that no override runs here, since derived parts are already
// destroyed.
InputTap::~InputTap() { InputTap::stop(); }

platform::EventMask InputTap::eventMask(std::span<const EventType> types) {
  platform::EventMask mask = 0;
  for (EventType t : types) {
    const auto raw = static_cast<std::uint32_t>(t);
    // Shifting a 64-bit one by 64 or more is undefined, hence the bound. Raw type 5 sets bit 5,
    // which is 0x20.
    if (raw < 64) mask |= platform::EventMask{1} << raw;
  }
  return mask;
}

bool InputTap::tapCallback(const std::weak_ptr<InputTapContext>& userInfo, EventType type, Event& event) {
  std::shared_ptr<InputTapContext> context = userInfo.lock();
  // True keeps the event in the stream, so a callback arriving after teardown does not swallow
  // input.
  if (!context) return true;
  return context->respond(type, event) == InputTapVerdict::pass;
}

void InputTap::install(platform::TapLocation location, platform::TapPlacement placement,
                       platform::TapOptions options, platform::EventMask mask, std::string kind,
                       InputTapContext::Handler handler) {
  // The kind is copied rather than moved because the failure message below still needs it.
  auto context = std::make_shared<InputTapContext>(control_, kind, std::move(handler));
  std::shared_ptr<platform::EventTapPort> port;
  if (platform::Platform::installed() && platform::Platform::current().events) {
    // The port's closure holds the context weakly, so context_ decides its lifetime and resetting
    // it turns late callbacks into plain passes.
    std::weak_ptr<InputTapContext> userInfo = context;
    port = platform::Platform::current().events->createTap(
        location, placement, options, mask,
        [userInfo](EventType type, Event& event) { return tapCallback(userInfo, type, event); });
  }
  if (!port) {
    Logger::warning("[EventTap] " + kind + " tap could not be created");
    return;  // the context goes with this frame
  }
  // Stored before attach, which drops it again if the port yields no source.
  context_ = std::move(context);
  attach(port);
}

void InputTap::attach(const std::shared_ptr<platform::EventTapPort>& port) {
  std::shared_ptr<platform::EventTapSource> source = port->createRunLoopSource();
  if (!source) {
    // Without a source the tap can never run; a live port would stay in the event chain for nothing.
    port->invalidate();
    context_.reset();
    return;
  }
  // A new port is switched on; it stays off until start() so that the control's rule holds from here.
  port->setEnabled(false);
  // The port is in the control before its source joins a loop, so respond finds it there from the
  // first callback.
  control_->withState([&](InputTapControl::State& s) { s.port = port; });
  runLoopSource_ = source;
  if (!thread_) {
    if (platform::Platform::installed() && platform::Platform::current().mainLoop)
      source->addToMainLoop(*platform::Platform::current().mainLoop);
    return;
  }
  if (!thread_->add(source)) Logger::warning("[EventTap] tap thread already stopped; the tap receives no events");
}

void InputTap::start() {
  // Switching the port and setting isEnabled happen in one lock hold, so a concurrent setPaused
  // takes effect either before, and is read here, or after, and switches the port itself. Without
  // a port nothing changes and nothing is logged.
  std::optional<bool> startedPaused = control_->withState([](InputTapControl::State& s) -> std::optional<bool> {
    if (!s.port) return std::nullopt;
    s.port->setEnabled(!s.isPaused);
    s.isEnabled = true;
    return s.isPaused;
  });
  if (!startedPaused) return;
  Logger::info("[EventTap] tap " + id_.uppercaseText() + " started" + (*startedPaused ? " paused" : ""));
}

void InputTap::stop() {
  // Switches off, clears the flag and takes the port out in one step. From then on setPaused and
  // respond find no port to switch on, and the slower invalidation runs outside the lock, which a
  // running callback may need.
  std::shared_ptr<platform::EventTapPort> port = control_->withState([](InputTapControl::State& s) {
    if (s.port) s.port->setEnabled(false);
    s.isEnabled = false;
    return std::exchange(s.port, nullptr);
  });
  std::shared_ptr<platform::EventTapSource> source = std::exchange(runLoopSource_, nullptr);
  // A second stop, such as the destructor's after an explicit one, finds both gone and ends here.
  if (!port && !source) return;
  if (thread_) {
    // With a tap thread, teardown goes through that thread's object; a main-loop tap is
    // invalidated directly, source before port.
    thread_->invalidate(source, port);
  } else {
    if (source) source->invalidate();
    if (port) port->invalidate();
  }
  // Only now: the tap thread can no longer be inside a callback that uses it.
  context_.reset();
  Logger::info("[EventTap] tap " + id_.uppercaseText() + " stopped");
}

// ---- The two kinds --------------------------------------------------------------------------------------

FilteringInputTap::FilteringInputTap(std::shared_ptr<EventTapThread> thread, platform::TapLocation location,
                                     platform::TapPlacement placement, platform::EventMask mask, Handler handler)
    : InputTap(std::move(thread)) {
  // defaultTap makes the tap active, so a drop verdict really removes the event.
  install(location, placement, platform::TapOptions::defaultTap, mask, "filtering", std::move(handler));
}

ListeningInputTap::ListeningInputTap(std::shared_ptr<EventTapThread> thread, platform::TapLocation location,
                                     platform::TapPlacement placement, platform::EventMask mask, Handler handler)
    : InputTap(std::move(thread)) {
  // The wrapper adapts a handler without a result to the verdict type that the context expects.
  install(location, placement, platform::TapOptions::listenOnly, mask, "listening",
          [handler = std::move(handler)](Event& event) {
            // Calling an empty std::function would throw, so a missing handler just lets events
            // through.
            if (handler) handler(event);
            return InputTapVerdict::pass;
          });
}

}  // namespace quillmere
