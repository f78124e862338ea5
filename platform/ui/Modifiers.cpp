// The view modifiers: layout (padding, frames, fixed size, aspect ratio, offset, position), composition
// (background, overlay), effects (opacity, shadow, scale, rotation, clip, glass), the environment
// modifiers and the behaviour modifiers whose nodes are declared in internal/Handlers.h.
#include <algorithm>
#include <cmath>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/Views.h"
#include "platform/ui/internal/Handlers.h"
#include "platform/ui/internal/Nodes.h"

namespace quillmere::platform::ui {

using namespace internal;

namespace {

// How far a layer reaches beyond its view's bounds, for content that overflows a little (glows, strokes).
constexpr double kLayerSlack = 24;

// An absent or infinite proposal passes through unchanged, so "no limit" stays no limit after
// padding. A finite one stops at zero: 10 less 16 gives 0, not -6. A negative `by` (negative
// insets) enlarges it: 10 less -4 gives 14.
std::optional<double> shrink(std::optional<double> v, double by) {
  if (!v) return v;
  if (std::isinf(*v)) return v;
  return std::max(0.0, *v - by);
}

// An absent value stays absent, whatever the bounds, so a minimum alone never turns "unspecified"
// into a proposal. The upper bound is applied last and wins when the two cross: 10 with a lower
// bound of 50 and an upper bound of 30 becomes 50, then 30.
std::optional<double> clampOpt(std::optional<double> v, std::optional<double> lo, std::optional<double> hi) {
  if (!v) return v;
  double x = *v;
  if (lo && *lo > x) x = *lo;
  if (hi && *hi < x) x = *hi;
  return x;
}

// Where a child of `child` size goes in `size` for an alignment.
Point alignedOrigin(Node* child, Size childSize, Size size, const Alignment& a) {
  // The origin is the distance between the container's default guide and the child's guide, so
  // that the two lines meet. In a container 100 wide whose guide lies at 50, a child with its
  // guide at 20 starts at 30. The result is negative when the child's guide lies further in than
  // the container's, and the child then hangs over the leading or top edge.
  const ViewDimensions d(child, childSize);
  const double x = a.horizontal.key.defaultValue(size) - d[a.horizontal];
  const double y = a.vertical.key.defaultValue(size) - d[a.vertical];
  return {x, y};
}

// ---- Layout modifiers ------------------------------------------------------------------------------

struct PaddingParams {
  EdgeInsets insets;
};
// Insets its child. The three overrides must subtract and add the same insets, or the size
// reported, the place given and the guides answered would describe different layouts.
class PaddingNode final : public ModifierNode<PaddingNode, PaddingParams> {
 public:
  static constexpr const char* kName = "Padding";

 protected:
  // With insets of 10 on both sides, a proposal of 100 offers the child 80, and a child that
  // answers 50 makes this node 70 wide. Without a child the insets alone are the size. The floor
  // at zero matters for negative insets larger than the child.
  Size measure(const ProposedSize& p) override {
    const EdgeInsets& e = params().insets;
    Node* c = child();
    const Size s = c ? c->sizeThatFits({shrink(p.width, e.horizontal()), shrink(p.height, e.vertical())}) : Size{};
    return {std::max(0.0, s.width + e.horizontal()), std::max(0.0, s.height + e.vertical())};
  }
  void layoutContents(Size size, UpdatePass* pass) override {
    const EdgeInsets& e = params().insets;
    if (Node* c = child())
      c->place(Rect{e.leading, e.top, std::max(0.0, size.width - e.horizontal()), std::max(0.0, size.height - e.vertical())},
               pass);
  }
  // The child answers in its own coordinates, so the leading or top inset is added: a guide at 12
  // under a top inset of 10 is reported as 22. The size handed to the child has to be the one
  // layoutContents places it at, since a guide may depend on it.
  std::optional<double> explicitAlignment(AlignmentID id, Size size) override {
    const EdgeInsets& e = params().insets;
    Node* c = child();
    if (!c) return std::nullopt;
    auto v = c->alignmentGuide(id, Size{std::max(0.0, size.width - e.horizontal()), std::max(0.0, size.height - e.vertical())});
    if (!v) return v;
    return *v + (id.vertical ? e.top : e.leading);
  }
};

// The guide of a child placed at `origin` with `childSize`, in the parent's space.
std::optional<double> childGuide(Node* c, AlignmentID id, Point origin, Size childSize) {
  if (!c) return std::nullopt;
  auto v = c->alignmentGuide(id, childSize);
  if (!v) return v;
  return *v + (id.vertical ? origin.y : origin.x);
}

// An axis left absent takes the child's size on that axis, so a frame may fix the width alone.
struct FrameParams {
  std::optional<double> width, height;
  Alignment alignment;
};
class FrameNode final : public ModifierNode<FrameNode, FrameParams> {
 public:
  static constexpr const char* kName = "Frame";

 protected:
  // On a fixed axis the frame reports its own length whatever the child answers, so a child may
  // overflow or underfill it. A child that insists on 140 in a frame of 100 still measures as 100,
  // and with both guides at the middle layoutContents puts it at 50 - 70 = -20, overhanging
  // equally on both sides.
  Size measure(const ProposedSize& p) override {
    const auto& f = params();
    Node* c = child();
    const Size s = c ? c->sizeThatFits({f.width ? f.width : p.width, f.height ? f.height : p.height}) : Size{};
    return {f.width ? *f.width : s.width, f.height ? *f.height : s.height};
  }
  void layoutContents(Size size, UpdatePass* pass) override {
    const auto& f = params();
    Node* c = child();
    if (!c) return;
    // Asks the child again, now with the final size on the axes that are not fixed, since that may
    // differ from what was proposed while measuring. The child is placed at its own answer, not
    // stretched to the frame, which is why an alignment is needed.
    const Size s = c->sizeThatFits({f.width ? f.width : std::optional<double>(size.width),
                                    f.height ? f.height : std::optional<double>(size.height)});
    const Point o = alignedOrigin(c, s, size, f.alignment);
    c->place(Rect{o.x, o.y, s.width, s.height}, pass);
  }
  std::optional<double> explicitAlignment(AlignmentID id, Size size) override {
    const auto& f = params();
    Node* c = child();
    if (!c) return std::nullopt;
    // Same proposal and same origin as in layoutContents. The two have to change together, or a
    // parent would align to a line where the child does not lie.
    const Size s = c->sizeThatFits({f.width ? f.width : std::optional<double>(size.width),
                                    f.height ? f.height : std::optional<double>(size.height)});
    return childGuide(c, id, alignedOrigin(c, s, size, f.alignment), s);
  }
};

// A frame with optional minimum, ideal and maximum lengths. Measuring settles the frame's own size
// from the child's answer and the proposal, and layout then aligns the child within whatever size
// the parent gave.
class FlexFrameNode final : public ModifierNode<FlexFrameNode, FlexibleFrame> {
 public:
  static constexpr const char* kName = "FlexibleFrame";

