#include "platform/ui/PixelCompositor.h"

#include "platform/ui/BoundedCache.h"
#include "platform/ui/PixelMemoryPool.h"
#include "platform/ui/internal/GraphicsContextParts.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace quillmere::platform::ui {

namespace {

#if defined(__x86_64__)
// x * y / 255 in each 16-bit lane, rounded as the compositor's vector code rounds it.
__attribute__((target("avx2"))) inline __m256i mul255x16(__m256i x, __m256i y) {
  return _mm256_mulhi_epu16(_mm256_adds_epu16(_mm256_mullo_epi16(x, y), _mm256_set1_epi16(0x80)), _mm256_set1_epi16(0x101));
}

// (source IN strength) OVER destination for the channels of four pixels widened to 16 bits, as the
// compositor's vector code takes them: the source and its alpha scaled by the strength, the destination
// by the rest, summed with saturation. A transparent source leaves its destination as it is.
__attribute__((target("avx2"))) inline __m256i overHalf(__m256i s, __m256i d, __m256i m) {
  const __m256i sm = mul255x16(s, m);
  // The scaled alpha in every channel of its pixel, then its rest to 255.
  const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(sm, 0xff), 0xff);
  const __m256i rest = _mm256_xor_si256(a, _mm256_set1_epi16(0xff));
  return _mm256_adds_epu8(sm, mul255x16(d, rest));
}

// Eight source pixels with the strength `mm` (in every 16-bit lane) over eight destination ones.
__attribute__((target("avx2"))) inline __m256i fadedEight(__m256i sp, __m256i dp, __m256i mm) {
  const __m256i zero = _mm256_setzero_si256();
  return _mm256_packus_epi16(overHalf(_mm256_unpacklo_epi8(sp, zero), _mm256_unpacklo_epi8(dp, zero), mm),
                             overHalf(_mm256_unpackhi_epi8(sp, zero), _mm256_unpackhi_epi8(dp, zero), mm));
}

// fadedEight of the last eight composed along a row, given again for eight source and destination pixels
// alike: a block's flat fill over a flat face repeats eight pixels after eight.
struct LastFadedEight {
  __m256i s, d, out;
  __attribute__((target("avx2"))) LastFadedEight() : s(_mm256_setzero_si256()), d(s), out(s) {}
  __attribute__((target("avx2"))) __m256i of(__m256i sp, __m256i dp, __m256i mm) {
    if (_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi32(sp, s), _mm256_cmpeq_epi32(dp, d))) != -1)
      s = sp, d = dp, out = fadedEight(sp, dp, mm);
    return out;
  }
};

__attribute__((target("avx2"))) void overRowWide(std::uint32_t* d, const std::uint32_t* s, int n, std::uint32_t m) {
  const __m256i mm = _mm256_set1_epi16(static_cast<short>(m));
  LastFadedEight last;
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i sp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    if (_mm256_testz_si256(sp, sp)) continue;
    const __m256i dp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), last.of(sp, dp, mm));
  }
  if (i == n) return;
  // The last few pixels in one step of their own, read and written under a lane mask: past the row the
  // source is transparent.
  const __m256i lanes = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  const __m256i sp = _mm256_maskload_epi32(reinterpret_cast<const int*>(s + i), lanes);
  if (_mm256_testz_si256(sp, sp)) return;
  const __m256i dp = _mm256_maskload_epi32(reinterpret_cast<const int*>(d + i), lanes);
  _mm256_maskstore_epi32(reinterpret_cast<int*>(d + i), lanes, fadedEight(sp, dp, mm));
}

// overRowWide over `rows` target rows at once under one source row (a picture's rows alike): eight pixels
// the same down all the target rows are composed once and stored in each.
template <int rows>
__attribute__((target("avx2"))) void overRowsWide(std::uint32_t* const* d, const std::uint32_t* s, int n, std::uint32_t m) {
  const __m256i mm = _mm256_set1_epi16(static_cast<short>(m));
  LastFadedEight last;
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i sp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    if (_mm256_testz_si256(sp, sp)) continue;
    __m256i dp[rows];
    dp[0] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d[0] + i));
    __m256i alike = _mm256_set1_epi32(-1);
    for (int r = 1; r < rows; ++r) {
      dp[r] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d[r] + i));
      alike = _mm256_and_si256(alike, _mm256_cmpeq_epi32(dp[r], dp[0]));
    }
    if (_mm256_movemask_epi8(alike) == -1) {
      const __m256i out = last.of(sp, dp[0], mm);
      for (int r = 0; r < rows; ++r) _mm256_storeu_si256(reinterpret_cast<__m256i*>(d[r] + i), out);
      continue;
    }
    for (int r = 0; r < rows; ++r) _mm256_storeu_si256(reinterpret_cast<__m256i*>(d[r] + i), last.of(sp, dp[r], mm));
  }
  if (i == n) return;
  for (int r = 0; r < rows; ++r) overRowWide(d[r] + i, s + i, n - i, m);
}

