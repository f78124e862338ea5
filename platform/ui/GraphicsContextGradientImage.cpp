// GraphicsContext's concentric gradients on an upright pixel grid: their colours worked out once per
// position into a table, then written run by run into an image that stands for the gradient as the
// source of the fill. Cairo's own radial pattern works each pixel out from its stops afresh, which costs
// about sixty instructions a pixel; a large wash is over a million pixels of a few dozen colours.
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/internal/GraphicsContextParts.h"
#include "platform/ui/PixelMemoryPool.h"
#include "platform/ui/BoundedCache.h"

#include <cairo.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace quillmere::platform::ui {

namespace {

// A stop as the pixel library interpolates it: its place in 16.16 fixed point and its colour in 16 bits
// a channel, not premultiplied.
struct FixedStop {
  std::int64_t x{0};
  std::uint16_t a{0}, r{0}, g{0}, b{0};
  friend bool operator==(const FixedStop&, const FixedStop&) = default;
};

std::uint16_t shortOf(double d) { return static_cast<std::uint16_t>(std::clamp(d, 0.0, 1.0) * 65535.0 + 0.5); }

// The gradient's premultiplied ARGB pixels at the fixed-point positions from 0 to 1 (65537 of them), and
// before 0, interpolated between stops in single precision as the pixel library's gradient walker does,
// so that a pixel at a given position gets the very bytes it would; kept as the runs of one colour they make.
class GradientColours {
 public:
  explicit GradientColours(std::vector<FixedStop> stops) : stops_(std::move(stops)) {
    below_ = Segment(stops_, segmentOf(-1)).at(-1);
    const bool wide = PixelMemoryPool::hasWideSteps();
    // The places where the colour changes and each run's colour: -1 stands for every place before 0 and
    // 65536 for every place from it on. The places' colours are worked out a stretch at a time and only
    // their runs kept: a gradient of 65537 places has a few hundred colours.
    runStarts_.push_back(-1);
    runColours_.push_back(below_);
    std::uint32_t last = below_;
    std::array<std::uint32_t, kStretch> colours;
    for (int base = 0; base < kPlaces; base += kStretch) {
      const int count = std::min(kStretch, kPlaces - base);
      // Segment by segment: segment n holds the places from stop n - 1's up to stop n's.
      for (int x = base; x < base + count;) {
        const std::size_t n = segmentOf(x);
        const int end = static_cast<int>(n < stops_.size() ? std::min<std::int64_t>(stops_[n].x, base + count) : base + count);
        const Segment segment(stops_, n);
        // In 32 bits, in which the places (at most 65536) convert exactly as in 64, the loop is worked
        // out several places at a time: eight a step where the processor has the wide steps.
        int i = x;
#if defined(__x86_64__)
        if (wide) i = segment.atWide(colours.data() + (x - base), x, end);
#endif
        for (; i < end; ++i) colours[static_cast<std::size_t>(i - base)] = segment.at(i);
        x = end;
      }
      // A run of one colour is passed over eight places a step where the wide steps are.
      const auto begin = [&](int k) {
        runStarts_.push_back(base + k);
        runColours_.push_back(last = colours[static_cast<std::size_t>(k)]);
      };
      if (colours[0] != last) begin(0);
      for (int k = 1; k < count;) {
#if defined(__x86_64__)
        if (wide) k = sameWide(colours.data(), k, count);
        else
#endif
          while (k < count && colours[static_cast<std::size_t>(k)] == colours[static_cast<std::size_t>(k - 1)]) ++k;
        if (k == count) break;
        begin(k++);
      }
      last = colours[static_cast<std::size_t>(count - 1)];
    }
  }
  const std::vector<FixedStop>& stops() const { return stops_; }
  std::size_t bytes() const {
    return sizeof(*this) + runStarts_.capacity() * sizeof(std::int64_t) + runColours_.capacity() * sizeof(std::uint32_t) +
           stops_.capacity() * sizeof(FixedStop);
  }

