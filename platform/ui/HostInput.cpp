// A ViewHost's input. The mouse: a presentation without a window of its own is modal; each press is hit
// tested once, and the represented view, context menu or gestures along its chain (their arbitration is
// Gestures.cpp's) take the sequence; hover, the cursor and tooltips follow the pointer. The wheel. The
// focus and its Tab order; keys go on to the key order (KeyPath.cpp). And the collection of preferences.
#include <algorithm>
#include <optional>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/KeyPath.h"
#include "platform/ui/Menu.h"
#include "platform/ui/PlatformView.h"
#include "platform/ui/PresentationFrame.h"
#include "platform/ui/PresentationWindow.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/internal/Gestures.h"
#include "platform/ui/internal/Handlers.h"
#include "platform/ui/internal/Nodes.h"
#include "platform/ui/internal/Pointer.h"
#include "platform/ui/internal/Targets.h"

namespace quillmere::platform::ui {

using namespace internal;

namespace {

template <class T>
T* nearest(const std::vector<Node*>& chain) {
  for (Node* n : chain)
    if (auto* t = dynamic_cast<T*>(n)) return t;
  return nullptr;
}

}  // namespace

Rect presentationFrame(ViewHost&, const Presentation& p) {
  if (auto* w = dynamic_cast<PresentationWindow*>(p.window())) return w->contentFrameInOwner();
  return {};
}

// ---- Mouse -------------------------------------------------------------------------------------------

bool ViewHost::sendMouse(const MouseEvent& event) {
  // A click may close what this host shows (a row that closes its popover, a sheet's button): once the
  // host is gone, nothing more of the event touches it.
  const std::weak_ptr<bool> alive = aliveToken();
  updateIfNeeded();
  auto finish = [&](bool taken) {
    if (!alive.expired()) updateIfNeeded();
    return taken;
  };
  // One hit test per press: what took the button's going down takes every drag and the release,
  // wherever the pointer goes.
  if ((event.type == MouseEvent::Type::dragged || event.type == MouseEvent::Type::up) && press_->down)
    return finish(routeMouse(event));
  // Sheets and popovers take the pointer in windows of their own. An alert or a menu without one (the
  // host is in no window) is still modal: a press dismisses a menu and does nothing else. A copy: a
  // dismissal on the way removes presentations.
  const auto presented = presentations_;
  for (auto it = presented.rbegin(); it != presented.rend(); ++it) {
    Presentation& p = **it;
    if (p.window() || p.contentHost()) continue;
    // A menu in a window of its own tracks the mouse there; one that has closed waits for its removal.
    if (p.kind() == Presentation::Kind::menu && (!p.isPresented() || static_cast<MenuPresentation&>(p).window())) continue;
    if (event.type == MouseEvent::Type::down) {
      if (p.kind() == Presentation::Kind::menu) p.dismiss();
      return true;
    }
  }
  return finish(routeMouse(event));
}

bool ViewHost::routeMouse(const MouseEvent& event) {
  Press& pr = *press_;
  const Point at = event.location;
  // The represented view that took the press takes the whole sequence, as a platform view does in its
  // window: whether it used the event, or none when no such view holds the press.
  auto toCapturedView = [&](const Press& p) -> std::optional<bool> {
    Node* n = nodeWithSerial(p.platformView);
    if (!n) return std::nullopt;
    auto* represented = dynamic_cast<RepresentedViewTarget*>(n);
    return represented && represented->mouseEvent(event, n->convertFromHost(at));
  };
  auto sampleOf = [&](const Press& p) { return PointerSample{*this, p.start, at, now() - p.startTime, p.clickCount}; };
  switch (event.type) {
    case MouseEvent::Type::moved:
    case MouseEvent::Type::entered:
      lastPointer_ = at;
      updateHover(at);
      toCapturedView(pr);
      return true;
    case MouseEvent::Type::exited: pointerExited(); return true;

    case MouseEvent::Type::down: {
      if (!lastPointer_ || !(*lastPointer_ == at)) {
        // The pointer reached the press without a move: its hover comes first, so that what the hover
        // changes (a chip highlighted under the pointer, built anew) is what the press lands on.
        const std::weak_ptr<bool> alive = alive_;
        lastPointer_ = at;
        updateHover(at);
        updateIfNeeded();
        if (alive.expired()) return true;
      }
      lastPointer_ = at;
      pr.reset();
      pr.down = true;
      pr.start = at;
      pr.startTime = now();
      pr.clickCount = event.clickCount;
      // One hit test for the whole sequence.
      Node* hit = root_ ? root_->hitTest(at) : nullptr;
      const auto chain = chainFrom(hit);
      pr.hit = hit != nullptr;
      if (!hit) return false;

      focusForClick(chain, at);
      // The nearest represented view is offered the press before any gesture.
      if (auto* represented = nearest<RepresentedViewTarget>(chain)) {
        Node* n = dynamic_cast<Node*>(represented);
        if (represented->mouseEvent(event, n->convertFromHost(at))) {
          pr.platformView = n->serial();
          return true;
        }
      }
      // The right button opens the nearest context menu, and nothing else.
      if (event.button == MouseButton::right) {
        if (auto* cm = nearest<ContextMenuNode>(chain)) {
          openMenu(*this, *cm, cm->params().items, MenuAnchor{Rect{at.x, at.y, 0, 0}, MenuPlacement::context});
          pr.reset();
          return true;
        }
        return false;
      }
      // The gestures along the chain arbitrate (internal/Gestures.h).
      pr.gestures = GestureArena(chain);
      if (!pr.gestures.down(PointerSample{*this, at, at, Duration{0}, pr.clickCount})) pr.reset();
      return true;
    }

    case MouseEvent::Type::dragged: {
      if (!pr.down) return false;
      lastPointer_ = at;
      if (const auto taken = toCapturedView(pr)) return *taken;
      pr.gestures.dragged(sampleOf(pr));
      return true;
    }

    case MouseEvent::Type::up: {
      if (!pr.down) return false;
      lastPointer_ = at;
      Press done = std::move(pr);
      pr.reset();
      if (const auto taken = toCapturedView(done)) return *taken;
      return done.gestures.up(sampleOf(done)) || done.hit;
    }
  }
  return false;
}

void ViewHost::updateHover(Point location) {
  Node* hit = root_ ? root_->hitTest(location) : nullptr;
  const auto chain = chainFrom(hit);
  std::vector<uint64_t> now;
  for (Node* n : chain)
    if (dynamic_cast<HoverRecogniser*>(n)) now.push_back(n->serial());
  // Every hover gesture takes part: those left first (innermost first), then those the pointer is in
  // (outermost first).
  for (uint64_t serial : hovered_)
    if (std::find(now.begin(), now.end(), serial) == now.end())
      if (auto* h = dynamic_cast<HoverRecogniser*>(nodeWithSerial(serial))) h->pointerLeft();
  for (auto it = now.rbegin(); it != now.rend(); ++it) {
    const bool entered = std::find(hovered_.begin(), hovered_.end(), *it) == hovered_.end();
    if (auto* h = dynamic_cast<HoverRecogniser*>(nodeWithSerial(*it))) h->pointerInside(entered, location);
  }
  hovered_ = std::move(now);

  // A represented view under the pointer sees moves (its tracking areas), and an exit when left.
  RepresentedViewTarget* represented = nearest<RepresentedViewTarget>(chain);
  Node* representedNode = represented ? dynamic_cast<Node*>(represented) : nullptr;
  const uint64_t representedSerial = representedNode ? representedNode->serial() : 0;
  if (representedSerial != representedHover_) {
    if (auto* old = dynamic_cast<RepresentedViewTarget*>(nodeWithSerial(representedHover_))) {
      Node* on = dynamic_cast<Node*>(old);
      old->mouseEvent({MouseEvent::Type::exited, MouseButton::left, location, 0, 0}, on->convertFromHost(location));
    }
    representedHover_ = representedSerial;
  }
  if (represented) represented->mouseEvent({MouseEvent::Type::moved, MouseButton::left, location, 0, 0}, representedNode->convertFromHost(location));

  // The cursor: a represented view's cursor rectangles, else the innermost cursor modifier.
  std::optional<Cursor> c;
  for (Node* n : chain) {
    if (auto* represented = dynamic_cast<RepresentedViewTarget*>(n)) {
      if (auto rc = represented->cursorAt(n->convertFromHost(location))) {
        c = rc;
        break;
      }
    }
    if (auto* cn = dynamic_cast<CursorNode*>(n)) {
      c = cn->params().cursor;
      break;
    }
  }
  cursor_ = c;

  // The tooltip shows after the pointer rests on a view with help for a second.
  HelpNode* help = nearest<HelpNode>(chain);
  // An empty help text shows no tooltip.
  std::optional<std::string> text;
  if (help)
    if (std::string read = help->params().read(); !read.empty()) text = std::move(read);
  if (text != tooltip_) {
    tooltip_.reset();
    tooltipTimer_.cancel();
    if (text && loop_) {
      std::weak_ptr<bool> alive = alive_;
      tooltipTimer_ = loop_->after(seconds(1.0), [this, alive, text] {
        if (!alive.expired()) tooltip_ = text;
      });
    }
  }
  if (!text) {
    tooltipTimer_.cancel();
    tooltip_.reset();
  }
}

void ViewHost::pointerExited() {
  if (auto* old = dynamic_cast<RepresentedViewTarget*>(nodeWithSerial(representedHover_))) {
    Node* on = dynamic_cast<Node*>(old);
    old->mouseEvent({MouseEvent::Type::exited, MouseButton::left, {}, 0, 0}, on->convertFromHost({-1e9, -1e9}));
  }
  representedHover_ = 0;
  lastPointer_.reset();
  for (uint64_t serial : hovered_)
    if (auto* h = dynamic_cast<HoverRecogniser*>(nodeWithSerial(serial))) h->pointerLeft();
  hovered_.clear();
  cursor_.reset();
  tooltip_.reset();
  tooltipTimer_.cancel();
  updateIfNeeded();
}

// ---- Scroll ------------------------------------------------------------------------------------------

bool ViewHost::sendScroll(const ScrollEvent& event) {
  updateIfNeeded();
  // An alert or menu without a window of its own (the host is in no window) is modal.
  for (const auto& p : presentations_)
    if (!p->window() && !p->contentHost()) return true;
  Node* hit = root_ ? root_->hitTest(event.location) : nullptr;
  for (Node* n : chainFrom(hit)) {
    // A represented platform view under the pointer takes the wheel first; what it lets go of scrolls
    // the declarative views around it.
    if (auto* represented = dynamic_cast<RepresentedViewTarget*>(n)) {
      const std::weak_ptr<bool> alive = aliveToken();
      if (represented->scrollEvent(event, n->convertFromHost(event.location))) {
        if (!alive.expired()) updateIfNeeded();
        return true;
      }
      if (alive.expired()) return true;
    }
    if (auto* st = dynamic_cast<ScrollTarget*>(n)) {
      if (st->scrollBy(event.deltaX, event.deltaY)) {
        updateIfNeeded();
        if (lastPointer_) updateHover(*lastPointer_);
        return true;
      }
    }
  }
  return false;
}

// ---- Focus -------------------------------------------------------------------------------------------

Window* ViewHost::focusWindow() const { return hostingView_ ? hostingView_->window() : nullptr; }

Node* ViewHost::focusedNode() const {
  if (const Window* w = focusWindow()) return w->focusedNode(*this);
  return nodeWithSerial(focused_);
}

void ViewHost::hostingViewDidMoveToWindow() {
  Window* w = focusWindow();
  if (!w || !focused_) return;
  w->adoptFocus(*this, nodeWithSerial(std::exchange(focused_, 0)));
}

namespace {
// A view on its way out (inside a subtree whose removal transition runs) never takes the focus: the
// view that replaces it may want the same focus state, and the two would take it from each other on
// every pass.
bool isLeaving(const Node* n) {
  for (; n; n = n->parent())
    if (n->isRemoving()) return true;
  return false;
}
bool takesFocus(Node* n) {
  if (!n || n->isHidden() || !n->isEnabled() || isLeaving(n)) return false;
  if (auto* kt = dynamic_cast<KeyTarget*>(n)) return kt->acceptsFocus();
  if (auto* fn = dynamic_cast<FocusNode*>(n)) return fn->takesFocus();
  return false;
}
// Focusable and reached by Tab: a target that takes the focus only when clicked is not.
bool takesTabFocus(Node* n) {
  if (!takesFocus(n)) return false;
  auto* kt = dynamic_cast<KeyTarget*>(n);
  return !kt || kt->inTabOrder();
}
// The node itself when it takes the focus (however it does), else the first of its subtree in the Tab order.
Node* firstFocusable(Node* n, bool self = true) {
  if (!n || n->isRemoving()) return nullptr;
  if (self ? takesFocus(n) : takesTabFocus(n)) return n;
  for (const auto& c : n->children())
    if (Node* f = firstFocusable(c.get(), false)) return f;
  return nullptr;
}
// The Tab order in tree order, with the focused view where it lies even when Tab would not reach it, so
// that Tab goes on from a clicked slider to the view after it.
void collectFocusable(Node* n, const Node* focused, std::vector<Node*>& out) {
  if (!n || n->isHidden() || n->isRemoving()) return;
  if (takesTabFocus(n) || (n == focused && takesFocus(n))) out.push_back(n);
  for (const auto& c : n->children()) collectFocusable(c.get(), focused, out);
}
// Tells every .focused binding along the chains of the old and new focus.
void notifyFocusBindings(Node* oldFocus, Node* newFocus) {
  std::vector<Node*> oldChain = chainFrom(oldFocus), newChain = chainFrom(newFocus);
  for (Node* n : oldChain) {
    auto* f = dynamic_cast<FocusNode*>(n);
    if (!f || !f->params().setFocused) continue;
    if (std::find(newChain.begin(), newChain.end(), n) == newChain.end()) f->params().setFocused(false);
  }
  for (Node* n : newChain) {
    auto* f = dynamic_cast<FocusNode*>(n);
    if (!f || !f->params().setFocused) continue;
    if (std::find(oldChain.begin(), oldChain.end(), n) == oldChain.end()) f->params().setFocused(true);
  }
}
}  // namespace

bool ViewHost::focus(Node* node) {
  Node* target = node ? firstFocusable(node) : nullptr;
  if (node && !target) return false;
  if (Window* w = focusWindow()) return w->focusNode(*this, target);
  Node* old = focusedNode();
  if (old == target) return true;
  focused_ = target ? target->serial() : 0;
  focusDidChange(old, target);
  return true;
}

void ViewHost::focusForClick(const std::vector<Node*>& chain, Point at) {
  for (Node* n : chain) {
    auto* kt = dynamic_cast<KeyTarget*>(n);
    auto* fn = dynamic_cast<FocusNode*>(n);
    if (!(kt && kt->acceptsFocus()) && !(fn && fn->takesFocus())) continue;
    const Point local = n->convertFromHost(at);
    // A represented view gives the keys to the view in it that was clicked, wherever they are now.
    Window* w = focusWindow();
    if (w && dynamic_cast<RepresentedViewTarget*>(n)) w->focusNode(*this, n, local);
    else if (focusedNode() != n) focus(n);
    if (kt && focusedNode() == n) kt->clicked(local);
    return;
  }
}

void ViewHost::focusDidChange(Node* old, Node* target) {
  if (auto* kt = dynamic_cast<KeyTarget*>(old)) kt->focusChanged(false);
  if (auto* kt = dynamic_cast<KeyTarget*>(target)) kt->focusChanged(true);
  notifyFocusBindings(old, target);
  // Views that read isFocused see the change.
  for (Node* n : chainFrom(old))
    if (dynamic_cast<FocusNode*>(n)) n->markDirty();
  for (Node* n : chainFrom(target))
    if (dynamic_cast<FocusNode*>(n)) n->markDirty();
  requestDisplay();
}

bool ViewHost::moveFocus(bool backwards) {
  Node* current = focusedNode();
  std::vector<Node*> all;
  collectFocusable(root_.get(), current, all);
  if (all.empty()) return false;
  auto it = std::find(all.begin(), all.end(), current);
  std::size_t index;
  if (it == all.end()) index = backwards ? all.size() - 1 : 0;
  else {
    const std::size_t i = static_cast<std::size_t>(it - all.begin());
    index = backwards ? (i + all.size() - 1) % all.size() : (i + 1) % all.size();
  }
  return focus(all[index]);
}

// ---- Keys --------------------------------------------------------------------------------------------

bool ViewHost::sendKey(const KeyEvent& event) { return deliverKeyInHost(*this, event); }

// ---- Preferences -------------------------------------------------------------------------------------

void ViewHost::collectPreferences() {
  if (!root_) return;
  std::vector<std::function<void()>> calls;
  // The key objects by id, learnt from the preference nodes met (children are visited first).
  std::map<uint32_t, const PreferenceKeyBase*> keys;
  std::function<std::map<uint32_t, std::any>(Node*)> visit = [&](Node* n) {
    std::map<uint32_t, std::any> acc;
    for (const auto& c : n->children()) {
      if (c->isRemoving() || !c->subtreeHas(Node::kPreference)) continue;
      auto sub = visit(c.get());
      for (auto& entry : sub) {
        // Values of later views fold into earlier ones (tree order).
        auto it = acc.find(entry.first);
        if (it == acc.end()) {
          acc.emplace(entry.first, std::move(entry.second));
        } else if (auto k = keys.find(entry.first); k != keys.end()) {
          k->second->reduceAny(it->second, entry.second);
        } else {
          it->second = std::move(entry.second);
        }
      }
    }
    if (!(n->traits() & Node::kPreference)) return acc;
    if (auto* p = dynamic_cast<PreferenceNode*>(n)) {
      // A preference set here replaces what its content set for the same key.
      keys[p->params().key->id()] = p->params().key;
      acc[p->params().key->id()] = p->params().value;
    }
    if (auto* pc = dynamic_cast<PreferenceChangeNode*>(n)) {
      const PreferenceKeyBase* key = pc->params().key;
      auto it = acc.find(key->id());
      std::any value = it == acc.end() ? key->defaultAny() : it->second;
      if (!pc->last || !key->equalAny(*pc->last, value)) {
        pc->last = value;
        auto action = pc->params().action;
        if (action) calls.push_back([action, value] { action(value); });
      }
    }
    return acc;
  };
  if (root_->subtreeHas(Node::kPreference)) visit(root_.get());
  for (auto& fn : calls) fn();
}

}  // namespace quillmere::platform::ui