// overHalf's bytes where the strength is 255, which leaves the source as it is.
__attribute__((target("avx2"))) inline __m256i overFullHalf(__m256i s, __m256i d) {
  const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xff), 0xff);
  return _mm256_adds_epu8(s, mul255x16(d, _mm256_xor_si256(a, _mm256_set1_epi16(0xff))));
}

// Eight source pixels over eight destination ones at full strength.
__attribute__((target("avx2"))) inline __m256i overEight(__m256i sp, __m256i dp) {
  const __m256i zero = _mm256_setzero_si256();
  return _mm256_packus_epi16(overFullHalf(_mm256_unpacklo_epi8(sp, zero), _mm256_unpacklo_epi8(dp, zero)),
                             overFullHalf(_mm256_unpackhi_epi8(sp, zero), _mm256_unpackhi_epi8(dp, zero)));
}

// One row of source OVER destination at full strength: eight transparent pixels leave theirs as they
// are, eight opaque ones replace them. The last few go through masked loads and stores.
__attribute__((target("avx2"))) void overRowFullWide(std::uint32_t* d, const std::uint32_t* s, int n) {
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xff000000u));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i sp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    if (_mm256_testz_si256(sp, sp)) continue;
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(sp, alpha), alpha)) == -1) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), sp);
      continue;
    }
    const __m256i dp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), overEight(sp, dp));
  }
  if (i == n) return;
  const __m256i lanes = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  const __m256i sp = _mm256_maskload_epi32(reinterpret_cast<const int*>(s + i), lanes);
  if (_mm256_testz_si256(sp, sp)) return;
  const __m256i dp = _mm256_maskload_epi32(reinterpret_cast<const int*>(d + i), lanes);
  _mm256_maskstore_epi32(reinterpret_cast<int*>(d + i), lanes, overEight(sp, dp));
}

// One row of source OVER the one pixel `under` at full strength, written to `d` as the fill with that
// pixel and overRowFullWide over it would leave it, without reading `d`. A layer's translucent gradient
// holds runs of a few values: a step of the eight pixels composed last takes that step's result.
__attribute__((target("avx2"))) void overPixelRowWide(std::uint32_t* d, const std::uint32_t* s, int n, std::uint32_t under) {
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xff000000u));
  const __m256i u = _mm256_set1_epi32(static_cast<int>(under));
  __m256i lastS = _mm256_setzero_si256(), lastOut = u;
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i sp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    if (_mm256_testz_si256(sp, sp)) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), u);
      continue;
    }
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(sp, lastS)) != -1) {
      // Eight opaque pixels replace the colour.
      const bool opaque = _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(sp, alpha), alpha)) == -1;
      lastS = sp, lastOut = opaque ? sp : overEight(sp, u);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), lastOut);
  }
  if (i == n) return;
  const __m256i lanes = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  const __m256i sp = _mm256_maskload_epi32(reinterpret_cast<const int*>(s + i), lanes);
  _mm256_maskstore_epi32(reinterpret_cast<int*>(d + i), lanes, _mm256_testz_si256(sp, sp) ? u : overEight(sp, u));
}

// How a row of coverage lays a premultiplied colour on its pixels: `over`, (colour IN coverage) OVER each
// pixel; `under`, each pixel at full strength over (colour IN coverage) cast onto nothing, what a layer's
// pixels composed over its shadow give (transparent coverage and opaque pixels leave the pixels as they are).
enum class CoverBlend { over, under };

// Eight pixels with their eight coverages (one byte each from the lowest), the colour's channels widened.
template <CoverBlend blend>
__attribute__((target("avx2"))) inline __m256i coveredEight(__m256i dp, std::uint64_t eight, __m256i clo, __m256i chi) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12, 0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12);
  // Each pixel's coverage in its four channels, laid out as the pixels are.
  const __m256i m = _mm256_shuffle_epi8(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(eight))), spread);
  const __m256i dlo = _mm256_unpacklo_epi8(dp, zero), dhi = _mm256_unpackhi_epi8(dp, zero);
  const __m256i mlo = _mm256_unpacklo_epi8(m, zero), mhi = _mm256_unpackhi_epi8(m, zero);
  __m256i lo, hi;
  if constexpr (blend == CoverBlend::over) {
    lo = overHalf(clo, dlo, mlo), hi = overHalf(chi, dhi, mhi);
  } else {
    lo = overFullHalf(dlo, mul255x16(clo, mlo)), hi = overFullHalf(dhi, mul255x16(chi, mhi));
  }
  return _mm256_packus_epi16(lo, hi);
}

