// Scroll views and scroll view readers.
#include <cmath>

#include "platform/ui/Accessibility.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/Views.h"
#include "platform/ui/internal/Handlers.h"
#include "platform/ui/internal/Nodes.h"
#include "platform/ui/internal/Targets.h"

namespace quillmere::platform::ui {

using namespace internal;

namespace internal {

struct ScrollOptions {
  unsigned axes{kScrollVertical};
  bool showsIndicators{true};
};

// The value side of a scroll view: it holds what to show and how. The node made from it reads both
// back through viewAs at each use and keeps no copy of them.
class ScrollImpl final : public ViewImpl {
 public:
  View content;
  ScrollOptions options;
  const void* kind() const override { return &typeid(ScrollImpl); }
  std::unique_ptr<Node> makeNode() const override;
  std::string typeName() const override { return "ScrollView"; }
};

// Keeps one offset with two readings. Layout, hit testing and scroll arithmetic use
// offset_.target, where the content will come to rest, while drawing asks for the value at now(),
// which may still be on its way there. Changes go through setOffset, which keeps the target within
// the content.
class ScrollNode final : public Node, public ScrollTarget {
 public:
  std::string debugName() const override { return "ScrollView"; }
  Point contentOffset() const { return {offset_.target.minX(), offset_.target.minY()}; }
  Size contentSize() const { return contentSize_; }
  // The deltas move the content, not the viewport, so they are subtracted: at offset 100 a dy of
  // 30 gives 70. The answer is true even when clamping leaves the offset where it was.
  bool scrollBy(double dx, double dy) override {
    const Point before = contentOffset();
    setOffset({before.x - dx, before.y - dy}, std::nullopt);
    return true;
  }
  void setOffset(Point p, std::optional<Animation> anim) {
    const Size viewport = frame().size;
    const auto& o = viewAs<ScrollImpl>().options;
    // The furthest offset is the content's length less the viewport's: content 500 high in a
    // viewport of 200 stops at 300. The floor of 0 keeps std::clamp's bounds in order when the
    // content is the shorter one.
    const double mx = std::max(0.0, contentSize_.width - viewport.width);
    const double my = std::max(0.0, contentSize_.height - viewport.height);
    const Point clamped{(o.axes & kScrollHorizontal) ? std::clamp(p.x, 0.0, mx) : 0,
                        (o.axes & kScrollVertical) ? std::clamp(p.y, 0.0, my) : 0};
    const Rect target{clamped.x, clamped.y, 0, 0};
    // Leaving here keeps the content from being told of a move that did not happen, and
    // layoutContents relies on that when it compares offsets to decide whether it must tell the
    // content itself. An animation already heading for this target also runs on undisturbed.
    if (target == offset_.target) return;
    // The target is stored before the content is told, so whatever reads the offset in answer gets
    // the new position.
    offset_.set(target, anim, now(), lerpRect);
    if (Node* c = child()) c->enclosingScrollDidMove();
    if (anim) noteAnimation(now() + seconds(anim->totalDuration()));
    if (host()) host()->requestDisplay();
  }
  // Scrolls so that `target` (a descendant) shows, at `anchor` or with the least movement.
  bool scrollTo(Node* target, std::optional<UnitPoint> anchor) {
    Node* content = child();
    if (!content) return false;
    // Both frames are in host coordinates and both carry the current offset, so their difference
    // cancels it: content at y -100 and a target at y 150 put the target at 250 in the content.
    const Rect inHost = target->frameInHost();
    const Rect contentInHost = content->frameInHost();
    const Point off = contentOffset();
    // The target's rect in content coordinates (undo the current offset).
    const Rect r{inHost.minX() - contentInHost.minX(), inHost.minY() - contentInHost.minY(), inHost.width(), inHost.height()};
    const Size vp = frame().size;
    Point next = off;
    if (anchor) {
      // Puts the anchor point of the target on the same point of the viewport. For a target at
      // 250, 40 high, in a viewport of 200 with anchor y 0.5, that is 250 + 20 - 100 = 170. The
      // result may lie out of range or on an axis that does not scroll; setOffset corrects both.
      next = {r.minX() + r.width() * anchor->x - vp.width * anchor->x, r.minY() + r.height() * anchor->y - vp.height * anchor->y};
    } else {
      // Moves just far enough to bring in the edge that is cut off: from offset 0 with a viewport
      // of 200, a target from 250 to 290 gives 90. A target already in full view leaves `next` at
      // the current offset, and setOffset then does nothing.
      if (r.minY() < off.y) next.y = r.minY();
      else if (r.maxY() > off.y + vp.height) next.y = r.maxY() - vp.height;
      if (r.minX() < off.x) next.x = r.minX();
      else if (r.maxX() > off.x + vp.width) next.x = r.maxX() - vp.width;
    }
    // The animation comes from the transaction in force at the call, so the same request glides
    // inside an animated one and jumps outside it.
    const Transaction& t = currentTransaction();
    setOffset(next, t.animates() ? t.animation : std::nullopt);
    return true;
  }
  void describeAccessibility(AXNodeInfo& info) override { info.role = "AXScrollArea"; }

