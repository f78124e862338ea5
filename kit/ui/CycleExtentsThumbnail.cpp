/*
 * Paints a card showing several member zones at once: one member picked out, bands fading along an
 * axis, or all members in the same wash. mode() chooses from selectedIndex and the member
 * rectangles, and draw() fills the matching paths inside a clip of the card. The thumbnail's body
 * stacks that canvas over a backdrop, adds the shadow and, when selected, overlays an outline
 * whose ring is computed apart from its view.
 */
#include "kit/ui/CycleExtentsThumbnail.h"

#include <algorithm>
#include <cmath>

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/SmoothRoundedRectangle.h"
#include "core/services/PixelGrid.h"
#include "kit/ui/CanvasLayoutRenderer.h"
#include "kit/ui/LayoutView.h"
#include "kit/ui/ThumbnailMetrics.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using platform::Rect;
using platform::Size;

namespace {

// Turns a pixel length into a scale: 0.5 gives 2, and lengths above 1 are held at scale 1. A zero,
// tiny or negative length gives 10000 instead of a division by it.
PixelGrid gridForPixelLength(double p) { return PixelGrid(p <= 0.0001 ? 10000 : std::max(1 / p, 1.0)); }

double roundedCardRadius(const PixelGrid& grid, Size size) {
  return std::max(0.0, grid.roundedLength(ThumbnailMetrics::containerCornerRadius(size)));
}

std::vector<NormalizedRect> unitRects(const std::vector<LayoutPreviewContent>& members) {
  std::vector<NormalizedRect> rects;
  for (const auto& m : members) rects.push_back(m.unitRect());
  return rects;
}

}  // namespace

// Tests the centres of a 12 by 12 grid (1/24, 3/24 and so on), edges included. Overlaps are
// allowed, and a gap narrower than a cell can fall between the points.
bool CycleExtentsCanvas::coversLayoutGrid(const std::vector<NormalizedRect>& rects) {
  for (int j = 0; j < 12; ++j) {
    for (int i = 0; i < 12; ++i) {
      const double px = (j + 0.5) / 12, py = (i + 0.5) / 12;
      const bool inside = std::any_of(rects.begin(), rects.end(), [&](const NormalizedRect& r) {
        return px >= r.x && px <= r.x + r.width && py >= r.y && py <= r.y + r.height;
      });
      if (!inside) return false;
    }
  }
  return true;
}

// Collects the members' inner edges along the band axis; edges within 0.01 of the card's own are
// dropped. Two halves both report 0.5, which is kept once.
std::vector<double> CycleExtentsCanvas::bandDividers(const std::vector<NormalizedRect>& rects, bool vertical) {
  std::vector<double> edges;
  for (const auto& r : rects) {
    const double both[2] = {vertical ? r.y : r.x, vertical ? r.y + r.height : r.x + r.width};
    for (double v : both)
      if (v > 0.01 && v < 0.99) edges.push_back(v);
  }
  std::sort(edges.begin(), edges.end());
  std::vector<double> kept;
  // Compares with the last kept edge only, which is why the list must be sorted first.
  for (double v : edges)
    if (kept.empty() || std::fabs(v - kept.back()) > 0.01) kept.push_back(v);
  return kept;
}

// No bands for fewer than two members, for one that fills the card, or when the grid test finds a
// gap. Member order gives the direction: a left half then a right half has centres 0.25 and 0.75,
// so dx = 0.5, horizontal, not reversed, with one divider at 0.5.
std::optional<CycleExtentsCanvas::BandLayout> CycleExtentsCanvas::bandLayout(const std::vector<NormalizedRect>& rects) {
  if (rects.size() < 2) return std::nullopt;
  for (const auto& r : rects)
    if (r.x <= 0.01 && r.y <= 0.01 && r.width >= 0.99 && r.height >= 0.99) return std::nullopt;
  if (!coversLayoutGrid(rects)) return std::nullopt;
  const NormalizedRect &first = rects.front(), &last = rects.back();
  const double dx = (last.x + last.width / 2) - (first.x + first.width / 2);
  const double dy = (last.y + last.height / 2) - (first.y + first.height / 2);
  BandLayout layout;
  // A tie counts as horizontal.
  layout.vertical = std::fabs(dy) > std::fabs(dx);
  layout.reversed = layout.vertical ? dy < 0 : dx < 0;
  layout.dividers = bandDividers(rects, layout.vertical);
  return layout;
}

