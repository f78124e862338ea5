// The drawn columns of a window's picture, for tests that follow a surface frame by frame: where it is
// drawn, whether it is centred and whether it reaches the picture's edge (is cut).
#pragma once

#include "platform/ui/Bitmap.h"

namespace quillmere::testing {

// From the first to the last column (pixels) that holds an opaque pixel; -1 for both in an empty picture.
struct DrawnExtent {
  int left{-1}, right{-1};
};

inline DrawnExtent drawnExtent(const platform::ui::Bitmap& picture) {
  DrawnExtent e;
  for (int x = 0; x < picture.pixelWidth(); ++x)
    for (int y = 0; y < picture.pixelHeight(); ++y)
      if (picture.pixel(x, y).alpha > 0.5) {
        if (e.left < 0) e.left = x;
        e.right = x;
        break;
      }
  return e;
}

}  // namespace quillmere::testing
