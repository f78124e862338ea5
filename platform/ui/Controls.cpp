// Buttons, toggles, pickers, sliders, progress views, text fields, menus, links and labelled content.
#include "platform/ui/Controls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>

#include "platform/Platform.h"
#include "platform/appkit/Workspace.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/FieldEditor.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Menu.h"
#include "platform/ui/TextEngine.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/Views.h"
#include "platform/ui/internal/Handlers.h"
#include "platform/ui/internal/Nodes.h"
#include "platform/ui/internal/Primitives.h"
#include "platform/ui/internal/Targets.h"

namespace quillmere::platform::ui {

using namespace internal;

namespace {

// ---- Button ------------------------------------------------------------------------------------------

class ButtonImpl final : public ViewImpl, public detail::MenuItemSource {
 public:
  View label;
  std::function<void()> action;
  ButtonRole role{ButtonRole::none};
  const void* kind() const override { return &typeid(ButtonImpl); }
  std::unique_ptr<Node> makeNode() const override;
  std::string typeName() const override { return "Button"; }
  std::string plainText() const override { return label.impl().plainText(); }
  // Lets a menu show the button without building a node for it: text and image are read from the
  // label view, and the enabled state comes from the environment the menu passes in.
  void appendMenuItems(std::vector<MenuItem>& out, const EnvironmentValues& env) const override {
    MenuItem item;
    item.title = plainText();
    item.systemImage = labelSystemImage(label);
    item.role = role;
    item.enabled = env.get(env::isEnabled);
    // The item holds its own copy of the action, so it does not depend on this view staying alive.
    item.perform = action;
    out.push_back(std::move(item));
  }
};

class ButtonNode final : public Node, public PressTarget {
 public:
  // The node draws nothing itself. A press changes pressed_, which marks the node dirty; update
  // then asks the style for a new body and reconciles it as the one child.
  std::string debugName() const override { return "Button(\"" + viewAs<ButtonImpl>().plainText() + "\")"; }
  bool acceptsPress() const override { return isEnabled() && !isHidden(); }
  void setPressed(bool p) override {
    // An unchanged state returns early, so repeated calls do not cause the body to be rebuilt.
    if (p == pressed_) return;
    pressed_ = p;
    markDirty();
  }
  void performPress(Point) override {
    // The action is copied out before it runs. It may change state that replaces this node's view,
    // and the copy keeps the running function alive through that.
    if (auto action = viewAs<ButtonImpl>().action) action();
  }
  void describeAccessibility(AXNodeInfo& info) override {
    info.role = "AXButton";
    info.label = viewAs<ButtonImpl>().plainText();
    info.traits |= kTraitButton;
    info.enabled = isEnabled();
    auto action = viewAs<ButtonImpl>().action;
    // A disabled button is still described, but without a press for assistive technology to
    // perform.
    if (isEnabled()) info.press = action;
  }
  bool isPressed() const { return pressed_; }

 protected:
  void update(UpdatePass& pass) override {
    const auto& impl = viewAs<ButtonImpl>();
    auto style = environment().get(env::buttonStyle);
    // Without a style in the environment the bordered one is used.
    if (!style) style = borderedButtonStyle();
    bool isDefault = false;
    // Looks for the keyboard shortcut that belongs to this button alone. The climb passes
    // ancestors with a single child, such as padding, and ends at the nearest ShortcutNode
    // whatever its shortcut is. A shortcut around a stack of two buttons is not found, because the
    // stack has two children, so neither button is drawn as the default.
    for (Node* n = parent(); n && !isDefault; n = n->parent()) {
      if (auto* s = dynamic_cast<ShortcutNode*>(n)) {
        isDefault = s->params().shortcut == KeyboardShortcut::defaultAction();
        break;
      }
      if (n->children().size() != 1) break;
    }
    ButtonStyleConfiguration config{impl.label, pressed_, impl.role, isEnabled(), isDefault};
    reconcileSingle(style->makeBody(config), environment(), pass);
  }

 private:
  bool pressed_{false};
};

std::unique_ptr<Node> ButtonImpl::makeNode() const { return std::make_unique<ButtonNode>(); }

// Wraps a function as a style. The function must not be empty, since calling an empty
// std::function throws.
class FunctionButtonStyle final : public ButtonStyle {
 public:
  explicit FunctionButtonStyle(std::function<View(const ButtonStyleConfiguration&)> fn) : fn_(std::move(fn)) {}
  View makeBody(const ButtonStyleConfiguration& c) const override { return fn_(c); }

 private:
  std::function<View(const ButtonStyleConfiguration&)> fn_;
};

View borderedBody(const ButtonStyleConfiguration& c, bool prominent) {
  // A default button looks like a prominent one. The accent look also decides the text: a
  // destructive button has red text on the plain fill but white on the accent.
  const bool accent = prominent || c.isDefault;
  Color fill = accent ? Color::accent() : Color::system(SystemColor::control);
  // The pressed fill replaces either resting fill and has separate values for light and dark.
  if (c.isPressed) fill = accent ? Color::dynamic(Color::rgb8(0, 98, 210), Color::rgb8(0, 110, 230)) : Color::dynamic(Color::rgb8(222, 222, 222), Color::gray(1, 0.35));
  Color text = accent ? Color::white() : (c.role == ButtonRole::destructive ? Color::system(SystemColor::systemRed) : Color::primary());
  View label = c.label.padding(EdgeInsets(3, 10, 3, 10))
                   .frame(FlexibleFrame().minWidth(32).minHeight(22))
                   .foregroundStyle(text);
  // On an accent fill the border stays in place with alpha 0, so both looks are built from the
  // same views.
  View body = label.background(Fill(Shape::roundedRectangle(5), fill))
                  .overlay(StrokeBorder(Shape::roundedRectangle(5), Color::gray(0, accent ? 0 : 0.12), StrokeStyle(0.5)))
                  .shadow(Color::gray(0, 0.18), 0.5, 0, 0.5);
  // Disabling dims the finished body, so fill, text, border and shadow fade together.
  return c.isEnabled ? body : body.opacity(0.5);
}

// ---- Toggle ------------------------------------------------------------------------------------------

class ToggleImpl final : public ViewImpl, public detail::MenuItemSource {
 public:
  View label;
  Binding<bool> isOn;
  const void* kind() const override { return &typeid(ToggleImpl); }
  std::unique_ptr<Node> makeNode() const override;
  std::string typeName() const override { return "Toggle"; }
  std::string plainText() const override { return label.impl().plainText(); }
  // The check mark shows the value at the time the items are built, whereas performing the item
  // reads the binding again and flips what it holds then.
  void appendMenuItems(std::vector<MenuItem>& out, const EnvironmentValues& env) const override {
    MenuItem item;
    item.title = plainText();
    item.enabled = env.get(env::isEnabled);
    item.checked = isOn.get();
    auto b = isOn;
    item.perform = [b] { b.set(!b.get()); };
    out.push_back(std::move(item));
  }
};

class ToggleNode final : public Node, public PressTarget {
 public:
  std::string debugName() const override { return "Toggle(\"" + viewAs<ToggleImpl>().plainText() + "\")"; }
  // A press on the node counts only when the style asks for it. With any other style the toggle
  // leaves clicks to the views inside the body.
  bool acceptsPress() const override { return isEnabled() && style() && style()->togglesOnPress(); }
  // The style configuration has no pressed state, so there is nothing to redraw while the button
  // is held.
  void setPressed(bool) override {}
  void performPress(Point) override {
    const auto& b = viewAs<ToggleImpl>().isOn;
    b.set(!b.get());
  }
  void describeAccessibility(AXNodeInfo& info) override {
    info.role = "AXCheckBox";
    info.label = viewAs<ToggleImpl>().plainText();
    // Read outside tracking: describing the element is not building its body, and must not make
    // anyone depend on the value.
    const bool on = withoutTracking([&] { return viewAs<ToggleImpl>().isOn.get(); });
    info.value = on ? "1" : "0";
    info.traits |= kTraitToggle;
    info.enabled = isEnabled();
    // The closure owns a copy of the binding and flips the value current at the time of the press,
    // so it does not need the node.
    auto b = viewAs<ToggleImpl>().isOn;
    if (isEnabled()) info.press = [b] { b.set(!b.get()); };
    // A style that takes the click in a part of its body (a switch beside a label that does not toggle)
    // puts the element at that part, as the system's switch is: a click anywhere on the element toggles.
    if (!style()->togglesOnPress()) info.frame = clickedExtent();
  }

