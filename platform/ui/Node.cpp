#include "platform/ui/Node.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <unordered_map>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/internal/Nodes.h"

namespace quillmere::platform::ui {

double lerpDouble(const double& a, const double& b, double t) { return a + (b - a) * t; }
Rect lerpRect(const Rect& a, const Rect& b, double t) {
  return {a.x() + (b.x() - a.x()) * t, a.y() + (b.y() - a.y()) * t, a.width() + (b.width() - a.width()) * t,
          a.height() + (b.height() - a.height()) * t};
}
RGBA lerpRGBA(const RGBA& a, const RGBA& b, double t) { return RGBA::mix(a, b, t); }

uint64_t Node::nextSerial() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1);
}

Node::Node() = default;

Node::~Node() {
  tracker_.cancel();
  children_.clear();
  if (host_) host_->unregisterNode(*this);
}

std::string Node::debugName() const { return view_.implPointer() ? view_.typeName() : "Node"; }

void Node::mount(ViewHost& host, Node* parent, const Element& element, const EnvironmentValues& env,
                 UpdatePass& pass) {
  host_ = &host;
  parent_ = parent;
  depth_ = parent ? parent->depth_ + 1 : 0;
  transactionOverrideAbove_ = parent && (parent->transactionOverrideAbove_ || parent->overridesEveryTransaction());
  key_ = element.key;
  view_ = element.view;
  kind_ = view_.impl().kind();
  if (const Identity* id = view_.impl().explicitIdentity()) explicitId_ = *id;
  env_ = env;
  // Most nodes share their parent's environment, and so its scale.
  scale_ = parent && parent->env_.identical(env) ? parent->scale_ : std::max(1.0, env_.get(env::displayScale));
  host.registerNode(*this);
  countTraits(1);
  const uint64_t marks = marks_;
  update(pass);
  settle(marks);
}

void Node::receive(const View& view, const EnvironmentValues& env, UpdatePass& pass) {
  if (view_.implPointer() == view.implPointer() && env_.identical(env) && !dirty_) return;
  view_ = view;
  if (!env_.identical(env)) {
    env_ = env;
    scale_ = parent_ && parent_->env_.identical(env) ? parent_->scale_ : std::max(1.0, env_.get(env::displayScale));
  }
  sizeCache_.clear();
  guideCache_.clear();
  const uint64_t marks = marks_;
  updating_ = true;
  update(pass);
  updating_ = false;
  if (dirty_) settle(marks);
  invalidateLayout();
}

void Node::markDirty() {
  if (!host_) return;
  dirty_ = true;
  ++marks_;
  for (Node* n = parent_; n; n = n->parent_) ++n->marksBelow_;
  host_->scheduleUpdate(*this);
}

void Node::refresh(UpdatePass& pass) {
  if (!dirty_) return;
  sizeCache_.clear();
  guideCache_.clear();
  const uint64_t marks = marks_;
  updating_ = true;
  update(pass);
  updating_ = false;
  settle(marks);
  invalidateLayout();
}

void Node::settle(uint64_t marksBefore) {
  // A mark raised while the update ran (a notification its children's update posted, a value it had
  // read and that changed under it) has disarmed the node's tracking: dropping it would leave the node
  // deaf to every later change.
  if (marks_ != marksBefore) return;
  // Only a node marked dirty is scheduled (a new node never was).
  if (!dirty_) return;
  dirty_ = false;
  if (host_) host_->unscheduleUpdate(*this);
}

bool Node::accepts(const View& view) const {
  if (view.impl().kind() != kind_) return false;
  const Identity* id = view.impl().explicitIdentity();
  return id ? *id == explicitId_ : explicitId_.isEmpty();
}

Duration Node::now() const { return host_ ? host_->now() : Duration{0}; }

void Node::noteAnimation(Duration until) {
  for (Node* n = this; n; n = n->parent_) n->subtreeAnimatingUntil_ = std::max(n->subtreeAnimatingUntil_, until);
  if (host_) host_->noteAnimation(until);
}

