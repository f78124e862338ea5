// The repeats of a layer's pixels, kept with its surface after the first measure: measured again from any
// pixel, of the same surface, they are what a fresh surface holding the same pixels gives.
#include <gtest/gtest.h>

#include <cairo.h>

#include <array>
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

TEST(KeptLayerRepeatsTest, MeasuredAgainFromAnyPixelTheyAreAFreshSurfacesRepeats) {
  struct Case {
    const char* name;
    int w, h;
    bool mark;
  };
  const Case cases[] = {{"a plain panel", 120, 80, false}, {"a panel with a mark on its edge", 121, 77, true}};
  for (const Case& c : cases) {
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

}  // namespace
}  // namespace quillmere::platform::ui
