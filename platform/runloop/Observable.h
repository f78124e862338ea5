// Observable<T>: a value that tells its readers when it changes. Two ways to listen:
//  - observe(callback) -> Subscription: called after every change, until the token is dropped (services);
//  - track(read, onChange): runs `read`, remembers every Observable read inside it (nested tracks too),
//    and calls `onChange` once, after the first change to any of them; track again to re-arm (menus, views).
//
//   Observable<int> count{0};
//   Tracker tracker;                       // a member of the view; its destructor disarms
//   int shown = tracker.track([&] { return count.get(); }, [&] { invalidate(); });
//   count.set(0);                          // equal value: nobody is notified
//   count.set(1);                          // invalidate() runs once, synchronously, inside set()
//
// Threads: an Observable, its observers and every track() belong to one thread (the main loop's); reads,
// writes and callbacks all happen there. Callbacks run synchronously inside set(), after the new value is
// stored, so they read the new value; a callback may set, observe, cancel or track again.
// Clock: none. Cancellation: dropping a Subscription, or a Tracker's destruction/cancel(), unregisters at once.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/runloop/Subscription.h"

namespace quillmere::platform {

namespace detail {

// The observers of one observable value. Shared so that tokens and one-shot trackings can outlive it.
class ObservationRegistrar : public std::enable_shared_from_this<ObservationRegistrar> {
 public:
  uint64_t add(std::function<void()> callback);
  void remove(uint64_t id);
  // Records this value in the thread's current tracking scope, if any.
  void noteRead();
  // Runs every callback registered before the call (and not removed since), in registration order.
  void notify();
  // The value is going away: no callback runs any more.
  void invalidate();

 private:
  struct Entry {
    uint64_t id{0};
    std::function<void()> callback;
    bool active{true};
  };
  uint64_t nextId_{1};
  std::vector<std::shared_ptr<Entry>> entries_;
};

// One armed track(): fires its callback once, then unregisters from every value it was armed on.
class TrackingArm {
 public:
  explicit TrackingArm(std::function<void()> onChange) : onChange_(std::move(onChange)) {}
  void fire();
  void disarm();
  bool armed() const { return armed_; }
  void addSite(std::weak_ptr<ObservationRegistrar> registrar, uint64_t id);

 private:
  bool armed_{true};
  std::function<void()> onChange_;
  std::vector<std::pair<std::weak_ptr<ObservationRegistrar>, uint64_t>> sites_;
};

// While alive, collects the values read on this thread; nested scopes pass their reads to the outer one.
class TrackingScope {
 public:
  TrackingScope();
  ~TrackingScope();
  TrackingScope(const TrackingScope&) = delete;
  TrackingScope& operator=(const TrackingScope&) = delete;

  void record(const std::shared_ptr<ObservationRegistrar>& registrar);
  // Arms `onChange` on everything read so far; null when nothing was read (it could never fire).
  std::shared_ptr<TrackingArm> arm(std::function<void()> onChange);

 private:
  TrackingScope* outer_{nullptr};
  std::vector<std::shared_ptr<ObservationRegistrar>> reads_;
};

// Suspends tracking on this thread while alive.
class UntrackedScope {
 public:
  UntrackedScope();
  ~UntrackedScope();
  UntrackedScope(const UntrackedScope&) = delete;
  UntrackedScope& operator=(const UntrackedScope&) = delete;

