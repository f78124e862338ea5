// What the parts of GraphicsContext share: the scratch memory of shadow masks and the helpers a shadow is
// made with.
#pragma once

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/KeptLayerCache.h"
#include "platform/ui/PixelMemoryPool.h"
#include "platform/ui/ShadowMaskCache.h"
#include "platform/ui/internal/ClipBoxCache.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace quillmere::platform::ui {

// Made with the shadows (GraphicsContextShadows.cpp).
cairo_surface_t* upsampled(cairo_surface_t* small, int factor, int w, int h);
CastShadowGeometry castGeometry(const cairo_matrix_t& ctm, cairo_pattern_t* pattern, double x0, double y0, int w,
                                int h, int fullWidth, int fullHeight, int factor, double sigma);
void copyAlpha(cairo_surface_t* argb, cairo_surface_t* mask, int dx, int dy, int factor = 1);
// The same copy into the box (left, top, right, bottom) of `mask` alone; the rest is left as it is.
void copyAlpha(cairo_surface_t* argb, cairo_surface_t* mask, int dx, int dy, int factor, const std::array<int, 4>& box);
// Columns and rows of an unblurred mask whose blur (and scaling up) is a copy of a neighbour's: those in
// the middle of a run of equal ones, farther from its ends than the blur reaches. The mask is blurred
// without them and the finished mask widened again, which gives the same bytes at a fraction of the work
// (a panel's shadow is a long run of equal columns and rows around four corners).
struct ShadowMaskReduction {
  int columnsAt{0}, columns{0};  // in the unblurred mask's pixels; none when 0
  int rowsAt{0}, rows{0};
  bool any() const { return columns > 0 || rows > 0; }
};
ShadowMaskReduction shadowMaskReduction(cairo_surface_t* mask, double sigma);
// The reduction of a mask whose columns [columns[0], columns[1]) are all alike, and so its rows [rows[0],
// rows[1]): the middle of each run, as far from its ends as the blur reaches.
ShadowMaskReduction shadowMaskReductionOfRuns(const std::array<int, 2>& columns, const std::array<int, 2>& rows, double sigma);
// The reduction of the w x h mask, its pixel m on device pixel factor m + (x, y), that a group casts whose
// device columns [repeats[0], repeats[1]) repeat in each of its rows and rows [repeats[2], repeats[3])
// whole: none when they are not worth it (or there are none).
ShadowMaskReduction repeatsMaskReduction(const std::array<int, 4>& repeats, int x, int y, int factor, int w, int h, double sigma);
// The reduced mask (cleared, of the whole mask's size less the reduction's) of the mask copyAlpha would
// make from `argb`, read from `argb` without the left-out columns and rows.
void copyReducedAlpha(cairo_surface_t* argb, cairo_surface_t* reduced, int dx, int dy, int factor, const ShadowMaskReduction& cut);
// The mask without the reduction's columns and rows (a new surface).
cairo_surface_t* reducedShadowMask(cairo_surface_t* mask, const ShadowMaskReduction& cut);
// A finished mask of the reduced one widened back to width x height (a new surface). With `leavesMiddle`,
// where there are left-out columns, the left-out rows but the first are left unwritten (see
// UniformMaskBox::unwritten).
cairo_surface_t* widenedShadowMask(cairo_surface_t* finished, const ShadowMaskReduction& cut, int factor, int width, int height,
                                   bool leavesMiddle = false);
// The finished mask (width x height) of the unblurred A8 `mask`: blurred with deviation `sigma` in its
// pixels and scaled up by `factor`; the same bytes as blurring the whole mask and scaling it up. May change
// `mask`.
cairo_surface_t* finishedShadowMask(cairo_surface_t* mask, double sigma, int factor, int width, int height);
// The same finished mask from the mask already reduced by `cut` (which it may change); with `leavesMiddle`
// its repeated rows are written only once something reads them (writeUniformMiddle).
cairo_surface_t* finishedReducedShadowMask(cairo_surface_t* reduced, const ShadowMaskReduction& cut, double sigma, int factor, int width,
                                           int height, bool leavesMiddle = false);
