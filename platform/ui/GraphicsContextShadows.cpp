// GraphicsContext's shadows: the blur, the mask's frame on the device, the mask's scaling back up from a
// coarser grid, and the copies and clips a shadow cast from a layer's group is made and composed with.
#include "platform/ui/PixelCompositor.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/PixelMemoryPool.h"
#include "platform/ui/internal/GraphicsContextParts.h"

#include <cairo.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace quillmere::platform::ui {

namespace {

// The key of a finished mask's uniform box.
const cairo_user_data_key_t uniformMaskKey{};

// The key of the memory an uncleared mask owns.
const cairo_user_data_key_t ownPixelsKey{};

// An A8 surface of w x h whose pixels are left as the allocator gives them, for a mask whose every pixel
// is written next: a fresh surface's memory is cleared only to be written over.
cairo_surface_t* unclearedMask(int w, int h, bool sparse = false) {
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, w);
  if (w <= 0 || h <= 0 || stride <= 0) return cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  // Large masks lie on the pool's kept memory, as panels' layers do.
  if (static_cast<size_t>(stride) * static_cast<size_t>(h) >= PixelMemoryPool::kSmallestPooled)
    return sparse ? PixelMemoryPool::shared().makeSparseA8Surface(w, h) : PixelMemoryPool::shared().makeUnsetA8Surface(w, h);
  auto pixels = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(stride) * static_cast<size_t>(h));
  cairo_surface_t* surface = cairo_image_surface_create_for_data(pixels.get(), CAIRO_FORMAT_A8, w, h, stride);
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
      cairo_surface_set_user_data(surface, &ownPixelsKey, pixels.get(), [](void* p) { delete[] static_cast<uint8_t*>(p); }) ==
          CAIRO_STATUS_SUCCESS) {
    pixels.release();
    return surface;
  }
  cairo_surface_destroy(surface);
  return cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
}

// The half width of each of the blur's three box passes.
int boxRadius(double sigma) { return std::max(0, static_cast<int>(std::floor(std::sqrt(4.0 * sigma * sigma + 1) / 2.0))); }

// The column pass of one box blur of 2r + 1 where every sum fits in 16 bits and (n + half) / window is
// ((n + half) x m) >> 16 for each sum n: sixteen-bit lanes, twice as many to a vector register as 32-bit
// ones, and a multiply the processor does eight at a time.
void columnPass16(uint8_t* data, const uint8_t* plane, int w, int h, int stride, int bpp, int r, int window,
                  std::vector<uint16_t>& sums, std::vector<uint8_t>& row8) {
  const uint16_t half = static_cast<uint16_t>(window / 2);
  const uint16_t m = static_cast<uint16_t>((65536 + window - 1) / window);
  uint16_t* __restrict s = sums.data();
  std::fill(sums.begin(), sums.end(), 0);
  for (int i = 0; i <= r && i < h; ++i) {
    const uint8_t* __restrict src = plane + static_cast<size_t>(i) * w;
    for (int x = 0; x < w; ++x) s[x] = static_cast<uint16_t>(s[x] + src[x]);
  }
  for (int y = 0; y < h; ++y) {
    uint8_t* row = data + static_cast<std::ptrdiff_t>(y) * stride;
    uint8_t* __restrict out = bpp == 1 ? row : row8.data();
    int x = 0;
#if defined(__SSE2__)
    // Sixteen at a time: the sums' high-part products with m, packed to bytes.
    const __m128i vhalf = _mm_set1_epi16(static_cast<short>(half)), vm = _mm_set1_epi16(static_cast<short>(m));
    for (; x + 16 <= w; x += 16) {
      const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
      const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x + 8));
      const __m128i qlo = _mm_mulhi_epu16(_mm_add_epi16(lo, vhalf), vm), qhi = _mm_mulhi_epu16(_mm_add_epi16(hi, vhalf), vm);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(qlo, qhi));
    }
#endif
    for (; x < w; ++x) out[x] = static_cast<uint8_t>((static_cast<uint32_t>(static_cast<uint16_t>(s[x] + half)) * m) >> 16);
    if (bpp != 1)
      for (int x = 0; x < w; ++x) row[x * bpp] = out[x];
    if (const int leaving = y - r; leaving >= 0) {
      const uint8_t* __restrict src = plane + static_cast<size_t>(leaving) * w;
      for (int x = 0; x < w; ++x) s[x] = static_cast<uint16_t>(s[x] - src[x]);
    }
    if (const int entering = y + r + 1; entering < h) {
      const uint8_t* __restrict src = plane + static_cast<size_t>(entering) * w;
      for (int x = 0; x < w; ++x) s[x] = static_cast<uint16_t>(s[x] + src[x]);
    }
  }
}

// Whether every column sum of a box of `window` fits in 16 bits and its rounded division is exact as a
// sixteen-bit multiply: with m = ceil(2^16 / window) and e = m window - 2^16, floor(n m / 2^16) is
// floor(n / window) for every n with n e < 2^16.
bool narrowSumsExact(int window) {
  const uint32_t largest = 255u * static_cast<uint32_t>(window) + static_cast<uint32_t>(window / 2);
  if (largest >= 65536u) return false;
  const uint32_t m = (65536u + static_cast<uint32_t>(window) - 1) / static_cast<uint32_t>(window);
  const uint32_t e = m * static_cast<uint32_t>(window) - 65536u;
  return static_cast<uint64_t>(largest) * e < 65536u;
}

#if defined(__SSE2__)
// The row pass of one box blur of 2r + 1 over eight rows of an A8 mask at once, under the same conditions
// as columnPass16: the rows are turned into columns of eight 16-bit lanes (eight by eight pixels at a
// time), the window slides along them as one vector, and the results are turned back into the rows of
// `out` (w bytes apart).
struct Lanes {
  __m128i v;
};
void rowPass8(const uint8_t* rows, int stride, int w, int r, int window, uint8_t* out, std::vector<Lanes>& lanes) {
  const __m128i zero = _mm_setzero_si128();
  const size_t span = static_cast<size_t>(w + 2 * r + 1);
  if (lanes.size() < span) lanes.resize(span);
  // Lanes is one __m128i: its vector holds them without a gap.
  __m128i* column = &lanes.data()->v;
  for (int i = 0; i < r; ++i) column[i] = zero;
  for (size_t i = static_cast<size_t>(r + w); i < span; ++i) column[i] = zero;
  const auto at = [&](int k, int x) { return rows + static_cast<std::ptrdiff_t>(k) * stride + x; };
  int x = 0;
  for (; x + 8 <= w; x += 8) {
    __m128i p[8];
    for (int k = 0; k < 8; ++k) p[k] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at(k, x)));
    const __m128i a01 = _mm_unpacklo_epi8(p[0], p[1]), a23 = _mm_unpacklo_epi8(p[2], p[3]);
    const __m128i a45 = _mm_unpacklo_epi8(p[4], p[5]), a67 = _mm_unpacklo_epi8(p[6], p[7]);
    const __m128i b0 = _mm_unpacklo_epi16(a01, a23), b1 = _mm_unpackhi_epi16(a01, a23);
    const __m128i b2 = _mm_unpacklo_epi16(a45, a67), b3 = _mm_unpackhi_epi16(a45, a67);
    // Two columns of the eight rows each.
    const __m128i c[4] = {_mm_unpacklo_epi32(b0, b2), _mm_unpackhi_epi32(b0, b2), _mm_unpacklo_epi32(b1, b3), _mm_unpackhi_epi32(b1, b3)};
    for (int j = 0; j < 4; ++j) {
      column[r + x + 2 * j] = _mm_unpacklo_epi8(c[j], zero);
      column[r + x + 2 * j + 1] = _mm_unpackhi_epi8(c[j], zero);
    }
  }
  for (; x < w; ++x)
    column[r + x] = _mm_setr_epi16(*at(0, x), *at(1, x), *at(2, x), *at(3, x), *at(4, x), *at(5, x), *at(6, x), *at(7, x));
  const __m128i half = _mm_set1_epi16(static_cast<short>(window / 2));
  const __m128i m = _mm_set1_epi16(static_cast<short>((65536 + window - 1) / window));
  __m128i sum = zero;
  for (int i = 0; i < 2 * r; ++i) sum = _mm_add_epi16(sum, column[i]);
  const auto next = [&](int at) {
    sum = _mm_add_epi16(sum, column[at + 2 * r]);
    const __m128i q = _mm_mulhi_epu16(_mm_add_epi16(sum, half), m);
    sum = _mm_sub_epi16(sum, column[at]);
    return q;
  };
  x = 0;
  for (; x + 8 <= w; x += 8) {
    __m128i q[8];
    for (int j = 0; j < 8; ++j) q[j] = next(x + j);
    // Back to rows: bytes of two columns each, then the eight rows' runs of eight.
    const __m128i p0 = _mm_packus_epi16(q[0], q[1]), p1 = _mm_packus_epi16(q[2], q[3]);
    const __m128i p2 = _mm_packus_epi16(q[4], q[5]), p3 = _mm_packus_epi16(q[6], q[7]);
    const __m128i d0 = _mm_unpacklo_epi8(p0, p1), d1 = _mm_unpackhi_epi8(p0, p1);
    const __m128i d2 = _mm_unpacklo_epi8(p2, p3), d3 = _mm_unpackhi_epi8(p2, p3);
    const __m128i e0 = _mm_unpacklo_epi8(d0, d1), e1 = _mm_unpackhi_epi8(d0, d1);
    const __m128i e2 = _mm_unpacklo_epi8(d2, d3), e3 = _mm_unpackhi_epi8(d2, d3);
    const __m128i f[4] = {_mm_unpacklo_epi32(e0, e2), _mm_unpackhi_epi32(e0, e2), _mm_unpacklo_epi32(e1, e3), _mm_unpackhi_epi32(e1, e3)};
    for (int j = 0; j < 4; ++j) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + static_cast<size_t>(2 * j) * w + x), f[j]);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + static_cast<size_t>(2 * j + 1) * w + x), _mm_srli_si128(f[j], 8));
    }
  }
  for (; x < w; ++x) {
    alignas(16) uint16_t q[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(q), next(x));
    for (int k = 0; k < 8; ++k) out[static_cast<size_t>(k) * w + x] = static_cast<uint8_t>(q[k]);
  }
}
#endif

