// View: a view value composed in C++. Views are immutable descriptions; a ViewHost turns them into a
// tree of nodes that keep identity, state, layout and drawing, and re-evaluates a view's body only when
// something it read changed (its state, an environment value, an observed model property or its inputs).
//
// A custom view is any type with `View body(BodyContext&) const`; it converts to View. A type that also
// has == is an equatable view: while its value and what it read stay the same, its body is not run again.
//
//   struct Badge {
//     std::string title;
//     View body(BodyContext& ctx) const {
//       auto hovered = ctx.state(false);
//       return Text(title).font(Font::callout()).padding(8)
//           .background(Color::accent().opacity(hovered.get() ? 0.3 : 0.15), Shape::capsule())
//           .onHover([hovered](bool h) { hovered.set(h); });
//     }
//     bool operator==(const Badge&) const = default;
//   };
//   View v = VStack({Badge{"New"}, Text("Done")}, 4);
//
// Modifiers return new values and never change the view they are called on. Main thread.
#pragma once

#include <any>
#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/runloop/Task.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Color.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Font.h"
#include "platform/ui/Identity.h"
#include "platform/ui/Input.h"
#include "platform/ui/Keys.h"
#include "platform/ui/LayoutTypes.h"
#include "platform/ui/Shape.h"
#include "platform/ui/ShapeStyle.h"
#include "platform/ui/State.h"
#include "platform/ui/Transaction.h"
#include "platform/ui/Transition.h"

namespace quillmere::platform {
class NotificationCenter;
struct Notification;
}  // namespace quillmere::platform

namespace quillmere::platform::ui {

class Node;
class View;
class BodyContext;
class ButtonStyle;
class ToggleStyle;
class LabeledContentStyle;
class FormStyle;
class Layout;

// One element of a container's flattened content, with its identity key (its path in the content).
struct Element;
using ElementList = std::vector<Element>;

// The description behind a View. Subclasses are the primitives, modifiers and containers of the layer.
class ViewImpl {
 public:
  virtual ~ViewImpl() = default;
  // Views of the same kind update one node; a different kind replaces it. Usually &typeid(Impl).
  virtual const void* kind() const = 0;
  virtual std::unique_ptr<Node> makeNode() const = 0;
  // Views that stand for several (or no) elements of a container: Group, ForEach, EmptyView, if/else.
  virtual bool isList() const { return false; }
  virtual void appendElements(ElementList& /*out*/, uint64_t /*keyPrefix*/) const {}
  // The explicit identity set with .id(_:), which replaces the node when it changes.
  virtual const Identity* explicitIdentity() const { return nullptr; }
  // Equatable views compare their values; others never compare equal (so they are always re-evaluated).
  virtual bool isEqual(const ViewImpl& /*other*/) const { return false; }
  virtual std::string typeName() const = 0;
  // The text a view shows, as far as its description tells (a label's title, for menus and accessibility).
  virtual std::string plainText() const { return {}; }
};

// A flexible frame, built fluently: FlexibleFrame().maxWidth(kInfinity).alignment(Alignment::leading()).
struct FlexibleFrame {
  std::optional<double> minW, idealW, maxW;
  std::optional<double> minH, idealH, maxH;
  Alignment align{};

  FlexibleFrame() = default;
  FlexibleFrame minWidth(double v) const { return with([&](FlexibleFrame& f) { f.minW = v; }); }
  FlexibleFrame idealWidth(double v) const { return with([&](FlexibleFrame& f) { f.idealW = v; }); }
  FlexibleFrame maxWidth(double v) const { return with([&](FlexibleFrame& f) { f.maxW = v; }); }
  FlexibleFrame minHeight(double v) const { return with([&](FlexibleFrame& f) { f.minH = v; }); }
  FlexibleFrame idealHeight(double v) const { return with([&](FlexibleFrame& f) { f.idealH = v; }); }
  FlexibleFrame maxHeight(double v) const { return with([&](FlexibleFrame& f) { f.maxH = v; }); }
  FlexibleFrame alignment(Alignment a) const { return with([&](FlexibleFrame& f) { f.align = a; }); }

