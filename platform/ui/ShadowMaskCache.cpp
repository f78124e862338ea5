/*
 * Does the hashing, comparing and storing behind the mask() templates. A source mask is hashed and
 * looked up; on a miss its pixels are packed, and either the most recent entry with the same
 * parameters is reworked in place or a new one is inserted. Packed pixels have no row padding,
 * while cairo's rows do, so code that reads a surface steps by its stride. The surfaces are read
 * as one byte per pixel.
 */
#include "platform/ui/ShadowMaskCache.h"

#include "platform/ui/MemoryAtRest.h"

#include "platform/ui/PixelMemoryPool.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

namespace quillmere::platform::ui {

namespace {

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};

}  // namespace

// Each thread gets its own cache, so no locking is needed here. The registration is a process-wide
// static and runs once, on whichever thread calls first; its callback clears the cache of the
// thread that runs it.
ShadowMaskCache& ShadowMaskCache::current() {
  thread_local ShadowMaskCache cache;
  // The main thread's cache holds its masks while the program rests; the rest finds it again rather than
  // keeping its address. Its instances register their reset themselves.
  static const bool registered = [] {
    MemoryAtRest::add("ShadowMaskCache", [] { ShadowMaskCache::current().removeAll(); });
    return true;
  }();
  (void)registered;
  return cache;
}

// Counts the finished mask at one byte per pixel, without row padding. A 40 by 40 source with an
// 80 by 80 result costs 1600 + 6400 = 8000.
std::size_t ShadowMaskCache::Entry::bytes() const {
  return pixels.size() + static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

std::vector<std::uint8_t> ShadowMaskCache::packedPixels(cairo_surface_t* mask) {
  // Cairo requires a flush before a surface's memory is read directly, or pending drawing could be
  // missing from it.
  cairo_surface_flush(mask);
  const int w = cairo_image_surface_get_width(mask), h = cairo_image_surface_get_height(mask);
  const int stride = cairo_image_surface_get_stride(mask);
  const std::uint8_t* data = cairo_image_surface_get_data(mask);
  // Row by row onto reserved memory: a vector sized first would be cleared before it is copied over.
  std::vector<std::uint8_t> pixels;
  pixels.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  PixelMemoryPool::bringInFresh(pixels.data(), pixels.capacity());
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* row = data + static_cast<std::ptrdiff_t>(y) * stride;
    pixels.insert(pixels.end(), row, row + w);
  }
  return pixels;
}

std::uint64_t ShadowMaskCache::hashOf(cairo_surface_t* mask) {
  // FNV-1a over 8-byte words of every fourth row and the last: the hash only narrows the search, a hit
  // compares the pixels whole, and masks alike in those rows (the same outline at the same size) are
  // nearly always alike in all.
  cairo_surface_flush(mask);
  const int w = cairo_image_surface_get_width(mask), h = cairo_image_surface_get_height(mask);
  const int stride = cairo_image_surface_get_stride(mask);
  const std::uint8_t* data = cairo_image_surface_get_data(mask);
  std::uint64_t hash = 14695981039346656037ull;
  const auto hashRow = [&](int y) {
    const std::uint8_t* row = data + static_cast<std::ptrdiff_t>(y) * stride;
    int x = 0;
    for (; x + 8 <= w; x += 8) {
      std::uint64_t word;
      // Copying the word out avoids reading through a pointer that may not be aligned for 8 bytes.
      std::memcpy(&word, row + x, 8);
      hash = (hash ^ word) * 1099511628211ull;
    }
    for (; x < w; ++x) hash = (hash ^ row[x]) * 1099511628211ull;
  };
  constexpr int kRowStep = 4;
  for (int y = 0; y < h; y += kRowStep) hashRow(y);
  // Adds the last row unless the loop has taken it: for 10 rows the loop reads 0, 4 and 8 and this
  // adds 9; for 9 rows, row 8 is already in.
  if (h > 0 && (h - 1) % kRowStep != 0) hashRow(h - 1);
  return hash ^ (static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h));
}

