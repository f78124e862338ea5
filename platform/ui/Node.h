// Node: the persistent counterpart of a view in a ViewHost's tree. A node keeps what outlives one
// evaluation: identity (its key among its siblings and its kind), state slots, the environment it was
// given, its layout (size caches and its frame in its parent), animations and transitions, and the
// hooks that drawing, hit testing, input and accessibility call. Subclasses implement the primitives,
// modifiers and containers; program code meets nodes only through the test harness.
//
// Coordinates: a node's frame is in its parent's local space; its own local space has its top-left at
// the origin. Effects (offset, scale, rotation) transform its content without changing its frame.
#pragma once

#include <any>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/runloop/Observable.h"
#include "platform/ui/Environment.h"
#include "platform/ui/LayoutTypes.h"
#include "platform/ui/Transaction.h"
#include "platform/ui/Transition.h"
#include "platform/ui/View.h"
#include "platform/ui/internal/InlineVector.h"
#include "platform/ui/internal/OwnedList.h"

namespace quillmere::platform::ui {

class GraphicsContext;
class ViewHost;
class Node;
struct AXNodeInfo;

// What one update pass carries: the transaction of the changes it applies and the callbacks it runs
// when the tree is consistent again (appear, disappear, change handlers).
struct UpdatePass {
  ViewHost* host{nullptr};
  Transaction transaction;
  Duration now{0};
  std::vector<std::function<void()>> after;
  bool initialMount{false};
  uint64_t id{0};
  // An .animation(_:value:) modifier saw its value change in this pass: only then may one override the
  // transaction for its subtree.
  bool animationValueChanged{false};
};

// An animated value of a node: where it was when the change happened and where it goes.
template <class T>
struct Animated {
  T target{};
  T from{};
  std::optional<Animation> animation;
  Duration start{0};

  // Sets a new target; animates from the currently shown value when `animation` is given.
  void set(const T& value, const std::optional<Animation>& anim, Duration now, T (*lerp)(const T&, const T&, double)) {
    if (anim) {
      from = valueAt(now, lerp);
      animation = anim;
      start = now;
    } else {
      animation.reset();
    }
    target = value;
  }
  T valueAt(Duration now, T (*lerp)(const T&, const T&, double)) const {
    if (!animation) return target;
    const double t = toSeconds(now - start);
    if (animation->isComplete(t)) return target;
    return lerp(from, target, animation->progress(t));
  }
  bool animating(Duration now) const { return animation && !animation->isComplete(toSeconds(now - start)); }
};

double lerpDouble(const double& a, const double& b, double t);
Rect lerpRect(const Rect& a, const Rect& b, double t);
RGBA lerpRGBA(const RGBA& a, const RGBA& b, double t);

class Node {
 public:
  Node();
  virtual ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // ---- Identity and tree
  uint64_t serial() const { return serial_; }
  uint64_t key() const { return key_; }
  const void* kind() const { return kind_; }
  Node* parent() const { return parent_; }
  ViewHost* host() const { return host_; }
  int depth() const { return depth_; }
  const internal::OwnedList<Node>& children() const { return children_; }
  const View& view() const { return view_; }
  const EnvironmentValues& environment() const { return env_; }
  // A readable name for test messages ("Text", "Padding", the custom view's type...).
  virtual std::string debugName() const;

  // ---- Updates
  // First update of a new node.
  void mount(ViewHost& host, Node* parent, const Element& element, const EnvironmentValues& env, UpdatePass& pass);
  // A later update from the parent with a (possibly) new view and environment.
  void receive(const View& view, const EnvironmentValues& env, UpdatePass& pass);
  // Something the node read changed: it is updated again in the next pass.
  void markDirty();
  bool isDirty() const { return dirty_; }
  // How many times a node below this one was marked dirty (a change it read of itself, not a new view).
  uint64_t marksBelow() const { return marksBelow_; }
  // Re-runs the node's update with its current view and environment (for a dirty node).
  void refresh(UpdatePass& pass);
  // After an update that began at mark count `marksBefore`: clean, unless something it had read changed
  // while it ran; such a node stays scheduled, so the change is not lost.
  void settle(uint64_t marksBefore);
  // Whether the node can take `view` as its next description (same kind, same explicit identity).
  bool accepts(const View& view) const;