// Makes `finished`, the finished mask of an unblurred A8 mask that differs from `source` only in the box
// `changed` (left, top, right, bottom, in its pixels), that of `source`: only its pixels within the blur's
// reach of the box are blurred and scaled up again, the same bytes as finishedShadowMask gives. False,
// nothing changed, where that would be much of the mask.
// Whether a blur of deviation `sigma` changes a mask at all (its boxes wider than a pixel).
bool shadowBlurs(double sigma);
bool refinishShadowMask(cairo_surface_t* source, cairo_surface_t* finished, const std::array<int, 4>& changed, double sigma, int factor);
void clipOutside(cairo_t* cr, const std::array<int, 4>& box, int x, int y, int width, int height);
// The same outside `box` and `columns` too (an opaque box and the opaque columns crossing it, as
// GroupPixels holds them; `columns` may be empty).
void clipOutside(cairo_t* cr, const std::array<int, 4>& box, const std::array<int, 4>& columns, int x, int y, int width, int height);
// The rectangle (left, top, right, bottom, in its pixels) of a finished mask widened from a reduced one
// whose pixels all hold `value`: the middle of a panel's shadow, where the long runs cross.
// `unwritten` is what has not been written yet (none when empty): whole rows, from the box's second row to
// its last, each a copy of the box's first. A panel's shadow composed as repeats reads only the box's first
// column and row, and one laid under a panel reads those rows from the first: the rest, megabytes, is
// written only for a reading that may reach it.
struct UniformMaskBox {
  std::array<int, 4> box{};
  std::uint8_t value{0};
  std::array<int, 4> unwritten{};
};
const UniformMaskBox* uniformMaskBox(cairo_surface_t* finished);
// Writes the finished mask's unwritten rows, if any are left.
void writeUniformMiddle(cairo_surface_t* finished);
// cairo_mask_surface(cr, mask, x, y) with cr's source, the same bytes: under a clip of whole pixels and
// the operation over, a large uniform box of the mask is filled with the one colour its masking gives a
// transparent pixel, and only the rest is masked.
void maskShadow(cairo_t* cr, cairo_surface_t* mask, int x, int y);
// Whether the clip is one upright rectangle that covers every pixel of the device box whole.
bool clipHoldsWhole(cairo_t* cr, const std::array<int, 4>& box);
// The current solid source masked by `mask` at device (x, y) and laid under the target's pixels, as those
// pixels composed over it onto nothing give it (the opaque device box left as it is), where the target is
// an image on device pixels and the clip covers the whole of the mask that falls on it (clipHoldsWhole);
// false, nothing drawn, otherwise. Its unwritten rows are read from the row they copy, and stay unwritten.
bool maskShadowUnder(cairo_t* cr, cairo_surface_t* mask, int x, int y, const std::array<int, 4>& opaque);
// cairo_mask_surface(cr, mask, x, y), the same bytes, composed straight onto the pixels where it can be;
// a mask's unwritten rows are written first where the clip may reach them.
void maskPlainly(cairo_t* cr, cairo_surface_t* mask, int x, int y);
// A group over its shadow as repeats, in device pixels (left, top, right, bottom): inside `frame` (all that
// is drawn), every pixel in columns [columns[0], columns[1]) of a row is that row's pixel in the first of
// them, and every row in [rows[0], rows[1]) is the first of them.
struct Repeats {
  std::array<int, 4> frame{};
  std::array<int, 2> columns{};
  std::array<int, 2> rows{};
};
// The repeats of a group whose columns [repeats[0], repeats[1]) repeat in each row and rows [repeats[2],
// repeats[3]) repeat whole (device pixels; the group's pixels cover `extent`), composed over its shadow's
// finished mask laid at (maskX, maskY), inside the clip (one rectangle on whole pixels) and cr's group
// target (an ARGB32 image at whole-pixel offsets and scale 1); none where they would not pay.
std::optional<Repeats> shadowRepeats(cairo_t* cr, const std::array<int, 4>& repeats, const std::array<int, 4>& extent,
                                     cairo_surface_t* mask, int maskX, int maskY, int maskWidth, int maskHeight);