  // A place cut to the table's: below 0 is -1, and past the end is the end.
  static std::int64_t key(std::int64_t at) { return at < 0 ? -1 : std::min<std::int64_t>(at, 65536); }
  std::uint32_t colourOf(std::size_t run) const { return runColours_[run]; }
  static constexpr int kPlaces = 65537;
  // The places worked out at a time.
  static constexpr int kStretch = 4096;
  // The run of one colour that holds `key`: its first and last keys, and its number.
  struct Run {
    std::int64_t first, last;
    std::size_t number;
  };
  Run runOf(std::int64_t key) const {
    const auto next = std::upper_bound(runStarts_.begin(), runStarts_.end(), key);
    return {*(next - 1), next == runStarts_.end() ? 65536 : *next - 1, static_cast<std::size_t>(next - runStarts_.begin()) - 1};
  }
  std::size_t runs() const { return runStarts_.size(); }

 private:
  // The stops lie between two that pad the ends with the first and last colours: segment n runs from
  // stop n - 1 to stop n, segment 0 and the last one are the pads.
  std::size_t segmentOf(std::int64_t x) const {
    std::size_t n = 0;
    while (n < stops_.size() && !(x < stops_[n].x)) ++n;
    return n;
  }

  // The walker's coefficients over one segment.
  struct Segment {
    float as{0}, rs{0}, gs{0}, bs{0}, ab{0}, rb{0}, gb{0}, bb{0};
    Segment(const std::vector<FixedStop>& stops, std::size_t n) {
      const std::size_t count = stops.size();
      const bool padded = n == 0 || n == count;
      const FixedStop& left = stops[n == 0 ? 0 : n - 1];
      const FixedStop& right = stops[n == count ? count - 1 : n];
      const float la = left.a * (1.0f / 257.0f), lr = left.r * (1.0f / 257.0f), lg = left.g * (1.0f / 257.0f),
                  lb = left.b * (1.0f / 257.0f);
      const float ra = right.a * (1.0f / 257.0f), rr = right.r * (1.0f / 257.0f), rg = right.g * (1.0f / 257.0f),
                  rbl = right.b * (1.0f / 257.0f);
      const float lx = static_cast<float>(left.x) * (1.0f / 65536.0f), rx = static_cast<float>(right.x) * (1.0f / 65536.0f);
      if (padded || std::abs(rx - lx) < 1e-5f) {
        ab = (la + ra) / 2.0f;
        rb = (lr + rr) / 510.0f;
        gb = (lg + rg) / 510.0f;
        bb = (lb + rbl) / 510.0f;
      } else {
        const float w = 1.0f / (rx - lx);
        ab = (la * rx - ra * lx) * w;
        rb = (lr * rx - rr * lx) * w * (1.0f / 255.0f);
        gb = (lg * rx - rg * lx) * w * (1.0f / 255.0f);
        bb = (lb * rx - rbl * lx) * w * (1.0f / 255.0f);
        as = (ra - la) * w;
        rs = (rr - lr) * w * (1.0f / 255.0f);
        gs = (rg - lg) * w * (1.0f / 255.0f);
        bs = (rbl - lb) * w * (1.0f / 255.0f);
      }
    }
    std::uint32_t at(int x) const {
      const float y = static_cast<float>(x) * (1.0f / 65536.0f);
      const float a = as * y + ab;
      const float r = a * (rs * y + rb), g = a * (gs * y + gb), b = a * (bs * y + bb);
      const auto byte = [](float v) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(v + 0.5f)); };
      return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
    }
#if defined(__x86_64__)
    // `at` for the places from `from` eight at a time, the same single-precision steps in each lane (a
    // multiply and then an add, and the byte the low one of the truncated sum), up to the last whole step
    // before `end`, into `out` from its start; the first place not written.
    __attribute__((target("avx2"))) int atWide(std::uint32_t* out, int from, int end) const {
      const __m256 unit = _mm256_set1_ps(1.0f / 65536.0f), half = _mm256_set1_ps(0.5f);
      const __m256 vas = _mm256_set1_ps(as), vab = _mm256_set1_ps(ab), vrs = _mm256_set1_ps(rs), vrb = _mm256_set1_ps(rb);
      const __m256 vgs = _mm256_set1_ps(gs), vgb = _mm256_set1_ps(gb), vbs = _mm256_set1_ps(bs), vbb = _mm256_set1_ps(bb);
      const __m256i low = _mm256_set1_epi32(0xff), steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
      int i = from;
      for (; i + 8 <= end; i += 8) {
        const __m256 y = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(i), steps)), unit);
        const __m256 a = _mm256_add_ps(_mm256_mul_ps(vas, y), vab);
        const __m256 r = _mm256_mul_ps(a, _mm256_add_ps(_mm256_mul_ps(vrs, y), vrb));
        const __m256 g = _mm256_mul_ps(a, _mm256_add_ps(_mm256_mul_ps(vgs, y), vgb));
        const __m256 b = _mm256_mul_ps(a, _mm256_add_ps(_mm256_mul_ps(vbs, y), vbb));
        const __m256i byteA = _mm256_and_si256(_mm256_cvttps_epi32(_mm256_add_ps(a, half)), low);
        const __m256i byteR = _mm256_and_si256(_mm256_cvttps_epi32(_mm256_add_ps(r, half)), low);
        const __m256i byteG = _mm256_and_si256(_mm256_cvttps_epi32(_mm256_add_ps(g, half)), low);
        const __m256i byteB = _mm256_and_si256(_mm256_cvttps_epi32(_mm256_add_ps(b, half)), low);
        const __m256i pixel = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(byteA, 24), _mm256_slli_epi32(byteR, 16)),
                                              _mm256_or_si256(_mm256_slli_epi32(byteG, 8), byteB));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + (i - from)), pixel);
      }
      return i;
    }