 protected:
  // The ideal length stands in only for an absent proposal, and the bounds are applied after it:
  // nothing proposed, an ideal of 200 and a maximum of 150 offers the child 150. With no ideal
  // either, the axis stays absent and the child chooses its length.
  ProposedSize childProposal(const ProposedSize& p) const {
    const auto& f = params();
    const std::optional<double> pw = p.width ? p.width : f.idealW;
    const std::optional<double> ph = p.height ? p.height : f.idealH;
    return {clampOpt(pw, f.minW, f.maxW), clampOpt(ph, f.minH, f.maxH)};
  }
  Size measure(const ProposedSize& p) override {
    const auto& f = params();
    const ProposedSize cp = childProposal(p);
    Node* c = child();
    Size r = c ? c->sizeThatFits(cp) : Size{};
    // A minimum lets the frame shrink to the proposal but not below `lo`: child 80, proposed 60,
    // minimum 50 gives 60. A maximum lets it grow to the proposal but not beyond `hi`: child 40,
    // proposed 200, maximum 300 gives 200. Without a proposal both are plain clamps of the child's
    // length. The maximum runs second, so it wins over a larger minimum.
    auto apply = [](double& v, std::optional<double> proposed, std::optional<double> lo, std::optional<double> hi) {
      if (lo) v = std::max(*lo, proposed ? std::min(v, *proposed) : v);
      if (hi) v = std::min(*hi, proposed ? std::max(v, *proposed) : v);
    };
    // The proposal passed here is the clamped one the child was given, not the parent's, so
    // filling the space offered already respects the bounds.
    apply(r.width, cp.width, f.minW, f.maxW);
    apply(r.height, cp.height, f.minH, f.maxH);
    // An infinite maximum under an infinite proposal yields an infinite length. The child's own
    // answer to the same proposal replaces it, or zero when there is no child, so that the parent
    // does not have to lay out an endless frame.
    if (std::isinf(r.width)) r.width = c ? c->sizeThatFits(cp).width : 0;
    if (std::isinf(r.height)) r.height = c ? c->sizeThatFits(cp).height : 0;
    return r;
  }
  void layoutContents(Size size, UpdatePass* pass) override {
    const auto& f = params();
    Node* c = child();
    if (!c) return;
    // The parent may place the frame at a size outside its bounds. The child is still offered no
    // more than the maximum, but is aligned in the full size: with a maximum of 100 and a given
    // width of 150, it is offered 100 and positioned within 150.
    const ProposedSize cp{clampOpt(size.width, f.minW, f.maxW), clampOpt(size.height, f.minH, f.maxH)};
    const Size s = c->sizeThatFits(cp);
    const Point o = alignedOrigin(c, s, size, f.align);
    c->place(Rect{o.x, o.y, s.width, s.height}, pass);
  }
  std::optional<double> explicitAlignment(AlignmentID id, Size size) override {
    const auto& f = params();
    Node* c = child();
    if (!c) return std::nullopt;
    // Repeats layoutContents' proposal and origin so that the guide reported is where the child
    // really lies.
    const ProposedSize cp{clampOpt(size.width, f.minW, f.maxW), clampOpt(size.height, f.minH, f.maxH)};
    const Size s = c->sizeThatFits(cp);
    return childGuide(c, id, alignedOrigin(c, s, size, f.align), s);
  }
};

struct FixedSizeParams {
  bool horizontal{true}, vertical{true};
};
// Drops the proposal on the chosen axes, so the child answers there with the length it wants by
// itself. The result may be larger than what the parent offered, for example text that keeps its
// full width instead of being cut or wrapped.
class FixedSizeNode final : public ModifierNode<FixedSizeNode, FixedSizeParams> {
 public:
  static constexpr const char* kName = "FixedSize";

 protected:
  Size measure(const ProposedSize& p) override {
    Node* c = child();
    return c ? c->sizeThatFits({params().horizontal ? std::nullopt : p.width, params().vertical ? std::nullopt : p.height})
             : Size{};
  }
};

struct AspectParams {
  std::optional<double> ratio;
  ContentMode mode{ContentMode::fit};
};
class AspectNode final : public ModifierNode<AspectNode, AspectParams> {
 public:
  static constexpr const char* kName = "AspectRatio";

 protected:
  // The size with the wanted ratio (width divided by height) for a proposal. It is what the child
  // is offered, not necessarily what it takes.
  Size target(const ProposedSize& p) {
    Node* c = child();
    // A missing ratio becomes 0 and goes the same way as a zero or negative one: the child's ideal
    // size supplies it, so 160 by 90 gives about 1.78. An ideal height of zero gives 1, and an
    // ideal width of zero gives 0, which the check below turns into 1, so the divisions by `r`
    // never see zero.
    double r = params().ratio.value_or(0);
    if (r <= 0 && c) {
      const Size ideal = c->sizeThatFits(ProposedSize::unspecified());
      r = ideal.height > 0 ? ideal.width / ideal.height : 1;
    }
    if (r <= 0) r = 1;
    // An infinite length counts as not given, since a ratio cannot be taken from it.
    const bool wOk = p.width && std::isfinite(*p.width), hOk = p.height && std::isfinite(*p.height);
    // With no usable length the ideal width is kept and the height follows from the ratio: an
    // ideal of 200 by 100 with ratio 1 gives 200 by 200.
    if (!wOk && !hOk) {
      const Size ideal = c ? c->sizeThatFits(ProposedSize::unspecified()) : Size{10, 10};
      return {ideal.width, ideal.width / r};
    }
    if (wOk && !hOk) return {*p.width, *p.width / r};
    if (!wOk && hOk) return {*p.height * r, *p.height};
    const double w = *p.width, h = *p.height;
    // A box of 300 by 100 with ratio 2 is wider than wanted (3 > 2). Fit takes the height as the
    // limit and gives 200 by 100, inside the box; fill takes the width and gives 300 by 150,
    // overflowing it. The tiny floor keeps a proposed height of zero from dividing by zero.
    const bool wider = w / std::max(h, 1e-9) > r;
    if (params().mode == ContentMode::fit) return wider ? Size{h * r, h} : Size{w, w / r};
    return wider ? Size{w, w / r} : Size{h * r, h};
  }
  Size measure(const ProposedSize& p) override {
    const Size t = target(p);
    Node* c = child();
    // The child's answer is reported rather than the target, so a child that ignores its proposal
    // can end up with another ratio.
    return c ? c->sizeThatFits(t) : t;
  }
  void layoutContents(Size size, UpdatePass* pass) override {
    Node* c = child();
    if (!c) return;
    // Offers the child the final size, not a newly computed target, and centres what it answers. A
    // child of 300 by 150 placed in 300 by 100 starts at y = -25, overhanging equally above and
    // below.
    const Size s = c->sizeThatFits(size);
    c->place(Rect{(size.width - s.width) / 2, (size.height - s.height) / 2, s.width, s.height}, pass);
  }
};

struct OffsetParams {
  Size offset;
};
// Shifts the content through its transform and overrides no measuring or placing, so the offset
// itself takes no part in the size. Two transforms are kept: the destination, which applies at
// once, and the presented one, which follows the animation.
class OffsetNode final : public ModifierNode<OffsetNode, OffsetParams> {
 public:
  static constexpr const char* kName = "Offset";

 protected:
  void onUpdate(UpdatePass& pass) override {
    const Size o = params().offset;
    // The offset travels as a rectangle's origin so that the rectangle interpolation can animate
    // both axes together. The width and height stay zero and are not read.
    const Rect target{o.width, o.height, 0, 0};
    if (!(target == animated_.target)) {
      // The first update sets the value without an animation, so a view appears at its offset
      // instead of sliding there. Later changes take the pass's animation, if there is one, and
      // note when it ends.
      auto anim = seen_ ? animationFor(pass) : std::nullopt;
      animated_.set(target, anim, pass.now, lerpRect);
      if (anim) noteAnimation(pass.now + seconds(anim->totalDuration()));
    }
    seen_ = true;
  }
  // The destination, read straight from the parameters: halfway through a move from 0 to 100 this
  // already says 100, while presentedContentTransform gives the interpolated place.
  AffineTransform contentTransform(Size) const override {
    return AffineTransform::translation(params().offset.width, params().offset.height);
  }
  AffineTransform presentedContentTransform(Size) const override {
    const Rect r = animated_.valueAt(now(), lerpRect);
    return AffineTransform::translation(r.minX(), r.minY());
  }