  // ---- Layout
  Size sizeThatFits(const ProposedSize& proposal);
  void place(const Rect& frame, UpdatePass* pass = nullptr);
  const Rect& frame() const { return frame_.target; }
  // The frame drawn now (an animation may be moving it).
  Rect presentedFrame() const;
  // Clears this node's size caches and its ancestors'; the host lays out again. Below a node that is
  // placing the children it has just rebuilt (see LayoutScope), the walk ends at that node.
  void invalidateLayout();
  // The guide's explicit value for a size (cached with the sizes); none when the view sets none.
  std::optional<double> alignmentGuide(AlignmentID id, Size size);
  virtual std::optional<double> explicitAlignment(AlignmentID id, Size size);
  virtual double layoutPriority() { return 0; }
  virtual bool isSpacer() const { return false; }
  // What a node may contribute that others look for across a whole subtree; a subtree without any node
  // of a kind is not searched for it. A node kind that is a source of guides, baselines, priorities or
  // preferences (rather than passing its children's on) must answer its trait here.
  enum Trait : unsigned {
    kPreference = 1,       // sets or watches a preference
    kAlignmentGuide = 2,   // sets an explicit alignment guide
    kTextBaseline = 4,     // has text baselines
    kLayoutPriority = 8,   // sets a layout priority
    kLazyContent = 16,     // mounts its elements as a scroll view brings them within reach
    kSpacer = 32,          // a spacer
    kZIndex = 64,          // sets a z-index
    kRepresentedView = 128,  // shows a platform view
    kKeyboardShortcut = 256,  // gives its content a keyboard shortcut (registered with its host)
  };
  virtual unsigned traits() const { return 0; }
  // Whether a node mounted in this subtree (this one included) has the trait.
  bool subtreeHas(Trait trait) const;
  virtual double zIndex() const { return 0; }
  // How far this node's drawing may reach outside its frame (shadows): the widest of its children's.
  virtual double drawingOverflow() const;
  // What this node's content (its own drawing and its children's) covers in its content space (after its
  // content transform), for content of `size`: its bounds, and each child where its frame, transition and
  // effects put it. A layer that fades or groups the content takes this, so that a child placed by an
  // offset outside its parent's frame is not cut off.
  Rect contentExtent(Size size) const;
  // The same before the content transform (the bounds alone when the node confines its drawing to them).
  Rect drawnExtent(Size size) const;
  // Whether nothing this subtree draws leaves drawnExtent(): each drawing is cut to the bounds of a node
  // that confines it, reached through nodes that draw nothing of their own.
  bool drawingConfined() const;
  // For such a subtree, the union of the bounds of the nodes that cut its drawing, placed as render()
  // places them (none when no such node is shown): nothing it draws lies outside.
  std::optional<Rect> confinedExtent(Size size) const;
  // The local-to-host transform (model values: layout frames and effects, no animation).
  AffineTransform transformToHost() const;
  // The frame in host (window content) coordinates: the bounding box of the local bounds.
  Rect frameInHost() const;
  // The frame in the coordinate space named by an ancestor's .coordinateSpace(name) (host when none).
  Rect frameIn(const CoordinateSpace& space) const;
  // Converts a host point into this node's local space.
  Point convertFromHost(Point p) const;

  // ---- Drawing
  void render(GraphicsContext& ctx);
  // The opacity this node applies now (an opacity modifier, a running transition), ancestors excluded.
  double presentedOpacity() const;
  // The effects of the running transition now (identity when none).
  Transition::Effects transitionEffects() const;
  // Whether a node of this subtree (this one included) has an animation or transition running now.
  bool subtreeAnimating() const { return host_ && now() < subtreeAnimatingUntil_; }
  // Whether a geometry reader of this subtree read its frame in a coordinate space, so that what it
  // builds may follow the subtree's place and not only its size and inputs (sticky).
  bool subtreeReadsPlace() const { return readsPlace_; }
  // A geometry reader at this node read its frame: marks this node and its ancestors.
  void noteReadsPlace();