#endif
  };

#if defined(__x86_64__)
  // The first place from `from` (at least 1) whose colour differs from the one before it, passing eight
  // places a step; `end` where none before it does.
  __attribute__((target("avx2"))) static int sameWide(const std::uint32_t* table, int from, int end) {
    int x = from;
    for (; x + 8 <= end; x += 8) {
      const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table + x));
      const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table + x - 1));
      const int differs = ~_mm256_movemask_epi8(_mm256_cmpeq_epi32(here, before));
      if (differs) return x + __builtin_ctz(static_cast<unsigned>(differs)) / 4;
    }
    for (; x < end; ++x)
      if (table[x] != table[x - 1]) return x;
    return end;
  }
#endif

  std::vector<FixedStop> stops_;
  std::vector<std::int64_t> runStarts_;
  std::vector<std::uint32_t> runColours_;
  std::uint32_t below_{0};
};

// The last index from `first` to `last` at which `holds` is true, where it is true at `first` and, past
// some index, false: looked for from `guess` outward, in steps that double.
template <class Holds>
int lastHolding(int first, int last, int guess, const Holds& holds) {
  guess = std::clamp(guess, first, last);
  int good = first, bad = last + 1;
  if (holds(guess)) {
    good = guess;
    for (int step = 1; good + step < bad; step *= 2) {
      if (!holds(good + step)) {
        bad = good + step;
        break;
      }
      good += step;
    }
  } else {
    bad = guess;
    for (int step = 1; bad - step > good; step *= 2) {
      if (holds(bad - step)) {
        good = bad - step;
        break;
      }
      bad -= step;
    }
  }
  while (bad - good > 1) {
    const int mid = good + (bad - good) / 2;
    (holds(mid) ? good : bad) = mid;
  }
  return good;
}

// The tables of the last few gradients drawn: a window draws the same few washes over and over.
const GradientColours& coloursFor(std::vector<FixedStop> stops) {
  // A few kilobytes each: a window's washes and then some.
  thread_local BoundedCache<GradientColours> kept("gradient colours", 128u << 10);
  CacheHash h;
  for (const FixedStop& f : stops) {
    h.mix(static_cast<std::uint64_t>(f.x));
    h.mix(static_cast<std::uint64_t>(f.a) << 48 | static_cast<std::uint64_t>(f.r) << 32 | static_cast<std::uint64_t>(f.g) << 16 | f.b);
  }
  if (const GradientColours* found = kept.find(h.value, [&](const GradientColours& c) { return c.stops() == stops; })) return *found;
  GradientColours made(std::move(stops));
  const std::size_t bytes = made.bytes();
  return *kept.keep(h.value, std::move(made), bytes);
}

