// A picture composed with one alpha (full strength too, its equal rows told over target rows alike or
// not), a kept picture composed by its rows' runs, a part of a picture composed over one pixel, and a
// solid colour through a mask, straight onto a target's pixels give the bytes cairo's paint and mask give,
// for rows of any length, any place on the target and a clip of whole pixels (a box of the picture known
// opaque, or each row's opaque run, copied at full strength); under a clip that cuts pixels they are left
// to cairo.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/ui/PixelCompositor.h"
#include "tests/support/BitmapBytes.h"

namespace quillmere::platform::ui {
namespace {

using SurfacePtr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// Random pixels (transparent, opaque or translucent), each row of one pixel where `flat`, or runs of
// `run` equal pixels along each row; where `band` is set, the rows repeat in bands of that many.
SurfacePtr picture(int w, int h, std::uint32_t seed, bool flat = false, int run = 1, int band = 0) {
  SurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h), &cairo_surface_destroy);
  cairo_surface_flush(s.get());
  unsigned char* data = cairo_image_surface_get_data(s.get());
  const int stride = cairo_image_surface_get_stride(s.get());
  std::uint32_t r = seed;
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
    for (int x = 0; x < w; ++x) {
      if (flat ? x == 0 : x % run == 0) r = r * 1664525u + 1013904223u;
      const std::uint32_t kind = (r >> 28) % 4;
      const std::uint32_t a = kind == 0 ? 0 : kind == 1 ? 255 : (r >> 8) & 0xff;
      auto channel = [&](int shift) { return a ? ((r >> shift) & 0xff) % (a + 1) : 0; };
      row[x] = (a << 24) | (channel(0) << 16) | (channel(5) << 8) | channel(11);
    }
    if (band && y % band) std::memcpy(row, data + (y - y % band) * stride, static_cast<std::size_t>(w) * sizeof(std::uint32_t));
  }
  cairo_surface_mark_dirty(s.get());
  return s;
}

// Every pixel of `box` (left, top, right, bottom) of the premultiplied picture made opaque, keeping its colour.
void makeOpaque(cairo_surface_t* s, const std::array<int, 4>& box) {
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = box[1]; y < box[3]; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
    for (int x = box[0]; x < box[2]; ++x) row[x] |= 0xff000000u;
  }
  cairo_surface_mark_dirty(s);
}

// The first and last `n` pixels of every row of the picture made transparent.
void clearEnds(cairo_surface_t* s, int n) {
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s), w = cairo_image_surface_get_width(s);
  for (int y = 0; y < cairo_image_surface_get_height(s); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
    for (int x = 0; x < n; ++x) row[x] = row[w - 1 - x] = 0;
  }
  cairo_surface_mark_dirty(s);
}

