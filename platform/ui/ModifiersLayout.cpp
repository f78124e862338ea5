// The layout modifiers: padding, frames (fixed and flexible), fixed size, aspect ratio, offset,
// position, the safe area, alignment guides, layout priority, z index, identity and layout values.
#include <algorithm>
#include <cmath>

#include "platform/ui/Views.h"
#include "platform/ui/internal/Handlers.h"
#include "platform/ui/internal/Nodes.h"

namespace quillmere::platform::ui {

using namespace internal;

namespace {

// Takes insets off a proposal, stopping at zero: 10 less 16 gives 0. No proposal stays none, and
// an infinite one is returned untouched, which also avoids infinity minus infinity. A negative
// amount enlarges the proposal.
std::optional<double> shrink(std::optional<double> v, double by) {
  if (!v) return v;
  if (std::isinf(*v)) return v;
  return std::max(0.0, *v - by);
}

// Bounds apply only to a value that is present. The upper bound is tested last and wins if the two
// cross: 50 with bounds 80 and 60 gives 60.
std::optional<double> clampOpt(std::optional<double> v, std::optional<double> lo, std::optional<double> hi) {
  if (!v) return v;
  double x = *v;
  if (lo && *lo > x) x = *lo;
  if (hi && *hi < x) x = *hi;
  return x;
}

struct PaddingParams {
  EdgeInsets insets;
};
// Offers the child the proposal less the insets and adds them back to its answer. With 8 on each
// side and 100 proposed, the child is offered 84; if it takes 50, the node reports 66. Negative
// insets can make the node smaller than its child, but not below zero.
class PaddingNode final : public ModifierNode<PaddingNode, PaddingParams> {
 public:
  static constexpr const char* kName = "Padding";
  bool rendersChildrenAsIs() const override { return true; }

 protected:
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
  // Asks the child with the same reduced size that layoutContents gives it, then moves the answer
  // from the child's space into this node's.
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

struct FrameParams {
  std::optional<double> width, height;
  Alignment alignment;
};
// An axis with a set length reports that length whatever the child answers; an axis without one
// passes the proposal on and takes the child's size. The child keeps its own size and may be
// smaller or larger than the frame.
class FrameNode final : public ModifierNode<FrameNode, FrameParams> {
 public:
  static constexpr const char* kName = "Frame";
  bool rendersChildrenAsIs() const override { return true; }

 protected:
  bool drawsOnlyChildren() const override { return true; }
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
    const Size s = c->sizeThatFits({f.width ? f.width : std::optional<double>(size.width),
                                    f.height ? f.height : std::optional<double>(size.height)});
    const Point o = alignedOrigin(c, s, size, f.alignment);
    c->place(Rect{o.x, o.y, s.width, s.height}, pass);
  }
  // Repeats the proposal and origin of layoutContents. The two must stay in step, or the guide
  // would no longer match where the child is placed.
  std::optional<double> explicitAlignment(AlignmentID id, Size size) override {
    const auto& f = params();
    Node* c = child();
    if (!c) return std::nullopt;
    const Size s = c->sizeThatFits({f.width ? f.width : std::optional<double>(size.width),
                                    f.height ? f.height : std::optional<double>(size.height)});
    return childGuide(c, id, alignedOrigin(c, s, size, f.alignment), s);
  }
};

class FlexFrameNode final : public ModifierNode<FlexFrameNode, FlexibleFrame> {
 public:
  static constexpr const char* kName = "FlexibleFrame";
  bool rendersChildrenAsIs() const override { return true; }