void blurChannel(uint8_t* data, int w, int h, int stride, int bpp, int channel, double sigma) {
  // Three box passes of width w ≈ sqrt(12 sigma^2 / 3 + 1).
  const int r = boxRadius(sigma);
  if (r == 0) return;
  // Rows are blurred four at a time: each row's running sum is a chain of dependent additions, and four
  // independent chains keep the processor busy where one leaves it waiting.
  constexpr int kRows = 4;
  const size_t span = static_cast<size_t>(w + 2 * r + 1);
  std::vector<uint8_t> a(span * kRows, 0);
  // Each pass is a box blur of 2r + 1 (zeros beyond the edges) along the rows, then down the columns.
  // The columns run all at once, row by row (column walks miss the cache), with one running sum each;
  // a table stands for the rounded division.
  const int window = 2 * r + 1;
  // (sum + window / 2) / window steps up by one at each sum of k window - window / 2: the table is laid
  // out in runs, without a division for each of its thousands of entries.
  std::vector<uint8_t> quotient(static_cast<size_t>(255 * window + 1));
  for (size_t sum = 0, next = static_cast<size_t>(window - window / 2), q = 0; sum < quotient.size(); ++sum) {
    if (sum == next) ++q, next += static_cast<size_t>(window);
    quotient[sum] = static_cast<uint8_t>(q);
  }
  // (n + half) / window as a multiply and shift, exact for every n up to 255 x window.
  const uint32_t half = static_cast<uint32_t>(window / 2);
  const uint64_t reciprocal = ((uint64_t{1} << 32) + static_cast<uint64_t>(window) - 1) / static_cast<uint64_t>(window);
  // Every pass writes the whole plane along the rows before it is read down the columns.
  const auto planeMemory = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(w) * static_cast<size_t>(h));
  uint8_t* const plane = planeMemory.get();
  const bool narrow = narrowSumsExact(window);
  std::vector<uint32_t> sums(narrow ? 0 : static_cast<size_t>(w));
  std::vector<uint16_t> sums16(narrow ? static_cast<size_t>(w) : 0);
  std::vector<uint8_t> row8(narrow && bpp != 1 ? static_cast<size_t>(w) : 0);
#if defined(__SSE2__)
  std::vector<Lanes> lanes;
#endif
  for (int pass = 0; pass < 3; ++pass) {
    int first = 0;
#if defined(__SSE2__)
    if (narrow && bpp == 1)
      for (; first + 8 <= h; first += 8)
        rowPass8(data + static_cast<std::ptrdiff_t>(first) * stride, stride, w, r, window, plane + static_cast<size_t>(first) * w, lanes);
#endif
    for (int y0 = first; y0 < h; y0 += kRows) {
      const int rows = std::min(kRows, h - y0);
      // Each row sits between r zeros on each side, so the window slides without edge tests.
      for (int k = 0; k < rows; ++k) {
        const uint8_t* row = data + (y0 + k) * stride + channel;
        uint8_t* padded = a.data() + span * k;
        for (int x = 0; x < w; ++x) padded[r + x] = row[x * bpp];
      }
      // The rows' results go to the plane the column pass reads.
      uint8_t* out = plane + static_cast<size_t>(y0) * w;
      if (rows == kRows) {
        const uint8_t *a0 = a.data(), *a1 = a0 + span, *a2 = a1 + span, *a3 = a2 + span;
        uint8_t *o0 = out, *o1 = o0 + w, *o2 = o1 + w, *o3 = o2 + w;
        int s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        for (int i = 0; i < 2 * r; ++i) s0 += a0[i], s1 += a1[i], s2 += a2[i], s3 += a3[i];
        for (int x = 0; x < w; ++x) {
          s0 += a0[x + 2 * r], s1 += a1[x + 2 * r], s2 += a2[x + 2 * r], s3 += a3[x + 2 * r];
          o0[x] = quotient[s0], o1[x] = quotient[s1], o2[x] = quotient[s2], o3[x] = quotient[s3];
          s0 -= a0[x], s1 -= a1[x], s2 -= a2[x], s3 -= a3[x];
        }
        continue;
      }
      for (int k = 0; k < rows; ++k) {
        const uint8_t* padded = a.data() + span * k;
        uint8_t* o = out + static_cast<size_t>(k) * w;
        int sum = 0;
        for (int i = 0; i < 2 * r; ++i) sum += padded[i];
        for (int x = 0; x < w; ++x) {
          sum += padded[x + 2 * r];
          o[x] = quotient[sum];
          sum -= padded[x];
        }
      }
    }
    if (narrow) {
      columnPass16(data + channel, plane, w, h, stride, bpp, r, window, sums16, row8);
      continue;
    }
    std::fill(sums.begin(), sums.end(), 0);
    for (int i = 0; i <= r && i < h; ++i) {
      const uint8_t* src = plane + static_cast<size_t>(i) * w;
      for (int x = 0; x < w; ++x) sums[x] += src[x];
    }
    for (int y = 0; y < h; ++y) {
      uint8_t* row = data + y * stride + channel;
      if (bpp == 1) {
        for (int x = 0; x < w; ++x) row[x] = static_cast<uint8_t>((static_cast<uint64_t>(sums[x] + half) * reciprocal) >> 32);
      } else {
        for (int x = 0; x < w; ++x) row[x * bpp] = quotient[sums[x]];
      }
      if (const int leaving = y - r; leaving >= 0) {
        const uint8_t* src = plane + static_cast<size_t>(leaving) * w;
        for (int x = 0; x < w; ++x) sums[x] -= src[x];
      }
      if (const int entering = y + r + 1; entering < h) {
        const uint8_t* src = plane + static_cast<size_t>(entering) * w;
        for (int x = 0; x < w; ++x) sums[x] += src[x];
      }
    }
  }
}

}  // namespace

void blurSurface(cairo_surface_t* surface, double sigma) {
  if (sigma <= 0.25) return;
  cairo_surface_flush(surface);
  uint8_t* data = cairo_image_surface_get_data(surface);
  const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  if (cairo_image_surface_get_format(surface) == CAIRO_FORMAT_A8) {
    blurChannel(data, w, h, stride, 1, 0, sigma);
  } else {
    for (int c = 0; c < 4; ++c) blurChannel(data, w, h, stride, 4, c, sigma);
  }
  cairo_surface_mark_dirty(surface);
}

bool shadowBlurs(double sigma) { return sigma > 0.25 && boxRadius(sigma) > 0; }

