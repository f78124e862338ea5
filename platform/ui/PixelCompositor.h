// PixelCompositor: compositing straight onto a context's target pixels, the bytes cairo's compositor gives
// on whole pixels, in steps of eight pixels: a premultiplied ARGB32 picture composed with one alpha (a fade's frames compose
// many, each of a window's block or more), a kept picture whose rows' runs are known (an icon drawn in
// many cells), and a solid colour through an A8 mask (a shadow).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace quillmere::platform::ui {

// Composes `source` over the target of `cr` with `alpha` (0 < alpha <= 1), its pixel (x, y) on the device pixel (x - shift[0],
// y - shift[1]), inside `area` (left, top, right, bottom, in device pixels) and the clip: what setting it
// as the source under that placement, clipping to `area` and cairo_paint_with_alpha(cr, alpha) would
// give, byte for byte. False, and nothing drawn, unless the target and `source` are ARGB32 images on whole
// pixels, the operation is over and the clip is whole-pixel rectangles.
// Where `equalRows` is given (for each row of `source`, a row holding the same pixels), each row is read
// from the one it names: a kept layer's rows that repeat are read from one, which stays in the cache.
// Where `opaque` is given (left, top, right, bottom, in device pixels: a box where every pixel of `source`
// is opaque), a layer composed at full strength is copied there, as it replaces whatever lies under it.
// Where `runs` is given (for each row of `source`, where it holds pixels and its longest opaque run, as
// PictureRows::of measures them), a layer composed at full strength is composed over each row's pixels
// alone, its opaque run copied.
bool composeWithAlphaOnPixels(cairo_t* cr, cairo_surface_t* source, const int shift[2], const std::array<int, 4>& area, double alpha,
                        const std::vector<int>* equalRows = nullptr, const std::array<int, 4>* opaque = nullptr,
                        const std::vector<std::array<int, 4>>* runs = nullptr);

// Where each row of a premultiplied ARGB32 picture holds pixels, per row {begin, opaque begin, opaque end,
// end}: every pixel not transparent lies in [begin, end), and [opaque begin, opaque end) is its longest
// run of opaque ones. Composed over a target, the opaque run replaces what lies under it and the pixels
// outside [begin, end) leave it as it is: only the rest needs composing.
struct PictureRows {
  std::vector<std::array<int, 4>> rows;
  // The last composition of the whole picture: the target's pixels beside the rows' opaque runs before
  // it, and those in the rows' spans after it, row after row. Composed again over the same pixels (a grid
  // of cells on one backdrop) the picture gives the same ones, copied.
  std::unique_ptr<std::uint32_t[]> under, composed;
  bool kept{false};
  static PictureRows of(cairo_surface_t* picture);
};

// cairo_paint(cr) with `picture` (whose rows are `rows`) set as the source at the user-space origin, the
// same bytes, its opaque runs copied and its clear ends left out. False, and nothing drawn, unless the
// transform is a translation that puts the picture on whole pixels, the target and the picture are ARGB32
// images, the operation is over and the clip is whole-pixel rectangles.
bool composePictureOnPixels(cairo_t* cr, cairo_surface_t* picture, PictureRows& rows);

// cairo_mask_surface(cr, mask, x, y) with a solid source: the source masked by the A8 `mask` over the
// target, the same bytes. False, and nothing drawn, unless the transform is a translation that puts the
// mask on whole pixels, the target is an ARGB32 image, the operation is over and the clip is whole-pixel
// rectangles.
bool maskSolidOnPixels(cairo_t* cr, cairo_surface_t* mask, int x, int y);

// The pixels of the premultiplied ARGB32 `source` from (left, top), `width` by `height`, composed over
// pixels that are all `under` into `picture` (an ARGB32 image of that size, whatever it held): what
// painting them over a picture filled with `under` gives, byte for byte, in one pass over each row. False,
// and nothing written, where the box is not all in `source`, a surface has a device scale, or the wide
// steps are missing.
// Where `copyTo` is given (an ARGB32 image with no device scale or offset), each row is copied there too as
// it is made, the picture's pixel (0, 0) on its pixel (x, y), within its bounds.
bool composeOverPixel(cairo_surface_t* source, int left, int top, int width, int height, std::uint32_t under, cairo_surface_t* picture,
                      cairo_surface_t* copyTo = nullptr, int x = 0, int y = 0);

// Whether the two above compose here: on a processor with the wide steps (elsewhere cairo composes).
bool composesOnPixels();

// The premultiplied pixel `colour` composed over each of `count` pixels at full strength, the bytes cairo's
// compositor gives a solid colour that covers them whole (that colour, composed over a transparent pixel).
// False, and nothing written, where the wide steps are missing.
bool composeColourOverPixels(std::uint32_t* pixels, int count, std::uint32_t colour);

// Each of `count` pixels composed at full strength over the premultiplied pixel `colour` masked by the
// pixel's own 8-bit `cover` onto a transparent one, the bytes cairo's compositor gives a layer's pixels
// composed over its shadow cast onto nothing. False, and nothing written, where the wide steps are missing.
bool composeOverMaskedColour(std::uint32_t* pixels, const std::uint8_t* cover, int count, std::uint32_t colour);

// The 8-bit strength cairo composes a picture with when painted with `alpha` (0 < alpha < 1).
std::uint8_t fadedStrength(double alpha);

}  // namespace quillmere::platform::ui