TEST(PixelCompositorTest, ComposedOnWholePixelsTheyAreTheBytesCairoPaints) {
  if (!composesOnPixels()) GTEST_SKIP() << "cairo composes on this processor";
  struct Case {
    const char* name;
    int w, h;      // the picture
    int x, y;      // its place on the target
    double clip[4];  // x, y, width, height on the target
    double alpha;
    bool flat{false};  // the picture and the target flat along their rows
    // A box of the picture (left, top, right, bottom, in its pixels) made opaque and given as such.
    std::array<int, 4> opaque{};
    // The picture's rows' runs given, measured, with `clear` columns at each end of every row made clear.
    bool runs{false};
    int clear{0};
    // The picture's rows repeat in bands of `band` rows, told as equal rows, over a target whose rows
    // repeat in bands of `targetBand`.
    int band{0}, targetBand{0};
  };
  const Case cases[] = {
      {"one pixel", 1, 1, 3, 4, {0, 0, 40, 30}, 0.5},
      {"a short row", 7, 3, 0, 0, {0, 0, 40, 30}, 0.25},
      {"rows of whole steps", 16, 5, 2, 1, {0, 0, 40, 30}, 0.737},
      {"rows with a tail", 29, 9, 5, 6, {0, 0, 40, 30}, 0.0042},
      {"cut by the clip", 33, 20, 4, 3, {9, 7, 13, 11}, 0.91},
      {"beyond the target", 30, 25, 20, 15, {0, 0, 40, 30}, 0.998},
      {"placed before the origin", 24, 12, -5, -3, {0, 0, 40, 30}, 0.3},
      {"flat rows", 35, 9, 1, 2, {0, 0, 40, 30}, 0.6, true},
      {"at full strength", 29, 9, 5, 6, {0, 0, 40, 30}, 1},
      {"at full strength, cut by the clip", 33, 20, 4, 3, {9, 7, 13, 11}, 1},
      {"flat rows at full strength", 35, 9, 1, 2, {0, 0, 40, 30}, 1, true},
      {"an opaque box at full strength", 29, 19, 5, 6, {0, 0, 40, 30}, 1, false, {3, 2, 26, 15}},
      {"an opaque box cut by the clip", 33, 20, 4, 3, {9, 7, 13, 11}, 1, false, {2, 1, 30, 18}},
      {"an opaque box beyond the target", 30, 25, 20, 15, {0, 0, 40, 30}, 1, true, {0, 0, 30, 25}},
      {"an opaque box faded", 29, 19, 5, 6, {0, 0, 40, 30}, 0.4, false, {3, 2, 26, 15}},
      {"rows' runs at full strength", 29, 19, 5, 6, {0, 0, 40, 30}, 1, false, {3, 2, 26, 15}, true, 2},
      {"rows' runs cut by the clip", 33, 20, 4, 3, {9, 7, 13, 11}, 1, false, {2, 1, 30, 18}, true, 3},
      {"rows' runs placed before the origin", 24, 12, -5, -3, {0, 0, 40, 30}, 1, false, {1, 1, 20, 10}, true, 1},
      {"rows' runs of flat rows beyond the target", 30, 25, 20, 15, {0, 0, 40, 30}, 1, true, {4, 0, 30, 25}, true, 4},
      {"rows' runs faded", 29, 19, 5, 6, {0, 0, 40, 30}, 0.7, false, {3, 2, 26, 15}, true, 2},
      {"equal rows over rows alike", 37, 27, 2, 1, {0, 0, 40, 30}, 0.55, false, {}, false, 0, 9, 30},
      {"equal rows over rows that differ", 37, 27, 2, 1, {0, 0, 40, 30}, 0.55, false, {}, false, 0, 9, 0},
      {"equal rows over bands across them", 29, 26, 5, 2, {0, 0, 40, 30}, 0.2, false, {}, false, 0, 11, 4},
      {"equal rows of flat rows, cut by the clip", 35, 28, 1, 1, {3, 5, 30, 19}, 0.8, true, {}, false, 0, 12, 7},
      {"equal rows beyond the target", 30, 25, 20, 15, {0, 0, 40, 30}, 0.45, false, {}, false, 0, 10, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SurfacePtr source = picture(c.w, c.h, 7, c.flat, 1, c.band);
    std::vector<int> equalRows;
    for (int y = 0; c.band && y < c.h; ++y) equalRows.push_back(y - y % c.band);
    const bool opaque = c.opaque[2] > c.opaque[0] && c.opaque[3] > c.opaque[1];
    if (opaque) makeOpaque(source.get(), c.opaque);
    if (c.clear) clearEnds(source.get(), c.clear);
    const std::vector<std::array<int, 4>> runs = c.runs ? PictureRows::of(source.get()).rows : std::vector<std::array<int, 4>>{};
    // The box on the target's pixels.
    const std::array<int, 4> opaqueThere{c.opaque[0] + c.x, c.opaque[1] + c.y, c.opaque[2] + c.x, c.opaque[3] + c.y};
    auto target = [&] { return picture(40, 30, 11, c.flat, 1, c.targetBand); };
    const SurfacePtr painted = target(), composed = target();
    for (cairo_surface_t* s : {painted.get(), composed.get()}) {
      cairo_t* cr = cairo_create(s);
      cairo_rectangle(cr, c.clip[0], c.clip[1], c.clip[2], c.clip[3]);
      cairo_clip(cr);
      if (s == painted.get()) {
        cairo_set_source_surface(cr, source.get(), c.x, c.y);
        cairo_paint_with_alpha(cr, c.alpha);
      } else {
        const int shift[2] = {-c.x, -c.y};
        EXPECT_TRUE(composeWithAlphaOnPixels(cr, source.get(), shift, {-1000, -1000, 1000, 1000}, c.alpha, c.band ? &equalRows : nullptr,
                                       opaque && !c.runs ? &opaqueThere : nullptr, c.runs ? &runs : nullptr));
      }
      cairo_destroy(cr);
    }
    EXPECT_EQ(testing::surfaceBytes(painted.get()), testing::surfaceBytes(composed.get()));
  }
}

// A drawn mark like a kept icon's: clear corners and margins, a translucent ring, smoothed edges and an
// opaque middle.
SurfacePtr mark(int side) {
  SurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side), &cairo_surface_destroy);
  cairo_t* cr = cairo_create(s.get());
  cairo_arc(cr, side / 2.0, side / 2.0, side * 0.45, 0, 6.283185307179586);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
  cairo_fill(cr);
  cairo_arc(cr, side / 2.0 + 0.3, side / 2.0, side * 0.33, 0, 6.283185307179586);
  cairo_set_source_rgb(cr, 0.2, 0.5, 0.8);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_flush(s.get());
  return s;
}