 private:
  Animated<Rect> animated_;
  bool seen_{false};
};

struct PositionParams {
  Point position;
};
// Takes the space proposed to it and puts the child's centre at a point within that space.
class PositionNode final : public ModifierNode<PositionNode, PositionParams> {
 public:
  static constexpr const char* kName = "Position";

 protected:
  Size measure(const ProposedSize& p) override {
    Node* c = child();
    const Size ideal = c ? c->sizeThatFits(p) : Size{};
    // The child's size fills in only the axes left unspecified: a proposal of width 300 and no
    // height, with a child of 50 by 20, measures 300 by 20.
    return p.replacingUnspecified(ideal);
  }
  void layoutContents(Size size, UpdatePass* pass) override {
    Node* c = child();
    if (!c) return;
    // A position of (40, 30) with a child of 20 by 10 puts its origin at (30, 25). The point is
    // not limited to the node's bounds, so the child may lie partly or wholly outside them.
    const Size s = c->sizeThatFits(size);
    const Point at = params().position;
    c->place(Rect{at.x - s.width / 2, at.y - s.height / 2, s.width, s.height}, pass);
  }
};

// ---- Composition ---------------------------------------------------------------------------------

struct OverlayParams {
  View secondary;
  Alignment alignment;
  bool background{false};
};
// Carries both backgrounds and overlays: a main view that decides size, guides and layout
// priority, and a secondary view laid out against it. The children are told apart by key, not by
// position, because their order depends on which of the two this is.
class OverlayNode final : public Node {
 public:
  using Params = OverlayParams;
  static constexpr const char* kName = "Overlay";
  static const Identity* identityOf(const OverlayParams&) { return nullptr; }
  std::string debugName() const override { return viewAs<Mod<OverlayNode>>().params.background ? "Background" : "Overlay"; }

 protected:
  const OverlayParams& params() const { return viewAs<Mod<OverlayNode>>().params; }
  Node* main() const {
    // A child on its way out may still be in the list under the same key, so it is passed over in
    // favour of the live one. The result is null when there is none, and callers have to check.
    for (const auto& c : children())
      if (c->key() == kMain && !c->isRemoving()) return c.get();
    return nullptr;
  }
  Node* secondary() const {
    for (const auto& c : children())
      if (c->key() == kSecondary && !c->isRemoving()) return c.get();
    return nullptr;
  }
  void update(UpdatePass& pass) override {
    ElementList list;
    const View& content = viewAs<Mod<OverlayNode>>().content;
    // The list's order decides which view lies over the other: a background's secondary view comes
    // before the content, an overlay's after it. The keys go with the views and not with the
    // places in the list.
    if (params().background) {
      list.push_back({params().secondary, kSecondary});
      list.push_back({content, kMain});
    } else {
      list.push_back({content, kMain});
      list.push_back({params().secondary, kSecondary});
    }
    reconcile(list, environment(), pass);
  }
  Size measure(const ProposedSize& p) override {
    Node* m = main();
    return m ? m->sizeThatFits(p) : Size{};
  }
  void layoutContents(Size size, UpdatePass* pass) override {
    if (Node* m = main()) m->place(Rect{0, 0, size.width, size.height}, pass);
    if (Node* s = secondary()) {
      // The secondary view is offered the main view's final size but keeps its own answer, so it
      // can be smaller or overhang without changing the node's size. A 20 by 20 badge aligned to
      // the top trailing corner of a 100 by 50 view goes to (80, 0).
      const Size ss = s->sizeThatFits(size);
      const Point o = alignedOrigin(s, ss, size, params().alignment);
      s->place(Rect{o.x, o.y, ss.width, ss.height}, pass);
    }
  }
  std::optional<double> explicitAlignment(AlignmentID id, Size size) override {
    Node* m = main();
    return m ? m->alignmentGuide(id, size) : std::nullopt;
  }
  double layoutPriority() override {
    // The subtree flag answers the usual case without walking down. Only the main view's priority
    // counts, so one set inside a background or overlay has no effect on the parent's layout.
    if (!subtreeHas(kLayoutPriority)) return 0;
    Node* m = main();
    return m ? m->layoutPriority() : 0;
  }

 private:
  static constexpr uint64_t kMain = 1, kSecondary = 2;
};

// ---- Effects -----------------------------------------------------------------------------------------

struct OpacityParams {
  double opacity{1};
  friend bool operator==(const OpacityParams&, const OpacityParams&) = default;
};
// Draws its content with an animated opacity. ownOpacity and renderContent both read the value at
// the current time, so what the node reports and what it draws agree while an animation runs.
class OpacityNode final : public ModifierNode<OpacityNode, OpacityParams> {
 public:
  static constexpr const char* kName = "Opacity";
  double animatedOpacity() const { return animated_.valueAt(now(), lerpDouble); }

 protected:
  double ownOpacity() const override { return animatedOpacity(); }
  void onUpdate(UpdatePass& pass) override {
    // Clamped before it is compared with the target, so a change from 1.5 to 2 is no change at all
    // and starts no animation.
    const double v = std::clamp(params().opacity, 0.0, 1.0);
    if (!seen_ || v != animated_.target) {
      auto anim = seen_ ? animationFor(pass) : std::nullopt;
      animated_.set(v, anim, pass.now, lerpDouble);
      if (anim) noteAnimation(pass.now + seconds(anim->totalDuration()));
    }
    seen_ = true;
  }
  void renderContent(GraphicsContext& ctx, Size size) override {
    // Fully transparent content is not drawn, and fully opaque content is drawn without the cost
    // of a layer. In between, the content is drawn into a layer that is faded as a whole, so
    // overlapping children do not show through one another.
    const double o = animatedOpacity();
    if (o <= 0) return;
    if (o >= 1) return Node::renderContent(ctx, size);
    ctx.saveGState();
    // Multiplied into the context's alpha so that nested opacities combine: 0.5 inside 0.4 gives
    // 0.2. It is set before the layer begins, because it applies to the layer as a whole and not
    // to each drawing in it.
    ctx.setAlpha(ctx.alpha() * o);
    // The result says whether the content has to be drawn this time; when false, a layer kept from
    // before serves. The layer is ended in both cases, so the end call must stay outside the
    // condition.
    if (ctx.beginReusableTransparencyLayer(contentExtent(size).insetBy(-kLayerSlack, -kLayerSlack)))
      Node::renderContent(ctx, size);
    ctx.endTransparencyLayer();
    ctx.restoreGState();
  }

 private:
  Animated<double> animated_;
  bool seen_{false};
};

struct ShadowParams {
  Shadow shadow;
};
class ShadowNode final : public ModifierNode<ShadowNode, ShadowParams> {
 public:
  static constexpr const char* kName = "Shadow";
  // A radius of 10 with an offset of (0, 4) adds 2 + 15 + 4 = 21 to the base overflow. The larger
  // of the two offsets is used for all sides, which overestimates on some of them but leaves no
  // part of the shadow out.
  double drawingOverflow() const override {
    const Shadow& s = params().shadow;
    // A blur reaches about three sigma (half the radius) beyond the offset shape.
    return Node::drawingOverflow() + 2 + 1.5 * s.radius + std::max(std::abs(s.x), std::abs(s.y));
  }