 protected:
  // The ideal length is used only where nothing was proposed, and the bounds then apply to it as
  // well.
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
    // A minimum lets the frame shrink to the proposal but not below the bound; a maximum lets it
    // grow to the proposal but not past the bound. With bounds 50 and 200, a proposal of 120 and a
    // child of 80, the first step keeps 80 and the second gives 120. With no bound on an axis, the
    // child's size stands.
    auto apply = [](double& v, std::optional<double> proposed, std::optional<double> lo, std::optional<double> hi) {
      if (lo) v = std::max(*lo, proposed ? std::min(v, *proposed) : v);
      if (hi) v = std::min(*hi, proposed ? std::max(v, *proposed) : v);
    };
    apply(r.width, cp.width, f.minW, f.maxW);
    apply(r.height, cp.height, f.minH, f.maxH);
    // An infinite maximum under an infinite proposal makes the frame infinite, so the child's own
    // answer is used for that axis.
    if (std::isinf(r.width)) r.width = c ? c->sizeThatFits(cp).width : 0;
    if (std::isinf(r.height)) r.height = c ? c->sizeThatFits(cp).height : 0;
    return r;
  }
  void layoutContents(Size size, UpdatePass* pass) override {
    const auto& f = params();
    Node* c = child();
    if (!c) return;
    // The ideal lengths play no part here, as the final size is known. If the node is given 300
    // with a maximum of 200, the child is offered 200 and aligned within the 300.
    const ProposedSize cp{clampOpt(size.width, f.minW, f.maxW), clampOpt(size.height, f.minH, f.maxH)};
    const Size s = c->sizeThatFits(cp);
    const Point o = alignedOrigin(c, s, size, f.align);
    c->place(Rect{o.x, o.y, s.width, s.height}, pass);
  }
  std::optional<double> explicitAlignment(AlignmentID id, Size size) override {
    const auto& f = params();
    Node* c = child();
    if (!c) return std::nullopt;
    const ProposedSize cp{clampOpt(size.width, f.minW, f.maxW), clampOpt(size.height, f.minH, f.maxH)};
    const Size s = c->sizeThatFits(cp);
    return childGuide(c, id, alignedOrigin(c, s, size, f.align), s);
  }
};

struct FixedSizeParams {
  bool horizontal{true}, vertical{true};
};
// Withholds the proposal on the fixed axes, so the child picks its own length there; the other
// axis passes through.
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
  // Finds the box to offer the child. The ratio is width over height; if it is missing or not
  // positive, it comes from the child's unconstrained size, and falls back to 1 if that has a zero
  // side.
  Size target(const ProposedSize& p) {
    Node* c = child();
    double r = params().ratio.value_or(0);
    if (r <= 0 && c) {
      const Size ideal = c->sizeThatFits(ProposedSize::unspecified());
      r = ideal.height > 0 ? ideal.width / ideal.height : 1;
    }
    if (r <= 0) r = 1;
    const bool wOk = p.width && std::isfinite(*p.width), hOk = p.height && std::isfinite(*p.height);
    // An infinite proposal counts as none. With no finite axis, the ideal width is kept and the
    // height follows from the ratio.
    if (!wOk && !hOk) {
      const Size ideal = c ? c->sizeThatFits(ProposedSize::unspecified()) : Size{10, 10};
      return {ideal.width, ideal.width / r};
    }
    if (wOk && !hOk) return {*p.width, *p.width / r};
    if (!wOk && hOk) return {*p.height * r, *p.height};
    const double w = *p.width, h = *p.height;
    // For a 200 by 100 proposal and a ratio of 1, the proposal is wider: fit gives 100 by 100, the
    // other mode 200 by 200. The small floor keeps a zero height from dividing by zero.
    const bool wider = w / std::max(h, 1e-9) > r;
    if (params().mode == ContentMode::fit) return wider ? Size{h * r, h} : Size{w, w / r};
    return wider ? Size{w, w / r} : Size{h * r, h};
  }
  Size measure(const ProposedSize& p) override {
    const Size t = target(p);
    Node* c = child();
    // The child has the last word: the node reports what the child answers, not the box.
    return c ? c->sizeThatFits(t) : t;
  }
  void layoutContents(Size size, UpdatePass* pass) override {
    Node* c = child();
    if (!c) return;
    const Size s = c->sizeThatFits(size);
    c->place(Rect{(size.width - s.width) / 2, (size.height - s.height) / 2, s.width, s.height}, pass);
  }
};

struct OffsetParams {
  Size offset;
};
// Shifts the content by a transform and leaves measuring and placing alone, so the child's layout
// ignores the offset. contentTransform gives the final offset at once, while
// presentedContentTransform gives the one reached so far in an animation.
class OffsetNode final : public ModifierNode<OffsetNode, OffsetParams> {
 public:
  static constexpr const char* kName = "Offset";

 protected:
  bool drawsOnlyChildren() const override { return true; }
  void onUpdate(UpdatePass& pass) override {
    const Size o = params().offset;
    // The offset travels as the origin of an empty rectangle, so that lerpRect can interpolate it.
    const Rect target{o.width, o.height, 0, 0};
    if (!(target == animated_.target)) {
      // The first update never animates, so a new view starts at its offset and does not slide in
      // from zero.
      auto anim = seen_ ? animationFor(pass) : std::nullopt;
      animated_.set(target, anim, pass.now, lerpRect);
      if (anim) noteAnimation(pass.now + seconds(anim->totalDuration()));
    }
    seen_ = true;
  }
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
class PositionNode final : public ModifierNode<PositionNode, PositionParams> {
 public:
  static constexpr const char* kName = "Position";

 protected:
  Size measure(const ProposedSize& p) override {
    Node* c = child();
    const Size ideal = c ? c->sizeThatFits(p) : Size{};
    // Answers with the proposal, passing the child's size only for axes left unspecified.
    return p.replacingUnspecified(ideal);
  }
  void layoutContents(Size size, UpdatePass* pass) override {
    Node* c = child();
    if (!c) return;
    const Size s = c->sizeThatFits(size);
    const Point at = params().position;
    // The position is the child's centre in this node's space: a 20 by 10 child at (50, 40) gets
    // its origin at (40, 35).
    c->place(Rect{at.x - s.width / 2, at.y - s.height / 2, s.width, s.height}, pass);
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

namespace internal {

// Answers its own guide from the closure without asking the child's guide, so the outermost of
// several modifiers for one guide wins. Other guides go on to the child, so modifiers for
// different guides can be stacked.
std::optional<double> AlignmentGuideNode::explicitAlignment(AlignmentID id, Size size) {
  if (id == params().guide) return params().value(ViewDimensions(child(), size));
  Node* c = child();
  return c ? c->alignmentGuide(id, size) : std::nullopt;
}

}  // namespace internal

View View::padding(double amount) const { return padding(EdgeInsets::all(amount)); }
View View::padding(Edges edges, double amount) const {
  EdgeInsets e;
  if (contains(edges, Edges::top)) e.top = amount;
  if (contains(edges, Edges::leading)) e.leading = amount;
  if (contains(edges, Edges::bottom)) e.bottom = amount;
  if (contains(edges, Edges::trailing)) e.trailing = amount;
  return padding(e);
}
// Each call adds a node, so paddings add up: two of 8 give 16 on each edge.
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
// The value is type-erased, so a reader must ask the std::any for exactly the type that was
// stored.
View View::layoutValueAny(uint32_t key, std::any value) const { return modify<LayoutValueNode>(*this, {key, std::move(value)}); }
View View::containerValueAny(uint32_t key, std::any value) const {
  return modify<ContainerValueNode>(*this, {key, std::move(value)});
}

}  // namespace quillmere::platform::ui
