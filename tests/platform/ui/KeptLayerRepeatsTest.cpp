// The repeats of a layer's pixels, kept with its surface after the first measure: measured again from any
// pixel, of the same surface, they are what a fresh surface holding the same pixels gives. The rows a
// layer's rows are read from hold their pixels, and the opaque columns crossing its opaque box are opaque.
#include <gtest/gtest.h>

#include <cairo.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/KeptLayerCache.h"

namespace quillmere::platform::ui {
namespace {

using SurfacePtr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// A panel of `w` x `h` pixels: a flat middle inside a rounded, shaded border, and a mark on its top
// edge that breaks the middle columns' repeats in some rows.
SurfacePtr panel(int w, int h, bool mark) {
  SurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h), &cairo_surface_destroy);
  cairo_t* cr = cairo_create(s.get());
  cairo_new_sub_path(cr);
  const double r = 9.5, x0 = 3.5, y0 = 2.5, x1 = w - 4.0, y1 = h - 3.0;
  cairo_arc(cr, x1 - r, y0 + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x1 - r, y1 - r, r, 0, M_PI / 2);
  cairo_arc(cr, x0 + r, y1 - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x0 + r, y0 + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
  cairo_set_source_rgba(cr, 0.9, 0.9, 0.92, 0.97);
  cairo_fill_preserve(cr);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.2);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  if (mark) {
    cairo_set_source_rgba(cr, 0.2, 0.4, 0.9, 1);
    cairo_rectangle(cr, w / 2.0 - 7, 4, 5, 6);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(s.get());
  return s;
}

SurfacePtr copyOf(cairo_surface_t* surface) {
  const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  SurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h), &cairo_surface_destroy);
  cairo_t* cr = cairo_create(s.get());
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(s.get());
  return s;
}

// The panels the measures are tried on: one plain, one with a mark on its edge that breaks its repeats.
struct PanelCase {
  const char* name;
  int w, h;
  bool mark;
};
const PanelCase kPanels[] = {{"a plain panel", 120, 80, false}, {"a panel with a mark on its edge", 121, 77, true}};

TEST(KeptLayerRepeatsTest, MeasuredAgainFromAnyPixelTheyAreAFreshSurfacesRepeats) {
  for (const PanelCase& c : kPanels) {
    SCOPED_TRACE(c.name);
    SurfacePtr kept = panel(c.w, c.h, c.mark);
    const std::array<int, 4> middle = repeatsAround(kept.get(), c.w / 2, c.h / 2);
    ASSERT_GT(middle[1] - middle[0], 1);
    ASSERT_GT(middle[3] - middle[2], 1);
    // From pixels inside the repeats, beside them, on the border and outside the panel; each measured
    // on the surface measured before (whose last answer it keeps) and on a fresh copy.
    const std::vector<std::array<int, 2>> probes{
        {c.w / 2, c.h / 2}, {middle[0], middle[2]}, {middle[1] - 1, middle[3] - 1}, {middle[0] - 1, c.h / 2},
        {c.w / 2, middle[3]}, {c.w / 2 - 5, 6}, {1, 1}, {c.w / 2, c.h / 2 + 1}, {c.w + 3, 5}};
    for (const auto& [x, y] : probes) {
      SCOPED_TRACE(testing::Message() << "from " << x << "," << y);
      SurfacePtr fresh = copyOf(kept.get());
      EXPECT_EQ(repeatsAround(kept.get(), x, y), repeatsAround(fresh.get(), x, y));
    }
  }
}

// The pixels of row y of an ARGB32 surface.
std::vector<std::uint32_t> rowOf(cairo_surface_t* s, int y) {
  const auto* p = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s) + static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(s));
  return {p, p + cairo_image_surface_get_width(s)};
}

TEST(KeptLayerRepeatsTest, EachRowIsReadFromARowAboveHoldingItsPixels) {
  for (const PanelCase& c : kPanels) {
    SCOPED_TRACE(c.name);
    SurfacePtr s = panel(c.w, c.h, c.mark);
    const std::vector<int> rows = firstEqualRows(s.get());
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.h));
    for (int y = 0; y < c.h; ++y) {
      SCOPED_TRACE(testing::Message() << "row " << y);
      const int from = rows[static_cast<std::size_t>(y)];
      ASSERT_LE(from, y);
      EXPECT_EQ(rowOf(s.get(), from), rowOf(s.get(), y));
    }
    // The flat middle rows, below the mark, are all read from one near the top.
    EXPECT_EQ(rows[static_cast<std::size_t>(c.h / 2)], rows[static_cast<std::size_t>(c.h - 15)]);
    EXPECT_LT(rows[static_cast<std::size_t>(c.h / 2)], 15);
  }
  // A surface no row of which repeats another reads each from itself: nothing to look up.
  SurfacePtr ramp(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 8), &cairo_surface_destroy);
  cairo_surface_flush(ramp.get());
  for (int y = 0; y < 8; ++y) {
    auto* p = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(ramp.get()) + y * cairo_image_surface_get_stride(ramp.get()));
    for (int x = 0; x < 16; ++x) p[x] = 0xff000000u | static_cast<std::uint32_t>(y * 16 + x);
  }
  cairo_surface_mark_dirty(ramp.get());
  EXPECT_TRUE(firstEqualRows(ramp.get()).empty());
}

TEST(KeptLayerRepeatsTest, TheOpaqueColumnsCrossingTheOpaqueBoxAreOpaqueAndReachBetweenTheCorners) {
  // An opaque rounded rectangle: its opaque box stops where the corners begin, its columns go on between
  // them to its top and bottom edges.
  const int w = 120, h = 80;
  SurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h), &cairo_surface_destroy);
  cairo_t* cr = cairo_create(s.get());
  cairo_new_sub_path(cr);
  const double r = 16;
  cairo_arc(cr, w - r, r, r, -M_PI / 2, 0);
  cairo_arc(cr, w - r, h - r, r, 0, M_PI / 2);
  cairo_arc(cr, r, h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, r, r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 0.3, 0.5, 0.7);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_flush(s.get());
  const std::array<int, 4> box = opaqueBoxAround(s.get(), w / 2, h / 2);
  ASSERT_GT(box[1], 0);
  ASSERT_LT(box[3], h);
  const std::array<int, 4> columns = opaqueColumnsAcross(s.get(), box);
  EXPECT_EQ(columns[1], 0);
  EXPECT_EQ(columns[3], h);
  EXPECT_GE(columns[0], box[0]);
  EXPECT_LE(columns[2], box[2]);
  EXPECT_GT(2 * (columns[2] - columns[0]), box[2] - box[0]);
  for (int y = columns[1]; y < columns[3]; ++y) {
    const std::vector<std::uint32_t> row = rowOf(s.get(), y);
    for (int x = columns[0]; x < columns[2]; ++x) ASSERT_EQ(row[static_cast<std::size_t>(x)] >> 24, 0xffu) << x << "," << y;
  }
  // The panel's translucent fill holds no opaque box, and so no columns across it.
  SurfacePtr translucent = panel(120, 80, false);
  EXPECT_EQ(opaqueColumnsAcross(translucent.get(), opaqueBoxAround(translucent.get(), 60, 40)), (std::array<int, 4>{}));
}

}  // namespace
}  // namespace quillmere::platform::ui