 private:
  TrackingScope* saved_{nullptr};
};

template <class Read>
auto trackInto(Read& read, std::function<void()> onChange, std::shared_ptr<TrackingArm>* armOut)
    -> std::invoke_result_t<Read&> {
  using R = std::invoke_result_t<Read&>;
  TrackingScope scope;
  if constexpr (std::is_void_v<R>) {
    std::invoke(read);
    auto arm = scope.arm(std::move(onChange));
    if (armOut) *armOut = std::move(arm);
  } else {
    R result = std::invoke(read);
    auto arm = scope.arm(std::move(onChange));
    if (armOut) *armOut = std::move(arm);
    return std::forward<R>(result);
  }
}

}  // namespace detail

// Runs `read` now and returns what it returns; `onChange` is called once, on this thread, right after the
// first change to any Observable read inside `read`. Not cancellable: let `onChange` capture weak
// references, or use a Tracker. If `read` throws, nothing is armed.
template <class Read>
auto track(Read&& read, std::function<void()> onChange) -> std::invoke_result_t<Read&> {
  return detail::trackInto(read, std::move(onChange), nullptr);
}

// Runs `fn` with tracking suspended: its reads arm nothing.
template <class Fn>
auto withoutTracking(Fn&& fn) -> std::invoke_result_t<Fn&> {
  detail::UntrackedScope scope;
  return std::invoke(fn);
}

// A cancellable track(): at most one arming at a time; tracking again replaces the previous arming.
// Destruction disarms, so an owner holding a Tracker member is never called back after it is gone.
class Tracker {
 public:
  Tracker() = default;
  ~Tracker() { cancel(); }
  Tracker(const Tracker&) = delete;
  Tracker& operator=(const Tracker&) = delete;

  template <class Read>
  auto track(Read&& read, std::function<void()> onChange) -> std::invoke_result_t<Read&> {
    cancel();
    return detail::trackInto(read, std::move(onChange), &arm_);
  }
  // True while an arming waits for a change (false after it fired or was cancelled).
  bool armed() const { return arm_ && arm_->armed(); }
  void cancel() {
    if (auto arm = std::exchange(arm_, nullptr)) arm->disarm();
  }

 private:
  std::shared_ptr<detail::TrackingArm> arm_;
};

// A value with change notification. Writing a value equal (==) to the current one notifies nobody.
// Identity type: not copyable or movable (observers refer to it).
template <class T>
  requires std::equality_comparable<T>
class Observable {
 public:
  Observable()
    requires std::default_initializable<T>
  = default;
  explicit Observable(T initial) : value_(std::move(initial)) {}
  ~Observable() { registrar_->invalidate(); }
  Observable(const Observable&) = delete;
  Observable& operator=(const Observable&) = delete;

  // The value; inside track() the read is recorded.
  const T& get() const {
    registrar_->noteRead();
    return value_;
  }
  // The value, never recorded by tracking.
  const T& peek() const { return value_; }

  // Stores `value` and notifies when it differs; answers whether it changed.
  bool set(T value) {
    if (value_ == value) return false;
    value_ = std::move(value);
    registrar_->notify();
    return true;
  }
  // Notifies the observers without a change (a write that must be seen even when the value is equal).
  void notifyObservers() const { registrar_->notify(); }
  // Changes a copy with `mutate(T&)`, then set()s it: for fields of a struct or elements of a container.
  template <class Mutate>
  bool update(Mutate&& mutate) {
    T copy = value_;
    std::invoke(mutate, copy);
    return set(std::move(copy));
  }

  // Changes the value in place with `mutate(T&)` and notifies even when nothing changed: an edit of a
  // collection's elements, which observers hear of whatever it did.
  template <class Mutate>
  void edit(Mutate&& mutate) {
    std::invoke(mutate, value_);
    registrar_->notify();
  }

  // Calls `onChange(newValue)` after every change until the token is dropped. Safe to drop the token after
  // the Observable is gone.
  Subscription observe(std::function<void(const T&)> onChange) const {
    const uint64_t id = registrar_->add([this, onChange = std::move(onChange)] { onChange(value_); });
    return Subscription([weak = std::weak_ptr(registrar_), id] {
      if (auto registrar = weak.lock()) registrar->remove(id);
    });
  }

 private:
  T value_{};
  std::shared_ptr<detail::ObservationRegistrar> registrar_{std::make_shared<detail::ObservationRegistrar>()};
};

}  // namespace quillmere::platform
