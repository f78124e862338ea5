/*
 * Builds a strip of segment views from the items, with a hairline between neighbours, and lays one
 * capsule surface behind the whole strip. A segment keeps its hover flag in view state: the hover
 * handler writes it, and the body copies its value into a new button style. That style passes the
 * flag, together with the button's pressed and enabled state, to the highlight view, which turns
 * them into a phase and draws the circle. Menu segments go through the same button style, so both
 * kinds light up alike.
 */
#include "kit/ui/ToolbarCapsule.h"

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

namespace {

// A view of its own, because makeBody receives only the configuration, while the environment's
// enabled flag can be read only where there is a BodyContext.
struct ToolbarSegmentHighlight {
  ui::ButtonStyleConfiguration configuration;
  bool isHovered{false};

  ui::View body(ui::BodyContext& ctx) const {
    // Either flag being false is enough to put the segment in the disabled phase, whatever the
    // pointer does.
    const bool enabled = ctx.environment(ui::env::isEnabled) && configuration.isEnabled;
    const IconButtonStyle::Phase phase = IconButtonStyle::phase(enabled, configuration.isPressed, isHovered);
    // Entering the pressed phase shows at once; everything else eases out.
    const std::optional<ui::Animation> animation =
        configuration.isPressed ? std::nullopt : std::optional<ui::Animation>(ui::Animation::easeOut(0.15));
    // The circle is built in every phase, at opacity 0 when idle, so a phase change alters one
    // value of an existing view instead of inserting or removing it.
    ui::View circle = ui::Fill(ui::Shape::circle(), ui::ShapeStyle(ui::Color::primary().opacity(ToolbarCapsule::highlightOpacity(phase))))
                          .frame(ToolbarCapsule::highlightDiameter, ToolbarCapsule::highlightDiameter)
                          .animation(animation, static_cast<int>(phase));
    return configuration.label.background(circle);
  }
};

ui::View segmentIcon(const IconGlyph& glyph) {
  ui::View icon;
  if (glyph.kind == IconGlyph::Kind::edit) {
    icon = ui::View(EditIcon{DesignTokens::SettingsControl::glyphSize});
  } else {
    // The size and the weight below test for the same symbol name in two places; change both
    // together.
    const double size = ToolbarCapsule::symbolSize(glyph.name);
    const ui::FontWeight weight = glyph.name == "ellipsis" ? ui::FontWeight::medium : ui::FontWeight::regular;
    icon = ui::Image::system(glyph.name, ui::ImageOptions(false, size)).font(ui::Font::system(size, weight));
  }
  // The content shape makes the full 38 x 33 segment the target for clicks and hover, not just the
  // strokes of the symbol.
  return icon.foregroundStyle(ui::Color::primary())
      .frame(ToolbarCapsule::segmentWidth, ToolbarCapsule::height)
      .contentShape(ui::Shape::rectangle());
}

struct ToolbarCapsuleSegment {
  ToolbarCapsule::Item item;

  ui::View body(ui::BodyContext& ctx) const {
    auto hovered = ctx.state(false);
    ui::View content;
    if (item.menuItems.empty()) {
      // Copies just the function out, so the closure need not hold the whole item; an item without
      // an action gives a button that does nothing.
      auto run = item.action;
      content = ui::Button(segmentIcon(item.glyph), [run] {
        if (run) run();
      });
    } else {
      std::vector<ui::View> entries;
      for (const auto& entry : item.menuItems) {
        const ui::ButtonRole role = entry.role.value_or(ui::ButtonRole::none);
        // One test for both reasons, so a destructive entry that also starts a group gets a single
        // divider.
        if (role == ui::ButtonRole::destructive || entry.startsGroup) entries.push_back(ui::Divider());
        auto run = entry.action;
        entries.push_back(ui::Button(MenuItemLabel{entry.title, IconGlyph::symbol(entry.systemImage)}.view(),
                                     [run] {
                                       if (run) run();
                                     },
                                     role)
                              .accessibilityIdentifier(entry.accessibilityIdentifier.value_or("")));
      }
      content = ui::Menu(segmentIcon(item.glyph), std::move(entries))
                    .menuStyle(ui::MenuStyle::button)
                    .menuIndicatorHidden()
                    .fixedSize();
    }
    ui::View segment = content.buttonStyle(std::make_shared<const ToolbarSegmentButtonStyle>(hovered.get()))
                           .onContinuousHover(ui::CoordinateSpace::local(),
                                              [hovered](const ui::HoverPhase& phase) { hovered.set(phase.active); })
                           .help(item.help)
                           .accessibilityLabel(item.help)
                           .accessibilityIdentifier(item.accessibilityIdentifier.value_or(""));
    // The shortcut is attached before disabled() wraps the segment, so that disabling covers the
    // shortcut too.
    if (item.keyboardShortcut) segment = segment.keyboardShortcut(*item.keyboardShortcut);
    return segment.disabled(!item.isEnabled).opacity(item.isEnabled ? 1 : 0.5);
  }
};

}  // namespace

ui::View ToolbarSegmentButtonStyle::makeBody(const ui::ButtonStyleConfiguration& configuration) const {
  return ToolbarSegmentHighlight{configuration, isHovered_};
}

ui::View ToolbarCapsule::body(ui::BodyContext& ctx) const {
  std::vector<ui::View> row;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) {
      // The separator belongs to the item on its right and takes its identity from it. Three items
      // a, b, c give a, separator.b, b, separator.c, c. Item ids must therefore be unique within
      // the capsule; they also keep a segment's hover state with its item when others are added or
      // removed.
      row.push_back(ui::ColorView(DesignTokens::Color::hairline())
                        .frame(DesignTokens::SettingsControl::strokeWidth, DesignTokens::SettingsControl::glyphHeight)
                        .accessibilityHidden(true)
                        .id(ui::Identity("separator." + items[i].id)));
    }
    row.push_back(ui::View(ToolbarCapsuleSegment{items[i]}).id(ui::Identity(items[i].id)));
  }
  ui::View strip = ui::HStack(std::move(row), ui::VerticalAlignment::center(), 0).frame(std::nullopt, height);
  const ui::Shape capsule = ui::Shape::capsule(ui::RoundedCornerStyle::continuous);
  if (ctx.environment(ui::env::systemVersion).atLeast(26))
    return strip.glassEffect(ui::GlassStyle::regular().makeInteractive(), capsule);
  return strip.background(ui::Fill(capsule, ui::ShapeStyle(ui::Material::regular)));
}

}  // namespace quillmere
