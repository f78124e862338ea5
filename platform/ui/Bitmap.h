// Bitmap: an ARGB image in memory (a cairo image surface) with its scale (device pixels per point):
// what views and windows draw into, what tests read pixels from, and what is written to PNG files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/UIGeometry.h"

typedef struct _cairo_surface cairo_surface_t;

namespace quillmere::platform::ui {

class Bitmap {
 public:
  Bitmap() = default;
  // `size` in points; the pixel size is size × scale, rounded up. Starts fully transparent.
  Bitmap(Size size, double scale);
  // The same, starting with every pixel as `background` filled over transparent gives it: one pass instead
  // of a clear and a fill (an opaque window's frame).
  Bitmap(Size size, double scale, const RGBA& background);
  static Bitmap withPixels(int width, int height, double scale);
  // The size of Bitmap(size, scale) with its pixels unset (what its memory held): only for a context that
  // sets every pixel itself, as GraphicsContext does told TargetPixels::unset.
  static Bitmap unset(Size size, double scale);
  // The memory of a bitmap of `size` at `scale` starts coming in for one about to be drawn
  // (PixelMemoryPool::prepare); the bytes mapped for it, 0 when a kept buffer serves it or none is made.
  static std::size_t prepare(Size size, double scale);
  // The premultiplied ARGB pixel that filling `color` over a transparent pixel leaves, as cairo makes it.
  static std::uint32_t filledPixel(const RGBA& color);
  // A copy of `width` x `height` premultiplied ARGB values, row by row (a captured picture); an empty
  // bitmap when the counts do not match.
  static Bitmap fromPremultipliedARGB(int width, int height, const std::vector<std::uint32_t>& pixels, double scale);
  // Reads a PNG; an empty bitmap when the file cannot be read.
  static Bitmap readPNG(const std::string& path, double scale = 1);

  bool isEmpty() const { return !surface_; }
  int pixelWidth() const;
  int pixelHeight() const;
  double scale() const { return scale_; }
  Size size() const;

  // The straight (unpremultiplied) colour of a device pixel; transparent outside.
  RGBA pixel(int x, int y) const;
  // The pixel under a point (points, y down).
  RGBA colorAt(Point p) const;
  void fill(const RGBA& color);
  // False (and a message in `error`) when the file cannot be written.
  bool writePNG(const std::string& path, std::string* error = nullptr) const;

  cairo_surface_t* surface() const { return surface_.get(); }

  // Pixels that another holder reads as they stand (a kept drawing that took a window's finished frame
  // instead of a copy of it): `detach` runs once before anything writes them, to give that holder its own
  // copy. Whatever writes a surface that may be shared calls beforeWriting first; a context made on a
  // bitmap and fill() do.
  static void shareUntilWritten(cairo_surface_t* surface, std::function<void()> detach);
  static void beforeWriting(cairo_surface_t* surface);

 private:
  struct Deleter {
    void operator()(cairo_surface_t* s) const;
  };
  std::shared_ptr<cairo_surface_t> surface_;
  double scale_{1};
};

}  // namespace quillmere::platform::ui