// The picture at (x, y) of the target under a clip (x, y, width, height): painted by cairo, or composed
// by its rows.
void drawPicture(cairo_surface_t* target, bool painted, cairo_surface_t* source, PictureRows& rows, const double clip[4], double x, double y) {
  cairo_t* cr = cairo_create(target);
  cairo_rectangle(cr, clip[0], clip[1], clip[2], clip[3]);
  cairo_clip(cr);
  cairo_translate(cr, x, y);
  if (painted) {
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_paint(cr);
  } else {
    EXPECT_TRUE(composePictureOnPixels(cr, source, rows));
  }
  cairo_destroy(cr);
}

// Each row of a picture is told by the span of its pixels not transparent and the first of its longest
// runs of opaque pixels (of any colours), the run's ends both at the span's start where it holds none.
TEST(PixelCompositorTest, APicturesRowsTellTheirSpanAndLongestOpaqueRun) {
  constexpr std::uint32_t o = 0xff336699u, p = 0xffffffffu, t = 0x80402010u, c = 0;
  struct Case {
    std::vector<std::uint32_t> row;
    std::array<int, 4> told;  // span start, opaque run start and end, span end
  };
  const Case cases[] = {
      {{c, c, c, c, c, c}, {6, 6, 6, 6}},
      {{c, t, t, c, t, c}, {1, 1, 1, 5}},
      {{o, o, o, o, o, o, o, o, o}, {0, 0, 9, 9}},
      {{c, t, o, p, o, o, o, o, o, t, c}, {1, 2, 9, 10}},
      {{t, o, o, t, o, o, o, t, o, o, o, o, o, o, o, o, t}, {0, 8, 16, 17}},
      {{o, o, o, t, p, p, p, c, o}, {0, 0, 3, 9}},  // two of one length: the first
      {{c, 0xfe336699u, o, o, o, o, 0xfe000000u, o, c}, {1, 2, 6, 8}},
  };
  for (const Case& k : cases) {
    const int w = static_cast<int>(k.row.size());
    const SurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, 2), &cairo_surface_destroy);
    cairo_surface_flush(s.get());
    for (int y = 0; y < 2; ++y)
      std::memcpy(cairo_image_surface_get_data(s.get()) + y * cairo_image_surface_get_stride(s.get()), k.row.data(),
                  k.row.size() * sizeof(std::uint32_t));
    cairo_surface_mark_dirty(s.get());
    const PictureRows rows = PictureRows::of(s.get());
    ASSERT_EQ(rows.rows.size(), 2u);
    EXPECT_EQ(rows.rows[0], k.told) << ::testing::PrintToString(k.row);
    EXPECT_EQ(rows.rows[1], k.told);
  }
}

