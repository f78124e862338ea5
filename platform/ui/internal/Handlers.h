// The modifier nodes that take input or carry per-view behaviour the host looks for: gestures, hover,
// keys, focus, shortcuts, cursors, tooltips, drag and drop, context menus, hit-testing switches,
// accessibility, lifecycle and preferences.
#pragma once

#include <any>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/runloop/Task.h"
#include "platform/ui/internal/Gestures.h"
#include "platform/ui/internal/Modifier.h"

namespace quillmere::platform::ui::internal {

// A double tap has a count of 2 and answers only the release whose click count is 2, and only if
// no recogniser owned or held the sequence by then.
struct TapParams {
  int count{1};
  CoordinateSpace space;
  // The Point is meant in `space`, while a PointerSample carries host coordinates, so it has to go
  // through locationIn first.
  std::function<void(Point)> action;
};
// Keeps no gesture state. The recognisers of a mouse sequence live in its GestureArena and name
// their view by serial, so the node offers its params publicly for code outside the class to read.
class TapNode final : public ModifierNode<TapNode, TapParams> {
 public:
  static constexpr const char* kName = "TapGesture";
  bool rendersChildrenAsIs() const override { return true; }
  using ModifierNode::params;
};

struct HoverParams {
  std::function<void(bool)> action;
};
class HoverNode final : public ModifierNode<HoverNode, HoverParams>, public HoverRecogniser {
 public:
  static constexpr const char* kName = "Hover";
  bool rendersChildrenAsIs() const override { return true; }
  using ModifierNode::params;
  // Called again as the pointer moves within the view, with `entered` true only for the first
  // call. The action takes a bool and no position, so `entered` is what separates a real change
  // from a repeat.
  void pointerInside(bool entered, Point hostPoint) override;
  void pointerLeft() override;
};

struct ContinuousHoverParams {
  CoordinateSpace space;
  std::function<void(const HoverPhase&)> action;
};
// Unlike HoverNode, its action is given a phase and there is a coordinate space to honour, so
// calls with `entered` false matter here too: they carry the pointer's new position.
class ContinuousHoverNode final : public ModifierNode<ContinuousHoverNode, ContinuousHoverParams>, public HoverRecogniser {
 public:
  static constexpr const char* kName = "ContinuousHover";
  using ModifierNode::params;
  // `hostPoint` is in host coordinates, not in the space the params name.
  void pointerInside(bool entered, Point hostPoint) override;
  void pointerLeft() override;
};

struct DragParams {
  DragGesture gesture;
};
class DragNode final : public ModifierNode<DragNode, DragParams> {
 public:
  static constexpr const char* kName = "DragGesture";
  using ModifierNode::params;
};

struct KeyPressParams {
  std::optional<KeyEquivalent> key;
  // A set of phase bits. Left alone it holds the key's going down and nothing else, so other
  // phases must be asked for.
  unsigned phases{kKeyDown};
  // The Result lets the handler say what became of the key press, so an action has to return one
  // on each path.
  std::function<KeyPress::Result(const KeyPress&)> action;
};
class KeyPressNode final : public ModifierNode<KeyPressNode, KeyPressParams> {
 public:
  static constexpr const char* kName = "KeyPress";
  using ModifierNode::params;
};

struct MoveCommandParams {
  std::function<void(MoveDirection)> action;
};
class MoveCommandNode final : public ModifierNode<MoveCommandNode, MoveCommandParams> {
 public:
  static constexpr const char* kName = "MoveCommand";
  using ModifierNode::params;
};

struct ExitCommandParams {
  std::function<void()> action;
};
class ExitCommandNode final : public ModifierNode<ExitCommandNode, ExitCommandParams> {
 public:
  static constexpr const char* kName = "ExitCommand";
  using ModifierNode::params;
};

struct SubmitParams {
  std::function<void()> action;
};
class SubmitNode final : public ModifierNode<SubmitNode, SubmitParams> {
 public:
  static constexpr const char* kName = "Submit";
  using ModifierNode::params;
};

// .focusable() and .focused(...): a view that can hold keyboard focus, and the state bound to it.
struct FocusParams {
  bool focusable{true};
  // Whether this is set matters as well as what it returns. With `focusable` true and this empty,
  // takesFocus() is true; once it is set, takesFocus() is false even though `focusable` still has
  // its default of true. Setting it on a .focusable node would therefore stop that node from
  // taking focus itself.
  std::function<bool()> isFocused;       // the bound state says this view has focus
  std::function<void(bool)> setFocused;  // focus moved to or from this view
};
class FocusNode final : public ModifierNode<FocusNode, FocusParams> {
 public:
  static constexpr const char* kName = "Focus";
  using ModifierNode::params;
  // Whether this node itself takes focus (.focusable), rather than binding a focusable view inside.
  bool takesFocus() const { return params().focusable && !params().isFocused; }

