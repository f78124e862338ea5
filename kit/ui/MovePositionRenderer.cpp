/*
 * Turns a move position into strokes or a dot over a card, and draws the pencil glyph. body()
 * layers a canvas over the ordinary card; on drawing, the canvas calls drawDiagram(), which asks
 * diagram() for the geometry and only paints the result. diagram() derives its line widths, inset
 * and radius from the card size, border and display scale, then lets edgePath() or cornerPath()
 * trace the part to highlight. Nothing is cached between draws, so hover and size changes need no
 * invalidation here. The glyph is parsed once and only transformed afterwards.
 */
#include "kit/ui/MovePositionRenderer.h"

#include <algorithm>

#include "core/appearance/DesignTokensColor.h"
#include "core/services/PixelGrid.h"
#include "kit/ui/CanvasLayoutRenderer.h"
#include "kit/ui/SVGPathData.h"
#include "kit/ui/ThumbnailMetrics.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using platform::Point;
using platform::Rect;
using platform::Size;
using Edge = MovePositionHighlightEdge;

namespace {

bool isCorner(MovePosition p) {
  return p == MovePosition::topLeft || p == MovePosition::topRight || p == MovePosition::bottomLeft ||
         p == MovePosition::bottomRight;
}

// The highlight rectangle's straight parts: the corner radius kept to half the shorter side.
struct Straights {
  Rect r;
  double radius, horizontal, vertical;
};
// Clamping the radius keeps both straight lengths from going negative: a 100 x 60 rectangle with
// radius 40 gets radius 30, a horizontal part of 40 and a vertical part of 0.
Straights straightsOf(const Rect& r, double radius) {
  const double rr = std::min(radius, std::min(r.width(), r.height()) / 2);
  return {r, rr, r.width() - 2 * rr, r.height() - 2 * rr};
}

// Maps the ratios onto the straight part only, so a stroke never enters the rounded corners. With
// an edge 100 wide and radius 10 the straight part is 80, and 0.25 to 0.75 runs from 30 to 70.
// None when that edge has no straight part.
std::optional<ui::Path> edgePath(const Straights& s, const MovePositionHighlightedSegment& segment) {
  // Swapped or outlying ratios are accepted: 1.2 and 0.5 become 0.5 to 1.
  const double lo = std::clamp(std::min(segment.startRatio, segment.endRatio), 0.0, 1.0);
  const double hi = std::clamp(std::max(segment.startRatio, segment.endRatio), 0.0, 1.0);
  const Rect& r = s.r;
  ui::Path p;
  switch (segment.edge) {
    case Edge::top:
    case Edge::bottom: {
      if (!(s.horizontal > 0)) return std::nullopt;
      const double y = segment.edge == Edge::top ? r.minY() : r.maxY();
      p.move({r.minX() + s.radius + lo * s.horizontal, y});
      p.addLine({r.minX() + s.radius + hi * s.horizontal, y});
      return p;
    }
    case Edge::left:
    case Edge::right: {
      if (!(s.vertical > 0)) return std::nullopt;
      const double x = segment.edge == Edge::left ? r.minX() : r.maxX();
      p.move({x, r.minY() + s.radius + lo * s.vertical});
      p.addLine({x, r.minY() + s.radius + hi * s.vertical});
      return p;
    }
  }
  return std::nullopt;
}

// From the horizontal edge's inner end, round the corner, to the vertical edge's inner end.
std::optional<ui::Path> cornerPath(const Straights& s, MovePosition position) {
  if (!(s.horizontal > 0) || !(s.vertical > 0)) return std::nullopt;
  // Both arms take half of the shorter straight part, so they are equally long on an oblong card.
  // At 100 x 60 with radius 10 the parts are 80 and 40 and the arm is 20: top left runs from (30,
  // 0) round the corner to (0, 30).
  const double arm = std::min(s.horizontal, s.vertical) / 2;
  if (!(arm > 0)) return std::nullopt;
  const bool top = position == MovePosition::topLeft || position == MovePosition::topRight;
  const bool left = position == MovePosition::topLeft || position == MovePosition::bottomLeft;
  const Rect& r = s.r;
  const double cx = left ? r.minX() : r.maxX(), cy = top ? r.minY() : r.maxY();
  const double dx = left ? 1 : -1, dy = top ? 1 : -1;  // from the corner into the card
  const Point start{cx + dx * (s.radius + arm), cy};
  const Point end{cx, cy + dy * (s.radius + arm)};
  ui::Path p;
  p.move(start);
  if (s.radius > 0) {
    p.addArc(Point{cx, cy}, Point{cx, cy + dy * s.radius}, s.radius);
  } else {
    p.addLine({cx, cy});
  }
  p.addLine(end);
  return p;
}

}  // namespace

