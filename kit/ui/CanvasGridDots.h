// CanvasGridDots: where the layout grid's interior crossings fall on a canvas, the dots the editors'
// canvases draw between the cells. Pure.
#pragma once

#include <vector>

#include "platform/foundation/Geometry.h"

namespace quillmere {

struct CanvasGridDots {
  // (width × i / columns, height × k / rows) for i in 1 ..< columns and k in 1 ..< rows, row by row;
  // none for fewer than two columns or rows.
  static std::vector<platform::Point> points(int columns, int rows, platform::Size size);
};

}  // namespace quillmere
