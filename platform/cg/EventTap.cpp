/*
 * Runs a tap's callback through the loop its source is attached to and tells the caller whether it
 * ran. A port hands out one source, the source holds the dispatch function of its current loop,
 * and deliver() and notify() send the callback through that function. Port and source each guard
 * their state with their own mutex and copy what they need before unlocking, so the callback runs
 * with neither held. Without an attached loop, events come back undelivered.
 */
#include "platform/cg/EventTap.h"

#include <chrono>

#include "platform/cg/BlockCompletion.h"
#include "platform/cg/RunLoop.h"
#include "platform/runloop/MainLoop.h"

namespace quillmere::platform {

namespace {

// Extra time charged from inside a running callback, kept per thread so callbacks timed on
// different threads do not mix.
thread_local Duration callbackCharge{0};

// Runs `block` on the thread the callback belongs to, timing it.
Duration timed(const std::function<void()>& block) {
  // Drops charges left from outside this block; a block that runs 2 seconds and charges 5 reports
  // 7.
  callbackCharge = Duration{0};
  auto start = std::chrono::steady_clock::now();
  block();
  auto elapsed = std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now() - start) + callbackCharge;
  callbackCharge = Duration{0};
  return elapsed;
}

}  // namespace

// --- EventTapSource ---

bool EventTapSource::attach(Dispatch dispatch, std::weak_ptr<RunLoop> loop) {
  std::lock_guard lock(mutex_);
  if (!valid_) return false;
  dispatch_ = std::move(dispatch);
  loop_ = std::move(loop);
  return true;
}

void EventTapSource::addToMainLoop(MainLoop& loop) {
  if (!isValid()) return;
  detach();
  MainLoop* main = &loop;
  attach(
      [main](const std::function<void()>& block) {
        // On the main thread, posting and waiting would block the very loop that has to run the
        // block.
        if (main->onMainThread()) {
          block();
          return true;
        }
        return detail::postAndWait([main](std::function<void()> work) { main->postFromAnyThread(std::move(work)); },
                                   block);
      },
      {});
}

void EventTapSource::detach() {
  std::shared_ptr<RunLoop> loop;
  {
    std::lock_guard lock(mutex_);
    dispatch_ = nullptr;
    loop = loop_.lock();
    loop_.reset();
  }
  // Called after unlocking, so a call back into this source from forget() cannot deadlock on
  // mutex_.
  if (loop) loop->forget(this);
}

void EventTapSource::invalidate() {
  {
    std::lock_guard lock(mutex_);
    // Cleared before detaching, so a concurrent attach() either fails or has its dispatch function
    // removed below.
    valid_ = false;
  }
  detach();
}

bool EventTapSource::isValid() const {
  std::lock_guard lock(mutex_);
  return valid_;
}

EventTapSource::Dispatch EventTapSource::dispatcher() const {
  std::lock_guard lock(mutex_);
  return dispatch_;
}

// --- EventTapPort ---

EventTapPort::EventTapPort(TapLocation location, TapPlacement placement, TapOptions options, EventMask mask,
                           TapCallback callback)
    : location_(location),
      placement_(placement),
      options_(options),
      mask_(mask),
      callback_(std::make_shared<TapCallback>(std::move(callback))) {}

void EventTapPort::setEnabled(bool enabled) {
  std::lock_guard lock(mutex_);
  if (valid_) enabled_ = enabled;
}

bool EventTapPort::isEnabled() const {
  std::lock_guard lock(mutex_);
  return valid_ && enabled_;
}

void EventTapPort::invalidate() {
  std::shared_ptr<EventTapSource> source;
  std::shared_ptr<TapCallback> callback;  // released outside the lock
  {
    std::lock_guard lock(mutex_);
    valid_ = false;
    enabled_ = false;
    source = std::move(source_);
    // A delivery already under way holds its own reference, so the callback object outlives this
    // call until that delivery returns.
    callback = std::move(callback_);
  }
  if (source) source->invalidate();
}

bool EventTapPort::isValid() const {
  std::lock_guard lock(mutex_);
  return valid_;
}

std::shared_ptr<EventTapSource> EventTapPort::createRunLoopSource() {
  std::lock_guard lock(mutex_);
  if (!valid_ || refusesSources_) return nullptr;
  // Repeated calls share one source, which gets only a weak reference to the port, so the two do
  // not keep each other alive.
  if (!source_) source_ = std::make_shared<EventTapSource>(weak_from_this());
  return source_;
}

void EventTapPort::refuseRunLoopSources(bool refuse) {
  std::lock_guard lock(mutex_);
  refusesSources_ = refuse;
}

EventTapPort::Delivery EventTapPort::deliver(const Event& event) {
  std::shared_ptr<TapCallback> callback;
  std::shared_ptr<EventTapSource> source;
  {
    std::lock_guard lock(mutex_);
    if (!valid_ || !enabled_ || !source_ || !callback_ || !*callback_) return {};
    callback = callback_;
    source = source_;
  }
  auto dispatch = source->dispatcher();
  if (!dispatch) return {};
  Delivery d;
  d.event = event;
  // The block refers to locals of this call, so a dispatch function must not return while the
  // block can still run. The callback gets the copy in `d`, leaving the caller's event untouched.
  bool ran = dispatch([&] { d.elapsed = timed([&] { d.pass = (*callback)(d.event.type, d.event); }); });
  d.delivered = ran;
  return d;
}

bool EventTapPort::notify(EventType pseudoType, uint64_t timestamp) {
  std::shared_ptr<TapCallback> callback;
  std::shared_ptr<EventTapSource> source;
  {
    std::lock_guard lock(mutex_);
    // Unlike deliver(), this does not test enabled_, so a tap that was switched off can still be
    // told about it.
    if (!valid_ || !source_ || !callback_ || !*callback_) return false;
    callback = callback_;
    source = source_;
  }
  auto dispatch = source->dispatcher();
  if (!dispatch) return false;
  Event e(pseudoType, Point{}, 0, timestamp);
  return dispatch([&] { (*callback)(pseudoType, e); });
}

void EventTapPort::chargeCallbackTime(Duration d) {
  if (d > Duration{0}) callbackCharge += d;
}

}  // namespace quillmere::platform