 protected:
  // The frames of the parts of the body that take a click; none when no part does.
  std::optional<Rect> clickedExtent() const {
    std::optional<Rect> extent;
    // A std::function because the lambda calls itself. Hidden subtrees are skipped, and the walk
    // does not go below a view that takes clicks, since that view's frame already stands for its
    // content.
    std::function<void(const Node&)> walk = [&](const Node& n) {
      if (n.isHidden()) return;
      const auto* press = dynamic_cast<const PressTarget*>(&n);
      if (dynamic_cast<const TapNode*>(&n) || (press && press->acceptsPress())) {
        const Rect f = n.frameInHost();
        // The parts merge into one bounding rectangle: parts at x 0 to 20 and 30 to 50 give 0 to
        // 50, with the gap included.
        extent = extent ? extent->unionWith(f) : f;
        return;
      }
      for (const auto& c : n.children()) walk(*c);
    };
    for (const auto& c : children()) walk(*c);
    return extent;
  }
  // Returns an owning pointer, so the style stays alive while it is used even if the environment
  // changes. A missing style means the checkbox.
  std::shared_ptr<const ToggleStyle> style() const {
    auto s = environment().get(env::toggleStyle);
    return s ? s : checkboxToggleStyle();
  }
  void update(UpdatePass& pass) override {
    const auto& impl = viewAs<ToggleImpl>();
    ToggleStyleConfiguration config{impl.label, impl.isOn, isEnabled()};
    auto s = style();
    // The style reads the binding while it makes the body. Tracking that read is what brings the
    // node back here when the value changes; a read outside the tracked call would leave the body
    // stale.
    View body = tracker_.track([&] { return s->makeBody(config); }, [this] { markDirty(); });
    reconcileSingle(body, environment(), pass);
  }
};

std::unique_ptr<Node> ToggleImpl::makeNode() const { return std::make_unique<ToggleNode>(); }

class FunctionToggleStyle final : public ToggleStyle {
 public:
  // `presses` says who handles the click: true lets ToggleNode flip the value, false leaves it to
  // views in the body.
  FunctionToggleStyle(std::function<View(const ToggleStyleConfiguration&)> fn, bool presses)
      : fn_(std::move(fn)), presses_(presses) {}
  View makeBody(const ToggleStyleConfiguration& c) const override { return fn_(c); }
  bool togglesOnPress() const override { return presses_; }

