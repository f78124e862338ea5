#include "kit/ui/WindowCloseButton.h"

#include "kit/vocabulary/Localized.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

ui::View WindowCloseButton::body(ui::BodyContext& ctx) const {
  auto isHovering = ctx.state(false);
  const auto run = action;
  ui::View circle = ui::Fill(ui::Shape::circle(), ui::ShapeStyle(ui::Color::system(ui::SystemColor::systemRed)))
                        .frame(diameter, diameter);
  ui::View label = isHovering.get()
                       ? ui::ZStack({circle, ui::Image::system("xmark", ui::ImageOptions(false, 8))
                                                 .font(ui::Font::system(8, ui::FontWeight::bold))
                                                 .foregroundStyle(ui::Color::black().opacity(0.5))})
                       : ui::ZStack({circle});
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