 private:
  template <class F>
  FlexibleFrame with(F&& f) const {
    FlexibleFrame c = *this;
    f(c);
    return c;
  }
};

enum class AccessibilityChildBehavior : uint8_t { ignore, combine, contain };

// Accessibility traits, as a bit set.
enum AccessibilityTraits : uint32_t {
  kTraitNone = 0,
  kTraitButton = 1,
  kTraitHeader = 2,
  kTraitSelected = 4,
  kTraitLink = 8,
  kTraitImage = 16,
  kTraitStaticText = 32,
  kTraitUpdatesFrequently = 64,
  kTraitToggle = 128,
  kTraitModal = 256,
  kTraitIsSummaryElement = 512,
};

enum class ButtonRole : uint8_t { none, cancel, destructive };

class View {
 public:
  // An empty view (takes no space, draws nothing, and is no element of a container).
  View();
  explicit View(std::shared_ptr<const ViewImpl> impl) : impl_(std::move(impl)) {}
  // A custom view: anything with `View body(BodyContext&) const`.
  template <class T>
    requires(!std::derived_from<std::decay_t<T>, View> && requires(const T& t, BodyContext& c) {
      { t.body(c) } -> std::convertible_to<View>;
    })
  View(T value);  // NOLINT: custom views convert implicitly
  // A body given as a function (a view without a type of its own). `name` shows in debugging output and
  // is part of its kind: two components with the same name and function type update the same node.
  static View component(std::string name, std::function<View(BodyContext&)> body);

  const ViewImpl& impl() const { return *impl_; }
  const std::shared_ptr<const ViewImpl>& implPointer() const { return impl_; }
  std::string typeName() const { return impl_->typeName(); }

  // ---- Layout
  View padding(double amount = 16) const;
  View padding(Edges edges, double amount = 16) const;
  View padding(EdgeInsets insets) const;
  View frame(std::optional<double> width, std::optional<double> height, Alignment alignment = {}) const;
  View frame(FlexibleFrame frame) const;
  View fixedSize(bool horizontal = true, bool vertical = true) const;
  View aspectRatio(std::optional<double> ratio, ContentMode mode = ContentMode::fit) const;
  View layoutPriority(double priority) const;
  View offset(double x, double y) const;
  View position(double x, double y) const;
  View alignmentGuide(HorizontalAlignment guide, std::function<double(const ViewDimensions&)> value) const;
  View alignmentGuide(VerticalAlignment guide, std::function<double(const ViewDimensions&)> value) const;
  View ignoresSafeArea(Edges edges = Edges::all) const;
  View zIndex(double z) const;
  View id(Identity identity) const;
  View coordinateSpace(std::string name) const;
  template <class T>
  View layoutValue(const LayoutValueKey<T>& key, T value) const {
    return layoutValueAny(key.id(), std::any(std::move(value)));
  }
  template <class T>
  View containerValue(const ContainerValueKey<T>& key, T value) const {
    return containerValueAny(key.id(), std::any(std::move(value)));
  }