 protected:
  void onUpdate(UpdatePass& pass) override;
  EnvironmentValues childEnvironment() override;
};

struct ShortcutParams {
  KeyboardShortcut shortcut;
};
class ShortcutNode final : public ModifierNode<ShortcutNode, ShortcutParams> {
 public:
  static constexpr const char* kName = "KeyboardShortcut";
  using ModifierNode::params;
  // The bit is a constant, independent of the params: a node of this type carries it for as long
  // as it exists.
  unsigned traits() const override { return kKeyboardShortcut; }
};

// In a menu: the alternate shown in the item's place while the modifiers are held.
struct ModifierKeyAlternateParams {
  uint64_t modifiers{0};
  View alternate;
};
class ModifierKeyAlternateNode final : public ModifierNode<ModifierKeyAlternateNode, ModifierKeyAlternateParams> {
 public:
  static constexpr const char* kName = "ModifierKeyAlternate";
  using ModifierNode::params;
};

// A label with a symbol (Label): the symbol a menu item made of it shows.
struct LabelSymbolParams {
  std::string systemImage;
};
class LabelSymbolNode final : public ModifierNode<LabelSymbolNode, LabelSymbolParams> {
 public:
  static constexpr const char* kName = "LabelSymbol";
  using ModifierNode::params;
};
// The symbol of the first Label in a button's label view; empty when it has none.
std::string labelSystemImage(const View& label);

struct CursorParams {
  Cursor cursor{Cursor::arrow};
};
class CursorNode final : public ModifierNode<CursorNode, CursorParams> {
 public:
  static constexpr const char* kName = "Cursor";
  using ModifierNode::params;
};

struct HelpParams {
  std::string text;
  // Takes precedence over `text` whenever it is set, even if it returns an empty string: read()
  // does not fall back. Nothing is kept between reads, so the function runs on each one and must
  // be cheap enough for that.
  std::function<std::string()> resolve;  // where set, the text, asked for when it is read
  std::string read() const { return resolve ? resolve() : text; }
};
class HelpNode final : public ModifierNode<HelpNode, HelpParams> {
 public:
  static constexpr const char* kName = "Help";
  bool rendersChildrenAsIs() const override { return true; }
  using ModifierNode::params;
};

struct DraggableParams {
  std::string type;
  // A function rather than a value, so the payload is made only when it is called for. What it
  // returns has its type erased, and the receiver must cast it back to the exact type stored.
  std::function<std::any()> payload;
};
class DraggableNode final : public ModifierNode<DraggableNode, DraggableParams> {
 public:
  static constexpr const char* kName = "Draggable";
  using ModifierNode::params;
};

struct DropParams {
  // A plain string, as in DraggableParams. The compiler checks neither that the two agree nor that
  // the std::any handed to the action holds what the type string suggests.
  std::string type;
  std::function<bool(const std::any&, Point)> action;
  std::function<void(bool)> isTargeted;
};
class DropNode final : public ModifierNode<DropNode, DropParams> {
 public:
  static constexpr const char* kName = "DropDestination";
  using ModifierNode::params;
};

struct ContextMenuParams {
  std::vector<View> items;
};
class ContextMenuNode final : public ModifierNode<ContextMenuNode, ContextMenuParams> {
 public:
  static constexpr const char* kName = "ContextMenu";
  using ModifierNode::params;
};

struct HitTestingParams {
  bool enabled{true};
};
class HitTestingNode final : public ModifierNode<HitTestingNode, HitTestingParams> {
 public:
  static constexpr const char* kName = "AllowsHitTesting";