void Node::noteReadsPlace() {
  for (Node* n = this; n && !n->readsPlace_; n = n->parent_) n->readsPlace_ = true;
}

std::optional<Animation> Node::animationFor(const UpdatePass& pass) const {
  // Most nodes have no node above them that could override the pass's transaction.
  const bool mayOverride = pass.animationValueChanged || transactionOverrideAbove_ || overridesEveryTransaction();
  for (const Node* n = mayOverride ? this : nullptr; n; n = n->parent_) {
    std::optional<Animation> out;
    if (n->transactionOverride(pass, out)) return pass.transaction.disablesAnimations ? std::nullopt : out;
  }
  if (pass.transaction.animates()) return pass.transaction.animation;
  return std::nullopt;
}

// ---- Children ----------------------------------------------------------------------------------------

void Node::countTraits(int delta) {
  const unsigned t = traits();
  if (!t) return;
  for (Node* n = this; n; n = n->parent_) {
    for (std::size_t bit = 0; bit < n->traitCounts_.size(); ++bit) {
      if (t & (1u << bit)) n->traitCounts_[bit] += delta;
    }
  }
}

bool Node::subtreeHas(Trait trait) const {
  return traitCounts_[static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(trait)))] > 0;
}

void Node::reconcileSingle(const View& view, const EnvironmentValues& env, UpdatePass& pass) {
  // Most updates hand the one child its next description.
  if (children_.size() == 1) {
    Node* only = children_.front().get();
    if (!only->removing_ && only->key_ == 0 && only->accepts(view)) {
      only->receive(view, env, pass);
      return;
    }
  }
  const Element element{view, 0};
  reconcile(std::span<const Element>(&element, 1), env, pass);
}

std::unique_ptr<Node> Node::mountChild(const Element& e, const EnvironmentValues& env, UpdatePass& pass, bool animated) {
  std::unique_ptr<Node> n = e.view.impl().makeNode();
  n->mount(*host_, this, e, env, pass);
  if (animated) {
    const Transition* t = n->findTransition();
    Transition tr = t ? *t : Transition::opacity();
    std::optional<Animation> anim = tr.animationFor(true);
    if (!anim) anim = n->animationFor(pass);
    if (pass.transaction.disablesAnimations) anim.reset();
    if (anim && !tr.isIdentity(true)) n->beginInsertion(tr, *anim, pass.now);
  }
  return n;
}

void Node::disappearTree(UpdatePass& pass) {
  if (host_) countTraits(-1);
  willDisappear(pass);
  for (auto& c : children_) c->disappearTree(pass);
  // Out of the tree from now on: no more updates, focus or hit tests.
  tracker_.cancel();
  if (host_) host_->unregisterNode(*this);
  host_ = nullptr;
}

namespace {
// The usual update: the same elements in the same order, each taken by the child in its place. Each child
// then receives its element as matching by key would hand it over; with a key met twice, or any child
// leaving, coming or moving, the matching decides.
bool receiveInPlace(const internal::OwnedList<Node>& children, std::span<const Element> elements,
                    const EnvironmentValues& env, UpdatePass& pass) {
  constexpr std::size_t kMostChecked = 32;
  const std::size_t n = elements.size();
  if (n != children.size() || n > kMostChecked) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const Node& c = *children[i];
    if (c.isRemoving() || c.key() != elements[i].key || !c.accepts(elements[i].view)) return false;
    for (std::size_t j = 0; j < i; ++j)
      if (elements[j].key == elements[i].key) return false;
  }
  for (std::size_t i = 0; i < n; ++i) children[i]->receive(elements[i].view, env, pass);
  return true;
}
}  // namespace