TEST(PixelCompositorTest, APictureComposedByItsRowsIsTheBytesCairoPaints) {
  if (!composesOnPixels()) GTEST_SKIP() << "cairo composes on this processor";
  struct Case {
    const char* name;
    bool drawn;      // a drawn mark (side w), else pixels of every kind
    int w, h;        // the picture
    int x, y;        // its place on the target, through the transform
    double clip[4];  // x, y, width, height on the target
  };
  const Case cases[] = {
      {"a drawn mark", true, 23, 23, 4, 3, {0, 0, 40, 30}},
      {"a drawn mark cut by the clip", true, 27, 27, 6, 1, {10, 5, 40, 12}},
      {"pixels of every kind", false, 29, 9, 5, 6, {0, 0, 40, 30}},
      {"beyond the target", false, 30, 25, 20, 15, {0, 0, 40, 30}},
      {"placed before the origin", true, 24, 24, -5, -3, {0, 0, 40, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SurfacePtr source = c.drawn ? mark(c.w) : picture(c.w, c.h, 7);
    PictureRows rows = PictureRows::of(source.get());
    const SurfacePtr painted = picture(40, 30, 11), composed = picture(40, 30, 11);
    for (cairo_surface_t* s : {painted.get(), composed.get()}) {
      drawPicture(s, s == painted.get(), source.get(), rows, c.clip, c.x, c.y);
    }
    EXPECT_EQ(testing::surfaceBytes(painted.get()), testing::surfaceBytes(composed.get()));
  }
}

// A picture sized as its pixels over a scale and drawn under that scale: the product of the two may miss
// one by a bit, either way, and the picture still lies one to one on the pixels, where cairo's filtered
// paint samples each of its pixels at its centre. A scale off by more than rounding is left to cairo.
TEST(PixelCompositorTest, APictureUnderAScaleOffOneByRoundingIsTheBytesCairoPaints) {
  if (!composesOnPixels()) GTEST_SKIP() << "cairo composes on this processor";
  struct Case {
    const char* name;
    double sx, sy;
    bool composed;
  };
  const double below = std::nextafter(1.0, 0.0), above = std::nextafter(1.0, 2.0);
  const Case cases[] = {
      {"a bit below one", below, below, true},
      {"below and above", below, above, true},
      {"a bit above one", above, above, true},
      {"a scale of its own", 1.001, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SurfacePtr source = mark(23);
    PictureRows rows = PictureRows::of(source.get());
    const SurfacePtr painted = picture(40, 30, 11), composed = picture(40, 30, 11);
    const std::vector<unsigned char> before = testing::surfaceBytes(composed.get());
    for (cairo_surface_t* s : {painted.get(), composed.get()}) {
      cairo_t* cr = cairo_create(s);
      cairo_translate(cr, 6, 4);
      cairo_scale(cr, c.sx, c.sy);
      if (s == painted.get()) {
        cairo_set_source_surface(cr, source.get(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
      } else {
        EXPECT_EQ(composePictureOnPixels(cr, source.get(), rows), c.composed);
      }
      cairo_destroy(cr);
    }
    if (c.composed)
      EXPECT_EQ(testing::surfaceBytes(painted.get()), testing::surfaceBytes(composed.get()));
    else
      EXPECT_EQ(before, testing::surfaceBytes(composed.get()));
  }
}

// A mask of every coverage: empty runs, full ones and partial ones; `flat`, one coverage across each row.
SurfacePtr coverage(int w, int h, std::uint32_t seed, bool flat = false) {
  SurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_A8, w, h), &cairo_surface_destroy);
  cairo_surface_flush(s.get());
  unsigned char* data = cairo_image_surface_get_data(s.get());
  std::uint32_t r = seed;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!flat || x == 0) r = r * 1664525u + 1013904223u;
      const std::uint32_t kind = (r >> 28) % 3;
      data[y * cairo_image_surface_get_stride(s.get()) + x] = static_cast<unsigned char>(kind == 0 ? 0 : kind == 1 ? 255 : (r >> 8) & 0xff);
    }
  cairo_surface_mark_dirty(s.get());
  return s;
}

TEST(PixelCompositorTest, AColourMaskedOnWholePixelsIsTheBytesCairoMasks) {
  if (!composesOnPixels()) GTEST_SKIP() << "cairo composes on this processor";
  struct Case {
    const char* name;
    int w, h;        // the mask
    int x, y;        // its place on the target
    double clip[4];  // x, y, width, height on the target
    double rgba[4];
    bool flat{false};  // the mask and the target flat along their rows
  };
  const Case cases[] = {
      {"a shadow's grey", 29, 17, 3, 2, {0, 0, 40, 30}, {0, 0, 0, 0.22}},
      {"an opaque colour", 16, 8, 0, 0, {0, 0, 40, 30}, {0.2, 0.4, 0.9, 1}},
      {"cut by the clip and the target", 37, 26, 9, 10, {4, 6, 30, 15}, {0.9, 0.1, 0.3, 0.6}},
      {"placed before the origin", 12, 5, -4, -2, {0, 0, 40, 30}, {0, 0, 0, 0.5}},
      {"flat rows", 34, 12, 2, 3, {0, 0, 40, 30}, {0, 0, 0, 0.35}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SurfacePtr mask = coverage(c.w, c.h, 13, c.flat);
    const SurfacePtr masked = picture(40, 30, 17, c.flat), composed = picture(40, 30, 17, c.flat);
    for (cairo_surface_t* s : {masked.get(), composed.get()}) {
      cairo_t* cr = cairo_create(s);
      cairo_rectangle(cr, c.clip[0], c.clip[1], c.clip[2], c.clip[3]);
      cairo_clip(cr);
      cairo_set_source_rgba(cr, c.rgba[0], c.rgba[1], c.rgba[2], c.rgba[3]);
      if (s == masked.get())
        cairo_mask_surface(cr, mask.get(), c.x, c.y);
      else
        EXPECT_TRUE(maskSolidOnPixels(cr, mask.get(), c.x, c.y));
      cairo_destroy(cr);
    }
    EXPECT_EQ(testing::surfaceBytes(masked.get()), testing::surfaceBytes(composed.get()));
  }
}

TEST(PixelCompositorTest, APictureDrawnAgainGivesTheBytesCairoPaintsOverEachBackdrop) {
  if (!composesOnPixels()) GTEST_SKIP() << "cairo composes on this processor";
  const SurfacePtr source = mark(13);
  PictureRows rows = PictureRows::of(source.get());
  // A flat backdrop on the left, pixels of every kind on the right; the picture's places on each, the
  // second over the same pixels as the first, the last cut by the clip.
  auto target = [] {
    SurfacePtr s = picture(70, 30, 21);
    cairo_t* cr = cairo_create(s.get());
    cairo_rectangle(cr, 0, 0, 40, 30);
    cairo_set_source_rgba(cr, 0.4, 0.45, 0.5, 0.75);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_fill(cr);
    cairo_destroy(cr);
    return s;
  };
  const int places[][2] = {{1, 2}, {20, 9}, {45, 4}, {3, 15}, {50, 20}};
  const SurfacePtr painted = target(), composed = target();
  for (const auto& place : places) {
    for (cairo_surface_t* s : {painted.get(), composed.get()}) {
      const double clip[4] = {0, 0, 70, 28};
      drawPicture(s, s == painted.get(), source.get(), rows, clip, place[0], place[1]);
    }
  }
  EXPECT_EQ(testing::surfaceBytes(painted.get()), testing::surfaceBytes(composed.get()));
}

TEST(PixelCompositorTest, APartOfAPictureComposedOverOnePixelIsTheBytesCairoPaintsOverAFillAndCopies) {
  if (!composesOnPixels()) GTEST_SKIP() << "cairo composes on this processor";
  struct Case {
    const char* name;
    int left, top, w, h;  // the part of a 40 by 30 picture
    std::uint32_t under;  // premultiplied
    int x, y;             // where it is copied on a 32 by 24 target as well
    int run{1};           // the picture's runs of equal pixels along its rows
  };
  const Case cases[] = {
      {"one pixel over clear", 3, 4, 1, 1, 0, 0, 0},
      {"a row with a tail over an opaque colour", 0, 0, 37, 1, 0xfff4f5f7, -3, 23},
      {"an inner box of whole steps over a translucent colour", 5, 2, 24, 17, 0x80402010, 4, 5},
      {"the whole picture over an opaque colour", 0, 0, 40, 30, 0xff1e1f22, -6, -2},
      // Steps that repeat the one before, and runs that change within a step.
      {"runs of a few pixels over an opaque colour", 0, 0, 40, 30, 0xfff4f5f7, 2, 3, 20},
      {"rows of one pixel with a tail over a translucent colour", 1, 3, 37, 20, 0x80402010, -3, 1, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SurfacePtr source = picture(40, 30, 9, false, c.run);
    const SurfacePtr painted(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, c.w, c.h), &cairo_surface_destroy);
    cairo_surface_flush(painted.get());
    for (int y = 0; y < c.h; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(painted.get()) + y * cairo_image_surface_get_stride(painted.get()));
      std::fill(row, row + c.w, c.under);
    }
    cairo_surface_mark_dirty(painted.get());
    cairo_t* cr = cairo_create(painted.get());
    cairo_set_source_surface(cr, source.get(), -c.left, -c.top);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Over whatever the picture held before.
    const SurfacePtr composed = picture(c.w, c.h, 13);
    ASSERT_TRUE(composeOverPixel(source.get(), c.left, c.top, c.w, c.h, c.under, composed.get()));
    EXPECT_EQ(testing::surfaceBytes(painted.get()), testing::surfaceBytes(composed.get()));
    // Copied on as it is made: what copying the picture there gives.
    const SurfacePtr copied = picture(32, 24, 17), expected = picture(32, 24, 17), again = picture(c.w, c.h, 13);
    cr = cairo_create(expected.get());
    cairo_set_source_surface(cr, painted.get(), c.x, c.y);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_rectangle(cr, c.x, c.y, c.w, c.h);
    cairo_fill(cr);
    cairo_destroy(cr);
    ASSERT_TRUE(composeOverPixel(source.get(), c.left, c.top, c.w, c.h, c.under, again.get(), copied.get(), c.x, c.y));
    EXPECT_EQ(testing::surfaceBytes(painted.get()), testing::surfaceBytes(again.get()));
    EXPECT_EQ(testing::surfaceBytes(expected.get()), testing::surfaceBytes(copied.get()));
  }
  // A part reaching past the picture, or a picture of another size, is not composed.
  const SurfacePtr source = picture(40, 30, 9);
  const SurfacePtr other = picture(8, 8, 3);
  const std::vector<unsigned char> before = testing::surfaceBytes(other.get());
  EXPECT_FALSE(composeOverPixel(source.get(), 35, 25, 8, 8, 0, other.get()));
  EXPECT_FALSE(composeOverPixel(source.get(), 0, 0, 8, 7, 0, other.get()));
  EXPECT_EQ(before, testing::surfaceBytes(other.get()));
}

TEST(PixelCompositorTest, APictureBetweenPixelsIsLeftToCairo) {
  const SurfacePtr source = mark(12), target = picture(20, 20, 5);
  const std::vector<unsigned char> before = testing::surfaceBytes(target.get());
  cairo_t* cr = cairo_create(target.get());
  PictureRows rows = PictureRows::of(source.get());
  cairo_translate(cr, 2.5, 1);
  EXPECT_FALSE(composePictureOnPixels(cr, source.get(), rows));
  cairo_scale(cr, 2, 2);
  cairo_translate(cr, 0.25, 0);
  EXPECT_FALSE(composePictureOnPixels(cr, source.get(), rows));
  cairo_destroy(cr);
  EXPECT_EQ(before, testing::surfaceBytes(target.get()));
}

TEST(PixelCompositorTest, AClipCuttingPixelsIsLeftToCairo) {
  const SurfacePtr source = picture(10, 10, 3), target = picture(20, 20, 5);
  const std::vector<unsigned char> before = testing::surfaceBytes(target.get());
  cairo_t* cr = cairo_create(target.get());
  cairo_rectangle(cr, 0.5, 0, 12, 12);
  cairo_clip(cr);
  const int shift[2] = {0, 0};
  EXPECT_FALSE(composeWithAlphaOnPixels(cr, source.get(), shift, {0, 0, 10, 10}, 0.5));
  PictureRows rows = PictureRows::of(source.get());
  EXPECT_FALSE(composePictureOnPixels(cr, source.get(), rows));
  const SurfacePtr mask = coverage(10, 10, 3);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
  EXPECT_FALSE(maskSolidOnPixels(cr, mask.get(), 0, 0));
  cairo_destroy(cr);
  EXPECT_EQ(before, testing::surfaceBytes(target.get()));
}

}  // namespace
}  // namespace quillmere::platform::ui