// Copies the drawn first column and row of the repeats along them on cr's group target.
void copyRepeats(cairo_t* cr, const Repeats& repeats);
// Whether every pixel of cr's group target inside the device box (left, top, right, bottom) is transparent
// black; false where the target is not an ARGB32 image at whole-pixel offsets and scale 1.
bool targetTransparentIn(cairo_t* cr, const std::array<int, 4>& box);
// A gradient of circles about one centre, stretched along the axes: a user point p lies at distance
// |(p - centre) / semiAxes| from the centre in the gradient's units, its colour running from the first stop
// at `startRadius` to the last at `endRadius`, and padded beyond.
struct ConcentricGradient {
  Point centre;
  Size semiAxes;
  double startRadius{0};
  double endRadius{1};
};
// A concentric gradient's pixels on the target's pixel grid over the user rectangle `reach` (where the
// fill may draw), worked out for whatever box of them is asked for: a fill that composes its middle a band
// of rows at a time and its edges through cairo makes no image of them all. Each pixel gets its colour
// from the gradient's place at its centre, as the pixel library's radial gradient gives it: the places
// differ only in the last bits of their rounding, so a pixel next to a step of colour may differ by one in
// a channel (GraphicsContextGradientImage.cpp). It reads the gradient's colours from a cache of them,
// and lives no longer than the fill it is made for.
class ConcentricGradientPixels {
 public:
  // None where the transform does not keep the pixel grid upright, or where the gradient draws as one
  // colour or none.
  static std::unique_ptr<ConcentricGradientPixels> make(cairo_t* cr, const ConcentricGradient& g, const Gradient& gradient,
                                                        Appearance appearance, const Rect& reach);
  ~ConcentricGradientPixels();
  ConcentricGradientPixels(const ConcentricGradientPixels&) = delete;
  ConcentricGradientPixels& operator=(const ConcentricGradientPixels&) = delete;
  // The target's pixels (left, top, right, bottom) it has colours for.
  std::array<int, 4> extent() const;
  // The pixels of the target's box `box` that lie in the extent, written where they lie in the box's rows
  // at `to`, `stride` words apart.
  void write(const std::array<int, 4>& box, std::uint32_t* to, std::ptrdiff_t stride) const;
  // Sets as cr's source, in the user space it was made in (which must be cr's now), an image of the
  // pixels of `box` (within the extent), or of all of them: the gradient wherever cr draws inside it.
  // False, setting nothing, where no image could be made.
  bool setSource(cairo_t* cr, const std::optional<std::array<int, 4>>& box = std::nullopt) const;

 private:
  struct Grid;
  explicit ConcentricGradientPixels(std::unique_ptr<Grid> grid);
  std::unique_ptr<Grid> grid_;
};
// Made with the clipping (GraphicsContextClipping.cpp).
bool clipCutsWholePixels(cairo_t* cr);
// `p` as `cr`'s current path, in place of what it held (GraphicsContext.cpp).
void setCairoPath(cairo_t* cr, const Path& p);
// Made with the drawing (GraphicsContextDrawing.cpp): the pixel cairo composes of a colour at full cover
// over a pixel holding `under`, and the device box (left, top, right, bottom) between the straight
// upright sides of one closed outline whose other segments all lie above or below it (a rounded
// rectangle's band between its corners), every point of which is inside the outline.
std::uint32_t composedOver(std::uint32_t under, const RGBA& color);
std::optional<std::array<double, 4>> uprightBand(const Path& path, const cairo_matrix_t& m);
// cr's group target where it is an ARGB32 image at whole-pixel offsets and scale 1: the surface and the
// offset of its pixels from the device's (GraphicsContextShadows.cpp).
struct DeviceTarget {
  cairo_surface_t* surface{nullptr};
  int dx{0}, dy{0};
  // The target's pixels in device space.
  Rect bounds() const {
    return Rect{static_cast<double>(-dx), static_cast<double>(-dy), static_cast<double>(cairo_image_surface_get_width(surface)),
                static_cast<double>(cairo_image_surface_get_height(surface))};
  }
};
std::optional<DeviceTarget> deviceTarget(cairo_t* cr);

// The memory of the unblurred shadow masks, kept from one shadow to the next: a fresh surface for each
// costs page faults on memory the last one just gave back. A nested use gets a surface of its own.
class MaskScratch {
 public:
  MaskScratch(int w, int h) {
    thread_local std::unique_ptr<uint8_t[]> buffer;
    thread_local std::size_t capacity = 0;
    thread_local bool busy = false;
    if (busy) {
      surface_ = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
      return;
    }
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, w);
    const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(h);
    // Grown without clearing: the mask is cleared here, once.
    if (capacity < bytes) {
      buffer = std::make_unique_for_overwrite<uint8_t[]>(bytes);
      capacity = bytes;
    }
    PixelMemoryPool::fillBytes(buffer.get(), bytes, 0);
    surface_ = cairo_image_surface_create_for_data(buffer.get(), CAIRO_FORMAT_A8, w, h, stride);
    busy_ = &busy;
    busy = true;
  }
  ~MaskScratch() {
    cairo_surface_finish(surface_);
    cairo_surface_destroy(surface_);
    if (busy_) *busy_ = false;
  }
  MaskScratch(const MaskScratch&) = delete;
  MaskScratch& operator=(const MaskScratch&) = delete;
  cairo_surface_t* get() const { return surface_; }

 private:
  cairo_surface_t* surface_{nullptr};
  bool* busy_{nullptr};
};

}  // namespace quillmere::platform::ui