void Node::reconcile(std::span<const Element> elements, const EnvironmentValues& env, UpdatePass& pass) {
  const bool animatedInserts = !pass.initialMount && placed_;
  if (children_.empty()) {
    // Nothing to match or remove: every element is new.
    internal::OwnedList<Node> fresh;
    fresh.reserve(elements.size());
    for (const Element& e : elements) fresh.push_back(mountChild(e, env, pass, animatedInserts));
    children_ = std::move(fresh);
    return;
  }
  if (receiveInPlace(children_, elements, env, pass)) return;
  // Index the live children by key; removing ones keep their place until their transition ends.
  std::unordered_multimap<uint64_t, std::size_t> byKey;
  byKey.reserve(children_.size());
  for (std::size_t i = 0; i < children_.size(); ++i)
    if (!children_[i]->removing_) byKey.emplace(children_[i]->key_, i);
  std::vector<bool> taken(children_.size(), false);
  internal::OwnedList<Node> next;
  if (elements.size() > 1) next.reserve(elements.size() + 2);
  std::vector<std::size_t> sourceIndex;  // where each of `next` came from (npos: new)
  constexpr std::size_t kNew = static_cast<std::size_t>(-1);

  for (const Element& e : elements) {
    std::size_t found = kNew;
    auto [b, en] = byKey.equal_range(e.key);
    for (auto it = b; it != en; ++it) {
      if (!taken[it->second] && children_[it->second]->accepts(e.view)) {
        found = it->second;
        break;
      }
    }
    if (found != kNew) {
      taken[found] = true;
      children_[found]->receive(e.view, env, pass);
      next.push_back(std::move(children_[found]));
      sourceIndex.push_back(found);
    } else {
      next.push_back(mountChild(e, env, pass, animatedInserts));
      sourceIndex.push_back(kNew);
    }
  }

  // Children that are gone: start their removal transition, or drop them now.
  for (std::size_t i = 0; i < children_.size(); ++i) {
    if (taken[i] || !children_[i]) continue;
    std::unique_ptr<Node> old = std::move(children_[i]);
    std::optional<double> keep;
    if (old->removing_) {
      keep = 0;  // already leaving
    } else if (!pass.initialMount) {
      const Transition* t = old->findTransition();
      Transition tr = t ? *t : Transition::opacity();
      std::optional<Animation> anim = tr.animationFor(false);
      if (!anim) anim = old->animationFor(pass);
      if (pass.transaction.disablesAnimations) anim.reset();
      if (anim && !tr.isIdentity(false)) keep = old->beginRemoval(tr, *anim, pass.now);
    }
    if (keep) {
      // Keep it drawn where it was in the order.
      std::size_t at = next.size();
      for (std::size_t j = 0; j < sourceIndex.size(); ++j)
        if (sourceIndex[j] != kNew && sourceIndex[j] > i) {
          at = j;
          break;
        }
      next.insert(next.begin() + static_cast<std::ptrdiff_t>(at), std::move(old));
      sourceIndex.insert(sourceIndex.begin() + static_cast<std::ptrdiff_t>(at), i);
    } else {
      old->countRemovalsAbove(-old->removalsBelow_);
      old->disappearTree(pass);
      // Destroyed after the pass, so that callbacks queued by it do not outlive their captures' owners.
      std::shared_ptr<Node> doomed(old.release());
      pass.after.push_back([doomed] {});
    }
  }
  children_ = std::move(next);
}

Node::NodeList Node::layoutChildren(bool includeRemoving) const {
  NodeList out;
  for (const auto& c : children_)
    if (includeRemoving || !c->removing_) out.push_back(c.get());
  return out;
}

void Node::countRemovalsAbove(int delta) {
  for (Node* n = parent_; n; n = n->parent_) n->removalsBelow_ += delta;
}

bool Node::sweepRemoved(Duration nowTime, UpdatePass& pass) {
  bool changed = false;
  for (std::size_t i = 0; i < children_.size();) {
    Node* c = children_[i].get();
    if (c->removing_ && c->removeAt_ && *c->removeAt_ <= nowTime) {
      c->countRemovalsAbove(-(1 + c->removalsBelow_));
      c->disappearTree(pass);
      std::shared_ptr<Node> doomed(children_[i].release());
      pass.after.push_back([doomed] {});
      children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(i));
      changed = true;
      continue;
    }
    if (c->removalsBelow_ > 0) changed = c->sweepRemoved(nowTime, pass) || changed;
    ++i;
  }
  if (changed) invalidateLayout();
  return changed;
}

