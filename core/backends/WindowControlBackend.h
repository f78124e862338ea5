// WindowControlBackend: how the program writes other applications' windows, fixed for the process:
// through the helper script and System Events (the sandboxed flavour, the value at start) or directly
// through Accessibility (the full flavour's activation switches to it before anything else starts).
//
//   if (WindowControlBackend::isSystemEvents()) ...;
//   switch (WindowControlBackend::current()) { case WindowControlBackend::accessibility: ... }
//
// Threads: read from any thread (the event-tap threads included). The value is one atomic byte, so a read
// racing the start-up write sees either value, never a torn one.
#pragma once

#include <atomic>
#include <cstdint>

namespace quillmere {

class WindowControlBackend {
 public:
  enum Value : std::uint8_t {
    systemEvents = 0,   // written by the helper script through System Events
    accessibility = 1,  // written through the Accessibility interface
  };

  constexpr WindowControlBackend(Value value) : value_(value) {}  // NOLINT: used like an enumeration
  constexpr operator Value() const { return value_; }            // NOLINT
  static constexpr Value allCases[] = {systemEvents, accessibility};

  // The process-wide value; systemEvents until something sets it.
  static WindowControlBackend current() { return static_cast<Value>(current_.load(std::memory_order_relaxed)); }
  static void setCurrent(WindowControlBackend backend) { current_.store(backend.value_, std::memory_order_relaxed); }
  static bool isSystemEvents() { return current() == systemEvents; }

  // "systemEvents", "accessibility".
  const char* name() const { return value_ == systemEvents ? "systemEvents" : "accessibility"; }

 private:
  Value value_;
  static inline std::atomic<std::uint8_t> current_{systemEvents};
};

// Sets the backend for a scope and puts the previous value back (tests).
class ScopedWindowControlBackend {
 public:
  explicit ScopedWindowControlBackend(WindowControlBackend backend) : previous_(WindowControlBackend::current()) {
    WindowControlBackend::setCurrent(backend);
  }
  ~ScopedWindowControlBackend() { WindowControlBackend::setCurrent(previous_); }
  ScopedWindowControlBackend(const ScopedWindowControlBackend&) = delete;
  ScopedWindowControlBackend& operator=(const ScopedWindowControlBackend&) = delete;

 private:
  WindowControlBackend previous_;
};

}  // namespace quillmere
