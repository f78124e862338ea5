#include "kit/ui/CanvasLayoutRenderer.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <vector>

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "core/services/PixelGrid.h"
#include "kit/ui/ThumbnailMetrics.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/Shape.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using platform::Rect;
using platform::Size;

namespace {

// Which card edges a zone of fractions touches.
struct Contact {
  bool left, top, right, bottom;
};
Contact contactOf(double x, double y, double width, double height) {
  return {x < 0.01, y < 0.01, x + width > 0.99, y + height > 0.99};
}

// A corner gets `both` where the zone touches both card edges meeting there, 0 where it touches one, and
// `neither` where it touches none.
CanvasLayoutRenderer::Corners cornersFor(const Contact& c, double both, double neither) {
  auto pick = [&](bool a, bool b) { return a && b ? both : (a || b ? 0.0 : neither); };
  return {pick(c.top, c.left), pick(c.top, c.right), pick(c.bottom, c.left), pick(c.bottom, c.right)};
}

CanvasLayoutRenderer::Corners reduced(const CanvasLayoutRenderer::Corners& c, double by) {
  auto r = [&](double v) { return std::max(0.0, v - by); };
  return {r(c.tl), r(c.tr), r(c.bl), r(c.br)};
}

Rect nonNegative(double x, double y, double w, double h) { return Rect(x, y, std::max(0.0, w), std::max(0.0, h)); }

ui::Path roundedPath(const Rect& rect, const CanvasLayoutRenderer::Corners& corners) {
  ui::Path p;
  p.addRoundedRect(rect, cornerRadii(corners), ui::RoundedCornerStyle::continuous);
  return p;
}

// Clips to a rounded rectangle, naming the parts it covers fully: what is drawn there alone (most blocks
// of a canvas) is drawn without the mask a shaped clip costs every fill, with the same pixels.
void clipRounded(ui::GraphicsContext& ctx, const ui::Path& path, const Rect& rect, const CanvasLayoutRenderer::Corners& corners) {
  const ui::Shape shape = ui::Shape::unevenRoundedRectangle(cornerRadii(corners), ui::RoundedCornerStyle::continuous);
  ctx.clip(path, ui::FillRule::nonZero, shape.interiorRects(rect));
}

// Whether `box` lies in one band of the rounded card's inside, where its corners cut nothing.
bool inside(const Rect& box, const Rect& card, const CanvasLayoutRenderer::Corners& corners) {
  const ui::Shape shape = ui::Shape::unevenRoundedRectangle(cornerRadii(corners), ui::RoundedCornerStyle::continuous);
  for (const Rect& band : shape.interiorRects(card))
    if (band.minX() <= box.minX() && band.minY() <= box.minY() && band.maxX() >= box.maxX() && band.maxY() >= box.maxY()) return true;
  return false;
}

// Whether every pixel a block's marks touch lies wholly inside the rounded card, where its clip covers it
// fully, though the block reaches into the square of a corner (a block in a card's corner, whose own
// rounder corner keeps it clear of the card's). Each outline lies within the polygon of its points and
// control points (a curve within its control points' hull), so the marks, grown by the pixel they touch
// and the flattening's tolerance, lie within those points each moved by that much either way; the card
// holds the polygon through points of its corners' curves (convex, a curve beyond each chord of it, as
// cairo flattens it). `grow` is that margin in the drawing's units; `outlines` the marks' outlines, each
// with how far its drawing reaches beyond it.
bool clearOfCorners(const ui::Path& card, const Rect& cardRect, const std::vector<std::pair<ui::Path, double>>& outlines, double grow) {
  using Kind = ui::Path::Element::Kind;
  // Each corner's box and the points of its curve, in the order the card's outline runs.
  struct Corner {
    Rect box;
    std::vector<ui::Point> points;
  };
  std::vector<Corner> corners;
  ui::Point at{};
  double turn = 0;  // twice the area the outline's points turn round, its sign the side inside lies on
  ui::Point previous{};
  bool first = true;
  const auto take = [&](ui::Point q) {
    if (!first) turn += previous.x * q.y - q.x * previous.y;
    previous = q, first = false;
  };
  ui::Point start{};
  for (const ui::Path::Element& e : card.elements()) {
    if (e.kind == Kind::move) {
      at = start = e.points[0];
      take(at);
    } else if (e.kind == Kind::line) {
      at = e.points[0];
      take(at);
    } else if (e.kind == Kind::cubic) {
      constexpr int kSteps = 16;
      const ui::Point p0 = at, p1 = e.points[0], p2 = e.points[1], p3 = e.points[2];
      Corner c;
      c.points.push_back(p0);
      for (int i = 1; i <= kSteps; ++i) {
        const double t = static_cast<double>(i) / kSteps, u = 1 - t;
        const double a = u * u * u, b = 3 * u * u * t, k = 3 * u * t * t, d = t * t * t;
        c.points.push_back({a * p0.x + b * p1.x + k * p2.x + d * p3.x, a * p0.y + b * p1.y + k * p2.y + d * p3.y});
        take(c.points.back());
      }
      const double x0 = std::min({p0.x, p1.x, p2.x, p3.x}), y0 = std::min({p0.y, p1.y, p2.y, p3.y});
      c.box = Rect(x0, y0, std::max({p0.x, p1.x, p2.x, p3.x}) - x0, std::max({p0.y, p1.y, p2.y, p3.y}) - y0);
      corners.push_back(std::move(c));
      at = p3;
    } else if (e.kind == Kind::close) {
      take(start);
    } else {
      return false;
    }
  }
  if (turn == 0) return false;
  const auto holds = [&](ui::Point q) {
    if (q.x < cardRect.minX() || q.y < cardRect.minY() || q.x > cardRect.maxX() || q.y > cardRect.maxY()) return false;
    for (const Corner& c : corners) {
      if (q.x < c.box.minX() || q.y < c.box.minY() || q.x > c.box.maxX() || q.y > c.box.maxY()) continue;
      for (std::size_t i = 0; i + 1 < c.points.size(); ++i) {
        const ui::Point& a = c.points[i];
        const ui::Point& b = c.points[i + 1];
        const double cross = (b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x);
        if (turn > 0 ? cross < 0 : cross > 0) return false;
      }
    }
    return true;
  };
  // A square of half side `h` about `q` inside the card.
  const auto squareHeld = [&](ui::Point q, double h) {
    for (const ui::Point corner : {ui::Point{q.x - h, q.y - h}, ui::Point{q.x + h, q.y - h}, ui::Point{q.x + h, q.y + h}, ui::Point{q.x - h, q.y + h}})
      if (!holds(corner)) return false;
    return true;
  };
  const auto nearCorner = [&](const Rect& box) {
    return std::any_of(corners.begin(), corners.end(), [&](const Corner& c) { return !box.intersection(c.box).isEmpty(); });
  };
  for (const auto& [outline, reach] : outlines) {
    const double g = grow + reach;
    ui::Point from{};
    for (const ui::Path::Element& e : outline.elements()) {
      if (e.kind == Kind::move || e.kind == Kind::line) {
        from = e.points[0];
        if (!squareHeld(from, g)) return false;
        continue;
      }
      if (e.kind != Kind::cubic) {
        if (e.kind != Kind::close) return false;
        continue;
      }
      const ui::Point p0 = from, p1 = e.points[0], p2 = e.points[1], p3 = e.points[2];
      from = p3;
      // A curve whose control points' box, grown so, lies in the card away from its corners' squares is
      // held whole; one near a corner is held where the polygon around it is.
      const double x0 = std::min({p0.x, p1.x, p2.x, p3.x}) - g, y0 = std::min({p0.y, p1.y, p2.y, p3.y}) - g;
      const Rect box(x0, y0, std::max({p0.x, p1.x, p2.x, p3.x}) + g - x0, std::max({p0.y, p1.y, p2.y, p3.y}) + g - y0);
      if (!cardRect.contains(box)) return false;
      if (!nearCorner(box)) continue;
      // The polygon the curve's tangents at points along it make holds the curve (convex, it turns one
      // way less than a quarter): its corners are where each tangent meets the next.
      constexpr int kSteps = 12;
      std::array<ui::Point, kSteps + 1> at{}, towards{};
      for (int i = 0; i <= kSteps; ++i) {
        const double t = static_cast<double>(i) / kSteps, u = 1 - t;
        const double a = u * u * u, b = 3 * u * u * t, k = 3 * u * t * t, d = t * t * t;
        at[static_cast<std::size_t>(i)] = {a * p0.x + b * p1.x + k * p2.x + d * p3.x, a * p0.y + b * p1.y + k * p2.y + d * p3.y};
        towards[static_cast<std::size_t>(i)] = {u * u * (p1.x - p0.x) + 2 * u * t * (p2.x - p1.x) + t * t * (p3.x - p2.x),
                                                u * u * (p1.y - p0.y) + 2 * u * t * (p2.y - p1.y) + t * t * (p3.y - p2.y)};
      }
      if (!squareHeld(at[0], g) || !squareHeld(at[kSteps], g)) return false;
      for (std::size_t i = 0; i < kSteps; ++i) {
        const ui::Point a = at[i], b = at[i + 1], ta = towards[i], tb = towards[i + 1];
        const double turn = ta.x * tb.y - ta.y * tb.x;
        if (std::abs(turn) < 1e-12) return false;
        const double s = ((b.x - a.x) * tb.y - (b.y - a.y) * tb.x) / turn;
        if (!squareHeld({a.x + s * ta.x, a.y + s * ta.y}, g)) return false;
      }
    }
  }
  return true;
}

// What a block's layer holds, placed relative to its box: every rectangle, corner, width and colour drawn.
struct BlockLayerContent {
  std::vector<double> values;
  friend bool operator==(const BlockLayerContent&, const BlockLayerContent&) = default;
};

ui::GraphicsContext::LayerKey blockLayerKey(const CanvasLayoutRenderer::Drawing& d, const Rect& box, ui::Appearance appearance) {
  auto content = std::make_shared<BlockLayerContent>();
  std::vector<double>& v = content->values;
  v.reserve(64);
  const auto put = [&](std::initializer_list<double> values) {
    for (double value : values) v.push_back(value);
  };
  const auto rect = [&](const Rect& r) { put({r.minX() - box.minX(), r.minY() - box.minY(), r.width(), r.height()}); };
  const auto corners = [&](const CanvasLayoutRenderer::Corners& c) { put({c.tl, c.tr, c.bl, c.br}); };
  const auto colour = [&](const ui::Color& c) {
    const ui::RGBA rgba = c.resolve(appearance);
    put({rgba.red, rgba.green, rgba.blue, rgba.alpha});
  };
  const auto block = [&](const std::optional<CanvasLayoutRenderer::Block>& b) {
    v.push_back(b ? 1 : 0);
    if (b) rect(b->rect), corners(b->corners);
  };
  rect(box);
  block(d.rim);
  if (d.rim) colour(d.rimColor);
  block(d.block);
  v.push_back(static_cast<double>(d.fill.style));
  colour(d.fill.color);
  colour(d.fill.outer);
  v.push_back(d.blockOutline ? 1 : 0);
  if (const auto& o = d.blockOutline) {
    rect(o->rect), corners(o->corners), colour(o->color);
    v.push_back(o->lineWidth);
    block(o->clip);
  }
  return {std::move(content), [](const void* a, const void* b) {
            return *static_cast<const BlockLayerContent*>(a) == *static_cast<const BlockLayerContent*>(b);
          }};
}

}  // namespace