// Fades evenly from the first member's side to the last's: three bands get 0.578, 0.414 and 0.25,
// or the same list backwards when reversed. The early return also keeps count - 1 from being zero.
std::vector<double> CycleExtentsCanvas::bandOpacities(int count, bool reversed) {
  if (count < 2) return {0.578};
  std::vector<double> out;
  for (int j = 0; j < count; ++j) out.push_back(0.578 - j * (0.578 - 0.25) / (count - 1));
  if (reversed) std::reverse(out.begin(), out.end());
  return out;
}

// A valid selection wins over bands; an index out of range is treated as no selection. draw()
// relies on these checks when it dereferences selectedIndex and the band layout.
CycleExtentsCanvas::Mode CycleExtentsCanvas::mode() const {
  if (selectedIndex && *selectedIndex >= 0 && *selectedIndex < static_cast<int>(members.size())) return Mode::selected;
  return bandLayout(unitRects(members)) ? Mode::bands : Mode::plain;
}

void CycleExtentsCanvas::draw(ui::GraphicsContext& ctx, Size size, double displayScale) const {
  const PixelGrid grid(std::max(1.0, displayScale));
  const double W = size.width, H = size.height;
  const double f = ThumbnailMetrics::thumbnailScale(size);
  const double rc = roundedCardRadius(grid, size);
  const ui::Color strong = configuration.accentColor.value_or(DesignTokens::Color::accentSelection());
  const ui::Color wash = configuration.accentColor ? configuration.accentColor->opacity(0.25)
                                                   : DesignTokens::Color::accentSelectionWash();
  const ui::Path card = ui::Path::roundedRect(Rect(0, 0, W, H), rc, ui::RoundedCornerStyle::continuous);

  auto memberPath = [&](const LayoutPreviewContent& m) {
    const NormalizedRect u = m.unitRect();
    const Rect r = grid.outwardAlignedRect(Rect(W * u.x, H * u.y, W * u.width, H * u.height));
    const double block = ThumbnailMetrics::zoneCornerRadius(r.size, f, rc);
    const bool left = u.x < 0.01, right = u.x + u.width > 0.99, top = u.y < 0.01, bottom = u.y + u.height > 0.99;
    // A corner touching two card edges takes the card's radius, one touching a single edge is
    // square, and a free corner gets the zone radius. For a left half, topLeading is rc and
    // topTrailing is 0.
    auto pick = [&](bool a, bool b) { return a && b ? rc : (a || b ? 0.0 : block); };
    ui::RectangleCornerRadii radii;
    radii.topLeading = pick(top, left);
    radii.topTrailing = pick(top, right);
    radii.bottomLeading = pick(bottom, left);
    radii.bottomTrailing = pick(bottom, right);
    ui::Path p;
    p.addRoundedRect(r, radii, ui::RoundedCornerStyle::continuous);
    return p;
  };

  ctx.saveGState();
  ctx.clip(card);
  ctx.saveGState();
  ctx.beginTransparencyLayer();
  const ui::Appearance a = ctx.appearance();
  switch (mode()) {
    case Mode::selected: {
      const auto index = static_cast<std::size_t>(*selectedIndex);
      const ui::Path selected = memberPath(members[index]);
      // Under the even-odd rule the selected zone, enclosed by both outlines, falls outside the
      // clip, so the wash of an overlapping member can't tint it.
      ui::Path outside = card;
      outside.addPath(selected);
      ctx.saveGState();
      ctx.clip(outside, ui::FillRule::evenOdd);
      ctx.saveGState();
      ctx.beginTransparencyLayer();
      for (std::size_t i = 0; i < members.size(); ++i)
        if (i != index) ctx.fill(memberPath(members[i]), wash.resolve(a));
      ctx.endTransparencyLayer();
      ctx.restoreGState();
      ctx.restoreGState();
      ctx.fill(selected, strong.resolve(a));
      break;
    }
    case Mode::bands: {
      const BandLayout layout = *bandLayout(unitRects(members));
      // n bands need n + 1 bounds, so the card's two ends join the dividers.
      std::vector<double> bounds{0};
      bounds.insert(bounds.end(), layout.dividers.begin(), layout.dividers.end());
      bounds.push_back(1);
      const int n = static_cast<int>(bounds.size()) - 1;
      const auto opacities = bandOpacities(n, layout.reversed);
      for (int k = 0; k < n; ++k) {
        const double extent = layout.vertical ? H : W;
        // Neighbouring bands round the same shared bound and so meet without a gap; the max keeps
        // a band's length from going negative.
        const double from = grid.roundedLength(extent * bounds[k]);
        const double to = std::max(from, grid.roundedLength(extent * bounds[k + 1]));
        const Rect band = layout.vertical ? Rect(0, from, W, to - from) : Rect(from, 0, to - from, H);
        ctx.fill(band, strong.opacity(opacities[static_cast<std::size_t>(k)]).resolve(a));
      }
      break;
    }
    case Mode::plain:
      for (const auto& m : members) ctx.fill(memberPath(m), wash.resolve(a));
      break;
  }
  ctx.endTransparencyLayer();
  ctx.restoreGState();
  ctx.restoreGState();
}

