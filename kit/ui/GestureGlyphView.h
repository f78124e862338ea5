// GestureGlyphView: the small line picture of one trackpad gesture, computed on a 24 x 24 design grid
// (origin top left, y down, angles clockwise from the x axis): two parallel arrows for a swipe, two
// diagonal arrows for a pinch (the second stage draws as its first), a circular arrow for a rotation,
// a ring with a dot for a force click. Drawn in the primary label colour, scaled into a square frame
// with the strokes scaled alike; hidden from accessibility. Main thread.
//
//   GestureGlyphView{GestureType::swipeLeft, 20}
#pragma once

#include <vector>

#include "kit/vocabulary/GestureVocabulary.h"
#include "platform/ui/Path.h"
#include "platform/ui/View.h"

namespace quillmere {

namespace platform::ui {
class BodyContext;
}

struct GestureGlyphView {
  struct Layer {
    struct Paint {
      enum class Kind { stroke, fill };
      Kind kind{Kind::fill};
      double width{0};
      bool rounded{false};
      static Paint stroke(double width, bool rounded) { return {Kind::stroke, width, rounded}; }
      static Paint fill() { return {}; }
      friend bool operator==(const Paint& a, const Paint& b) {
        if (a.kind != b.kind) return false;
        return a.kind == Kind::fill || (a.width == b.width && a.rounded == b.rounded);
      }
    };
    platform::ui::Path path;
    Paint paint;
  };

  GestureType gesture{GestureType::swipeLeft};
  double size{20};

  static constexpr double designSize = 24;

  // The layers of a gesture, in design units, bottom first.
  static std::vector<Layer> layers(GestureType gesture);
  // A stroke's style at a glyph size: its width times size / 24, round caps and joins when rounded, else
  // butt caps and miter joins (limit 10).
  static platform::ui::StrokeStyle strokeStyle(const Layer::Paint& paint, double size);

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const GestureGlyphView&, const GestureGlyphView&) = default;
};

}  // namespace quillmere
