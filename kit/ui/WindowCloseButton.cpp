/*
 * Builds a round red button whose cross shows only under the pointer and which runs the owner's
 * action on a click. The hover handler writes a flag kept in the body context's state, and the
 * cross's opacity is computed from that flag when the body is built.
 */
#include "kit/ui/WindowCloseButton.h"

#include "core/appearance/DesignTokensMetrics.h"
#include "kit/vocabulary/Localized.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

ui::View WindowCloseButton::body(ui::BodyContext& ctx) const {
  auto isHovering = ctx.state(false);
  // The click handler captures this copy, so it does not depend on how long this struct lives.
  const auto run = action;
  ui::View circle = ui::Fill(ui::Shape::circle(), ui::ShapeStyle(ui::Color::rgb8(255, 92, 96)))
                        .overlay(ui::StrokeBorder(ui::Shape::circle(), ui::ShapeStyle(ui::Color::black().opacity(0.45)),
                                                  ui::StrokeStyle(0.5)));
  // The cross stays in the stack at opacity 0, so hovering changes no layout.
  ui::View cross = ui::Image::system("xmark", ui::ImageOptions(false, 7))
                       .font(ui::Font::system(7, ui::FontWeight::bold))
                       .foregroundStyle(ui::Color::black().opacity(0.55))
                       .opacity(isHovering.get() ? 1 : 0);
  // The whole icon frame takes clicks, not only the circle inside it.
  ui::View label = ui::ZStack({circle, cross})
                       .frame(diameter, diameter)
                       .frame(DesignTokens::Control::iconFrame, DesignTokens::Control::iconFrame)
                       .contentShape(ui::Shape::rectangle());
  // An empty action makes the click do nothing; calling an empty std::function would throw.
  return ui::Button(label, [run] {
           if (run) run();
         })
      .buttonStyle(ui::plainButtonStyle())
      .onHover([isHovering](bool hovering) mutable { isHovering.set(hovering); })
      .help(appshell::localized("window.close", "Close", "Window close button tooltip"))
      .accessibilityLabel(appshell::localized("window.close", "Close", "Window close button label"))
      .accessibilityIdentifier("window.close");
}

}  // namespace quillmere