 private:
  std::function<View(const ToggleStyleConfiguration&)> fn_;
  bool presses_;
};

// Both states end in the same 14 by 14 frame, so the label beside the box does not move when it is
// toggled.
View checkbox(bool on, bool enabled) {
  View box = on ? ZStack({Fill(Shape::roundedRectangle(3.5), Color::accent()),
                          Image::system("checkmark", ImageOptions(true)).foregroundStyle(Color::white()).padding(2.5)})
                : StrokeBorder(Shape::roundedRectangle(3.5), Color::gray(0, 0.3), StrokeStyle(1))
                      .background(Fill(Shape::roundedRectangle(3.5), Color::system(SystemColor::control)));
  return box.frame(14, 14).opacity(enabled ? 1 : 0.5);
}

View switchView(bool on, bool enabled, bool small = false) {
  // The small control size draws the switch at 26 x 15.
  const double w = small ? 26 : 32, h = small ? 15 : 18;
  // The knob's frame is a square as high as the track, moved from the centre by half the spare
  // width: (32 - 18) / 2 = 7 to either side, or 5.5 at 26 x 15. That puts it flush with an end,
  // and the padding of 1.5 leaves the rim visible.
  return ZStack({Fill(Shape::capsule(), on ? Color::accent() : Color::dynamic(Color::gray(0, 0.12), Color::gray(1, 0.18))),
                 Fill(Shape::circle(), Color::white()).shadow(Color::gray(0, 0.3), 1, 0, 0.5).padding(1.5)
                     .frame(h, h)
                     .offset(on ? (w - h) / 2 : -(w - h) / 2, 0)},
                Alignment::center())
      .frame(w, h)
      .opacity(enabled ? 1 : 0.5);
}

// The switch at the size of the surrounding control size.
struct SwitchBody {
  // A style function receives no environment, so the control size and label visibility are read
  // here, where the component's body has a context.
  View label;
  bool on{false};
  bool enabled{true};
  View body(BodyContext& ctx) const {
    const ControlSize size = ctx.environment(env::controlSize);
    const bool small = size == ControlSize::small || size == ControlSize::mini;
    // With the label hidden the switch stands alone. In both cases the rectangular content shape
    // makes the whole area respond, including the space of 8 between label and switch.
    if (ctx.environment(env::labelsHidden)) return switchView(on, enabled, small).contentShape(Shape::rectangle());
    return HStack({label, switchView(on, enabled, small)}, 8).contentShape(Shape::rectangle());
  }
};

// ---- Picker ------------------------------------------------------------------------------------------

class PickerImpl final : public ViewImpl, public detail::MenuItemSource {
 public:
  std::string title;
  Binding<Identity> selection;
  std::vector<PickerOption> options;
  PickerStyle style{PickerStyle::menu};
  const void* kind() const override { return &typeid(PickerImpl); }
  std::unique_ptr<Node> makeNode() const override;
  std::string typeName() const override { return "Picker"; }
  std::string plainText() const override { return title; }
  // Builds the rows for the pop-up as well as for a menu that contains the picker. Separators come
  // before their option, and the check mark goes to each option whose tag equals the selection.
  std::vector<MenuItem> optionItems() const {
    std::vector<MenuItem> out;
    // Read once before the loop, so all rows are compared with the same selection.
    const Identity current = selection.get();
    for (const auto& o : options) {
      for (int i = 0; i < o.separatorsBefore; ++i) out.push_back(MenuItem{MenuItem::Kind::separator});
      MenuItem item;
      item.title = o.title;
      item.systemImage = o.systemImage;
      item.identifier = o.identifier;
      item.enabled = o.enabled;
      item.checked = o.tag == current;
      // Selection and tag are copied into the closure, which can then outlive the options vector.
      auto sel = selection;
      auto tag = o.tag;
      item.perform = [sel, tag] { sel.set(tag); };
      out.push_back(std::move(item));
    }
    return out;
  }
  void appendMenuItems(std::vector<MenuItem>& out, const EnvironmentValues& env) const override {
    // A titled picker of the menu style becomes a submenu. Other styles, and a picker without a
    // title, put their options straight into the surrounding menu, under a header when there is a
    // title.
    if (style == PickerStyle::menu && !title.empty()) {
      MenuItem sub;
      sub.kind = MenuItem::Kind::submenu;
      sub.title = title;
      sub.enabled = env.get(env::isEnabled);
      sub.items = optionItems();
      out.push_back(std::move(sub));
      return;
    }
    if (!title.empty()) out.push_back(MenuItem{MenuItem::Kind::header, title});
    for (auto& i : optionItems()) out.push_back(std::move(i));
  }
};

class PickerNode final : public Node, public PressTarget {
 public:
  // Only the menu style is pressed as a whole; the segmented and list styles consist of buttons
  // that take their own clicks.
  bool acceptsPress() const override { return isEnabled() && viewAs<PickerImpl>().style == PickerStyle::menu; }
  void performPress(Point) override {
    if (!host()) return;
    // The items are built at the press, so the check mark shows the selection of that moment.
    openMenu(*host(), *this, viewAs<PickerImpl>().optionItems(), MenuAnchor{frameInHost(), MenuPlacement::popUp});
  }
  bool pressesOnMouseDown() const override { return true; }
  void describeAccessibility(AXNodeInfo& info) override {
    const auto& impl = viewAs<PickerImpl>();
    info.role = impl.style == PickerStyle::menu ? "AXPopUpButton" : "AXRadioGroup";
    info.label = impl.title;
    // If no option has the selected tag, the value is left as it was; if several have it, the last
    // one's title is reported.
    const Identity current = withoutTracking([&] { return impl.selection.get(); });
    for (const auto& o : impl.options)
      if (o.tag == current) info.value = o.title;
    info.enabled = isEnabled();
    if (impl.style == PickerStyle::menu && isEnabled()) {
      // The closure keeps a plain pointer to the node and does not own it, so it may run only
      // while the node exists.
      Node* self = this;
      info.press = [self] { static_cast<PickerNode*>(self)->performPress({}); };
    }
  }

 protected:
  void update(UpdatePass& pass) override {
    const auto& impl = viewAs<PickerImpl>();
    // makeBody reads the selection, so it runs inside the tracked call: choosing another option
    // marks the node dirty and the body is made again with the new title or highlight.
    View body = tracker_.track([&] { return makeBody(impl); }, [this] { markDirty(); });
    reconcileSingle(body, environment(), pass);
  }
  View makeBody(const PickerImpl& impl) {
    const Identity current = impl.selection.get();
    const bool showTitle = !environment().get(env::labelsHidden) && !impl.title.empty();
    // Stays empty when no option matches the selection; the button then shows just its chevron,
    // held at its minimum size.
    std::string shown;
    for (const auto& o : impl.options)
      if (o.tag == current) shown = o.title;
    switch (impl.style) {
      case PickerStyle::menu: {
        // This is only the look of a button. It has no action of its own, because the node takes
        // the press and opens the menu.
        View button = HStack({Text(shown).lineLimit(1), Spacer(4),
                              Image::system("chevron.up.chevron.down").font(Font::system(9, FontWeight::bold)).foregroundStyle(Color::secondary())},
                             4)
                          .padding(EdgeInsets(3, 8, 3, 6))
                          .frame(FlexibleFrame().minWidth(60).minHeight(22))
                          .background(Fill(Shape::roundedRectangle(5), Color::system(SystemColor::control)))
                          .overlay(StrokeBorder(Shape::roundedRectangle(5), Color::gray(0, 0.12), StrokeStyle(0.5)));
        if (!showTitle) return button;
        return HStack({Text(impl.title), button});
      }
      case PickerStyle::segmented: {
        std::vector<View> segments;
        for (const auto& o : impl.options) {
          const bool on = o.tag == current;
          auto sel = impl.selection;
          auto tag = o.tag;
          // A symbol replaces the title in a segment; it is not shown next to it.
          View label = o.systemImage.empty() ? Text(o.title) : Image::system(o.systemImage);
          // Each segment is a plain button that writes its tag. The selected one gets the accent
          // fill and white text, and also the selected trait, since colour alone would not reach
          // assistive technology.
          segments.push_back(Button(label.padding(EdgeInsets(2, 10, 2, 10))
                                        .frame(FlexibleFrame().minHeight(20))
                                        .foregroundStyle(on ? Color::white() : Color::primary())
                                        .background(Fill(Shape::roundedRectangle(4), on ? Color::accent() : Color::clear()))
                                        .contentShape(Shape::rectangle()),
                                    [sel, tag] { sel.set(tag); })
                                 .buttonStyle(plainButtonStyle())
                                 .accessibilityAddTraits(on ? kTraitSelected : kTraitNone));
        }
        // The spacing and padding of 1 let the bar's background show as a thin line between and
        // around the segments.
        View bar = HStack(std::move(segments), 1)
                       .padding(1)
                       .background(Fill(Shape::roundedRectangle(5), Color::dynamic(Color::gray(0, 0.06), Color::gray(1, 0.1))));
        if (!showTitle) return bar;
        return HStack({Text(impl.title), bar});
      }
      case PickerStyle::radioGroup:
      case PickerStyle::inlineList: {
        std::vector<View> rows;
        for (const auto& o : impl.options) {
          const bool on = o.tag == current;
          auto sel = impl.selection;
          auto tag = o.tag;
          // The ring is drawn for each row and the inner dot for the selected one; the fixed frame
          // keeps the titles lined up.
          View dot = ZStack({StrokeBorder(Shape::circle(), Color::gray(0, 0.3), StrokeStyle(1)),
                             ViewIf(on, Fill(Shape::circle(), Color::accent()).padding(3))})
                         .frame(14, 14);
          rows.push_back(Button(HStack({dot, Text(o.title)}, 6).contentShape(Shape::rectangle()),
                                [sel, tag] { sel.set(tag); })
                             .buttonStyle(plainButtonStyle())
                             .accessibilityAddTraits(on ? kTraitSelected : kTraitNone));
        }
        View list = VStack(std::move(rows), HorizontalAlignment::leading(), 6);
        if (!showTitle) return list;
        // Top alignment sets the title beside the first row; centred, it would drift down as
        // options are added.
        return HStack({Text(impl.title), list}, VerticalAlignment::top());
      }
    }
    // Reached only by a style value outside the enum, which shows nothing.
    return View();
  }
};

std::unique_ptr<Node> PickerImpl::makeNode() const { return std::make_unique<PickerNode>(); }

// ---- Slider ------------------------------------------------------------------------------------------

class SliderImpl final : public ViewImpl {
 public:
  Binding<double> value;
  SliderOptions options;
  const void* kind() const override { return &typeid(SliderImpl); }
  std::unique_ptr<Node> makeNode() const override;
  std::string typeName() const override { return "Slider"; }
};

class SliderNode final : public Node, public DragTarget {
 public:
  bool acceptsDrag() const override { return isEnabled(); }
  // A drag is bracketed by the callback: true comes before the first write and false after the
  // last one, so a listener can treat the writes between them as one edit.
  void dragBegan(Point local) override {
    if (auto fn = viewAs<SliderImpl>().options.onEditingChanged) fn(true);
    setFrom(local);
  }
  void dragChanged(Point local) override { setFrom(local); }
  void dragEnded(Point local) override {
    setFrom(local);
    if (auto fn = viewAs<SliderImpl>().options.onEditingChanged) fn(false);
  }
  void describeAccessibility(AXNodeInfo& info) override {
    info.role = "AXSlider";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", withoutTracking([&] { return viewAs<SliderImpl>().value.get(); }));
    info.value = buf;
    info.enabled = isEnabled();
    // Assistive technology moves a slider one step at a time.
    info.actions.emplace_back("AXIncrement", [this] { stepBy(1); });
    info.actions.emplace_back("AXDecrement", [this] { stepBy(-1); });
  }