ShadowMaskReduction shadowMaskReduction(cairo_surface_t* mask, double sigma) {
  ShadowMaskReduction cut;
  if (sigma <= 0.25) return cut;
  cairo_surface_flush(mask);
  const int w = cairo_image_surface_get_width(mask), h = cairo_image_surface_get_height(mask);
  const int stride = cairo_image_surface_get_stride(mask);
  const uint8_t* data = cairo_image_surface_get_data(mask);
  if (w < 2 || h < 2) return cut;
  // The blur is the same at every place: a pixel of the blurred mask follows from the pixels within three
  // box radii of it, and the scaling up from the two source pixels around it. Where a run of like
  // columns is longer than twice that reach (and a margin), the columns in its middle blur alike.
  // The longest run of equal neighbours in `changes` (nonzero where item i differs from item i + 1).
  const auto longestRun = [](const std::vector<uint8_t>& changes, int& from, int& to) {
    from = to = 0;
    int start = 0;
    for (int i = 0; i <= static_cast<int>(changes.size()); ++i) {
      if (i == static_cast<int>(changes.size()) || changes[i]) {
        if (i + 1 - start > to - from) from = start, to = i + 1;  // items [start, i] are equal
        start = i + 1;
      }
    }
  };
  std::vector<uint8_t> columnChanges(static_cast<size_t>(w - 1), 0);
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = data + static_cast<std::ptrdiff_t>(y) * stride;
    uint8_t* changes = columnChanges.data();
    for (int x = 0; x + 1 < w; ++x) changes[x] |= static_cast<uint8_t>(row[x] ^ row[x + 1]);
  }
  std::vector<uint8_t> rowChanges(static_cast<size_t>(h - 1), 0);
  for (int y = 0; y + 1 < h; ++y)
    rowChanges[y] = std::memcmp(data + static_cast<std::ptrdiff_t>(y) * stride, data + static_cast<std::ptrdiff_t>(y + 1) * stride,
                                static_cast<size_t>(w)) != 0;
  int columnsFrom = 0, columnsTo = 0, rowsFrom = 0, rowsTo = 0;
  longestRun(columnChanges, columnsFrom, columnsTo);
  longestRun(rowChanges, rowsFrom, rowsTo);
  return shadowMaskReductionOfRuns({columnsFrom, columnsTo}, {rowsFrom, rowsTo}, sigma);
}

ShadowMaskReduction shadowMaskReductionOfRuns(const std::array<int, 2>& columns, const std::array<int, 2>& rows, double sigma) {
  ShadowMaskReduction cut;
  if (sigma <= 0.25) return cut;
  const int margin = 3 * boxRadius(sigma) + 2;
  // Fewer than a few dozen columns left out would not pay for the copies.
  constexpr int kWorthwhile = 16;
  if (columns[1] - columns[0] - 2 * margin >= kWorthwhile) cut.columnsAt = columns[0] + margin, cut.columns = columns[1] - columns[0] - 2 * margin;
  if (rows[1] - rows[0] - 2 * margin >= kWorthwhile) cut.rowsAt = rows[0] + margin, cut.rows = rows[1] - rows[0] - 2 * margin;
  return cut;
}

ShadowMaskReduction repeatsMaskReduction(const std::array<int, 4>& repeats, int x, int y, int factor, int w, int h, double sigma) {
  // As finishedShadowMask: a blur of one-pixel boxes leaves the mask as it is, whole.
  if (factor < 1 || boxRadius(sigma) == 0 || repeats[1] - repeats[0] < 2 || repeats[3] - repeats[2] < 2) return {};
  // The first mask pixel on or after a device pixel.
  const auto firstOn = [factor](int device, int origin) {
    const int d = device - origin;
    return d >= 0 ? (d + factor - 1) / factor : -((-d) / factor);
  };
  // Where the group's columns repeat, so do the mask's (transparent beyond the group's rows).
  const std::array<int, 2> columns{std::max(0, firstOn(repeats[0], x)), std::min(w, firstOn(repeats[1], x))};
  const std::array<int, 2> rows{std::max(0, firstOn(repeats[2], y)), std::min(h, firstOn(repeats[3], y))};
  if (columns[1] <= columns[0] || rows[1] <= rows[0]) return {};
  return shadowMaskReductionOfRuns(columns, rows, sigma);
}

cairo_surface_t* reducedShadowMask(cairo_surface_t* mask, const ShadowMaskReduction& cut) {
  cairo_surface_flush(mask);
  const int w = cairo_image_surface_get_width(mask), h = cairo_image_surface_get_height(mask);
  const int stride = cairo_image_surface_get_stride(mask);
  const uint8_t* src = cairo_image_surface_get_data(mask);
  cairo_surface_t* out = unclearedMask(w - cut.columns, h - cut.rows);
  uint8_t* dst = cairo_image_surface_get_data(out);
  const int to = cairo_image_surface_get_stride(out);
  int y = 0;
  for (int sy = 0; sy < h; ++sy) {
    if (cut.rows > 0 && sy >= cut.rowsAt && sy < cut.rowsAt + cut.rows) continue;
    const uint8_t* from = src + static_cast<std::ptrdiff_t>(sy) * stride;
    uint8_t* row = dst + static_cast<std::ptrdiff_t>(y++) * to;
    if (cut.columns > 0) {
      std::memcpy(row, from, static_cast<size_t>(cut.columnsAt));
      std::memcpy(row + cut.columnsAt, from + cut.columnsAt + cut.columns, static_cast<size_t>(w - cut.columnsAt - cut.columns));
    } else {
      std::memcpy(row, from, static_cast<size_t>(w));
    }
  }
  cairo_surface_mark_dirty(out);
  return out;
}

cairo_surface_t* widenedShadowMask(cairo_surface_t* finished, const ShadowMaskReduction& cut, int factor, int width, int height,
                                   bool leavesMiddle) {
  cairo_surface_flush(finished);
  const int fw = cairo_image_surface_get_width(finished);
  const int fstride = cairo_image_surface_get_stride(finished);
  const uint8_t* src = cairo_image_surface_get_data(finished);
  // Every byte of each row written below is, its padding too: memory cleared first would be cleared only
  // to be written over. The rows left unwritten bring none of their memory in.
  const bool leaves = leavesMiddle && cut.columns > 0 && cut.rows > 0;
  cairo_surface_t* out = unclearedMask(width, height, leaves);
  uint8_t* dst = cairo_image_surface_get_data(out);
  const int stride = cairo_image_surface_get_stride(out);
  // The left-out columns and rows come back as copies of the last one before them.
  const int columnsAt = factor * cut.columnsAt, columns = factor * cut.columns;
  const int rowsAt = factor * cut.rowsAt, rows = factor * cut.rows;
  // What the finished mask leaves of each row, and the padding after it, stays transparent.
  const int written = std::min(width, columns == 0 ? fw : fw + columns);
  // Row y widened.
  const auto widen = [&](int y) {
    const int sy = rows == 0 || y < rowsAt ? y : y < rowsAt + rows ? rowsAt - 1 : y - rows;
    const uint8_t* from = src + static_cast<std::ptrdiff_t>(sy) * fstride;
    uint8_t* row = dst + static_cast<std::ptrdiff_t>(y) * stride;
    if (columns == 0) {
      std::memcpy(row, from, static_cast<size_t>(written));
    } else {
      std::memcpy(row, from, static_cast<size_t>(columnsAt));
      PixelMemoryPool::fillBytes(row + columnsAt, static_cast<size_t>(columns), from[columnsAt - 1]);
      std::memcpy(row + columnsAt + columns, from + columnsAt, static_cast<size_t>(fw - columnsAt));
    }
    if (written < stride) std::memset(row + written, 0, static_cast<size_t>(stride - written));
  };
  // The rows left unwritten: the left-out rows but the first, each a copy of it. Untouched, most of a
  // panel's mask never comes into memory: its rows' ends lie on the same pages as their middles.
  const int middleFrom = leaves ? std::min(height, rowsAt + 1) : height;
  const int middleTo = middleFrom < height ? std::min(height, rowsAt + rows) : height;
  for (int y = 0; y < middleFrom; ++y) widen(y);
  for (int y = middleTo; y < height; ++y) widen(y);
  cairo_surface_mark_dirty(out);
  return out;
}