 protected:
  void update(UpdatePass& pass) override {
    EnvironmentValues e = environment();
    // The content does not inherit the axis of a stack around the scroll view. The environment is
    // changed only when an axis is set, which spares a new one in the common case.
    if (e.get(env::stackAxis) != LayoutAxis::none) e = e.setting(env::stackAxis, LayoutAxis::none);
    reconcileSingle(viewAs<ScrollImpl>().content, e, pass);
  }
  // An axis that scrolls is proposed without a length, so the content answers with the length it
  // wants instead of fitting the viewport. The other axis passes the proposal on.
  ProposedSize contentProposal(const ProposedSize& p) const {
    const auto& o = viewAs<ScrollImpl>().options;
    return {(o.axes & kScrollHorizontal) ? std::nullopt : p.width, (o.axes & kScrollVertical) ? std::nullopt : p.height};
  }
  Size measure(const ProposedSize& p) override {
    Node* c = child();
    const auto& o = viewAs<ScrollImpl>().options;
    const Size cs = c ? c->sizeThatFits(contentProposal(p)) : Size{};
    // Greedy along the scrolling axes; the content's size across.
    auto bounded = [](std::optional<double> v) { return v && std::isfinite(*v); };
    // An infinite proposal counts as no bound, just like a missing one, so it is never taken as
    // the view's own size.
    auto pick = [&](std::optional<double> v, double fallback) { return bounded(v) ? *v : fallback; };
    const Size out{(o.axes & kScrollHorizontal) ? pick(p.width, cs.width) : pick(p.width, cs.width),
                   (o.axes & kScrollVertical) ? pick(p.height, cs.height) : cs.height};
    // Remembers the length answered when there was no bound, for layoutContents to recognise. A
    // vertical scroll view with content 1000 high answers 400 when offered 400, but 1000 when
    // offered nothing, and only the latter is recorded. A later bounded measurement does not clear
    // it.
    if ((o.axes & kScrollHorizontal) && !bounded(p.width)) contentSizedWidth_ = out.width;
    if ((o.axes & kScrollVertical) && !bounded(p.height)) contentSizedHeight_ = out.height;
    return out;
  }
  // The order matters: the content is measured and contentSize_ stored first, since setOffset
  // clamps against it, then the content is placed, and only then is it told which part is visible.
  void layoutContents(Size size, UpdatePass* pass) override {
    Node* c = child();
    if (!c) return;
    const auto& o = viewAs<ScrollImpl>().options;
    // Sized to its content along an axis it scrolls (measured without a bound there, as in a host's
    // first layout before it is given its size), it would show all of its lazy content; as the size it
    // will be given is not known yet, more is made only if it stays so at the next turn of the loop.
    auto near = [](std::optional<double> a, double b) { return a && std::abs(*a - b) < 1; };
    const bool byContentW = (o.axes & kScrollHorizontal) && near(contentSizedWidth_, size.width);
    const bool byContentH = (o.axes & kScrollVertical) && near(contentSizedHeight_, size.height);
    contentSizedNow_ = byContentW || byContentH;
    Size cs = c->sizeThatFits(contentProposal(size));
    if (!(o.axes & kScrollHorizontal)) cs.width = std::max(cs.width, 0.0);
    contentSize_ = cs;
    // Content narrower than the viewport is centred across the scrolling axis.
    const double x = (o.axes & kScrollHorizontal) ? 0 : (size.width - cs.width) / 2;
    // Content 200 wide in a viewport of 300 starts at x 50; wider content gets a negative x and
    // overhangs equally on both sides.
    c->place(Rect{x, 0, cs.width, cs.height}, pass);
    const Point before = contentOffset();
    // Setting the offset to itself clamps it again after a size change: at offset 300 in a
    // viewport of 200, content that shrinks from 500 to 300 pulls the offset back to 100.
    setOffset(before, std::nullopt);
    // Lazy content placed anew (or in a taller viewport) may reach into the visible part; moved, it
    // heard of it from setOffset already.
    if (contentSizedNow_) makeContentSizedReachLater();
    else if (contentOffset() == before) noteScrollViewportChanged(c);
  }
  AffineTransform contentTransform(Size) const override {
    return AffineTransform::translation(-offset_.target.minX(), -offset_.target.minY());
  }
  // Differs from contentTransform only while an animation runs: this one gives the position to
  // draw, the other the position it will end at.
  AffineTransform presentedContentTransform(Size) const override {
    const Rect r = offset_.valueAt(now(), lerpRect);
    return AffineTransform::translation(-r.minX(), -r.minY());
  }
  void clipContent(GraphicsContext& ctx, Size size) override { ctx.clipToRect(Rect{0, 0, size.width, size.height}); }
  bool confinesDrawingToBounds() const override { return true; }
  void drawOver(GraphicsContext& ctx, Size size) override {
    // Indicators sit in the viewport, not in the scrolled content.
    const Rect r = offset_.valueAt(now(), lerpRect);
    ctx.saveGState();
    // Undoes the shift of presentedContentTransform. Both must read the offset in the same way, or
    // the indicators would drift with the content during an animation.
    ctx.translateBy(r.minX(), r.minY());
    drawIndicators(ctx, size);
    ctx.restoreGState();
  }
  void drawIndicators(GraphicsContext& ctx, Size size) {
    if (!viewAs<ScrollImpl>().options.showsIndicators) return;
    const Rect r = offset_.valueAt(now(), lerpRect);
    const RGBA c{0, 0, 0, isDark(appearanceOf(environment())) ? 0 : 0.35};
    const RGBA color = isDark(appearanceOf(environment())) ? RGBA{1, 1, 1, 0.35} : c;
    if ((viewAs<ScrollImpl>().options.axes & kScrollVertical) && contentSize_.height > size.height + 0.5) {
      // The thumb takes the share of the track that the viewport takes of the content, but at
      // least 20. With a viewport of 200 and content of 800 it is 50; at offset 300 of 600 it
      // starts at 75, half of the 150 left over. It is drawn 4 shorter to leave a gap of 2 at each
      // end.
      const double h = std::max(20.0, size.height * size.height / contentSize_.height);
      const double y = (size.height - h) * (r.minY() / std::max(1.0, contentSize_.height - size.height));
      ctx.fill(Path::roundedRect(Rect{size.width - 7, y + 2, 5, h - 4}, 2.5), color);
    }
    if ((viewAs<ScrollImpl>().options.axes & kScrollHorizontal) && contentSize_.width > size.width + 0.5) {
      const double w = std::max(20.0, size.width * size.width / contentSize_.width);
      const double x = (size.width - w) * (r.minX() / std::max(1.0, contentSize_.width - size.width));
      ctx.fill(Path::roundedRect(Rect{x + 2, size.height - 7, w - 4, 5}, 2.5), color);
    }
  }
  bool clipContains(Point local, Size size) const override {
    // `local` is in the content space; the viewport is the frame shifted by the offset.
    const Rect vp{offset_.target.minX(), offset_.target.minY(), size.width, size.height};
    return vp.contains(local);
  }
  bool hitsSelf(Point, Size) const override { return true; }