 protected:
  // Used for drawing the knob as well as for turning a pointer position into a value. Both need
  // the same size, or the knob would not sit under the pointer.
  static constexpr double kKnob = 16;
  // One step (a tenth of the range without one), clamped to the range; a value already at the end is
  // left unwritten.
  void stepBy(int direction) {
    const auto& impl = viewAs<SliderImpl>();
    const auto& o = impl.options;
    // The ends are sorted because std::clamp requires its lower bound not to exceed the upper one,
    // and a range may be given in reverse.
    const double lo = std::min(o.minimum, o.maximum), hi = std::max(o.minimum, o.maximum);
    // Without a positive step, a range of 0 to 1 moves by 0.1.
    const double step = o.step && *o.step > 0 ? *o.step : (hi - lo) / 10;
    const double current = withoutTracking([&] { return impl.value.get(); });
    double v = std::clamp(current + direction * step, lo, hi);
    // Steps are counted from the minimum, not from zero. With minimum 0, maximum 1 and step 0.25,
    // a value of 0.3 moved up becomes 0.55, which is 2.2 steps and rounds to 0.5. The outer clamp
    // catches a rounding that passes the end.
    if (o.step && *o.step > 0) v = std::clamp(o.minimum + std::round((v - o.minimum) / *o.step) * *o.step, lo, hi);
    if (v == current) return;
    // A step is reported like a very short drag: start, one write, end.
    if (o.onEditingChanged) o.onEditingChanged(true);
    impl.value.set(v);
    if (o.onEditingChanged) o.onEditingChanged(false);
  }
  void update(UpdatePass&) override {
    // Drawing uses this copy. A write through the binding from any side marks the node dirty, and
    // this read then picks it up, so the knob follows outside changes as well as drags.
    value_ = tracker_.track([&] { return viewAs<SliderImpl>().value.get(); }, [this] { markDirty(); });
    if (host()) host()->requestDisplay();
  }
  Size measure(const ProposedSize& p) override {
    // A finite proposal is taken, but not below 40. No proposal, or an infinite one, gives 160, so
    // the slider does not ask for endless space.
    const double w = p.width && std::isfinite(*p.width) ? std::max(*p.width, 40.0) : 160;
    return {w, 20};
  }
  double fraction() const {
    const auto& o = viewAs<SliderImpl>().options;
    const double span = o.maximum - o.minimum;
    // An empty range gives 0 instead of a division by zero.
    return span > 0 ? std::clamp((value_ - o.minimum) / span, 0.0, 1.0) : 0;
  }
  void setFrom(Point local) {
    const auto& impl = viewAs<SliderImpl>();
    const auto& o = impl.options;
    // The knob's centre travels from half a knob inside one edge to half a knob inside the other.
    // At width 116 the track is 100, and a pointer at x 58 gives (58 - 8) / 100 = 0.5. The minimum
    // of 1 avoids dividing by zero in a very narrow frame.
    const double track = std::max(1.0, frame().width() - kKnob);
    double f = std::clamp((local.x - kKnob / 2) / track, 0.0, 1.0);
    double v = o.minimum + f * (o.maximum - o.minimum);
    if (o.step && *o.step > 0) v = o.minimum + std::round((v - o.minimum) / *o.step) * *o.step;
    // Clamped after the rounding, which can overshoot: from 0 to 10 in steps of 4, the far end is
    // 2.5 steps, rounds to 12 and comes back to 10.
    v = std::clamp(v, std::min(o.minimum, o.maximum), std::max(o.minimum, o.maximum));
    // value_ is not set here. The knob moves when the binding's change comes back through update,
    // so it shows what the binding accepted.
    impl.value.set(v);
  }
  void draw(GraphicsContext& ctx, Size size) override {
    const Appearance ap = appearanceOf(environment());
    const double y = size.height / 2;
    // The reverse of setFrom: fraction 0.5 at width 116 puts the centre back at x 58.
    const double x = kKnob / 2 + fraction() * (size.width - kKnob);
    ctx.fill(Path::roundedRect(Rect{kKnob / 2, y - 2, size.width - kKnob, 4}, 2), Color::dynamic(Color::gray(0, 0.12), Color::gray(1, 0.18)).resolve(ap));
    ctx.fill(Path::roundedRect(Rect{kKnob / 2, y - 2, x - kKnob / 2, 4}, 2), Color::accent().resolve(ap));
    // Saving and restoring the state confines the shadow to the knob.
    ctx.saveGState();
    ctx.setShadow({0, 0.5}, 2, RGBA{0, 0, 0, 0.3});
    ctx.fill(Path::ellipse(Rect{x - kKnob / 2, y - kKnob / 2, kKnob, kKnob}), RGBA{1, 1, 1, isEnabled() ? 1 : 0.6});
    ctx.restoreGState();
  }
  // The full frame takes the pointer, not just the thin track, so a drag can begin above or below
  // the line.
  bool hitsSelf(Point, Size) const override { return true; }

