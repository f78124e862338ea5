// Input routing of a ViewHost: hit testing topmost first, hover, presses, taps, drags, drag and drop,
// scrolling, keys with focus, shortcuts and move commands; and the collection of preferences.
#include <algorithm>
#include <cmath>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/KeyPath.h"
#include "platform/ui/Menu.h"
#include "platform/ui/PlatformView.h"
#include "platform/ui/PresentationFrame.h"
#include "platform/ui/PresentationWindow.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/internal/Handlers.h"
#include "platform/ui/internal/Nodes.h"
#include "platform/ui/internal/Pointer.h"
#include "platform/ui/internal/Targets.h"

namespace quillmere::platform::ui {

using namespace internal;

namespace {

Point locationIn(Node* n, const CoordinateSpace& space, Point hostPoint) {
  const Point local = n->convertFromHost(hostPoint);
  if (space.kind == CoordinateSpace::Kind::local) return local;
  const Rect f = n->frameIn(space);
  const Rect l{0, 0, n->frame().width(), n->frame().height()};
  // Local to the named space: the same translation as the frame's (transforms are rare here).
  return {local.x + f.minX() - l.minX(), local.y + f.minY() - l.minY()};
}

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
  switch (event.type) {
    case MouseEvent::Type::moved:
    case MouseEvent::Type::entered:
      lastPointer_ = at;
      updateHover(at);
      if (Node* n = nodeWithSerial(pr.platformView)) {
        if (auto* represented = dynamic_cast<RepresentedViewTarget*>(n)) represented->mouseEvent(event, n->convertFromHost(at));
      }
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
      pr.button = event.button;
      pr.start = pr.last = at;
      pr.startTime = now();
      pr.clickCount = event.clickCount;
      Node* hit = root_ ? root_->hitTest(at) : nullptr;
      const auto chain = chainFrom(hit);
      for (Node* n : chain) pr.chain.push_back(n->serial());
      if (!hit) return false;

      focusForClick(chain, at);
      if (auto* represented = nearest<RepresentedViewTarget>(chain)) {
        Node* n = dynamic_cast<Node*>(represented);
        if (represented->mouseEvent(event, n->convertFromHost(at))) {
          pr.platformView = n->serial();
          return true;
        }
      }
      if (event.button == MouseButton::right) {
        if (auto* cm = nearest<ContextMenuNode>(chain)) {
          openMenu(*this, *cm, cm->params().items, MenuAnchor{Rect{at.x, at.y, 0, 0}, MenuPlacement::context});
          pr.reset();
          return true;
        }
        return false;
      }
      for (Node* n : chain) {
        if (!n->isEnabled()) continue;
        if (auto* dt = dynamic_cast<DragTarget*>(n); dt && dt->acceptsDrag()) {
          dt->dragBegan(n->convertFromHost(at));
          pr.drag = n->serial();
          return true;
        }
        // A drag gesture that needs no distance owns the press from the button's going down: its first
        // change comes now, before any movement, and a release without movement ends it.
        if (auto* dn = dynamic_cast<DragNode*>(n); dn && dn->params().gesture.minimumDistance() <= 0) {
          pr.drag = n->serial();
          const auto& g = dn->params().gesture;
          const Point s = locationIn(dn, g.coordinateSpace(), at);
          g.changed({s, s, {0, 0}, s, Duration{0}});
          return true;
        }
        if (dynamic_cast<DragNode*>(n) || dynamic_cast<TapNode*>(n) || dynamic_cast<DraggableNode*>(n)) break;
        if (auto* pt = dynamic_cast<PressTarget*>(n)) {
          // A pop-up or pull-down opens its menu as the button goes down; the menu takes the rest of the press.
          if (pt->acceptsPress() && pt->pressesOnMouseDown()) {
            pt->performPress(n->convertFromHost(at));
            pr.reset();
            return true;
          }
          if (pt->acceptsPress()) {
            pt->setPressed(true);
            pr.pressedControl = n->serial();
            pr.buttonInside = true;
          }
          break;
        }
      }
      return true;
    }

