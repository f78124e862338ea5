/*
 * Parses the path strings of a direction, scales and centres them into the target rectangle, and
 * strokes the joined path. The icon's body asks the glyph for a shape, and that shape calls back
 * into path() with whatever rectangle it is given.
 */
#include "kit/ui/TransferIcon.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "kit/ui/SVGPathData.h"
#include "platform/ui/Views.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"

namespace quillmere {

namespace ui = platform::ui;

namespace {

constexpr double kDesignSide = 24;
constexpr std::array<std::string_view, 3> kDownload{"M12 15V3", "M21 15v4a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2v-4",
                                                    "m7 10 5 5 5-5"};
constexpr std::array<std::string_view, 3> kUpload{"M12 3v12", "m17 8-5-5-5 5", "M21 15v4a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2v-4"};

}  // namespace

// The reference is to a constant with static lifetime, so callers may keep it.
const std::array<std::string_view, 3>& TransferGlyph::pathData(Direction direction) {
  return direction == Direction::download ? kDownload : kUpload;
}

ui::Path TransferGlyph::path(const platform::Rect& rect) const {
  const double side = std::min(rect.width(), rect.height());
  const double k = side / kDesignSide;
  // Scales by k, then moves the square to the middle. A 48 x 36 rectangle at the origin gives side
  // 36, k 1.5 and offsets 6 and 0, so the design centre (12, 12) lands on (24, 18).
  const ui::AffineTransform place{k, 0, 0, k, rect.midX() - side / 2, rect.midY() - side / 2};
  ui::Path out;
  for (std::string_view data : pathData(direction)) {
    try {
      out.addPath(SVGPathData::path(data), place);
    } catch (const SVGPathData::ParseError&) {
      // Left out; the rest of the glyph still draws.
    }
  }
  return out;
}

ui::Shape TransferGlyph::shape() const {
  // Captured by value: body() calls shape() on a temporary glyph that is gone by the time the
  // shape is drawn.
  const TransferGlyph self = *this;
  return ui::Shape::custom([self](const platform::Rect& r) { return self.path(r); },
                           direction == Direction::download ? "TransferGlyph.download" : "TransferGlyph.upload");
}

ui::View TransferIcon::body(ui::BodyContext& ctx) const {
  const auto style = ctx.environment(ui::env::foregroundStyle).value_or(ui::ShapeStyle(ui::Color::primary()));
  return ui::Stroke(TransferGlyph{direction}.shape(), style,
                    ui::StrokeStyle(size * 2 / kDesignSide, ui::LineCap::round, ui::LineJoin::round))
      .frame(size, size);
}

}  // namespace quillmere
