// SimEvents: the input side of the simulated window server. The simulated user's input and the events the
// program posts go through the chain of event taps (every callback runs on its tap's thread, and the chain
// waits for it) and then reach the desktop and the application they are for, so that the order of what
// taps, the program and applications see is fixed in tests.
//
// Main thread, except the state reads, which a tap callback may also make.
#pragma once

#include <sys/types.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/cg/EventSystem.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimDrag.h"

namespace quillmere::sim {

using platform::Event;
using platform::EventType;
using platform::TapLocation;

class SimEvents final : public platform::EventSystem {
 public:
  // How long a tap callback may take before the window server switches the tap off.
  static constexpr Duration kDefaultTapTimeout = std::chrono::seconds(1);

  explicit SimEvents(Desktop& desktop);
  ~SimEvents() override;

  // EventSystem. A tap whose mask holds key events needs the Accessibility trust or the post-event
  // grant; mouse-only taps need neither.
  std::shared_ptr<platform::EventTapPort> createTap(TapLocation location, platform::TapPlacement placement,
                                                    platform::TapOptions options, platform::EventMask mask,
                                                    platform::TapCallback callback) override;
  Point pointerLocation() override;
  Point pointerLocationAppKit() override;
  uint64_t modifierFlags() override;
  uint32_t pressedMouseButtons() override;
  bool warpPointer(Point global) override;
  void associateMouseAndCursorPosition(bool connected) override { mouseAndCursorAssociated_ = connected; }
  bool isMouseAndCursorAssociated() const { return mouseAndCursorAssociated_; }
  void postEvent(TapLocation location, const Event& event) override;
  std::optional<Event> makeEvent(EventType type) override;
  platform::ObserverToken addLocalMonitor(platform::EventMask mask, std::function<void(const Event&)> handler) override;
  platform::ObserverToken addGlobalMonitor(platform::EventMask mask, std::function<void(const Event&)> handler) override;

  // -- The simulated user's input (from the HID level). Each call returns once the chain has decided and
  // the event has reached the desktop; true when no tap dropped it. The pointer, the held modifiers and
  // buttons change as the hardware says, whatever the taps do with the event.
  bool inject(Event event);
  // A pointer move (a drag while a button is held); the location is kept on the displays.
  bool moveMouse(Point to);
  bool pressButton(platform::MouseButton button);
  bool releaseButton(platform::MouseButton button);
  // Moves there, presses and releases.
  bool click(Point at, platform::MouseButton button = platform::MouseButton::left);
  // Presses the modifiers (control, option, shift, command, fn: one flags-changed event each), the key
  // down and up, and releases the modifiers in reverse order. True when neither key event was dropped.
  bool pressKey(uint16_t keyCode, uint64_t modifiers);

  // -- What reached applications, in order (the program's own events included under its pid).
  struct Delivered {
    pid_t pid{0};
    Event event;
  };
  // The latest 4096 of them.
  const std::deque<Delivered>& delivered() const { return delivered_; }
  void clearDelivered() { delivered_.clear(); }
  // Called for every event that reaches an application, after the chain.
  [[nodiscard]] platform::ObserverToken onDelivered(std::function<void(const Delivered&)> listener);

  // -- Window-server behaviour and faults
  void setTapTimeout(Duration timeout) { tapTimeout_ = timeout; }
  // Events can no longer be made (CGEventCreate answers none); the pointer is still read the AppKit way.
  void setEventCreationFails(bool fail) { eventCreationFails_ = fail; }
  // Taps made from now on give no run-loop source (CFMachPortCreateRunLoopSource fails).
  void setRunLoopSourcesFail(bool fail) { runLoopSourcesFail_ = fail; }
  // Secure input: every enabled tap is switched off and told so (tapDisabledByUserInput).
  void disableTapsByUserInput();
  // The taps in chain order for a location (live ones; tests).
  std::vector<std::shared_ptr<platform::EventTapPort>> taps(TapLocation location) const;

  // -- Window drags: what the window server does with left-button drags on title bars and edges
  // (SimDrag). A grabbed window receives the press, the drags and the release wherever the pointer is.
  const SimDrag& drag() const { return drag_; }

 private:
  bool mouseAndCursorAssociated_{true};
  static bool isPointerMotion(platform::EventType type);
  void migrateDock(Point before, const Event& event);
  struct Listeners;
  struct LocalMonitors;
  bool runChain(Event& event, TapLocation from);
  void reachApplication(const Event& event);
  // Local monitors see the program's own events, global ones other applications' events.
  static void runMonitors(LocalMonitors& monitors, const Event& event);
  static platform::ObserverToken addMonitor(const std::shared_ptr<LocalMonitors>& monitors, platform::EventMask mask,
                                            std::function<void(const Event&)> handler);
  void deliverWithDrag(const Event& event);
  Point clampToDisplays(Point p) const;
  uint64_t now() const;
  std::vector<std::shared_ptr<platform::EventTapPort>> liveTaps(TapLocation location) const;

  Desktop& desktop_;
  mutable std::mutex chainMutex_;
  // Per location, in chain order: head inserts at the front, tail appends at the back.
  std::map<TapLocation, std::vector<std::weak_ptr<platform::EventTapPort>>> chains_;
  Duration tapTimeout_{kDefaultTapTimeout};
  bool runLoopSourcesFail_{false};
  bool eventCreationFails_{false};
  std::deque<Delivered> delivered_;
  SimDrag drag_{desktop_};
  std::shared_ptr<Listeners> listeners_;
  std::shared_ptr<LocalMonitors> localMonitors_;
  std::shared_ptr<LocalMonitors> globalMonitors_;
  std::shared_ptr<bool> alive_{std::make_shared<bool>(true)};
};

}  // namespace quillmere::sim
