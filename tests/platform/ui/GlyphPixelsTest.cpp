// A laid-out text composed straight onto a target's pixels gives the bytes pango and cairo draw, at any
// place (whole, fractional, half way), scale and colour, over pixels of every kind and under a clip of
// whole pixels, drawn again at other places too; glyphs that meet and clips that cut pixels are left to
// cairo, which then draws them as before.
#include <gtest/gtest.h>

#include <pango/pangocairo.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/PixelCompositor.h"
#include "platform/ui/GlyphPixels.h"
#include "tests/support/BitmapBytes.h"

namespace quillmere::platform::ui {
namespace {

using SurfacePtr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using LayoutPtr = std::unique_ptr<PangoLayout, decltype(&g_object_unref)>;

// A backdrop of opaque, translucent and clear pixels in bands.
SurfacePtr backdrop(int w, int h) {
  SurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h), &cairo_surface_destroy);
  cairo_surface_flush(s.get());
  unsigned char* data = cairo_image_surface_get_data(s.get());
  const int stride = cairo_image_surface_get_stride(s.get());
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
    for (int x = 0; x < w; ++x) {
      const int band = (x / 7 + y / 5) % 4;
      row[x] = band == 0 ? 0u : band == 1 ? 0xffc8c4c0u : band == 2 ? 0x80404850u : 0xff202020u;
    }
  }
  cairo_surface_mark_dirty(s.get());
  return s;
}

// With `spacing` points between letters (less than none draws them one into another).
LayoutPtr layoutFor(PangoContext* context, const std::string& text, const char* font, double spacing = 0) {
  LayoutPtr layout(pango_layout_new(context), &g_object_unref);
  if (spacing != 0) {
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(static_cast<int>(spacing * PANGO_SCALE)));
    pango_layout_set_attributes(layout.get(), attrs);
    pango_attr_list_unref(attrs);
  }
  PangoFontDescription* d = pango_font_description_from_string(font);
  pango_layout_set_font_description(layout.get(), d);
  pango_font_description_free(d);
  pango_layout_set_text(layout.get(), text.c_str(), -1);
  return layout;
}

struct Placement {
  double scale;
  double x, y;  // the text's origin, in user space
  double clip[4];
  double rgba[4];
};

// Draws `layout` on a copy of the backdrop as pango does, and on another through showLayoutOnPixels
// (pango drawing it where that refuses); whether the latter composed it.
bool drawBoth(PangoLayout* layout, const Placement& p, std::vector<unsigned char>& expected, std::vector<unsigned char>& got) {
  constexpr int kW = 320, kH = 90;
  bool composed = false;
  for (int which = 0; which < 2; ++which) {
    SurfacePtr target = backdrop(kW, kH);
    cairo_t* cr = cairo_create(target.get());
    cairo_rectangle(cr, p.clip[0], p.clip[1], p.clip[2], p.clip[3]);
    cairo_clip(cr);
    cairo_scale(cr, p.scale, p.scale);
    cairo_set_source_rgba(cr, p.rgba[0], p.rgba[1], p.rgba[2], p.rgba[3]);
    cairo_move_to(cr, p.x, p.y);
    if (which == 0) {
      pango_cairo_show_layout(cr, layout);
    } else {
      composed = showLayoutOnPixels(cr, layout);
      if (!composed) pango_cairo_show_layout(cr, layout);
    }
    cairo_destroy(cr);
    (which == 0 ? expected : got) = testing::surfaceBytes(target.get());
  }
  return composed;
}

