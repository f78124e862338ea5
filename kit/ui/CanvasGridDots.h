// CanvasGridDots: the interior intersections of a grid laid over a size, where the layout canvases draw
// their small dots. Pure.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/foundation/Geometry.h"

namespace quillmere {

struct CanvasGridDots {
  // (w / columns x i, h / rows x k) for i in 1 ... columns - 1 and k in 1 ... rows - 1, column by column;
  // empty below two columns or rows, or when a side of `size` is not above 0.
  static std::vector<platform::Point> points(std::int64_t columns, std::int64_t rows, platform::Size size);
};

}  // namespace quillmere
