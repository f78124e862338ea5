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

// Whether the user sees the node: nothing above it hidden or on its way out.
bool isShown(const Node* n) {
  for (; n; n = n->parent())
    if (n->isHidden() || n->isRemoving()) return false;
  return true;
}

// Whether `a` comes before `b` in the tree (its path from the root sorts first).
bool precedesInTree(const Node* a, const Node* b) {
  std::vector<const Node*> pa, pb;
  for (const Node* n = a; n; n = n->parent()) pa.push_back(n);
  for (const Node* n = b; n; n = n->parent()) pb.push_back(n);
  auto ia = pa.rbegin(), ib = pb.rbegin();
  while (ia != pa.rend() && ib != pb.rend() && *ia == *ib) ++ia, ++ib;
  if (ia == pa.rend() || ib == pb.rend()) return ia == pa.rend() && ib != pb.rend();
  // Siblings under the last common node: the one listed first.
  for (const auto& c : (*ia)->parent()->children()) {
    if (c.get() == *ia) return true;
    if (c.get() == *ib) return false;
  }
  return false;
}

// Presses the first button, in tree order, whose keyboard shortcut the key is: the host's registered
// shortcut views, not a walk of its tree.
bool triggerShortcut(ViewHost& host, const KeyEvent& e) {
  std::vector<ShortcutNode*> found;
  for (Node* n : host.keyboardShortcutNodes()) {
    auto* s = static_cast<ShortcutNode*>(n);
    if (s->params().shortcut.matches(e) && isShown(s)) found.push_back(s);
  }
  if (found.size() > 1) std::stable_sort(found.begin(), found.end(), precedesInTree);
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
  if (!n || n->isHidden() || n->isRemoving() || !n->subtreeHas(Node::kRepresentedView)) return false;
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

// The node of the represented view that holds `view`, in the host it is placed in; none.
Node* placedNodeOf(PlatformView* view) {
  while (view && view->superview()) view = view->superview();
  return view ? dynamic_cast<Node*>(view->representedPlacement()) : nullptr;
}
// The platform view holding the keys inside the host's focused represented view: the window's responder,
// or the represented view itself in a host in no window.
PlatformView* representedResponder(ViewHost& host) {
  auto* represented = dynamic_cast<RepresentedViewTarget*>(host.focusedNode());
  if (!represented) return nullptr;
  if (Window* w = host.focusWindow()) return w->firstResponder();
  return represented->representedView();
}
}  // namespace

bool keyToFocus(ViewHost& host, const KeyEvent& event) {
  host.updateIfNeeded();
  const std::weak_ptr<bool> alive = host.aliveToken();
  // A platform view holding the keys starts the one responder chain; it ends in the declarative views
  // around the represented view (passKeyToHost), of the innermost host where they are nested.
  if (PlatformView* responder = representedResponder(host)) {
    const bool taken = offerKeyToResponder(*responder, event);
    if (alive.expired()) return true;
    host.requestDisplay();
    if (taken) return true;
    if (Node* inner = placedNodeOf(responder); !inner || inner->host() == &host) return false;
    return keyFromNode(host, host.focusedNode(), event);
  }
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
  const bool taken = triggerShortcut(host, event) || offerToRepresentedView(host.root(), event);
  if (taken && !alive.expired()) host.updateIfNeeded();
  return taken;
}

bool keyToKeyEquivalents(ViewHost& host, const KeyEvent& event) {
  if (!event.isDown || !isCommand(event)) return false;
  host.updateIfNeeded();
  const std::weak_ptr<bool> alive = host.aliveToken();
  const bool taken = triggerShortcut(host, event);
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

}  // namespace

// ---- The window's steps ------------------------------------------------------------------------------

bool keyToResponderChain(Window& w, const KeyEvent& e) {
  Presentation* alert = nullptr;
  ViewHost* front = windowFrontHost(w, &alert);
  if (alert) return false;
  // The front host's focus, which the window's one responder holds (a platform view represented there
  // included).
  if (front) return keyToFocus(*front, e);
  PlatformView* responder = w.firstResponder();
  PlatformView* target = responder ? responder : w.contentView();
  return target && offerKeyToResponder(*target, e);
}

bool Window::performDefaultOrCancel(const KeyEvent& e) {
  if (!e.isDown || isCommand(e)) return false;
  Presentation* alert = nullptr;
  if (ViewHost* front = windowFrontHost(*this, &alert)) return keyToDefaultButtons(*front, e);
  // Platform content answers through its views' key equivalents.
  PlatformView* content = contentView();
  return content && content->performKeyEquivalent(e);
}

namespace {

// Where steps 3 to 5 go: a window, with the declarative host its keys reach (none for platform content),
// or a host shown in no window of its own (a popover's content, a host inside platform views, a test's
// host); and the alert or dialog in front there.
struct KeyScope {
  ViewHost* front{nullptr};
  Presentation* alert{nullptr};
};

KeyScope scopeOf(Window* w, ViewHost* host) {
  KeyScope s;
  if (w) {
    s.front = windowFrontHost(*w, &s.alert);
  } else {
    host->updateIfNeeded();
    s.front = &frontOf(*host, &s.alert);
  }
  return s;
}

// Step 6. While an application-modal alert is up the main menu's items act on nothing, Quit included:
// the platform greys the menu bar for the length of a modal run.
bool keyToMainMenu(const KeyEvent& e) { return !AlertWindow::applicationModal() && performKeyEquivalent(e); }

// Steps 3 to 5 in a window or a host, and step 6 when `withMainMenu` (not inside a responder chain that
// goes on past the host). A key with Command takes 5 and 6 before 3. An alert in front is modal: it
// answers Return and Escape, lets a Command key reach the main menu only, and holds every other key.
bool keyInScope(Window* w, ViewHost* host, const KeyEvent& e, bool withMainMenu) {
  KeyScope s = scopeOf(w, host);
  if (e.isDown && isCommand(e)) {
    if (!s.alert) {
      if (s.front && keyToKeyEquivalents(*s.front, e)) return true;
      if (w && w->performKeyEquivalent(e)) return true;
    }
    if (withMainMenu && keyToMainMenu(e)) return true;
    if (s.alert) return true;
  }
  // 3. The focused view (a window's keyDown may be its own).
  if (w ? (e.isDown ? w->keyDown(e) : keyToResponderChain(*w, e)) : !s.alert && keyToFocus(*s.front, e)) return true;
  if (!e.isDown || isCommand(e)) return false;
  // 4. The front sheet's or alert's default and cancel buttons, as they are after step 3; then the
  // window's own Escape.
  s = scopeOf(w, host);
  if (s.alert) {
    answerAlert(*s.alert, e);
    return true;
  }
  if (!w) return keyToDefaultButtons(*s.front, e);
  return w->performDefaultOrCancel(e) || (e.keyCode == KeyCode::escape && w->cancelOperation());
}

}  // namespace

bool deliverKeyInHost(ViewHost& host, const KeyEvent& e) { return keyInScope(nullptr, &host, e, false); }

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
  if (keyWindow || bareHost) return keyInScope(keyWindow, bareHost, *e, true);
  return keyToMainMenu(*e);
}

}  // namespace quillmere::platform::ui
