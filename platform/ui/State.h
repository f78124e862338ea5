// State, bindings and focus state for views.
//
// State<T>: a value slot owned by one view identity (made by ctx.state(initial) in a body, kept until the
// view disappears). Reading it in a body makes the body depend on it; setting a different value
// re-evaluates the views that read it. Handles are cheap shared references: copy them into actions.
//
//   auto isOn = ctx.state(false);
//   return Toggle("Shadows", isOn.binding());
//   Button("Reset", [isOn] { isOn.set(false); });
//
// Binding<T>: a two-way reference (a get and a set function), from a State, a model property or two
// functions. FocusState<T>: which view has keyboard focus, as a value (bool, or an optional field enum).
// Main thread only.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "platform/runloop/Observable.h"
#include "platform/ui/Transaction.h"

namespace quillmere::platform::ui {

namespace detail {

// A value with a change counter that tracking sees. Equal writes (when T has ==) change nothing.
template <class T>
struct ValueCell {
  explicit ValueCell(T v) : value(std::move(v)) {}
  T value;
  Observable<uint64_t> version{0};

  const T& read() const {
    version.get();
    return value;
  }
  bool write(T v) {
    if constexpr (std::equality_comparable<T>) {
      if (value == v) return false;
    }
    value = std::move(v);
    version.set(version.peek() + 1);
    return true;
  }
};

}  // namespace detail

template <class T>
class Binding {
 public:
  Binding() = default;
  Binding(std::function<T()> get, std::function<void(T)> set) : get_(std::move(get)), set_(std::move(set)) {}
  // A binding that always reads `value` and ignores writes.
  static Binding constant(T value) {
    return Binding([value] { return value; }, [](T) {});
  }

  T get() const { return get_ ? get_() : T{}; }
  void set(T value) const {
    if (!set_) return;
    if (animation_) {
      withAnimation(*animation_, [&] { set_(std::move(value)); });
    } else {
      set_(std::move(value));
    }
  }
  explicit operator bool() const { return static_cast<bool>(get_); }

  // The same binding, whose writes animate with `animation`.
  Binding animation(std::optional<Animation> animation = Animation()) const {
    Binding b = *this;
    b.animation_ = std::move(animation);
    return b;
  }
  // A binding to a part of the value.
  template <class U>
  Binding<U> map(std::function<U(const T&)> get, std::function<void(T&, U)> set) const {
    Binding self = *this;
    return Binding<U>([self, get] { return get(self.get()); },
                      [self, set](U u) {
                        T v = self.get();
                        set(v, std::move(u));
                        self.set(std::move(v));
                      });
  }

 private:
  std::function<T()> get_;
  std::function<void(T)> set_;
  std::optional<Animation> animation_;
};

template <class T>
class State {
 public:
  State() : cell_(std::make_shared<detail::ValueCell<T>>(T{})) {}
  explicit State(T initial) : cell_(std::make_shared<detail::ValueCell<T>>(std::move(initial))) {}

  const T& get() const { return cell_->read(); }
  // The value without making the caller depend on it.
  const T& peek() const { return cell_->value; }
  void set(T value) const { cell_->write(std::move(value)); }
  template <class Mutate>
  void update(Mutate&& mutate) const {
    T copy = cell_->value;
    std::invoke(mutate, copy);
    set(std::move(copy));
  }
  Binding<T> binding() const {
    auto cell = cell_;
    return Binding<T>([cell] { return cell->read(); }, [cell](T v) { cell->write(std::move(v)); });
  }
  friend bool operator==(const State& a, const State& b) { return a.cell_ == b.cell_; }

 private:
  std::shared_ptr<detail::ValueCell<T>> cell_;
};

// A binding to an Observable (a model property).
template <class T>
Binding<T> bind(Observable<T>& observable) {
  Observable<T>* o = &observable;
  return Binding<T>([o] { return o->get(); }, [o](T v) { o->set(std::move(v)); });
}

// Focus as a value. Bind views with .focused(state) (bool) or .focused(state, value) (optional T);
// setting the state moves keyboard focus, and focus moving by click or Tab updates the state.
template <class T>
class FocusState {
 public:
  using Value = std::conditional_t<std::is_same_v<T, bool>, bool, std::optional<T>>;
  FocusState() : cell_(std::make_shared<detail::ValueCell<Value>>(Value{})) {}

  Value get() const { return cell_->read(); }
  Value peek() const { return cell_->value; }
  void set(Value v) const { cell_->write(std::move(v)); }
  Binding<Value> binding() const {
    auto cell = cell_;
    return Binding<Value>([cell] { return cell->read(); }, [cell](Value v) { cell->write(std::move(v)); });
  }
  friend bool operator==(const FocusState& a, const FocusState& b) { return a.cell_ == b.cell_; }

 private:
  std::shared_ptr<detail::ValueCell<Value>> cell_;
};

}  // namespace quillmere::platform::ui
