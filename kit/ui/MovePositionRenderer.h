// MovePositionRenderer: the thumbnail of a move to a screen position. Such a move keeps the window's
// size, so the card shows no zone: the part of its outline the window is pushed against is highlighted
// in the accent colour (an edge's middle, a whole edge, or the two arms of a corner), or a dot marks the
// centre. The diagram's geometry is computed apart from the drawing (diagram()). Also the pencil glyph
// of editable names.
#pragma once

#include <array>

#include <optional>
#include <vector>

#include "kit/execution/Action.h"
#include "kit/ui/LayoutViewConfiguration.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Path.h"
#include "platform/ui/Shape.h"
#include "platform/ui/View.h"

namespace quillmere {

enum class MovePositionHighlightEdge { top, right, bottom, left };

// A stretch of one edge's straight part, as ratios 0 ... 1 from left to right or top to bottom, with its
// line width at the reference stroke.
struct MovePositionHighlightedSegment {
  MovePositionHighlightEdge edge{MovePositionHighlightEdge::top};
  double startRatio{0};
  double endRatio{1};
  double lineWidth{2.5};
  friend bool operator==(const MovePositionHighlightedSegment&, const MovePositionHighlightedSegment&) = default;
};

class MovePositionRenderer {
 public:
  MovePosition position{MovePosition::center};
  bool isHovered{false};
  LayoutViewConfiguration configuration;
  bool drawBackground{true};

  MovePositionRenderer(MovePosition position, bool isHovered, LayoutViewConfiguration configuration,
                       bool drawBackground = true)
      : position(position), isHovered(isHovered), configuration(std::move(configuration)),
        drawBackground(drawBackground) {}

  static std::vector<MovePositionHighlightedSegment> highlightedSegments(MovePosition position);

  // What the highlight of a W x H card draws: strokes of the accent colour, or the centre's dot.
  struct Stroke {
    platform::ui::Path path;
    double lineWidth{0};
    friend bool operator==(const Stroke&, const Stroke&) = default;
  };
  struct Diagram {
    platform::Rect highlightRect;  // the rectangle the highlight runs along
    double cornerRadius{0};
    double highlightLineWidth{0};  // L, the reference highlight stroke
    platform::ui::Color color;
    std::vector<Stroke> strokes;
    std::optional<platform::Rect> dot;
  };
  // None when nothing is drawn (borders off, or a card too small for the inset).
  std::optional<Diagram> diagram(platform::Size size, double displayScale) const;
  void drawDiagram(platform::ui::GraphicsContext& ctx, platform::Size size, double displayScale) const;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;

  friend bool operator==(const MovePositionRenderer& a, const MovePositionRenderer& b) {
    return a.position == b.position && a.isHovered == b.isHovered && a.configuration == b.configuration &&
           a.drawBackground == b.drawBackground;
  }
};

// The small pencil that marks editable names, drawn in a 24 x 24 design space.
struct PencilGlyph {
  // The glyph in design units (for drawing code that is not a shape).
  static platform::ui::Path glyphPath();
  // The path-data strings of the design, in its 24 x 24 space.
  static const std::array<const char*, 2>& pathData();
  // The glyph centred in `rect` and scaled to fit the square of its shorter side.
  platform::ui::Path path(const platform::Rect& rect) const;
  platform::ui::Shape shape() const;
  friend bool operator==(const PencilGlyph&, const PencilGlyph&) = default;
};

}  // namespace quillmere
