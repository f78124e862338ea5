/*
 * Makes and reads cairo ARGB32 image surfaces, whose memory comes from the pixel pool except for a
 * decoded PNG. Copies of a bitmap refer to one surface through a shared pointer, so a write
 * through one shows in the others. Direct access to the pixels is bracketed by cairo's flush and
 * mark-dirty calls. A surface may also carry a callback for a holder that reads its pixels
 * uncopied; it has to run before the pixels change, which is why writers call beforeWriting first.
 */
#include "platform/ui/Bitmap.h"

#include "platform/ui/PixelMemoryPool.h"

#include <cstring>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace quillmere::platform::ui {

namespace {
// The whole pixels a bitmap of `size` at `scale` spans (at least one each way).
std::pair<int, int> pixelExtent(Size size, double scale) {
  // The 1e-9 takes off floating-point noise before rounding up: 100 points at scale 1.1 multiply
  // to 110.00000000000001, which would otherwise become 111 pixels. A true fraction still rounds
  // up, 20.4 to 21, and a zero size gives 1.
  return {std::max(1, static_cast<int>(std::ceil(size.width * scale - 1e-9))),
          std::max(1, static_cast<int>(std::ceil(size.height * scale - 1e-9)))};
}
}  // namespace

void Bitmap::Deleter::operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }

Bitmap::Bitmap(Size size, double scale) {
  // Anything not above zero, NaN included, becomes 1, because size() divides by the scale.
  scale_ = scale > 0 ? scale : 1;
  const auto [w, h] = pixelExtent(size, scale_);
  surface_.reset(PixelMemoryPool::shared().makeARGBSurface(w, h), Deleter{});
}

Bitmap::Bitmap(Size size, double scale, const RGBA& background) {
  scale_ = scale > 0 ? scale : 1;
  const auto [w, h] = pixelExtent(size, scale_);
  surface_.reset(PixelMemoryPool::shared().makeARGBSurface(w, h, filledPixel(background)), Deleter{});
}

std::uint32_t Bitmap::filledPixel(const RGBA& color) {
  // What cairo itself makes of the colour: one pixel filled the way a drawing fills it.
  std::uint32_t pixel = 0;
  cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(probe);
  cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
  cairo_rectangle(cr, 0, 0, 1, 1);
  cairo_fill(cr);
  cairo_destroy(cr);
  // Cairo may hold back drawing, so it must be flushed before the memory is read directly. Opaque
  // red then reads as 0xffff0000.
  cairo_surface_flush(probe);
  std::memcpy(&pixel, cairo_image_surface_get_data(probe), sizeof pixel);
  cairo_surface_destroy(probe);
  return pixel;
}

Bitmap Bitmap::unset(Size size, double scale) {
  Bitmap b;
  b.scale_ = scale > 0 ? scale : 1;
  const auto [w, h] = pixelExtent(size, b.scale_);
  b.surface_.reset(PixelMemoryPool::shared().makeUnsetARGBSurface(w, h), Deleter{});
  return b;
}

std::size_t Bitmap::prepare(Size size, double scale) {
  // Negated so that NaN returns here too; pixelExtent would raise an empty size to one pixel and
  // memory would be asked for it.
  if (!(size.width > 0) || !(size.height > 0)) return 0;
  const auto [w, h] = pixelExtent(size, scale > 0 ? scale : 1);
  return PixelMemoryPool::shared().prepare(w, h);
}

Bitmap Bitmap::withPixels(int width, int height, double scale) {
  Bitmap b;
  b.scale_ = scale > 0 ? scale : 1;
  b.surface_.reset(PixelMemoryPool::shared().makeARGBSurface(std::max(1, width), std::max(1, height)), Deleter{});
  return b;
}

Bitmap Bitmap::fromPremultipliedARGB(int width, int height, const std::vector<std::uint32_t>& pixels, double scale) {
  // The signs are tested first, since a negative count cast to size_t would wrap to a huge one.
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return Bitmap();
  }
  Bitmap b = withPixels(width, height, scale);
  cairo_surface_t* s = b.surface_.get();
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < height; ++y) {
    // Row by row, because the surface's stride can be longer than width × 4 bytes while the source
    // rows are packed.
    std::memcpy(data + static_cast<std::ptrdiff_t>(y) * stride, pixels.data() + static_cast<std::size_t>(y) * width,
                static_cast<std::size_t>(width) * sizeof(std::uint32_t));
  }
  // Tells cairo that the pixels changed without its drawing calls, so that it drops anything it
  // derived from the old ones.
  cairo_surface_mark_dirty(s);
  return b;
}