// One row of `n` pixels, each its own coverage, eight a step. Along a shadow's straight edge a row repeats
// eight pixels after eight: such a step takes the last one's result.
template <CoverBlend blend>
__attribute__((target("avx2"))) void coverRowWide(std::uint32_t* d, const std::uint8_t* cover, int n, std::uint32_t colour) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xff000000u));
  const __m256i c = _mm256_set1_epi32(static_cast<int>(colour));
  const __m256i clo = _mm256_unpacklo_epi8(c, zero), chi = _mm256_unpackhi_epi8(c, zero);
  std::uint64_t lastCover = 0;
  __m256i lastD = zero, lastOut = zero;
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t eight;
    std::memcpy(&eight, cover + i, sizeof eight);
    if (!eight) continue;
    const __m256i dp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
    if constexpr (blend == CoverBlend::under)
      if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(dp, alpha), alpha)) == -1) continue;
    if (eight != lastCover || _mm256_movemask_epi8(_mm256_cmpeq_epi32(dp, lastD)) != -1)
      lastCover = eight, lastD = dp, lastOut = coveredEight<blend>(dp, eight, clo, chi);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), lastOut);
  }
  if (i == n) return;
  // The last few as eight whose coverage past the row is transparent, which leaves a pixel as it is; only
  // the row's own are read and written.
  const int rest = n - i;
  std::uint64_t eight = 0;
  for (int k = 0; k < rest; ++k) eight |= std::uint64_t{cover[i + k]} << (8 * k);
  if (!eight) return;
  const __m256i lanes = _mm256_cmpgt_epi32(_mm256_set1_epi32(rest), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  const __m256i dp = _mm256_maskload_epi32(reinterpret_cast<const int*>(d + i), lanes);
  _mm256_maskstore_epi32(reinterpret_cast<int*>(d + i), lanes, coveredEight<blend>(dp, eight, clo, chi));
}

// The premultiplied pixel `colour` over each of `n` pixels at full strength, eight a step.
__attribute__((target("avx2"))) void colourOverRowWide(std::uint32_t* d, int n, std::uint32_t colour) {
  const __m256i sp = _mm256_set1_epi32(static_cast<int>(colour));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i dp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), overEight(sp, dp));
  }
  if (i == n) return;
  const __m256i lanes = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  const __m256i dp = _mm256_maskload_epi32(reinterpret_cast<const int*>(d + i), lanes);
  _mm256_maskstore_epi32(reinterpret_cast<int*>(d + i), lanes, overEight(sp, dp));
}

bool wideSteps() { return PixelMemoryPool::hasWideSteps(); }
void colourOverRow(std::uint32_t* d, int n, std::uint32_t colour) { colourOverRowWide(d, n, colour); }
constexpr int kRowsAtOnce = 8;
void overRows(std::uint32_t* const* d, int rows, const std::uint32_t* s, int n, std::uint32_t m) {
  if (n <= 0) return;
  switch (rows) {
    case 1: return overRowWide(d[0], s, n, m);
    case 2: return overRowsWide<2>(d, s, n, m);
    case 3: return overRowsWide<3>(d, s, n, m);
    case 4: return overRowsWide<4>(d, s, n, m);
    case 5: return overRowsWide<5>(d, s, n, m);
    case 6: return overRowsWide<6>(d, s, n, m);
    case 7: return overRowsWide<7>(d, s, n, m);
    default: return overRowsWide<kRowsAtOnce>(d, s, n, m);
  }
}
void overRowFull(std::uint32_t* d, const std::uint32_t* s, int n) { overRowFullWide(d, s, n); }
void overPixelRow(std::uint32_t* d, const std::uint32_t* s, int n, std::uint32_t under) { overPixelRowWide(d, s, n, under); }
void maskRow(std::uint32_t* d, const std::uint8_t* cover, int n, std::uint32_t colour) { coverRowWide<CoverBlend::over>(d, cover, n, colour); }
void underRow(std::uint32_t* d, const std::uint8_t* cover, int n, std::uint32_t colour) { coverRowWide<CoverBlend::under>(d, cover, n, colour); }
#else
// Without the wide steps cairo composes, as fast as narrower steps here would.
bool wideSteps() { return false; }
constexpr int kRowsAtOnce = 1;
void overRows(std::uint32_t* const*, int, const std::uint32_t*, int, std::uint32_t) {}
void overRowFull(std::uint32_t*, const std::uint32_t*, int) {}
void overPixelRow(std::uint32_t*, const std::uint32_t*, int, std::uint32_t) {}
void colourOverRow(std::uint32_t*, int, std::uint32_t) {}
void maskRow(std::uint32_t*, const std::uint8_t*, int, std::uint32_t) {}
void underRow(std::uint32_t*, const std::uint8_t*, int, std::uint32_t) {}
#endif

// Asks for the cache lines of `bytes` from `p`, to be written, ahead of their use.
inline void prefetchForWriting(const void* p, std::size_t bytes) {
  const auto* c = static_cast<const char*>(p);
  for (std::size_t at = 0; at < bytes; at += 64) __builtin_prefetch(c + at, 1);
  if (bytes) __builtin_prefetch(c + bytes - 1, 1);
}
inline void prefetchForReading(const void* p, std::size_t bytes) {
  const auto* c = static_cast<const char*>(p);
  for (std::size_t at = 0; at < bytes; at += 64) __builtin_prefetch(c + at, 0);
  if (bytes) __builtin_prefetch(c + bytes - 1, 0);
}

bool integral(double v) { return std::abs(v - std::round(v)) < 1e-9; }