const CanvasLayoutRenderer::BlockBand& CanvasLayoutRenderer::BlockBand::workspaceCanvas() {
  static const BlockBand band{ui::Color::white(), 3, ThumbnailMetrics::referenceCornerRadius(),
                              WindowStroke{DesignTokens::Color::accentTintStrong(), DesignTokens::Border::hairlineWidth}, false};
  return band;
}

ui::RectangleCornerRadii cornerRadii(const CanvasLayoutRenderer::Corners& c) {
  ui::RectangleCornerRadii r;
  r.topLeading = c.tl;
  r.topTrailing = c.tr;
  r.bottomLeading = c.bl;
  r.bottomTrailing = c.br;
  return r;
}

CanvasLayoutRenderer::CanvasLayoutRenderer(double x, double y, double width, double height, bool isHovered,
                                           LayoutViewConfiguration configuration, bool showsContentBlock,
                                           bool drawsOuterBorder, std::optional<BlockBand> blockBand,
                                           std::optional<double> containerCornerRadius, bool drawBackground)
    : x(x),
      y(y),
      width(width),
      height(height),
      isHovered(isHovered),
      configuration(std::move(configuration)),
      showsContentBlock(showsContentBlock),
      drawsOuterBorder(drawsOuterBorder),
      blockBand(std::move(blockBand)),
      containerCornerRadius(containerCornerRadius),
      drawBackground(drawBackground) {}

