// The effect modifiers: opacity, shadow, scale, rotation, clipping, hiding, glass, compositing groups,
// kept drawings, a still view drawn in another's stead, and drawing only inside the frame.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/KeptDrawings.h"
#include "platform/ui/MemoryAtRest.h"
#include "platform/ui/StillDrawing.h"
#include "platform/ui/UndoManager.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/Views.h"
#include "platform/ui/internal/Handlers.h"
#include "platform/ui/internal/Nodes.h"

namespace quillmere::platform::ui {

using namespace internal;

namespace {

// How far a layer reaches beyond its view's bounds, for content that overflows a little (glows, strokes).
constexpr double kLayerSlack = 24;

// Whether every child of `node` is clipped to its shape (a ClipNode): such content draws nothing beyond
// its bounds.
bool childrenAllClip(const Node& node);

struct OpacityParams {
  double opacity{1};
  friend bool operator==(const OpacityParams&, const OpacityParams&) = default;
};
class OpacityNode final : public ModifierNode<OpacityNode, OpacityParams> {
 public:
  static constexpr const char* kName = "Opacity";
  double animatedOpacity() const { return animated_.valueAt(now(), lerpDouble); }

 protected:
  double ownOpacity() const override { return animatedOpacity(); }
  void onUpdate(UpdatePass& pass) override {
    const double v = std::clamp(params().opacity, 0.0, 1.0);
    if (!seen_ || v != animated_.target) {
      auto anim = seen_ ? animationFor(pass) : std::nullopt;
      animated_.set(v, anim, pass.now, lerpDouble);
      if (anim) noteAnimation(pass.now + seconds(anim->totalDuration()));
    }
    seen_ = true;
  }
  void renderContent(GraphicsContext& ctx, Size size) override {
    const double o = animatedOpacity();
    if (o <= 0) return;
    if (o >= 1) return Node::renderContent(ctx, size);
    ctx.saveGState();
    ctx.setAlpha(ctx.alpha() * o);
    // Content clipped to its bounds draws nothing beyond them: its layer needs no slack.
    const double slack = childrenAllClip(*this) ? 0 : kLayerSlack;
    if (ctx.beginReusableTransparencyLayer(contentExtent(size).insetBy(-slack, -slack)))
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
  double drawingOverflow() const override {
    const Shadow& s = params().shadow;
    // A blur reaches about three sigma (half the radius) beyond the offset shape.
    return Node::drawingOverflow() + 2 + 1.5 * s.radius + std::max(std::abs(s.x), std::abs(s.y));
  }

 protected:
  void renderContent(GraphicsContext& ctx, Size size) override {
    const Shadow& s = params().shadow;
    const RGBA c = s.color.resolve(appearanceOf(environment()));
    if (c.alpha <= 0) return Node::renderContent(ctx, size);
    ctx.saveGState();
    // The view's radius is the context's blur radius: both are twice the Gaussian's deviation.
    ctx.setShadow({s.x, s.y}, s.radius, c);
    // The layer holds the content whole, shadows of nested views included, so none of it is cut off. The
    // blur's share is a device reach, which a scale effect does not widen: magnified, the layer (and the
    // mask blurred from it) would grow with the magnification for nothing.
    const double slack = 2 + s.radius / std::max(1.0, ctx.userSpaceMagnification()) + Node::drawingOverflow();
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
class ScaleNode final : public ModifierNode<ScaleNode, ScaleParams> {
 public:
  static constexpr const char* kName = "ScaleEffect";

 protected:
  void onUpdate(UpdatePass& pass) override {
    const Rect target{params().x, params().y, 0, 0};
    if (!seen_ || !(target == animated_.target)) {
      auto anim = seen_ ? animationFor(pass) : std::nullopt;
      animated_.set(target, anim, pass.now, lerpRect);
      if (anim) noteAnimation(pass.now + seconds(anim->totalDuration()));
    }
    seen_ = true;
  }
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
    const double v = params().angle.radians;
    if (!seen_ || v != animated_.target) {
      auto anim = seen_ ? animationFor(pass) : std::nullopt;
      animated_.set(v, anim, pass.now, lerpDouble);
      if (anim) noteAnimation(pass.now + seconds(anim->totalDuration()));
    }
    seen_ = true;
  }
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
  // Equal clips of equal content draw alike: a kept drawing with a clip in it is found again.
  friend bool operator==(const ClipParams&, const ClipParams&) = default;
};
class ClipNode final : public ModifierNode<ClipNode, ClipParams> {
 public:
  static constexpr const char* kName = "ClipShape";

 protected:
  void renderContent(GraphicsContext& ctx, Size size) override {
    const Path shape = params().shape.path(Rect{0, 0, size.width, size.height});
    // Nothing of clipped content outside the visible part can show: a scrolled-away card is not drawn.
    if (!shape.controlPointBounds().intersects(ctx.clipBoundingBox())) return;
    ctx.saveGState();
    ctx.clip(shape, params().rule, params().shape.interiorRects(Rect{0, 0, size.width, size.height}));
    Node::renderContent(ctx, size);
    ctx.restoreGState();
  }
  bool clipContains(Point local, Size size) const override {
    return params().shape.path(Rect{0, 0, size.width, size.height}).contains(local, params().rule);
  }
  bool confinesDrawingToBounds() const override { return true; }
};

bool childrenAllClip(const Node& node) {
  return !node.children().empty() && std::all_of(node.children().begin(), node.children().end(), [](const auto& c) {
    return dynamic_cast<const ClipNode*>(c.get()) != nullptr;
  });
}

struct CompositingParams {
  friend bool operator==(const CompositingParams&, const CompositingParams&) = default;
};
// The bounds of the layer drawInReusableGroup begins: `extent` and what the content may reach past it;
// content clipped to its bounds draws nothing beyond them and needs no slack.
Rect reusableGroupExtent(const Node& node, const Rect& extent) {
  const double slack = childrenAllClip(node) ? 0 : kLayerSlack;
  return extent.insetBy(-slack, -slack);
}
// `draw` in a transparency layer over `extent` and what its content may reach past it, which the context
// may keep and compose again.
template <class Draw>
void drawInReusableGroup(GraphicsContext& ctx, const Node& node, const Rect& extent, const Draw& draw) {
  if (ctx.beginReusableTransparencyLayer(reusableGroupExtent(node, extent))) draw();
  ctx.endTransparencyLayer();
}

class CompositingNode final : public ModifierNode<CompositingNode, CompositingParams> {
 public:
  static constexpr const char* kName = "CompositingGroup";

 protected:
  bool drawsOnlyChildren() const override { return true; }
  void renderContent(GraphicsContext& ctx, Size size) override {
    drawInReusableGroup(ctx, *this, contentExtent(size), [&] { Node::renderContent(ctx, size); });
  }
};

// What fully determines a subtree's drawing that does not animate or read its place: its view, its
// environment and its size.
// `marksBelow` tells apart the drawings one node kept before and after its subtree changed of itself.
struct ContentKey {
  View content;
  EnvironmentValues environment;
  Size size;
  uint64_t marksBelow;

  // A window's undo manager is its own and draws nothing: equal content shown again in another window
  // (a settings window closed and opened anew) draws the same.
  static EnvironmentValues drawn(const EnvironmentValues& environment) {
    return environment.has(env::undoManager) ? environment.setting(env::undoManager, std::shared_ptr<UndoManager>{}) : environment;
  }
  // Whether `content` in `environment` draws as this key's content does (its size aside).
  bool drawsAs(const View& otherContent, const EnvironmentValues& otherEnvironment) const {
    return content.impl().isEqual(otherContent.impl()) && environment.equalTo(drawn(otherEnvironment));
  }
  static bool equal(const void* a, const void* b) {
    const auto& x = *static_cast<const ContentKey*>(a);
    const auto& y = *static_cast<const ContentKey*>(b);
    return x.size == y.size && x.marksBelow == y.marksBelow && x.content.impl().isEqual(y.content.impl()) && x.environment.equalTo(y.environment);
  }
};
GraphicsContext::LayerKey contentLayerKey(const View& content, const EnvironmentValues& environment, Size size,
                                          uint64_t marksBelow = 0) {
  return GraphicsContext::LayerKey{std::make_shared<const ContentKey>(ContentKey{content, ContentKey::drawn(environment), size, marksBelow}),
                                   &ContentKey::equal};
}
const ContentKey* contentKeyOf(const std::optional<GraphicsContext::LayerKey>& key) {
  return key && key->equal == &ContentKey::equal ? static_cast<const ContentKey*>(key->value.get()) : nullptr;
}

// Where a reused drawing is kept: its first layer in the shared cache, or what it drew straight onto a
// clear target (with its node); or a group of its
// own in the shared cache from its second draw on, drawn plainly the first time (unless its group is found
// kept then, by an equal view drawn before); or its first layer, kept from its second draw on.
enum class KeptDrawingKind : std::uint8_t {
  firstLayer,
  onClearTarget,
  groupOnceDrawnAgain,
  groupFoundOrOnceDrawnAgain,
  firstLayerOnceDrawnAgain
};
struct ReuseParams {
  KeptDrawingKind kind{KeptDrawingKind::firstLayer};
  bool valueHoldsPlaces{false};
  bool drawnAgainAsIs{false};
  friend bool operator==(const ReuseParams&, const ReuseParams&) = default;
};
class DrawingReuseNode final : public ModifierNode<DrawingReuseNode, ReuseParams> {
 public:
  static constexpr const char* kName = "ReusingDrawing";

 protected:
  // What was kept for the view before stays only while the view and its environment (appearance, display
  // scale) draw alike.
  void onUpdate(UpdatePass&) override {
    const ContentKey* key = contentKeyOf(kept_.key());
    if (key && !key->drawsAs(content(), environment())) kept_.invalidate();
  }
  // Its kept drawing is its content's.
  bool drawsOnlyChildren() const override { return true; }
  void renderContent(GraphicsContext& ctx, Size size) override {
    const bool drawnBefore = std::exchange(drawnBefore_, true);
    const std::uint64_t releases = MemoryAtRest::timesReleased();
    const bool restedSince = std::exchange(releasesAtDraw_, releases) != releases;
    // Only the subtree's own animations and places change its drawing under an equal view: an ancestor's
    // transform, opacity or clip is part of where the layer falls, which the kept layer is matched by.
    if (!host() || subtreeAnimating() || (subtreeReadsPlace() && !params().valueHoldsPlaces))
      return Node::renderContent(ctx, size);
    switch (params().kind) {
      case KeptDrawingKind::groupOnceDrawnAgain:
      case KeptDrawingKind::groupFoundOrOnceDrawnAgain: {
        // Over what it is drawn on, the layer composed gives the pixels the plain drawing gives.
        if (!drawnBefore && params().kind == KeptDrawingKind::groupOnceDrawnAgain) return Node::renderContent(ctx, size);
        const auto previous = ctx.setLayerKey(keptKey(size));
        if (!drawnBefore && !amidAnimation() && !ctx.holdsKeptLayer(reusableGroupExtent(*this, contentExtent(size)))) {
          ctx.setLayerKey(previous);
          return Node::renderContent(ctx, size);
        }
        drawInReusableGroup(ctx, *this, contentExtent(size), [&] { Node::renderContent(ctx, size); });
        ctx.setLayerKey(previous);
        return;
      }
      case KeptDrawingKind::firstLayerOnceDrawnAgain:
        // The first time with no key: the content may then draw without the layer it would keep. So too
        // the first time after a rest (which took its layers' pixels, or came before it kept any): it draws
        // again as at its first show, and keeps from the draw after.
        if (!drawnBefore) return Node::renderContent(ctx, size);
        if (restedSince || kept_.lostItsPixels()) {
          kept_.invalidate();
          return Node::renderContent(ctx, size);
        }
        [[fallthrough]];
      case KeptDrawingKind::firstLayer: {
        const auto previous = ctx.setLayerKey(keptKey(size));
        Node::renderContent(ctx, size);
        ctx.setLayerKey(previous);
        return;
      }
      case KeptDrawingKind::onClearTarget: {
        // Kept by this node: found again while nothing below has changed of itself (its state, a press)
        // since it was drawn.
        const auto previous = ctx.setLayerKey(keptKey(size, marksBelow()));
        if (ctx.beginKeptDrawing(ctx.clipBoundingBox(), kept_.tiles())) Node::renderContent(ctx, size);
        ctx.endKeptDrawing();
        ctx.setLayerKey(previous);
        return;
      }
    }
  }

 private:
  // Whether anything in its window animates: a view that appears then is likely drawn again at the next
  // frame (its animation's steps reach the root).
  bool amidAnimation() const {
    const Node* root = this;
    while (root->parent()) root = root->parent();
    return root->subtreeAnimating();
  }
  // The key its drawing is kept under at `size`: the one held while nothing it depends on changed, so
  // that its layers are found by identity; a new one, and nothing kept, once its size or what changed
  // below it of itself (`marks`) did.
  const GraphicsContext::LayerKey& keptKey(Size size, uint64_t marks = 0) {
    const ContentKey* key = contentKeyOf(kept_.key());
    const bool same = key && key->size == size && key->marksBelow == marks && kept_.key()->drawnAgainAsIs == params().drawnAgainAsIs;
    if (same) return *kept_.key();
    GraphicsContext::LayerKey made = contentLayerKey(content(), environment(), size, marks);
    made.drawnAgainAsIs = params().drawnAgainAsIs;
    return kept_.rekey(std::move(made));
  }
  KeptDrawings kept_;
  bool drawnBefore_{false};
  // MemoryAtRest::timesReleased() at its last draw.
  std::uint64_t releasesAtDraw_{0};
};

// The main view, and in its bounds the view drawn in its stead until an animation first runs inside the
// main one. The still view's drawing is kept by the node, so that its layer leaves the cache when the
// still view is let go: it is not drawn again, and a panel's worth of such layers would crowd out the
// pieces kept for the animations.
struct StillDrawingParams {
  View still;
};
class StillDrawingNode final : public Node {
 public:
  using Params = StillDrawingParams;
  static constexpr const char* kName = "DrawnAsWhileStill";
  static const Identity* identityOf(const StillDrawingParams&) { return nullptr; }

 protected:
  Node* child(uint64_t key) const {
    for (const auto& c : children())
      if (c->key() == key && !c->isRemoving()) return c.get();
    return nullptr;
  }
  const View& still() const { return viewAs<Mod<StillDrawingNode>>().params.still; }
  void update(UpdatePass& pass) override {
    ElementList list;
    list.push_back({viewAs<Mod<StillDrawingNode>>().content, kMain});
    if (!moved_) list.push_back({still().accessibilityHidden(true).allowsHitTesting(false), kStill});
    reconcile(list, environment(), pass);
    // Once an animation has begun in the main view, the still one is let go: it is neither drawn nor kept
    // up to date again.
    if (!moved_ && child(kMain) && child(kMain)->subtreeAnimating()) {
      moved_ = true;
      list.pop_back();
      reconcile(list, environment(), pass);
      still_.discard();
    }
  }
  Size measure(const ProposedSize& p) override {
    Node* m = child(kMain);
    return m ? m->sizeThatFits(p) : Size{};
  }
  void layoutContents(Size size, UpdatePass* pass) override {
    for (const uint64_t key : {kMain, kStill})
      if (Node* c = child(key)) c->place(Rect{0, 0, size.width, size.height}, pass);
  }
  std::optional<double> explicitAlignment(AlignmentID id, Size size) override {
    Node* m = child(kMain);
    return m ? m->alignmentGuide(id, size) : std::nullopt;
  }
  void renderContent(GraphicsContext& ctx, Size size) override {
    if (Node* s = child(kStill); s && !moved_) {
      // As a kept drawing: the still view's first layer is kept under its key.
      if (!host() || s->subtreeAnimating() || s->subtreeReadsPlace()) return s->render(ctx);
      // Drawn again as it is at every frame until it is let go.
      GraphicsContext::LayerKey key = contentLayerKey(still(), environment(), size);
      key.drawnAgainAsIs = true;
      const ContentKey* kept = contentKeyOf(still_.key());
      const auto previous = ctx.setLayerKey(kept && ContentKey::equal(kept, key.value.get()) ? *still_.key() : still_.rekey(std::move(key)));
      s->render(ctx);
      ctx.setLayerKey(previous);
      return;
    }
    if (Node* m = child(kMain)) m->render(ctx);
  }

 private:
  static constexpr uint64_t kMain = 1, kStill = 2;
  bool moved_{false};
  KeptDrawings still_;
};

struct InsideFrameParams {};
class InsideFrameNode final : public ModifierNode<InsideFrameNode, InsideFrameParams> {
 public:
  static constexpr const char* kName = "DrawsInsideFrame";

 protected:
  void renderContent(GraphicsContext& ctx, Size size) override {
    const Rect clip = ctx.clipBoundingBox();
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
  void draw(GraphicsContext& ctx, Size size) override {
    const Rect r{0, 0, size.width, size.height};
    const Path p = params().shape.path(r);
    ctx.fill(p, glassFill(params().glass, appearanceOf(environment())));
    // The glass rim: a hairline of lighter tone along the edge.
    ctx.stroke(p, RGBA{1, 1, 1, isDark(appearanceOf(environment())) ? 0.18 : 0.5}, StrokeStyle(pixelLengthOf(environment())));
  }
};

}  // namespace

namespace {

// Keys the fading drawing of a modifier that draws nothing itself: its content's. The transition's own
// animation is noted on the node; only its content's would change the drawing.
bool keyFadingContent(const Node& node, const View& content, GraphicsContext& ctx, Size size) {
  if (!node.host() || node.subtreeReadsPlace()) return false;
  for (const auto& c : node.children())
    if (c->subtreeAnimating()) return false;
  ctx.setLayerKey(contentLayerKey(content, node.environment(), size));
  return true;
}

}  // namespace

bool internal::TransitionNode::keyFadingDrawing(GraphicsContext& ctx, Size size) const {
  return keyFadingContent(*this, content(), ctx, size);
}
bool internal::IdNode::keyFadingDrawing(GraphicsContext& ctx, Size size) const { return keyFadingContent(*this, content(), ctx, size); }

View View::opacity(double opacity) const { return modify<OpacityNode>(*this, {opacity}); }
View View::shadow(Color color, double radius, double x, double y) const {
  return modify<ShadowNode>(*this, {Shadow{std::move(color), radius, x, y}});
}
View View::scaleEffect(double scale, UnitPoint anchor) const { return modify<ScaleNode>(*this, {scale, scale, anchor}); }
View View::scaleEffect(double x, double y, UnitPoint anchor) const { return modify<ScaleNode>(*this, {x, y, anchor}); }
View View::rotationEffect(Angle angle, UnitPoint anchor) const { return modify<RotationNode>(*this, {angle, anchor}); }
View View::clipShape(Shape shape, FillRule rule) const { return modify<ClipNode>(*this, {std::move(shape), rule}); }
View View::hidden(bool hidden) const { return modify<HiddenNode>(*this, {hidden}); }
View View::glassEffect(GlassStyle glass, Shape shape) const { return modify<GlassNode>(*this, {std::move(glass), std::move(shape)}); }
View View::compositingGroup() const { return modify<CompositingNode>(*this, {}); }
View View::reusingDrawing() const { return modify<DrawingReuseNode>(*this, {}); }
View View::reusingDrawingFromFirstDraw() const { return modify<DrawingReuseNode>(*this, {KeptDrawingKind::firstLayer, false, true}); }
View View::reusingDrawingOnClearTarget(bool valueHoldsPlaces) const {
  return modify<DrawingReuseNode>(*this, {KeptDrawingKind::onClearTarget, valueHoldsPlaces});
}
View View::reusingFirstLayerOnceDrawnAgain() const {
  return modify<DrawingReuseNode>(*this, {KeptDrawingKind::firstLayerOnceDrawnAgain, false});
}
View View::reusingDrawingOnceDrawnAgain() const {
  return modify<DrawingReuseNode>(*this, {KeptDrawingKind::groupOnceDrawnAgain, false});
}
View View::reusingDrawingFoundOrOnceDrawnAgain() const {
  return modify<DrawingReuseNode>(*this, {KeptDrawingKind::groupFoundOrOnceDrawnAgain, false});
}
View View::drawsInsideFrame() const { return modify<InsideFrameNode>(*this, {}); }
View drawnStillUntilAnimated(View view, View still) { return modify<StillDrawingNode>(view, {std::move(still)}); }

}  // namespace quillmere::platform::ui