 protected:
  void renderContent(GraphicsContext& ctx, Size size) override {
    const Shadow& s = params().shadow;
    const RGBA c = s.color.resolve(appearanceOf(environment()));
    // The colour is resolved for the current appearance first, since it may be transparent in only
    // one of them. Without a visible shadow the content is drawn directly, with no layer.
    if (c.alpha <= 0) return Node::renderContent(ctx, size);
    ctx.saveGState();
    // The view's radius is the context's blur radius: both are twice the Gaussian's deviation.
    ctx.setShadow({s.x, s.y}, s.radius, c);
    // The layer holds the content whole, shadows of nested views included, so none of it is cut off. The
    // blur's share is a device reach, which a scale effect does not widen: magnified, the layer (and the
    // mask blurred from it) would grow with the magnification for nothing.
    const double slack = 2 + s.radius / std::max(1.0, ctx.userSpaceMagnification()) + Node::drawingOverflow();
    // With a radius of 12 and a magnification of 3, the radius adds 4 to the slack; at a
    // magnification below 1 it adds the full 12, as the divisor does not go under 1. The layer
    // makes the content cast one shadow as a whole instead of one for each shape.
    if (ctx.beginReusableTransparencyLayer(Rect{0, 0, size.width, size.height}.insetBy(-slack, -slack)))
      Node::renderContent(ctx, size);
    ctx.endTransparencyLayer();
    ctx.restoreGState();
  }
};

struct ScaleParams {
  double x{1}, y{1};
  UnitPoint anchor;
};
// Scales the content about an anchor through the content transform alone, without overriding any
// measuring or placing.
class ScaleNode final : public ModifierNode<ScaleNode, ScaleParams> {
 public:
  static constexpr const char* kName = "ScaleEffect";

 protected:
  void onUpdate(UpdatePass& pass) override {
    // The two factors share a rectangle's origin so that one animation carries both. The first
    // update sets them unconditionally, because the value held before then is not one the view
    // asked for.
    const Rect target{params().x, params().y, 0, 0};
    if (!seen_ || !(target == animated_.target)) {
      auto anim = seen_ ? animationFor(pass) : std::nullopt;
      animated_.set(target, anim, pass.now, lerpRect);
      if (anim) noteAnimation(pass.now + seconds(anim->totalDuration()));
    }
    seen_ = true;
  }
  // Moves the anchor to the origin, scales, and moves it back; the steps apply in the order
  // written. For a view of 100 by 50 with its anchor at (50, 25) and a scale of 2, the corner (0,
  // 0) goes to (-50, -25), then (-100, -50), then (-50, -25), while the anchor itself stays put.
  static AffineTransform about(double sx, double sy, UnitPoint anchor, Size size) {
    const Point a = anchor.in(Rect{0, 0, size.width, size.height});
    return AffineTransform::translation(-a.x, -a.y)
        .concatenating(AffineTransform::scale(sx, sy))
        .concatenating(AffineTransform::translation(a.x, a.y));
  }
  AffineTransform contentTransform(Size size) const override {
    return about(params().x, params().y, params().anchor, size);
  }
  AffineTransform presentedContentTransform(Size size) const override {
    const Rect r = animated_.valueAt(now(), lerpRect);
    // Only the factors are interpolated. The anchor and size are the current ones, so a changed
    // anchor takes effect at once even during an animation.
    return about(r.minX(), r.minY(), params().anchor, size);
  }

 private:
  Animated<Rect> animated_;
  bool seen_{false};
};

struct RotationParams {
  Angle angle;
  UnitPoint anchor;
};
class RotationNode final : public ModifierNode<RotationNode, RotationParams> {
 public:
  static constexpr const char* kName = "RotationEffect";

 protected:
  void onUpdate(UpdatePass& pass) override {
    // The angle is compared as a plain number and not reduced to one turn, so a change from zero
    // to a full turn counts as a change and can be animated as a spin.
    const double v = params().angle.radians;
    if (!seen_ || v != animated_.target) {
      auto anim = seen_ ? animationFor(pass) : std::nullopt;
      animated_.set(v, anim, pass.now, lerpDouble);
      if (anim) noteAnimation(pass.now + seconds(anim->totalDuration()));
    }
    seen_ = true;
  }
  // The same order as for scaling: anchor to the origin, rotate, and back. Without the two moves
  // the content would swing about its top leading corner.
  static AffineTransform about(double r, UnitPoint anchor, Size size) {
    const Point a = anchor.in(Rect{0, 0, size.width, size.height});
    return AffineTransform::translation(-a.x, -a.y)
        .concatenating(AffineTransform::rotation(r))
        .concatenating(AffineTransform::translation(a.x, a.y));
  }
  AffineTransform contentTransform(Size size) const override { return about(params().angle.radians, params().anchor, size); }
  AffineTransform presentedContentTransform(Size size) const override {
    return about(animated_.valueAt(now(), lerpDouble), params().anchor, size);
  }

 private:
  Animated<double> animated_;
  bool seen_{false};
};

struct ClipParams {
  Shape shape;
  FillRule rule{FillRule::nonZero};
};
// Cuts its content to a shape. Drawing and hit testing build the path from the same bounds and use
// the same fill rule, so a hole left by the rule is neither drawn nor hit.
class ClipNode final : public ModifierNode<ClipNode, ClipParams> {
 public:
  static constexpr const char* kName = "ClipShape";

 protected:
  void renderContent(GraphicsContext& ctx, Size size) override {
    const Path shape = params().shape.path(Rect{0, 0, size.width, size.height});
    // Nothing of clipped content outside the visible part can show: a scrolled-away card is not drawn.
    if (!shape.controlPointBounds().intersects(ctx.clipBoundingBox())) return;
    ctx.saveGState();
    // The clip has to be undone before returning, or it would also cut what is drawn after this
    // node; the saved state takes care of that.
    ctx.clip(shape, params().rule, params().shape.interiorRects(Rect{0, 0, size.width, size.height}));
    Node::renderContent(ctx, size);
    ctx.restoreGState();
  }
  bool clipContains(Point local, Size size) const override {
    return params().shape.path(Rect{0, 0, size.width, size.height}).contains(local, params().rule);
  }
  bool confinesDrawingToBounds() const override { return true; }
};

struct CompositingParams {};
// Draws its content into one layer, so that an opacity or shadow in force outside applies to the
// result as one picture. Unlike OpacityNode it leaves the alpha alone and always asks for a layer.
class CompositingNode final : public ModifierNode<CompositingNode, CompositingParams> {
 public:
  static constexpr const char* kName = "CompositingGroup";

 protected:
  void renderContent(GraphicsContext& ctx, Size size) override {
    if (ctx.beginReusableTransparencyLayer(contentExtent(size).insetBy(-kLayerSlack, -kLayerSlack)))
      Node::renderContent(ctx, size);
    ctx.endTransparencyLayer();
  }
};

struct ReuseParams {
  friend bool operator==(const ReuseParams&, const ReuseParams&) = default;
};
// Lets layers drawn for an unchanged subtree be used again, by giving the context a key that
// stands for everything the drawing is taken to depend on: the view, its environment and its size.
// Anything else that changes the picture must rule out reuse in renderContent's first check.
class DrawingReuseNode final : public ModifierNode<DrawingReuseNode, ReuseParams> {
 public:
  static constexpr const char* kName = "ReusingDrawing";