  // ---- Drawing
  View background(View content, Alignment alignment = {}) const;
  View background(ShapeStyle style) const;
  View background(ShapeStyle style, Shape shape) const;
  View overlay(View content, Alignment alignment = {}) const;
  View overlay(ShapeStyle style, Shape shape) const;
  View foregroundStyle(ShapeStyle style) const;
  View foregroundColor(Color color) const { return foregroundStyle(std::move(color)); }
  View tint(Color color) const;
  View opacity(double opacity) const;
  View shadow(Color color, double radius, double x = 0, double y = 0) const;
  View shadow(const Shadow& shadow) const { return this->shadow(shadow.color, shadow.radius, shadow.x, shadow.y); }
  View scaleEffect(double scale, UnitPoint anchor = UnitPoint::center()) const;
  View scaleEffect(double x, double y, UnitPoint anchor = UnitPoint::center()) const;
  View rotationEffect(Angle angle, UnitPoint anchor = UnitPoint::center()) const;
  View clipShape(Shape shape, FillRule rule = FillRule::nonZero) const;
  View clipped() const { return clipShape(Shape::rectangle()); }
  View cornerRadius(double radius) const { return clipShape(Shape::roundedRectangle(radius, RoundedCornerStyle::circular)); }
  View contentShape(Shape shape) const;
  View allowsHitTesting(bool enabled) const;
  View hidden(bool hidden = true) const;
  View disabled(bool disabled = true) const;
  View help(std::string tooltip) const;
  // The same with a text worked out only when the tooltip is about to show (a name looked up).
  View help(std::function<std::string()> tooltip) const;
  View glassEffect(GlassStyle glass = GlassStyle::regular(), Shape shape = Shape::capsule()) const;
  // Draws the content into one layer first (opacity and shadows then apply to the whole).
  View compositingGroup() const;
  View drawingGroup() const { return compositingGroup(); }
  // For an equatable view whose drawing follows from its value, environment and size alone (no state of
  // its own below it): the first layer it draws (a shadow, group or opacity) is kept, and an equal view
  // of the same size in an equal environment at the same place on the pixel grid composes that layer
  // again without drawing it. Nothing is kept or reused while an animation runs inside the view, nor
  // below a geometry reader that read its frame in a coordinate space; an ancestor's animation only
  // moves the layer on the grid.
  View reusingDrawing() const;
  // The same for a view drawn again as it is at every frame while nothing in it changes (a canvas's
  // tiles at rest among others that fade): a first layer with a shadow, drawn onto a window's frame, is
  // kept as one picture of both from its first draw, not from its second.
  View reusingDrawingFromFirstDraw() const;
  // The same for a view drawn straight onto a target that holds nothing under it (a panel's whole
  // content in its clear window), which needs no layer of its own: what it drew there is kept with the
  // node (at its last two places on the pixel grid) and copied back while the view, its environment and
  // size stay equal and nothing below it has changed of itself (a state, a press) since. With
  // `valueHoldsPlaces`, for a view whose value also carries what the geometry readers below it read of
  // their place (a scroll offset they report): those readers do not stop it.
  View reusingDrawingOnClearTarget(bool valueHoldsPlaces = false) const;
  // The same as a compositing group kept as reusingDrawing keeps it, from the view's second draw on: its
  // first draw is plain, with no layer (a surface opened once pays nothing for it), and a view drawn
  // again (a part of a card redrawn at every frame of a fade, which stays as it is) then composes its
  // kept layer instead of drawing anew.
  View reusingDrawingOnceDrawnAgain() const;
  // The same, and at its first draw too where an equal view drawn before at the same place left its layer
  // kept (a view that comes back as a new one, such as a block raised above the others).
  View reusingDrawingFoundOrOnceDrawnAgain() const;
  // The same as reusingDrawing from the view's second draw on: the first time its first layer is begun
  // with no key, so that content which takes that layer only to keep it (see
  // GraphicsContext::layerWouldBePlainOverNothing) may draw without it when the view is drawn once.
  View reusingFirstLayerOnceDrawnAgain() const;
  // A promise that everything below draws inside the view's frame, shadows included: the view is not
  // drawn at all where its frame falls wholly outside the clip, as the rows of a long scrolled grid do.
  View drawsInsideFrame() const;