void Node::detachFromHost() {
  for (auto& c : children_) c->detachFromHost();
  if (host_) host_->unregisterNode(*this);
  host_ = nullptr;
}

const Transition* Node::findTransition() const {
  for (const Node* n = this; n; n = n->children_.size() == 1 ? n->children_.front().get() : nullptr) {
    if (auto* t = dynamic_cast<const internal::TransitionNode*>(n)) return &t->transition();
  }
  return nullptr;
}

void Node::beginInsertion(const Transition& t, const Animation& a, Duration nowTime) {
  transition_ = std::make_unique<TransitionState>(TransitionState{t, a, nowTime, true});
  noteAnimation(nowTime + seconds(a.totalDuration()));
}

std::optional<double> Node::beginRemoval(const Transition& t, const Animation& a, Duration nowTime) {
  // A removal that interrupts an insertion starts from where the insertion got to.
  transition_ = std::make_unique<TransitionState>(TransitionState{t, a, nowTime, false});
  if (!removing_) countRemovalsAbove(1);
  removing_ = true;
  const double total = a.totalDuration();
  removeAt_ = nowTime + seconds(total);
  noteAnimation(*removeAt_);
  if (host_) host_->scheduleRemovalSweep(*removeAt_);
  return total;
}

bool Node::transitionActive(Duration nowTime) const {
  return transition_ && !transition_->animation.isComplete(toSeconds(nowTime - transition_->start));
}

// ---- Layout ------------------------------------------------------------------------------------------

Size Node::sizeThatFits(const ProposedSize& proposal) {
  if (sizeIsChilds_) {
    Node* n = this;
    while (n->sizeIsChilds_) {
      if (n->children_.empty()) return {};
      n = n->children_.front().get();
    }
    return n->sizeThatFits(proposal);
  }
  lastProposal_ = proposal;
  if (const Size* kept = sizeCache_.find(proposal)) return *kept;
  Size s = measure(proposal);
  if (!std::isfinite(s.width)) s.width = 0;
  if (!std::isfinite(s.height)) s.height = 0;
  s.width = std::max(0.0, s.width);
  s.height = std::max(0.0, s.height);
  sizeCache_.add(proposal, s);
  return s;
}

Size Node::measure(const ProposedSize& proposal) {
  // Several children stack on each other (the size of the largest); one passes through.
  Size out{};
  for (const auto& child : children_) {
    if (child->removing_) continue;
    const Size s = child->sizeThatFits(proposal);
    out.width = std::max(out.width, s.width);
    out.height = std::max(out.height, s.height);
  }
  return out;
}

void Node::layoutContents(Size size, UpdatePass* pass) {
  for (Node* c : layoutChildren(true)) {
    if (c->removing_) continue;
    const Size s = c->sizeThatFits(size);
    c->place(Rect{(size.width - s.width) / 2, (size.height - s.height) / 2, s.width, s.height}, pass);
  }
}

// std::round, half away from zero, worked out here: every placement snaps four edges, and the library
// call (the baseline target has no rounding instruction) cost more than the rest of a placement.
static double roundHalfAway(double x) {
  // From 2^52 on every double is whole (and not a number stays one).
  if (!(std::fabs(x) < 4503599627370496.0)) return x;
  double t = static_cast<double>(static_cast<int64_t>(x));  // toward zero
  const double rest = x - t;                                  // exact below 2^52
  if (rest >= 0.5) t += 1;
  else if (rest <= -0.5) t -= 1;
  return std::copysign(t, x);
}

static double snap(double v, double scale) { return roundHalfAway(v * scale) / scale; }

