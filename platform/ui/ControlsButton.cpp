// Buttons: the button node (pressed state, the default action's look, accessibility), the button styles
// (bordered, prominent, borderless, plain, link) and links, which are buttons that open a URL.
#include "platform/ui/Controls.h"

#include <functional>

#include "platform/Platform.h"
#include "platform/appkit/Workspace.h"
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

// Builds a pressable control whose look comes wholly from a style. Button() stores label, action
// and role in an impl, and its node keeps the pressed flag. Each update hands the label and the
// current state to the environment's button style and reconciles the view that comes back as the
// node's single child. A change of the pressed flag marks the node dirty, so the style runs again
// and can draw the new state. Inside a menu the same impl yields a menu item and needs no node.
// Link is a component around such a button, with the link style and an action that opens the URL.
class ButtonImpl final : public ViewImpl, public detail::MenuItemSource {
 public:
  View label;
  std::function<void()> action;
  ButtonRole role{ButtonRole::none};
  const void* kind() const override { return &typeid(ButtonImpl); }
  std::unique_ptr<Node> makeNode() const override;
  std::string typeName() const override { return "Button"; }
  std::string plainText() const override { return label.impl().plainText(); }
  void appendMenuItems(std::vector<MenuItem>& out, const EnvironmentValues& env) const override {
    MenuItem item;
    item.title = plainText();
    item.systemImage = labelSystemImage(label);
    item.role = role;
    // The impl has no environment of its own, so the enabled state comes from the one the menu's
    // builder passes in.
    item.enabled = env.get(env::isEnabled);
    item.perform = action;
    out.push_back(std::move(item));
  }
};

class ButtonNode final : public Node, public PressTarget {
 public:
  std::string debugName() const override { return "Button(\"" + viewAs<ButtonImpl>().plainText() + "\")"; }
  bool acceptsPress() const override { return isEnabled() && !isHidden(); }
  void setPressed(bool p) override {
    // A repeated call with the same state ends here, so only a real change marks the node dirty
    // and runs the style again.
    if (p == pressed_) return;
    pressed_ = p;
    markDirty();
  }
  void performPress(Point) override {
    // The action is copied before it is called: it may change the tree and replace the view that
    // holds it, and the copy keeps the closure alive until it returns. An empty action does
    // nothing.
    if (auto action = viewAs<ButtonImpl>().action) action();
  }
  void describeAccessibility(AXNodeInfo& info) override {
    info.role = "AXButton";
    info.label = viewAs<ButtonImpl>().plainText();
    info.traits |= kTraitButton;
    info.enabled = isEnabled();
    auto action = viewAs<ButtonImpl>().action;
    // Accessibility gets its own copy of the action, and only while the button is enabled, so it
    // has nothing to call on a disabled one.
    if (isEnabled()) info.press = action;
  }
  bool isPressed() const { return pressed_; }

 protected:
  void update(UpdatePass& pass) override {
    const auto& impl = viewAs<ButtonImpl>();
    auto style = environment().get(env::buttonStyle);
    if (!style) style = borderedButtonStyle();
    bool isDefault = false;
    // Looks upwards for a shortcut that belongs to this button alone. The climb goes on only
    // through ancestors with exactly one child, so the shortcut of a container with several views
    // is not taken for this button's. The nearest shortcut node settles the answer, even when its
    // shortcut is not the default action.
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

class FunctionButtonStyle final : public ButtonStyle {
 public:
  // The function must not be empty, since makeBody calls it without a test.
  explicit FunctionButtonStyle(std::function<View(const ButtonStyleConfiguration&)> fn) : fn_(std::move(fn)) {}
  View makeBody(const ButtonStyleConfiguration& c) const override { return fn_(c); }

 private:
  std::function<View(const ButtonStyleConfiguration&)> fn_;
};

}  // namespace

namespace internal {

View borderedBody(const ButtonStyleConfiguration& c, bool prominent) {
  const bool accent = prominent || c.isDefault;
  Color fill = accent ? Color::accent() : Color::system(SystemColor::control);
  if (c.isPressed) fill = accent ? Color::dynamic(Color::rgb8(0, 98, 210), Color::rgb8(0, 110, 230)) : Color::dynamic(Color::rgb8(222, 222, 222), Color::gray(1, 0.35));
  // The accent look wins over the role: a destructive button that is also the default gets white
  // text on the accent fill, and red text appears only on the ordinary control fill.
  Color text = accent ? Color::white() : (c.role == ButtonRole::destructive ? Color::system(SystemColor::systemRed) : Color::primary());
  // The padding goes inside the minimum frame, so it counts towards it: a label 8 wide becomes 28
  // with its padding and is then widened to 32.
  View label = c.label.padding(EdgeInsets(3, 10, 3, 10))
                   .frame(FlexibleFrame().minWidth(32).minHeight(22))
                   .foregroundStyle(text);
  // The accent look keeps the border overlay at zero alpha instead of dropping it, so both looks
  // have the same view structure.
  View body = label.background(Fill(Shape::roundedRectangle(5), fill))
                  .overlay(StrokeBorder(Shape::roundedRectangle(5), Color::gray(0, accent ? 0 : 0.12), StrokeStyle(0.5)))
                  .shadow(Color::gray(0, 0.18), 0.5, 0, 0.5);
  return c.isEnabled ? body : body.opacity(0.5);
}

}  // namespace internal

std::shared_ptr<const ButtonStyle> makeButtonStyle(std::function<View(const ButtonStyleConfiguration&)> body) {
  return std::make_shared<FunctionButtonStyle>(std::move(body));
}
std::shared_ptr<const ButtonStyle> borderedButtonStyle() {
  // Made on the first call and shared by all later ones. That works because the style keeps
  // nothing about a button: everything that varies arrives in the configuration.
  static const auto s = makeButtonStyle([](const ButtonStyleConfiguration& c) { return borderedBody(c, false); });
  return s;
}
std::shared_ptr<const ButtonStyle> borderlessButtonStyle() {
  static const auto s = makeButtonStyle([](const ButtonStyleConfiguration& c) {
    // Pressed is tested before enabled, so a pressed label is drawn at 0.6 whatever the enabled
    // state.
    return c.label.foregroundStyle(c.role == ButtonRole::destructive ? Color::system(SystemColor::systemRed) : Color::accent())
        .opacity(c.isPressed ? 0.6 : (c.isEnabled ? 1 : 0.5));
  });
  return s;
}
std::shared_ptr<const ButtonStyle> plainButtonStyle() {
  static const auto s = makeButtonStyle([](const ButtonStyleConfiguration& c) {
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
  auto impl = std::make_shared<ButtonImpl>();
  impl->label = std::move(label);
  impl->action = std::move(action);
  impl->role = role;
  return View(std::move(impl));
}

View Link(std::string title, std::string url) {
  return View::component("Link", [title, url](BodyContext& ctx) {
    auto open = ctx.environment(env::openURL);
    return Button(Text(title), [open, url] {
             // The environment's handler comes first and the platform's workspace is the fallback;
             // with neither, the press does nothing. Handler and URL are captured by value because
             // the press comes after this body has returned.
             if (open) open(url);
             else if (Platform::installed() && Platform::current().workspace) Platform::current().workspace->openURL(url);
           })
        .buttonStyle(linkButtonStyle())
        .accessibilityAddTraits(kTraitLink);
  });
}

}  // namespace quillmere::platform::ui