 protected:
  // Read from the params at each query, so a changed `enabled` needs no step in onUpdate to take
  // effect.
  bool allowsHitTesting() const override { return params().enabled; }
};

struct ContentShapeParams {
  Shape shape;
};
class ContentShapeNode final : public ModifierNode<ContentShapeNode, ContentShapeParams> {
 public:
  static constexpr const char* kName = "ContentShape";
  bool rendersChildrenAsIs() const override { return true; }

 protected:
  // The path is built in the view's own box on each call: for a 40 x 20 view in Rect{0, 0, 40,
  // 20}. `local` must therefore be measured from the view's origin; a host point would test the
  // wrong place. Nothing is cached, so the hit area follows the size, at the cost of making the
  // path for each test.
  bool hitsSelf(Point local, Size size) const override {
    return params().shape.path(Rect{0, 0, size.width, size.height}).contains(local);
  }
};

// ---- Accessibility -----------------------------------------------------------------------------------

struct AccessibilityParams {
  // Optional so that a property left alone differs from one set to an empty string. `hidden` below
  // has three states for the same reason: unset, explicitly false and explicitly true.
  std::optional<std::string> label, value, hint, identifier, role;
  uint32_t addTraits{0};
  uint32_t removeTraits{0};
  std::optional<bool> hidden;
  std::optional<AccessibilityChildBehavior> element;
  // A vector of pairs, not a map: the actions keep the order they were added in, and two may share
  // a name.
  std::vector<std::pair<std::string, std::function<void()>>> actions;
  std::function<void()> defaultAction;
  std::function<void(bool)> onFocusChange;
};
class AccessibilityNode final : public ModifierNode<AccessibilityNode, AccessibilityParams> {
 public:
  static constexpr const char* kName = "Accessibility";
  bool rendersChildrenAsIs() const override { return true; }
  using ModifierNode::params;
};

// ---- Lifecycle ---------------------------------------------------------------------------------------

struct AppearParams {
  std::function<void()> onAppear;
  std::function<void()> onDisappear;
};
class AppearNode final : public ModifierNode<AppearNode, AppearParams> {
 public:
  static constexpr const char* kName = "Lifecycle";

 protected:
  void onUpdate(UpdatePass& pass) override;
  void willDisappear(UpdatePass& pass) override;

 private:
  // Updates come repeatedly during a view's life, while appearing is a single event; this flag
  // carries the difference from one onUpdate to the next and on to willDisappear.
  bool appeared_{false};
};

struct ChangeParams {
  std::any value;
  // Needed because std::any has no equality of its own. It must know the concrete type behind both
  // values, so it and `value` have to be made together for the same type.
  std::function<bool(const std::any&, const std::any&)> equal;
  std::function<void(const std::any&, const std::any&)> action;
  bool initial{false};
};
class ChangeNode final : public ModifierNode<ChangeNode, ChangeParams> {
 public:
  static constexpr const char* kName = "OnChange";
  bool rendersChildrenAsIs() const override { return true; }

 protected:
  void onUpdate(UpdatePass& pass) override;

 private:
  // The value of an earlier update, kept here because the params describe only the current one.
  // With values 3, 3 and 5 in turn, it is the comparison with this that shows only the last to be
  // a change.
  std::any last_;
  // Tells the first update, which has nothing to compare with, from the later ones; `initial` in
  // the params concerns that first one.
  bool seen_{false};
};

struct TaskParams {
  Identity id;
  // A factory rather than a Task, since the node may have to start more than one in its life, each
  // needing a fresh coroutine.
  std::function<Task<void>()> make;
};
class TaskNode final : public ModifierNode<TaskNode, TaskParams> {
 public:
  static constexpr const char* kName = "Task";
  // Covers a node destroyed with its task still running. It is called unconditionally, also where
  // no task was started, so cancelling a default-made handle must remain harmless.
  ~TaskNode() override { task_.cancel(); }

 protected:
  void onUpdate(UpdatePass& pass) override;
  void willDisappear(UpdatePass& pass) override;