 private:
  double value_{0};
};

std::unique_ptr<Node> SliderImpl::makeNode() const { return std::make_unique<SliderNode>(); }

// ---- Progress ----------------------------------------------------------------------------------------

class ProgressImpl final : public ViewImpl {
 public:
  // No value means the amount of work is unknown: the view is then a small spinner instead of a
  // bar.
  std::optional<double> value;
  double total{1};
  std::optional<std::string> label;
  const void* kind() const override { return &typeid(ProgressImpl); }
  std::unique_ptr<Node> makeNode() const override;
  std::string typeName() const override { return "ProgressView"; }
};

class ProgressNode final : public Node {
 public:
  void describeAccessibility(AXNodeInfo& info) override {
    const auto& impl = viewAs<ProgressImpl>();
    info.role = "AXProgressIndicator";
    if (impl.label) info.label = *impl.label;
    if (impl.value) {
      char buf[16];
      // 3 of 8 is 37.5 and reads "38%". The tiny floor replaces a total of zero or less, so the
      // division is defined: a value of 0 gives 0% and a clearly positive one 100%.
      std::snprintf(buf, sizeof buf, "%d%%", static_cast<int>(std::round(100 * std::clamp(*impl.value / std::max(impl.total, 1e-9), 0.0, 1.0))));
      info.value = buf;
    }
  }

 protected:
  // There is no child view to reconcile; the node paints everything in draw.
  void update(UpdatePass&) override {}
  Size measure(const ProposedSize& p) override {
    // The spinner has a fixed size and ignores the proposal, whereas the bar takes a finite
    // offered width and falls back to 160.
    if (!viewAs<ProgressImpl>().value) return {16, 16};
    return {p.width && std::isfinite(*p.width) ? *p.width : 160, 6};
  }
  void draw(GraphicsContext& ctx, Size size) override {
    const auto& impl = viewAs<ProgressImpl>();
    const Appearance ap = appearanceOf(environment());
    if (impl.value) {
      const double f = std::clamp(*impl.value / std::max(impl.total, 1e-9), 0.0, 1.0);
      ctx.fill(Path::roundedRect(Rect{0, 0, size.width, size.height}, size.height / 2), Color::dynamic(Color::gray(0, 0.1), Color::gray(1, 0.15)).resolve(ap));
      // The filled part is skipped at zero, so no rounded shape of zero width is drawn.
      if (f > 0) ctx.fill(Path::roundedRect(Rect{0, 0, size.width * f, size.height}, size.height / 2), Color::accent().resolve(ap));
      return;
    }
    // Spokes fading around the circle; the phase follows the clock.
    const double phase = std::fmod(toSeconds(now()) * 12, 12.0);
    const Point c{size.width / 2, size.height / 2};
    const double r = std::min(size.width, size.height) / 2;
    for (int i = 0; i < 12; ++i) {
      const double a = i * std::numbers::pi / 6;
      // Adding 12 keeps the argument positive, since phase stays below 12. At phase 3, spoke 3 is
      // faintest at 0.2 and spoke 2 brightest at 0.2 + 0.8 * 11 / 12, about 0.93; the fade runs
      // backwards from there. Phase advances by 12 a second, which is one turn.
      const double alpha = 0.2 + 0.8 * std::fmod(12 + i - phase, 12.0) / 12.0;
      Path spoke;
      spoke.move({c.x + std::cos(a) * r * 0.45, c.y + std::sin(a) * r * 0.45});
      spoke.addLine({c.x + std::cos(a) * r * 0.9, c.y + std::sin(a) * r * 0.9});
      // withAlpha replaces the secondary colour's own alpha, so the fade alone decides how strong
      // a spoke is.
      ctx.stroke(spoke, Color::secondary().resolve(ap).withAlpha(alpha * 0.8), StrokeStyle(r * 0.16, LineCap::round));
    }
  }
};

std::unique_ptr<Node> ProgressImpl::makeNode() const { return std::make_unique<ProgressNode>(); }

// ---- Text field --------------------------------------------------------------------------------------

class TextFieldImpl final : public ViewImpl {
 public:
  std::string title;
  Binding<std::string> text;
  TextFieldOptions options;
  const void* kind() const override { return &typeid(TextFieldImpl); }
  std::unique_ptr<Node> makeNode() const override;
  std::string typeName() const override { return "TextField"; }
  std::string plainText() const override { return title; }
};

class TextFieldNode final : public Node, public KeyTarget, public PressTarget {
 public:
  // Two texts are kept: text_ is the last value read from the binding, and editor_ holds the line
  // being edited. A key changes the editor and then the binding; when that change returns through
  // update the two agree, so the selection is left alone.
  std::string debugName() const override { return "TextField(\"" + viewAs<TextFieldImpl>().title + "\")"; }
  bool acceptsFocus() const override { return isEnabled() && !isHidden(); }
  bool acceptsPress() const override { return isEnabled(); }
  void performPress(Point) override {
    // Focusing again would select the whole text once more, so a press in the focused field leaves
    // the focus as it is.
    if (host() && host()->focusedNode() != this) host()->focus(this);
  }
  // Taking the focus (Tab, a focus binding) selects the whole text; a click then puts the insertion
  // point where it landed.
  void focusChanged(bool focused) override {
    // From here on the field shows the editor's text while it is focused and the binding's text
    // otherwise, so the editor has to be loaded as the focus arrives.
    editing_ = focused;
    if (focused) {
      // Read without tracking, because update already holds the tracked read of this binding.
      editor_.setString(withoutTracking([&] { return viewAs<TextFieldImpl>().text.get(); }));
      editor_.selectAll();
    }
    if (host()) host()->requestDisplay();
  }
  void clicked(Point local) override {
    if (!editing_) return;
    TextEngine& engine = textEngineOf(environment());
    const std::string shown = shownText();
    const Font font = attributes().font;
    // Must be the same origin that draw uses, scroll included, or a click in a scrolled line would
    // land on the wrong character.
    const double x0 = inset() - scroll_;
    // Positions are measured in the text as shown, so in a secure field the click is matched
    // against the dots.
    editor_.placeInsertionPointNearest(local.x, [&](std::size_t i) { return x0 + engine.offset(shown, font, shownByte(i)); });
    if (host()) host()->requestDisplay();
  }
  bool handleKey(const KeyEvent& e) override {
    // Returning false leaves the key for someone else to handle; true means it was used here.
    if (!editing_) return false;
    const auto cmd = editor_.handleKey(e);
    switch (cmd) {
      case FieldEditor::Command::edited:
        // The binding is written at each edit, not at the end of editing, so its readers follow
        // the typing.
        viewAs<TextFieldImpl>().text.set(editor_.string());
        if (host()) host()->requestDisplay();
        return true;
      case FieldEditor::Command::moved:
        if (host()) host()->requestDisplay();
        return true;
      case FieldEditor::Command::insertNewline:
        // The nearest SubmitNode above the field takes the key, even when its action is empty, and
        // the search ends there. Without one the key is reported as not handled.
        for (Node* n = parent(); n; n = n->parent())
          if (auto* s = dynamic_cast<SubmitNode*>(n)) {
            if (s->params().action) s->params().action();
            return true;
          }
        return false;
      default: return false;
    }
  }
  void describeAccessibility(AXNodeInfo& info) override {
    info.role = "AXTextField";
    info.label = viewAs<TextFieldImpl>().title;
    info.value = withoutTracking([&] { return viewAs<TextFieldImpl>().text.get(); });
    info.enabled = isEnabled();
  }
  const FieldEditor& editor() const { return editor_; }
  bool isEditing() const { return editing_; }