// Ratios grow rightwards and downwards, so a corner's two segments take the halves that meet at
// it: the top right has the top edge's second half and the right edge's first. The centre has no
// segments because diagram() gives it a dot.
std::vector<MovePositionHighlightedSegment> MovePositionRenderer::highlightedSegments(MovePosition position) {
  switch (position) {
    case MovePosition::top: return {{Edge::top, 0.25, 0.75, 2.5}};
    case MovePosition::bottom: return {{Edge::bottom, 0.25, 0.75, 2.5}};
    case MovePosition::left: return {{Edge::left, 0, 1, 2.5}};
    case MovePosition::right: return {{Edge::right, 0, 1, 2.5}};
    case MovePosition::topLeft: return {{Edge::top, 0, 0.5, 3}, {Edge::left, 0, 0.5, 3}};
    case MovePosition::topRight: return {{Edge::top, 0.5, 1, 3}, {Edge::right, 0, 0.5, 3}};
    case MovePosition::bottomLeft: return {{Edge::bottom, 0, 0.5, 3}, {Edge::left, 0.5, 1, 3}};
    case MovePosition::bottomRight: return {{Edge::bottom, 0.5, 1, 3}, {Edge::right, 0.5, 1, 3}};
    case MovePosition::center: return {};
  }
  return {};
}

std::optional<MovePositionRenderer::Diagram> MovePositionRenderer::diagram(Size size, double displayScale) const {
  if (!configuration.showBorder) return std::nullopt;
  const PixelGrid grid(std::max(1.0, displayScale));
  const double h = grid.hairline();
  const LayoutBorderConfiguration& border = configuration.resolvedBorder();
  double w = isHovered ? border.hoverWidth : border.width;
  // A border width of zero or less falls back to the standard one, as the highlight is sized from
  // it.
  if (!(w > 0)) w = LayoutBorderConfiguration::standard().width;
  const double bw = grid.lineWidth(w);
  // The highlight has to stay clearly heavier than the border, also when that is thin. With h 0.5
  // and bw 1, 2.8 wins over 2.5 before rounding to the grid.
  const double L = grid.lineWidth(std::max(2.8 * bw, 3 * h + bw));
  const double R = grid.roundedLength(ThumbnailMetrics::containerCornerRadius(size));
  const double inset = std::max(2 * h + L, 2 * bw);
  const Rect inner = Rect(0, 0, size.width, size.height).insetBy(inset, inset);
  if (!(inner.width() > 0) || !(inner.height() > 0)) return std::nullopt;

  Diagram d;
  d.highlightRect = grid.strokeRect(inner, L);
  // Moving inwards by the inset shortens the radius by as much, which keeps the two curves
  // concentric: 10 with an inset of 4 leaves 6. At 0, cornerPath() draws a sharp corner.
  d.cornerRadius = std::max(R - inset, 0.0);
  d.highlightLineWidth = L;
  d.color = DesignTokens::Color::accentSelection().opacity(isHovered ? 1.0 : 0.92);
  // Segment widths are given for a highlight of 2.5, and f scales them to L. They only grow: a
  // width of 3 becomes 6 at L 5, but stays 3 at L 2, where scaling would give 2.4.
  const double f = L / 2.5;
  const Straights s = straightsOf(d.highlightRect, d.cornerRadius);
  const auto segments = highlightedSegments(position);

  if (position == MovePosition::center) {
    // The dot keeps a diameter of at least 7: L 3 would give 5.4 and gets 7, while L 5 gives 9.
    const double diameter = std::max(1.8 * L, 7.0);
    const Point c = d.highlightRect.center();
    d.dot = Rect(c.x - diameter / 2, c.y - diameter / 2, diameter, diameter);
    return d;
  }
  if (isCorner(position)) {
    double largest = 3;
    if (!segments.empty()) {
      largest = 0;
      for (const auto& seg : segments) largest = std::max(largest, seg.lineWidth);
    }
    // One continuous path draws both arms, so they join round the corner. If either straight part
    // is missing there is no such path, and the loop below draws whichever edge segments still
    // fit.
    if (auto path = cornerPath(s, position)) {
      d.strokes.push_back({*path, grid.lineWidth(std::max(largest, largest * f))});
      return d;
    }
  }
  for (const auto& seg : segments) {
    if (auto path = edgePath(s, seg)) d.strokes.push_back({*path, grid.lineWidth(std::max(seg.lineWidth, seg.lineWidth * f))});
  }
  return d;
}