ui::View CycleExtentsCanvas::body(ui::BodyContext& ctx) const {
  const double scale = ctx.environment(ui::env::displayScale);
  // The drawing closure holds its own copy, so it doesn't depend on this object's lifetime.
  const CycleExtentsCanvas self = *this;
  return ui::Canvas([self, scale](ui::GraphicsContext& g, Size s) { self.draw(g, s, scale); });
}

ui::View CycleExtentsThumbnail::body(ui::BodyContext&) const {
  const LayoutViewConfiguration& layout = configuration.layoutConfiguration;
  ui::View card = layoutShadow(ui::ZStack({ui::View(LayoutChromeBackdrop(layout, isHovered)),
                                           ui::View(CycleExtentsCanvas{members, selectedIndex, layout})}),
                               layout);
  if (!isSelected) return card;
  return card.overlay(ui::View(StandaloneSelectionOutline{configuration.selectedBorder}));
}

// No ring when the snapped line width isn't positive. The scale is relative to an 88 by 55 card,
// so 176 by 110 gives f = 2, and the radius is capped at half the shorter side. Half the line
// width is added because the stroke's centre line runs that far outside the card.
std::optional<StandaloneSelectionOutline::Ring> StandaloneSelectionOutline::ring(Size size, double pixelLength) const {
  const PixelGrid grid = gridForPixelLength(pixelLength);
  const double lw = grid.lineWidth(borderConfiguration.width);
  if (lw <= 0) return std::nullopt;
  const double f = std::min(size.width / 88, size.height / 55);
  const double r = grid.roundedLength(
      std::min(f * ThumbnailMetrics::referenceCornerRadius(), std::min(size.width, size.height) / 2));
  return Ring{r + lw / 2, lw};
}

ui::View StandaloneSelectionOutline::body(ui::BodyContext& ctx) const {
  const double pixelLength = ui::pixelLengthOf(ctx.environmentValues());
  ctx.environment(ui::env::displayScale);  // redraw on another display
  const StandaloneSelectionOutline self = *this;
  return ui::GeometryReader([self, pixelLength](const ui::GeometryProxy& proxy) {
    const auto ring = self.ring(proxy.size(), pixelLength);
    if (!ring) return ui::EmptyView();
    const auto shape = DesignTokens::SmoothRoundedRectangle::snapped(ring->cornerRadius, pixelLength);
    // Negative padding grows the shape by half a line width per side, putting the stroke's inner
    // edge on the card's edge; the outer frame keeps the layout size unchanged.
    return ui::Stroke(shape.shape(), self.borderConfiguration.color, ui::StrokeStyle(ring->lineWidth))
        .padding(-ring->lineWidth / 2)
        .frame(proxy.size().width, proxy.size().height);
  });
}

}  // namespace quillmere
