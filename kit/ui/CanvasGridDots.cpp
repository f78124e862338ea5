/*
 * Spaces points evenly by cell size, skipping the outer edges.
 */
#include "kit/ui/CanvasGridDots.h"

namespace quillmere {

std::vector<platform::Point> CanvasGridDots::points(std::int64_t columns, std::int64_t rows, platform::Size size) {
  std::vector<platform::Point> out;
  // The negated comparisons also reject NaN sides.
  if (columns < 2 || rows < 2 || !(size.width > 0) || !(size.height > 0)) return out;
  out.reserve(static_cast<std::size_t>((columns - 1) * (rows - 1)));
  const double cw = size.width / static_cast<double>(columns);
  const double ch = size.height / static_cast<double>(rows);
  // Three columns and two rows over 300 by 100 give (100, 50) and (200, 50).
  for (std::int64_t i = 1; i < columns; ++i)
    for (std::int64_t k = 1; k < rows; ++k) out.push_back({cw * static_cast<double>(i), ch * static_cast<double>(k)});
  return out;
}

}  // namespace quillmere
