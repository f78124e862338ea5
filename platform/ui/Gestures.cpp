// The recognisers of taps, drags, draggables, sliders and buttons, and the arbitration between those
// along a press's hit chain; the hover gestures (internal/Gestures.h).
#include "platform/ui/internal/Gestures.h"

#include <any>
#include <cmath>
#include <string>
#include <utility>

#include "platform/ui/Node.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/internal/Handlers.h"
#include "platform/ui/internal/Nodes.h"
#include "platform/ui/internal/Targets.h"

namespace quillmere::platform::ui::internal {

Point locationIn(Node* n, const CoordinateSpace& space, Point hostPoint) {
  const Point local = n->convertFromHost(hostPoint);
  if (space.kind == CoordinateSpace::Kind::local) return local;
  const Rect f = n->frameIn(space);
  const Rect l{0, 0, n->frame().width(), n->frame().height()};
  // Local to the named space: the same translation as the frame's (transforms are rare here).
  return {local.x + f.minX() - l.minX(), local.y + f.minY() - l.minY()};
}

namespace {

// How far the pointer goes before a draggable's content leaves with it.
constexpr double kDragAndDropDistance = 3;

// A slider (or any drag target): owns the press it accepts and follows the pointer to the release.
class SliderRecogniser final : public Recogniser {
 public:
  using Recogniser::Recogniser;
  Claim claim(Node& n) const override { return target(n).acceptsDrag() ? Claim::owns : Claim::passes; }
  void began(Node& n, const PointerSample& s) override { target(n).dragBegan(n.convertFromHost(s.at)); }
  void changed(Node& n, const PointerSample& s) override { target(n).dragChanged(n.convertFromHost(s.at)); }
  void ended(Node& n, const PointerSample& s) override { target(n).dragEnded(n.convertFromHost(s.at)); }

 private:
  static DragTarget& target(Node& n) { return dynamic_cast<DragTarget&>(n); }
};

// A drag gesture: takes the sequence over once the pointer is its minimum distance from the press; one
// that needs no distance owns the press from the button's going down, its first change coming then,
// before any movement, and a release without movement ending it.
class DragRecogniser final : public Recogniser {
 public:
  using Recogniser::Recogniser;
  Claim claim(Node& n) const override { return gesture(n).minimumDistance() <= 0 ? Claim::owns : Claim::stops; }
  bool takesOverAt(Node& n, double distance) const override { return distance >= gesture(n).minimumDistance(); }
  void began(Node& n, const PointerSample& s) override { gesture(n).changed(value(n, s)); }
  void changed(Node& n, const PointerSample& s) override { gesture(n).changed(value(n, s)); }
  void ended(Node& n, const PointerSample& s) override { gesture(n).ended(value(n, s)); }

 private:
  static const DragGesture& gesture(Node& n) { return static_cast<DragNode&>(n).params().gesture; }
  static DragValue value(Node& n, const PointerSample& s) {
    const CoordinateSpace& space = gesture(n).coordinateSpace();
    const Point start = locationIn(&n, space, s.start), at = locationIn(&n, space, s.at);
    return {start, at, {at.x - start.x, at.y - start.y}, at, s.elapsed};
  }
};

// A tap gesture: acts on a release of its click count on its view.
class TapRecogniser final : public Recogniser {
 public:
  using Recogniser::Recogniser;
  Claim claim(Node&) const override { return Claim::stops; }
  bool tapped(Node& n, const PointerSample& s) override {
    const TapParams& p = static_cast<TapNode&>(n).params();
    if (p.count != s.clickCount || !n.frameInHost().contains(s.at)) return false;
    p.action(locationIn(&n, p.space, s.at));
    return true;
  }
};

// A draggable view: a few points from the press its content goes with the pointer, the drop destination
// for its type under the pointer is told it is targeted, and the release drops the content there.
class DraggableRecogniser final : public Recogniser {
 public:
  using Recogniser::Recogniser;
  Claim claim(Node&) const override { return Claim::stops; }
  bool takesOverAt(Node&, double distance) const override { return distance >= kDragAndDropDistance; }
  void began(Node& n, const PointerSample&) override {
    const DraggableParams& p = static_cast<DraggableNode&>(n).params();
    type_ = p.type;
    payload_ = p.payload ? p.payload() : std::any();
  }
  void changed(Node&, const PointerSample& s) override {
    Node* hit = s.host.root() ? s.host.root()->hitTest(s.at) : nullptr;
    DropNode* target = nullptr;
    for (Node* n : chainFrom(hit))
      if (auto* d = dynamic_cast<DropNode*>(n); d && d->params().type == type_) {
        target = d;
        break;
      }
    const uint64_t serial = target ? target->serial() : 0;
    if (serial == dropTarget_) return;
    if (DropNode* old = dropNode(s.host); old && old->params().isTargeted) old->params().isTargeted(false);
    dropTarget_ = serial;
    if (target && target->params().isTargeted) target->params().isTargeted(true);
  }
  void ended(Node&, const PointerSample& s) override {
    DropNode* target = dropNode(s.host);
    if (!target) return;
    if (target->params().isTargeted) target->params().isTargeted(false);
    if (target->params().action) target->params().action(payload_, target->convertFromHost(s.at));
  }

