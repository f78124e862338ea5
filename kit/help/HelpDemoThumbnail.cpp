/*
 * Draws a demo at its own canvas size and shrinks or enlarges the result to fit a box, so the
 * scene's fixed coordinates stay valid at any thumbnail size.
 */
#include "kit/help/HelpDemoThumbnail.h"

#include <algorithm>

#include "kit/help/HelpDemoStage.h"
#include "platform/ui/Node.h"
#include "platform/ui/Shape.h"
#include "platform/ui/ShapeStyle.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

double HelpDemoThumbnail::scale(platform::Size canvas, platform::Size box) {
  // An empty canvas would divide by zero; scale 0 makes demoFrame() an empty rect at the box's
  // centre.
  if (canvas.width <= 0 || canvas.height <= 0) return 0;
  return std::min(box.width / canvas.width, box.height / canvas.height);
}

// A 384 x 136 canvas in a 192 x 120 box scales by 0.5 to 192 x 68, leaving 26 above and below.
platform::Rect HelpDemoThumbnail::demoFrame(platform::Size canvas, platform::Size box) {
  const double s = scale(canvas, box);
  const double w = canvas.width * s, h = canvas.height * s;
  return {(box.width - w) / 2, (box.height - h) / 2, w, h};
}

ui::View HelpDemoThumbnail::body(ui::BodyContext&) const {
  const HelpDemo shown = demo;
  const bool playing = isPlaying;
  ui::View fitted = ui::GeometryReader([shown, playing](const ui::GeometryProxy& proxy) {
    const platform::Size canvas = helpDemoInfo(shown).canvasSize;
    const platform::Size box = proxy.size();
    // The order matters: the demo is laid out at canvas size, then scaled, then framed to the box.
    return ui::View(HelpDemoView{shown, playing})
        .frame(canvas.width, canvas.height)
        .scaleEffect(scale(canvas, box))
        .frame(box.width, box.height);
  });
  return ui::ColorView(ui::Color::clear())
      .aspectRatio(aspectRatio, ui::ContentMode::fit)
      .overlay(fitted)
      .background(ui::ShapeStyle(HelpDemoStage::windowBackground()))
      .clipShape(ui::Shape::roundedRectangle(cornerRadius, ui::RoundedCornerStyle::continuous));
}

}  // namespace quillmere
