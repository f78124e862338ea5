// Equality for the callbacks a settings pane's view carries, so that a pane made again with the same ones
// compares equal and its body is not run again: two callbacks are the same when both are empty or both
// call the same plain function. Any other callable (a lambda with captures, a bound object) has no
// identity to compare, so it never equals another, nor a copy of itself.
#pragma once

#include <functional>

namespace quillmere {

template <class R, class... Args>
bool sameCallback(const std::function<R(Args...)>& a, const std::function<R(Args...)>& b) {
  if (!a || !b) return !a && !b;
  using Plain = R (*)(Args...);
  const Plain* x = a.template target<Plain>();
  const Plain* y = b.template target<Plain>();
  return x && y && *x == *y;
}

}  // namespace quillmere