// The pixels of cr's group target where it is an ARGB32 image on whole device pixels; none elsewhere.
struct ImagePixels {
  cairo_surface_t* surface{nullptr};
  unsigned char* data{nullptr};
  int width{0}, height{0}, stride{0};
  int offset[2]{};
};
std::optional<ImagePixels> targetPixels(cairo_t* cr) {
  const std::optional<DeviceTarget> target = deviceTarget(cr);
  if (!target) return std::nullopt;
  ImagePixels p;
  p.surface = target->surface;
  p.data = cairo_image_surface_get_data(target->surface);
  p.width = cairo_image_surface_get_width(target->surface), p.height = cairo_image_surface_get_height(target->surface);
  p.stride = cairo_image_surface_get_stride(target->surface);
  p.offset[0] = target->dx, p.offset[1] = target->dy;
  if (!p.data) return std::nullopt;
  return p;
}

// The clip in device space as whole-pixel rectangles; false when it is not.
bool clipBoxes(cairo_t* cr, std::vector<std::array<int, 4>>& boxes) {
  DeviceClip scratch;
  const DeviceClip& clip = deviceClip(cr, scratch);
  if (!clip.whole) return false;
  boxes.insert(boxes.end(), clip.boxes.begin(), clip.boxes.end());
  return true;
}

// The premultiplied pixel cairo composes a solid source as, asked of cairo: painted over a transparent
// pixel it is that pixel.
std::uint32_t solidPixel(cairo_pattern_t* source) {
  struct Known {
    double rgba[4];
    std::uint32_t pixel;
  };
  // A window's few colours.
  thread_local BoundedCache<Known> known("solid pixels", 16 * sizeof(Known));
  double rgba[4];
  cairo_pattern_get_rgba(source, &rgba[0], &rgba[1], &rgba[2], &rgba[3]);
  CacheHash h;
  for (const double c : rgba) h.mixBits(c);
  if (const Known* k = known.find(h.value, [&](const Known& k) { return std::equal(rgba, rgba + 4, k.rgba); })) return k->pixel;
  cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(probe);
  cairo_set_source(cr, source);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(probe);
  const std::uint32_t pixel = *reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(probe));
  cairo_surface_destroy(probe);
  known.keep(h.value, Known{{rgba[0], rgba[1], rgba[2], rgba[3]}, pixel}, sizeof(Known));
  return pixel;
}

}  // namespace

// Where an image surface of `format` with no device scale or offset, set at user (x, y), falls one to one
// on whole device pixels of cr's target (an ARGB32 image other than it) under a plain translation: its
// top-left there, the target's pixels and the clip's whole-pixel boxes (those kept for the clip, or asked
// into `scratch`). None where it does not.
struct PixelPlacement {
  int left{0}, top{0};
  ImagePixels to;
  const std::vector<std::array<int, 4>>* boxes{nullptr};
};
std::optional<PixelPlacement> placedOnPixels(cairo_t* cr, cairo_surface_t* image, cairo_format_t format, double x, double y,
                                             DeviceClip& scratch) {
  if (cairo_surface_get_type(image) != CAIRO_SURFACE_TYPE_IMAGE || cairo_image_surface_get_format(image) != format) return std::nullopt;
  double isx = 1, isy = 1, iox = 0, ioy = 0;
  cairo_surface_get_device_scale(image, &isx, &isy);
  cairo_surface_get_device_offset(image, &iox, &ioy);
  if (isx != 1 || isy != 1 || iox != 0 || ioy != 0) return std::nullopt;
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  // A scale that misses 1 by rounding alone (a picture sized as its pixels over a scale, then drawn under
  // that scale) moves the image's far edge by less than the slack a whole pixel is told with: it lies one
  // to one as well, and cairo's own paint of it samples each pixel at its centre.
  const auto unit = [](double v, int pixels) { return std::abs(v - 1) * std::max(pixels, 1) < 1e-9; };
  const int iw = cairo_image_surface_get_width(image), ih = cairo_image_surface_get_height(image);
  if (!unit(m.xx, iw) || !unit(m.yy, ih) || m.xy != 0 || m.yx != 0) return std::nullopt;
  double dx = x, dy = y;
  cairo_user_to_device(cr, &dx, &dy);
  if (!integral(dx) || !integral(dy)) return std::nullopt;
  PixelPlacement placed;
  placed.left = static_cast<int>(std::round(dx)), placed.top = static_cast<int>(std::round(dy));
  const auto to = targetPixels(cr);
  if (!to || to->surface == image) return std::nullopt;
  placed.to = *to;
  const DeviceClip& clip = deviceClip(cr, scratch);
  if (!clip.whole) return std::nullopt;
  placed.boxes = &clip.boxes;
  return placed;
}

bool composesOnPixels() { return wideSteps(); }

bool composeColourOverPixels(std::uint32_t* pixels, int count, std::uint32_t colour) {
  if (!wideSteps()) return false;
  if (count > 0) colourOverRow(pixels, count, colour);
  return true;
}

bool composeOverMaskedColour(std::uint32_t* pixels, const std::uint8_t* cover, int count, std::uint32_t colour) {
  if (!wideSteps()) return false;
  if (count > 0) underRow(pixels, cover, count, colour);
  return true;
}

