#include "platform/sim/SimEvents.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/cg/KeyCodes.h"
#include "platform/sim/DesktopRenderer.h"
#include "platform/sim/SimHotKeys.h"
#include "platform/ui/MenuBarExtra.h"

namespace quillmere::sim {

using platform::EventField;
using platform::EventFlags;
using platform::EventTapPort;
using platform::KeyCode;
using platform::MouseButton;

namespace {

// At most this many delivered events are kept for reading back; the oldest go first.
constexpr size_t kDeliveredLimit = 4096;

EventType downType(MouseButton button) {
  switch (button) {
    case MouseButton::left: return EventType::leftMouseDown;
    case MouseButton::right: return EventType::rightMouseDown;
    default: return EventType::otherMouseDown;
  }
}

EventType upType(MouseButton button) {
  switch (button) {
    case MouseButton::left: return EventType::leftMouseUp;
    case MouseButton::right: return EventType::rightMouseUp;
    default: return EventType::otherMouseUp;
  }
}

bool isButtonDown(EventType t) {
  return t == EventType::leftMouseDown || t == EventType::rightMouseDown || t == EventType::otherMouseDown;
}
bool isButtonUp(EventType t) {
  return t == EventType::leftMouseUp || t == EventType::rightMouseUp || t == EventType::otherMouseUp;
}
bool isButtonDrag(EventType t) {
  return t == EventType::leftMouseDragged || t == EventType::rightMouseDragged || t == EventType::otherMouseDragged;
}

double distanceToRect(Point p, const Rect& r) {
  double dx = std::max({r.minX() - p.x, 0.0, p.x - r.maxX()});
  double dy = std::max({r.minY() - p.y, 0.0, p.y - r.maxY()});
  return std::hypot(dx, dy);
}

constexpr platform::EventMask kKeyEvents =
    platform::eventMask({EventType::keyDown, EventType::keyUp, EventType::flagsChanged});

// The hardware-held modifier bits a flags-changed event reports.
constexpr uint64_t kModifierBits = EventFlags::capsLock | EventFlags::shift | EventFlags::control |
                                   EventFlags::option | EventFlags::command | EventFlags::function;

}  // namespace

struct SimEvents::LocalMonitors {
  struct Monitor {
    platform::EventMask mask;
    std::function<void(const Event&)> handler;
  };
  uint64_t nextId{1};
  std::map<uint64_t, Monitor> byId;
};

SimEvents::SimEvents(Desktop& desktop)
    : desktop_(desktop), localMonitors_(std::make_shared<LocalMonitors>()),
      globalMonitors_(std::make_shared<LocalMonitors>()) {
  // The drops of the program's drag sessions land on this desktop.
  platform::ui::DraggingSession::setDropHandler(
      [this](const std::vector<platform::ui::DraggingItem>& items, Point at, platform::ui::DragOperation) {
        lastDrop_ = dropOperation(items, at);
        return *lastDrop_;
      });
}

SimEvents::~SimEvents() { platform::ui::DraggingSession::setDropHandler(nullptr); }

// ---- Taps -----------------------------------------------------------------------------------------------

std::shared_ptr<EventTapPort> SimEvents::createTap(TapLocation location, platform::TapPlacement placement,
                                                   platform::TapOptions options, platform::EventMask mask,
                                                   platform::TapCallback callback) {
  if ((mask & kKeyEvents) && !desktop_.accessibilityTrusted() && !desktop_.postEventGranted()) return nullptr;
  if (!callback) return nullptr;
  auto port = std::make_shared<EventTapPort>(location, placement, options, mask, std::move(callback));
  if (runLoopSourcesFail_) port->refuseRunLoopSources(true);
  std::lock_guard lock(chainMutex_);
  auto& chain = chains_[location];
  std::erase_if(chain, [](const std::weak_ptr<EventTapPort>& w) {
    auto p = w.lock();
    return !p || !p->isValid();
  });
  if (placement == platform::TapPlacement::headInsert) {
    chain.insert(chain.begin(), port);
  } else {
    chain.push_back(port);
  }
  return port;
}

std::vector<std::shared_ptr<EventTapPort>> SimEvents::liveTaps(TapLocation location) const {
  std::vector<std::shared_ptr<EventTapPort>> out;
  std::lock_guard lock(chainMutex_);
  auto it = chains_.find(location);
  if (it == chains_.end()) return out;
  for (const auto& w : it->second)
    if (auto p = w.lock(); p && p->isValid()) out.push_back(std::move(p));
  return out;
}

std::vector<std::shared_ptr<EventTapPort>> SimEvents::taps(TapLocation location) const { return liveTaps(location); }

bool SimEvents::runChain(Event& event, TapLocation from) {
  for (auto loc = static_cast<uint32_t>(from); loc <= static_cast<uint32_t>(TapLocation::annotatedSession); ++loc) {
    for (const auto& port : liveTaps(static_cast<TapLocation>(loc))) {
      if (!port->wants(event.type)) continue;
      auto d = port->deliver(event);
      if (!d.delivered) continue;
      if (d.elapsed > tapTimeout_) {
        // Too slow: the window server stopped waiting, passed the event on as it was and switched the tap off.
        port->setEnabled(false);
        port->notify(EventType::tapDisabledByTimeout, event.timestamp);
        continue;
      }
      if (port->isListenOnly()) continue;
      if (!d.pass) return false;
      event = std::move(d.event);
    }
  }
  return true;
}

void SimEvents::disableTapsByUserInput() {
  for (auto loc : {TapLocation::hid, TapLocation::session, TapLocation::annotatedSession}) {
    for (const auto& port : liveTaps(loc)) {
      if (!port->isEnabled()) continue;
      port->setEnabled(false);
      port->notify(EventType::tapDisabledByUserInput, now());
    }
  }
}

// ---- State ----------------------------------------------------------------------------------------------

uint64_t SimEvents::now() const { return static_cast<uint64_t>(desktop_.loop().uptime().count()); }

Point SimEvents::pointerLocation() { return desktop_.pointer(); }

Point SimEvents::pointerLocationAppKit() {
  Point p = desktop_.pointer();
  const Display* primary = desktop_.primaryDisplay();
  double reference = primary ? primary->frame.maxY() : 0.0;
  return {p.x, reference - p.y};
}

uint64_t SimEvents::modifierFlags() { return desktop_.modifierFlags(); }

uint32_t SimEvents::pressedMouseButtons() { return desktop_.pressedMouseButtons(); }

Point SimEvents::clampToDisplays(Point p) const {
  const auto& displays = desktop_.displays();
  if (displays.empty()) return p;
  const Display* nearest = nullptr;
  double best = 0;
  for (const auto& d : displays) {
    if (d.frame.contains(p)) return p;
    double dist = distanceToRect(p, d.frame);
    if (!nearest || dist < best) {
      nearest = &d;
      best = dist;
    }
  }
  const Rect& f = nearest->frame;
  return {std::clamp(p.x, f.minX(), std::max(f.minX(), f.maxX() - 1)),
          std::clamp(p.y, f.minY(), std::max(f.minY(), f.maxY() - 1))};
}

bool SimEvents::warpPointer(Point global) {
  desktop_.movePointer(clampToDisplays(global));
  return true;
}

std::optional<Event> SimEvents::makeEvent(EventType type) {
  if (eventCreationFails_) return std::nullopt;
  return Event(type, desktop_.pointer(), desktop_.modifierFlags(), now());
}

// ---- Input ----------------------------------------------------------------------------------------------

bool SimEvents::inject(Event event) {
  if (event.timestamp == 0) event.timestamp = now();
  event.setIntegerField(EventField::eventSourceStateID, platform::EventSourceState::hidSystemState);
  const Point before = desktop_.pointer();
  // The hardware's state changes first: a tap that drops the event does not undo the move or the press.
  if (event.isMouseEvent()) {
    event.location = clampToDisplays(event.location);
    desktop_.movePointer(event.location);
    uint32_t bit = 1u << std::clamp<int64_t>(event.buttonNumber(), 0, 31);
    if (isButtonDown(event.type)) desktop_.setPressedMouseButtons(desktop_.pressedMouseButtons() | bit);
    if (isButtonUp(event.type)) desktop_.setPressedMouseButtons(desktop_.pressedMouseButtons() & ~bit);
  } else {
    event.location = desktop_.pointer();
  }
  if (event.type == EventType::flagsChanged) desktop_.setModifierFlags(event.flags & kModifierBits);
  const Point tapped = event.location;
  if (!runChain(event, TapLocation::hid)) return false;
  if (isPointerMotion(event.type)) {
    // A tap that moves a motion event moves the cursor with it.
    if (event.location != tapped) desktop_.movePointer(clampToDisplays(event.location));
    migrateDock(before, event);
  }
  deliverWithDrag(event);
  return true;
}

bool SimEvents::isPointerMotion(EventType type) {
  return type == EventType::mouseMoved || type == EventType::leftMouseDragged || type == EventType::rightMouseDragged ||
         type == EventType::otherMouseDragged;
}

// The Dock moves to a display whose bottom edge the pointer is pushed against (already at the edge, moving
// down), judged where the pointer ends up after the taps and their warps.
void SimEvents::migrateDock(Point before, const Event& event) {
  const DockConfig& dock = desktop_.dock();
  if (dock.side != DockSide::bottom || !desktop_.dockRunning()) return;
  if (!(event.pointerDeltaY() > 0)) return;
  const Point now = desktop_.pointer();
  const Display* target = desktop_.displayAt(now);
  if (!target) return;
  const double edge = target->frame.maxY() - 1;
  if (before.y < edge || now.y < edge || before.x < target->frame.minX() || before.x >= target->frame.maxX()) return;
  const Display* current = desktop_.dockDisplay();
  if (current && current->id == target->id) return;
  DockConfig moved = dock;
  moved.displayId = target->id;
  desktop_.setDock(moved);
}

bool SimEvents::moveMouse(Point to) {
  uint32_t buttons = desktop_.pressedMouseButtons();
  EventType type = EventType::mouseMoved;
  if (buttons & 1u) {
    type = EventType::leftMouseDragged;
  } else if (buttons & 2u) {
    type = EventType::rightMouseDragged;
  } else if (buttons) {
    type = EventType::otherMouseDragged;
  }
  Point from = desktop_.pointer();
  Point target = clampToDisplays(to);
  Event e(type, target, desktop_.modifierFlags());
  // The device's motion: a pointer held at a display's edge still reports the push beyond it.
  e.setIntegerField(EventField::mouseEventDeltaX, static_cast<int64_t>(std::lround(to.x - from.x)));
  e.setIntegerField(EventField::mouseEventDeltaY, static_cast<int64_t>(std::lround(to.y - from.y)));
  if (type == EventType::leftMouseDragged) e.setIntegerField(EventField::mouseEventButtonNumber, 0);
  if (type == EventType::rightMouseDragged) e.setIntegerField(EventField::mouseEventButtonNumber, 1);
  return inject(std::move(e));
}

bool SimEvents::pressButton(MouseButton button) {
  Event e = Event::mouse(downType(button), desktop_.pointer(), button);
  e.flags = desktop_.modifierFlags();
  return inject(std::move(e));
}

bool SimEvents::releaseButton(MouseButton button) {
  Event e = Event::mouse(upType(button), desktop_.pointer(), button);
  e.flags = desktop_.modifierFlags();
  return inject(std::move(e));
}

bool SimEvents::click(Point at, MouseButton button) {
  moveMouse(at);
  bool down = pressButton(button);
  bool up = releaseButton(button);
  return down && up;
}

bool SimEvents::pressKey(uint16_t keyCode, uint64_t modifiers, const std::string& characters) {
  struct Modifier {
    uint64_t flag;
    uint16_t key;
  };
  static constexpr Modifier kOrder[] = {{EventFlags::control, KeyCode::control},
                                        {EventFlags::option, KeyCode::option},
                                        {EventFlags::shift, KeyCode::shift},
                                        {EventFlags::command, KeyCode::command},
                                        {EventFlags::function, KeyCode::function}};
  uint64_t held = desktop_.modifierFlags();
  auto keyEvent = [&](bool down, uint64_t flags) {
    Event e = Event::keyboard(keyCode, down, flags);
    e.unicodeString = characters;
    e.timestamp = now();
    return e;
  };
  // Escape ends a drag session, and nothing else sees it.
  if (keyCode == KeyCode::escape && platform::ui::DraggingSession::current()) {
    platform::ui::DraggingSession::current()->cancel();
    lastTarget_.reset();
    return true;
  }
  // A menu the program tracks has the keyboard: nothing else sees the key.
  if (application_ && application_->tracksMenu()) {
    const uint64_t flags = held | modifiers | platform::intrinsicKeyFlags(keyCode);
    deliver(keyEvent(true, flags), desktop_.ownPid(), 0);
    deliver(keyEvent(false, flags), desktop_.ownPid(), 0);
    return true;
  }
  // Then the hot keys: the system's own switching keys while they are on, then the registrar's.
  if (hotKeys_) {
    const uint64_t combined = (held | modifiers) & kModifierBits & ~EventFlags::capsLock;
    const bool system = hotKeys_->systemHotKey(keyCode, combined).has_value();
    if (!hotKeys_->press(keyCode, combined).empty() || system) {
      lastTarget_.reset();
      return true;
    }
  }
  std::vector<Modifier> pressed;
  for (const auto& m : kOrder) {
    if (!(modifiers & m.flag) || (held & m.flag)) continue;
    held |= m.flag;
    Event e(EventType::flagsChanged, desktop_.pointer(), held);
    e.setKeyCode(m.key);
    inject(std::move(e));
    pressed.push_back(m);
  }
  const uint64_t keyFlags = held | platform::intrinsicKeyFlags(keyCode);
  bool down = inject(keyEvent(true, keyFlags));
  const std::optional<pid_t> target = lastTarget_;
  bool up = inject(keyEvent(false, keyFlags));
  for (auto it = pressed.rbegin(); it != pressed.rend(); ++it) {
    held &= ~it->flag;
    Event e(EventType::flagsChanged, desktop_.pointer(), held);
    e.setKeyCode(it->key);
    inject(std::move(e));
  }
  // The key's own target is the one to report, not that of the modifiers' release.
  lastTarget_ = down ? target : std::nullopt;
  return down && up;
}

void SimEvents::postEvent(TapLocation location, const Event& event) {
  Event e = event;
  e.setIntegerField(EventField::eventSourceUnixProcessID, desktop_.ownPid());
  std::weak_ptr<bool> alive = alive_;
  desktop_.loop().postFromAnyThread([this, alive, location, e]() mutable {
    if (alive.expired()) return;
    if (e.timestamp == 0) e.timestamp = now();
    // A posted pointer move moves the pointer; posted key events leave the keyboard's own state alone.
    if (e.isMouseEvent()) {
      e.location = clampToDisplays(e.location);
      desktop_.movePointer(e.location);
    }
    if (!runChain(e, location)) return;
    deliverWithDrag(e);
  });
}

// ---- Delivery -------------------------------------------------------------------------------------------

// Window drags act after the taps: a press grabs before the application sees it (so that the grabbed
// window gets it), a release lets go after the grabbed window received it.
void SimEvents::deliverWithDrag(const Event& event) {
  if (carryDraggingSession(event)) return;
  const bool release = event.type == EventType::leftMouseUp;
  if (!release) drag_.handle(event);
  reachApplication(event);
  if (release) drag_.handle(event);
}

bool SimEvents::carryDraggingSession(const Event& event) {
  platform::ui::DraggingSession* session = platform::ui::DraggingSession::current();
  if (!session || !event.isMouseEvent() || event.type == EventType::scrollWheel) return false;
  lastTarget_.reset();
  if (isPointerMotion(event.type)) {
    session->moveTo(event.location);
    return true;
  }
  if (event.type != EventType::leftMouseUp) return true;
  // The press that began the session ends with it: nothing under the pointer sees its release.
  if (desktop_.pressedMouseButtons() == 0) {
    pressed_.reset();
    pressInMenu_ = false;
  }
  session->dropAt(event.location);
  return true;
}

platform::ui::DragOperation SimEvents::dropOperation(const std::vector<platform::ui::DraggingItem>& items, Point at) const {
  const std::optional<ServerWindow> under = desktop_.windowAt(at);
  const uint32_t settings = desktop_.systemSettings().window();
  if (!under || settings == 0 || under->number != settings) return platform::ui::DragOperation::none;
  std::vector<std::string> urls;
  for (const auto& item : items)
    if (const auto* value = item.value("public.file-url"))
      if (const auto* url = std::get_if<std::string>(value)) urls.push_back(*url);
  return desktop_.systemSettings().drop(at, urls) > 0 ? platform::ui::DragOperation::copy : platform::ui::DragOperation::none;
}

std::optional<ServerWindow> SimEvents::serverWindow(uint32_t number) const {
  for (const auto& w : *desktop_.windowServerSnapshot())
    if (w.number == number) return w;
  return std::nullopt;
}

void SimEvents::reachApplication(const Event& event) {
  lastTarget_.reset();
  std::optional<pid_t> target;
  uint32_t ownWindow = 0;
  const AppWindow* grabbed = drag_.grab() ? desktop_.window(drag_.grab()->window) : nullptr;
  if (event.isKeyEvent()) {
    // The frontmost application's; the program's while a key panel of it takes keys with another in front.
    target = desktop_.frontmostPid();
    if (application_ && target != desktop_.ownPid() && application_->takesKeysWhileInactive()) target = desktop_.ownPid();
  } else if ((application_ && application_->tracksPointer()) ||
             (pressInMenu_ && (isButtonDrag(event.type) || isButtonUp(event.type)))) {
    // A menu the program tracks has the pointer: every move, press, wheel and gesture is the program's
    // (aimed at its window under the pointer, if any), and nothing under the pointer sees it; so are the
    // drags and the release of a press it took, also once that press closed it.
    target = desktop_.ownPid();
    if (auto under = desktop_.windowAt(event.location); under && under->pid == desktop_.ownPid()) ownWindow = under->number;
    if (isButtonDown(event.type)) pressInMenu_ = true;
    if (isButtonUp(event.type) && desktop_.pressedMouseButtons() == 0) {
      pressInMenu_ = false;
      pressed_.reset();
    }
  } else if (grabbed && event.isMouseEvent()) {
    // A window being dragged gets the press, the drags and the release wherever the pointer is.
    target = grabbed->pid;
    if (event.type == EventType::leftMouseDown) desktop_.focusWindow(grabbed->number);
  } else {
    // The window a button went down in takes the drags and the release wherever the pointer goes (none
    // when it went meanwhile); everything else (moves, presses, the wheel, gestures) goes to the
    // frontmost window under the pointer.
    std::optional<ServerWindow> under;
    const bool captured = pressed_ && (isButtonDrag(event.type) || isButtonUp(event.type));
    if (captured) under = serverWindow(*pressed_);
    else under = desktop_.windowAt(event.location);
    if (isButtonDown(event.type) && !pressed_ && under) pressed_ = under->number;
    if (isButtonUp(event.type) && desktop_.pressedMouseButtons() == 0) pressed_.reset();
    if (event.type == EventType::mouseMoved)
      updateHover(under && under->pid == desktop_.ownPid() ? under->number : 0, event.location);
    // A press on the program's item in a menu bar is the program's, for that item.
    if (under && under->pid == Desktop::kWindowServerPid && isButtonDown(event.type) && !captured)
      if (const std::optional<StatusItemHit> item = statusItemAt(event.location)) {
        deliver(event, desktop_.ownPid(), 0, &*item);
        return;
      }
    if (under) {
      const bool system = under->pid == Desktop::kWindowServerPid || under->pid == desktop_.dockPid();
      if (!system) target = under->pid;
      if (!system && under->pid == desktop_.ownPid()) ownWindow = under->number;
      // The desktop takes a click as another application's window would: the program's global monitors
      // see its press and release.
      if (under->desktopElement && (isButtonDown(event.type) || isButtonUp(event.type))) runMonitors(*globalMonitors_, event);
      // A press on another application's window brings it forward, as a click does.
      if (isButtonDown(event.type) && !captured && !system && under->pid != desktop_.ownPid())
        desktop_.focusWindow(under->number);
    }
  }
  if (!target) return;
  deliver(event, *target, ownWindow);
}

std::optional<SimEvents::StatusItemHit> SimEvents::statusItemAt(Point p) const {
  const Display* display = desktop_.displayAt(p);
  if (!display || !desktop_.menuBarFrame(*display).contains(p)) return std::nullopt;
  const auto& extras = platform::ui::MenuBarExtra::all();
  for (std::size_t i = 0; i < extras.size(); ++i)
    if (const auto frame = menuBarExtraFrame(desktop_, *extras[i], display->id); frame && frame->contains(p))
      return StatusItemHit{i, *frame};
  return std::nullopt;
}

void SimEvents::deliver(const Event& event, pid_t target, uint32_t ownWindow, const StatusItemHit* statusItem) {
  lastTarget_ = target;
  const bool own = target == desktop_.ownPid();
  if (own && !localMonitors_->byId.empty()) {
    // The program's own event: its local monitors see it first, aimed at the own window it is for.
    Event aimed = event;
    if (ownWindow) aimed.ownWindowNumber = ownWindow;
    runMonitors(*localMonitors_, aimed);
  }
  delivered_.push_back(Delivered{target, event});
  if (delivered_.size() > kDeliveredLimit) delivered_.pop_front();
  // Another application's event: the program's global monitors see it once it arrived there.
  if (!own) {
    runMonitors(*globalMonitors_, event);
    return;
  }
  // The program's: its application sends it on to the window (the keyboard's to its key window, the
  // pointer's over no window of it to the menu it tracks).
  if (!application_) return;
  if (statusItem) application_->sendStatusItemEvent(event, statusItem->item, statusItem->frame);
  else application_->sendEvent(event, ownWindow);
}

void SimEvents::updateHover(uint32_t ownWindow, Point at) {
  if (hovered_ != ownWindow) {
    const uint32_t left = std::exchange(hovered_, ownWindow);
    if (application_ && left) application_->pointerExited(left, hoveredAt_);
    if (application_ && ownWindow) application_->pointerEntered(ownWindow, at);
  }
  if (ownWindow) hoveredAt_ = at;
}

platform::ApplicationEvents* SimEvents::setApplicationEvents(platform::ApplicationEvents* receiver) {
  hovered_ = 0;
  return std::exchange(application_, receiver);
}

void SimEvents::runMonitors(LocalMonitors& monitors, const Event& event) {
  if (monitors.byId.empty()) return;
  std::vector<uint64_t> monitorIds;
  for (const auto& [id, m] : monitors.byId) monitorIds.push_back(id);
  for (uint64_t id : monitorIds) {
    auto it = monitors.byId.find(id);
    if (it == monitors.byId.end() || !(it->second.mask & platform::eventMaskBit(event.type))) continue;
    auto handler = it->second.handler;
    handler(event);
  }
}

platform::ObserverToken SimEvents::addMonitor(const std::shared_ptr<LocalMonitors>& monitors, platform::EventMask mask,
                                             std::function<void(const Event&)> handler) {
  uint64_t id = monitors->nextId++;
  monitors->byId[id] = LocalMonitors::Monitor{mask, std::move(handler)};
  std::weak_ptr<LocalMonitors> weak = monitors;
  return platform::ObserverToken([weak, id] {
    if (auto m = weak.lock()) m->byId.erase(id);
  });
}

platform::ObserverToken SimEvents::addLocalMonitor(platform::EventMask mask, std::function<void(const Event&)> handler) {
  return addMonitor(localMonitors_, mask, std::move(handler));
}

platform::ObserverToken SimEvents::addGlobalMonitor(platform::EventMask mask, std::function<void(const Event&)> handler) {
  return addMonitor(globalMonitors_, mask, std::move(handler));
}

}  // namespace quillmere::sim