void Node::place(const Rect& frameIn, UpdatePass* pass) {
  const double scale = scale_;
  const double x0 = snap(frameIn.minX(), scale), y0 = snap(frameIn.minY(), scale);
  const double x1 = snap(frameIn.minX() + frameIn.width(), scale), y1 = snap(frameIn.minY() + frameIn.height(), scale);
  const Rect f{x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0)};
  // An unchanged subtree in an unchanged place needs no new layout.
  if (placed_ && layoutValid_ && f == frame_.target) return;
  if (!placed_ || !(f == frame_.target)) {
    std::optional<Animation> anim;
    if (placed_ && pass && !transition_) anim = animationFor(*pass);
    if (placed_ && pass && transition_ && !transition_->insertion) anim.reset();
    // The clock is read only for a move that animates (a jump does not use it).
    frame_.set(f, anim, anim ? now() : Duration{0}, lerpRect);
    if (anim) noteAnimation(now() + seconds(anim->totalDuration()));
    if (host_) host_->requestDisplay();
  }
  placed_ = true;
  layoutValid_ = true;
  layoutContents(f.size, pass);
}

Rect Node::presentedFrame() const { return frame_.valueAt(now(), lerpRect); }

void Node::invalidateLayout() {
  for (Node* n = this; n; n = n->parent_) {
    // An ancestor in the middle of its own update invalidates itself and those above it when it ends.
    if (n != this && n->updating_) return;
    n->sizeCache_.clear();
    n->guideCache_.clear();
    n->layoutValid_ = false;
    if (n->containment_ != kNotContaining) {
      n->containment_ = kContained;
      return;
    }
  }
  if (host_) host_->requestLayout();
}

static bool alignsBySubtree(const Node& n) {
  return n.subtreeHas(Node::kAlignmentGuide) || n.subtreeHas(Node::kTextBaseline);
}

Node::LayoutScope::LayoutScope(Node& node)
    : node_(node), contained_(node.containment_ == kNotContaining && !alignsBySubtree(node)) {
  if (contained_) node_.containment_ = kContaining;
}

Node::LayoutScope::~LayoutScope() {
  if (!contained_) return;
  node_.containment_ = kNotContaining;
  // New content that brings guides its ancestors may align by (none were there before): what was held
  // here goes on to them after all, and content mounted afresh, which invalidates nothing, does so too.
  if (alignsBySubtree(node_)) node_.invalidateLayout();
}

std::optional<double> Node::alignmentGuide(AlignmentID id, Size size) {
  // Only guide modifiers set guides, and text the baselines; everything else passes its children's on.
  if (!subtreeHas(kAlignmentGuide)) {
    const bool baseline = id == VerticalAlignment::firstTextBaseline().key || id == VerticalAlignment::lastTextBaseline().key;
    if (!baseline || !subtreeHas(kTextBaseline)) return std::nullopt;
  }
  for (const auto& g : guideCache_)
    if (g.id == id.id && g.size == size) return g.value;
  std::optional<double> v = explicitAlignment(id, size);
  if (guideCache_.size() >= 8) guideCache_.erase(guideCache_.begin());
  guideCache_.push_back({id.id, size, v});
  return v;
}

std::optional<double> Node::explicitAlignment(AlignmentID id, Size size) {
  // Pass the children's explicit guides through (the first child that has one).
  for (Node* c : layoutChildren()) {
    const Rect f = c->frame();
    if (auto v = c->alignmentGuide(id, f.size)) {
      // The child's guide in this node's space: along the axis the guide measures.
      (void)size;
      return *v + (id.vertical ? f.minY() : f.minX());
    }
  }
  return std::nullopt;
}

AffineTransform Node::localToParent() const {
  const Rect& f = frame_.target;
  return contentTransform(f.size).concatenating(AffineTransform::translation(f.minX(), f.minY()));
}

AffineTransform Node::transformToHost() const {
  AffineTransform t;
  for (const Node* n = this; n; n = n->parent_) t = t.concatenating(n->localToParent());
  return t;
}

Rect Node::frameInHost() const { return transformToHost().apply(Rect{0, 0, frame().width(), frame().height()}); }

Rect Node::frameIn(const CoordinateSpace& space) const {
  const Rect local{0, 0, frame().width(), frame().height()};
  if (space.kind == CoordinateSpace::Kind::local) return local;
  AffineTransform t = transformToHost();
  if (space.kind == CoordinateSpace::Kind::named) {
    for (const Node* n = parent_; n; n = n->parent_) {
      if (auto* cs = dynamic_cast<const internal::CoordinateSpaceNode*>(n); cs && cs->name() == space.name) {
        t = t.concatenating(n->transformToHost().inverted());
        break;
      }
    }
  }
  return t.apply(local);
}