CanvasLayoutRenderer::CanvasLayoutRenderer(const NormalizedRect& zone, bool isHovered,
                                           LayoutViewConfiguration configuration)
    : CanvasLayoutRenderer(zone.x, zone.y, zone.width, zone.height, isHovered, std::move(configuration)) {}

CanvasLayoutRenderer::Drawing CanvasLayoutRenderer::drawing(Size size, double displayScale) const {
  const PixelGrid grid(std::max(1.0, displayScale));
  const double W = size.width, H = size.height;
  const double scale = ThumbnailMetrics::thumbnailScale(size);
  Drawing d;
  d.card = Rect(0, 0, W, H);
  const double c = grid.roundedLength(containerCornerRadius.value_or(ThumbnailMetrics::containerCornerRadius(size)));
  d.cardRadius = c;
  if (drawBackground) d.background = configuration.backgroundColor.value_or(DesignTokens::Color::canvasElevated());

  const LayoutBorderConfiguration& border = configuration.resolvedBorder();
  if (configuration.showBorder) {
    d.borderColor = isHovered ? border.hoverColor : border.color;
    d.borderWidth = isHovered ? border.hoverWidth : border.width;
  } else {
    d.borderColor = ui::Color::clear();
    d.borderWidth = 0;
  }

  if (showsContentBlock) {
    const Rect zone = grid.outwardAlignedRect(Rect(x * W, y * H, width * W, height * H));
    const double zoneRadius = ThumbnailMetrics::zoneCornerRadius(zone.size, scale, c);
    const Contact contact = contactOf(x, y, width, height);
    const Corners zoneCorners = cornersFor(contact, c, zoneRadius);
    d.zone = Block{zone, zoneCorners};
    if (!blockBand) {
      d.block = Block{zone, zoneCorners};
    } else {
      const double bw = grid.lineWidth(blockBand->width);
      const double left = contact.left ? bw : bw / 2, right = contact.right ? bw : bw / 2;
      const double top = contact.top ? bw : bw / 2, bottom = contact.bottom ? bw : bw / 2;
      const Rect window = grid.outwardAlignedRect(nonNegative(zone.minX() + left, zone.minY() + top,
                                                              zone.width() - left - right,
                                                              zone.height() - top - bottom));
      const double halfShorter = std::max(0.0, std::min(window.width(), window.height()) / 2);
      Corners windowCorners;
      if (blockBand->windowCornerRadius) {
        const double r = grid.roundedLength(std::min(halfShorter, *blockBand->windowCornerRadius));
        windowCorners = {r, r, r, r};
      } else {
        const double e = std::max(c - bw, 0.0);
        const double both = grid.roundedLength(std::min(halfShorter, e));
        const double other = grid.roundedLength(ThumbnailMetrics::zoneCornerRadius(window.size, scale, e));
        auto pick = [&](bool a, bool b) { return a && b ? both : other; };
        windowCorners = {pick(contact.top, contact.left), pick(contact.top, contact.right),
                         pick(contact.bottom, contact.left), pick(contact.bottom, contact.right)};
      }
      auto rimCorner = [&](double windowCorner, bool a, bool b) {
        return (a || b) && !blockBand->roundsRimAtCardEdges ? 0.0 : bw + windowCorner;
      };
      d.rim = Block{window.insetBy(-bw, -bw),
                    {rimCorner(windowCorners.tl, contact.top, contact.left),
                     rimCorner(windowCorners.tr, contact.top, contact.right),
                     rimCorner(windowCorners.bl, contact.bottom, contact.left),
                     rimCorner(windowCorners.br, contact.bottom, contact.right)}};
      d.rimColor = blockBand->color;
      d.block = Block{window, windowCorners};
      if (const auto& stroke = blockBand->windowStroke) {
        const double lw = grid.lineWidth(stroke->width);
        d.blockOutline = Outline{grid.strokeRect(window.insetBy(lw / 2, lw / 2), lw), reduced(windowCorners, lw / 2),
                                 lw, stroke->color, std::nullopt};
      }
    }

    const ui::Color& selection = DesignTokens::Color::accentSelection();
    if (configuration.fillStyle == LayoutFillStyle::solid) {
      const double opacity = isHovered ? configuration.solidFillHoverOpacity.value_or(DesignTokens::Opacity::level85b)
                                       : configuration.solidFillOpacity.value_or(DesignTokens::Opacity::level70);
      d.fill = Fill{LayoutFillStyle::solid, configuration.accentColor.value_or(selection).opacity(opacity), {}};
    } else {
      const ui::Color inner = configuration.accentColor.value_or(selection);
      const ui::Color outer = configuration.accentColor.value_or(DesignTokens::Color::accentSelectionWash());
      d.fill = Fill{LayoutFillStyle::gradient,
                    inner.opacity(isHovered ? DesignTokens::Opacity::level100 : DesignTokens::Opacity::level90),
                    outer.opacity(isHovered ? DesignTokens::Opacity::level40 : DesignTokens::Opacity::level30)};
    }

    if (!blockBand && configuration.showBorder) {
      const double lw = grid.lineWidth(d.borderWidth);
      const double clipRadius = std::max(c - lw, 0.0);
      d.blockOutline = Outline{grid.strokeRect(zone.insetBy(lw / 2, lw / 2), lw), reduced(zoneCorners, lw / 2), lw,
                               d.borderColor,
                               Block{d.card.insetBy(lw, lw), {clipRadius, clipRadius, clipRadius, clipRadius}}};
    }
  }

  if (configuration.showBorder && drawsOuterBorder) {
    const double lw = grid.lineWidth(d.borderWidth);
    const double r = std::max(c - lw / 2, 0.0);
    d.outerBorder = Outline{grid.strokeRect(d.card.insetBy(lw / 2, lw / 2), lw), {r, r, r, r}, lw, d.borderColor,
                            std::nullopt};
  }
  return d;
}