bool ShadowMaskCache::samePixels(cairo_surface_t* mask, const std::vector<std::uint8_t>& pixels) {
  const int w = cairo_image_surface_get_width(mask), h = cairo_image_surface_get_height(mask);
  // Guards the comparison below against reading past the vector. It does not tell 20 by 30 from 30
  // by 20, so callers must compare the dimensions as well. The surface is not flushed here; in
  // mask(), hashOf has done that before.
  if (pixels.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) return false;
  const int stride = cairo_image_surface_get_stride(mask);
  const std::uint8_t* data = cairo_image_surface_get_data(mask);
  for (int y = 0; y < h; ++y)
    if (std::memcmp(pixels.data() + static_cast<std::size_t>(y) * w, data + static_cast<std::ptrdiff_t>(y) * stride, w) != 0)
      return false;
  return true;
}

std::shared_ptr<cairo_surface_t> ShadowMaskCache::find(const Source& source, std::uint64_t hash) {
  const int sw = cairo_image_surface_get_width(source.mask), sh = cairo_image_surface_get_height(source.mask);
  // The cheap fields are compared first, so whole masks are read only when all else agrees. Sigma
  // must match exactly. The returned pointer keeps the surface alive even if its entry leaves the
  // cache.
  const Entry* e = entries_.find(hash, [&](const Entry& e) {
    return e.sourceWidth == sw && e.sourceHeight == sh && e.sigma == source.sigma && e.factor == source.factor && e.width == source.width &&
           e.height == source.height && e.leftOut == source.leftOut && samePixels(source.mask, e.pixels);
  });
  return e ? e->finished : nullptr;
}

ShadowMaskCache::Entry* ShadowMaskCache::lastLike(const Source& source) {
  const int sw = cairo_image_surface_get_width(source.mask), sh = cairo_image_surface_get_height(source.mask);
  Entry* like = entries_.findRecent([&](const Entry& e) {
    return e.sourceWidth == sw && e.sourceHeight == sh && e.sigma == source.sigma && e.factor == source.factor && e.width == source.width &&
           e.height == source.height && e.leftOut == source.leftOut;
  });
  // Two counts are needed: use_count sees only the shared pointers, while cairo objects such as
  // patterns hold references of their own. Reworking a surface that either still holds would
  // change a mask in use elsewhere.
  if (!like || like->finished.use_count() != 1 || cairo_surface_get_reference_count(like->finished.get()) != 1) return nullptr;
  return like;
}

std::optional<std::array<int, 4>> ShadowMaskCache::changedBox(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                                                              int width) {
  if (a.size() != b.size() || width <= 0) return std::nullopt;
  const int height = static_cast<int>(a.size() / static_cast<std::size_t>(width));
  // Starts inside out, so the first differing row sets every side. Right and bottom are exclusive:
  // differences at columns 3 and 5 in rows 2 and 4 give {3, 2, 6, 5}.
  std::array<int, 4> box{width, height, 0, 0};
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* p = a.data() + static_cast<std::size_t>(y) * width;
    const std::uint8_t* q = b.data() + static_cast<std::size_t>(y) * width;
    if (std::memcmp(p, q, static_cast<std::size_t>(width)) == 0) continue;
    // Neither scan needs a bound, because the memcmp above has shown that the row holds a
    // difference.
    int l = 0, r = width;
    while (p[l] == q[l]) ++l;
    while (p[r - 1] == q[r - 1]) --r;
    box = {std::min(box[0], l), std::min(box[1], y), std::max(box[2], r), y + 1};
  }
  if (box[2] <= box[0]) return std::nullopt;
  return box;
}

std::shared_ptr<cairo_surface_t> ShadowMaskCache::insert(const Source& source, std::uint64_t hash,
                                                          std::vector<std::uint8_t> pixels, cairo_surface_t* finished) {
  // Takes over the caller's reference to `finished`. This pointer is also what the caller gets
  // back, so the mask stays usable when the cache does not keep the entry.
  std::shared_ptr<cairo_surface_t> kept(finished, SurfaceDeleter{});
  Entry e;
  e.sourceWidth = cairo_image_surface_get_width(source.mask);
  e.sourceHeight = cairo_image_surface_get_height(source.mask);
  e.sigma = source.sigma;
  e.factor = source.factor;
  e.width = source.width;
  e.height = source.height;
  e.leftOut = source.leftOut;
  e.pixels = std::move(pixels);
  e.finished = kept;
  // A mask larger than the whole budget is used once and not kept.
  const std::size_t bytes = e.bytes();
  // The size is worked out beforehand because the entry is moved from in this call.
  entries_.keep(hash, std::move(e), bytes);
  return kept;
}

}  // namespace quillmere::platform::ui