bool maskSolidOnPixels(cairo_t* cr, cairo_surface_t* mask, int x, int y) {
  if (!wideSteps()) return false;
  cairo_pattern_t* source = cairo_get_source(cr);
  if (cairo_pattern_get_type(source) != CAIRO_PATTERN_TYPE_SOLID || cairo_get_operator(cr) != CAIRO_OPERATOR_OVER) return false;
  if (!mask) return false;
  DeviceClip scratch;
  auto placed = placedOnPixels(cr, mask, CAIRO_FORMAT_A8, x, y, scratch);
  if (!placed) return false;
  const int left = placed->left, top = placed->top;
  const ImagePixels* to = &placed->to;
  cairo_surface_t* target = to->surface;
  const std::vector<std::array<int, 4>>& boxes = *placed->boxes;
  const std::uint32_t colour = solidPixel(source);
  cairo_surface_flush(mask);
  cairo_surface_flush(target);
  const int mw = cairo_image_surface_get_width(mask), mh = cairo_image_surface_get_height(mask);
  const int mstride = cairo_image_surface_get_stride(mask);
  const unsigned char* mdata = cairo_image_surface_get_data(mask);
  if (!mdata) return false;
  for (const auto& b : boxes) {
    const int x0 = std::max({b[0], left, -to->offset[0]}), y0 = std::max({b[1], top, -to->offset[1]});
    const int x1 = std::min({b[2], left + mw, to->width - to->offset[0]}), y1 = std::min({b[3], top + mh, to->height - to->offset[1]});
    if (x1 <= x0 || y1 <= y0 || colour == 0) continue;
    // A shadow's band beside what casts it is composed once a frame, and its short rows a stride apart
    // are found by no prefetcher: the rows a few ahead are asked for while this one is composed. Long
    // rows are found.
    constexpr int kAhead = 4, kShortRow = 128;
    const bool ahead = x1 - x0 <= kShortRow;
    for (int yy = y0; yy < y1; ++yy) {
      if (ahead && yy + kAhead < y1) {
        prefetchForWriting(to->data + static_cast<std::ptrdiff_t>(yy + kAhead + to->offset[1]) * to->stride +
                               static_cast<std::ptrdiff_t>(x0 + to->offset[0]) * 4,
                           static_cast<std::size_t>(x1 - x0) * 4);
        prefetchForReading(mdata + static_cast<std::ptrdiff_t>(yy + kAhead - top) * mstride + (x0 - left), static_cast<std::size_t>(x1 - x0));
      }
      auto* d = reinterpret_cast<std::uint32_t*>(to->data + static_cast<std::ptrdiff_t>(yy + to->offset[1]) * to->stride) + (x0 + to->offset[0]);
      maskRow(d, mdata + static_cast<std::ptrdiff_t>(yy - top) * mstride + (x0 - left), x1 - x0, colour);
    }
    cairo_surface_mark_dirty_rectangle(target, x0, y0, x1 - x0, y1 - y0);
  }
  return true;
}

PictureRows PictureRows::of(cairo_surface_t* picture) {
  PictureRows runs;
  if (cairo_surface_get_type(picture) != CAIRO_SURFACE_TYPE_IMAGE || cairo_image_surface_get_format(picture) != CAIRO_FORMAT_ARGB32)
    return runs;
  cairo_surface_flush(picture);
  const unsigned char* data = cairo_image_surface_get_data(picture);
  if (!data) return runs;
  const int w = cairo_image_surface_get_width(picture), h = cairo_image_surface_get_height(picture);
  const int stride = cairo_image_surface_get_stride(picture);
  runs.rows.resize(static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    int begin = 0, end = w;
    while (begin < end && row[begin] == 0) ++begin;
    while (end > begin && row[end - 1] == 0) --end;
    // The first longest run of opaque pixels, run by run: four pixels are all opaque when the alpha of
    // their words taken together is.
    int longest = 0, longestEnd = begin;
    for (int x = begin; x < end;) {
      while (x < end && row[x] < 0xff000000u) ++x;
      const int start = x;
      while (x + 4 <= end && (row[x] & row[x + 1] & row[x + 2] & row[x + 3]) >= 0xff000000u) x += 4;
      while (x < end && row[x] >= 0xff000000u) ++x;
      if (x - start > longest) longest = x - start, longestEnd = x;
    }
    runs.rows[static_cast<std::size_t>(y)] = {begin, longestEnd - longest, longestEnd, end};
  }
  return runs;
}

