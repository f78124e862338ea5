// CanvasLayoutRenderer: draws one thumbnail card: its background, one zone (a rectangle in fractions of
// the card, y from the top) filled as a block, optionally framed by a coloured rim like a window, and the
// outlines of card and zone, every rectangle, radius and stroke width snapped to device pixels. The
// geometry is computed apart from the drawing (drawing()), so that it can be checked on its own.
//
//   CanvasLayoutRenderer(0, 0, 0.5, 1, hovered, configuration)   // a left half on a standard card
#pragma once

#include <optional>

#include "core/appearance/GridRect.h"
#include "kit/ui/LayoutViewConfiguration.h"
#include "platform/ui/Color.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/View.h"

namespace quillmere {

class CanvasLayoutRenderer {
 public:
  struct WindowStroke {
    platform::ui::Color color;
    double width{0};
    friend bool operator==(const WindowStroke&, const WindowStroke&) = default;
  };
  // The zone drawn as a window inside a rim of `color`.
  struct BlockBand {
    platform::ui::Color color;
    double width{0};
    std::optional<double> windowCornerRadius;  // a fixed radius for the window inside the rim
    std::optional<WindowStroke> windowStroke;
    bool roundsRimAtCardEdges{false};
    // The white rim of a window on a workspace canvas tile, its window rounded like the tile.
    static const BlockBand& workspaceCanvas();
    friend bool operator==(const BlockBand&, const BlockBand&) = default;
  };
  struct Corners {
    double tl{0}, tr{0}, bl{0}, br{0};
    friend bool operator==(const Corners&, const Corners&) = default;
  };

  double x{0}, y{0}, width{1}, height{1};
  bool isHovered{false};
  LayoutViewConfiguration configuration;
  bool showsContentBlock{true};
  bool drawsOuterBorder{true};
  std::optional<BlockBand> blockBand;
  std::optional<double> containerCornerRadius;  // none: computed from the card's size
  bool drawBackground{true};

  CanvasLayoutRenderer(double x, double y, double width, double height, bool isHovered,
                       LayoutViewConfiguration configuration, bool showsContentBlock = true,
                       bool drawsOuterBorder = true, std::optional<BlockBand> blockBand = std::nullopt,
                       std::optional<double> containerCornerRadius = std::nullopt, bool drawBackground = true);
  // A zone given as a rectangle of fractions.
  CanvasLayoutRenderer(const NormalizedRect& zone, bool isHovered, LayoutViewConfiguration configuration);

  // What one redraw of a W x H card paints, in order.
  struct Block {
    platform::Rect rect;
    Corners corners;
    friend bool operator==(const Block&, const Block&) = default;
  };
  struct Outline {
    platform::Rect rect;
    Corners corners;
    double lineWidth{0};
    platform::ui::Color color;
    std::optional<Block> clip;  // the stroke is clipped to this rounded rectangle
    friend bool operator==(const Outline&, const Outline&) = default;
  };
  struct Fill {
    LayoutFillStyle style{LayoutFillStyle::solid};
    platform::ui::Color color;  // solid, or the gradient's inner colour
    platform::ui::Color outer;  // the gradient's outer colour
    friend bool operator==(const Fill&, const Fill&) = default;
  };
  struct Drawing {
    platform::Rect card;
    double cardRadius{0};
    std::optional<platform::ui::Color> background;
    platform::ui::Color borderColor;
    double borderWidth{0};
    std::optional<Block> zone;  // the zone rectangle Z with its corners
    std::optional<Block> rim;
    platform::ui::Color rimColor;
    std::optional<Block> block;  // what is filled
    Fill fill;
    std::optional<Outline> blockOutline;
    std::optional<Outline> outerBorder;
  };
  Drawing drawing(platform::Size size, double displayScale) const;
  void draw(platform::ui::GraphicsContext& ctx, platform::Size size, double displayScale) const;

  // Draws with the environment's display scale into the size its container offers.
  platform::ui::View body(platform::ui::BodyContext& ctx) const;

  friend bool operator==(const CanvasLayoutRenderer&, const CanvasLayoutRenderer&) = default;
};

// Corners as the view layer's radii.
platform::ui::RectangleCornerRadii cornerRadii(const CanvasLayoutRenderer::Corners& corners);

}  // namespace quillmere