cairo_surface_t* finishedShadowMask(cairo_surface_t* mask, double sigma, int factor, int width, int height) {
  // A blur whose boxes are one pixel wide (a tight edge shadow) leaves the mask as it is: nothing is
  // left out, blurred or widened again.
  const ShadowMaskReduction cut = boxRadius(sigma) > 0 ? shadowMaskReduction(mask, sigma) : ShadowMaskReduction{};
  cairo_surface_t* source = cut.any() ? reducedShadowMask(mask, cut) : cairo_surface_reference(mask);
  cairo_surface_t* finished = finishedReducedShadowMask(source, cut, sigma, factor, width, height);
  cairo_surface_destroy(source);
  return finished;
}

cairo_surface_t* finishedReducedShadowMask(cairo_surface_t* source, const ShadowMaskReduction& cut, double sigma, int factor, int width,
                                           int height, bool leavesMiddle) {
  blurSurface(source, sigma);
  cairo_surface_t* finished = nullptr;
  if (factor > 1) {
    finished = upsampled(source, factor, width - factor * cut.columns, height - factor * cut.rows);
  } else {
    // The finished mask is a surface of its own, whatever `mask`'s memory is.
    const int w = cairo_image_surface_get_width(source), h = cairo_image_surface_get_height(source);
    finished = unclearedMask(w, h);
    cairo_surface_flush(source);
    const int from = cairo_image_surface_get_stride(source), to = cairo_image_surface_get_stride(finished);
    for (int y = 0; y < h; ++y)
      std::memcpy(cairo_image_surface_get_data(finished) + static_cast<std::ptrdiff_t>(y) * to,
                  cairo_image_surface_get_data(source) + static_cast<std::ptrdiff_t>(y) * from, static_cast<size_t>(w));
    cairo_surface_mark_dirty(finished);
  }
  if (!cut.any()) return finished;
  cairo_surface_t* widened = widenedShadowMask(finished, cut, factor, width, height, leavesMiddle);
  if (cut.columns > 0 && cut.rows > 0) {
    // Where the left-out columns cross the left-out rows, every pixel is the copy of the one before both.
    auto uniform = std::make_unique<UniformMaskBox>();
    const int x0 = factor * cut.columnsAt, y0 = factor * cut.rowsAt;
    uniform->box = {x0, y0, std::min(width, x0 + factor * cut.columns), std::min(height, y0 + factor * cut.rows)};
    cairo_surface_flush(finished);
    uniform->value = cairo_image_surface_get_data(finished)[static_cast<std::ptrdiff_t>(y0 - 1) * cairo_image_surface_get_stride(finished) + x0 - 1];
    if (leavesMiddle) uniform->unwritten = {0, y0 + 1, width, uniform->box[3]};
    if (cairo_surface_set_user_data(widened, &uniformMaskKey, uniform.get(), [](void* p) { delete static_cast<UniformMaskBox*>(p); }) ==
        CAIRO_STATUS_SUCCESS)
      uniform.release();
  }
  cairo_surface_destroy(finished);
  return widened;
}

bool refinishShadowMask(cairo_surface_t* source, cairo_surface_t* finished, const std::array<int, 4>& changed, double sigma, int factor) {
  cairo_surface_flush(source);
  const int sw = cairo_image_surface_get_width(source), sh = cairo_image_surface_get_height(source);
  const int width = cairo_image_surface_get_width(finished), height = cairo_image_surface_get_height(finished);
  if (factor < 1 || (factor == 1 && (width != sw || height != sh))) return false;
  // A blurred pixel follows from the pixels within three box radii of it: those of the changed box's
  // reach change, and the scaling up reads one more around them. They are blurred again from a window
  // that reach wider still (or up to the mask's edge, where the blur reads zeros as it does).
  const int reach = sigma <= 0.25 ? 0 : 3 * boxRadius(sigma);
  const std::array<int, 4> blurred{std::max(0, changed[0] - reach), std::max(0, changed[1] - reach), std::min(sw, changed[2] + reach),
                                   std::min(sh, changed[3] + reach)};
  const std::array<int, 4> needed{std::max(0, blurred[0] - 1), std::max(0, blurred[1] - 1), std::min(sw, blurred[2] + 1),
                                  std::min(sh, blurred[3] + 1)};
  const std::array<int, 4> window{std::max(0, needed[0] - reach), std::max(0, needed[1] - reach), std::min(sw, needed[2] + reach),
                                  std::min(sh, needed[3] + reach)};
  const int ww = window[2] - window[0], wh = window[3] - window[1];
  // Blurring again more than a quarter of the mask would save little.
  if (blurred[2] <= blurred[0] || blurred[3] <= blurred[1] || 4L * ww * wh > static_cast<long>(sw) * sh) return false;
  cairo_surface_t* part = unclearedMask(ww, wh);
  if (cairo_surface_status(part) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(part);
    return false;
  }
  const uint8_t* from = cairo_image_surface_get_data(source);
  const int fromStride = cairo_image_surface_get_stride(source);
  uint8_t* partData = cairo_image_surface_get_data(part);
  const int partStride = cairo_image_surface_get_stride(part);
  for (int y = 0; y < wh; ++y)
    std::memcpy(partData + static_cast<std::ptrdiff_t>(y) * partStride, from + static_cast<std::ptrdiff_t>(window[1] + y) * fromStride + window[0],
                static_cast<size_t>(ww));
  cairo_surface_mark_dirty(part);
  blurSurface(part, sigma);
  cairo_surface_flush(part);
  const auto at = [&](int x, int y) -> uint32_t { return partData[static_cast<std::ptrdiff_t>(y - window[1]) * partStride + (x - window[0])]; };
  struct Sample {
    int at, first, second, weight;
  };
  // The finished pixels (columns or rows) whose samples fall among the changed blurred ones, worked out as
  // the scaling up works them out.
  const auto samples = [factor](int count, int limit, int from, int to) {
    std::vector<Sample> out;
    for (int i = std::max(0, factor * (from - 1) - 1); i < std::min(count, factor * (to + 1) + 1); ++i) {
      Sample s{i, i, i, 0};
      if (factor > 1) {
        const double pos = std::clamp((i + 0.5) / factor - 0.5, 0.0, static_cast<double>(limit - 1));
        s.first = static_cast<int>(pos);
        s.second = std::min(s.first + 1, limit - 1);
        s.weight = static_cast<int>((pos - s.first) * 256 + 0.5);
      }
      if ((s.first >= from && s.first < to) || (s.second >= from && s.second < to)) out.push_back(s);
    }
    return out;
  };
  const std::vector<Sample> columns = samples(width, sw, blurred[0], blurred[2]);
  const std::vector<Sample> rows = samples(height, sh, blurred[1], blurred[3]);
  // Each blurred row the rows read, widened once along the columns (in 8.8 fixed point, as the scaling up
  // widens it).
  std::vector<uint16_t> wide(static_cast<size_t>(needed[3] - needed[1]) * columns.size());
  std::vector<bool> widenedRows(static_cast<size_t>(needed[3] - needed[1]), false);
  const auto widened = [&](int y) {
    uint16_t* w = wide.data() + static_cast<size_t>(y - needed[1]) * columns.size();
    if (!widenedRows[static_cast<size_t>(y - needed[1])]) {
      widenedRows[static_cast<size_t>(y - needed[1])] = true;
      for (std::size_t k = 0; k < columns.size(); ++k) {
        const Sample& c = columns[k];
        w[k] = static_cast<uint16_t>(at(c.first, y) * static_cast<uint32_t>(256 - c.weight) + at(c.second, y) * static_cast<uint32_t>(c.weight));
      }
    }
    return static_cast<const uint16_t*>(w);
  };
  // Its middle written first, should it be left unwritten: the uniform box it tells of may not hold after.
  writeUniformMiddle(finished);
  cairo_surface_flush(finished);
  uint8_t* dst = cairo_image_surface_get_data(finished);
  const int stride = cairo_image_surface_get_stride(finished);
  for (const Sample& r : rows) {
    uint8_t* row = dst + static_cast<std::ptrdiff_t>(r.at) * stride;
    if (factor == 1) {
      for (const Sample& c : columns) row[c.at] = static_cast<uint8_t>(at(c.at, r.at));
      continue;
    }
    const uint32_t wa = static_cast<uint32_t>(256 - r.weight), wb = static_cast<uint32_t>(r.weight);
    const uint16_t* a = widened(r.first);
    const uint16_t* b = widened(r.second);
    for (std::size_t k = 0; k < columns.size(); ++k)
      row[columns[k].at] = static_cast<uint8_t>((a[k] * wa + b[k] * wb + (1u << 15)) >> 16);
  }
  cairo_surface_destroy(part);
  if (!rows.empty() && !columns.empty())
    cairo_surface_mark_dirty_rectangle(finished, columns.front().at, rows.front().at, columns.back().at + 1 - columns.front().at,
                                       rows.back().at + 1 - rows.front().at);
  // The uniform box the mask told of holds still where no pixel of it (nor the one before it, which it
  // copies) was worked out again.
  if (const UniformMaskBox* uniform = uniformMaskBox(finished); uniform && !rows.empty() && !columns.empty()) {
    const int l = columns.front().at, r = columns.back().at + 1, t = rows.front().at, b = rows.back().at + 1;
    const std::array<int, 4>& u = uniform->box;
    if (!(r <= u[0] - 1 || l >= u[2] || b <= u[1] - 1 || t >= u[3])) cairo_surface_set_user_data(finished, &uniformMaskKey, nullptr, nullptr);
  }
  return true;
}

