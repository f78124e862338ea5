// SimEvents: the input side of the simulated window server. The simulated user's input and the events the
// program posts go through the chain of event taps (every callback runs on its tap's thread, and the chain
// waits for it) and then reach the desktop and the application they are for, so that the order of what
// taps, the program and applications see is fixed in tests. The window under the pointer is found in the
// window server's front-to-back order (the program's windows, other applications' windows, the Dock, the
// menu bars, the desktop); the program's events reach its windows through the receiver the view layer
// installs (ApplicationEvents).
//
// Main thread, except the state reads, which a tap callback may also make.
#pragma once

#include <sys/types.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/cg/ApplicationEvents.h"
#include "platform/cg/EventSystem.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimDrag.h"
#include "platform/ui/DraggingSession.h"

namespace quillmere::sim {

class SimHotKeys;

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
  // The pointer stays where it is told to go: nothing follows the mouse hardware here.
  void associateMouseAndCursorPosition(bool) override {}
  void postEvent(TapLocation location, const Event& event) override;
  std::optional<Event> makeEvent(EventType type) override;
  platform::ObserverToken addLocalMonitor(platform::EventMask mask, std::function<void(const Event&)> handler) override;
  platform::ObserverToken addGlobalMonitor(platform::EventMask mask, std::function<void(const Event&)> handler) override;
  platform::ApplicationEvents* setApplicationEvents(platform::ApplicationEvents* receiver) override;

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
  // The keyboard: a key with modifiers (those held already stay held), typing `characters` (empty: the
  // key's own). The window server gives it to a menu the program tracks; else to a hot key (the system's
  // own switching keys, then the registrar's); else it presses the modifiers (one flags-changed event
  // each), the key down and up, and releases the modifiers in reverse order, each through the taps to
  // the frontmost application (or to the program while a key panel of it takes keys then). True when
  // neither key event was dropped.
  bool pressKey(uint16_t keyCode, uint64_t modifiers, const std::string& characters = {});
  // The hot keys that take typed keys before any application; set by the simulated platform.
  void setHotKeys(SimHotKeys* hotKeys) { hotKeys_ = hotKeys; }

  // -- What reached applications, in order (the program's own events included under its pid).
  struct Delivered {
    pid_t pid{0};
    Event event;
  };
  // The latest 4096 of them.
  const std::deque<Delivered>& delivered() const { return delivered_; }
  void clearDelivered() { delivered_.clear(); }
  // The application the latest event reached: none when a tap dropped it or it reached none (a hot key,
  // the desktop, the Dock, a menu bar).
  std::optional<pid_t> lastTarget() const { return lastTarget_; }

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

  // -- Drag sessions (the view layer's DraggingSession): while one runs, the window server carries it
  // under the pointer and takes the pointer's events; the release drops it on the front window under
  // the pointer (System Settings' window takes application bundles into its open privacy list; nothing
  // else takes a drop), and Escape cancels it. The operation of the latest drop, none when refused.
  std::optional<platform::ui::DragOperation> lastDropOperation() const { return lastDrop_; }
  void forgetLastDrop() { lastDrop_.reset(); }

  // -- Window drags: what the window server does with left-button drags on title bars and edges
  // (SimDrag). A grabbed window receives the press, the drags and the release wherever the pointer is.
  const SimDrag& drag() const { return drag_; }

 private:
  static bool isPointerMotion(platform::EventType type);
  void migrateDock(Point before, const Event& event);
  struct LocalMonitors;
  bool runChain(Event& event, TapLocation from);
  void reachApplication(const Event& event);
  // The program's item in a menu bar under a point: its number and where the bar shows it.
  struct StatusItemHit {
    std::size_t item;
    Rect frame;
  };
  std::optional<StatusItemHit> statusItemAt(Point p) const;
  // `event` reaches application `target` (the program: aimed at its window `ownWindow`, 0 for keys, or
  // at its status item `statusItem`).
  void deliver(const Event& event, pid_t target, uint32_t ownWindow, const StatusItemHit* statusItem = nullptr);
  // The program's window under the pointer changed: the one it leaves and the one it enters are told.
  void updateHover(uint32_t ownWindow, Point at);
  // The server's entry for a window still there, or none.
  std::optional<ServerWindow> serverWindow(uint32_t number) const;
  // Local monitors see the program's own events, global ones other applications' events.
  static void runMonitors(LocalMonitors& monitors, const Event& event);
  static platform::ObserverToken addMonitor(const std::shared_ptr<LocalMonitors>& monitors, platform::EventMask mask,
                                            std::function<void(const Event&)> handler);
  void deliverWithDrag(const Event& event);
  // True when a running drag session took the pointer's event.
  bool carryDraggingSession(const Event& event);
  platform::ui::DragOperation dropOperation(const std::vector<platform::ui::DraggingItem>& items, Point at) const;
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
  std::shared_ptr<LocalMonitors> localMonitors_;
  std::shared_ptr<LocalMonitors> globalMonitors_;
  std::shared_ptr<bool> alive_{std::make_shared<bool>(true)};
  platform::ApplicationEvents* application_{nullptr};
  SimHotKeys* hotKeys_{nullptr};
  std::optional<pid_t> lastTarget_;
  std::optional<platform::ui::DragOperation> lastDrop_;
  // The window a button went down in: it takes the drags and the release wherever the pointer goes.
  std::optional<uint32_t> pressed_;
  // The buttons went down while the program tracked a menu: their drags and release are the program's.
  bool pressInMenu_{false};
  // The program's window the pointer is over (0: none) and where it last was in it.
  uint32_t hovered_{0};
  Point hoveredAt_;
};

}  // namespace quillmere::sim
