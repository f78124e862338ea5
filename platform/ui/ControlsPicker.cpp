// Pickers: a pop-up menu of options or a segmented bar over a selection binding, and their menu items
// where a picker stands inside a menu.
#include "platform/ui/Controls.h"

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

// Shows a list of options over a selection binding and writes the chosen option's tag back to it.
// The node reads the binding inside its tracker when it builds the body, so a new selection marks
// it dirty and the body is built again. In the menu style the node itself takes the press and
// opens a pop-up of the option items; in the other styles each option is a button that sets the
// binding. A picker inside a menu skips the node and adds the same option items to that menu.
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
  std::vector<MenuItem> optionItems() const {
    std::vector<MenuItem> out;
    // The selection is read once per call, so all the check marks agree with each other. Options
    // that share a tag are all checked.
    const Identity current = selection.get();
    for (const auto& o : options) {
      for (int i = 0; i < o.separatorsBefore; ++i) out.push_back(MenuItem{MenuItem::Kind::separator});
      MenuItem item;
      item.title = o.title;
      item.systemImage = o.systemImage;
      item.identifier = o.identifier;
      item.enabled = o.enabled;
      item.checked = o.tag == current;
      // The item holds its own copies of the binding and the tag, because it can be chosen after
      // this loop, or the picker itself, is gone.
      auto sel = selection;
      auto tag = o.tag;
      item.perform = [sel, tag] { sel.set(tag); };
      out.push_back(std::move(item));
    }
    return out;
  }
  void appendMenuItems(std::vector<MenuItem>& out, const EnvironmentValues& env) const override {
    // Only a titled picker of the menu style becomes a submenu; the others put their options
    // straight into the surrounding menu. A radio group titled "Sort" with three options and no
    // separators adds a header and three items, and without the title just the three items.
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
  // In the other styles the node must not take the press, since the buttons in its body handle
  // their own.
  bool acceptsPress() const override { return isEnabled() && viewAs<PickerImpl>().style == PickerStyle::menu; }
  void performPress(Point) override {
    if (!host()) return;
    // The items are built at the press, not at the last update, so the check mark shows the
    // selection as it is now.
    openMenu(*host(), *this, viewAs<PickerImpl>().optionItems(), MenuAnchor{frameInHost(), MenuPlacement::popUp});
  }
  bool pressesOnMouseDown() const override { return true; }
  void describeAccessibility(AXNodeInfo& info) override {
    const auto& impl = viewAs<PickerImpl>();
    info.role = impl.style == PickerStyle::menu ? "AXPopUpButton" : "AXRadioGroup";
    info.label = impl.title;
    // Read outside tracking, so that describing the picker adds no dependency; the body's own
    // tracked read already handles changes.
    const Identity current = withoutTracking([&] { return impl.selection.get(); });
    for (const auto& o : impl.options)
      if (o.tag == current) info.value = o.title;
    info.enabled = isEnabled();
    if (impl.style == PickerStyle::menu && isEnabled()) {
      Node* self = this;
      // The closure holds a plain pointer to the node, so it may be called only while the node
      // lives.
      info.press = [self] { static_cast<PickerNode*>(self)->performPress({}); };
    }
  }

 protected:
  void update(UpdatePass& pass) override {
    const auto& impl = viewAs<PickerImpl>();
    // The selection has to be read inside this call: that read is what ties the binding to
    // markDirty. Read outside it, a new choice would leave the old one on show.
    View body = tracker_.track([&] { return makeBody(impl); }, [this] { markDirty(); });
    reconcileSingle(body, environment(), pass);
  }
  View makeBody(const PickerImpl& impl) {
    const Identity current = impl.selection.get();
    const bool showTitle = !environment().get(env::labelsHidden) && !impl.title.empty();
    // Stays empty when no option has the selected tag, and the menu button then shows no text. If
    // several options share the tag, the last one's title is shown.
    std::string shown;
    for (const auto& o : impl.options)
      if (o.tag == current) shown = o.title;
    switch (impl.style) {
      case PickerStyle::menu: {
        // The minimum width of 60 keeps the button a usable size even when the shown title is
        // empty or very short.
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
          // An option with a system image shows the image in place of its title, not beside it.
          View label = o.systemImage.empty() ? Text(o.title) : Image::system(o.systemImage);
          // An unselected segment gets a clear fill instead of no background, so its structure
          // stays the same when the selection moves. The plain style set below keeps an
          // environment style, such as a bordered one, from drawing a bezel around each segment.
          segments.push_back(Button(label.padding(EdgeInsets(2, 10, 2, 10))
                                        .frame(FlexibleFrame().minHeight(20))
                                        .foregroundStyle(on ? Color::white() : Color::primary())
                                        .background(Fill(Shape::roundedRectangle(4), on ? Color::accent() : Color::clear()))
                                        .contentShape(Shape::rectangle()),
                                    [sel, tag] { sel.set(tag); })
                                 .buttonStyle(plainButtonStyle())
                                 .accessibilityAddTraits(on ? kTraitSelected : kTraitNone));
        }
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
          // The ring is always drawn and only the inner disc depends on the selection. A padding
          // of 3 on each side of the 14 point frame leaves a disc 8 points across.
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
        // Top alignment keeps the title level with the first row instead of centring it against
        // the whole list.
        return HStack({Text(impl.title), list}, VerticalAlignment::top());
      }
    }
    // Each enumerator returns from the switch, so this is reached only by a style value outside
    // the enumeration.
    return View();
  }
};

std::unique_ptr<Node> PickerImpl::makeNode() const { return std::make_unique<PickerNode>(); }

}  // namespace

View Picker(std::string title, Binding<Identity> selection, std::vector<PickerOption> options, PickerStyle style) {
  auto impl = std::make_shared<PickerImpl>();
  impl->title = std::move(title);
  impl->selection = std::move(selection);
  impl->options = std::move(options);
  impl->style = style;
  return View(std::move(impl));
}

}  // namespace quillmere::platform::ui