const UniformMaskBox* uniformMaskBox(cairo_surface_t* finished) {
  return static_cast<const UniformMaskBox*>(cairo_surface_get_user_data(finished, &uniformMaskKey));
}

void writeUniformMiddle(cairo_surface_t* finished) {
  auto* uniform = static_cast<UniformMaskBox*>(cairo_surface_get_user_data(finished, &uniformMaskKey));
  if (!uniform) return;
  const std::array<int, 4> u = uniform->unwritten;
  uniform->unwritten = {};
  if (u[2] <= u[0] || u[3] <= u[1]) return;
  cairo_surface_flush(finished);
  uint8_t* data = cairo_image_surface_get_data(finished);
  const int stride = cairo_image_surface_get_stride(finished);
  // Each row left unwritten is a copy of the one above the first of them, padding and all.
  const uint8_t* first = data + static_cast<std::ptrdiff_t>(u[1] - 1) * stride;
  for (int y = u[1]; y < u[3]; ++y) std::memcpy(data + static_cast<std::ptrdiff_t>(y) * stride, first, static_cast<size_t>(stride));
  cairo_surface_mark_dirty_rectangle(finished, u[0], u[1], u[2] - u[0], u[3] - u[1]);
}

namespace {

// Whether the clip may let a mask laid at (x, y) be read in its unwritten rows: any clip rectangle,
// grown to whole pixels, that meets it, or a clip not told as rectangles.
bool clipReachesUnwritten(cairo_t* cr, cairo_surface_t* mask, int x, int y) {
  const UniformMaskBox* uniform = uniformMaskBox(mask);
  if (!uniform) return false;
  const std::array<int, 4>& u = uniform->unwritten;
  if (u[2] <= u[0] || u[3] <= u[1]) return false;
  cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
  bool reaches = list->status != CAIRO_STATUS_SUCCESS;
  for (int i = 0; !reaches && i < list->num_rectangles; ++i) {
    const cairo_rectangle_t& r = list->rectangles[i];
    reaches = std::floor(r.x) < x + u[2] && std::ceil(r.x + r.width) > x + u[0] && std::floor(r.y) < y + u[3] &&
              std::ceil(r.y + r.height) > y + u[1];
  }
  cairo_rectangle_list_destroy(list);
  return reaches;
}

}  // namespace

bool targetTransparentIn(cairo_t* cr, const std::array<int, 4>& box) {
  cairo_surface_t* target = cairo_get_group_target(cr);
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE || cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32)
    return false;
  double ox = 0, oy = 0, sx = 1, sy = 1;
  cairo_surface_get_device_offset(target, &ox, &oy);
  cairo_surface_get_device_scale(target, &sx, &sy);
  if (sx != 1 || sy != 1 || ox != std::round(ox) || oy != std::round(oy)) return false;
  cairo_surface_flush(target);
  const int dx = static_cast<int>(ox), dy = static_cast<int>(oy);
  const int left = std::max(0, box[0] + dx), top = std::max(0, box[1] + dy);
  const int right = std::min(cairo_image_surface_get_width(target), box[2] + dx);
  const int bottom = std::min(cairo_image_surface_get_height(target), box[3] + dy);
  const int stride = cairo_image_surface_get_stride(target);
  const unsigned char* data = cairo_image_surface_get_data(target);
  for (int row = top; row < bottom && right > left; ++row) {
    const auto* p = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(row) * stride) + left;
    if (!PixelMemoryPool::wordsAre(p, static_cast<std::size_t>(right - left), 0)) return false;
  }
  return true;
}

std::optional<DeviceTarget> deviceTarget(cairo_t* cr) {
  cairo_surface_t* target = cairo_get_group_target(cr);
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE || cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32)
    return std::nullopt;
  double ox = 0, oy = 0, sx = 1, sy = 1;
  cairo_surface_get_device_offset(target, &ox, &oy);
  cairo_surface_get_device_scale(target, &sx, &sy);
  if (sx != 1 || sy != 1 || ox != std::round(ox) || oy != std::round(oy)) return std::nullopt;
  return DeviceTarget{target, static_cast<int>(ox), static_cast<int>(oy)};
}

std::optional<Repeats> shadowRepeats(cairo_t* cr, const std::array<int, 4>& repeats, const std::array<int, 4>& extent,
                                     cairo_surface_t* mask, int maskX, int maskY, int maskWidth, int maskHeight) {
  // Shorter repeats are drawn about as fast as they are copied.
  constexpr int kWorthwhile = 64;
  const UniformMaskBox* uniform = uniformMaskBox(mask);
  const std::optional<DeviceTarget> target = deviceTarget(cr);
  if (!uniform || !target) return std::nullopt;
  Repeats r;
  r.frame = {std::min(maskX, extent[0]), std::min(maskY, extent[1]), std::max(maskX + maskWidth, extent[2]),
             std::max(maskY + maskHeight, extent[3])};
  r.frame[0] = std::max(r.frame[0], -target->dx), r.frame[1] = std::max(r.frame[1], -target->dy);
  r.frame[2] = std::min(r.frame[2], cairo_image_surface_get_width(target->surface) - target->dx);
  r.frame[3] = std::min(r.frame[3], cairo_image_surface_get_height(target->surface) - target->dy);
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
  bool one = list->status == CAIRO_STATUS_SUCCESS && list->num_rectangles == 1;
  if (one) {
    const cairo_rectangle_t& c = list->rectangles[0];
    auto whole = [](double v) { return v == std::round(v); };
    one = whole(c.x) && whole(c.y) && whole(c.width) && whole(c.height);
    if (one) {
      r.frame[0] = std::max(r.frame[0], static_cast<int>(c.x)), r.frame[1] = std::max(r.frame[1], static_cast<int>(c.y));
      r.frame[2] = std::min(r.frame[2], static_cast<int>(c.x + c.width)), r.frame[3] = std::min(r.frame[3], static_cast<int>(c.y + c.height));
    }
  }
  cairo_rectangle_list_destroy(list);
  cairo_restore(cr);
  if (!one) return std::nullopt;
  // The mask's left-out columns and rows came back as copies: they repeat in each of its rows and whole.
  r.columns = {std::max({repeats[0], maskX + uniform->box[0], r.frame[0]}), std::min({repeats[1], maskX + uniform->box[2], r.frame[2]})};
  r.rows = {std::max({repeats[2], maskY + uniform->box[1], r.frame[1]}), std::min({repeats[3], maskY + uniform->box[3], r.frame[3]})};
  if (r.columns[1] - r.columns[0] < kWorthwhile || r.rows[1] - r.rows[0] < kWorthwhile) return std::nullopt;
  return r;
}

