#include "platform/ui/EventMonitor.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "platform/Platform.h"
#include "platform/cg/EventSystem.h"
#include "platform/cg/KeyCodes.h"

namespace quillmere::platform::ui {

LocalEventMonitors& LocalEventMonitors::shared() {
  static LocalEventMonitors monitors;
  return monitors;
}

uint64_t nextOpeningOrder() {
  static uint64_t order = 0;
  return ++order;
}

Subscription LocalEventMonitors::addKeyMonitor(uint64_t mask, KeyHandler handler) {
  const uint64_t id = nextOpeningOrder();
  monitors_.push_back({id, mask, std::move(handler), nullptr});
  return Subscription([this, id] {
    monitors_.erase(std::remove_if(monitors_.begin(), monitors_.end(), [id](const Monitor& m) { return m.id == id; }),
                    monitors_.end());
  });
}

Subscription LocalEventMonitors::addMouseMonitor(uint64_t mask, MouseHandler handler) {
  const uint64_t id = nextOpeningOrder();
  monitors_.push_back({id, mask, nullptr, std::move(handler)});
  return Subscription([this, id] {
    monitors_.erase(std::remove_if(monitors_.begin(), monitors_.end(), [id](const Monitor& m) { return m.id == id; }),
                    monitors_.end());
  });
}

std::optional<KeyEvent> LocalEventMonitors::dispatchKey(const KeyEvent& event) {
  return dispatchKey(event, 0, std::numeric_limits<uint64_t>::max());
}

std::optional<KeyEvent> LocalEventMonitors::dispatchKey(const KeyEvent& event, uint64_t after, uint64_t upTo) {
  const uint64_t mask = event.isDown ? kKeyDownMask : kKeyUpMask;
  std::optional<KeyEvent> current = event;
  // A copy: a handler may add or remove monitors.
  const auto snapshot = monitors_;
  for (const auto& m : snapshot) {
    if (!m.key || !(m.mask & mask) || m.id <= after || m.id > upTo) continue;
    current = m.key(*current);
    if (!current) return std::nullopt;
  }
  return current;
}

uint64_t maskOf(const MouseEvent& e) {
  const bool right = e.button == MouseButton::right;
  switch (e.type) {
    case MouseEvent::Type::down: return right ? kRightMouseDownMask : kLeftMouseDownMask;
    case MouseEvent::Type::up: return right ? kRightMouseUpMask : kLeftMouseUpMask;
    case MouseEvent::Type::dragged: return kLeftMouseDraggedMask;
    default: return kMouseMovedMask;
  }
}

std::optional<MouseEvent> LocalEventMonitors::dispatchMouse(const MouseEvent& event, uint32_t windowNumber) {
  const uint64_t mask = maskOf(event);
  std::optional<MouseEvent> current = event;
  const auto snapshot = monitors_;
  for (const auto& m : snapshot) {
    if (!m.mouse || !(m.mask & mask)) continue;
    current = m.mouse(*current, windowNumber);
    if (!current) return std::nullopt;
  }
  return current;
}

std::optional<Subscription> GlobalEventMonitors::addKeyMonitor(uint64_t mask, std::function<void(const KeyEvent&)> handler) {
  if (!Platform::installed() || !Platform::current().events || !handler) return std::nullopt;
  EventMask cgMask = 0;
  if (mask & kKeyDownMask) cgMask |= eventMaskBit(EventType::keyDown);
  if (mask & kKeyUpMask) cgMask |= eventMaskBit(EventType::keyUp);
  if (!cgMask) return std::nullopt;
  auto token = std::make_shared<ObserverToken>(Platform::current().events->addGlobalMonitor(
      cgMask, [handler](const Event& event) {
        if (!event.isKeyEvent()) return;
        KeyEvent key = KeyEvent::named(keyNameForCode(event.keyCode()), event.flags, event.isAutorepeat());
        key.keyCode = event.keyCode();
        key.isDown = event.type == EventType::keyDown;
        handler(key);
      }));
  if (!token->isActive()) return std::nullopt;
  return Subscription([token] { token->reset(); });
}

}  // namespace quillmere::platform::ui