Point Node::convertFromHost(Point p) const { return transformToHost().inverted().apply(p); }

// ---- Drawing -----------------------------------------------------------------------------------------

Transition::Effects Node::transitionEffects() const {
  if (!transition_) return {};
  const double elapsed = toSeconds(now() - transition_->start);
  if (transition_->insertion && transition_->animation.isComplete(elapsed)) return {};
  const double p = transition_->animation.progress(elapsed);
  const double amount = transition_->insertion ? 1 - p : p;
  return transition_->transition.effects(std::clamp(amount, 0.0, 1.0), transition_->insertion, presentedFrame().size);
}

double Node::drawingOverflow() const {
  double widest = 0;
  for (const auto& c : children_) widest = std::max(widest, c->drawingOverflow());
  return widest;
}

// Each child shown, with the transform that places it as render() does: its transition's scale about
// the anchor, then its frame's origin moved by the transition's offset.
template <typename F>
void Node::forEachDrawnChild(F&& visit) const {
  for (const auto& c : children_) {
    if (c->hidden_) continue;
    const Rect f = c->presentedFrame();
    const Transition::Effects fx = c->transitionEffects();
    if (fx.opacity <= 0) continue;
    AffineTransform t;
    if (fx.scale != 1) {
      const Point a = fx.scaleAnchor.in(Rect{0, 0, f.width(), f.height()});
      t = AffineTransform::translation(-a.x, -a.y)
              .concatenating(AffineTransform::scale(fx.scale, fx.scale))
              .concatenating(AffineTransform::translation(a.x, a.y));
    }
    t = t.concatenating(AffineTransform::translation(f.minX() + fx.offset.width, f.minY() + fx.offset.height));
    visit(*c, t, f.size);
  }
}

Rect Node::contentExtent(Size size) const {
  Rect extent{0, 0, size.width, size.height};
  forEachDrawnChild([&](const Node& c, const AffineTransform& t, Size childSize) { extent = extent.unionWith(t.apply(c.drawnExtent(childSize))); });
  return extent;
}

std::optional<Rect> Node::confinedExtent(Size size) const {
  if (confinesDrawingToBounds()) return Rect{0, 0, size.width, size.height};
  std::optional<Rect> extent;
  forEachDrawnChild([&](const Node& c, const AffineTransform& t, Size childSize) {
    if (const std::optional<Rect> e = c.confinedExtent(childSize)) {
      const Rect placed = t.apply(*e);
      extent = extent ? extent->unionWith(placed) : placed;
    }
  });
  if (!extent) return std::nullopt;
  return presentedContentTransform(size).apply(*extent);
}

Rect Node::drawnExtent(Size size) const {
  if (confinesDrawingToBounds()) return Rect{0, 0, size.width, size.height};
  return presentedContentTransform(size).apply(contentExtent(size));
}

bool Node::drawingConfined() const {
  if (confinesDrawingToBounds()) return true;
  if (children_.empty() || !drawsOnlyChildren()) return false;
  return std::all_of(children_.begin(), children_.end(), [](const auto& c) { return c->hidden_ || c->drawingConfined(); });
}

double Node::presentedOpacity() const { return ownOpacity() * transitionEffects().opacity; }

