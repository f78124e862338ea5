// composeFadedPixels: a premultiplied ARGB32 picture composed over a context's target with one alpha, the
// bytes cairo_paint_with_alpha gives for it on whole pixels, eight pixels at a step: a fade's frames
// compose many such pictures, each of a window's block or more.
#pragma once

#include <array>
#include <cstdint>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace quillmere::platform::ui {

// Composes `source` over the target of `cr` with `alpha`, its pixel (x, y) on the device pixel (x - shift[0],
// y - shift[1]), inside `area` (left, top, right, bottom, in device pixels) and the clip: what setting it
// as the source under that placement, clipping to `area` and cairo_paint_with_alpha(cr, alpha) would
// give, byte for byte. False, and nothing drawn, unless the target and `source` are ARGB32 images on whole
// pixels, the operation is over and the clip is whole-pixel rectangles.
bool composeFadedPixels(cairo_t* cr, cairo_surface_t* source, const int shift[2], const std::array<int, 4>& area, double alpha);

// The 8-bit strength cairo composes a picture with when painted with `alpha` (0 < alpha < 1).
std::uint8_t fadedStrength(double alpha);

}  // namespace quillmere::platform::ui