 private:
  DropNode* dropNode(const ViewHost& host) const { return dynamic_cast<DropNode*>(host.nodeWithSerial(dropTarget_)); }
  std::string type_;
  std::any payload_;
  uint64_t dropTarget_{0};
};

// A button, toggle, link or picker: holds the press it accepts and acts on a release inside it; a
// pop-up or pull-down opens its menu as the button goes down, and the menu takes the rest of the press.
class ButtonRecogniser final : public Recogniser {
 public:
  using Recogniser::Recogniser;
  Claim claim(Node& n) const override {
    const PressTarget& t = target(n);
    if (!t.acceptsPress()) return Claim::stops;
    return t.pressesOnMouseDown() ? Claim::acts : Claim::holds;
  }
  void began(Node& n, const PointerSample& s) override { target(n).performPress(n.convertFromHost(s.at)); }
  void showPressed(Node& n, bool pressed) override { target(n).setPressed(pressed); }
  void released(Node& n, const PointerSample& s) override {
    PressTarget& t = target(n);
    t.setPressed(false);
    if (n.frameInHost().contains(s.at) && t.acceptsPress()) t.performPress(n.convertFromHost(s.at));
  }

 private:
  static PressTarget& target(Node& n) { return dynamic_cast<PressTarget&>(n); }
};

template <class R>
void add(std::vector<std::unique_ptr<Recogniser>>& out, const Node& n) {
  out.push_back(std::make_unique<R>(n.serial()));
}

}  // namespace

GestureArena::GestureArena(const std::vector<Node*>& chain) {
  for (Node* n : chain) {
    // A view of several kinds is asked in this order.
    if (dynamic_cast<DragTarget*>(n)) add<SliderRecogniser>(recognisers_, *n);
    if (dynamic_cast<DragNode*>(n)) add<DragRecogniser>(recognisers_, *n);
    if (dynamic_cast<TapNode*>(n)) add<TapRecogniser>(recognisers_, *n);
    if (dynamic_cast<DraggableNode*>(n)) add<DraggableRecogniser>(recognisers_, *n);
    if (dynamic_cast<PressTarget*>(n)) add<ButtonRecogniser>(recognisers_, *n);
  }
}

GestureArena::GestureArena(GestureArena&& other) noexcept
    : recognisers_(std::move(other.recognisers_)),
      owner_(std::exchange(other.owner_, nullptr)),
      held_(std::exchange(other.held_, nullptr)),
      heldInside_(other.heldInside_) {}

GestureArena& GestureArena::operator=(GestureArena&& other) noexcept {
  recognisers_ = std::move(other.recognisers_);
  owner_ = std::exchange(other.owner_, nullptr);
  held_ = std::exchange(other.held_, nullptr);
  heldInside_ = other.heldInside_;
  return *this;
}

namespace {
// The recogniser's view while it is in the host and enabled: one gone or disabled takes no part.
Node* liveNode(const ViewHost& host, const Recogniser& r) {
  Node* n = host.nodeWithSerial(r.serial());
  return n && n->isEnabled() ? n : nullptr;
}
}  // namespace

bool GestureArena::down(const PointerSample& s) {
  for (const auto& r : recognisers_) {
    Node* n = liveNode(s.host, *r);
    if (!n) continue;
    switch (r->claim(*n)) {
      case Recogniser::Claim::passes: continue;
      case Recogniser::Claim::stops: return true;
      case Recogniser::Claim::holds:
        held_ = r.get();
        heldInside_ = true;
        r->showPressed(*n, true);
        return true;
      case Recogniser::Claim::owns:
        owner_ = r.get();
        r->began(*n, s);
        return true;
      case Recogniser::Claim::acts: r->began(*n, s); return false;
    }
  }
  return true;
}

void GestureArena::dragged(const PointerSample& s) {
  if (Node* n = owner_ ? s.host.nodeWithSerial(owner_->serial()) : nullptr) {
    owner_->changed(*n, s);
    return;
  }
  const double distance = std::hypot(s.at.x - s.start.x, s.at.y - s.start.y);
  for (const auto& r : recognisers_) {
    Node* n = liveNode(s.host, *r);
    if (!n || !r->takesOverAt(*n, distance)) continue;
    owner_ = r.get();
    if (Node* b = held_ ? s.host.nodeWithSerial(held_->serial()) : nullptr) held_->showPressed(*b, false);
    held_ = nullptr;
    r->began(*n, s);
    return;
  }
  if (Node* b = held_ ? s.host.nodeWithSerial(held_->serial()) : nullptr) {
    const bool inside = b->frameInHost().contains(s.at);
    if (inside == heldInside_) return;
    heldInside_ = inside;
    held_->showPressed(*b, inside);
  }
}

bool GestureArena::up(const PointerSample& s) {
  if (Node* n = owner_ ? s.host.nodeWithSerial(owner_->serial()) : nullptr) {
    owner_->ended(*n, s);
    return true;
  }
  if (Node* b = held_ ? s.host.nodeWithSerial(held_->serial()) : nullptr) {
    held_->released(*b, s);
    return true;
  }
  for (const auto& r : recognisers_)
    if (Node* n = liveNode(s.host, *r); n && r->tapped(*n, s)) return true;
  return false;
}

void GestureArena::forget(uint64_t serial) {
  if (owner_ && owner_->serial() == serial) owner_ = nullptr;
  if (held_ && held_->serial() == serial) held_ = nullptr;
}

void HoverNode::pointerInside(bool entered, Point) {
  if (entered && params().action) params().action(true);
}

void HoverNode::pointerLeft() {
  if (params().action) params().action(false);
}

void ContinuousHoverNode::pointerInside(bool, Point hostPoint) {
  if (params().action) params().action({true, locationIn(this, params().space, hostPoint)});
}

void ContinuousHoverNode::pointerLeft() {
  if (params().action) params().action({false, {}});
}

}  // namespace quillmere::platform::ui::internal