bool composePictureOnPixels(cairo_t* cr, cairo_surface_t* picture, PictureRows& rows) {
  if (!wideSteps() || cairo_get_operator(cr) != CAIRO_OPERATOR_OVER) return false;
  // The picture's pixels one to one on the device's: only then is the paint a plain copy of each.
  DeviceClip scratch;
  auto placed = placedOnPixels(cr, picture, CAIRO_FORMAT_ARGB32, 0, 0, scratch);
  if (!placed) return false;
  const int pw = cairo_image_surface_get_width(picture), ph = cairo_image_surface_get_height(picture);
  if (rows.rows.size() != static_cast<std::size_t>(ph)) return false;
  const int left = placed->left, top = placed->top;
  const ImagePixels* to = &placed->to;
  cairo_surface_t* target = to->surface;
  const std::vector<std::array<int, 4>>& boxes = *placed->boxes;
  cairo_surface_flush(picture);
  cairo_surface_flush(target);
  const int pstride = cairo_image_surface_get_stride(picture);
  const unsigned char* pdata = cairo_image_surface_get_data(picture);
  if (!pdata) return false;
  const auto targetRow = [&](int y) {
    return reinterpret_cast<std::uint32_t*>(to->data + static_cast<std::ptrdiff_t>(y + to->offset[1]) * to->stride) + (left + to->offset[0]);
  };
  // Whether the whole picture is drawn, in one box: only then may its last composition be copied or kept.
  const bool whole = boxes.size() == 1 && boxes[0][0] <= left && boxes[0][1] <= top && boxes[0][2] >= left + pw &&
                     boxes[0][3] >= top + ph && left >= -to->offset[0] && top >= -to->offset[1] &&
                     left + pw <= to->width - to->offset[0] && top + ph <= to->height - to->offset[1];
  // Each row's span into `kept` (to keep it) or out of it, row after row.
  const auto spans = [&](std::uint32_t* kept, bool keep) {
    std::size_t at = 0;
    for (int y = 0; y < ph; ++y) {
      const auto& r = rows.rows[static_cast<std::size_t>(y)];
      const std::size_t n = static_cast<std::size_t>(r[3] - r[0]);
      std::uint32_t* d = targetRow(top + y) + r[0];
      if (keep)
        std::memcpy(kept + at, d, n * sizeof(std::uint32_t));
      else
        std::memcpy(d, kept + at, n * sizeof(std::uint32_t));
      at += n;
    }
  };
  // The pixels under each row's spans beside its opaque run kept in `kept`, or whether it holds them: the
  // opaque run covers whatever is under it, so only those beside it tell two compositions apart.
  const auto sides = [&](std::uint32_t* kept, bool compare) {
    std::size_t at = 0;
    for (int y = 0; y < ph; ++y) {
      const auto& r = rows.rows[static_cast<std::size_t>(y)];
      std::uint32_t* d = targetRow(top + y);
      const std::size_t before = static_cast<std::size_t>(r[1] - r[0]), after = static_cast<std::size_t>(r[3] - r[2]);
      if (!compare) {
        std::memcpy(kept + at, d + r[0], before * sizeof(std::uint32_t));
        std::memcpy(kept + at + before, d + r[2], after * sizeof(std::uint32_t));
      } else if (std::memcmp(d + r[0], kept + at, before * sizeof(std::uint32_t)) != 0 ||
                 std::memcmp(d + r[2], kept + at + before, after * sizeof(std::uint32_t)) != 0) {
        return false;
      }
      at += before + after;
    }
    return true;
  };
  constexpr bool kKeep = true, kCopy = false;
  if (whole && rows.kept && sides(rows.under.get(), true)) {
    spans(rows.composed.get(), kCopy);
    cairo_surface_mark_dirty_rectangle(target, left, top, pw, ph);
    return true;
  }
  if (whole) {
    // Written whole before they are read: no need to clear them first.
    if (!rows.under) {
      std::size_t count = 0, beside = 0;
      for (const auto& r : rows.rows) {
        count += static_cast<std::size_t>(r[3] - r[0]);
        beside += static_cast<std::size_t>(r[1] - r[0] + r[3] - r[2]);
      }
      rows.under = std::make_unique_for_overwrite<std::uint32_t[]>(beside);
      rows.composed = std::make_unique_for_overwrite<std::uint32_t[]>(count);
    }
    sides(rows.under.get(), false);
  }
  for (const auto& b : boxes) {
    const int x0 = std::max({b[0], left, -to->offset[0]}), y0 = std::max({b[1], top, -to->offset[1]});
    const int x1 = std::min({b[2], left + pw, to->width - to->offset[0]}), y1 = std::min({b[3], top + ph, to->height - to->offset[1]});
    if (x1 <= x0 || y1 <= y0) continue;
    // In the picture's columns.
    const int from = x0 - left, to_ = x1 - left;
    for (int y = y0; y < y1; ++y) {
      std::uint32_t* d = targetRow(y);
      const auto* s = reinterpret_cast<const std::uint32_t*>(pdata + static_cast<std::ptrdiff_t>(y - top) * pstride);
      const auto& r = rows.rows[static_cast<std::size_t>(y - top)];
      const auto span = [&](int a, int e, bool opaque) {
        a = std::max(a, from), e = std::min(e, to_);
        if (e <= a) return;
        if (opaque)
          std::memcpy(d + a, s + a, static_cast<std::size_t>(e - a) * sizeof(std::uint32_t));
        else
          overRowFull(d + a, s + a, e - a);
      };
      span(r[0], r[1], false);
      span(r[1], r[2], true);
      span(r[2], r[3], false);
    }
    cairo_surface_mark_dirty_rectangle(target, x0, y0, x1 - x0, y1 - y0);
  }
  if (whole) {
    spans(rows.composed.get(), kKeep);
    rows.kept = true;
  }
  return true;
}

