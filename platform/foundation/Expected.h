// Expected<T, E>: a value or an error (C++20 has no std::expected).
#pragma once

#include <cassert>
#include <type_traits>
#include <utility>
#include <variant>

namespace quillmere::platform {

// Wraps an error so that Expected can tell it from a value even when both have the same type. A
// failing function returns unexpected(...), which converts to the Expected it declares; callers
// test the result before reading value() or error().
template <typename E>
struct Unexpected {
  E error;
};
template <typename E>
Unexpected<std::decay_t<E>> unexpected(E&& e) {
  return {std::forward<E>(e)};
}

template <typename T, typename E>
class Expected {
 public:
  Expected(T value) : v_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit like std::expected
  Expected(Unexpected<E> u) : v_(std::in_place_index<1>, std::move(u.error)) {}  // NOLINT

  bool hasValue() const { return v_.index() == 0; }
  explicit operator bool() const { return hasValue(); }
  T& value() & { assert(hasValue()); return std::get<0>(v_); }
  const T& value() const& { assert(hasValue()); return std::get<0>(v_); }
  T&& value() && { assert(hasValue()); return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const E& error() const { assert(!hasValue()); return std::get<1>(v_); }
  // The fallback argument is evaluated even when it goes unused, and a held value is copied out,
  // so T must be copyable.
  template <typename U>
  T valueOr(U&& fallback) const { return hasValue() ? value() : T(std::forward<U>(fallback)); }

 private:
  std::variant<T, E> v_;
};

// void cannot be a variant alternative, so a flag tells success from failure; E must be
// default-constructible, as error_ exists on success too.
template <typename E>
class Expected<void, E> {
 public:
  Expected() = default;
  Expected(Unexpected<E> u) : error_(std::move(u.error)), failed_(true) {}  // NOLINT
  bool hasValue() const { return !failed_; }
  explicit operator bool() const { return hasValue(); }
  const E& error() const { assert(failed_); return error_; }

 private:
  E error_{};
  bool failed_{false};
};

}  // namespace quillmere::platform