 protected:
  void renderContent(GraphicsContext& ctx, Size size) override {
    // Only the subtree's own animations and places change its drawing under an equal view: an ancestor's
    // transform, opacity or clip is part of where the layer falls, which the kept layer is matched by.
    if (!host() || subtreeAnimating() || subtreeReadsPlace()) return Node::renderContent(ctx, size);
    // Holds copies and not references, because the context may keep the key after this pass, when
    // the view or environment it was made from has been replaced.
    struct Key {
      View content;
      EnvironmentValues environment;
      Size size;
    };
    // Two keys match when size, view and environment are all equal, with the cheap size comparison
    // first. The casts rely on both pointers being this function's Key. The shared pointer keeps
    // the copies alive as long as the key is kept.
    GraphicsContext::LayerKey key{std::make_shared<const Key>(Key{content(), environment(), size}),
                                  [](const void* a, const void* b) {
                                    const auto& x = *static_cast<const Key*>(a);
                                    const auto& y = *static_cast<const Key*>(b);
                                    return x.size == y.size && x.content.impl().isEqual(y.content.impl()) &&
                                           x.environment.equalTo(y.environment);
                                  }};
    // The key is in force only while this subtree draws. Restoring the previous one keeps views
    // drawn afterwards from being matched by this key, and lets reusing nodes nest.
    const auto previous = ctx.setLayerKey(std::move(key));
    Node::renderContent(ctx, size);
    ctx.setLayerKey(previous);
  }
};

struct InsideFrameParams {};
// Skips its content when the visible part lies wholly outside the node's bounds. It sets no clip,
// so it is meant for content that stays within its frame: anything drawn beyond the frame would
// vanish once the frame itself is out of sight.
class InsideFrameNode final : public ModifierNode<InsideFrameNode, InsideFrameParams> {
 public:
  static constexpr const char* kName = "DrawsInsideFrame";

 protected:
  void renderContent(GraphicsContext& ctx, Size size) override {
    const Rect clip = ctx.clipBoundingBox();
    // Both rectangles are in the node's own coordinates, so its bounds start at zero. Merely
    // touching counts as outside: for a view 100 wide, a visible part that begins at x = 100 draws
    // nothing.
    const bool outside = clip.maxX() <= 0 || clip.minX() >= size.width || clip.maxY() <= 0 || clip.minY() >= size.height;
    if (!outside) Node::renderContent(ctx, size);
  }
  bool confinesDrawingToBounds() const override { return true; }
};

struct GlassParams {
  GlassStyle glass;
  Shape shape;
};
class GlassNode final : public ModifierNode<GlassNode, GlassParams> {
 public:
  static constexpr const char* kName = "GlassEffect";