 private:
  // The id the task was started for, empty until there is one. Keeping it beside the handle lets
  // an update compare it with the params' id; the two must change together.
  std::optional<Identity> started_;
  TaskHandle task_;
};

struct ReceiveParams {
  // Not owned: the node stores a plain pointer, so the centre has to outlive the observation.
  NotificationCenter* center{nullptr};
  std::string name;
  std::function<void(const Notification&)> action;
};
class ReceiveNode final : public ModifierNode<ReceiveNode, ReceiveParams> {
 public:
  static constexpr const char* kName = "OnReceive";

 protected:
  void onUpdate(UpdatePass& pass) override;
  void willDisappear(UpdatePass& pass) override;

 private:
  // What the token was registered with, as opposed to what the params now ask for. Both are kept
  // so that an update can notice a different centre or name; change them only along with `token_`.
  NotificationCenter* center_{nullptr};
  std::string name_;
  ObserverToken token_;
  // Shared so that a registered callback can hold the same function object as the node. The
  // function inside can then be replaced on an update without registering again, and stays alive
  // for a callback that still holds it.
  std::shared_ptr<std::function<void(const Notification&)>> action_;
};

// ---- Preferences -------------------------------------------------------------------------------------

struct PreferenceParams {
  // Not owned, and it also settles which type the erased `value` holds: a reader has to go by the
  // key before casting.
  const PreferenceKeyBase* key{nullptr};
  std::any value;
};
class PreferenceNode final : public ModifierNode<PreferenceNode, PreferenceParams> {
 public:
  static constexpr const char* kName = "Preference";
  using ModifierNode::params;
  unsigned traits() const override { return kPreference; }
};

struct PreferenceChangeParams {
  const PreferenceKeyBase* key{nullptr};
  std::function<void(const std::any&)> action;
};
class PreferenceChangeNode final : public ModifierNode<PreferenceChangeNode, PreferenceChangeParams> {
 public:
  static constexpr const char* kName = "OnPreferenceChange";
  bool rendersChildrenAsIs() const override { return true; }
  using ModifierNode::params;
  // The same bit as PreferenceNode gives, so the trait alone does not tell a node that sets a
  // preference from one that listens for it.
  unsigned traits() const override { return kPreference; }
  // Empty until a value has been recorded, which differs from holding an empty std::any. No method
  // of this class touches it: the code that delivers preferences keeps it up to date from outside.
  std::optional<std::any> last;
};

// ---- Animation ---------------------------------------------------------------------------------------

struct AnimationParams {
  std::optional<Animation> animation;
  std::any value;
  std::function<bool(const std::any&, const std::any&)> equal;
};
class AnimationNode final : public ModifierNode<AnimationNode, AnimationParams> {
 public:
  static constexpr const char* kName = "Animation";
  bool rendersChildrenAsIs() const override { return true; }

 protected:
  void onUpdate(UpdatePass& pass) override;
  // The result and `out` say different things: the bool whether this node overrides at all, `out`
  // with which animation. An override with an empty `out` means no animation, which is not the
  // same as returning false. Being const, it can only read what onUpdate has recorded, so onUpdate
  // must come first in a pass.
  bool transactionOverride(const UpdatePass& pass, std::optional<Animation>& out) const override;

 private:
  std::any last_;
  bool seen_{false};
  // Ties a change of value to the update pass it was seen in, so that the animation applies to
  // that pass and not to later ones in which the value stays the same.
  uint64_t firedPass_{0};
};

struct TransactionParams {
  std::function<void(Transaction&)> transform;
};
class TransactionNode final : public ModifierNode<TransactionNode, TransactionParams> {
 public:
  static constexpr const char* kName = "Transaction";

 protected:
  bool transactionOverride(const UpdatePass& pass, std::optional<Animation>& out) const override;
  // The transform is an opaque function with no value to compare, so this node takes part in each
  // transaction, where AnimationNode depends on a change. It keeps no state between passes.
  bool overridesEveryTransaction() const override { return true; }
};

// ---- Environment -------------------------------------------------------------------------------------

struct EnvironmentParams {
  std::function<void(EnvironmentValues&)> transform;
};
class EnvironmentNode final : public ModifierNode<EnvironmentNode, EnvironmentParams> {
 public:
  static constexpr const char* kName = "Environment";
  bool rendersChildrenAsIs() const override { return true; }