void CanvasLayoutRenderer::draw(ui::GraphicsContext& ctx, Size size, double displayScale) const {
  const Drawing d = drawing(size, displayScale);
  const ui::Path card = ui::Path::roundedRect(d.card, d.cardRadius, ui::RoundedCornerStyle::continuous);
  const ui::StrokeStyle strokeBase(1, ui::LineCap::butt, ui::LineJoin::round);
  auto strokeOutline = [&](const Outline& o) {
    ui::StrokeStyle style = strokeBase;
    style.lineWidth = o.lineWidth;
    if (o.lineWidth <= 0) return;
    ctx.saveGState();
    if (o.clip) clipRounded(ctx, roundedPath(o.clip->rect, o.clip->corners), o.clip->rect, o.clip->corners);
    ctx.stroke(roundedPath(o.rect, o.corners), o.color.resolve(ctx.appearance()), style);
    ctx.restoreGState();
  };

  // Each layer holds the card alone: unbounded, a layer is as big as the clip around the card, which in a
  // canvas of many blocks is the whole display frame for every block.
  // Under a key (a kept drawing of the card's background alone) the layer is kept and composed again. Not
  // kept, an opaque background over nothing is filled as its layer would hold it, without the layer.
  if (d.background) {
    const ui::RGBA background = d.background->resolve(ctx.appearance());
    if (background.alpha >= 1 && ctx.layerWouldBePlainOverNothing(d.card)) {
      ctx.fill(card, background);
    } else {
      if (ctx.beginReusableTransparencyLayer(d.card)) ctx.fill(card, background);
      ctx.endTransparencyLayer();
    }
  }

  // The block's layer holds only what is drawn in it (a block is a small part of its card), with a point
  // to spare for antialiasing.
  std::optional<Rect> drawn;
  auto cover = [&](const Rect& r) { drawn = drawn ? drawn->unionWith(r) : r; };
  if (d.rim) cover(d.rim->rect);
  if (d.block) cover(d.block->rect);
  if (d.blockOutline) cover(d.blockOutline->rect.insetBy(-d.blockOutline->lineWidth, -d.blockOutline->lineWidth));
  // A card without a block (a tile's background or border alone) would compose an empty card-sized layer.
  if (!drawn) {
    if (d.outerBorder) strokeOutline(*d.outerBorder);
    return;
  }
  const Corners cardCorners{d.cardRadius, d.cardRadius, d.cardRadius, d.cardRadius};
  const Rect box = drawn->insetBy(-1, -1).intersection(d.card);
  ctx.saveGState();
  // A block clear of the card's rounded corners is cut by nothing but its layer's box: drawn with its box
  // at the origin, its layer is the same for every block of its size and look (a canvas's windows are
  // mostly of a few sizes), kept and composed again wherever one lands on the same place on the pixel grid.
  // Clear of them are the pixels its marks touch, within a device pixel of them: the rest of its layer's
  // box holds nothing for the corners to cut.
  const double pixel = std::min(1.0, 1 / std::max(1e-9, ctx.displayScale() * ctx.userSpaceMagnification()));
  const auto clear = [&] {
    // Of a block in its rim, whose outline holds all its marks: grown by the pixel they touch and a
    // quarter more for the flattening.
    if (!d.rim) return false;
    std::vector<std::pair<ui::Path, double>> outlines{{roundedPath(d.rim->rect, d.rim->corners), 0.0}};
    if (d.block) outlines.emplace_back(roundedPath(d.block->rect, d.block->corners), 0.0);
    if (d.blockOutline) outlines.emplace_back(roundedPath(d.blockOutline->rect, d.blockOutline->corners), d.blockOutline->lineWidth / 2);
    return clearOfCorners(card, d.card, outlines, 1.25 * pixel);
  };
  const bool apart = d.fill.style == LayoutFillStyle::solid &&
                     (inside(drawn->insetBy(-pixel, -pixel).intersection(d.card), d.card, cardCorners) || clear());
  std::optional<ui::GraphicsContext::LayerKey> previous;
  bool draws = true;
  Rect origin{};
  if (apart) {
    origin = box;
    ctx.translateBy(box.minX(), box.minY());
    previous = ctx.setLayerKey(blockLayerKey(d, box, ctx.appearance()));
    draws = ctx.beginReusableTransparencyLayer(Rect{0, 0, box.width(), box.height()});
    ctx.setLayerKey(std::move(previous));
  } else {
    clipRounded(ctx, card, d.card, cardCorners);
    ctx.beginTransparencyLayer(box);
  }
  const auto at = [&](const Rect& r) { return r.offsetBy(-origin.minX(), -origin.minY()); };
  if (draws) {
    if (d.rim) ctx.fill(roundedPath(at(d.rim->rect), d.rim->corners), d.rimColor.resolve(ctx.appearance()));
    if (d.block) {
      const ui::Path block = roundedPath(at(d.block->rect), d.block->corners);
      if (d.fill.style == LayoutFillStyle::solid) {
        ctx.fill(block, d.fill.color.resolve(ctx.appearance()));
      } else {
        ctx.saveGState();
        ctx.clip(block);
        const ui::Point centre = at(d.block->rect).center();
        ctx.drawRadialGradient(ui::Gradient{d.fill.color, d.fill.outer}, centre, 0, centre, 100, ui::kDrawsAfterEnd);
        ctx.restoreGState();
      }
    }
    if (d.blockOutline) {
      Outline o = *d.blockOutline;
      o.rect = at(o.rect);
      if (o.clip) o.clip->rect = at(o.clip->rect);
      strokeOutline(o);
    }
  }
  ctx.endTransparencyLayer();
  ctx.restoreGState();

  if (d.outerBorder) strokeOutline(*d.outerBorder);
}

ui::View CanvasLayoutRenderer::body(ui::BodyContext& ctx) const {
  const double scale = ctx.environment(ui::env::displayScale);
  const CanvasLayoutRenderer self = *this;
  return ui::Canvas([self, scale](ui::GraphicsContext& g, Size size) { self.draw(g, size, scale); });
}

}  // namespace quillmere