  // ---- Text and environment
  View font(Font font) const;
  View fontWeight(FontWeight weight) const;
  View monospacedDigit() const;
  View lineLimit(std::optional<int> lines) const;
  View truncationMode(TruncationMode mode) const;
  View minimumScaleFactor(double factor) const;
  View multilineTextAlignment(TextAlignment alignment) const;
  View tracking(double points) const;
  View lineSpacing(double points) const;
  View textSelection(bool enabled) const;
  View labelsHidden() const;
  // Menus in this subtree: their style and where their menus open, and whether the button styles show the
  // indicator.
  View menuStyle(MenuStyle style, MenuOpening opening = {}) const;
  View menuIndicatorHidden(bool hidden = true) const;
  View controlSize(ControlSize size) const;
  View preferredColorScheme(ColorScheme scheme) const;
  template <class T>
  View environment(const EnvironmentKey<T>& key, T value) const {
    const EnvironmentKey<T>* k = &key;
    return transformEnvironmentAny([k, value](EnvironmentValues& e) { e.set(*k, value); });
  }
  View transformEnvironmentAny(std::function<void(EnvironmentValues&)> transform) const;
  View buttonStyle(std::shared_ptr<const ButtonStyle> style) const;
  View toggleStyle(std::shared_ptr<const ToggleStyle> style) const;
  View labeledContentStyle(std::shared_ptr<const LabeledContentStyle> style) const;
  View formStyle(std::shared_ptr<const FormStyle> style) const;

  // ---- Lifecycle
  View onAppear(std::function<void()> action) const;
  View onDisappear(std::function<void()> action) const;
  // Calls `action(old, new)` after an update in which `value` changed (and once at first appearance when
  // `initial`).
  template <class T>
    requires std::equality_comparable<T>
  View onChange(T value, std::function<void(const T&, const T&)> action, bool initial = false) const {
    return onChangeAny(
        std::any(std::move(value)),
        [](const std::any& a, const std::any& b) { return std::any_cast<const T&>(a) == std::any_cast<const T&>(b); },
        [action](const std::any& a, const std::any& b) { action(std::any_cast<const T&>(a), std::any_cast<const T&>(b)); },
        initial);
  }
  template <class T>
    requires std::equality_comparable<T>
  View onChange(T value, std::function<void()> action, bool initial = false) const {
    return onChange<T>(std::move(value), [action](const T&, const T&) { action(); }, initial);
  }
  // Starts `task` when the view appears, and again (after cancelling the running one) when `id` changes;
  // cancels it when the view disappears.
  View task(std::function<Task<void>()> task) const { return this->task(Identity(), std::move(task)); }
  View task(Identity id, std::function<Task<void>()> task) const;
  // Calls `action` for every notification named `name` posted on `center` while the view is shown.
  View onReceive(NotificationCenter& center, std::string name, std::function<void(const Notification&)> action) const;

  // ---- Preferences
  template <class T>
  View preference(const PreferenceKey<T>& key, T value) const {
    return preferenceAny(&key, std::any(std::move(value)));
  }
  template <class T>
  View onPreferenceChange(const PreferenceKey<T>& key, std::function<void(const T&)> action) const {
    return onPreferenceChangeAny(&key, [action](const std::any& v) { action(std::any_cast<const T&>(v)); });
  }

  // ---- Animation
  // Changes in this subtree after `value` changed animate with `animation` (none: they jump).
  template <class T>
    requires std::equality_comparable<T>
  View animation(std::optional<Animation> animation, T value) const {
    return animationAny(std::move(animation), std::any(std::move(value)),
                        [](const std::any& a, const std::any& b) {
                          return std::any_cast<const T&>(a) == std::any_cast<const T&>(b);
                        });
  }
  View transaction(std::function<void(Transaction&)> transform) const;
  View transition(Transition transition) const;

