/*
 * Holds one process-wide callback and passes it each process id to watch; while none is set, the
 * request is dropped.
 */
#include "kit/windows/WindowChangeObservation.h"

#include <utility>

namespace quillmere {

namespace {
WindowChangeObservation::Observer& installed() {
  static WindowChangeObservation::Observer observer;
  return observer;
}
}  // namespace

void WindowChangeObservation::observe(pid_t pid) {
  if (const auto& observer = installed()) observer(pid);
}

void WindowChangeObservation::setObserver(Observer observer) { installed() = std::move(observer); }

}  // namespace quillmere