void MovePositionRenderer::drawDiagram(ui::GraphicsContext& ctx, Size size, double displayScale) const {
  const auto d = diagram(size, displayScale);
  if (!d) return;
  const ui::RGBA colour = d->color.resolve(ctx.appearance());
  for (const auto& stroke : d->strokes)
    ctx.stroke(stroke.path, colour, ui::StrokeStyle(stroke.lineWidth, ui::LineCap::round, ui::LineJoin::round));
  if (d->dot) ctx.fill(ui::Path::ellipse(*d->dot), colour);
}

ui::View MovePositionRenderer::body(ui::BodyContext& ctx) const {
  const double scale = ctx.environment(ui::env::displayScale);
  LayoutViewConfiguration card = configuration;
  card.accentColor = ui::Color::clear();  // the block is invisible: only background and border show
  // The canvas closure holds its own copy, as it can run after this renderer is gone.
  const MovePositionRenderer self = *this;
  return ui::ZStack({
                        ui::View(CanvasLayoutRenderer(0, 0, 1, 1, isHovered, card, true, true, std::nullopt,
                                                      std::nullopt, drawBackground)),
                        ui::Canvas([self, scale](ui::GraphicsContext& g, Size s) { self.drawDiagram(g, s, scale); }),
                    })
      .accessibilityElement(ui::AccessibilityChildBehavior::ignore)
      .accessibilityLabel(position.localizedName());
}

const std::array<const char*, 2>& PencilGlyph::pathData() {
  // Adjacent literals are joined, so the first two lines are one entry; a comma between them would
  // split the pencil's outline into two broken strings.
  static constexpr std::array<const char*, 2> data{
      "M21.174 6.812a1 1 0 0 0-3.986-3.987L3.842 16.174a2 2 0 0 0-.5.83l-1.321 4.352a.5.5 0 0 0 "
      ".623.622l4.353-1.32a2 2 0 0 0 .83-.497z",
      "M15 5l4 4"};
  return data;
}

ui::Path PencilGlyph::glyphPath() {
  static const ui::Path glyph = [] {
    ui::Path p;
    for (const char* data : pathData()) {
      try {
        p.addPath(SVGPathData::path(data));
      } catch (const SVGPathData::ParseError&) {
        // A part that does not parse is left out; the rest still draws.
      }
    }
    return p;
  }();
  return glyph;
}

ui::Path PencilGlyph::path(const Rect& rect) const {
  const double side = std::min(rect.width(), rect.height());
  const auto t = ui::AffineTransform::translation(rect.midX() - side / 2, rect.midY() - side / 2);
  // Scaling comes first, then the shift. A 48 x 24 rectangle at the origin gives side 24, scale 1
  // and a shift of 12 to the right, which centres the glyph.
  return glyphPath().applying(ui::AffineTransform::scale(side / 24, side / 24).concatenating(t));
}

ui::Shape PencilGlyph::shape() const {
  return ui::Shape::custom([](const Rect& r) { return PencilGlyph().path(r); }, "PencilGlyph");
}

}  // namespace quillmere