  // ---- Input
  View onTapGesture(int count, std::function<void()> action) const;
  View onTapGesture(std::function<void()> action) const { return onTapGesture(1, std::move(action)); }
  View onTapGesture(int count, CoordinateSpace space, std::function<void(Point)> action) const;
  View onHover(std::function<void(bool)> action) const;
  View onContinuousHover(CoordinateSpace space, std::function<void(const HoverPhase&)> action) const;
  View gesture(DragGesture drag) const;
  View onKeyPress(KeyEquivalent key, std::function<KeyPress::Result()> action) const;
  View onKeyPress(unsigned phases, std::function<KeyPress::Result(const KeyPress&)> action) const;
  View onMoveCommand(std::function<void(MoveDirection)> action) const;
  View onExitCommand(std::function<void()> action) const;
  View onSubmit(std::function<void()> action) const;
  View focusable(bool focusable = true) const;
  View focused(const FocusState<bool>& state) const;
  template <class T>
    requires std::equality_comparable<T>
  View focused(const FocusState<T>& state, T value) const {
    auto binding = state.binding();
    return focusedAny([binding, value] { auto v = binding.get(); return v.has_value() && *v == value; },
                      [binding, value](bool focus) {
                        if (focus) binding.set(value);
                        else if (auto v = binding.get(); v && *v == value) binding.set(std::nullopt);
                      });
  }
  View keyboardShortcut(KeyEquivalent key, uint64_t modifiers = modifiers::command) const;
  View keyboardShortcut(KeyboardShortcut shortcut) const;
  View cursor(Cursor cursor) const;
  // Drag and drop with a typed payload: the drag source offers a value; a destination accepts values of
  // the same type and is told where they were dropped (local coordinates).
  template <class T>
  View draggable(std::function<T()> payload) const {
    return draggableAny(typeid(T).name(), [payload] { return std::any(payload()); });
  }
  template <class T>
  View dropDestination(std::function<bool(const T&, Point)> action,
                       std::function<void(bool)> isTargeted = nullptr) const {
    return dropDestinationAny(
        typeid(T).name(), [action](const std::any& v, Point p) { return action(std::any_cast<const T&>(v), p); },
        std::move(isTargeted));
  }
  // Drag and drop of data under a named content type ("com.example.item"): the source offers the data
  // (its encoded form), and only destinations of the same content type take it.
  View draggable(std::string contentType, std::function<std::string()> data) const;
  View dropDestination(std::string contentType, std::function<bool(const std::string&, Point)> action,
                       std::function<void(bool)> isTargeted = nullptr) const;
  View contextMenu(std::vector<View> items) const;
  // In a menu, `alternate` (a Button or Toggle) shows in this item's place while `modifiers` are held.
  View modifierKeyAlternate(uint64_t modifiers, View alternate) const;

  // ---- Presentation
  View sheet(Binding<bool> isPresented, std::function<View()> content, std::function<void()> onDismiss = nullptr) const;
  template <class T>
  View sheet(Binding<std::optional<T>> item, std::function<View(const T&)> content,
             std::function<void()> onDismiss = nullptr) const {
    Binding<bool> presented([item] { return item.get().has_value(); },
                            [item](bool on) {
                              if (!on) item.set(std::nullopt);
                            });
    return sheetAny(presented, [item, content]() -> View {
      auto v = item.get();
      return v ? content(*v) : View();
    }, std::move(onDismiss), [item]() -> std::optional<Identity> {
      auto v = item.get();
      if (!v) return std::nullopt;
      if constexpr (requires(const T& t) { t.id; }) return makeIdentity(v->id);
      else return Identity(1);
    });
  }
  View alert(std::string title, Binding<bool> isPresented, std::vector<View> actions, std::optional<View> message = {}) const;
  View confirmationDialog(std::string title, Binding<bool> isPresented, std::vector<View> actions,
                          std::optional<View> message = {}, bool titleVisible = true) const;
  View popover(Binding<bool> isPresented, std::function<View()> content, Edge arrowEdge = Edge::top) const;