std::uint8_t fadedStrength(double alpha) {
  // Asked of cairo itself: white composed with `alpha` over transparent pixels gives the strength in every
  // channel. A fade's frames come back to the same few alphas.
  struct Known {
    double alpha;
    std::uint8_t strength;
  };
  // A fade's few dozen steps.
  thread_local BoundedCache<Known> known("fade strengths", 64 * sizeof(Known));
  CacheHash h;
  h.mixBits(alpha);
  if (const Known* k = known.find(h.value, [&](const Known& k) { return k.alpha == alpha; })) return k->strength;
  constexpr int kWidth = 8;
  cairo_surface_t* white = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, 1);
  cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, 1);
  cairo_surface_flush(white);
  std::memset(cairo_image_surface_get_data(white), 0xff, static_cast<std::size_t>(cairo_image_surface_get_stride(white)));
  cairo_surface_mark_dirty(white);
  cairo_t* cr = cairo_create(probe);
  cairo_set_source_surface(cr, white, 0, 0);
  cairo_paint_with_alpha(cr, alpha);
  cairo_destroy(cr);
  cairo_surface_flush(probe);
  const std::uint8_t strength = static_cast<std::uint8_t>(reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(probe))[0] >> 24);
  cairo_surface_destroy(probe);
  cairo_surface_destroy(white);
  known.keep(h.value, Known{alpha, strength}, sizeof(Known));
  return strength;
}

bool composeOverPixel(cairo_surface_t* source, int left, int top, int width, int height, std::uint32_t under, cairo_surface_t* picture,
                      cairo_surface_t* copyTo, int x, int y) {
  if (!wideSteps() || width <= 0 || height <= 0) return false;
  for (cairo_surface_t* s : {source, picture, copyTo}) {
    if (!s) continue;
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(s, &sx, &sy);
    if (cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE || cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32 || sx != 1 || sy != 1)
      return false;
  }
  double cox = 0, coy = 0;
  if (copyTo) cairo_surface_get_device_offset(copyTo, &cox, &coy);
  if (copyTo && (cox != 0 || coy != 0 || copyTo == source || copyTo == picture)) return false;
  if (left < 0 || top < 0 || left + width > cairo_image_surface_get_width(source) || top + height > cairo_image_surface_get_height(source) ||
      cairo_image_surface_get_width(picture) != width || cairo_image_surface_get_height(picture) != height)
    return false;
  cairo_surface_flush(source);
  cairo_surface_flush(picture);
  const unsigned char* from = cairo_image_surface_get_data(source);
  unsigned char* to = cairo_image_surface_get_data(picture);
  if (!from || !to) return false;
  const int fromStride = cairo_image_surface_get_stride(source), toStride = cairo_image_surface_get_stride(picture);
  // The part of the picture that lands on `copyTo`.
  unsigned char* copy = nullptr;
  int copyStride = 0, x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  if (copyTo) {
    cairo_surface_flush(copyTo);
    copy = cairo_image_surface_get_data(copyTo);
    if (!copy) return false;
    copyStride = cairo_image_surface_get_stride(copyTo);
    x0 = std::max(0, -x), x1 = std::min(width, cairo_image_surface_get_width(copyTo) - x);
    y0 = std::max(0, -y), y1 = std::min(height, cairo_image_surface_get_height(copyTo) - y);
  }
  // Each row is filled, composed and copied on while it is at hand: the picture is written once and not
  // read back.
  for (int row = 0; row < height; ++row) {
    auto* d = reinterpret_cast<std::uint32_t*>(to + static_cast<std::ptrdiff_t>(row) * toStride);
    const auto* s = reinterpret_cast<const std::uint32_t*>(from + static_cast<std::ptrdiff_t>(row + top) * fromStride) + left;
    overPixelRow(d, s, width, under);
    if (copy && row >= y0 && row < y1 && x1 > x0)
      std::memcpy(copy + static_cast<std::ptrdiff_t>(row + y) * copyStride + static_cast<std::ptrdiff_t>(x + x0) * 4, d + x0,
                  static_cast<std::size_t>(x1 - x0) * 4);
  }
  cairo_surface_mark_dirty(picture);
  if (copy && x1 > x0 && y1 > y0) cairo_surface_mark_dirty_rectangle(copyTo, x + x0, y + y0, x1 - x0, y1 - y0);
  return true;
}