void Node::render(GraphicsContext& ctx) {
  if (hidden_) return;
  const Rect f = presentedFrame();
  const Transition::Effects fx = transitionEffects();
  if (transition_ && transition_->insertion && !transitionActive(now())) transition_.reset();
  if (fx.opacity <= 0) return;
  if (rendersChildrenAsIs() && f.minX() + fx.offset.width == 0 && f.minY() + fx.offset.height == 0 && fx.scale == 1 &&
      fx.opacity >= 1) {
    // No translation moves it and it sets nothing: the state its children find and leave is its parent's.
    renderContent(ctx, f.size);
    return;
  }
  ctx.saveGState();
  ctx.translateBy(f.minX() + fx.offset.width, f.minY() + fx.offset.height);
  if (fx.scale != 1) {
    const Point a = fx.scaleAnchor.in(Rect{0, 0, f.width(), f.height()});
    ctx.translateBy(a.x, a.y);
    ctx.scaleBy(std::max(fx.scale, 1e-4), std::max(fx.scale, 1e-4));
    ctx.translateBy(-a.x, -a.y);
  }
  const bool fade = fx.opacity < 1;
  bool draws = true;
  if (fade) {
    ctx.setAlpha(ctx.alpha() * fx.opacity);
    // Begun before the content transform: it holds the content where that transform puts it. Content cut
    // to its own bounds reaches a pixel past its extent at most, where its edges are smoothed; any other
    // may overflow its frame (strokes, glows) by a margin.
    // Such content draws only within the bounds of the nodes that cut it, which may lie well inside the
    // extent of those that place them: the layer holds those bounds alone.
    const bool confined = drawingConfined();
    const double slack = confined ? 1 / std::min(1.0, ctx.userSpaceMagnification()) : 24;
    std::optional<Rect> extent = confined ? confinedExtent(f.size) : std::nullopt;
    const Rect bounds = (extent ? *extent : drawnExtent(f.size)).insetBy(-slack, -slack);
    // A fade alone (nothing moves or scales the layer) of a drawing that stays as it is composes the layer
    // kept at its first frame; a key already set describes more than this node and is left to its layer.
    std::optional<GraphicsContext::LayerKey> pending = ctx.setLayerKey(std::nullopt);
    const bool still = fx.scale == 1 && fx.offset.width == 0 && fx.offset.height == 0;
    if (!pending && still && keyFadingDrawing(ctx, f.size)) {
      draws = ctx.beginReusableTransparencyLayerAsPlain(bounds);
    } else {
      ctx.setLayerKey(std::move(pending));
      ctx.beginTransparencyLayer(bounds);
    }
  }
  if (draws) {
    clipContent(ctx, f.size);
    const AffineTransform ct = presentedContentTransform(f.size);
    if (!ct.isIdentity()) ctx.concatenate(ct);
    renderContent(ctx, f.size);
  }
  if (fade) ctx.endTransparencyLayer();
  ctx.restoreGState();
}

void Node::renderContent(GraphicsContext& ctx, Size size) {
  draw(ctx, size);
  renderChildren(ctx);
  drawOver(ctx, size);
}

std::vector<Node*> Node::zReorderedChildren() const {
  std::vector<Node*> sorted;
  if (!subtreeHas(kZIndex)) return sorted;
  if (std::all_of(children_.begin(), children_.end(), [](const auto& c) { return c->zIndex() == 0; })) return sorted;
  sorted.reserve(children_.size());
  for (const auto& c : children_) sorted.push_back(c.get());
  std::stable_sort(sorted.begin(), sorted.end(), [](Node* a, Node* b) { return a->zIndex() < b->zIndex(); });
  return sorted;
}

void Node::renderChildren(GraphicsContext& ctx) {
  const std::vector<Node*> sorted = zReorderedChildren();
  if (sorted.empty()) {
    for (const auto& c : children_) c->render(ctx);
    return;
  }
  for (Node* c : sorted) c->render(ctx);
}

// ---- Hit testing -------------------------------------------------------------------------------------

Node* Node::hitTest(Point p) {
  if (hidden_ || removing_ || !allowsHitTesting()) return nullptr;
  const Point local = localToParent().inverted().apply(p);
  const Size size = frame().size;
  if (!clipContains(local, size)) return nullptr;
  // The topmost child first.
  const std::vector<Node*> sorted = zReorderedChildren();
  for (std::size_t i = children_.size(); i-- > 0;) {
    Node* c = sorted.empty() ? children_[i].get() : sorted[i];
    if (Node* hit = c->hitTest(local)) return hit;
  }
  const bool inBounds = local.x >= 0 && local.y >= 0 && local.x <= size.width && local.y <= size.height;
  if (inBounds && hitsSelf(local, size)) return this;
  return nullptr;
}

}  // namespace quillmere::platform::ui