// The stops as the pattern holds them: in order of place (equal places in the order given). None for
// a gradient of one colour, drawn as that colour, or of no colour, not drawn at all: cairo's way.
std::vector<FixedStop> drawnStops(const Gradient& gradient, Appearance appearance) {
  std::vector<GradientStop> ordered = gradient.stops;
  for (GradientStop& s : ordered) s.location = std::clamp(s.location, 0.0, 1.0);
  std::stable_sort(ordered.begin(), ordered.end(), [](const GradientStop& a, const GradientStop& b) { return a.location < b.location; });
  std::vector<FixedStop> stops;
  bool varies = false, shows = false;
  for (const GradientStop& s : ordered) {
    const RGBA c = s.color.resolve(appearance);
    const FixedStop f{static_cast<std::int64_t>(std::lround(s.location * 65536.0)), shortOf(c.alpha), shortOf(c.red), shortOf(c.green),
                      shortOf(c.blue)};
    if (!stops.empty() && (f.a != stops.front().a || f.r != stops.front().r || f.g != stops.front().g || f.b != stops.front().b))
      varies = true;
    shows = shows || f.a > 0;
    stops.push_back(f);
  }
  if (!varies || !shows) stops.clear();
  return stops;
}

}  // namespace

struct ConcentricGradientPixels::Grid {
  const GradientColours* colours{nullptr};
  // The first pixel's place on the target and the pixels a side.
  int x0{0}, y0{0}, width{0}, height{0};
  // From user space to the target's pixels.
  double kx{1}, ky{1}, tx{0}, ty{0};
  double startRadius{0}, toFixed{1};
  // Each column's and row's square of its distance from the centre in the gradient's units.
  std::vector<double> columns, rows;
  // The row of equal squares before the centre that each row past it mirrors, or -1.
  std::vector<int> rowFrom;
  // The stretches of columns along which the squares only fall or only rise.
  std::vector<std::pair<int, int>> stretches;
  // Columns of the rising stretch up to `mirroredEnd` that share the square of column `mirror` less them.
  int mirror{0}, mirroredEnd{-1};
};

ConcentricGradientPixels::ConcentricGradientPixels(std::unique_ptr<Grid> grid) : grid_(std::move(grid)) {}
ConcentricGradientPixels::~ConcentricGradientPixels() = default;