 protected:
  EnvironmentValues childEnvironment() override;

 private:
  // These three fields form one memo: `lastOut_` is the answer only for the incoming environment
  // `lastIn_` and the params at `lastParams_`. Updating one without the others would hand the
  // children a stale environment.
  EnvironmentValues lastIn_;
  EnvironmentValues lastOut_;
  // Serves as an identity only; as a void pointer it cannot be read through. Null at first, which
  // matches no real params, so the first request has to run the transform.
  const void* lastParams_{nullptr};
};

// ---- Identity and layout values --------------------------------------------------------------------

struct IdParams {
  Identity id;
};
class IdNode final : public ModifierNode<IdNode, IdParams> {
 public:
  static constexpr const char* kName = "Id";
  bool rendersChildrenAsIs() const override { return true; }
  // Static, so an identity can be read from the params alone, with no node at hand. The pointer
  // leads into `p` and is valid no longer than `p` is; it is never null.
  static const Identity* identityOf(const IdParams& p) { return &p.id; }
  const Identity& identity() const { return params().id; }

 protected:
  // Its drawing is its content's, as a transition's is (ModifiersEffects.cpp): an identified view that is
  // inserted or removed fades by the default transition.
  bool keyFadingDrawing(GraphicsContext& ctx, Size size) const override;
  bool drawsOnlyChildren() const override { return true; }
};

struct LayoutValueParams {
  uint32_t key{0};
  // The key decides the type behind the erased value, so setter and reader must agree on it.
  std::any value;
};
class LayoutValueNode final : public ModifierNode<LayoutValueNode, LayoutValueParams> {
 public:
  static constexpr const char* kName = "LayoutValue";
  using ModifierNode::params;
};

// Has the same fields as LayoutValueParams but belongs to a separate node type, so a search for
// one kind must check the node's type as well as the key.
struct ContainerValueParams {
  uint32_t key{0};
  std::any value;
};
class ContainerValueNode final : public ModifierNode<ContainerValueNode, ContainerValueParams> {
 public:
  static constexpr const char* kName = "ContainerValue";
  using ModifierNode::params;
};

struct PriorityParams {
  double priority{0};
};
class PriorityNode final : public ModifierNode<PriorityNode, PriorityParams> {
 public:
  static constexpr const char* kName = "LayoutPriority";
  // Given whatever the priority is, so a node with an explicit 0 carries the trait too.
  unsigned traits() const override { return kLayoutPriority; }

 protected:
  double layoutPriority() override { return params().priority; }
};

struct ZIndexParams {
  double z{0};
};
class ZIndexNode final : public ModifierNode<ZIndexNode, ZIndexParams> {
 public:
  static constexpr const char* kName = "ZIndex";
  unsigned traits() const override { return kZIndex; }
  double zIndex() const override { return params().z; }
};

struct HiddenParams {
  bool hidden{true};
};
class HiddenNode final : public ModifierNode<HiddenNode, HiddenParams> {
 public:
  static constexpr const char* kName = "Hidden";

 protected:
  // Passes the flag on at each update, false as well as true: going from hidden to shown works
  // only because false is written too.
  void onUpdate(UpdatePass&) override { setHidden(params().hidden); }
};

struct AlignmentGuideParams {
  AlignmentID guide;
  // Computed from the view's dimensions when asked, so a guide can depend on a size known only
  // after layout.
  std::function<double(const ViewDimensions&)> value;
};
class AlignmentGuideNode final : public ModifierNode<AlignmentGuideNode, AlignmentGuideParams> {
 public:
  static constexpr const char* kName = "AlignmentGuide";
  unsigned traits() const override { return kAlignmentGuide; }

 protected:
  // The optional result leaves room to give no answer, which matters because the query may name a
  // guide other than the one in the params.
  std::optional<double> explicitAlignment(AlignmentID id, Size size) override;
};

}  // namespace quillmere::platform::ui::internal