 protected:
  void update(UpdatePass&) override {
    // The tracked read makes a change of the text from elsewhere mark this node dirty.
    text_ = tracker_.track([&] { return viewAs<TextFieldImpl>().text.get(); }, [this] { markDirty(); });
    // A write from outside while editing replaces the editor's text.
    if (editing_ && text_ != editor_.string()) editor_.setString(text_);
    if (host()) host()->requestDisplay();
  }
  // One line; a field not being edited cuts its text as the environment's truncation mode says.
  TextAttributes attributes() const {
    TextAttributes a;
    a.font = environment().get(env::font).value_or(Font::body());
    a.lineLimit = 1;
    a.truncation = environment().get(env::truncationMode);
    return a;
  }
  // The byte in the shown text where the character at `index` begins (a secure field shows one dot a
  // character).
  std::size_t shownByte(std::size_t index) const {
    // The dot takes three bytes in UTF-8, so character 2 begins at byte 6, however many bytes the
    // hidden character has.
    if (viewAs<TextFieldImpl>().options.secure) return index * std::string("\u2022").size();
    return editor_.byteOffset(index);
  }
  Size measure(const ProposedSize& p) override {
    TextEngine& engine = textEngineOf(environment());
    const FontMetrics m = engine.metrics(attributes().font);
    // Adds 3 above and below the line and rounds up, so a line height of 16.3 gives a field 23
    // high.
    const double h = std::ceil(m.lineHeight + 6);
    if (p.width && std::isfinite(*p.width)) return {*p.width, h};
    // Only a proposal without a width asks for the text's own width (a layout of all of it).
    return {std::max(100.0, engine.width(text_.empty() ? viewAs<TextFieldImpl>().title : text_, attributes().font) + 2 * inset()), h};
  }
  std::string shownText() const {
    const std::string& t = editing_ ? editor_.string() : text_;
    if (!viewAs<TextFieldImpl>().options.secure) return t;
    std::string dots;
    // Counts characters by skipping UTF-8 continuation bytes, whose top two bits are 10: "aé" has
    // three bytes and gives two dots. shownByte relies on this one dot for each character.
    for (unsigned char c : t)
      if ((c & 0xC0) != 0x80) dots += "\u2022";
    return dots;
  }
  void draw(GraphicsContext& ctx, Size size) override {
    const Appearance ap = appearanceOf(environment());
    const auto& impl = viewAs<TextFieldImpl>();
    const Rect r{0, 0, size.width, size.height};
    if (impl.options.bordered) {
      ctx.fill(Path::roundedRect(r, 5), Color::system(SystemColor::textBackground).resolve(ap));
      // A stroke of 0.5 is centred on its path, so the inset of 0.25 keeps it just inside the
      // edge.
      ctx.stroke(Path::roundedRect(r.insetBy(0.25, 0.25), 5), RGBA{0, 0, 0, 0.2}, StrokeStyle(0.5));
      // The ring lies outside the field: a path 1.5 beyond the edge with width 3 covers 0 to 3
      // around it, and the radius grows by the same 1.5 to stay concentric.
      if (editing_) ctx.stroke(Path::roundedRect(r.insetBy(-1.5, -1.5), 6.5), Color::system(SystemColor::keyboardFocusIndicator).resolve(ap), StrokeStyle(3));
    }
    TextEngine& engine = textEngineOf(environment());
    const TextAttributes a = attributes();
    const std::string shown = shownText();
    const bool placeholder = shown.empty();
    // An empty field shows the prompt, or its title when there is no prompt.
    const std::string& t = placeholder ? (impl.options.prompt.empty() ? impl.title : impl.options.prompt) : shown;
    const double inset = this->inset();
    const double visible = std::max(0.0, size.width - 2 * inset);
    // Being edited, the field shows its whole line, scrolled so that the insertion point stays in view;
    // otherwise the text is cut to the width as its truncation mode says.
    const bool scrolls = editing_ && !placeholder;
    TextAttributes drawn = a;
    if (scrolls) drawn.truncation = TruncationMode::tail;
    // While scrolling, the line is laid out without a width limit, because the part outside the
    // field is needed as soon as it scrolls into view.
    const TextLayout l = engine.layout(t, drawn, scrolls ? std::nullopt : std::optional<double>(visible), std::nullopt);
    const double y = (size.height - l.size.height) / 2;
    const TextRange sel = editor_.selectedRange();
    double start = 0, end = 0;
    if (scrolls) {
      start = engine.offset(shown, a.font, shownByte(sel.location));
      // The far end of a selection acts as the caret, so the scrolling below follows that end.
      end = sel.length > 0 ? engine.offset(shown, a.font, shownByte(sel.location + sel.length)) : start;
      const double caret = end;
      // Scrolls just far enough. With 100 visible and the caret at 150, scroll_ becomes 51 and the
      // caret sits at 99, with 1 left for its own width. Moving it back to 20 then sets scroll_ to
      // 20.
      if (caret - scroll_ > visible - 1) scroll_ = caret - visible + 1;
      if (caret < scroll_) scroll_ = caret;
      scroll_ = std::clamp(scroll_, 0.0, std::max(0.0, l.size.width + 1 - visible));
    } else {
      scroll_ = 0;
    }
    const double x0 = inset - scroll_;
    ctx.saveGState();
    // A scrolled line reaches beyond both sides of the field. The clip holds it, and the selection
    // behind it, within the frame.
    ctx.clipToRect(r.insetBy(2, 1));
    // Filled before the text is drawn, so the letters lie on top of the highlight.
    if (scrolls && sel.length > 0)
      ctx.fill(Rect{x0 + start, y, end - start, l.size.height}, Color::system(SystemColor::selectedTextBackground).resolve(ap));
    engine.draw(ctx, l, t, drawn, {x0, y},
                placeholder ? Color::system(SystemColor::placeholderText).resolve(ap) : Color::system(SystemColor::text).resolve(ap));
    // The caret shows only without a selection. In an empty field end is still 0, so it stands at
    // the start of the placeholder.
    if (editing_ && sel.length == 0) ctx.fill(Rect{x0 + end, y, 1, l.size.height}, Color::system(SystemColor::text).resolve(ap));
    ctx.restoreGState();
  }
  bool hitsSelf(Point, Size) const override { return true; }