std::unique_ptr<ConcentricGradientPixels> ConcentricGradientPixels::make(cairo_t* cr, const ConcentricGradient& g, const Gradient& gradient,
                                                                         Appearance appearance, const Rect& reach) {
  if (!(g.endRadius > g.startRadius) || g.startRadius < 0 || !(g.semiAxes.width > 0) || !(g.semiAxes.height > 0) ||
      gradient.stops.size() < 2)
    return nullptr;
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  if (m.xy != 0 || m.yx != 0 || !(m.xx > 0) || !(m.yy > 0)) return nullptr;
  cairo_surface_t* target = cairo_get_group_target(cr);
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return nullptr;

  std::vector<FixedStop> stops = drawnStops(gradient, appearance);
  if (stops.empty()) return nullptr;

  auto grid = std::make_unique<Grid>();
  Grid& d = *grid;
  // From user space to the target's pixels.
  double sx = 1, sy = 1, ox = 0, oy = 0;
  cairo_surface_get_device_scale(target, &sx, &sy);
  cairo_surface_get_device_offset(target, &ox, &oy);
  const double kx = sx * m.xx, ky = sy * m.yy, tx = sx * m.x0 + ox, ty = sy * m.y0 + oy;
  d.kx = kx, d.ky = ky, d.tx = tx, d.ty = ty;

  // The pixels the fill can reach: the path's bounds with a pixel more, within the clip and the target.
  double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
  cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
  const double left = std::max({kx * reach.minX() + tx, kx * cx0 + tx, 0.0});
  const double top = std::max({ky * reach.minY() + ty, ky * cy0 + ty, 0.0});
  const double right = std::min({kx * reach.maxX() + tx, kx * cx1 + tx, static_cast<double>(cairo_image_surface_get_width(target))});
  const double bottom = std::min({ky * reach.maxY() + ty, ky * cy1 + ty, static_cast<double>(cairo_image_surface_get_height(target))});
  if (!(right > left) || !(bottom > top)) return nullptr;
  const int x0 = static_cast<int>(std::floor(left)) - 1, y0 = static_cast<int>(std::floor(top)) - 1;
  const int width = static_cast<int>(std::ceil(right)) + 1 - x0, height = static_cast<int>(std::ceil(bottom)) + 1 - y0;
  if (width <= 0 || height <= 0 || static_cast<double>(width) * height > 64e6) return nullptr;
  d.x0 = x0, d.y0 = y0, d.width = width, d.height = height;

  d.colours = &coloursFor(std::move(stops));
  // The gradient in the target's pixels: its centre, the lengths of its unit radius along each axis.
  const double centreX = kx * g.centre.x + tx, centreY = ky * g.centre.y + ty;
  const double unitX = kx * g.semiAxes.width, unitY = ky * g.semiAxes.height;
  d.startRadius = g.startRadius;
  d.toFixed = 65536.0 / (g.endRadius - g.startRadius);
  std::vector<double>& columns = d.columns;
  columns.resize(static_cast<std::size_t>(width));
  for (int i = 0; i < width; ++i) {
    const double u = (x0 + i + 0.5 - centreX) / unitX;
    columns[static_cast<std::size_t>(i)] = u * u;
  }
  std::vector<double>& rows = d.rows;
  rows.resize(static_cast<std::size_t>(height));
  for (int j = 0; j < height; ++j) {
    const double v = (y0 + j + 0.5 - centreY) / unitY;
    rows[static_cast<std::size_t>(j)] = v * v;
  }
  // A pixel's colour follows from its column's and its row's squares alone: where the gradient's centre
  // falls on or between pixel centres, the rows past it mirror those before it with the very same squares,
  // and are copied rather than worked out again.
  d.rowFrom.assign(rows.size(), -1);
  {
    const int n = static_cast<int>(rows.size());
    int split = 0;
    while (split + 1 < n && rows[static_cast<std::size_t>(split + 1)] < rows[static_cast<std::size_t>(split)]) ++split;
    for (int k = split + 1; k < n; ++k)
      for (const int r : {2 * split - k, 2 * split + 1 - k})
        if (r >= 0 && r <= split && rows[static_cast<std::size_t>(r)] == rows[static_cast<std::size_t>(k)]) {
          d.rowFrom[static_cast<std::size_t>(k)] = r;
          break;
        }
  }
  // Along a row the columns' squares fall and then rise, and the place along the gradient (a square root
  // of their sum with the row's, scaled and cut, each step keeping the order) falls and rises with them:
  // in each stretch of one direction a run of one colour is a stretch of columns, found by its ends and
  // filled whole. Where a run ended in the row before, it mostly ends again.
  for (int i = 0; i < width;) {
    int j = i, direction = 0;
    while (j + 1 < width) {
      const double a = columns[static_cast<std::size_t>(j)], b = columns[static_cast<std::size_t>(j + 1)];
      const int step = b < a ? -1 : b > a ? 1 : 0;
      if (step != 0 && direction != 0 && step != direction) break;
      if (step != 0) direction = step;
      ++j;
    }
    d.stretches.emplace_back(i, j);
    i = j + 1;
  }
  // The columns past the centre mirror those before it as the rows do: where the centre falls on or
  // between pixel centres, a column of the rising stretch from its start up to `mirroredEnd` has the very
  // square of column `mirror` less it in the falling one, and takes each run found there as well.
  if (d.stretches.size() == 2) {
    const auto [fallFirst, fallLast] = d.stretches[0];
    const int riseFirst = d.stretches[1].first, riseLast = d.stretches[1].second;
    for (const int c : {riseFirst + fallLast, riseFirst + fallLast - 1, riseFirst + fallLast - 2}) {
      int k = riseFirst;
      while (k <= riseLast && c - k >= fallFirst && c - k <= fallLast &&
             columns[static_cast<std::size_t>(c - k)] == columns[static_cast<std::size_t>(k)])
        ++k;
      if (k > riseFirst) {
        d.mirror = c, d.mirroredEnd = k - 1;
        break;
      }
    }
  }
  return std::unique_ptr<ConcentricGradientPixels>(new ConcentricGradientPixels(std::move(grid)));
}

std::array<int, 4> ConcentricGradientPixels::extent() const {
  const Grid& d = *grid_;
  return {d.x0, d.y0, d.x0 + d.width, d.y0 + d.height};
}