Bitmap Bitmap::readPNG(const std::string& path, double scale) {
  Bitmap b;
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  // On failure cairo returns a surface in an error state, not null, so the status decides and that
  // surface is still destroyed.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return b;
  }
  b.scale_ = scale;
  b.surface_.reset(s, Deleter{});
  return b;
}

int Bitmap::pixelWidth() const { return surface_ ? cairo_image_surface_get_width(surface_.get()) : 0; }
int Bitmap::pixelHeight() const { return surface_ ? cairo_image_surface_get_height(surface_.get()) : 0; }
Size Bitmap::size() const { return {pixelWidth() / scale_, pixelHeight() / scale_}; }

RGBA Bitmap::pixel(int x, int y) const {
  if (!surface_ || x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight()) return {};
  cairo_surface_flush(surface_.get());
  const unsigned char* data = cairo_image_surface_get_data(surface_.get());
  const int stride = cairo_image_surface_get_stride(surface_.get());
  uint32_t px = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
  const double a = ((px >> 24) & 0xff) / 255.0;
  if (a <= 0) return {};
  // Undoes the premultiplication: 0x80400000 has alpha 128/255 and red 64/255, giving red 0.5. The
  // limit of 1 covers a channel stored larger than its alpha.
  auto ch = [&](int shift) { return std::min(1.0, ((px >> shift) & 0xff) / 255.0 / a); };
  return {ch(16), ch(8), ch(0), a};
}

RGBA Bitmap::colorAt(Point p) const {
  // Floor, not a plain cast: -0.5 must become -1, which is outside and so transparent, where a
  // cast would give pixel 0.
  return pixel(static_cast<int>(std::floor(p.x * scale_)), static_cast<int>(std::floor(p.y * scale_)));
}

namespace {

// Only its address matters: it is the key under which the callback is attached to a surface.
const cairo_user_data_key_t kSharedPixels{};

}  // namespace

void Bitmap::shareUntilWritten(cairo_surface_t* surface, std::function<void()> detach) {
  // One holder at a time: an earlier one takes its copy now.
  beforeWriting(surface);
  // If cairo cannot attach the callback, it runs at once at the end, so the holder takes its copy
  // now instead of at the first write.
  auto held = std::make_unique<std::function<void()>>(std::move(detach));
  // Cairo owns it once set, and frees it with the surface or when it is unset.
  if (cairo_surface_set_user_data(surface, &kSharedPixels, held.get(), [](void* p) { delete static_cast<std::function<void()>*>(p); }) ==
      CAIRO_STATUS_SUCCESS) {
    held.release();
    return;
  }
  (*held)();
}

void Bitmap::beforeWriting(cairo_surface_t* surface) {
  auto* held = static_cast<std::function<void()>*>(cairo_surface_get_user_data(surface, &kSharedPixels));
  if (!held) return;
  // Moved out first, since clearing the slot deletes the stored function. Clearing before the call
  // means that a nested beforeWriting on this surface finds nothing, so the callback runs once.
  const std::function<void()> detach = std::move(*held);
  cairo_surface_set_user_data(surface, &kSharedPixels, nullptr, nullptr);
  if (detach) detach();
}

void Bitmap::fill(const RGBA& color) {
  if (!surface_) return;
  beforeWriting(surface_.get());
  cairo_t* cr = cairo_create(surface_.get());
  // Replaces the pixels instead of blending over them, so a translucent colour leaves its own
  // alpha and a clear one erases.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
  cairo_paint(cr);
  cairo_destroy(cr);
}

bool Bitmap::writePNG(const std::string& path, std::string* error) const {
  if (!surface_) {
    if (error) *error = "empty image";
    return false;
  }
  cairo_surface_flush(surface_.get());
  const cairo_status_t st = cairo_surface_write_to_png(surface_.get(), path.c_str());
  if (st != CAIRO_STATUS_SUCCESS) {
    if (error) *error = cairo_status_to_string(st);
    return false;
  }
  return true;
}

}  // namespace quillmere::platform::ui