bool composeWithAlphaOnPixels(cairo_t* cr, cairo_surface_t* source, const int shift[2], const std::array<int, 4>& area, double alpha,
                        const std::vector<int>* equalRows, const std::array<int, 4>* opaque,
                        const std::vector<std::array<int, 4>>* runs) {
  if (!wideSteps() || !(alpha > 0 && alpha <= 1) || cairo_get_operator(cr) != CAIRO_OPERATOR_OVER) return false;
  const auto to = targetPixels(cr);
  if (!to) return false;
  cairo_surface_t* target = to->surface;
  double sx = 1, sy = 1;
  cairo_surface_get_device_scale(source, &sx, &sy);
  if (source == target || sx != 1 || sy != 1 || cairo_surface_get_type(source) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(source) != CAIRO_FORMAT_ARGB32)
    return false;
  std::vector<std::array<int, 4>> boxes;
  if (!clipBoxes(cr, boxes)) return false;
  // At full strength the source is composed as it is: its opaque steps copied, its clear ones left out.
  const bool full = alpha >= 1;
  const std::uint32_t m = full ? 255 : fadedStrength(alpha);
  cairo_surface_flush(source);
  cairo_surface_flush(target);
  const int sw = cairo_image_surface_get_width(source), sh = cairo_image_surface_get_height(source);
  const int sstride = cairo_image_surface_get_stride(source);
  const unsigned char* sdata = cairo_image_surface_get_data(source);
  if (!sdata) return false;
  if (equalRows && equalRows->size() != static_cast<std::size_t>(sh)) equalRows = nullptr;
  if (runs && runs->size() != static_cast<std::size_t>(sh)) runs = nullptr;
  for (const auto& b : boxes) {
    // Inside the area, the clip, the source's pixels and the target's.
    const int x0 = std::max({b[0], area[0], -shift[0], -to->offset[0]});
    const int y0 = std::max({b[1], area[1], -shift[1], -to->offset[1]});
    const int x1 = std::min({b[2], area[2], sw - shift[0], to->width - to->offset[0]});
    const int y1 = std::min({b[3], area[3], sh - shift[1], to->height - to->offset[1]});
    if (x1 <= x0 || y1 <= y0 || m == 0) continue;
    const auto targetRow = [&](int y) {
      return reinterpret_cast<std::uint32_t*>(to->data + static_cast<std::ptrdiff_t>(y + to->offset[1]) * to->stride) + (x0 + to->offset[0]);
    };
    const auto sourceRow = [&](int y) { return equalRows ? (*equalRows)[static_cast<std::size_t>(y + shift[1])] : y + shift[1]; };
    if (!full) {
      // The rows below that read the same picture row (a kept layer's rows alike) are composed with this
      // one: the parts of them alike down the rows (a fade's stacked blocks' edges and flat middles) are
      // composed once.
      for (int y = y0; y < y1;) {
        const int from = sourceRow(y);
        std::uint32_t* rows[kRowsAtOnce] = {targetRow(y)};
        int count = 1;
        while (count < kRowsAtOnce && y + count < y1 && sourceRow(y + count) == from) {
          rows[count] = targetRow(y + count);
          ++count;
        }
        overRows(rows, count, reinterpret_cast<const std::uint32_t*>(sdata + static_cast<std::ptrdiff_t>(from) * sstride) + (x0 + shift[0]), x1 - x0, m);
        y += count;
      }
      cairo_surface_mark_dirty_rectangle(target, x0, y0, x1 - x0, y1 - y0);
      continue;
    }
    for (int y = y0; y < y1; ++y) {
      auto* d = reinterpret_cast<std::uint32_t*>(to->data + static_cast<std::ptrdiff_t>(y + to->offset[1]) * to->stride) + (x0 + to->offset[0]);
      const int from = equalRows ? (*equalRows)[static_cast<std::size_t>(y + shift[1])] : y + shift[1];
      const auto* s = reinterpret_cast<const std::uint32_t*>(sdata + static_cast<std::ptrdiff_t>(from) * sstride) + (x0 + shift[0]);
      // Columns [b, e) composed at full strength, the opaque ones among them, [ob, oe), copied: over
      // whatever lies under them they give themselves.
      const auto overCopyingOpaque = [&](int b, int e, int ob, int oe) {
        ob = std::clamp(ob, b, e), oe = std::clamp(oe, ob, e);
        if (ob > b) overRowFull(d + (b - x0), s + (b - x0), ob - b);
        std::memcpy(d + (ob - x0), s + (ob - x0), static_cast<std::size_t>(oe - ob) * sizeof(std::uint32_t));
        if (e > oe) overRowFull(d + (oe - x0), s + (oe - x0), e - oe);
      };
      if (full && runs) {
        // The row's pixels alone, its opaque run copied: the clear pixels about them leave the target's.
        const auto& r = (*runs)[static_cast<std::size_t>(y + shift[1])];
        const int b = std::max(x0, r[0] - shift[0]), e = std::min(x1, r[3] - shift[0]);
        if (e > b) overCopyingOpaque(b, e, r[1] - shift[0], r[2] - shift[0]);
      } else if (full && opaque && y >= (*opaque)[1] && y < (*opaque)[3]) {
        overCopyingOpaque(x0, x1, (*opaque)[0], (*opaque)[2]);
      } else {
        overRowFull(d, s, x1 - x0);
      }
    }
    cairo_surface_mark_dirty_rectangle(target, x0, y0, x1 - x0, y1 - y0);
  }
  return true;
}

}  // namespace quillmere::platform::ui