 private:
  // Only the origin is used; the size stays zero. A Rect lets the offset be animated with
  // lerpRect.
  Animated<Rect> offset_;
  Size contentSize_{};
  std::optional<double> contentSizedWidth_, contentSizedHeight_;
  // Set anew by each layout that has content, and read again by the posted task, so a layout at
  // another size in between cancels the pending work.
  bool contentSizedNow_{false};

  void makeContentSizedReachLater() {
    ViewHost* h = host();
    if (!h) return;
    if (!h->loop()) {
      noteScrollViewportChanged(child());
      return;
    }
    // Host and node may both be gone when the task runs. The token is checked before `h` is
    // touched, and the node is looked up by serial instead of being captured by pointer.
    std::weak_ptr<bool> alive = h->aliveToken();
    h->loop()->post([alive, h, serial = serial()] {
      if (alive.expired()) return;
      auto* self = dynamic_cast<ScrollNode*>(h->nodeWithSerial(serial));
      if (self && self->contentSizedNow_) noteScrollViewportChanged(self->child());
    });
  }
};

// The nearest scroll view decides alone. If it does not scroll along the axis asked for, the
// answer is none, even when one further out does.
std::optional<Rect> enclosingScrollViewport(const Node* node, bool horizontal) {
  for (const Node* n = node->parent(); n; n = n->parent()) {
    if (auto* s = dynamic_cast<const ScrollNode*>(n)) {
      const unsigned axes = s->view().implPointer() ? static_cast<const ScrollImpl&>(s->view().impl()).options.axes : 0;
      if (!(axes & (horizontal ? kScrollHorizontal : kScrollVertical))) return std::nullopt;
      // Its frame in the host: its own transform would move it with its content.
      return s->parent() ? s->parent()->transformToHost().apply(s->frame()) : s->frame();
    }
  }
  return std::nullopt;
}

std::unique_ptr<Node> ScrollImpl::makeNode() const { return std::make_unique<ScrollNode>(); }

}  // namespace internal

View ScrollView(View content, unsigned axes, bool showsIndicators) {
  auto impl = std::make_shared<ScrollImpl>();
  impl->content = std::move(content);
  impl->options = {axes, showsIndicators};
  return View(std::move(impl));
}

namespace {
// Searches depth first, a node before its children, so the first match in that order wins when an
// id is used twice.
IdNode* findId(Node* n, const Identity& id) {
  if (!n) return nullptr;
  if (auto* i = dynamic_cast<IdNode*>(n); i && i->identity() == id) return i;
  for (const auto& c : n->children())
    if (auto* f = findId(c.get(), id)) return f;
  return nullptr;
}
}  // namespace

void ScrollViewProxy::scrollTo(const Identity& id, std::optional<UnitPoint> anchor) const {
  if (!reader_) return;
  IdNode* target = findId(reader_, id);
  // Making all lazy content is costly, so it is done only after a search of the existing nodes has
  // failed, and the search is then repeated once.
  if (!target && reader_->host()) {
    // It may stand among the elements a lazy container has not made yet.
    buildAllLazyContent(*reader_->host());
    target = findId(reader_, id);
  }
  if (!target) return;
  // Goes from the innermost scroll view outwards, up to and including the reader's own node, so a
  // target in nested scroll views is brought into view in each. Scroll views outside the reader
  // stay put.
  for (Node* n = target->parent(); n && n != reader_->parent(); n = n->parent())
    if (auto* s = dynamic_cast<ScrollNode*>(n)) s->scrollTo(target, anchor);
}

View ScrollViewReader(std::function<View(const ScrollViewProxy&)> content) {
  // The proxy is given the component's own node, which bounds its searches to the content built
  // here.
  return View::component("ScrollViewReader", [content](BodyContext& ctx) { return content(ScrollViewProxy(&ctx.node())); });
}

}  // namespace quillmere::platform::ui