  // ---- Hit testing: `p` in the parent's local space; the deepest node that takes the point.
  Node* hitTest(Point p);
  bool isHidden() const { return hidden_; }
  bool isRemoving() const { return removing_; }
  bool isEnabled() const { return env_.get(env::isEnabled); }

  // ---- Accessibility
  virtual void describeAccessibility(AXNodeInfo& /*info*/) {}
  // An enclosing scroll view moved its content: geometry readers below measure their frames again.
  virtual void enclosingScrollDidMove() {
    for (auto& c : children_) c->enclosingScrollDidMove();
  }
  // The local-to-parent transform (model values).
  AffineTransform localToParent() const;

  // Internal (host and node kinds).
  void setHidden(bool hidden) { hidden_ = hidden; }
  internal::OwnedList<Node>& mutableChildren() { return children_; }
  // The transition found on this node or the single-child chain under it.
  const Transition* findTransition() const;
  void beginInsertion(const Transition& t, const Animation& a, Duration now);
  // Starts the removal transition; answers its total duration (none: remove now).
  std::optional<double> beginRemoval(const Transition& t, const Animation& a, Duration now);
  bool transitionActive(Duration now) const;
  void detachFromHost();

 protected:
  // Applies view_ and env_: reads the description, updates own values, reconciles children.
  virtual void update(UpdatePass& pass) = 0;
  virtual Size measure(const ProposedSize& proposal);
  virtual void layoutContents(Size size, UpdatePass* pass);
  // Own drawing under the children, and over them.
  virtual void draw(GraphicsContext& /*ctx*/, Size /*size*/) {}
  virtual void drawOver(GraphicsContext& /*ctx*/, Size /*size*/) {}
  // The transform applied to the content (local space), and the render hooks of effect nodes.
  virtual AffineTransform contentTransform(Size /*size*/) const { return {}; }
  virtual double ownOpacity() const { return 1; }
  virtual AffineTransform presentedContentTransform(Size size) const { return contentTransform(size); }
  virtual void renderContent(GraphicsContext& ctx, Size size);
  // Clips in the node's own space before the content transform applies (scroll views).
  virtual void clipContent(GraphicsContext& /*ctx*/, Size /*size*/) {}
  // While the node fades in or out by its transition alone: sets on `ctx` the key of what fully determines
  // its drawing, so that the fade composes one kept layer at every frame instead of drawing it afresh;
  // false, setting nothing, where its drawing may change from frame to frame.
  virtual bool keyFadingDrawing(GraphicsContext& /*ctx*/, Size /*size*/) const { return false; }
  void renderChildren(GraphicsContext& ctx);
  // Whether the node itself takes a point of its bounds (shapes, text, colours do).
  virtual bool hitsSelf(Point /*local*/, Size /*size*/) const { return false; }
  // A clip for hit testing and drawing of children (clipShape, scroll views).
  virtual bool clipContains(Point /*local*/, Size /*size*/) const { return true; }
  virtual bool allowsHitTesting() const { return true; }
  // Whether nothing of the node's drawing leaves its bounds (it clips to them, or promises so).
  virtual bool confinesDrawingToBounds() const { return false; }
  // Whether the node draws nothing of its own, its children's drawing composed where they put it (nodes
  // that place, group, key or identify their content).
  virtual bool drawsOnlyChildren() const { return false; }
  // Whether drawing the node sets nothing of the drawing state (no drawing, clip, transform or opacity of
  // its own; handlers, identities, components): at its parent's origin it draws its children as they are,
  // with no state to save and restore around them.
  virtual bool rendersChildrenAsIs() const { return false; }

  // Called on every node of a subtree that is about to leave the tree (disappear handlers, tasks).
  virtual void willDisappear(UpdatePass& /*pass*/) {}
  // A transaction override in force for this subtree during `pass` (an .animation(_:value:) whose value
  // changed, or a .transaction modifier): true with `out` set (none: no animation).
  virtual bool transactionOverride(const UpdatePass& /*pass*/, std::optional<Animation>& /*out*/) const {
    return false;
  }
  // Whether transactionOverride may answer true whatever the pass (a .transaction modifier).
  virtual bool overridesEveryTransaction() const { return false; }

