// InputTap: one event tap on the login session: it creates the platform tap, wires its port into the run
// loop of a tap thread (or the main loop), starts, pauses and stops it, and switches it on again when the
// window server disables it for a slow callback or for user input. FilteringInputTap may remove events
// from the stream; ListeningInputTap only watches.
//
//   ListeningInputTap tap(EventTapThread::shared(), TapLocation::session, TapPlacement::tailAppend,
//                         InputTap::eventMask({EventType::mouseMoved}), [](const Event& e) { ... });
//   tap.start();   // created switched off; on from here (unless paused)
//   tap.stop();    // for good; a stopped tap is never restarted, its owner makes a new one
//
// Threads: construction, start, stop and destruction on the main thread; the handler runs on the tap's
// thread and must only read lock-guarded data and hand work on. InputTapControl::setPaused from any
// thread. Each lock (the control's) is held only for field accesses.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "kit/gestures/EventTapThread.h"
#include "kit/vocabulary/UUID.h"
#include "platform/cg/Event.h"
#include "platform/cg/EventTap.h"

namespace quillmere {

enum class InputTapVerdict { pass, drop };

// The switch of one tap, shared by the tap object, its callback and the deciders on the tap thread. The
// port is switched on exactly when it exists, the tap is enabled and it is not paused.
class InputTapControl {
 public:
  struct State {
    std::shared_ptr<platform::EventTapPort> port;  // absent when creation or attach failed, and after stop
    bool isEnabled{false};                         // start() ran on a live port and stop() has not
    bool isPaused{false};                          // the owner wants the tap off for now
  };

  // Pauses or resumes; switches a live, enabled port accordingly. Any thread; may come before start().
  void setPaused(bool paused);
  bool isEnabled() const;
  bool isPaused() const;
  bool hasPort() const;

  // Runs `body` on the state under the lock; for the tap's own steps.
  template <typename Body>
  decltype(auto) withState(Body&& body) {
    std::lock_guard lock(mutex_);
    return body(state_);
  }

 private:
  mutable std::mutex mutex_;
  State state_;
};

// What the callback of one tap works with: its control, its kind for the log lines, and its handler.
class InputTapContext {
 public:
  using Handler = std::function<InputTapVerdict(platform::Event&)>;

  InputTapContext(std::shared_ptr<InputTapControl> control, std::string kind, Handler handler)
      : control(std::move(control)), kind(std::move(kind)), handler(std::move(handler)) {}

  // The body of the callback: ordinary events go to the handler (drop removes them); the two
  // notifications that the window server switched the tap off switch it on again when it should be on.
  InputTapVerdict respond(platform::EventType type, platform::Event& event);

  const std::shared_ptr<InputTapControl> control;
  const std::string kind;  // "filtering" or "listening"
  const Handler handler;
};

// What an owner needs to know of a tap.
class InputTapLifecycle {
 public:
  virtual ~InputTapLifecycle() = default;
  virtual bool isEnabled() const = 0;
  virtual void start() = 0;
  virtual void stop() = 0;
};

class InputTap : public InputTapLifecycle {
 public:
  // Stops the tap first.
  ~InputTap() override;
  InputTap(const InputTap&) = delete;
  InputTap& operator=(const InputTap&) = delete;

  const UUID& id() const { return id_; }
  const std::shared_ptr<InputTapControl>& control() const { return control_; }
  // The thread whose loop hosts the tap; null for the main loop.
  const std::shared_ptr<EventTapThread>& thread() const { return thread_; }

  bool isEnabled() const override { return control_->isEnabled(); }
  // Switches the port on (off while paused) and marks the tap enabled; nothing without a port.
  void start() override;
  // Switches the tap off for good and releases the port, the source and the context.
  void stop() override;

  // Bit t set for every type t below 64; types of 64 and above (the tap pseudo-types) are skipped.
  static platform::EventMask eventMask(std::span<const platform::EventType> types);
  static platform::EventMask eventMask(std::initializer_list<platform::EventType> types) {
    return eventMask(std::span<const platform::EventType>(types.begin(), types.size()));
  }

  // The function every tap's port calls: without a context (it is gone) the event passes unchanged;
  // otherwise the context responds, kept alive for the length of the call.
  static bool tapCallback(const std::weak_ptr<InputTapContext>& userInfo, platform::EventType type,
                          platform::Event& event);

 protected:
  explicit InputTap(std::shared_ptr<EventTapThread> thread);
  // Creates the platform tap and attaches it; the tap is not started. When no tap can be made the object
  // stays without a port, logging "[EventTap] <kind> tap could not be created".
  void install(platform::TapLocation location, platform::TapPlacement placement, platform::TapOptions options,
               platform::EventMask mask, std::string kind, InputTapContext::Handler handler);
  // Wires a new port into the run loop; a port that gives no run-loop source is invalidated and dropped.
  virtual void attach(const std::shared_ptr<platform::EventTapPort>& port);

 private:
  const UUID id_;
  const std::shared_ptr<InputTapControl> control_;
  const std::shared_ptr<EventTapThread> thread_;
  std::shared_ptr<platform::EventTapSource> runLoopSource_;
  std::shared_ptr<InputTapContext> context_;  // held only while a port exists
};

// An active tap: its handler's verdict can remove the event from the stream (it may also edit it).
class FilteringInputTap final : public InputTap {
 public:
  using Handler = std::function<InputTapVerdict(platform::Event&)>;
  FilteringInputTap(std::shared_ptr<EventTapThread> thread, platform::TapLocation location,
                    platform::TapPlacement placement, platform::EventMask mask, Handler handler);
};

// A listen-only tap: its handler answers nothing and every event passes.
class ListeningInputTap final : public InputTap {
 public:
  using Handler = std::function<void(const platform::Event&)>;
  ListeningInputTap(std::shared_ptr<EventTapThread> thread, platform::TapLocation location,
                    platform::TapPlacement placement, platform::EventMask mask, Handler handler);
};

}  // namespace quillmere
