/*
 * Runs a countdown as a small state machine that moves between paused and running until it
 * finishes. While running it stores a deadline, so the time left is worked out from the clock on
 * demand and no tick updates it. Resuming starts one wait for the time left; pausing or finishing
 * makes that wait stale by raising the generation. Pointer and focus changes reach it as flags,
 * followed by a call to updatePauseState.
 */
#include "kit/overlays/RuntimeUndoCountdown.h"

#include <algorithm>
#include <cmath>

#include "kit/overlays/OverlayServices.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"

namespace quillmere {

namespace {

platform::Task<void> loopSleep(platform::MainLoop* loop, double seconds) {
  // A cancelled wait counts as a completed one; the generation decides what follows.
  co_await platform::sleep(*loop, platform::seconds(std::max(seconds, 0.0)), platform::OnCancel::Return);
}

// Ends at once; the default waiter falls back to it when there is no main loop to sleep on.
platform::Task<void> noWait(double) { co_return; }

}  // namespace

std::shared_ptr<RuntimeUndoCountdown> RuntimeUndoCountdown::make(double duration, std::function<void()> undo,
                                                                 Clock now, Waiter wait) {
  if (!now) now = [] { return OverlayPlatform::uptime(); };
  if (!wait) {
    wait = [](double seconds) -> platform::Task<void> {
      if (platform::MainLoop* loop = OverlayPlatform::mainLoop()) return loopSleep(loop, seconds);
      return noWait(seconds);
    };
  }
  return std::shared_ptr<RuntimeUndoCountdown>(
      new RuntimeUndoCountdown(duration, std::move(undo), std::move(now), std::move(wait)));
}

RuntimeUndoCountdown::RuntimeUndoCountdown(double duration, std::function<void()> undoAction, Clock now, Waiter wait)
    : undo(std::move(undoAction)), duration_(duration), phase_(Phase::paused(duration)), now_(std::move(now)),
      wait_(std::move(wait)) {}

double RuntimeUndoCountdown::remaining() const {
  const Phase& p = phase_.peek();
  switch (p.kind) {
    case Phase::Kind::running: return std::max(0.0, p.value - now_());
    case Phase::Kind::paused: return p.value;
    case Phase::Kind::finished: return 0;
  }
  return 0;
}

void RuntimeUndoCountdown::resume() {
  const Phase p = phase_.peek();
  if (p.kind != Phase::Kind::paused) return;
  const double r = p.value;
  // With 2.5 seconds left and the clock at 110, the deadline is 112.5, so time spent paused costs
  // nothing.
  phase_.set(Phase::running(now_() + r));
  const int g = ++expiryGeneration_;
  platform::MainLoop* loop = OverlayPlatform::mainLoop();
  if (!loop) return;
  platform::spawn(*loop, awaitExpiry(weak_from_this(), r, g, wait_));
}

platform::Task<void> RuntimeUndoCountdown::awaitExpiry(std::weak_ptr<RuntimeUndoCountdown> weak, double seconds,
                                                       int generation, Waiter wait) {
  co_await wait(seconds);
  auto self = weak.lock();
  // Drops a wait that outlived the countdown or was overtaken by a later pause, resume or finish.
  if (!self || self->expiryGeneration_ != generation || self->phase_.peek().kind != Phase::Kind::running) co_return;
  self->finish();
  // Calls a copy, so the handler may replace onExpire while it runs.
  if (auto expire = self->onExpire) expire();
}

void RuntimeUndoCountdown::updatePauseState() {
  const Phase p = phase_.peek();
  if (pointerInside || accessibilityFocusInside) {
    if (p.kind != Phase::Kind::running) return;
    const double r = std::max(0.0, p.value - now_());
    ++expiryGeneration_;
    phase_.set(Phase::paused(r));
    return;
  }
  // A finished countdown is neither running nor paused, so neither branch revives it.
  if (p.kind == Phase::Kind::paused) resume();
}

void RuntimeUndoCountdown::finish() {
  ++expiryGeneration_;
  undo = nullptr;
  phase_.set(Phase::finished());
}

double RuntimeUndoCountdown::ringFraction(double remaining, double duration, bool reduceMotion) {
  if (duration <= 0) return 0;
  double r = remaining;
  // With 3.2 of 5 seconds left the ring shows 0.64, or 4 of 5, which is 0.8, under reduce motion.
  if (reduceMotion) r = std::ceil(std::max(r, 0.0));
  return std::clamp(r / duration, 0.0, 1.0);
}

long long RuntimeUndoCountdown::secondsLeft(double remaining) {
  return static_cast<long long>(std::ceil(std::max(remaining, 0.0)));
}

}  // namespace quillmere
