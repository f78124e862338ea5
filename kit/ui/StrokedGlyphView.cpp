/*
 * Draws small line icons from SVG path strings. A StrokedGlyphView carries its layers as plain
 * data; body wraps each in a shape that calls layerPath with the final frame, then stacks them
 * back to front. The mouse glyphs and the badge are fixed sets of such layers.
 */
#include "kit/ui/StrokedGlyphView.h"

#include "core/appearance/DesignTokensColor.h"
#include "kit/ui/SVGPathData.h"
#include "platform/ui/Shape.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

namespace {

// Spans 7.1 to 16.9 across and 5 to 19 down, so it is centred on (12, 12) of the 24 grid.
constexpr const char* kMouseBody =
    "M11.3 5h1.4a4.2 4.2 0 0 1 4.2 4.2v5.6a4.2 4.2 0 0 1-4.2 4.2h-1.4a4.2 4.2 0 0 1-4.2-4.2v-5.6a4.2 4.2 0 0 1 4.2-4.2z";
constexpr const char* kMouseBodyWithButtons =
    "M11.3 5h1.4a4.2 4.2 0 0 1 4.2 4.2v5.6a4.2 4.2 0 0 1-4.2 4.2h-1.4a4.2 4.2 0 0 1-4.2-4.2v-5.6a4.2 4.2 0 0 1 "
    "4.2-4.2zM7.1 11H16.9M10 5.3V11M14 5.3V11";
constexpr const char* kWheel = "M12 8v3";
constexpr const char* kMiddleButton = "M10.2 6.2Q10.2 5.4 12 5.4Q13.8 5.4 13.8 6.2V10.6H10.2Z";
// Drawn on a 12 grid, unlike the paths above. After z the current point is back at (5.5, 1), so
// the relative m0.5 2 starts the short line at (6, 3).
constexpr const char* kBadgeMouse = "M5.5 1h1a3 3 0 0 1 3 3v4a3 3 0 0 1-3 3h-1a3 3 0 0 1-3-3v-4a3 3 0 0 1 3-3z m0.5 2v2.2";

}  // namespace

ui::Path StrokedGlyphView::layerPath(const std::string& data, double grid, const platform::Rect& frame) {
  // A grid that is not positive gives an empty path, before anything is divided by it.
  if (grid <= 0) return {};
  try {
    // Grid units to frame points: with grid 24 and a 20 × 20 frame at the origin, 12 maps to 10.
    const ui::AffineTransform place{frame.width() / grid, 0, 0, frame.height() / grid, frame.minX(), frame.minY()};
    ui::Path out;
    out.addPath(SVGPathData::path(data), place);
    return out;
  } catch (const SVGPathData::ParseError&) {
    // An unreadable layer draws nothing; the others still draw.
    return {};
  }
}

ui::View StrokedGlyphView::body() const {
  std::vector<ui::View> drawn;
  drawn.reserve(layers.size());
  for (const auto& layer : layers) {
    const double g = grid;
    // The closure copies the data and grid, so it does not depend on this view's lifetime. The
    // name holds both values, so it changes with either of them.
    ui::Shape shape = ui::Shape::custom([data = layer.data, g](const platform::Rect& r) { return layerPath(data, g, r); },
                                        "StrokedGlyph:" + std::to_string(g) + ":" + layer.data);
    if (layer.isFilled) drawn.push_back(ui::Fill(shape, ui::ShapeStyle(layer.colour)));
    else
      drawn.push_back(ui::Stroke(shape, ui::ShapeStyle(layer.colour),
                                 ui::StrokeStyle(strokeWidth, ui::LineCap::round, ui::LineJoin::round, 10)));
  }
  return ui::ZStack(std::move(drawn)).frame(size, size).accessibilityHidden(true);
}

StrokedGlyphView MouseGestureGlyphs::path(Input input) {
  const ui::Color primary = ui::Color::primary();
  // The accent colour of the process, read once.
  static const ui::Color accent = ui::Color::accent();
  switch (input) {
    case Input::move:
      return StrokedGlyphView{{{kMouseBody, primary, false}, {kWheel, primary, false}}, 24, 20, 1.33};
    case Input::scrollWheel:
      return StrokedGlyphView{{{kMouseBody, primary, false}, {kWheel, accent, false}}, 24, 20, 1.33};
    case Input::middleButton:
      return StrokedGlyphView{{{kMouseBodyWithButtons, primary, false}, {kMiddleButton, accent, true}}, 24, 20, 1.33};
  }
  return {};
}

StrokedGlyphView MouseBadge::glyph() { return StrokedGlyphView{{{kBadgeMouse, ui::Color::secondary(), false}}, 12, 12, 1.33}; }

ui::View MouseBadge::body(ui::BodyContext&) const {
  const StrokedGlyphView glyph = MouseBadge::glyph();
  // Back to front: a 24-point disc, a 20-point disc over it that leaves a 2-point ring, and the
  // 12-point glyph centred in a 20-point frame.
  return ui::ZStack({ui::Fill(ui::Shape::circle(), ui::ShapeStyle(DesignTokens::Color::surface())).frame(24, 24),
                     ui::Fill(ui::Shape::circle(), ui::ShapeStyle(DesignTokens::Color::fillSubtle())).frame(20, 20),
                     glyph.body().frame(20, 20)})
      .accessibilityHidden(true);
}

}  // namespace quillmere
