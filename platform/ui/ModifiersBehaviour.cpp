// The behaviour modifiers, whose nodes are declared in internal/Handlers.h: appearing, changes, tasks,
// notifications, preferences, animations and transactions, hit testing, taps, hover, drags and drops,
// keys and focus, shortcuts, cursors, context menus and accessibility.
#include <utility>

#include "platform/ui/ViewHost.h"
#include "platform/ui/Views.h"
#include "platform/ui/internal/Handlers.h"
#include "platform/ui/internal/Nodes.h"

namespace quillmere::platform::ui {

using namespace internal;

namespace internal {

// Answers update passes for the behaviour nodes, then turns the View modifier methods into nodes
// through modify. The update hooks compare the new params with what a node remembers from earlier
// passes, and the user callbacks they raise wait in pass.after instead of running amid the pass.
// Queued work that touches a node looks it up again by serial, because the tree may have changed
// by then. The willDisappear hooks undo what an update set up, so a node that comes back starts
// afresh. Accessibility modifiers alone do more than pack their arguments: they merge with the
// accessibility modifier they directly wrap where the two can read as one.
void FocusNode::onUpdate(UpdatePass&) {
  // A bound state that says "focused" moves focus here (after the pass, once the subtree exists).
  if (!params().isFocused || !host()) return;
  bool wants = false;
  // The bound state is read inside the tracker, with markDirty as the change callback, so a later
  // change of that state brings the node back to this method.
  tracker_.track([&] { wants = params().isFocused(); }, [this] { markDirty(); });
  ViewHost* h = host();
  // The queued closure carries the serial and not this: the node may be gone when it runs, and the
  // lookup then gives null.
  const uint64_t serial = this->serial();
  h->afterUpdate([h, serial, wants] {
    Node* self = h->nodeWithSerial(serial);
    if (!self) return;
    Node* focused = h->focusedNode();
    bool inside = false;
    // Walking up from the focused node counts focus on a descendant as focus here.
    for (Node* n = focused; n; n = n->parent())
      if (n == self) inside = true;
    // Focus moves only where state and tree disagree. A focused descendant keeps its focus when
    // the state says true, and focus elsewhere in the window is left alone when it says false.
    if (wants && !inside) h->focus(self);
    if (!wants && inside) h->focus(nullptr);
  });
}

// Children see isFocused as true while the focused node is this one or lies below it. Otherwise
// the environment passes through unchanged, so a true value inherited from further out is not
// turned off.
EnvironmentValues FocusNode::childEnvironment() {
  if (!host()) return environment();
  bool inside = false;
  for (Node* n = host()->focusedNode(); n; n = n->parent())
    if (n == this) inside = true;
  return inside ? environment().setting(env::isFocused, true) : environment();
}

void AppearNode::onUpdate(UpdatePass& pass) {
  if (appeared_) return;
  // Set even when there is no onAppear action: a node made by onDisappear has none, and
  // willDisappear acts only on a node marked as appeared.
  appeared_ = true;
  if (auto fn = params().onAppear) pass.after.push_back(fn);
}

void AppearNode::willDisappear(UpdatePass& pass) {
  if (!appeared_) return;
  // Clearing the flag makes a second call harmless and lets onAppear fire again if the node is
  // updated later.
  appeared_ = false;
  if (auto fn = params().onDisappear) pass.after.push_back(fn);
}

// Reports a value that differs from the one seen in the last pass. With initial set, a first value
// of 3 calls action(3, 3); a later 5 calls action(3, 5); another 5 calls nothing.
void ChangeNode::onUpdate(UpdatePass& pass) {
  const auto& p = params();
  if (!seen_) {
    seen_ = true;
    last_ = p.value;
    if (p.initial) {
      // p refers to the node's current params, which may be replaced before the queue runs, so the
      // closure takes copies.
      auto action = p.action;
      auto v = p.value;
      pass.after.push_back([action, v] { action(v, v); });
    }
    return;
  }
  if (p.equal(last_, p.value)) return;
  auto action = p.action;
  // last_ takes the new value now, not when the action runs, so the next comparison is right even
  // if the action is still waiting.
  auto old = std::exchange(last_, p.value);
  auto now = p.value;
  pass.after.push_back([action, old, now] { action(old, now); });
}

// Ties one running task to the id. While the id stays equal the task runs on, even if the view was
// rebuilt with a new make function; a different id cancels it and queues a new one.
void TaskNode::onUpdate(UpdatePass& pass) {
  const auto& p = params();
  if (started_ && *started_ == p.id) return;
  // Cancelling comes before the exits below, so a changed id stops the old task even when no new
  // one can be started.
  task_.cancel();
  started_ = p.id;
  if (!host() || !host()->loop() || !p.make) return;
  MainLoop* loop = host()->loop();
  auto make = p.make;
  // Started after the pass, so the task's first turn sees the tree it belongs to.
  auto* self = this;
  const uint64_t serial = this->serial();
  ViewHost* h = host();
  pass.after.push_back([self, serial, h, loop, make] {
    // self is only compared until the lookup by serial confirms that the node still exists; it
    // must not be dereferenced before this check.
    if (h->nodeWithSerial(serial) != self) return;
    // The task's function object (a lambda's captures) must live as long as the coroutine it makes,
    // which may resume after this view is gone: a wrapper's frame keeps a copy.
    auto keep = std::make_shared<std::function<Task<void>()>>(make);
    // The wrapper lambda captures nothing and takes the pointer as a parameter, because a
    // coroutine copies its parameters into its frame, while captures would die with the temporary
    // lambda.
    self->task_ = spawn(*loop, [](std::shared_ptr<std::function<Task<void>()>> fn) -> Task<void> { co_await (*fn)(); }(keep));
  });
}

void TaskNode::willDisappear(UpdatePass&) {
  task_.cancel();
  // Forgetting the id lets the same id start a task again if the node returns.
  started_.reset();
}

// Keeps one observer across updates. The action sits in a shared box that is overwritten on each
// pass, so a rebuilt view's new closure takes effect without subscribing again.
void ReceiveNode::onUpdate(UpdatePass&) {
  const auto& p = params();
  if (!action_) action_ = std::make_shared<std::function<void(const Notification&)>>();
  *action_ = p.action;
  // Only another center, another name or an inactive token calls for a new subscription.
  if (center_ == p.center && name_ == p.name && token_.isActive()) return;
  // The old observer goes first, so a change to a null center leaves none behind.
  token_.reset();
  center_ = p.center;
  name_ = p.name;
  if (!center_) return;
  // The observer holds the box weakly: once the node and its action_ are gone, a notification
  // finds nothing to call. During a call, the locked pointer keeps the box alive.
  std::weak_ptr<std::function<void(const Notification&)>> weak = action_;
  token_ = center_->addObserver(name_, [weak](const Notification& n) {
    if (auto fn = weak.lock(); fn && *fn) (*fn)(n);
  });
}

void ReceiveNode::willDisappear(UpdatePass&) { token_.reset(); }

void AnimationNode::onUpdate(UpdatePass& pass) {
  const auto& p = params();
  // The first value is only recorded, so a view's arrival does not count as a change to animate.
  if (!seen_) {
    seen_ = true;
    last_ = p.value;
    return;
  }
  if (!p.equal(last_, p.value)) {
    last_ = p.value;
    // The stamp limits the override to this pass: a change seen in pass 7 applies the animation in
    // pass 7, and in pass 8 transactionOverride returns false again.
    firedPass_ = pass.id;
    pass.animationValueChanged = true;
  }
}

bool AnimationNode::transactionOverride(const UpdatePass& pass, std::optional<Animation>& out) const {
  if (firedPass_ != pass.id) return false;
  // An empty animation is still an override: the method returns true with no animation in out,
  // which differs from returning false and leaving out untouched.
  out = params().animation;
  return true;
}

bool TransactionNode::transactionOverride(const UpdatePass& pass, std::optional<Animation>& out) const {
  // The transform works on a copy, so its edits reach the caller only through out and leave the
  // pass's own transaction as it was.
  Transaction t = pass.transaction;
  params().transform(t);
  // disablesAnimations wins even when the transform also sets an animation.
  out = t.disablesAnimations ? std::nullopt : t.animation;
  return true;
}

}  // namespace internal

View View::contentShape(Shape shape) const { return modify<ContentShapeNode>(*this, {std::move(shape)}); }
View View::allowsHitTesting(bool enabled) const { return modify<HitTestingNode>(*this, {enabled}); }
View View::help(std::string tooltip) const { return modify<HelpNode>(*this, {std::move(tooltip), {}}); }
View View::help(std::function<std::string()> tooltip) const { return modify<HelpNode>(*this, {{}, std::move(tooltip)}); }
View View::onAppear(std::function<void()> action) const { return modify<AppearNode>(*this, {std::move(action), nullptr}); }
View View::onDisappear(std::function<void()> action) const { return modify<AppearNode>(*this, {nullptr, std::move(action)}); }
View View::onChangeAny(std::any value, std::function<bool(const std::any&, const std::any&)> equal,
                       std::function<void(const std::any&, const std::any&)> action, bool initial) const {
  return modify<ChangeNode>(*this, {std::move(value), std::move(equal), std::move(action), initial});
}
View View::task(Identity id, std::function<Task<void>()> task) const { return modify<TaskNode>(*this, {std::move(id), std::move(task)}); }
// The params keep a pointer to center, which must therefore outlive the node's use of it.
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
  // The location is dropped by the wrapper, so the choice of local space has no effect on the
  // action.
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
View View::onKeyPress(KeyEquivalent key, std::function<KeyPress::Result()> action) const {
  // The phases cover key down and repeat, so holding the key calls the action again.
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
// With no isFocused function, FocusNode::onUpdate returns at once and never moves focus by itself.
View View::focusable(bool focusable) const { return modify<FocusNode>(*this, {focusable, nullptr, nullptr}); }
View View::focused(const FocusState<bool>& state) const {
  // Both closures hold their own copy of the binding, so neither refers to the state parameter
  // after this call returns.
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
// A type of its own for the payload, so that dropDestination can cast the std::any back to exactly
// what draggable put in.
struct TransferredData {
  std::string data;
};
}  // namespace
// A content type of text/plain is matched as content-type:text/plain. The data function runs when
// the payload is asked for, not when the view is built.
View View::draggable(std::string contentType, std::function<std::string()> data) const {
  return draggableAny(namedContentType(contentType), [data] { return std::any(TransferredData{data()}); });
}
// The any_cast throws on any payload other than TransferredData, so the prefixed type names must
// stay reserved for draggable.
View View::dropDestination(std::string contentType, std::function<bool(const std::string&, Point)> action,
                           std::function<void(bool)> isTargeted) const {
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
// Whether `outer` can fold into the accessibility modifier it wraps: neither hides, and `outer` makes no
// element of its own, so the chain reads as one set of overrides on whatever `inner` describes.
bool folds(const AccessibilityParams& outer, const AccessibilityParams& inner) {
  // An inner element is allowed: a label put on an element folds into it. An element made around a
  // label does not fold, since the label belongs to what lies inside.
  return !outer.element && !outer.hidden && !inner.hidden;
}

// The overrides of the two as the accessibility tree merges a chain: the outer's values win, traits and
// actions gather (the outer's actions first), the element is the inner's.
AccessibilityParams folded(AccessibilityParams outer, const AccessibilityParams& inner) {
  if (!outer.label) outer.label = inner.label;
  if (!outer.value) outer.value = inner.value;
  if (!outer.hint) outer.hint = inner.hint;
  if (!outer.identifier) outer.identifier = inner.identifier;
  if (!outer.role) outer.role = inner.role;
  // The masks are united bit by bit: 0x1 over 0x4 gives 0x5. Added and removed traits gather
  // separately, so one trait can end up in both masks.
  outer.addTraits |= inner.addTraits;
  outer.removeTraits |= inner.removeTraits;
  // Nothing is lost here, because folds has already turned away an outer that makes an element.
  outer.element = inner.element;
  // Adding action a and then action b gives the list b, a, as the modifier applied last is the
  // outer one.
  outer.actions.insert(outer.actions.end(), inner.actions.begin(), inner.actions.end());
  if (!outer.defaultAction) outer.defaultAction = inner.defaultAction;
  if (!outer.onFocusChange) outer.onFocusChange = inner.onFocusChange;
  return outer;
}

// A chain of accessibility modifiers (an element's label, traits and action) is one node, as it reads as
// one, rather than a node per modifier that each update, layout and drawing passes through.
View accessibility(const View& v, const std::function<void(AccessibilityParams&)>& set) {
  // set runs once and before this function returns: the callers' lambdas capture by reference and
  // move their arguments out, so it can be neither stored nor called twice.
  AccessibilityParams p;
  set(p);
  // Only the directly wrapped modifier is looked at, so any other modifier in between starts a new
  // node. Folding wraps inner's content in place of inner and copies its params, leaving other
  // holders of that view unaffected.
  if (const auto* inner = dynamic_cast<const Mod<AccessibilityNode>*>(&v.impl()); inner && folds(p, inner->params))
    return modify<AccessibilityNode>(inner->content, folded(std::move(p), inner->params));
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
View View::accessibilityAction(std::string name, std::function<void()> action) const {
  return accessibility(*this, [&](AccessibilityParams& p) { p.actions.push_back({std::move(name), std::move(action)}); });
}
// Unlike named actions, which gather, there is one default action, and the one applied last wins.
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