void copyRepeats(cairo_t* cr, const Repeats& r) {
  const std::optional<DeviceTarget> target = deviceTarget(cr);
  if (!target) return;
  cairo_surface_flush(target->surface);
  unsigned char* data = cairo_image_surface_get_data(target->surface);
  const int stride = cairo_image_surface_get_stride(target->surface);
  const auto words = [&](int row) {
    return reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(row + target->dy) * stride) + target->dx;
  };
  const std::size_t copied = static_cast<std::size_t>(r.columns[1] - r.columns[0] - 1);
  // A window's worth of repeats goes past the caches.
  const bool streamed = static_cast<std::size_t>(stride) * static_cast<std::size_t>(cairo_image_surface_get_height(target->surface)) >=
                        PixelMemoryPool::kStreamedBytes;
  const auto fill = streamed ? PixelMemoryPool::streamWords : PixelMemoryPool::fillWords;
  // Along each row drawn, its pixel in the first repeated column.
  for (int row = r.frame[1]; row < r.frame[3]; ++row) {
    if (row > r.rows[0] && row < r.rows[1]) continue;
    std::uint32_t* p = words(row);
    fill(p + r.columns[0] + 1, copied, p[r.columns[0]]);
  }
  // Down the repeated rows, the first of them: its two ends copied, its middle one pixel.
  const std::uint32_t* first = words(r.rows[0]);
  for (int row = r.rows[0] + 1; row < r.rows[1]; ++row) {
    std::uint32_t* p = words(row);
    std::memcpy(p + r.frame[0], first + r.frame[0], static_cast<std::size_t>(r.columns[0] + 1 - r.frame[0]) * sizeof(std::uint32_t));
    fill(p + r.columns[0] + 1, copied, first[r.columns[0]]);
    std::memcpy(p + r.columns[1], first + r.columns[1], static_cast<std::size_t>(r.frame[2] - r.columns[1]) * sizeof(std::uint32_t));
  }
  if (streamed) PixelMemoryPool::finishStreaming();
  cairo_surface_mark_dirty_rectangle(target->surface, r.frame[0] + target->dx, r.frame[1] + target->dy, r.frame[2] - r.frame[0],
                                     r.frame[3] - r.frame[1]);
}

void maskPlainly(cairo_t* cr, cairo_surface_t* mask, int x, int y) {
  if (clipReachesUnwritten(cr, mask, x, y)) writeUniformMiddle(mask);
  if (maskSolidOnPixels(cr, mask, x, y)) return;
  // Whatever cairo may sample beside the clip's pixels is the mask's own.
  writeUniformMiddle(mask);
  cairo_mask_surface(cr, mask, x, y);
}

void maskShadow(cairo_t* cr, cairo_surface_t* mask, int x, int y) {
  const UniformMaskBox* uniform = uniformMaskBox(mask);
  // Smaller boxes would not pay for the pixel worked out for them.
  constexpr int kWorthwhile = 64 * 64;
  if (!uniform || (uniform->box[2] - uniform->box[0]) * (uniform->box[3] - uniform->box[1]) < kWorthwhile ||
      cairo_get_operator(cr) != CAIRO_OPERATOR_OVER || !clipCutsWholePixels(cr)) {
    maskPlainly(cr, mask, x, y);
    return;
  }
  const std::array<int, 4> box{x + uniform->box[0], y + uniform->box[1], x + uniform->box[2], y + uniform->box[3]};
  cairo_save(cr);
  clipOutside(cr, box, x, y, cairo_image_surface_get_width(mask), cairo_image_surface_get_height(mask));
  maskPlainly(cr, mask, x, y);
  cairo_restore(cr);
  clipChangedThroughCairo(cr);
  // A transparent mask leaves every pixel as it is.
  if (uniform->value == 0) return;
  // Over a pixel, the source masked by v is the source masked by v over a transparent pixel, composed over
  // it: that colour is worked out by the same masking and filled over the box, one pixel repeated.
  cairo_surface_t* pixel = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_surface_t* coverage = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_surface_flush(coverage);
  cairo_image_surface_get_data(coverage)[0] = uniform->value;
  cairo_surface_mark_dirty(coverage);
  cairo_t* c = cairo_create(pixel);
  cairo_set_source(c, cairo_get_source(cr));
  cairo_mask_surface(c, coverage, 0, 0);
  cairo_destroy(c);
  cairo_surface_destroy(coverage);
  cairo_save(cr);
  // Over pixels that hold nothing, the colour composed over is the colour itself: it is copied there.
  if (targetTransparentIn(cr, box)) cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, pixel, 0, 0);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_new_path(cr);
  cairo_rectangle(cr, box[0], box[1], box[2] - box[0], box[3] - box[1]);
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_surface_destroy(pixel);
}

bool clipHoldsWhole(cairo_t* cr, const std::array<int, 4>& box) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  if (m.xy != 0 || m.yx != 0) return false;
  cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
  bool holds = list->status == CAIRO_STATUS_SUCCESS && list->num_rectangles == 1;
  if (holds) {
    const cairo_rectangle_t& c = list->rectangles[0];
    double xs[2] = {c.x, c.x + c.width}, ys[2] = {c.y, c.y + c.height};
    for (int k = 0; k < 2; ++k) cairo_user_to_device(cr, &xs[k], &ys[k]);
    // The pixels the clip covers whole; a little slack for the trip through user space.
    constexpr double kSlack = 1e-6;
    holds = std::ceil(std::min(xs[0], xs[1]) - kSlack) <= box[0] && std::ceil(std::min(ys[0], ys[1]) - kSlack) <= box[1] &&
            std::floor(std::max(xs[0], xs[1]) + kSlack) >= box[2] && std::floor(std::max(ys[0], ys[1]) + kSlack) >= box[3];
  }
  cairo_rectangle_list_destroy(list);
  return holds;
}

bool maskShadowUnder(cairo_t* cr, cairo_surface_t* mask, int x, int y, const std::array<int, 4>& opaque) {
  const std::optional<DeviceTarget> target = deviceTarget(cr);
  if (!target || cairo_get_operator(cr) != CAIRO_OPERATOR_OVER) return false;
  const int mw = cairo_image_surface_get_width(mask), mh = cairo_image_surface_get_height(mask);
  const int tw = cairo_image_surface_get_width(target->surface), th = cairo_image_surface_get_height(target->surface);
  // Laid on the target's pixels alone: the clip need hold only the mask's part that falls on them.
  const int left = std::max(x, -target->dx), top = std::max(y, -target->dy);
  const int right = std::min(x + mw, tw - target->dx), bottom = std::min(y + mh, th - target->dy);
  if (!clipHoldsWhole(cr, {left, top, std::max(left, right), std::max(top, bottom)})) return false;
  // The colour as cairo hands it to the compositor: the source painted over one transparent pixel.
  cairo_surface_t* pixel = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* c = cairo_create(pixel);
  cairo_set_source(c, cairo_get_source(cr));
  cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
  cairo_paint(c);
  cairo_destroy(c);
  cairo_surface_flush(pixel);
  const std::uint32_t colour = *reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(pixel));
  cairo_surface_destroy(pixel);
  cairo_surface_flush(mask);
  if (right <= left || bottom <= top || colour == 0) return true;
  // The mask's rows left unwritten are read from the one they copy, and stay unwritten.
  const UniformMaskBox* uniform = uniformMaskBox(mask);
  const int unwrittenFrom = uniform ? uniform->unwritten[1] : 0, unwrittenTo = uniform && uniform->unwritten[2] > uniform->unwritten[0] ? uniform->unwritten[3] : 0;
  cairo_surface_flush(target->surface);
  unsigned char* data = cairo_image_surface_get_data(target->surface);
  const int stride = cairo_image_surface_get_stride(target->surface), mstride = cairo_image_surface_get_stride(mask);
  const unsigned char* mdata = cairo_image_surface_get_data(mask);
  // The compositor's rounded product of two 8-bit values.
  const auto mul = [](std::uint32_t a, std::uint32_t b) {
    const std::uint32_t t = a * b + 0x80;
    return (t + (t >> 8)) >> 8;
  };
  // Eight pixels a step where the processor has the wide steps; else the source masked by each mask
  // value, as over a transparent pixel, looked up.
  const bool wide = composesOnPixels();
  std::array<std::uint32_t, 256> masked{};
  if (!wide)
    for (std::uint32_t v = 1; v < 256; ++v)
      for (int shift = 0; shift < 32; shift += 8) masked[v] |= mul((colour >> shift) & 0xff, v) << shift;
  for (int row = top; row < bottom; ++row) {
    auto* d = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(row + target->dy) * stride) + target->dx;
    const int maskRow = row - y >= unwrittenFrom && row - y < unwrittenTo ? unwrittenFrom - 1 : row - y;
    const unsigned char* m = mdata + static_cast<std::ptrdiff_t>(maskRow) * mstride - x;
    const auto lay = [&](int from, int to) {
      if (wide) {
        composeOverMaskedColour(d + from, m + from, to - from, colour);
        return;
      }
      for (int col = from; col < to; ++col) {
        const std::uint32_t over = d[col];
        if (!over) {
          d[col] = masked[m[col]];
          continue;
        }
        const std::uint32_t under = 255 - (over >> 24), sp = masked[m[col]];
        if (!under || !sp) continue;
        std::uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
          const std::uint32_t sum = ((over >> shift) & 0xff) + mul((sp >> shift) & 0xff, under);
          out |= std::min<std::uint32_t>(sum, 255) << shift;
        }
        d[col] = out;
      }
    };
    // Under the opaque box the pixels stay as they are.
    if (row >= opaque[1] && row < opaque[3] && opaque[2] > opaque[0]) {
      lay(left, std::min(right, std::max(left, opaque[0])));
      lay(std::max(left, std::min(right, opaque[2])), right);
    } else {
      lay(left, right);
    }
  }
  cairo_surface_mark_dirty_rectangle(target->surface, left + target->dx, top + target->dy, right - left, bottom - top);
  return true;
}