  // ---- Accessibility
  View accessibilityLabel(std::string label) const;
  View accessibilityValue(std::string value) const;
  View accessibilityHint(std::string hint) const;
  View accessibilityIdentifier(std::string identifier) const;
  View accessibilityAddTraits(uint32_t traits) const;
  View accessibilityRemoveTraits(uint32_t traits) const;
  View accessibilityHidden(bool hidden = true) const;
  View accessibilityElement(AccessibilityChildBehavior children = AccessibilityChildBehavior::ignore) const;
  View accessibilityAction(std::string name, std::function<void()> action) const;
  // The default action (what VoiceOver's press does).
  View accessibilityAction(std::function<void()> action) const;
  // An explicit role ("AXButton", "AXGroup", ...), for views that the layer does not give one.
  View accessibilityRole(std::string role) const;
  // Told when VoiceOver's cursor lands on this element (true) and when it leaves it (false).
  View onAccessibilityFocusChange(std::function<void(bool)> handler) const;

  // Internals of the generic modifiers above.
  View layoutValueAny(uint32_t key, std::any value) const;
  View containerValueAny(uint32_t key, std::any value) const;
  View onChangeAny(std::any value, std::function<bool(const std::any&, const std::any&)> equal,
                   std::function<void(const std::any&, const std::any&)> action, bool initial) const;
  View preferenceAny(const PreferenceKeyBase* key, std::any value) const;
  View onPreferenceChangeAny(const PreferenceKeyBase* key, std::function<void(const std::any&)> action) const;
  View animationAny(std::optional<Animation> animation, std::any value,
                    std::function<bool(const std::any&, const std::any&)> equal) const;
  View focusedAny(std::function<bool()> isFocused, std::function<void(bool)> setFocused) const;
  View draggableAny(std::string type, std::function<std::any()> payload) const;
  View dropDestinationAny(std::string type, std::function<bool(const std::any&, Point)> action,
                          std::function<void(bool)> isTargeted) const;
  View sheetAny(Binding<bool> isPresented, std::function<View()> content, std::function<void()> onDismiss,
                std::function<std::optional<Identity>()> itemIdentity) const;

 private:
  std::shared_ptr<const ViewImpl> impl_;
};

struct Element {
  View view;
  uint64_t key{0};
};

// Appends the elements `view` stands for (itself, or the contents of a list view) to `out`.
void flattenInto(ElementList& out, const View& view, uint64_t key);
ElementList flatten(const std::vector<View>& views);
uint64_t combineKey(uint64_t prefix, uint64_t component);
uint64_t combineKey(uint64_t prefix, const Identity& id);

// ---- Custom views -----------------------------------------------------------------------------------

namespace detail {

template <class T>
class ComponentImpl;

std::unique_ptr<Node> makeComponentNode();

// The body call of a component, erased.
class ComponentBase : public ViewImpl {
 public:
  virtual View evaluate(BodyContext& ctx) const = 0;
  std::unique_ptr<Node> makeNode() const override { return makeComponentNode(); }
};

template <class T>
class ComponentImpl final : public ComponentBase {
 public:
  explicit ComponentImpl(T value) : value_(std::move(value)) {}
  const void* kind() const override { return &typeid(T); }
  View evaluate(BodyContext& ctx) const override { return value_.body(ctx); }
  bool isEqual(const ViewImpl& other) const override {
    if constexpr (std::equality_comparable<T>) {
      auto* o = dynamic_cast<const ComponentImpl*>(&other);
      return o && o->value_ == value_;
    } else {
      return false;
    }
  }
  std::string typeName() const override { return typeid(T).name(); }
  const T& value() const { return value_; }

 private:
  T value_;
};

}  // namespace detail

template <class T>
  requires(!std::derived_from<std::decay_t<T>, View> && requires(const T& t, BodyContext& c) {
    { t.body(c) } -> std::convertible_to<View>;
  })
View::View(T value) : impl_(std::make_shared<detail::ComponentImpl<T>>(std::move(value))) {}

}  // namespace quillmere::platform::ui