 private:
  // The text's inset from the field's edges: a bordered field keeps it inside its bezel; a plain field's
  // text starts at its edge, so the views around it place it.
  double inset() const { return viewAs<TextFieldImpl>().options.bordered ? 6 : 0; }
  // The binding's value at the last update; shown and measured while the field is not being
  // edited.
  std::string text_;
  FieldEditor editor_;
  bool editing_{false};
  double scroll_{0};  // how far the edited line is scrolled to the left
};

std::unique_ptr<Node> TextFieldImpl::makeNode() const { return std::make_unique<TextFieldNode>(); }

// ---- Menu button -------------------------------------------------------------------------------------

class MenuImpl final : public ViewImpl, public detail::MenuItemSource {
 public:
  View label;
  std::vector<View> items;
  const void* kind() const override { return &typeid(MenuImpl); }
  std::unique_ptr<Node> makeNode() const override;
  std::string typeName() const override { return "Menu"; }
  std::string plainText() const override { return label.impl().plainText(); }
  void appendMenuItems(std::vector<MenuItem>& out, const EnvironmentValues& env) const override {
    MenuItem sub;
    sub.kind = MenuItem::Kind::submenu;
    sub.title = plainText();
    sub.enabled = env.get(env::isEnabled);
    // The entries are collected with the same environment, and a menu among them adds itself
    // through this same method, which gives nested submenus.
    sub.items = menuItems(items, env);
    out.push_back(std::move(sub));
  }
};

class MenuButtonNode final : public Node, public PressTarget {
 public:
  bool acceptsPress() const override { return isEnabled(); }
  // A menu takes the press over its whole frame, whatever its label lets through.
  bool hitsSelf(Point, Size) const override { return true; }
  void performPress(Point) override {
    if (!host()) return;
    const Rect f = frameInHost();
    const auto& impl = viewAs<MenuImpl>();
    const MenuOpening opening = environment().get(env::menuOpening);
    const MenuPlacement placement = environment().get(env::menuPlacement);
    // A pop-up menu is placed on the button's own frame, so the gap and trailing alignment apply
    // to pull-down menus alone.
    if (placement == MenuPlacement::popUp) {
      openMenu(*host(), *this, impl.items, MenuAnchor{f, MenuPlacement::popUp});
      return;
    }
    // The gap is made by extending the anchor downwards: a button 22 high with a gap of 4 gives an
    // anchor of 26, and the menu hangs from its lower edge.
    openMenu(*host(), *this, impl.items, MenuAnchor{Rect{f.minX(), f.minY(), f.width(), f.height() + opening.gap}, MenuPlacement::pullDown,
                                                    opening.alignsTrailing});
  }
  bool pressesOnMouseDown() const override { return true; }
  void describeAccessibility(AXNodeInfo& info) override {
    info.role = "AXMenuButton";
    info.label = viewAs<MenuImpl>().plainText();
    info.enabled = isEnabled();
    // The pointer does not own the node, so the press may be performed only while the node exists.
    Node* self = this;
    if (isEnabled()) info.press = [self] { static_cast<MenuButtonNode*>(self)->performPress({}); };
  }

 protected:
  // How the menu draws its label without the bezel, when it does: a label-only menu shows the label as
  // it is (a control of its own); a menu of a set style shows it as a button of the environment's style,
  // with the chevron unless the indicator is hidden.
  struct LabelAlone {
    bool throughButtonStyle{false};
    bool indicator{false};
  };
  std::optional<LabelAlone> labelAlone() const {
    const EnvironmentValues& e = environment();
    // The order gives three cases: a label-only menu has neither button style nor chevron, an
    // automatic one returns nothing and gets the bezel below, and any other style goes through the
    // button style.
    if (e.get(env::menuStyle) == MenuStyle::labelOnly) return LabelAlone{};
    if (e.get(env::menuStyle) == MenuStyle::automatic) return std::nullopt;
    return LabelAlone{true, !e.get(env::menuIndicatorHidden)};
  }
  static View chevron() { return Image::system("chevron.down").font(Font::system(9, FontWeight::bold)).foregroundStyle(Color::secondary()); }

  void update(UpdatePass& pass) override {
    const auto& impl = viewAs<MenuImpl>();
    const EnvironmentValues& e = environment();
    if (const auto alone = labelAlone()) {
      View label = alone->indicator ? HStack({impl.label, chevron()}, 4) : impl.label;
      if (alone->throughButtonStyle) {
        auto style = e.get(env::buttonStyle);
        // The fallback is the plain style here, while a Button falls back to the bordered one.
        if (!style) style = plainButtonStyle();
        // Only the look of the button style is borrowed. The pressed flag is fixed at false, so
        // the label does not change while the menu button is held, and the role and default state
        // are neutral.
        label = style->makeBody({label, false, ButtonRole::none, isEnabled(), false});
      }
      reconcileSingle(label, e, pass);
      return;
    }
    // The automatic style draws its own bezel and does not consult the environment's button style.
    View body = HStack({impl.label, chevron()},
                       4)
                    .padding(EdgeInsets(3, 8, 3, 6))
                    .frame(FlexibleFrame().minHeight(22))
                    .background(Fill(Shape::roundedRectangle(5), Color::system(SystemColor::control)))
                    .overlay(StrokeBorder(Shape::roundedRectangle(5), Color::gray(0, 0.12), StrokeStyle(0.5)));
    reconcileSingle(body, environment(), pass);
  }
};

std::unique_ptr<Node> MenuImpl::makeNode() const { return std::make_unique<MenuButtonNode>(); }

// ---- Labelled content --------------------------------------------------------------------------------

class LabeledContentImpl final : public ViewImpl {
 public:
  View label, content;
  const void* kind() const override { return &typeid(LabeledContentImpl); }
  std::unique_ptr<Node> makeNode() const override;
  std::string typeName() const override { return "LabeledContent"; }
  // The label alone stands for the pair as text; the content is not included.
  std::string plainText() const override { return label.impl().plainText(); }
};

class LabeledContentNode final : public Node {
 protected:
  void update(UpdatePass& pass) override {
    const auto& impl = viewAs<LabeledContentImpl>();
    auto style = environment().get(env::labeledContentStyle);
    // Without a style, the spacer pushes the label and the content to opposite ends of the row.
    View body = style ? style->makeBody({impl.label, impl.content}) : HStack({impl.label, Spacer(), impl.content});
    reconcileSingle(body, environment(), pass);
  }
};

std::unique_ptr<Node> LabeledContentImpl::makeNode() const { return std::make_unique<LabeledContentNode>(); }

class FunctionLabeledContentStyle final : public LabeledContentStyle {
 public:
  explicit FunctionLabeledContentStyle(std::function<View(const LabeledContentStyleConfiguration&)> fn) : fn_(std::move(fn)) {}
  View makeBody(const LabeledContentStyleConfiguration& c) const override { return fn_(c); }