 protected:
  // The fill goes first so that the rim lies on top of it. The rim's width is one pixel of the
  // current environment, so at a pixel length of 0.5 it is half a point wide.
  void draw(GraphicsContext& ctx, Size size) override {
    const Rect r{0, 0, size.width, size.height};
    const Path p = params().shape.path(r);
    ctx.fill(p, glassFill(params().glass, appearanceOf(environment())));
    // The glass rim: a hairline of lighter tone along the edge.
    ctx.stroke(p, RGBA{1, 1, 1, isDark(appearanceOf(environment())) ? 0.18 : 0.5}, StrokeStyle(pixelLengthOf(environment())));
  }
};

struct SafeAreaParams {
  Edges edges{Edges::all};
};
class SafeAreaNode final : public ModifierNode<SafeAreaNode, SafeAreaParams> {
 public:
  static constexpr const char* kName = "IgnoresSafeArea";
};

}  // namespace

// ---- Behaviour nodes of internal/Handlers.h ----------------------------------------------------------

namespace internal {

void FocusNode::onUpdate(UpdatePass&) {
  // A bound state that says "focused" moves focus here (after the pass, once the subtree exists).
  if (!params().isFocused || !host()) return;
  // The state is read inside the tracker, so a later change marks this node dirty and brings it
  // back here. Reading it outside would leave the focus behind when only the state changes.
  bool wants = false;
  tracker_.track([&] { wants = params().isFocused(); }, [this] { markDirty(); });
  ViewHost* h = host();
  // The serial is captured instead of the node, because the node may be gone by the time the
  // callback runs; the lookup then finds nothing and the callback returns.
  const uint64_t serial = this->serial();
  h->afterUpdate([h, serial, wants] {
    Node* self = h->nodeWithSerial(serial);
    if (!self) return;
    Node* focused = h->focusedNode();
    // Focus on any descendant counts as being inside, so a state that says "focused" does not pull
    // the focus away from a field within this view.
    bool inside = false;
    for (Node* n = focused; n; n = n->parent())
      if (n == self) inside = true;
    if (wants && !inside) h->focus(self);
    // A false state clears the focus only when it lies here. Otherwise each view bound to a false
    // state would take the focus away from whichever view holds it.
    if (!wants && inside) h->focus(nullptr);
  });
}

// Tells the subtree that it is focused when the focus lies on this node or below it. When it does
// not, the environment is passed on unchanged, not set to false, so a true value from an enclosing
// focus node still reaches the children.
EnvironmentValues FocusNode::childEnvironment() {
  if (!host()) return environment();
  bool inside = false;
  for (Node* n = host()->focusedNode(); n; n = n->parent())
    if (n == this) inside = true;
  return inside ? environment().setting(env::isFocused, true) : environment();
}

// Queues the action once per appearance, however often the node is updated. It goes to the pass's
// after list and does not run here, in the middle of the update, where an action that changes
// state would disturb the tree being built.
void AppearNode::onUpdate(UpdatePass& pass) {
  if (appeared_) return;
  appeared_ = true;
  if (auto fn = params().onAppear) pass.after.push_back(fn);
}

// The counterpart of onUpdate: it queues nothing unless the node had appeared, and clearing the
// flag lets the next appearance run onAppear again.
void AppearNode::willDisappear(UpdatePass& pass) {
  if (!appeared_) return;
  appeared_ = false;
  if (auto fn = params().onDisappear) pass.after.push_back(fn);
}

void ChangeNode::onUpdate(UpdatePass& pass) {
  const auto& p = params();
  // The first value is only remembered, since there is nothing to compare it with. With `initial`
  // set the action still runs once, with the same value as old and new.
  if (!seen_) {
    seen_ = true;
    last_ = p.value;
    if (p.initial) {
      auto action = p.action;
      auto v = p.value;
      pass.after.push_back([action, v] { action(v, v); });
    }
    return;
  }
  if (p.equal(last_, p.value)) return;
  auto action = p.action;
  // The new value is remembered before the action runs, so an update caused by the action itself
  // does not report the same change again. Values 1, 2, 2, 5 give the calls (1, 2) and (2, 5). The
  // action and both values are copied because the parameters may be replaced before the queued
  // call runs.
  auto old = std::exchange(last_, p.value);
  auto now = p.value;
  pass.after.push_back([action, old, now] { action(old, now); });
}

void TaskNode::onUpdate(UpdatePass& pass) {
  const auto& p = params();
  // An update with the same id leaves the running task alone; a new id cancels it and starts
  // another. The id, not the function, decides, since functions cannot be compared.
  if (started_ && *started_ == p.id) return;
  task_.cancel();
  started_ = p.id;
  if (!host() || !host()->loop() || !p.make) return;
  MainLoop* loop = host()->loop();
  auto make = p.make;
  // Started after the pass, so the task's first turn sees the tree it belongs to.
  auto* self = this;
  // The node may be removed between queuing and running. `self` is touched only after the host
  // confirms that this serial still belongs to the same node.
  const uint64_t serial = this->serial();
  ViewHost* h = host();
  pass.after.push_back([self, serial, h, loop, make] {
    if (h->nodeWithSerial(serial) != self) return;
    // The task's function object (a lambda's captures) must live as long as the coroutine it makes,
    // which may resume after this view is gone: a wrapper's frame keeps a copy.
    auto keep = std::make_shared<std::function<Task<void>()>>(make);
    self->task_ = spawn(*loop, [](std::shared_ptr<std::function<Task<void>()>> fn) -> Task<void> { co_await (*fn)(); }(keep));
  });
}

// Forgetting the id as well as cancelling lets the task start again if the view comes back with
// the same id.
void TaskNode::willDisappear(UpdatePass&) {
  task_.cancel();
  started_.reset();
}

void ReceiveNode::onUpdate(UpdatePass&) {
  const auto& p = params();
  // The observer calls through this shared holder, and each update replaces what is in it. A new
  // closure therefore takes effect at once without registering again.
  if (!action_) action_ = std::make_shared<std::function<void(const Notification&)>>();
  *action_ = p.action;
  // Registers again only when the centre or name changed, or when the token is no longer active,
  // as after willDisappear.
  if (center_ == p.center && name_ == p.name && token_.isActive()) return;
  token_.reset();
  center_ = p.center;
  name_ = p.name;
  if (!center_) return;
  // The observer holds the action weakly, so it does not keep the closure and its captures alive
  // after the node is gone. During a call the locked pointer does keep it alive, even if the node
  // goes away meanwhile.
  std::weak_ptr<std::function<void(const Notification&)>> weak = action_;
  token_ = center_->addObserver(name_, [weak](const Notification& n) {
    if (auto fn = weak.lock(); fn && *fn) (*fn)(n);
  });
}

void ReceiveNode::willDisappear(UpdatePass&) { token_.reset(); }

void AnimationNode::onUpdate(UpdatePass& pass) {
  const auto& p = params();
  // The first value is only recorded, so a view does not animate on appearing.
  if (!seen_) {
    seen_ = true;
    last_ = p.value;
    return;
  }
  if (!p.equal(last_, p.value)) {
    last_ = p.value;
    // Marks the pass in which the value changed. transactionOverride compares this mark with the
    // pass asking, so the animation covers that pass alone and needs no resetting afterwards.
    firedPass_ = pass.id;
  }
}

bool AnimationNode::transactionOverride(const UpdatePass& pass, std::optional<Animation>& out) const {
  if (firedPass_ != pass.id) return false;
  // Returning true with an empty `out` is meaningful: it replaces the pass's animation with none,
  // so that changes in this subtree take effect at once.
  out = params().animation;
  return true;
}

bool TransactionNode::transactionOverride(const UpdatePass& pass, std::optional<Animation>& out) const {
  // The transform works on a copy, so its changes reach this subtree and not the rest of the pass.
  // Disabling animations wins over an animation set in the same transform.
  Transaction t = pass.transaction;
  params().transform(t);
  out = t.disablesAnimations ? std::nullopt : t.animation;
  return true;
}

EnvironmentValues EnvironmentNode::childEnvironment() {
  const void* p = &params();
  // The transform is not run again while the parameters are the same object and the incoming
  // environment is identical. It must therefore depend on nothing but the environment and its
  // captures: other state it read could change without being noticed.
  if (p == lastParams_ && environment().identical(lastIn_)) return lastOut_;
  EnvironmentValues out = environment();
  params().transform(out);
  // Equal values keep the old table, so that the subtree sees no change.
  if (out.equalTo(lastOut_)) out = lastOut_;
  lastIn_ = environment();
  lastOut_ = out;
  lastParams_ = p;
  return out;
}

// Answers its own guide with the given function, and passes every other guide on to the child at
// the same size, so one explicit guide does not hide those set further in.
std::optional<double> AlignmentGuideNode::explicitAlignment(AlignmentID id, Size size) {
  if (id == params().guide) return params().value(ViewDimensions(child(), size));
  Node* c = child();
  return c ? c->alignmentGuide(id, size) : std::nullopt;
}

}  // namespace internal

// ---- View modifier functions ---------------------------------------------------------------------

View View::padding(double amount) const { return padding(EdgeInsets::all(amount)); }
View View::padding(Edges edges, double amount) const {
  EdgeInsets e;
  if (contains(edges, Edges::top)) e.top = amount;
  if (contains(edges, Edges::leading)) e.leading = amount;
  if (contains(edges, Edges::bottom)) e.bottom = amount;
  if (contains(edges, Edges::trailing)) e.trailing = amount;
  return padding(e);
}
View View::padding(EdgeInsets insets) const { return modify<PaddingNode>(*this, {insets}); }
View View::frame(std::optional<double> width, std::optional<double> height, Alignment alignment) const {
  return modify<FrameNode>(*this, {width, height, alignment});
}
View View::frame(FlexibleFrame f) const { return modify<FlexFrameNode>(*this, f); }
View View::fixedSize(bool horizontal, bool vertical) const { return modify<FixedSizeNode>(*this, {horizontal, vertical}); }
View View::aspectRatio(std::optional<double> ratio, ContentMode mode) const {
  return modify<AspectNode>(*this, {ratio, mode});
}
View View::layoutPriority(double priority) const { return modify<PriorityNode>(*this, {priority}); }
View View::offset(double x, double y) const { return modify<OffsetNode>(*this, {Size{x, y}}); }
View View::position(double x, double y) const { return modify<PositionNode>(*this, {Point{x, y}}); }
View View::alignmentGuide(HorizontalAlignment guide, std::function<double(const ViewDimensions&)> value) const {
  return modify<AlignmentGuideNode>(*this, {guide.key, std::move(value)});
}
View View::alignmentGuide(VerticalAlignment guide, std::function<double(const ViewDimensions&)> value) const {
  return modify<AlignmentGuideNode>(*this, {guide.key, std::move(value)});
}
View View::ignoresSafeArea(Edges edges) const { return modify<SafeAreaNode>(*this, {edges}); }
View View::zIndex(double z) const { return modify<ZIndexNode>(*this, {z}); }
View View::id(Identity identity) const { return modify<IdNode>(*this, {std::move(identity)}); }
View View::coordinateSpace(std::string name) const { return modify<CoordinateSpaceNode>(*this, {std::move(name)}); }
View View::layoutValueAny(uint32_t key, std::any value) const { return modify<LayoutValueNode>(*this, {key, std::move(value)}); }
View View::containerValueAny(uint32_t key, std::any value) const {
  return modify<ContainerValueNode>(*this, {key, std::move(value)});
}

// The flag at the end is what separates this from overlay: both build the same node, and it alone
// puts the content behind or in front.
View View::background(View content, Alignment alignment) const {
  return modify<OverlayNode>(*this, {std::move(content), alignment, true});
}
View View::background(ShapeStyle style) const { return background(StyleView(std::move(style))); }
View View::background(ShapeStyle style, Shape shape) const { return background(Fill(std::move(shape), std::move(style))); }
View View::overlay(View content, Alignment alignment) const {
  return modify<OverlayNode>(*this, {std::move(content), alignment, false});
}
View View::overlay(ShapeStyle style, Shape shape) const { return overlay(Fill(std::move(shape), std::move(style))); }

// The environment modifiers below all come through here. `setting` returns a changed environment
// and leaves the original alone, so a transform has to assign the result back to its argument for
// it to count.
View View::transformEnvironmentAny(std::function<void(EnvironmentValues&)> transform) const {
  return modify<EnvironmentNode>(*this, {std::move(transform)});
}
View View::foregroundStyle(ShapeStyle style) const {
  return transformEnvironmentAny([style](EnvironmentValues& e) { e = e.setting(env::foregroundStyle, std::optional<ShapeStyle>(style)); });
}
View View::tint(Color color) const {
  return transformEnvironmentAny([color](EnvironmentValues& e) { e = e.setting(env::tint, std::optional<Color>(color)); });
}
View View::font(Font font) const {
  return transformEnvironmentAny([font](EnvironmentValues& e) { e = e.setting(env::font, std::optional<Font>(font)); });
}
// Changes the font that arrives from outside, or the body font if there is none. Order matters, as
// the environment flows from the outer modifier inwards: in `text.fontWeight(w).font(f)` the
// weight is applied to `f`, while in `text.font(f).fontWeight(w)` the inner font replaces the
// weighted one.
View View::fontWeight(FontWeight weight) const {
  return transformEnvironmentAny([weight](EnvironmentValues& e) {
    Font f = e.get(env::font).value_or(Font::body());
    e = e.setting(env::font, std::optional<Font>(f.weight(weight)));
  });
}
// Works on the incoming font as fontWeight does, and the same rule of order holds.
View View::monospacedDigit() const {
  return transformEnvironmentAny([](EnvironmentValues& e) {
    Font f = e.get(env::font).value_or(Font::body());
    e = e.setting(env::font, std::optional<Font>(f.monospacedDigit()));
  });
}
View View::lineLimit(std::optional<int> lines) const {
  return transformEnvironmentAny([lines](EnvironmentValues& e) { e = e.setting(env::lineLimit, lines); });
}
View View::truncationMode(TruncationMode mode) const {
  return transformEnvironmentAny([mode](EnvironmentValues& e) { e = e.setting(env::truncationMode, mode); });
}
View View::minimumScaleFactor(double factor) const {
  return transformEnvironmentAny([factor](EnvironmentValues& e) { e = e.setting(env::minimumScaleFactor, factor); });
}
View View::multilineTextAlignment(TextAlignment alignment) const {
  return transformEnvironmentAny(
      [alignment](EnvironmentValues& e) { e = e.setting(env::multilineTextAlignment, alignment); });
}
namespace env {
const EnvironmentKey<double> tracking{"tracking", 0.0};
const EnvironmentKey<double> lineSpacing{"lineSpacing", 0.0};
}
View View::tracking(double points) const {
  return transformEnvironmentAny([points](EnvironmentValues& e) { e = e.setting(env::tracking, points); });
}

View View::lineSpacing(double points) const {
  return transformEnvironmentAny([points](EnvironmentValues& e) { e = e.setting(env::lineSpacing, points); });
}
View View::textSelection(bool enabled) const {
  return transformEnvironmentAny([enabled](EnvironmentValues& e) { e = e.setting(env::textSelectionEnabled, enabled); });
}
View View::menuStyle(MenuStyle style, MenuOpening opening) const {
  return transformEnvironmentAny([style, opening](EnvironmentValues& e) {
    e = e.setting(env::menuStyle, style).setting(env::menuOpening, opening);
  });
}

View View::menuIndicatorHidden(bool hidden) const {
  return transformEnvironmentAny([hidden](EnvironmentValues& e) { e = e.setting(env::menuIndicatorHidden, hidden); });
}

View View::labelsHidden() const {
  return transformEnvironmentAny([](EnvironmentValues& e) { e = e.setting(env::labelsHidden, true); });
}
View View::controlSize(ControlSize size) const {
  return transformEnvironmentAny([size](EnvironmentValues& e) { e = e.setting(env::controlSize, size); });
}
View View::preferredColorScheme(ColorScheme scheme) const {
  return transformEnvironmentAny([scheme](EnvironmentValues& e) { e = e.setting(env::colorScheme, scheme); });
}
View View::buttonStyle(std::shared_ptr<const ButtonStyle> style) const {
  return transformEnvironmentAny([style](EnvironmentValues& e) { e = e.setting(env::buttonStyle, style); });
}
View View::toggleStyle(std::shared_ptr<const ToggleStyle> style) const {
  return transformEnvironmentAny([style](EnvironmentValues& e) { e = e.setting(env::toggleStyle, style); });
}
View View::labeledContentStyle(std::shared_ptr<const LabeledContentStyle> style) const {
  return transformEnvironmentAny([style](EnvironmentValues& e) { e = e.setting(env::labeledContentStyle, style); });
}
View View::formStyle(std::shared_ptr<const FormStyle> style) const {
  return transformEnvironmentAny([style](EnvironmentValues& e) { e = e.setting(env::formStyle, style); });
}
// False returns the view as it is instead of setting isEnabled to true, so a view cannot enable
// itself inside a disabled parent. It also adds no node, so the chain of modifiers is one longer
// when disabled.
View View::disabled(bool disabled) const {
  if (!disabled) return *this;
  return transformEnvironmentAny([](EnvironmentValues& e) { e = e.setting(env::isEnabled, false); });
}

View View::opacity(double opacity) const { return modify<OpacityNode>(*this, {opacity}); }
View View::shadow(Color color, double radius, double x, double y) const {
  return modify<ShadowNode>(*this, {Shadow{std::move(color), radius, x, y}});
}
View View::scaleEffect(double scale, UnitPoint anchor) const { return modify<ScaleNode>(*this, {scale, scale, anchor}); }
View View::scaleEffect(double x, double y, UnitPoint anchor) const { return modify<ScaleNode>(*this, {x, y, anchor}); }
View View::rotationEffect(Angle angle, UnitPoint anchor) const { return modify<RotationNode>(*this, {angle, anchor}); }
View View::clipShape(Shape shape, FillRule rule) const { return modify<ClipNode>(*this, {std::move(shape), rule}); }
View View::contentShape(Shape shape) const { return modify<ContentShapeNode>(*this, {std::move(shape)}); }
View View::allowsHitTesting(bool enabled) const { return modify<HitTestingNode>(*this, {enabled}); }
View View::hidden(bool hidden) const { return modify<HiddenNode>(*this, {hidden}); }
View View::help(std::string tooltip) const { return modify<HelpNode>(*this, {std::move(tooltip)}); }
View View::glassEffect(GlassStyle glass, Shape shape) const { return modify<GlassNode>(*this, {std::move(glass), std::move(shape)}); }
View View::compositingGroup() const { return modify<CompositingNode>(*this, {}); }
View View::reusingDrawing() const { return modify<DrawingReuseNode>(*this, {}); }
View View::drawsInsideFrame() const { return modify<InsideFrameNode>(*this, {}); }

// onAppear and onDisappear each make a node of their own with the other action left null, which
// AppearNode checks before queuing. Both can therefore be used on one view, and more than once.
View View::onAppear(std::function<void()> action) const { return modify<AppearNode>(*this, {std::move(action), nullptr}); }
View View::onDisappear(std::function<void()> action) const { return modify<AppearNode>(*this, {nullptr, std::move(action)}); }
View View::onChangeAny(std::any value, std::function<bool(const std::any&, const std::any&)> equal,
                       std::function<void(const std::any&, const std::any&)> action, bool initial) const {
  return modify<ChangeNode>(*this, {std::move(value), std::move(equal), std::move(action), initial});
}
View View::task(Identity id, std::function<Task<void>()> task) const { return modify<TaskNode>(*this, {std::move(id), std::move(task)}); }
// The centre is stored by address, not copied, so it has to outlive the views that observe it.
View View::onReceive(NotificationCenter& center, std::string name, std::function<void(const Notification&)> action) const {
  return modify<ReceiveNode>(*this, {&center, std::move(name), std::move(action)});
}
View View::preferenceAny(const PreferenceKeyBase* key, std::any value) const {
  return modify<PreferenceNode>(*this, {key, std::move(value)});
}
View View::onPreferenceChangeAny(const PreferenceKeyBase* key, std::function<void(const std::any&)> action) const {
  return modify<PreferenceChangeNode>(*this, {key, std::move(action)});
}
View View::animationAny(std::optional<Animation> animation, std::any value,
                        std::function<bool(const std::any&, const std::any&)> equal) const {
  return modify<AnimationNode>(*this, {std::move(animation), std::move(value), std::move(equal)});
}
View View::transaction(std::function<void(Transaction&)> transform) const {
  return modify<TransactionNode>(*this, {std::move(transform)});
}
View View::transition(Transition transition) const { return modify<TransitionNode>(*this, {std::move(transition)}); }

View View::onTapGesture(int count, std::function<void()> action) const {
  return modify<TapNode>(*this, {count, CoordinateSpace::local(), [action](Point) { action(); }});
}
View View::onTapGesture(int count, CoordinateSpace space, std::function<void(Point)> action) const {
  return modify<TapNode>(*this, {count, std::move(space), std::move(action)});
}
View View::onHover(std::function<void(bool)> action) const { return modify<HoverNode>(*this, {std::move(action)}); }
View View::onContinuousHover(CoordinateSpace space, std::function<void(const HoverPhase&)> action) const {
  return modify<ContinuousHoverNode>(*this, {std::move(space), std::move(action)});
}
View View::gesture(DragGesture drag) const { return modify<DragNode>(*this, {std::move(drag)}); }
// Runs on the first press and on repeats while the key is held, not on release. Use the overload
// with phases to choose otherwise; that one passes no key and is therefore not tied to one.
View View::onKeyPress(KeyEquivalent key, std::function<KeyPress::Result()> action) const {
  return modify<KeyPressNode>(*this, {key, kKeyDown | kKeyRepeat, [action](const KeyPress&) { return action(); }});
}
View View::onKeyPress(unsigned phases, std::function<KeyPress::Result(const KeyPress&)> action) const {
  return modify<KeyPressNode>(*this, {std::nullopt, phases, std::move(action)});
}
View View::onMoveCommand(std::function<void(MoveDirection)> action) const {
  return modify<MoveCommandNode>(*this, {std::move(action)});
}
View View::onExitCommand(std::function<void()> action) const { return modify<ExitCommandNode>(*this, {std::move(action)}); }
View View::onSubmit(std::function<void()> action) const { return modify<SubmitNode>(*this, {std::move(action)}); }
// No focus state is bound, so FocusNode::onUpdate returns early and never moves the focus by
// itself.
View View::focusable(bool focusable) const { return modify<FocusNode>(*this, {focusable, nullptr, nullptr}); }
// The binding is captured by value, so the closures do not refer to the FocusState passed in,
// which may be gone when they run.
View View::focused(const FocusState<bool>& state) const {
  auto binding = state.binding();
  return focusedAny([binding] { return binding.get(); }, [binding](bool f) { binding.set(f); });
}
View View::focusedAny(std::function<bool()> isFocused, std::function<void(bool)> setFocused) const {
  return modify<FocusNode>(*this, {true, std::move(isFocused), std::move(setFocused)});
}
View View::keyboardShortcut(KeyEquivalent key, uint64_t mods) const { return keyboardShortcut(KeyboardShortcut{key, mods}); }
View View::keyboardShortcut(KeyboardShortcut shortcut) const { return modify<ShortcutNode>(*this, {std::move(shortcut)}); }
View View::cursor(Cursor cursor) const { return modify<CursorNode>(*this, {cursor}); }
View View::draggableAny(std::string type, std::function<std::any()> payload) const {
  return modify<DraggableNode>(*this, {std::move(type), std::move(payload)});
}
View View::dropDestinationAny(std::string type, std::function<bool(const std::any&, Point)> action,
                              std::function<void(bool)> isTargeted) const {
  return modify<DropNode>(*this, {std::move(type), std::move(action), std::move(isTargeted)});
}
namespace {
// Named content types live apart from the C++ type names of typed payloads.
std::string namedContentType(const std::string& contentType) { return "content-type:" + contentType; }
// Wraps a dragged string in a type of its own, which both draggable and dropDestination name: the
// drop's cast matches this exact type and would throw on a plain string.
struct TransferredData {
  std::string data;
};
}  // namespace
// The data function runs when the payload is asked for, not when the view is built, so costly data
// is not produced on every update. The type name gets a prefix: "png" becomes "content-type:png".
View View::draggable(std::string contentType, std::function<std::string()> data) const {
  return draggableAny(namedContentType(contentType), [data] { return std::any(TransferredData{data()}); });
}
View View::dropDestination(std::string contentType, std::function<bool(const std::string&, Point)> action,
                           std::function<void(bool)> isTargeted) const {
  // Uses the same prefix as draggable, which is what pairs the two and keeps typed payloads out.
  // Changing the prefix or the wrapper on one side only would break the match or the cast.
  return dropDestinationAny(
      namedContentType(contentType),
      [action](const std::any& v, Point p) { return action(std::any_cast<const TransferredData&>(v).data, p); },
      std::move(isTargeted));
}
View View::contextMenu(std::vector<View> items) const { return modify<ContextMenuNode>(*this, {std::move(items)}); }
View View::modifierKeyAlternate(uint64_t modifiers, View alternate) const {
  return modify<ModifierKeyAlternateNode>(*this, {modifiers, std::move(alternate)});
}

namespace {
// Each call starts from empty parameters and wraps the view in another node, so a chain of
// accessibility modifiers makes one node per call, each carrying just what its modifier set. `set`
// runs before this returns, which is why the callers may capture by reference and move their
// arguments out.
View accessibility(const View& v, const std::function<void(AccessibilityParams&)>& set) {
  AccessibilityParams p;
  set(p);
  return modify<AccessibilityNode>(v, std::move(p));
}
}  // namespace

View View::accessibilityLabel(std::string label) const {
  return accessibility(*this, [&](AccessibilityParams& p) { p.label = std::move(label); });
}
View View::accessibilityValue(std::string value) const {
  return accessibility(*this, [&](AccessibilityParams& p) { p.value = std::move(value); });
}
View View::accessibilityHint(std::string hint) const {
  return accessibility(*this, [&](AccessibilityParams& p) { p.hint = std::move(hint); });
}
View View::accessibilityIdentifier(std::string identifier) const {
  return accessibility(*this, [&](AccessibilityParams& p) { p.identifier = std::move(identifier); });
}
View View::accessibilityAddTraits(uint32_t traits) const {
  return accessibility(*this, [&](AccessibilityParams& p) { p.addTraits = traits; });
}
View View::accessibilityRemoveTraits(uint32_t traits) const {
  return accessibility(*this, [&](AccessibilityParams& p) { p.removeTraits = traits; });
}
View View::accessibilityHidden(bool hidden) const {
  return accessibility(*this, [&](AccessibilityParams& p) { p.hidden = hidden; });
}
View View::accessibilityElement(AccessibilityChildBehavior children) const {
  return accessibility(*this, [&](AccessibilityParams& p) { p.element = children; });
}
// A named action goes into the list, while the overload without a name fills the separate default
// action. Repeated calls add up because each makes its own node.
View View::accessibilityAction(std::string name, std::function<void()> action) const {
  return accessibility(*this, [&](AccessibilityParams& p) { p.actions.push_back({std::move(name), std::move(action)}); });
}
View View::accessibilityAction(std::function<void()> action) const {
  return accessibility(*this, [&](AccessibilityParams& p) { p.defaultAction = std::move(action); });
}
View View::accessibilityRole(std::string role) const {
  return accessibility(*this, [&](AccessibilityParams& p) { p.role = std::move(role); });
}
View View::onAccessibilityFocusChange(std::function<void(bool)> handler) const {
  return accessibility(*this, [&](AccessibilityParams& p) { p.onFocusChange = std::move(handler); });
}

}  // namespace quillmere::platform::ui
