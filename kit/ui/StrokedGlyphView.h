// StrokedGlyphView: a small line icon that is no system symbol, drawn from layers of SVG path data on a
// square design grid, each stroked or filled in its own colour and scaled into a square frame (the
// stroke keeps its width in points). MouseGestureGlyphs are the three mouse glyphs of the gesture rows,
// MouseBadge the round badge of a gesture that also has a mouse equivalent. Hidden from accessibility.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/BodyContext.h"
#include "platform/ui/Color.h"
#include "platform/ui/Path.h"
#include "platform/ui/View.h"

namespace quillmere {

struct StrokedGlyphView {
  struct Layer {
    std::string data;
    platform::ui::Color colour;
    bool isFilled{false};
  };
  std::vector<Layer> layers;
  double grid{24};
  double size{20};
  double strokeWidth{1.33};

  // A layer's path in a frame of `side` points; empty when its data does not parse.
  static platform::ui::Path layerPath(const std::string& data, double grid, const platform::Rect& frame);
  platform::ui::View body() const;
};

struct MouseGestureGlyphs {
  enum class Input { move, scrollWheel, middleButton };
  // Grid 24, size 20, stroke width 1.33.
  static StrokedGlyphView path(Input input);
};

struct MouseBadge {
  // Grid 12, size 12, stroke width 1.33, in the secondary colour.
  static StrokedGlyphView glyph();
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const MouseBadge&, const MouseBadge&) = default;
};

}  // namespace quillmere