 private:
  std::function<View(const LabeledContentStyleConfiguration&)> fn_;
};

}  // namespace

// ---- Public constructors and styles ------------------------------------------------------------------

std::shared_ptr<const ButtonStyle> makeButtonStyle(std::function<View(const ButtonStyleConfiguration&)> body) {
  return std::make_shared<FunctionButtonStyle>(std::move(body));
}
std::shared_ptr<const ButtonStyle> borderedButtonStyle() {
  // The static is made at the first call and then shared, so each later call returns the same
  // style object. The function keeps no state of its own, which makes the sharing possible.
  static const auto s = makeButtonStyle([](const ButtonStyleConfiguration& c) { return borderedBody(c, false); });
  return s;
}
std::shared_ptr<const ButtonStyle> borderlessButtonStyle() {
  static const auto s = makeButtonStyle([](const ButtonStyleConfiguration& c) {
    // The pressed opacity is chosen before the disabled one, so 0.5 applies only to a disabled
    // button that is not held down.
    return c.label.foregroundStyle(c.role == ButtonRole::destructive ? Color::system(SystemColor::systemRed) : Color::accent())
        .opacity(c.isPressed ? 0.6 : (c.isEnabled ? 1 : 0.5));
  });
  return s;
}
std::shared_ptr<const ButtonStyle> plainButtonStyle() {
  static const auto s = makeButtonStyle([](const ButtonStyleConfiguration& c) {
    // Sets no colour, so the label keeps its own; pressing and disabling change just the opacity.
    // Segments and radio rows use this style for that reason.
    return c.label.opacity(c.isPressed ? 0.7 : (c.isEnabled ? 1 : 0.5));
  });
  return s;
}
std::shared_ptr<const ButtonStyle> linkButtonStyle() {
  static const auto s = makeButtonStyle([](const ButtonStyleConfiguration& c) {
    return c.label.foregroundStyle(Color::system(SystemColor::link)).opacity(c.isPressed ? 0.6 : 1).cursor(Cursor::pointingHand);
  });
  return s;
}

View Button(std::string title, std::function<void()> action, ButtonRole role) {
  return Button(Text(std::move(title)), std::move(action), role);
}
View Button(View label, std::function<void()> action, ButtonRole role) {
  // The implementation is filled in completely before a View wraps it; the nodes then read it as
  // constant.
  auto impl = std::make_shared<ButtonImpl>();
  impl->label = std::move(label);
  impl->action = std::move(action);
  impl->role = role;
  return View(std::move(impl));
}

std::shared_ptr<const ToggleStyle> makeToggleStyle(std::function<View(const ToggleStyleConfiguration&)> body) {
  // The false means that ToggleNode does not flip the value on a click. A body made this way needs
  // a part that writes the configuration's binding itself.
  return std::make_shared<FunctionToggleStyle>(std::move(body), false);
}
std::shared_ptr<const ToggleStyle> checkboxToggleStyle() {
  static const std::shared_ptr<const ToggleStyle> s = std::make_shared<FunctionToggleStyle>(
      [](const ToggleStyleConfiguration& c) {
        // The value is read inside the style function, which ToggleNode runs under tracking. The
        // content shape lets the space between box and label take the click too.
        return HStack({checkbox(c.isOn.get(), c.isEnabled), c.label}, 6).contentShape(Shape::rectangle());
      },
      true);
  return s;
}
std::shared_ptr<const ToggleStyle> switchToggleStyle() {
  // The binding is read here, under the node's tracking, and handed on as a plain bool; SwitchBody
  // adds what it needs from the environment.
  static const std::shared_ptr<const ToggleStyle> s = std::make_shared<FunctionToggleStyle>(
      [](const ToggleStyleConfiguration& c) { return View(SwitchBody{c.label, c.isOn.get(), c.isEnabled}); },
      true);
  return s;
}

View Toggle(std::string title, Binding<bool> isOn) { return Toggle(Text(std::move(title)), std::move(isOn)); }
View Toggle(View label, Binding<bool> isOn) {
  auto impl = std::make_shared<ToggleImpl>();
  impl->label = std::move(label);
  impl->isOn = std::move(isOn);
  return View(std::move(impl));
}

View Picker(std::string title, Binding<Identity> selection, std::vector<PickerOption> options, PickerStyle style) {
  auto impl = std::make_shared<PickerImpl>();
  impl->title = std::move(title);
  impl->selection = std::move(selection);
  impl->options = std::move(options);
  impl->style = style;
  return View(std::move(impl));
}

View Slider(Binding<double> value, SliderOptions options) {
  auto impl = std::make_shared<SliderImpl>();
  impl->value = std::move(value);
  impl->options = std::move(options);
  return View(std::move(impl));
}

// An absent value is passed on as it is and selects the spinner; range and total are dealt with
// when the view is drawn or described.
View ProgressView(std::optional<double> value, double total, std::optional<std::string> label) {
  auto impl = std::make_shared<ProgressImpl>();
  impl->value = value;
  impl->total = total;
  impl->label = std::move(label);
  return View(std::move(impl));
}

View TextField(std::string title, Binding<std::string> text, TextFieldOptions options) {
  auto impl = std::make_shared<TextFieldImpl>();
  impl->title = std::move(title);
  impl->text = std::move(text);
  impl->options = std::move(options);
  return View(std::move(impl));
}

View Menu(std::string title, std::vector<View> items) { return Menu(Text(std::move(title)), std::move(items)); }
View Menu(View label, std::vector<View> items) {
  auto impl = std::make_shared<MenuImpl>();
  impl->label = std::move(label);
  impl->items = std::move(items);
  return View(std::move(impl));
}

View Link(std::string title, std::string url) {
  // A component, because the opener comes from the environment, which is known only once the link
  // is part of a view tree. Title and address are captured by value for later body calls.
  return View::component("Link", [title, url](BodyContext& ctx) {
    auto open = ctx.environment(env::openURL);
    return Button(Text(title), [open, url] {
             // An opener from the environment takes precedence over the platform's workspace.
             // Whether a platform is installed is checked at the click and before it is asked for;
             // with neither present, the click does nothing.
             if (open) open(url);
             else if (Platform::installed() && Platform::current().workspace) Platform::current().workspace->openURL(url);
           })
        .buttonStyle(linkButtonStyle())
        .accessibilityAddTraits(kTraitLink);
  });
}

View LabeledContent(View label, View content) {
  auto impl = std::make_shared<LabeledContentImpl>();
  impl->label = std::move(label);
  impl->content = std::move(content);
  return View(std::move(impl));
}
View LabeledContent(std::string label, View content) { return LabeledContent(Text(std::move(label)), std::move(content)); }

}  // namespace quillmere::platform::ui
