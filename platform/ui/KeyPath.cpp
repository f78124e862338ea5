#include "platform/ui/KeyPath.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

#include "platform/ui/AlertPanel.h"
#include "platform/ui/AttachedSheets.h"
#include "platform/ui/EventDelivery.h"
#include "platform/ui/EventMonitor.h"
#include "platform/ui/NativeMenu.h"
#include "platform/ui/PlatformView.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/Window.h"
#include "platform/ui/internal/Handlers.h"
#include "platform/ui/internal/Nodes.h"
#include "platform/ui/internal/Targets.h"

namespace quillmere::platform::ui {

using namespace internal;

// ---- Transient surfaces ------------------------------------------------------------------------------

namespace {
std::vector<TransientSurface*>& openSurfaces() {
  static std::vector<TransientSurface*> surfaces;
  return surfaces;
}
bool stillOpen(const TransientSurface* s) {
  const auto& all = openSurfaces();
  return std::find(all.begin(), all.end(), s) != all.end() && s->isOpen();
}
}  // namespace

TransientSurface::TransientSurface(Kind kind, Handlers handlers)
    : kind_(kind), order_(nextOpeningOrder()), handlers_(std::move(handlers)) {
  openSurfaces().push_back(this);
}

TransientSurface::~TransientSurface() {
  auto& all = openSurfaces();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

std::vector<TransientSurface*> TransientSurface::frontToBack() {
  std::vector<TransientSurface*> out;
  for (const Kind kind : {Kind::menu, Kind::popover})
    for (auto it = openSurfaces().rbegin(); it != openSurfaces().rend(); ++it)
      if ((*it)->kind_ == kind && (*it)->isOpen()) out.push_back(*it);
  return out;
}

// ---- Responder chains --------------------------------------------------------------------------------

namespace {
struct Chain {
  bool fellThrough{false};
};
Chain*& currentChain() {
  static Chain* chain = nullptr;
  return chain;
}
}  // namespace

bool offerKeyToResponder(PlatformView& view, const KeyEvent& event) {
  Chain chain;
  Chain* outer = std::exchange(currentChain(), &chain);
  event.isDown ? view.keyDown(event) : view.keyUp(event);
  currentChain() = outer;
  return !chain.fellThrough;
}

void keyFellThrough() {
  if (Chain* c = currentChain()) c->fellThrough = true;
}

// ---- Inside a declarative host -----------------------------------------------------------------------

namespace {

bool isCommand(const KeyEvent& e) { return (e.modifierFlags & modifiers::command) != 0; }

// The button a keyboard shortcut node stands for (the press target inside it).
PressTarget* shortcutTarget(ShortcutNode* s) {
  for (Node* n = s; n; n = n->children().empty() ? nullptr : n->children().front().get())
    if (auto* pt = dynamic_cast<PressTarget*>(n)) return pt;
  return nullptr;
}

bool triggerShortcut(Node* root, const KeyEvent& e) {
  std::vector<ShortcutNode*> found;
  std::function<void(Node*)> scan = [&](Node* n) {
    if (!n || n->isHidden() || n->isRemoving()) return;
    if (auto* s = dynamic_cast<ShortcutNode*>(n); s && s->params().shortcut.matches(e)) found.push_back(s);
    for (const auto& c : n->children()) scan(c.get());
  };
  scan(root);
  for (ShortcutNode* s : found) {
    if (!s->isEnabled()) continue;
    PressTarget* pt = shortcutTarget(s);
    if (pt && pt->acceptsPress()) {
      Node* n = dynamic_cast<Node*>(pt);
      pt->performPress(Point{n->frame().width() / 2, n->frame().height() / 2});
      return true;
    }
  }
  return false;
}

// The represented views the tree shows answer for their own buttons' key equivalents (an editor's Save and
// Cancel), whatever holds the focus.
bool offerToRepresentedView(Node* n, const KeyEvent& event) {
  if (!n || n->isHidden() || n->isRemoving()) return false;
  if (auto* represented = dynamic_cast<RepresentedViewTarget*>(n)) return represented->performKeyEquivalent(event);
  for (const auto& c : n->children())
    if (offerToRepresentedView(c.get(), event)) return true;
  return false;
}

std::optional<MoveDirection> moveDirectionOf(const KeyEvent& e) {
  switch (e.keyCode) {
    case KeyCode::upArrow: return MoveDirection::up;
    case KeyCode::downArrow: return MoveDirection::down;
    case KeyCode::leftArrow: return MoveDirection::left;
    case KeyCode::rightArrow: return MoveDirection::right;
    default: return std::nullopt;
  }
}

}  // namespace

bool keyToFocus(ViewHost& host, const KeyEvent& event) {
  host.updateIfNeeded();
  const std::weak_ptr<bool> alive = host.aliveToken();
  if (auto* kt = dynamic_cast<KeyTarget*>(host.focusedNode()); kt && kt->handleKey(event)) {
    if (!alive.expired()) host.updateIfNeeded();
    return true;
  }
  if (alive.expired()) return true;
  return keyFromNode(host, host.focusedNode(), event);
}

bool keyFromNode(ViewHost& host, Node* from, const KeyEvent& event) {
  const std::weak_ptr<bool> alive = host.aliveToken();
  auto done = [&] {
    if (!alive.expired()) host.updateIfNeeded();
    return true;
  };
  const KeyPhases phase = !event.isDown ? kKeyUp : event.isRepeat ? kKeyRepeat : kKeyDown;
  const KeyPress press{KeyEquivalent::of(event), event.characters, event.modifierFlags, phase};
  // Serials: a handler may change the tree.
  std::vector<uint64_t> chain;
  for (Node* n : chainFrom(from)) chain.push_back(n->serial());
  for (uint64_t serial : chain) {
    Node* n = host.nodeWithSerial(serial);
    if (!n) continue;
    if (auto* kp = dynamic_cast<KeyPressNode*>(n)) {
      const auto& prm = kp->params();
      if (!(prm.phases & phase)) continue;
      if (prm.key && !(*prm.key == press.key)) continue;
      if (prm.action && prm.action(press) == KeyPress::Result::handled) return done();
      if (alive.expired()) return true;
    }
    if (!event.isDown) continue;
    if (auto* mc = dynamic_cast<MoveCommandNode*>(n)) {
      if (auto dir = moveDirectionOf(event); dir && mc->params().action) {
        mc->params().action(*dir);
        return done();
      }
    }
    if (auto* ex = dynamic_cast<ExitCommandNode*>(n); ex && event.keyCode == KeyCode::escape && ex->params().action) {
      ex->params().action();
      return done();
    }
  }
  if (!event.isDown) return false;
  if (event.keyCode == KeyCode::tab && !isCommand(event)) {
    host.moveFocus((event.modifierFlags & modifiers::shift) != 0);
    return done();
  }
  return false;
}

bool keyToDefaultButtons(ViewHost& host, const KeyEvent& event) {
  if (!event.isDown || isCommand(event)) return false;
  host.updateIfNeeded();
  const std::weak_ptr<bool> alive = host.aliveToken();
  const bool taken = triggerShortcut(host.root(), event) || offerToRepresentedView(host.root(), event);
  if (taken && !alive.expired()) host.updateIfNeeded();
  return taken;
}

bool keyToKeyEquivalents(ViewHost& host, const KeyEvent& event) {
  if (!event.isDown || !isCommand(event)) return false;
  host.updateIfNeeded();
  const std::weak_ptr<bool> alive = host.aliveToken();
  const bool taken = triggerShortcut(host.root(), event);
  if (taken && !alive.expired()) host.updateIfNeeded();
  return taken;
}

namespace {

bool isTransient(const Presentation& p) {
  return p.kind() == Presentation::Kind::popover || p.kind() == Presentation::Kind::menu;
}

// The host that keys of `host` reach: its deepest front sheet's content, or `host` itself; `alert` is
// set when an alert or dialog stands in front there.
ViewHost& frontOf(ViewHost& host, Presentation** alert) {
  const auto& list = host.presentations();
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    Presentation& p = **it;
    if (isTransient(p) || !p.isPresented()) continue;
    if (p.kind() == Presentation::Kind::sheet) {
      if (p.contentHost()) return frontOf(*p.contentHost(), alert);
      continue;
    }
    *alert = &p;
    return host;
  }
  return host;
}

// Return presses the default button, Escape the cancel button or dismisses (answerAlertKey's rules); an
// alert is modal, so it answers every other key by doing nothing.
void answerAlert(Presentation& p, const KeyEvent& e) {
  // Run at once, while the presentation is held by its host.
  std::vector<AlertButton> buttons = p.actions();
  for (AlertButton& b : buttons) b.perform = [&p, title = b.title] { p.choose(title); };
  answerAlertKey(buttons, e, [&p] { p.dismiss(); });
}

// The window's declarative host the keys reach, through its front sheet; null for platform content.
ViewHost* windowFrontHost(Window& w, Presentation** alert) {
  HostingView* hosting = frontSheetHost(w);
  if (!hosting) hosting = w.hostingView();
  if (!hosting) return nullptr;
  return &frontOf(hosting->host(), alert);
}

PlatformView* rootOf(PlatformView* v) {
  while (v && v->superview()) v = v->superview();
  return v;
}

}  // namespace

bool deliverKeyInHost(ViewHost& host, const KeyEvent& e) {
  host.updateIfNeeded();
  Presentation* alert = nullptr;
  ViewHost& front = frontOf(host, &alert);
  if (alert) {
    answerAlert(*alert, e);
    return true;
  }
  if (e.isDown && isCommand(e) && keyToKeyEquivalents(front, e)) return true;
  if (keyToFocus(front, e)) return true;
  return e.isDown && !isCommand(e) && keyToDefaultButtons(front, e);
}

// ---- The window's steps ------------------------------------------------------------------------------

bool keyToResponderChain(Window& w, const KeyEvent& e) {
  Presentation* alert = nullptr;
  ViewHost* front = windowFrontHost(w, &alert);
  if (alert) return false;
  PlatformView* responder = w.firstResponder();
  if (dynamic_cast<HostingView*>(responder)) responder = nullptr;
  if (front) {
    // The declarative focus leads; a represented view holding the window's keys inside the front host
    // starts the chain while nothing there is focused (its chain ends in the views around it).
    const PlatformView* root = rootOf(responder);
    const auto* placed = root ? dynamic_cast<const Node*>(root->representedPlacement()) : nullptr;
    const bool inFront = placed && placed->host() == front;
    if (responder && inFront && !front->focusedNode()) return offerKeyToResponder(*responder, e);
    return keyToFocus(*front, e);
  }
  PlatformView* target = responder ? responder : w.firstResponder() ? w.firstResponder() : w.contentView();
  return target && offerKeyToResponder(*target, e);
}

namespace {

bool keyInWindow(Window& w, const KeyEvent& e) {
  Presentation* alert = nullptr;
  ViewHost* front = windowFrontHost(w, &alert);
  // Command keys go to the window's key equivalents, then to the main menu, before the focused view
  // (a view that takes every key still lets Command-Q through).
  if (e.isDown && isCommand(e)) {
    if (!alert) {
      if (front && keyToKeyEquivalents(*front, e)) return true;
      if (w.performKeyEquivalent(e)) return true;
    }
    if (performKeyEquivalent(e)) return true;
    if (alert) return true;
  }
  // 3. The focused view.
  if (e.isDown ? w.keyDown(e) : keyToResponderChain(w, e)) return true;
  if (!e.isDown || isCommand(e)) return false;
  // 4. The front sheet's or alert's default and cancel buttons; then the window's own Escape.
  if (alert = nullptr, front = windowFrontHost(w, &alert); alert) {
    // Modal: an alert answers every other key by doing nothing.
    answerAlert(*alert, e);
    return true;
  }
  if (w.performDefaultOrCancel(e)) return true;
  return e.keyCode == KeyCode::escape && w.cancelOperation();
}

}  // namespace

bool Window::performDefaultOrCancel(const KeyEvent& e) {
  if (!e.isDown || isCommand(e)) return false;
  Presentation* alert = nullptr;
  ViewHost* front = windowFrontHost(*this, &alert);
  if (alert) {
    answerAlert(*alert, e);
    return true;
  }
  if (front) return keyToDefaultButtons(*front, e);
  // Platform content answers through its views' key equivalents.
  PlatformView* content = contentView();
  return content && content->performKeyEquivalent(e);
}

// ---- The whole path ----------------------------------------------------------------------------------

bool deliverKey(const KeyEvent& event, Window* keyWindow, ViewHost* bareHost) {
  EventDelivery delivery(event.isDown ? 10u : 11u, keyWindow);
  std::optional<KeyEvent> e = event;
  LocalEventMonitors& monitors = LocalEventMonitors::shared();
  // 1 and 2: the open surfaces, each after the monitors added since it opened.
  uint64_t bound = std::numeric_limits<uint64_t>::max();
  for (TransientSurface* s : TransientSurface::frontToBack()) {
    if (!stillOpen(s)) continue;
    if (keyWindow && s->handlers().window)
      if (Window* own = s->handlers().window(); own && own != keyWindow) continue;
    const uint64_t order = s->openingOrder();
    e = monitors.dispatchKey(*e, order, bound);
    if (!e) return true;
    bound = order;
    if (!stillOpen(s)) continue;
    // Copies: a handler may close the surface.
    const TransientSurface::Handlers h = s->handlers();
    const bool menu = s->kind() == TransientSurface::Kind::menu;
    if (h.key && h.key(*e)) return true;
    if (e->isDown && e->keyCode == KeyCode::escape) {
      if (h.cancel && stillOpen(s)) h.cancel();
      return true;
    }
    if (menu) return true;
  }
  e = monitors.dispatchKey(*e, 0, bound);
  if (!e) return true;
  if (keyWindow) return keyInWindow(*keyWindow, *e);
  if (bareHost && deliverKeyInHost(*bareHost, *e)) return true;
  return performKeyEquivalent(*e);
}

}  // namespace quillmere::platform::ui