// The A8 surface `small` scaled up by `factor` to w x h with bilinear sampling at pixel centres. Each
// source row is widened once (kept in 8.8 fixed point) and every output row blends two widened rows.
cairo_surface_t* upsampled(cairo_surface_t* small, int factor, int w, int h) {
  cairo_surface_flush(small);
  const uint8_t* src = cairo_image_surface_get_data(small);
  const int sw = cairo_image_surface_get_width(small), sh = cairo_image_surface_get_height(small);
  const int sstride = cairo_image_surface_get_stride(small);
  // Every pixel is blended below.
  cairo_surface_t* out = unclearedMask(w, h);
  uint8_t* dst = cairo_image_surface_get_data(out);
  const int stride = cairo_image_surface_get_stride(out);
  auto position = [factor](int i, int limit, int& first, int& second, int& weight) {
    const double at = std::clamp((i + 0.5) / factor - 0.5, 0.0, static_cast<double>(limit - 1));
    first = static_cast<int>(at);
    second = std::min(first + 1, limit - 1);
    weight = static_cast<int>((at - first) * 256 + 0.5);
  };
  std::vector<int> col0(w), col1(w), colWeight(w);
  for (int x = 0; x < w; ++x) position(x, sw, col0[x], col1[x], colWeight[x]);
  // At twice the size (a shadow's mask) the columns between the first and the last follow one pattern:
  // output 2k lies a quarter pixel before source k, output 2k + 1 a quarter after it. Those are widened
  // from neighbouring source pixels, without looking the columns up.
  int pairedFrom = w, pairedTo = w;
  if (factor == 2 && sw >= 2) {
    pairedFrom = 1;
    pairedTo = std::min(w, 2 * sw - 1);
    for (int x = pairedFrom; x < pairedTo; ++x) {
      const bool even = x % 2 == 0;
      if (col0[x] != (even ? x / 2 - 1 : x / 2) || col1[x] != col0[x] + 1 || colWeight[x] != (even ? 192 : 64)) {
        pairedFrom = pairedTo = w;
        break;
      }
    }
  }
  std::vector<uint16_t> wideA(w), wideB(w);
  int rowA = -1, rowB = -1;
  auto widen = [&](int row, std::vector<uint16_t>& into) {
    const uint8_t* r = src + row * sstride;
    uint16_t* o = into.data();
    for (int x = 0; x < std::min(pairedFrom, w); ++x)
      o[x] = static_cast<uint16_t>(r[col0[x]] * (256 - colWeight[x]) + r[col1[x]] * colWeight[x]);
    int x = pairedFrom;
#if defined(__SSE2__)
    // Sixteen outputs from eight source pairs at a time; the products stay within sixteen bits.
    const __m128i zero = _mm_setzero_si128(), near = _mm_set1_epi16(192), far = _mm_set1_epi16(64);
    for (; x + 16 < pairedTo && x / 2 + 9 <= sw; x += 16) {
      const int k = x / 2;
      const __m128i here = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r + k)), zero);
      const __m128i next = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r + k + 1)), zero);
      const __m128i after = _mm_add_epi16(_mm_mullo_epi16(here, near), _mm_mullo_epi16(next, far));
      const __m128i before = _mm_add_epi16(_mm_mullo_epi16(here, far), _mm_mullo_epi16(next, near));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + x), _mm_unpacklo_epi16(after, before));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + x + 8), _mm_unpackhi_epi16(after, before));
    }
#endif
    for (; x + 1 < pairedTo; x += 2) {
      // x odd: a quarter after source (x - 1) / 2; x + 1: a quarter before source (x + 1) / 2.
      const int k = x / 2;
      o[x] = static_cast<uint16_t>(r[k] * 192 + r[k + 1] * 64);
      o[x + 1] = static_cast<uint16_t>(r[k] * 64 + r[k + 1] * 192);
    }
    for (int x = pairedFrom + (pairedTo - pairedFrom) / 2 * 2; x < w; ++x)
      o[x] = static_cast<uint16_t>(r[col0[x]] * (256 - colWeight[x]) + r[col1[x]] * colWeight[x]);
  };
  for (int y = 0; y < h; ++y) {
    int r0, r1, rowWeight;
    position(y, sh, r0, r1, rowWeight);
    if (r0 != rowA) {
      if (r0 == rowB) {
        std::swap(wideA, wideB);
        std::swap(rowA, rowB);
      } else {
        widen(r0, wideA);
        rowA = r0;
      }
    }
    if (r1 != rowB) {
      widen(r1, wideB);
      rowB = r1;
    }
    uint8_t* __restrict row = dst + y * stride;
    const uint16_t* __restrict a = wideA.data();
    const uint16_t* __restrict b = wideB.data();
    const uint32_t wa = static_cast<uint32_t>(256 - rowWeight), wb = static_cast<uint32_t>(rowWeight);
    int x = 0;
#if defined(__SSE2__)
    // a wa + b wb as one multiply-add of signed halves: with a' = a - 2^15 and b' = b - 2^15 it is
    // a' wa + b' wb + 2^15 x 256, as wa + wb = 256.
    const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i weights = _mm_set1_epi32(static_cast<int>((wb << 16) | wa));
    const __m128i offset = _mm_set1_epi32((1 << 23) + (1 << 15));
    const auto blend8 = [&](int at) {
      const __m128i sa = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at)), flip);
      const __m128i sb = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at)), flip);
      const __m128i lo = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(sa, sb), weights), offset), 16);
      const __m128i hi = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(sa, sb), weights), offset), 16);
      return _mm_packs_epi32(lo, hi);
    };
    for (; x + 16 <= w; x += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_packus_epi16(blend8(x), blend8(x + 8)));
#endif
    for (; x < w; ++x) row[x] = static_cast<uint8_t>((a[x] * wa + b[x] * wb + (1u << 15)) >> 16);
  }
  cairo_surface_mark_dirty(out);
  return out;
}

// What the mask of a shadow cast from a layer's pattern depends on besides the layer's pixels.
CastShadowGeometry castGeometry(const cairo_matrix_t& ctm, cairo_pattern_t* pattern, double x0, double y0, int w,
                                int h, int fullWidth, int fullHeight, int factor, double sigma) {
  CastShadowGeometry g;
  const double drawing[6] = {ctm.xx, ctm.yx, ctm.xy, ctm.yy, ctm.x0, ctm.y0};
  std::copy(drawing, drawing + 6, g.drawing);
  cairo_matrix_t p;
  cairo_pattern_get_matrix(pattern, &p);
  const double patternMatrix[6] = {p.xx, p.yx, p.xy, p.yy, p.x0, p.y0};
  std::copy(patternMatrix, patternMatrix + 6, g.pattern);
  cairo_surface_t* surface = nullptr;
  if (cairo_pattern_get_surface(pattern, &surface) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_get_device_offset(surface, &g.device[0], &g.device[1]);
    cairo_surface_get_device_scale(surface, &g.device[2], &g.device[3]);
  }
  g.x0 = x0, g.y0 = y0;
  g.width = w, g.height = h;
  g.fullWidth = fullWidth, g.fullHeight = fullHeight;
  g.factor = factor;
  g.sigma = sigma;
  return g;
}

// mask(x, y) = the alpha of `argb` at (factor x + dx, factor y + dy), transparent outside it; the mask
// starts transparent. For a factor of 2 it is what painting `argb` into the mask under a scale of one half
// gives with the nearest filter: each mask pixel's centre falls on the corner shared by four pixels of
// `argb`, and the nearest filter takes the top left one.
void copyAlpha(cairo_surface_t* argb, cairo_surface_t* mask, int dx, int dy, int factor) {
  copyAlpha(argb, mask, dx, dy, factor, {0, 0, cairo_image_surface_get_width(mask), cairo_image_surface_get_height(mask)});
}