  // Helpers for subclasses.
  void reconcile(std::span<const Element> elements, const EnvironmentValues& env, UpdatePass& pass);
  void reconcileSingle(const View& view, const EnvironmentValues& env, UpdatePass& pass);
  Node* child() const { return children_.empty() ? nullptr : children_.front().get(); }
  // Children that take part in layout (not being removed, unless `includeRemoving`).
  using NodeList = internal::InlineVector<Node*, 16>;
  NodeList layoutChildren(bool includeRemoving = false) const;
  // The children in drawing order when a z-index reorders them; empty when their order is that already.
  std::vector<Node*> zReorderedChildren() const;
  Duration now() const;
  // The animation in force for changes of this node in `pass` (nullopt: jump).
  std::optional<Animation> animationFor(const UpdatePass& pass) const;
  // An animation of this node runs until `until`: the host animates, and this subtree and every one
  // holding it count as animating until then.
  void noteAnimation(Duration until);
  // The node's size is its first child's for every proposal: its own sizes are not kept, the child
  // answers (a chain of modifiers over one view keeps that view's sizes once, not once per modifier).
  void keepChildSize() { sizeIsChilds_ = true; }
  // Held by a node whose size does not depend on its children while it rebuilds them in its own layout
  // and places them right after: what the rebuild invalidates stays below it, so its ancestors keep their
  // sizes and the host does not lay everything out again. Ancestors may align by guides and baselines
  // from below: with one there before, nothing is held; with one brought by the rebuild, what was held
  // goes on up.
  class LayoutScope {
   public:
    explicit LayoutScope(Node& node);
    ~LayoutScope();
    LayoutScope(const LayoutScope&) = delete;
    LayoutScope& operator=(const LayoutScope&) = delete;

   private:
    Node& node_;
    bool contained_;
  };

  template <class Impl>
  const Impl& viewAs() const {
    return static_cast<const Impl&>(view_.impl());
  }

  // Size cache: the answers to the proposals since the sizes were last cleared. The first few are held in
  // the node (a new node's first measure would otherwise allocate, and every node is measured); a node
  // asked for more (a text deep in nested stacks, whose probes multiply) keeps the rest in a block of
  // its own, so that a pass going round its proposals again finds them all instead of measuring afresh.
  class SizeCache {
   public:
    static constexpr std::size_t kCapacity = 6;
    static constexpr std::size_t kMoreCapacity = 26;
    void clear() { count_ = next_ = 0; }
    // The answer kept for `proposal`, or null. Proposals compare as two words each: every node is asked
    // again and again, and most answers come from here.
    const Size* find(const ProposedSize& proposal) const {
      Key k;
      if (!keyOf(proposal, k)) return nullptr;
      const std::size_t inNode = std::min<std::size_t>(count_, kCapacity);
      for (std::size_t i = 0; i < inNode; ++i)
        if (keys_[i].width == k.width && keys_[i].height == k.height) return &sizes_[i];
      for (std::size_t i = kCapacity; i < count_; ++i) {
        const Entry& e = (*more_)[i - kCapacity];
        if (e.key.width == k.width && e.key.height == k.height) return &e.size;
      }
      return nullptr;
    }
    // Replaces the oldest answer of the block once all are taken.
    void add(const ProposedSize& proposal, Size size) {
      Key k;
      if (!keyOf(proposal, k)) return;
      if (count_ < kCapacity) {
        keys_[count_] = k;
        sizes_[count_] = size;
        ++count_;
        return;
      }
      if (!more_) more_ = std::make_unique<std::array<Entry, kMoreCapacity>>();
      std::size_t at;
      if (count_ < kCapacity + kMoreCapacity) {
        at = count_ - kCapacity;
        ++count_;
      } else {
        at = next_;
        next_ = static_cast<uint8_t>((next_ + 1) % kMoreCapacity);
      }
      (*more_)[at] = Entry{k, size};
    }

