// RuntimeUndoCountdown: the countdown of an undo toast. It runs for the appearance's undo duration, pauses
// while the pointer or VoiceOver focus is on the capsule, resumes with exactly the time that was left,
// and at the end finishes and calls its expiry handler (which dismisses the toast). Finishing releases
// the undo action, so it can run at most once, and never after the countdown ended.
//
// Time: `now` and `wait` read one monotonic clock, the main loop's uptime (which stops while the machine
// sleeps), so the ring and the expiry always agree. Expiry is decided by the wait ending with the
// generation it was armed with: every resume, pause and finish raises the generation and so disarms an
// earlier wait, which then ends without effect. Waits hold the countdown weakly. Main thread.
//
//   auto countdown = RuntimeUndoCountdown::make(5.0, [&] { restore(); });
//   countdown->onExpire = [] { window.dismiss(); };
//   countdown->resume();
#pragma once

#include <functional>
#include <memory>

#include "platform/runloop/Observable.h"
#include "platform/runloop/Task.h"

namespace quillmere {

class RuntimeUndoCountdown : public std::enable_shared_from_this<RuntimeUndoCountdown> {
 public:
  struct Phase {
    enum class Kind { running, paused, finished };
    Kind kind{Kind::paused};
    double value{0};  // running: the deadline (a reading of `now`); paused: the seconds left

    static Phase running(double deadline) { return {Kind::running, deadline}; }
    static Phase paused(double remaining) { return {Kind::paused, remaining}; }
    static Phase finished() { return {Kind::finished, 0}; }
    friend bool operator==(const Phase&, const Phase&) = default;
  };

  using Clock = std::function<double()>;
  using Waiter = std::function<platform::Task<void>(double seconds)>;

  // Paused with the whole duration left. Defaults: the main loop's uptime, and a sleep on that loop that
  // ends early (without error) when cancelled.
  static std::shared_ptr<RuntimeUndoCountdown> make(double duration, std::function<void()> undo, Clock now = {},
                                                     Waiter wait = {});

  double duration() const { return duration_; }
  const Phase& phase() const { return phase_.get(); }
  bool isFinished() const { return phase_.peek().kind == Phase::Kind::finished; }
  int expiryGeneration() const { return expiryGeneration_; }

  // Seconds left: running max(0, deadline - now), paused its payload, finished 0.
  double remaining() const;
  // Paused: runs again for the time left and arms a wait for it. Otherwise nothing.
  void resume();
  // Pauses while the pointer or the focus is inside, resumes when neither is.
  void updatePauseState();
  // Ends for good: the undo is released; observers hear of it once.
  void finish();

  // The ring's fraction of the duration left (whole seconds, rounded up, under reduce motion).
  static double ringFraction(double remaining, double duration, bool reduceMotion);
  // The whole seconds shown to VoiceOver: ceil(max(r, 0)).
  static long long secondsLeft(double remaining);

  bool pointerInside{false};
  bool accessibilityFocusInside{false};
  std::function<void()> onExpire;
  std::function<void()> undo;

 private:
  RuntimeUndoCountdown(double duration, std::function<void()> undo, Clock now, Waiter wait);
  platform::Task<void> awaitExpiry(std::weak_ptr<RuntimeUndoCountdown> weak, double seconds, int generation, Waiter wait);

  double duration_;
  platform::Observable<Phase> phase_;
  Clock now_;
  Waiter wait_;
  int expiryGeneration_{0};
};

}  // namespace quillmere
