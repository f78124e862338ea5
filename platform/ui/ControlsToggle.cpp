// Toggles: the toggle node and its styles (checkbox, switch at the control size, button), each of which
// flips the binding on a press of the whole control.
#include "platform/ui/Controls.h"

#include <functional>
#include <optional>

#include "platform/ui/Accessibility.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Views.h"
#include "platform/ui/internal/ControlParts.h"
#include "platform/ui/internal/Handlers.h"
#include "platform/ui/internal/Nodes.h"
#include "platform/ui/internal/Targets.h"

namespace quillmere::platform::ui {

using namespace internal;

namespace {

// Being a MenuItemSource as well as a view lets the same toggle be shown as a node or listed as a
// checked menu item; both routes end in the same binding.
class ToggleImpl final : public ViewImpl, public detail::MenuItemSource {
 public:
  View label;
  Binding<bool> isOn;
  const void* kind() const override { return &typeid(ToggleImpl); }
  std::unique_ptr<Node> makeNode() const override;
  std::string typeName() const override { return "Toggle"; }
  std::string plainText() const override { return label.impl().plainText(); }
  void appendMenuItems(std::vector<MenuItem>& out, const EnvironmentValues& env) const override {
    MenuItem item;
    item.title = plainText();
    item.enabled = env.get(env::isEnabled);
    item.checked = isOn.get();
    // The closure holds its own copy of the binding, so it does not reach back into this view when
    // the item is chosen later. The check mark is read once, when the item is built, while perform
    // reads the value afresh when it runs.
    auto b = isOn;
    item.perform = [b] { b.set(!b.get()); };
    out.push_back(std::move(item));
  }
};

class ToggleNode final : public Node, public PressTarget {
 public:
  std::string debugName() const override { return "Toggle(\"" + viewAs<ToggleImpl>().plainText() + "\")"; }
  // With a style that does not toggle on press, the node declines the press and leaves it to
  // whatever targets the style put inside its body.
  bool acceptsPress() const override { return isEnabled() && style() && style()->togglesOnPress(); }
  void setPressed(bool) override {}
  void performPress(Point) override {
    // Flips the value the binding holds at the time of the press, not the one last drawn. Nothing
    // is redrawn here: the write reaches the screen through the tracked read in update.
    const auto& b = viewAs<ToggleImpl>().isOn;
    b.set(!b.get());
  }
  void describeAccessibility(AXNodeInfo& info) override {
    info.role = "AXCheckBox";
    info.label = viewAs<ToggleImpl>().plainText();
    // Read outside tracking, so that describing the toggle does not make its value a dependency of
    // whoever asked.
    const bool on = withoutTracking([&] { return viewAs<ToggleImpl>().isOn.get(); });
    info.value = on ? "1" : "0";
    info.traits |= kTraitToggle;
    info.enabled = isEnabled();
    auto b = viewAs<ToggleImpl>().isOn;
    // The press action is offered for every style while the toggle is enabled, even where
    // acceptsPress is false. It captures a copy of the binding rather than the node.
    if (isEnabled()) info.press = [b] { b.set(!b.get()); };
    // A style that takes the click in a part of its body (a switch beside a label that does not toggle)
    // puts the element at that part, as the system's switch is: a click anywhere on the element toggles.
    if (!style()->togglesOnPress()) info.frame = clickedExtent();
  }