   private:
    struct Key {
      uint64_t width, height;
    };
    struct Entry {
      Key key;
      Size size;
    };
    // Equal words for equal proposals: an unspecified dimension has a word no number has, -0 is 0. A
    // dimension that is not a number equals nothing, so it has no key and no answer is kept for it.
    static bool wordOf(const std::optional<double>& v, uint64_t& out) {
      if (!v) {
        out = kUnspecified;
        return true;
      }
      if (std::isnan(*v)) return false;
      out = std::bit_cast<uint64_t>(*v + 0.0);
      return true;
    }
    static bool keyOf(const ProposedSize& p, Key& out) { return wordOf(p.width, out.width) && wordOf(p.height, out.height); }
    // A quiet NaN's pattern: no number proposed has it.
    static constexpr uint64_t kUnspecified = 0x7ff8'0000'0000'0abcull;
    std::array<Key, kCapacity> keys_{};
    std::array<Size, kCapacity> sizes_{};
    uint8_t count_{0}, next_{0};
    // Kept once allocated: a node asked for many proposals once is asked for as many again.
    std::unique_ptr<std::array<Entry, kMoreCapacity>> more_;
  };
  SizeCache sizeCache_;
  // The proposal the node was last asked to size itself for: the one its parent sized it by just before
  // placing it.
  std::optional<ProposedSize> lastProposal_;
  struct GuideEntry {
    uint32_t id;
    Size size;
    std::optional<double> value;
  };
  std::vector<GuideEntry> guideCache_;
  Tracker tracker_;

 private:
  template <typename F>
  void forEachDrawnChild(F&& visit) const;
  friend class ViewHost;
  // A new child for `element`, mounted, its insertion transition begun when `animated`.
  std::unique_ptr<Node> mountChild(const Element& element, const EnvironmentValues& env, UpdatePass& pass, bool animated);
  void disappearTree(UpdatePass& pass);
  bool sweepRemoved(Duration now, UpdatePass& pass);
  // Adds `delta` to the count of nodes being removed below each ancestor.
  void countRemovalsAbove(int delta);

  static uint64_t nextSerial();
  uint64_t serial_{nextSerial()};
  uint64_t key_{0};
  const void* kind_{nullptr};
  Identity explicitId_;
  Node* parent_{nullptr};
  ViewHost* host_{nullptr};
  int depth_{0};
  View view_;
  EnvironmentValues env_;
  // The display scale of env_ (at least 1), which every placement snaps to.
  double scale_{1};
  internal::OwnedList<Node> children_;
  Animated<Rect> frame_;
  bool placed_{false};
  bool layoutValid_{false};  // the subtree is laid out for the current frame
  bool dirty_{false};
  // Counts markDirty calls, so that an update can tell whether it was marked again while it ran.
  uint64_t marks_{0};
  uint64_t marksBelow_{0};
  bool hidden_{false};
  bool removing_{false};
  bool readsPlace_{false};
  bool sizeIsChilds_{false};
  // Set while update() runs from receive or refresh, which invalidate this node's layout (and its
  // ancestors') right after: an invalidation from below stops short of it.
  bool updating_{false};
  // Whether an ancestor overrides every transaction (see overridesEveryTransaction).
  bool transactionOverrideAbove_{false};
  // While a LayoutScope holds the node: kContaining, and kContained once an invalidation stopped here.
  enum Containment : uint8_t { kNotContaining, kContaining, kContained };
  Containment containment_{kNotContaining};
  // The latest end of an animation noted by this node or one below it.
  Duration subtreeAnimatingUntil_{0};
  void countTraits(int delta);
  // How many nodes of this subtree, this one included, have each trait (by the trait's bit).
  std::array<int, 8> traitCounts_{};
  // The running insertion or removal transition; held apart, as few nodes ever run one and every node
  // is made and measured (a smaller node is quicker to make).
  struct TransitionState {
    Transition transition;
    Animation animation;
    Duration start{0};
    bool insertion{true};
  };
  std::unique_ptr<TransitionState> transition_;
  std::optional<Duration> removeAt_;
  // How many nodes below this one (not counting it) are being removed: a sweep of removals, which runs at
  // every fade's frame while views fade out, looks only into subtrees that hold some. A subtree dropped
  // otherwise may leave it too high, which only makes a sweep look further.
  int removalsBelow_{0};
};

}  // namespace quillmere::platform::ui
