// Menu buttons: a label that opens its items as a pull-down or pop-up menu, drawn with a bezel or as
// the label alone, as the environment's menu style says.
#include "platform/ui/Controls.h"

#include <optional>

#include "platform/ui/Accessibility.h"
#include "platform/ui/Menu.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/Views.h"
#include "platform/ui/internal/Handlers.h"
#include "platform/ui/internal/Nodes.h"
#include "platform/ui/internal/Targets.h"

namespace quillmere::platform::ui {

using namespace internal;

namespace {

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
    if (placement == MenuPlacement::popUp) {
      openMenu(*host(), *this, impl.items, MenuAnchor{f, MenuPlacement::popUp});
      return;
    }
    openMenu(*host(), *this, impl.items, MenuAnchor{Rect{f.minX(), f.minY(), f.width(), f.height() + opening.gap}, MenuPlacement::pullDown,
                                                    opening.alignsTrailing});
  }
  bool pressesOnMouseDown() const override { return true; }
  void describeAccessibility(AXNodeInfo& info) override {
    info.role = "AXMenuButton";
    info.label = viewAs<MenuImpl>().plainText();
    info.enabled = isEnabled();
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
        if (!style) style = plainButtonStyle();
        label = style->makeBody({label, false, ButtonRole::none, isEnabled(), false});
      }
      reconcileSingle(label, e, pass);
      return;
    }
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

}  // namespace

View Menu(std::string title, std::vector<View> items) { return Menu(Text(std::move(title)), std::move(items)); }
View Menu(View label, std::vector<View> items) {
  auto impl = std::make_shared<MenuImpl>();
  impl->label = std::move(label);
  impl->items = std::move(items);
  return View(std::move(impl));
}

}  // namespace quillmere::platform::ui
