// Application-local event monitors (NSEvent's local monitors): handlers that see the program's own key
// and mouse events before they reach the focused view, and may change or swallow them. Windows and the
// test harness dispatch through them. Each monitor takes its place in one opening order shared with the
// transient surfaces (menus, popovers) of the key path: a surface opened after a monitor answers before
// it (see KeyPath.h). Main thread.
//
//   Subscription m = LocalEventMonitors::shared().addKeyMonitor(kKeyDownMask, [](const KeyEvent& e) {
//     return e.keyCode == KeyCode::escape ? std::nullopt : std::optional<KeyEvent>(e);   // swallow Escape
//   });
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/runloop/Subscription.h"
#include "platform/ui/Input.h"

namespace quillmere::platform::ui {

// Event masks as the system's (1 << event type).
inline constexpr uint64_t kLeftMouseDownMask = 1ull << 1;
inline constexpr uint64_t kLeftMouseUpMask = 1ull << 2;
inline constexpr uint64_t kRightMouseDownMask = 1ull << 3;
inline constexpr uint64_t kRightMouseUpMask = 1ull << 4;
inline constexpr uint64_t kMouseMovedMask = 1ull << 5;
inline constexpr uint64_t kLeftMouseDraggedMask = 1ull << 6;
inline constexpr uint64_t kKeyDownMask = 1ull << 10;
inline constexpr uint64_t kKeyUpMask = 1ull << 11;
inline constexpr uint64_t kFlagsChangedMask = 1ull << 12;

class LocalEventMonitors {
 public:
  using KeyHandler = std::function<std::optional<KeyEvent>(const KeyEvent&)>;
  using MouseHandler = std::function<std::optional<MouseEvent>(const MouseEvent&, uint32_t windowNumber)>;

  static LocalEventMonitors& shared();

  [[nodiscard]] Subscription addKeyMonitor(uint64_t mask, KeyHandler handler);
  [[nodiscard]] Subscription addMouseMonitor(uint64_t mask, MouseHandler handler);

  // Runs the matching monitors in the order they were added; none when one swallowed the event.
  std::optional<KeyEvent> dispatchKey(const KeyEvent& event);
  // The same for the monitors whose opening order lies in (after, upTo].
  std::optional<KeyEvent> dispatchKey(const KeyEvent& event, uint64_t after, uint64_t upTo);
  std::optional<MouseEvent> dispatchMouse(const MouseEvent& event, uint32_t windowNumber = 0);
  std::size_t count() const { return monitors_.size(); }

 private:
  struct Monitor {
    uint64_t id;  // the opening order (nextOpeningOrder)
    uint64_t mask;
    KeyHandler key;
    MouseHandler mouse;
  };
  std::vector<Monitor> monitors_;
};

uint64_t maskOf(const MouseEvent& e);

// The next number of the order in which local monitors are added and transient surfaces open.
uint64_t nextOpeningOrder();

// Listen-only monitors of the key events the system sends to other applications (NSEvent's global
// monitors): a handler sees a copy of each and can neither change nor stop it. Needs the installed
// platform's event system; none when the platform declines (no event system installed).
struct GlobalEventMonitors {
  [[nodiscard]] static std::optional<Subscription> addKeyMonitor(uint64_t mask, std::function<void(const KeyEvent&)> handler);
};

}  // namespace quillmere::platform::ui