void ConcentricGradientPixels::write(const std::array<int, 4>& box, std::uint32_t* to, std::ptrdiff_t stride) const {
  const Grid& d = *grid_;
  const GradientColours& colours = *d.colours;
  // In the grid's columns and rows.
  const int i0 = std::max(box[0] - d.x0, 0), j0 = std::max(box[1] - d.y0, 0);
  const int i1 = std::min(box[2] - d.x0, d.width), j1 = std::min(box[3] - d.y0, d.height);
  if (i1 <= i0 || j1 <= j0) return;
  // The grid's column i of row j: `to` holds the box's first pixel.
  const auto at = [&](int j, int i) { return to + static_cast<std::ptrdiff_t>(d.y0 + j - box[1]) * stride + (d.x0 + i - box[0]); };
  // Columns are mirrored across the centre only for whole rows: a box's part past the centre need not
  // hold the columns it mirrors.
  const bool whole = i0 == 0 && i1 == d.width;
  const int mirroredEnd = whole ? d.mirroredEnd : -1;
  // Where each run ended in each stretch of the row before.
  std::vector<int> endBefore(d.stretches.size() * colours.runs(), -1);
  for (int j = j0; j < j1; ++j) {
    if (const int m = d.rowFrom[static_cast<std::size_t>(j)]; m >= j0) {
      std::copy(at(m, i0), at(m, i0) + (i1 - i0), at(j, i0));
      continue;
    }
    const double vv = d.rows[static_cast<std::size_t>(j)];
    // The place along the gradient in 16.16 fixed point, cut toward zero as the pixel library cuts it.
    const auto keyAt = [&](int i) {
      return GradientColours::key(
          static_cast<std::int64_t>((std::sqrt(d.columns[static_cast<std::size_t>(i)] + vv) - d.startRadius) * d.toFixed));
    };
    for (std::size_t s = 0; s < d.stretches.size(); ++s) {
      const int from = std::max(d.stretches[s].first, i0), last = std::min(d.stretches[s].second, i1 - 1);
      const int first = s == 1 && mirroredEnd >= from ? mirroredEnd + 1 : from;
      for (int i = first; i <= last;) {
        const GradientColours::Run run = colours.runOf(keyAt(i));
        int& before = endBefore[s * colours.runs() + run.number];
        const int end = lastHolding(i, last, before, [&](int k) {
          const std::int64_t key = keyAt(k);
          return key >= run.first && key <= run.last;
        });
        const std::uint32_t colour = colours.colourOf(run.number);
        PixelMemoryPool::fillWords(at(j, i), static_cast<std::size_t>(end + 1 - i), colour);
        if (s == 0 && mirroredEnd >= 0) {
          const int a = std::max(d.mirror - end, d.stretches[1].first), b = std::min(d.mirror - i, mirroredEnd);
          if (b >= a) PixelMemoryPool::fillWords(at(j, a), static_cast<std::size_t>(b + 1 - a), colour);
        }
        before = end;
        i = end + 1;
      }
    }
  }
}

bool ConcentricGradientPixels::setSource(cairo_t* cr, const std::optional<std::array<int, 4>>& box) const {
  const Grid& d = *grid_;
  const std::array<int, 4> all = extent();
  std::array<int, 4> b = box ? *box : all;
  b = {std::max(b[0], all[0]), std::max(b[1], all[1]), std::min(b[2], all[2]), std::min(b[3], all[3])};
  if (b[2] <= b[0] || b[3] <= b[1]) return false;
  cairo_surface_t* image = PixelMemoryPool::shared().makeUnsetARGBSurface(b[2] - b[0], b[3] - b[1]);
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    return false;
  }
  cairo_surface_flush(image);
  write(b, reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(image)), cairo_image_surface_get_stride(image) / 4);
  cairo_surface_mark_dirty(image);

  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image);
  cairo_surface_destroy(image);
  // User space to the image's pixels: a whole-pixel step from the target's, with a scale a hair off one
  // (a millionth of a millionth: no sample moves) that keeps cairo from its shortcuts for an image at a
  // whole-pixel step, which round a partly covered pixel otherwise on a fresh layer than on a target drawn
  // before; so the gradient gives the same bytes drawn in a layer as drawn straight, as cairo's own did.
  cairo_matrix_t toImage;
  cairo_matrix_init(&toImage, d.kx * (1 + 1e-12), 0, 0, d.ky, d.tx - b[0], d.ty - b[1]);
  cairo_pattern_set_matrix(pattern, &toImage);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_set_source(cr, pattern);
  cairo_pattern_destroy(pattern);
  return true;
}

}  // namespace quillmere::platform::ui