 protected:
  // The frames of the parts of the body that take a click; none when no part does.
  std::optional<Rect> clickedExtent() const {
    // Stays empty until a first target is found, so a body without one yields no frame rather than
    // a zero rectangle. Later targets widen it: frames spanning x 0 to 20 and 50 to 80 give 0 to
    // 80, gap included.
    std::optional<Rect> extent;
    // A std::function rather than auto, because the lambda calls itself by name. It skips hidden
    // subtrees whole and stops at the first target on each branch, whose own frame stands for
    // everything beneath it.
    std::function<void(const Node&)> walk = [&](const Node& n) {
      if (n.isHidden()) return;
      const auto* press = dynamic_cast<const PressTarget*>(&n);
      if (dynamic_cast<const TapNode*>(&n) || (press && press->acceptsPress())) {
        const Rect f = n.frameInHost();
        extent = extent ? extent->unionWith(f) : f;
        return;
      }
      for (const auto& c : n.children()) walk(*c);
    };
    for (const auto& c : children()) walk(*c);
    return extent;
  }
  // Never returns null: the environment's default for this key is an empty pointer, which becomes
  // the checkbox style here. Callers can therefore use the result without a check.
  std::shared_ptr<const ToggleStyle> style() const {
    auto s = environment().get(env::toggleStyle);
    return s ? s : checkboxToggleStyle();
  }
  void update(UpdatePass& pass) override {
    const auto& impl = viewAs<ToggleImpl>();
    ToggleStyleConfiguration config{impl.label, impl.isOn, isEnabled()};
    auto s = style();
    // The style's body is built inside the tracker, so a binding read made by makeBody, such as
    // c.isOn.get() in the built-in styles, marks this node dirty when the value changes. Reading
    // it before the call would leave the drawn state stale after a flip.
    View body = tracker_.track([&] { return s->makeBody(config); }, [this] { markDirty(); });
    reconcileSingle(body, environment(), pass);
  }
};

std::unique_ptr<Node> ToggleImpl::makeNode() const { return std::make_unique<ToggleNode>(); }

// Adapts a plain function to the style interface. The flag settles who takes the click: true for
// the toggle node as a whole, false for targets inside the body.
class FunctionToggleStyle final : public ToggleStyle {
 public:
  FunctionToggleStyle(std::function<View(const ToggleStyleConfiguration&)> fn, bool presses)
      : fn_(std::move(fn)), presses_(presses) {}
  View makeBody(const ToggleStyleConfiguration& c) const override { return fn_(c); }
  bool togglesOnPress() const override { return presses_; }

 private:
  std::function<View(const ToggleStyleConfiguration&)> fn_;
  bool presses_;
};

// Both states end in the same 14 by 14 frame, so flipping does not move the label beside it. Being
// disabled only dims the box; refusing the press is the node's job.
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
  // The knob sits in an h by h frame centred in the track, so a shift of (w - h) / 2 brings that
  // frame flush with one end: 7 points either way at 32 x 18, 5.5 at 26 x 15. The 1.5 padding then
  // leaves a 15 or 12 point knob with a rim around it.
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
  View label;
  bool on{false};
  bool enabled{true};
  // A view of its own because the style function receives only the configuration, while the
  // control size and hidden labels come from the environment, which a body can read. Mini shares
  // the small drawing; the larger sizes use the regular one.
  View body(BodyContext& ctx) const {
    const ControlSize size = ctx.environment(env::controlSize);
    const bool small = size == ControlSize::small || size == ControlSize::mini;
    if (ctx.environment(env::labelsHidden)) return switchView(on, enabled, small).contentShape(Shape::rectangle());
    return HStack({label, switchView(on, enabled, small)}, 8).contentShape(Shape::rectangle());
  }
};

}  // namespace

// Passes false, so a custom body has to contain its own press or tap target for clicks to work;
// clickedExtent looks for those to place the accessibility element.
std::shared_ptr<const ToggleStyle> makeToggleStyle(std::function<View(const ToggleStyleConfiguration&)> body) {
  return std::make_shared<FunctionToggleStyle>(std::move(body), false);
}
// One shared instance for the whole program. Style pointers compare by identity in the
// environment, so setting this style again counts as no change, whereas each makeToggleStyle call
// yields a style that differs from the last.
std::shared_ptr<const ToggleStyle> checkboxToggleStyle() {
  static const std::shared_ptr<const ToggleStyle> s = std::make_shared<FunctionToggleStyle>(
      [](const ToggleStyleConfiguration& c) {
        return HStack({checkbox(c.isOn.get(), c.isEnabled), c.label}, 6).contentShape(Shape::rectangle());
      },
      true);
  return s;
}
std::shared_ptr<const ToggleStyle> switchToggleStyle() {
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

}  // namespace quillmere::platform::ui
