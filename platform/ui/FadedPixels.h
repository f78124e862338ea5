// Compositing straight onto a context's target pixels, the bytes cairo's compositor gives on whole pixels
// in steps of eight pixels: a premultiplied ARGB32 picture composed with one alpha (a fade's frames compose
// many, each of a window's block or more), and a solid colour through an A8 mask (a shadow).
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

// cairo_mask_surface(cr, mask, x, y) with a solid source: the source masked by the A8 `mask` over the
// target, the same bytes. False, and nothing drawn, unless the transform is a translation that puts the
// mask on whole pixels, the target is an ARGB32 image, the operation is over and the clip is whole-pixel
// rectangles.
bool maskSolidOnPixels(cairo_t* cr, cairo_surface_t* mask, int x, int y);

// Whether the two above compose here: on a processor with the wide steps (elsewhere cairo composes).
bool composesOnPixels();

// The 8-bit strength cairo composes a picture with when painted with `alpha` (0 < alpha < 1).
std::uint8_t fadedStrength(double alpha);

}  // namespace quillmere::platform::ui