void copyAlpha(cairo_surface_t* argb, cairo_surface_t* mask, int dx, int dy, int factor, const std::array<int, 4>& box) {
  cairo_surface_flush(argb);
  cairo_surface_flush(mask);
  const int sw = cairo_image_surface_get_width(argb), sh = cairo_image_surface_get_height(argb);
  const int mw = cairo_image_surface_get_width(mask), mh = cairo_image_surface_get_height(mask);
  const int sstride = cairo_image_surface_get_stride(argb), mstride = cairo_image_surface_get_stride(mask);
  const unsigned char* src = cairo_image_surface_get_data(argb);
  unsigned char* dst = cairo_image_surface_get_data(mask);
  // The mask pixels whose source lies inside `argb`: factor v + d within [0, size).
  const auto ceilDiv = [](int a, int b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); };
  const int x0 = std::max({0, box[0], ceilDiv(-dx, factor)}), x1 = std::min({mw, box[2], ceilDiv(sw - dx, factor)});
  const int y0 = std::max({0, box[1], ceilDiv(-dy, factor)}), y1 = std::min({mh, box[3], ceilDiv(sh - dy, factor)});
  for (int y = y0; y < y1; ++y) {
    const auto* from = reinterpret_cast<const uint32_t*>(src + static_cast<std::ptrdiff_t>(factor * y + dy) * sstride);
    unsigned char* to = dst + static_cast<std::ptrdiff_t>(y) * mstride;
    int x = x0;
    // Sixteen mask pixels a step: the alpha bytes of the source words shifted down and packed.
    const auto alphas = [](const uint32_t* p) { return _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), 24); };
    if (factor == 1) {
      for (; x + 16 <= x1; x += 16) {
        const uint32_t* p = from + x + dx;
        const __m128i low = _mm_packs_epi32(alphas(p), alphas(p + 4)), high = _mm_packs_epi32(alphas(p + 8), alphas(p + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x), _mm_packus_epi16(low, high));
      }
      for (; x < x1; ++x) to[x] = static_cast<unsigned char>(from[x + dx] >> 24);
    } else {
      if (factor == 2) {
        // Every other word: the even lanes of each pair of loads.
        const auto evens = [&](const uint32_t* p) {
          const __m128i a = _mm_shuffle_epi32(alphas(p), _MM_SHUFFLE(3, 1, 2, 0));
          const __m128i b = _mm_shuffle_epi32(alphas(p + 4), _MM_SHUFFLE(3, 1, 2, 0));
          return _mm_unpacklo_epi64(a, b);
        };
        // A step loads 32 words from its first: the last (odd) one may lie past the row's end, so a step
        // runs only where all 32 lie within the row.
        for (; x + 16 <= x1 && 2 * x + dx + 32 <= sw; x += 16) {
          const uint32_t* p = from + 2 * x + dx;
          const __m128i low = _mm_packs_epi32(evens(p), evens(p + 8)), high = _mm_packs_epi32(evens(p + 16), evens(p + 24));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x), _mm_packus_epi16(low, high));
        }
      }
      for (; x < x1; ++x) to[x] = static_cast<unsigned char>(from[factor * x + dx] >> 24);
    }
  }
  cairo_surface_mark_dirty(mask);
}

void copyReducedAlpha(cairo_surface_t* argb, cairo_surface_t* reduced, int dx, int dy, int factor, const ShadowMaskReduction& cut) {
  const int w = cairo_image_surface_get_width(reduced), h = cairo_image_surface_get_height(reduced);
  // The reduced mask's columns from `columnsAt` on are the whole mask's `columns` further on, and so for
  // its rows: four boxes, each read from its own place in the group.
  const int columnsAt = cut.columns > 0 ? cut.columnsAt : w, rowsAt = cut.rows > 0 ? cut.rowsAt : h;
  const int skipX = factor * cut.columns, skipY = factor * cut.rows;
  copyAlpha(argb, reduced, dx, dy, factor, {0, 0, columnsAt, rowsAt});
  if (columnsAt < w) copyAlpha(argb, reduced, dx + skipX, dy, factor, {columnsAt, 0, w, rowsAt});
  if (rowsAt < h) copyAlpha(argb, reduced, dx, dy + skipY, factor, {0, rowsAt, columnsAt, h});
  if (columnsAt < w && rowsAt < h) copyAlpha(argb, reduced, dx + skipX, dy + skipY, factor, {columnsAt, rowsAt, w, h});
}

// Clips to the frame (x, y, width, height) less the box (left, top, right, bottom), all in device pixels
// under an identity transform.
void clipOutside(cairo_t* cr, const std::array<int, 4>& box, int x, int y, int width, int height) {
  const int l = std::max(box[0], x), t = std::max(box[1], y);
  const int r = std::min(box[2], x + width), b = std::min(box[3], y + height);
  if (r <= l || b <= t) return;
  cairo_new_path(cr);
  cairo_rectangle(cr, x, y, width, t - y);
  cairo_rectangle(cr, x, b, width, y + height - b);
  cairo_rectangle(cr, x, t, l - x, b - t);
  cairo_rectangle(cr, r, t, x + width - r, b - t);
  cairo_clip(cr);
  clipChangedThroughCairo(cr);
}

void clipOutside(cairo_t* cr, const std::array<int, 4>& box, const std::array<int, 4>& columns, int x, int y, int width, int height) {
  const int l = std::max(box[0], x), t = std::max(box[1], y);
  const int r = std::min(box[2], x + width), b = std::min(box[3], y + height);
  // Columns within the box's, reaching past it above or below: otherwise the box alone.
  const int cl = std::max(columns[0], l), cr_ = std::min(columns[2], r);
  const int ct = std::max(columns[1], y), cb = std::min(columns[3], y + height);
  if (r <= l || b <= t || cr_ <= cl || ct > t || cb < b || (ct == t && cb == b)) {
    clipOutside(cr, box, x, y, width, height);
    return;
  }
  cairo_new_path(cr);
  // Above and below the columns, whole rows; beside the columns, then beside the box, then beside the columns.
  cairo_rectangle(cr, x, y, width, ct - y);
  cairo_rectangle(cr, x, cb, width, y + height - cb);
  const int bands[3][4] = {{ct, t, cl, cr_}, {t, b, l, r}, {b, cb, cl, cr_}};
  for (const auto& band : bands) {
    if (band[1] <= band[0]) continue;
    cairo_rectangle(cr, x, band[0], band[2] - x, band[1] - band[0]);
    cairo_rectangle(cr, band[3], band[0], x + width - band[3], band[1] - band[0]);
  }
  cairo_clip(cr);
  clipChangedThroughCairo(cr);
}

GraphicsContext::ShadowFrame GraphicsContext::shadowFrame(const Rect& userBounds) const {
  // Device-space bounds of the drawing, grown by the blur.
  double xs[4] = {userBounds.minX(), userBounds.maxX(), userBounds.minX(), userBounds.maxX()};
  double ys[4] = {userBounds.minY(), userBounds.minY(), userBounds.maxY(), userBounds.maxY()};
  double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
  for (int i = 0; i < 4; ++i) {
    cairo_user_to_device(cr_, &xs[i], &ys[i]);
    x0 = std::min(x0, xs[i]), x1 = std::max(x1, xs[i]), y0 = std::min(y0, ys[i]), y1 = std::max(y1, ys[i]);
  }
  ShadowFrame f;
  f.sigma = gs_.shadowBlur / 2 * scale_;
  const double pad = std::ceil(f.sigma * 3 + 2);
  x0 = std::floor(x0 - pad), y0 = std::floor(y0 - pad), x1 = std::ceil(x1 + pad), y1 = std::ceil(y1 + pad);
  // A wide blur is smooth enough to compute at a coarser grid and scale back up: the mask is drawn
  // and blurred at 1/factor of the device resolution, which cuts the blur's work by factor squared.
  f.factor = f.sigma >= 6 ? 2 : 1;
  f.x0 = x0, f.y0 = y0;
  f.width = static_cast<int>(std::ceil((x1 - x0) / f.factor));
  f.height = static_cast<int>(std::ceil((y1 - y0) / f.factor));
  f.fullWidth = static_cast<int>(x1 - x0), f.fullHeight = static_cast<int>(y1 - y0);
  f.valid = f.width > 0 && f.height > 0 && f.width < 16384 && f.height < 16384;
  return f;
}

}  // namespace quillmere::platform::ui