TEST(GlyphPixelsTest, ATextComposedOnPixelsIsTheBytesPangoDraws) {
  if (!composesOnPixels()) GTEST_SKIP() << "cairo composes on this processor";
  PangoFontMap* map = pango_cairo_font_map_get_default();
  std::unique_ptr<PangoContext, decltype(&g_object_unref)> context(pango_font_map_create_context(map), &g_object_unref);
  struct Case {
    const char* name;
    std::string text;
    const char* font;
    Placement at;
    std::optional<bool> composes;  // false: left to cairo; none: either
    double spacing{0};
  };
  const double dark[4] = {0.1, 0.1, 0.12, 1}, faint[4] = {0.2, 0.3, 0.9, 0.55};
  auto at = [](double scale, double x, double y, const double (&rgba)[4], std::array<double, 4> clip = {0, 0, 320, 90}) {
    return Placement{scale, x, y, {clip[0], clip[1], clip[2], clip[3]}, {rgba[0], rgba[1], rgba[2], rgba[3]}};
  };
  const Case cases[] = {
      {"a title at twice the size", "Document 9.19", "DejaVu Sans 11", at(2, 22.1, 3.3, dark), true},
      {"the same one column along", "Document 9.19", "DejaVu Sans 11", at(2, 75.08, 3.3, dark), true},
      {"on whole pixels", "Document 4.7", "DejaVu Sans 11", at(1, 10, 8, dark), true},
      {"half way between pixels", "Document 4.7", "DejaVu Sans 11", at(1, 10.5, 8.5, dark), false},
      {"a scale a little under two", "Window list", "DejaVu Sans 13", at(1.99933, 4.37, 2.71, dark), std::nullopt},
      {"translucent, bold", "Workspaces", "DejaVu Sans Bold 12", at(2, 3.3, 4.1, faint), true},
      {"under a clip of whole pixels", "Clipped words", "DejaVu Sans 12", at(2, 1.6, 1.2, dark, {30, 10, 90, 20}), true},
      {"under a clip cutting pixels", "Clipped words", "DejaVu Sans 12", at(2, 1.6, 1.2, dark, {30.5, 10, 90, 20}), false},
      {"letters whose glyphs meet", "WAVE", "DejaVu Sans 20", at(2, 2.3, 3.1, dark), false, -6},
      {"accents and marks", "Caf\u00e9 \u2014 \u201cna\u00efve\u201d \u2026", "DejaVu Sans 11", at(2, 5.7, 2.2, dark), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutPtr layout = layoutFor(context.get(), c.text, c.font, c.spacing);
    std::vector<unsigned char> expected, got;
    const bool composed = drawBoth(layout.get(), c.at, expected, got);
    if (c.composes) {
      EXPECT_EQ(composed, *c.composes);
    }
    EXPECT_TRUE(expected == got);
  }
}

TEST(GlyphPixelsTest, ALayoutDrawnAgainAtOtherPlacesIsTheBytesPangoDraws) {
  if (!composesOnPixels()) GTEST_SKIP() << "cairo composes on this processor";
  PangoFontMap* map = pango_cairo_font_map_get_default();
  std::unique_ptr<PangoContext, decltype(&g_object_unref)> context(pango_font_map_create_context(map), &g_object_unref);
  LayoutPtr layout = layoutFor(context.get(), "Document 12.3", "DejaVu Sans 11");
  const double dark[4] = {0.15, 0.1, 0.1, 1};
  // Across a grid's columns: its glyphs round alike at some places, otherwise at others.
  for (int column = 0; column < 12; ++column) {
    SCOPED_TRACE(column);
    const Placement p{2, 2.21 + column * 105.96 / 8, 3.3 + column * 0.37, {0, 0, 320, 90}, {dark[0], dark[1], dark[2], dark[3]}};
    std::vector<unsigned char> expected, got;
    drawBoth(layout.get(), p, expected, got);
    EXPECT_TRUE(expected == got);
  }
}

// Texts at many more scales than the kept glyphs hold at once (each scale's glyphs are masks of their
// own): the kept glyphs start over between two texts, and every text is still the bytes pango draws.
TEST(GlyphPixelsTest, TextsBeyondWhatTheKeptGlyphsHoldAreTheBytesPangoDraws) {
  if (!composesOnPixels()) GTEST_SKIP() << "cairo composes on this processor";
  PangoFontMap* map = pango_cairo_font_map_get_default();
  std::unique_ptr<PangoContext, decltype(&g_object_unref)> context(pango_font_map_create_context(map), &g_object_unref);
  const double dark[4] = {0.1, 0.1, 0.12, 1};
  LayoutPtr layout = layoutFor(context.get(), "The quick brown fox jumps over 13 lazy dogs: WAVE, Quartz & Glyphs!", "DejaVu Sans 9");
  int differing = 0;
  for (int step = 0; step < 700; ++step) {
    const double scale = 1.2 + step * 0.0011;
    const Placement p{scale, 1.37, 2.41, {0, 0, 320, 90}, {dark[0], dark[1], dark[2], dark[3]}};
    std::vector<unsigned char> expected, got;
    drawBoth(layout.get(), p, expected, got);
    differing += expected != got;
  }
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace quillmere::platform::ui
