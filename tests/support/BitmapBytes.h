// The bytes of a drawn bitmap or image surface, row by row with its stride, and how many differ between
// two: what the tests that compare a drawing with another made some other way compare.
#pragma once

#include <cairo.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/ui/Bitmap.h"

namespace quillmere::testing {

inline std::vector<unsigned char> surfaceBytes(cairo_surface_t* s) {
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  return std::vector<unsigned char>(data, data + static_cast<std::ptrdiff_t>(cairo_image_surface_get_stride(s)) *
                                                    cairo_image_surface_get_height(s));
}

inline std::vector<unsigned char> bitmapBytes(const platform::ui::Bitmap& bitmap) { return surfaceBytes(bitmap.surface()); }

// How many bytes differ between two drawings' bytes of one size.
inline std::size_t differingBytes(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  std::size_t differing = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) differing += a[i] != b[i];
  return differing;
}

// How many bytes differ between two drawn bitmaps; all of the larger's where their sizes differ.
inline std::size_t differingBytes(const platform::ui::Bitmap& a, const platform::ui::Bitmap& b) {
  const std::vector<unsigned char> x = bitmapBytes(a), y = bitmapBytes(b);
  return x.size() == y.size() ? differingBytes(x, y) : std::max(x.size(), y.size());
}

}  // namespace quillmere::testing
