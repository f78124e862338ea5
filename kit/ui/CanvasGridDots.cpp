#include "kit/ui/CanvasGridDots.h"

namespace quillmere {

std::vector<platform::Point> CanvasGridDots::points(int columns, int rows, platform::Size size) {
  std::vector<platform::Point> out;
  if (columns < 2 || rows < 2) return out;
  out.reserve(static_cast<std::size_t>((columns - 1) * (rows - 1)));
  for (int k = 1; k < rows; ++k)
    for (int i = 1; i < columns; ++i) out.push_back({size.width * i / columns, size.height * k / rows});
  return out;
}

}  // namespace quillmere