    case MouseEvent::Type::dragged: {
      if (!pr.down) return false;
      lastPointer_ = at;
      pr.last = at;
      if (Node* n = nodeWithSerial(pr.platformView)) {
        if (auto* represented = dynamic_cast<RepresentedViewTarget*>(n)) return represented->mouseEvent(event, n->convertFromHost(at));
        return false;
      }
      if (Node* n = nodeWithSerial(pr.drag)) {
        if (auto* dt = dynamic_cast<DragTarget*>(n)) {
          dt->dragChanged(n->convertFromHost(at));
          return true;
        }
        if (auto* dn = dynamic_cast<DragNode*>(n)) {
          const auto& g = dn->params().gesture;
          const Point s = locationIn(dn, g.coordinateSpace(), pr.start), l = locationIn(dn, g.coordinateSpace(), at);
          g.changed({s, l, {l.x - s.x, l.y - s.y}, l, now() - pr.startTime});
          return true;
        }
      }
      if (pr.dragSource) {
        Node* hit = root_ ? root_->hitTest(at) : nullptr;
        DropNode* target = nullptr;
        for (Node* n : chainFrom(hit))
          if (auto* d = dynamic_cast<DropNode*>(n); d && d->params().type == pr.payloadType) {
            target = d;
            break;
          }
        const uint64_t serial = target ? target->serial() : 0;
        if (serial != pr.dropTarget) {
          if (auto* old = dynamic_cast<DropNode*>(nodeWithSerial(pr.dropTarget)); old && old->params().isTargeted)
            old->params().isTargeted(false);
          pr.dropTarget = serial;
          if (target && target->params().isTargeted) target->params().isTargeted(true);
        }
        return true;
      }
      const double dist = std::hypot(at.x - pr.start.x, at.y - pr.start.y);
      // The innermost drag gesture whose minimum distance is reached takes over the sequence.
      for (uint64_t serial : pr.chain) {
        Node* n = nodeWithSerial(serial);
        if (!n || !n->isEnabled()) continue;
        if (auto* dn = dynamic_cast<DragNode*>(n)) {
          if (dist < dn->params().gesture.minimumDistance()) continue;
          pr.drag = serial;
          if (auto* b = dynamic_cast<PressTarget*>(nodeWithSerial(pr.pressedControl))) b->setPressed(false);
          pr.pressedControl = 0;
          const auto& g = dn->params().gesture;
          const Point s = locationIn(dn, g.coordinateSpace(), pr.start), l = locationIn(dn, g.coordinateSpace(), at);
          g.changed({s, l, {l.x - s.x, l.y - s.y}, l, now() - pr.startTime});
          return true;
        }
        if (auto* src = dynamic_cast<DraggableNode*>(n); src && dist >= 3) {
          pr.dragSource = serial;
          pr.payloadType = src->params().type;
          pr.payload = src->params().payload ? src->params().payload() : std::any();
          if (auto* b = dynamic_cast<PressTarget*>(nodeWithSerial(pr.pressedControl))) b->setPressed(false);
          pr.pressedControl = 0;
          return true;
        }
      }
      if (Node* b = nodeWithSerial(pr.pressedControl)) {
        const bool inside = b->frameInHost().contains(at);
        if (inside != pr.buttonInside) {
          pr.buttonInside = inside;
          if (auto* pt = dynamic_cast<PressTarget*>(b)) pt->setPressed(inside);
        }
      }
      return true;
    }

    case MouseEvent::Type::up: {
      if (!pr.down) return false;
      lastPointer_ = at;
      Press done = pr;
      pr.reset();
      if (Node* n = nodeWithSerial(done.platformView)) {
        if (auto* represented = dynamic_cast<RepresentedViewTarget*>(n)) return represented->mouseEvent(event, n->convertFromHost(at));
        return false;
      }
      if (Node* n = nodeWithSerial(done.drag)) {
        if (auto* dt = dynamic_cast<DragTarget*>(n)) {
          dt->dragEnded(n->convertFromHost(at));
          return true;
        }
        if (auto* dn = dynamic_cast<DragNode*>(n)) {
          const auto& g = dn->params().gesture;
          const Point s = locationIn(dn, g.coordinateSpace(), done.start), l = locationIn(dn, g.coordinateSpace(), at);
          g.ended({s, l, {l.x - s.x, l.y - s.y}, l, now() - done.startTime});
          return true;
        }
      }
      if (done.dragSource) {
        if (auto* target = dynamic_cast<DropNode*>(nodeWithSerial(done.dropTarget))) {
          if (target->params().isTargeted) target->params().isTargeted(false);
          if (target->params().action) target->params().action(done.payload, target->convertFromHost(at));
        }
        return true;
      }
      if (Node* b = nodeWithSerial(done.pressedControl)) {
        auto* pt = dynamic_cast<PressTarget*>(b);
        pt->setPressed(false);
        if (b->frameInHost().contains(at) && pt->acceptsPress()) pt->performPress(b->convertFromHost(at));
        return true;
      }
      // Taps: the innermost tap gesture for this click count.
      for (uint64_t serial : done.chain) {
        auto* tn = dynamic_cast<TapNode*>(nodeWithSerial(serial));
        if (!tn || !tn->isEnabled()) continue;
        if (tn->params().count != done.clickCount) continue;
        if (!tn->frameInHost().contains(at)) continue;
        tn->params().action(locationIn(tn, tn->params().space, at));
        return true;
      }
      return !done.chain.empty();
    }
  }
  return false;
}

void ViewHost::updateHover(Point location) {
  Node* hit = root_ ? root_->hitTest(location) : nullptr;
  const auto chain = chainFrom(hit);
  std::vector<uint64_t> now;
  for (Node* n : chain)
    if (dynamic_cast<HoverNode*>(n) || dynamic_cast<ContinuousHoverNode*>(n)) now.push_back(n->serial());
  // Leaves first (innermost first), then enters (outermost first).
  for (uint64_t serial : hovered_) {
    if (std::find(now.begin(), now.end(), serial) != now.end()) continue;
    Node* n = nodeWithSerial(serial);
    if (auto* h = dynamic_cast<HoverNode*>(n)) {
      h->inside = false;
      if (h->params().action) h->params().action(false);
    }
    if (auto* ch = dynamic_cast<ContinuousHoverNode*>(n); ch && ch->params().action) ch->params().action({false, {}});
  }
  for (auto it = now.rbegin(); it != now.rend(); ++it) {
    Node* n = nodeWithSerial(*it);
    const bool was = std::find(hovered_.begin(), hovered_.end(), *it) != hovered_.end();
    if (auto* h = dynamic_cast<HoverNode*>(n); h && !was) {
      h->inside = true;
      if (h->params().action) h->params().action(true);
    }
    if (auto* ch = dynamic_cast<ContinuousHoverNode*>(n); ch && ch->params().action)
      ch->params().action({true, locationIn(ch, ch->params().space, location)});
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
  for (uint64_t serial : hovered_) {
    Node* n = nodeWithSerial(serial);
    if (auto* h = dynamic_cast<HoverNode*>(n); h && h->params().action) {
      h->inside = false;
      h->params().action(false);
    }
    if (auto* ch = dynamic_cast<ContinuousHoverNode*>(n); ch && ch->params().action) ch->params().action({false, {}});
  }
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
