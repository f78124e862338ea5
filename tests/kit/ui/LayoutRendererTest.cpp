// Layout thumbnails: the shared metrics, the card renderer's geometry, the move-position diagram, the
// zone each layout action is drawn with, and a few key pixels of drawn cards.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>

#include "core/appearance/DesignTokensColor.h"
#include "kit/ui/CanvasLayoutRenderer.h"
#include "kit/ui/LayoutView.h"
#include "kit/ui/MovePositionRenderer.h"
#include "kit/ui/ThumbnailMetrics.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/KeptLayerCache.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/Views.h"
#include "tests/support/BitmapBytes.h"

namespace quillmere {
namespace {

namespace ui = platform::ui;
using platform::Rect;
using platform::Size;
using Corners = CanvasLayoutRenderer::Corners;

constexpr Size kCard{88, 55};

TEST(ThumbnailMetricsTest, ScaleAgainstTheReferenceCard) {
  EXPECT_NEAR(ThumbnailMetrics::referenceCornerRadius(), 16 * std::sqrt(2 * 0.275 - 0.275 * 0.275), 1e-12);
  EXPECT_NEAR(ThumbnailMetrics::referenceCornerRadius(), 11.02, 0.01);
  EXPECT_EQ(ThumbnailMetrics::thumbnailScale(kCard), 1);
  EXPECT_EQ(ThumbnailMetrics::thumbnailScale({44, 55}), 0.5);
  EXPECT_EQ(ThumbnailMetrics::thumbnailScale({0, 55}), 0);
  EXPECT_EQ(ThumbnailMetrics::containerCornerRadius({0, 55}), 0);
  // A wide, short card scales with its height.
  EXPECT_NEAR(ThumbnailMetrics::containerCornerRadius({880, 10}), 10 / 55.0 * ThumbnailMetrics::referenceCornerRadius(), 1e-12);
  // 12 % of the shorter side in reference points, within 2 ... 8, under the cap.
  EXPECT_NEAR(ThumbnailMetrics::zoneCornerRadius({44, 28}, 1, 11), 3.36, 1e-12);
  EXPECT_EQ(ThumbnailMetrics::zoneCornerRadius({44, 4}, 2, 11), 4);   // floor of 2 reference points
  EXPECT_EQ(ThumbnailMetrics::zoneCornerRadius({440, 275}, 1, 11), 8);  // ceiling of 8
  EXPECT_EQ(ThumbnailMetrics::zoneCornerRadius({440, 275}, 1, 5), 5);   // cap
  EXPECT_EQ(ThumbnailMetrics::zoneCornerRadius({44, 28}, 0, 11), 0);
}

CanvasLayoutRenderer zoneRenderer(double x, double y, double w, double h, LayoutViewConfiguration c = {}) {
  return CanvasLayoutRenderer(x, y, w, h, false, std::move(c));
}

TEST(CanvasLayoutRendererTest, ZoneRectanglesAndCornersFollowTheCardEdges) {
  const double c = 11;  // 11.02 rounded to half points
  struct Case {
    const char* name;
    NormalizedRect zone;
    Rect rect;
    Corners corners;
  } cases[] = {
      {"centre", {0.25, 0.25, 0.5, 0.5}, Rect(22, 13.5, 44, 28), {3.36, 3.36, 3.36, 3.36}},
      {"left half", {0, 0, 0.5, 1}, Rect(0, 0, 44, 55), {c, 0, c, 0}},
      {"whole card", {0, 0, 1, 1}, Rect(0, 0, 88, 55), {c, c, c, c}},
      {"top right quarter", {0.5, 0, 0.5, 0.5}, Rect(44, 0, 44, 27.5), {0, c, 3.3, 0}},
  };
  for (const auto& k : cases) {
    const auto d = zoneRenderer(k.zone.x, k.zone.y, k.zone.width, k.zone.height).drawing(kCard, 2);
    EXPECT_EQ(d.cardRadius, c) << k.name;
    ASSERT_TRUE(d.block) << k.name;
    EXPECT_EQ(d.block->rect, k.rect) << k.name;
    EXPECT_NEAR(d.block->corners.tl, k.corners.tl, 1e-9) << k.name;
    EXPECT_NEAR(d.block->corners.tr, k.corners.tr, 1e-9) << k.name;
    EXPECT_NEAR(d.block->corners.bl, k.corners.bl, 1e-9) << k.name;
    EXPECT_NEAR(d.block->corners.br, k.corners.br, 1e-9) << k.name;
  }
}

TEST(CanvasLayoutRendererTest, OutlinesArePixelAlignedAndClippedToTheCard) {
  const auto d = zoneRenderer(0, 0, 0.5, 1).drawing(kCard, 2);
  // The hairline border: half a point at scale 2, stroked inside the card.
  EXPECT_EQ(d.borderWidth, 0.5);
  ASSERT_TRUE(d.outerBorder);
  EXPECT_EQ(d.outerBorder->lineWidth, 0.5);
  EXPECT_EQ(d.outerBorder->rect, Rect(0.25, 0.25, 87.5, 54.5));
  EXPECT_EQ(d.outerBorder->corners.tl, 10.75);
  // The zone outline is clipped to the card inset by a line width, so only the inner edge remains.
  ASSERT_TRUE(d.blockOutline && d.blockOutline->clip);
  EXPECT_EQ(d.blockOutline->rect, Rect(0.25, 0.25, 43.5, 54.5));
  EXPECT_EQ(d.blockOutline->clip->rect, Rect(0.5, 0.5, 87, 54));
  EXPECT_EQ(d.blockOutline->clip->corners.tl, 10.5);

  // At scale 1 the hairline becomes one whole pixel.
  EXPECT_EQ(zoneRenderer(0, 0, 0.5, 1).drawing(kCard, 1).outerBorder->lineWidth, 1);
  // A given container radius is still rounded to pixels.
  auto given = zoneRenderer(0, 0, 1, 1);
  given.containerCornerRadius = 5.3;
  EXPECT_EQ(given.drawing(kCard, 2).cardRadius, 5.5);
}

TEST(CanvasLayoutRendererTest, SwitchesAndDegenerateCards) {
  auto backdrop = zoneRenderer(0, 0, 1, 1);
  backdrop.showsContentBlock = false;
  auto d = backdrop.drawing(kCard, 2);
  EXPECT_FALSE(d.block);
  EXPECT_FALSE(d.blockOutline);
  EXPECT_TRUE(d.outerBorder);
  ASSERT_TRUE(d.background);
  EXPECT_EQ(*d.background, DesignTokens::Color::canvasElevated());

  LayoutViewConfiguration noBorder;
  noBorder.showBorder = false;
  d = zoneRenderer(0.25, 0.25, 0.5, 0.5, noBorder).drawing(kCard, 2);
  EXPECT_EQ(d.borderWidth, 0);
  EXPECT_EQ(d.borderColor, ui::Color::clear());
  EXPECT_FALSE(d.outerBorder);
  EXPECT_FALSE(d.blockOutline);

  d = zoneRenderer(0.25, 0.25, 0.5, 0.5).drawing({0, 55}, 2);
  EXPECT_EQ(d.cardRadius, 0);
  EXPECT_EQ(d.block->corners, (Corners{0, 0, 0, 0}));

  // A very thin zone keeps the floor of 2 reference points.
  d = zoneRenderer(0.25, 0.4, 0.5, 0.02).drawing({176, 110}, 2);
  EXPECT_EQ(d.block->corners.tl, 4);
}

TEST(CanvasLayoutRendererTest, FillsFollowTheConfiguration) {
  auto d = zoneRenderer(0, 0, 0.5, 1).drawing(kCard, 2);
  EXPECT_EQ(d.fill.style, LayoutFillStyle::solid);
  EXPECT_EQ(d.fill.color, DesignTokens::Color::accentSelection().opacity(0.7));
  auto hovered = zoneRenderer(0, 0, 0.5, 1);
  hovered.isHovered = true;
  EXPECT_EQ(hovered.drawing(kCard, 2).fill.color, DesignTokens::Color::accentSelection().opacity(0.85));

  LayoutViewConfiguration gradient;
  gradient.fillStyle = LayoutFillStyle::gradient;
  d = zoneRenderer(0, 0, 0.5, 1, gradient).drawing(kCard, 2);
  EXPECT_EQ(d.fill.color, DesignTokens::Color::accentSelection().opacity(0.9));
  EXPECT_EQ(d.fill.outer, DesignTokens::Color::accentSelectionWash().opacity(0.3));
  gradient.accentColor = ui::Color::rgb8(255, 0, 0);
  d = zoneRenderer(0, 0, 0.5, 1, gradient).drawing(kCard, 2);
  EXPECT_EQ(d.fill.outer, ui::Color::rgb8(255, 0, 0).opacity(0.3));
}

TEST(CanvasLayoutRendererTest, BlockBandFramesTheZoneAsAWindow) {
  auto banded = zoneRenderer(0, 0, 0.5, 1);
  banded.blockBand = CanvasLayoutRenderer::BlockBand{ui::Color::black(), 2, std::nullopt,
                                                     CanvasLayoutRenderer::WindowStroke{ui::Color::white(), 1}, false};
  auto d = banded.drawing(kCard, 2);
  // Inset by the rim on the card's edges and by half of it on the inner edge.
  EXPECT_EQ(d.block->rect, Rect(2, 2, 41, 51));
  ASSERT_TRUE(d.rim);
  EXPECT_EQ(d.rim->rect, Rect(0, 0, 45, 55));
  // The window's corners on the card follow the card (11 - 2 = 9); the rim is square at the card's edges.
  EXPECT_EQ(d.block->corners.tl, 9);
  EXPECT_EQ(d.rim->corners, (Corners{0, 0, 0, 0}));
  ASSERT_TRUE(d.blockOutline);
  EXPECT_EQ(d.blockOutline->rect, Rect(2.5, 2.5, 40, 50));
  EXPECT_FALSE(d.blockOutline->clip);

  // A band wider than the zone collapses the window; the rim still fills.
  auto wide = zoneRenderer(0.4, 0.4, 0.05, 0.05);
  wide.blockBand = CanvasLayoutRenderer::BlockBand{ui::Color::black(), 10, 3.0, std::nullopt, true};
  d = wide.drawing(kCard, 2);
  EXPECT_EQ(d.block->rect.width(), 0);
  EXPECT_GT(d.rim->rect.width(), 0);
  EXPECT_FALSE(d.blockOutline);
}

// The card's rounded clip names the parts it covers fully, so that a block inside them is drawn without
// the clip's mask: the bytes must be those of the block drawn under the whole clip, which a context that
// knows nothing of the clips around it (one made over a cairo context) always applies.
TEST(CanvasLayoutRendererTest, BlocksInsideTheCardsRoundedClipHaveTheBytesOfTheClippedDrawing) {
  const Size card{129, 75};
  auto banded = [](double x, double y, double w, double h) {
    CanvasLayoutRenderer r(x, y, w, h, false, LayoutViewConfiguration::workspaceCanvas(), true, false,
                           CanvasLayoutRenderer::BlockBand{ui::Color::white(), 2, 6.0,
                                                           CanvasLayoutRenderer::WindowStroke{ui::Color::black(), 0.5}, false},
                           8.0, false);
    return r;
  };
  struct Case {
    const char* name;
    CanvasLayoutRenderer renderer;
    ui::Point offset;
  } cases[] = {
      {"a block in the middle", banded(0.3, 0.3, 0.3, 0.3), {0, 0}},
      {"a block in the top left corner", banded(0, 0, 0.4, 0.4), {0, 0}},
      {"a block along the bottom edge", banded(0.3, 0.6, 0.3, 0.4), {0, 0}},
      {"a block in the middle off the pixel grid", banded(0.3, 0.3, 0.3, 0.3), {10.25, 3.75}},
      {"a zone outlined inside the card's clip", CanvasLayoutRenderer(0.25, 0.25, 0.5, 0.5, false, {}), {0, 0}},
      {"a corner zone outlined inside the card's clip", CanvasLayoutRenderer(0.5, 0, 0.5, 0.5, true, {}), {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Size canvas{card.width + 20, card.height + 10};
    ui::Bitmap elided(canvas, 2), clipped(canvas, 2);
    {
      ui::GraphicsContext ctx(elided);
      ctx.translateBy(c.offset.x, c.offset.y);
      c.renderer.draw(ctx, card, 2);
    }
    {
      cairo_t* cr = cairo_create(clipped.surface());
      cairo_scale(cr, 2, 2);
      {
        ui::GraphicsContext ctx(cr, 2, ui::Appearance::aqua);
        ctx.translateBy(c.offset.x, c.offset.y);
        c.renderer.draw(ctx, card, 2);
      }
      cairo_destroy(cr);
    }
    EXPECT_EQ(testing::differingBytes(elided, clipped), 0u);
    const Rect zone = c.renderer.drawing(card, 2).zone->rect;
    EXPECT_GT(elided.colorAt({c.offset.x + zone.midX(), c.offset.y + zone.midY()}).alpha, 0);
  }
}

// A block inside the square of one of the card's rounded corners whose own rounder corner keeps every
// pixel it touches clear of the card's is drawn apart from the card's clip, in a layer kept for blocks of
// its size and look: its bytes must be those of the same drawing under the card's whole clip, at both
// scales and off the pixel grid; a block whose corner would be cut is drawn under the clip as before.
TEST(CanvasLayoutRendererTest, BlocksClearOfTheCardsCornersHaveTheBytesOfTheDrawingUnderTheCardsClip) {
  auto block = [](double x, double y, double w, double h) {
    return CanvasLayoutRenderer(x, y, w, h, false, LayoutViewConfiguration::workspaceCanvas(), true, false,
                                CanvasLayoutRenderer::BlockBand::workspaceCanvas(), 11.0, false);
  };
  struct Case {
    const char* name;
    Size card;
    CanvasLayoutRenderer renderer;
    double scale;
    ui::Point offset;
    bool apart;  // clear of the corners, though reaching into a corner's square
  } cases[] = {
      {"near the top left corner", {252, 148}, block(0.02, 0.03, 0.37, 0.43), 2, {0, 0}, true},
      {"near the bottom right corner", {252, 148}, block(0.6, 0.54, 0.38, 0.43), 2, {0, 0}, true},
      {"near a corner off the pixel grid", {252, 148}, block(0.02, 0.03, 0.37, 0.43), 2, {10.25, 3.75}, true},
      {"near a corner at scale one", {375, 206}, block(0.015, 0.58, 0.25, 0.39), 1, {0, 0}, true},
      {"so near a corner that it would be cut", {252, 148}, block(0.002, 0.003, 0.37, 0.43), 2, {0, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Size canvas{c.card.width + 20, c.card.height + 10};
    ui::Bitmap drawn(canvas, c.scale), clipped(canvas, c.scale);
    ui::KeptLayerCache::current().removeAll();
    // Twice: a block drawn apart is kept once drawn again.
    {
      ui::GraphicsContext ctx(drawn);
      ctx.translateBy(c.offset.x, c.offset.y);
      c.renderer.draw(ctx, c.card, c.scale);
      c.renderer.draw(ctx, c.card, c.scale);
    }
    const std::size_t kept = ui::KeptLayerCache::current().count();
    ui::KeptLayerCache::current().removeAll();
    {
      // The same drawing inside the card's rounded outline, clipped by cairo.
      const CanvasLayoutRenderer::Drawing d = c.renderer.drawing(c.card, c.scale);
      cairo_t* cr = cairo_create(clipped.surface());
      cairo_scale(cr, c.scale, c.scale);
      cairo_translate(cr, c.offset.x, c.offset.y);
      const ui::Path card = ui::Path::roundedRect(d.card, d.cardRadius, ui::RoundedCornerStyle::continuous);
      for (const ui::Path::Element& e : card.elements()) {
        using Kind = ui::Path::Element::Kind;
        if (e.kind == Kind::move) cairo_move_to(cr, e.points[0].x, e.points[0].y);
        if (e.kind == Kind::line) cairo_line_to(cr, e.points[0].x, e.points[0].y);
        if (e.kind == Kind::cubic) cairo_curve_to(cr, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x, e.points[2].y);
        if (e.kind == Kind::close) cairo_close_path(cr);
      }
      cairo_clip(cr);
      cairo_translate(cr, -c.offset.x, -c.offset.y);
      {
        ui::GraphicsContext ctx(cr, c.scale, ui::Appearance::aqua);
        ctx.translateBy(c.offset.x, c.offset.y);
        c.renderer.draw(ctx, c.card, c.scale);
        c.renderer.draw(ctx, c.card, c.scale);
      }
      cairo_destroy(cr);
      // It reaches into the square of a corner of the card.
      const double extent = d.cardRadius * 1.528665;
      const Rect rim = d.rim->rect;
      EXPECT_TRUE((rim.minX() < extent || rim.maxX() > d.card.maxX() - extent) && (rim.minY() < extent || rim.maxY() > d.card.maxY() - extent));
    }
    EXPECT_EQ(kept > 0, c.apart) << "kept layers " << kept;
    EXPECT_EQ(testing::differingBytes(drawn, clipped), 0u);
  }
  ui::KeptLayerCache::current().removeAll();
}

// Blocks of one size and look clear of the card's corners share one kept layer: the second is composed
// from the first's pixels, with the bytes it has drawn anew; a block that looks otherwise is drawn anew.
TEST(CanvasLayoutRendererTest, EqualBlocksShareOneKeptLayerWithTheBytesOfFreshDrawings) {
  const Size card{200, 100};
  auto block = [](double x, bool raised) {
    return CanvasLayoutRenderer(x, 0.3, 0.25, 0.3, raised, LayoutViewConfiguration::workspaceCanvas(), true, false,
                                CanvasLayoutRenderer::BlockBand::workspaceCanvas(), 8.0, true);
  };
  struct Case {
    const char* name;
    double scale;
    ui::Point offset;
    bool secondRaised;
    std::size_t keptLayers;
  } cases[] = {
      {"equal blocks at scale 2", 2, {0, 0}, false, 1},
      {"equal blocks at scale 1", 1, {0, 0}, false, 1},
      {"equal blocks off the pixel grid", 2, {10.25, 3.75}, false, 1},
      {"a raised block beside a plain one", 2, {0, 0}, true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CanvasLayoutRenderer first = block(0.2, false), second = block(0.55, c.secondRaised);
    const Size canvas{card.width + 20, card.height + 10};
    auto draw = [&](bool freshEach) {
      ui::Bitmap bitmap(canvas, c.scale);
      ui::KeptLayerCache::current().removeAll();
      ui::GraphicsContext ctx(bitmap);
      ctx.translateBy(c.offset.x, c.offset.y);
      first.draw(ctx, card, c.scale);
      if (freshEach) ui::KeptLayerCache::current().removeAll();
      second.draw(ctx, card, c.scale);
      return bitmap;
    };
    const ui::Bitmap fresh = draw(true);
    const ui::Bitmap shared = draw(false);
    EXPECT_EQ(ui::KeptLayerCache::current().count(), c.keptLayers);
    EXPECT_EQ(testing::differingBytes(fresh, shared), 0u);
    // Each block shows its own fill where it lies.
    for (const CanvasLayoutRenderer* r : {&first, &second}) {
      const Rect window = r->drawing(card, c.scale).block->rect;
      const ui::RGBA expected = r->drawing(card, c.scale).fill.color.resolve(ui::Appearance::aqua);
      const ui::RGBA got = shared.colorAt({c.offset.x + window.midX(), c.offset.y + window.midY()});
      EXPECT_NEAR(got.alpha, 1, 1e-9);
      EXPECT_NEAR(got.blue, expected.blue * expected.alpha + (1 - expected.alpha), 0.02);
    }
  }
  ui::KeptLayerCache::current().removeAll();
}

// A card's background under a kept drawing is kept as one layer and composed again with the bytes it
// has drawn afresh, at scale 1 and 2.
TEST(CanvasLayoutRendererTest, AKeptBackgroundComposesTheBytesOfAFreshOne) {
  const Size card{200, 100};
  const CanvasLayoutRenderer background(0, 0, 1, 1, false, LayoutViewConfiguration::workspaceCanvas(), false, false, std::nullopt, 10.0, true);
  for (const double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    platform::VirtualMainLoop loop;
    auto render = [&](bool kept) {
      ui::View face = kept ? ui::View(background).reusingDrawing() : ui::View(background);
      ui::View view = ui::ZStack({ui::ColorView(ui::Color::sRGB(0.2, 0.4, 0.6)), face.frame(card.width, card.height).offset(7, 5)},
                                 ui::Alignment::topLeading());
      ui::ViewHarness h(loop, view, ui::HarnessOptions(Size{card.width + 20, card.height + 10}, scale));
      ui::KeptLayerCache::current().removeAll();
      h.render();
      return h.render();
    };
    const ui::Bitmap fresh = render(false);
    const ui::Bitmap kept = render(true);
    EXPECT_EQ(ui::KeptLayerCache::current().count(), 1u);
    EXPECT_EQ(testing::differingBytes(fresh, kept), 0u);
  }
  ui::KeptLayerCache::current().removeAll();
}

TEST(LayoutViewTest, EveryPresetHasAZoneOnTheCard) {
  for (PresetLayout preset : PresetLayout::allCases()) {
    const auto z = LayoutView::zone(Action(preset));
    ASSERT_TRUE(z) << preset.rawValue();
    EXPECT_GE(z->x, 0) << preset.rawValue();
    EXPECT_GE(z->y, 0) << preset.rawValue();
    EXPECT_LE(z->x + z->width, 1 + 1e-9) << preset.rawValue();
    EXPECT_LE(z->y + z->height, 1 + 1e-9) << preset.rawValue();
    EXPECT_GT(z->width, 0) << preset.rawValue();
    if (auto unit = preset.unitRect(); unit && preset != PresetLayout::fill) {
      EXPECT_EQ(*z, *unit) << preset.rawValue();
    }
  }
  EXPECT_EQ(*LayoutView::zone(Action(PresetLayout::center)), (NormalizedRect{0.25, 0.25, 0.5, 0.5}));
  for (auto p : {PresetLayout::maximizeHeight, PresetLayout::maximizeWidth, PresetLayout::fillAvailableSpace})
    EXPECT_EQ(*LayoutView::zone(Action(p)), (NormalizedRect{0, 0, 1, 1}));
  EXPECT_EQ(*LayoutView::zone(Action(PresetLayout::bottomRightQuarter)), (NormalizedRect{0.5, 0.5, 0.5, 0.5}));

  const auto quarterWide = LayoutView::zone(Action(PlacementSpec(CustomPlacement{"A", "Narrow", GridRect(0, 0, 3, 12)})));
  EXPECT_EQ(*quarterWide, (NormalizedRect{0, 0, 0.25, 1}));
  EXPECT_EQ(*LayoutView::zone(Action(PlacementSpec(CustomPlacement{"B", "All", GridRect(0, 0, 12, 12)}))),
            (NormalizedRect{0, 0, 1, 1}));
  // Only the card: inline placements, resizes, window control, moves.
  EXPECT_FALSE(LayoutView::zone(Action(PlacementSpec::inlineGrid(GridRect(0, 0, 6, 12)))));
  EXPECT_FALSE(LayoutView::zone(Action(LayoutAction(ResizeAction::larger))));
  EXPECT_FALSE(LayoutView::zone(Action(WindowControlAction::minimize)));
  EXPECT_FALSE(LayoutView::zone(Action(LayoutAction(MoveAction(MovePosition::top)))));
}

TEST(MovePositionRendererTest, SegmentsOfEachPosition) {
  using E = MovePositionHighlightEdge;
  EXPECT_EQ(MovePositionRenderer::highlightedSegments(MovePosition::top),
            (std::vector<MovePositionHighlightedSegment>{{E::top, 0.25, 0.75, 2.5}}));
  EXPECT_EQ(MovePositionRenderer::highlightedSegments(MovePosition::left),
            (std::vector<MovePositionHighlightedSegment>{{E::left, 0, 1, 2.5}}));
  EXPECT_EQ(MovePositionRenderer::highlightedSegments(MovePosition::bottomLeft),
            (std::vector<MovePositionHighlightedSegment>{{E::bottom, 0, 0.5, 3}, {E::left, 0.5, 1, 3}}));
  EXPECT_TRUE(MovePositionRenderer::highlightedSegments(MovePosition::center).empty());
}

TEST(MovePositionRendererTest, StrokeWidthsAndInsetsAtEachScale) {
  struct Case {
    double scale, L, inset, edge, corner, dot;
  } cases[] = {{2, 2, 3, 2.5, 3, 7}, {1, 4, 6, 4, 5, 7.2}};
  for (const auto& k : cases) {
    const auto top = MovePositionRenderer(MovePosition::top, false, {}).diagram(kCard, k.scale);
    ASSERT_TRUE(top);
    EXPECT_EQ(top->highlightLineWidth, k.L) << k.scale;
    ASSERT_EQ(top->strokes.size(), 1u);
    EXPECT_EQ(top->strokes[0].lineWidth, k.edge) << k.scale;
    EXPECT_NEAR(top->highlightRect.minX(), k.inset, 0.5 / k.scale) << k.scale;
    const auto corner = MovePositionRenderer(MovePosition::topRight, false, {}).diagram(kCard, k.scale);
    ASSERT_EQ(corner->strokes.size(), 1u);  // one path round the corner
    EXPECT_EQ(corner->strokes[0].lineWidth, k.corner) << k.scale;
    const auto centre = MovePositionRenderer(MovePosition::center, false, {}).diagram(kCard, k.scale);
    ASSERT_TRUE(centre && centre->dot);
    EXPECT_NEAR(centre->dot->width(), k.dot, 1e-9) << k.scale;
    EXPECT_EQ(centre->dot->center(), centre->highlightRect.center());
    EXPECT_TRUE(centre->strokes.empty());
  }
}

TEST(MovePositionRendererTest, EdgePathsCoverTheirStretchOfTheStraightPart) {
  const auto top = MovePositionRenderer(MovePosition::top, false, {}).diagram(kCard, 2);
  const Rect r = top->highlightRect;
  const double radius = std::min(top->cornerRadius, std::min(r.width(), r.height()) / 2);
  const double straight = r.width() - 2 * radius;
  const Rect bounds = top->strokes[0].path.boundingRect();
  EXPECT_NEAR(bounds.minX(), r.minX() + radius + 0.25 * straight, 1e-9);
  EXPECT_NEAR(bounds.maxX(), r.minX() + radius + 0.75 * straight, 1e-9);
  EXPECT_NEAR(bounds.minY(), r.minY(), 1e-9);

  const auto left = MovePositionRenderer(MovePosition::left, false, {}).diagram(kCard, 2);
  const Rect lb = left->strokes[0].path.boundingRect();
  EXPECT_NEAR(lb.height(), left->highlightRect.height() - 2 * std::min(left->cornerRadius, left->highlightRect.width() / 2), 1e-9);
}

TEST(MovePositionRendererTest, NothingWithoutBordersOrRoom) {
  LayoutViewConfiguration noBorder;
  noBorder.showBorder = false;
  EXPECT_FALSE(MovePositionRenderer(MovePosition::top, false, noBorder).diagram(kCard, 2));
  EXPECT_FALSE(MovePositionRenderer(MovePosition::top, false, {}).diagram({5, 5}, 2));
  // Hover brightens the highlight.
  const auto rest = MovePositionRenderer(MovePosition::top, false, {}).diagram(kCard, 2);
  const auto hover = MovePositionRenderer(MovePosition::top, true, {}).diagram(kCard, 2);
  EXPECT_EQ(rest->color, DesignTokens::Color::accentSelection().opacity(0.92));
  EXPECT_EQ(hover->color, DesignTokens::Color::accentSelection());
}

TEST(LayoutShadowTest, CustomDefaultOrNone) {
  LayoutViewConfiguration c;
  const auto standard = layoutShadows(c);
  ASSERT_EQ(standard.size(), 2u);
  EXPECT_EQ(standard[0].radius, 6);
  EXPECT_EQ(standard[0].y, 4);
  EXPECT_EQ(standard[1].radius, 0.5);
  c.shadow = LayoutShadowConfiguration{ui::Color::black(), 3, 1, 2};
  ASSERT_EQ(layoutShadows(c).size(), 1u);
  EXPECT_EQ(layoutShadows(c)[0].radius, 3);
  c.showShadow = false;
  EXPECT_TRUE(layoutShadows(c).empty());
  EXPECT_EQ(LayoutViewConfiguration{}.resolvedBorder(), LayoutBorderConfiguration::standard());
}

// Drawn cards: a few pixels that tell the zone, the card and the outside apart.
class DrawnCard : public ::testing::Test {
 protected:
  ui::Bitmap draw(ui::View view, Size size = kCard) {
    ui::ViewHarness h(loop_, std::move(view), ui::HarnessOptions(size));
    return h.render();
  }
  platform::VirtualMainLoop loop_;
};

// The selection blue at 0.7 over the light card.
bool isBlueish(const ui::RGBA& c) { return c.blue > 0.9 && c.red < c.blue - 0.3 && c.alpha > 0.5; }
bool isLight(const ui::RGBA& c) { return c.red > 0.9 && c.green > 0.9 && c.blue > 0.9 && c.alpha > 0.9; }

TEST_F(DrawnCard, LeftHalfFillsTheLeftOfTheCard) {
  LayoutViewConfiguration flat;
  flat.showShadow = false;
  const ui::Bitmap b = draw(ui::View(LayoutView(Action(PresetLayout::leftHalf), false, flat)));
  EXPECT_TRUE(isBlueish(b.colorAt({20, 27}))) << b.colorAt({20, 27});
  EXPECT_TRUE(isLight(b.colorAt({66, 27}))) << b.colorAt({66, 27});
  EXPECT_EQ(b.colorAt({0.25, 0.25}).alpha, 0);  // outside the rounded corner
}

TEST_F(DrawnCard, EveryPresetFillsItsZone) {
  LayoutViewConfiguration flat;
  flat.showShadow = false;
  for (PresetLayout preset : PresetLayout::allCases()) {
    const NormalizedRect z = *LayoutView::zone(Action(preset));
    const ui::Bitmap b = draw(ui::View(LayoutView(Action(preset), false, flat)));
    const ui::Point inside{(z.x + z.width / 2) * kCard.width, (z.y + z.height / 2) * kCard.height};
    EXPECT_TRUE(isBlueish(b.colorAt(inside))) << preset.rawValue() << " " << b.colorAt(inside);
    // A point of the card well outside the zone stays the card's colour.
    for (ui::Point p : {ui::Point{6, 27.5}, ui::Point{82, 27.5}, ui::Point{44, 4}, ui::Point{44, 51}}) {
      const double fx = p.x / kCard.width, fy = p.y / kCard.height;
      const bool outside = fx < z.x - 0.05 || fx > z.x + z.width + 0.05 || fy < z.y - 0.08 || fy > z.y + z.height + 0.08;
      if (outside) {
        EXPECT_TRUE(isLight(b.colorAt(p))) << preset.rawValue() << " at " << p.x << "," << p.y;
      }
    }
  }
}

TEST_F(DrawnCard, MoveToTheTopHighlightsTheTopEdgeOnly) {
  LayoutViewConfiguration flat;
  flat.showShadow = false;
  const ui::Bitmap b = draw(ui::View(LayoutView(Action(LayoutAction(MoveAction(MovePosition::top))), false, flat)));
  const auto top = MovePositionRenderer(MovePosition::top, false, flat).diagram(kCard, 2);
  const double y = top->highlightRect.minY();
  EXPECT_TRUE(isBlueish(b.colorAt({44, y}))) << b.colorAt({44, y});
  EXPECT_TRUE(isLight(b.colorAt({44, 55 - y}))) << b.colorAt({44, 55 - y});
  EXPECT_TRUE(isLight(b.colorAt({12, y + 1})));  // the outer quarters of the edge stay plain
}

TEST_F(DrawnCard, ResizeShowsTheBareCard) {
  LayoutViewConfiguration flat;
  flat.showShadow = false;
  const ui::Bitmap b = draw(ui::View(LayoutView(Action(LayoutAction(ResizeAction::larger)), false, flat)));
  for (ui::Point p : {ui::Point{20, 27}, ui::Point{44, 27}, ui::Point{70, 40}}) EXPECT_TRUE(isLight(b.colorAt(p))) << p.x;
}

}  // namespace
}  // namespace quillmere
