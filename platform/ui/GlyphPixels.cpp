#include "platform/ui/GlyphPixels.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/ui/BoundedCache.h"
#include "platform/ui/PixelCompositor.h"

namespace quillmere::platform::ui {

namespace {

// What pango's renderer hands a cairo renderer to draw: each run's font and glyphs at its place, in
// pango units. Anything else it would draw (an underline, a box, a shape, a colour of its own) refuses.
struct Run {
  PangoFont* font;
  const PangoGlyphString* glyphs;
  int x, y;
};

struct Collected {
  // Most layouts hand over a run or two: those lie here, any more after them.
  Run first[4]{};
  std::size_t count{0};
  std::vector<Run> more;
  bool refused{false};
  void add(const Run& run) {
    if (count < std::size(first)) first[count] = run;
    else more.push_back(run);
    ++count;
  }
  const Run& at(std::size_t i) const { return i < std::size(first) ? first[i] : more[i - std::size(first)]; }
  void clear() {
    count = 0;
    more.clear();
    refused = false;
  }
};

struct GlyphCollector {
  PangoRenderer parent;
  Collected* collected;
};

Collected& collectedOf(PangoRenderer* renderer) { return *reinterpret_cast<GlyphCollector*>(renderer)->collected; }

void collectGlyphs(PangoRenderer* renderer, PangoFont* font, PangoGlyphString* glyphs, int x, int y) {
  Collected& c = collectedOf(renderer);
  if (pango_renderer_get_color(renderer, PANGO_RENDER_PART_FOREGROUND) || pango_renderer_get_alpha(renderer, PANGO_RENDER_PART_FOREGROUND))
    c.refused = true;
  c.add(Run{font, glyphs, x, y});
}
void refuseRectangle(PangoRenderer* renderer, PangoRenderPart, int, int, int, int) { collectedOf(renderer).refused = true; }
void refuseErrorUnderline(PangoRenderer* renderer, int, int, int, int) { collectedOf(renderer).refused = true; }
void refuseShape(PangoRenderer* renderer, PangoAttrShape*, int, int) { collectedOf(renderer).refused = true; }
void refuseTrapezoid(PangoRenderer* renderer, PangoRenderPart, double, double, double, double, double, double) {
  collectedOf(renderer).refused = true;
}
void refuseGlyph(PangoRenderer* renderer, PangoFont*, PangoGlyph, double, double) { collectedOf(renderer).refused = true; }

GType collectorType() {
  static const GType type = g_type_register_static_simple(
      PANGO_TYPE_RENDERER, "QuillmereGlyphCollector", sizeof(PangoRendererClass),
      [](gpointer klass, gpointer) {
        auto* c = static_cast<PangoRendererClass*>(klass);
        c->draw_glyphs = collectGlyphs;
        c->draw_rectangle = refuseRectangle;
        c->draw_error_underline = refuseErrorUnderline;
        c->draw_shape = refuseShape;
        c->draw_trapezoid = refuseTrapezoid;
        c->draw_glyph = refuseGlyph;
      },
      sizeof(GlyphCollector), nullptr, GTypeFlags{});
  return type;
}

// A glyph's coverage as cairo lays it down at a whole-pixel place: `mask` (height rows of stride bytes) has its
// pixel (0, 0) at that place plus (dx, dy). `usable` is false for a glyph of colours, which no single
// coverage describes.
struct GlyphMask {
  std::vector<std::uint8_t> mask;
  int dx{0}, dy{0}, width{0}, height{0};
  // Each row's bytes and zeros after them to a multiple of sixteen.
  int stride{0};
  bool usable{false};
};

struct GlyphKey {
  cairo_scaled_font_t* font;
  double sx, sy;
  unsigned long index;
  friend bool operator==(const GlyphKey&, const GlyphKey&) = default;
};
struct GlyphKeyHash {
  std::size_t operator()(const GlyphKey& k) const {
    std::uint64_t sx = 0, sy = 0;
    std::memcpy(&sx, &k.sx, sizeof sx);
    std::memcpy(&sy, &k.sy, sizeof sy);
    std::uint64_t h = reinterpret_cast<std::uintptr_t>(k.font) * 0x9e3779b97f4a7c15ull;
    h = (h ^ sx) * 0xff51afd7ed558ccdull;
    h = (h ^ sy) * 0xc4ceb9fe1a85ec53ull;
    h = (h ^ k.index) * 0x9e3779b97f4a7c15ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

struct FontReference {
  void operator()(cairo_scaled_font_t* f) const { cairo_scaled_font_destroy(f); }
};

// The kept glyphs, each with a reference on the font it was made with so that no other font takes its
// address while it is kept.
class GlyphMasks {
 public:
  // The glyph's mask, made now where it is not kept. It stays where it is until a mask leaves the cache
  // (`dropped` tells), as a later one may make it.
  const GlyphMask* find(cairo_scaled_font_t* font, double sx, double sy, unsigned long index) {
    const GlyphKey key{font, sx, sy, index};
    const std::uint64_t hash = GlyphKeyHash{}(key);
    if (Kept* kept = kept_.find(hash, [&](const Kept& k) { return k.key == key; })) return &kept->mask;
    Kept made{key, std::unique_ptr<cairo_scaled_font_t, FontReference>(cairo_scaled_font_reference(font)), make(font, sx, sy, index)};
    const std::size_t bytes = sizeof(Kept) + made.mask.mask.capacity();
    return &kept_.keep(hash, std::move(made), bytes)->mask;
  }

  // Counts the masks that left: a mask's address stands for its glyph within one generation.
  std::uint64_t generation() const { return kept_.dropped(); }

 private:
  struct Kept {
    GlyphKey key;
    std::unique_ptr<cairo_scaled_font_t, FontReference> font;
    GlyphMask mask;
  };

  // The glyph drawn by cairo in opaque white at a whole-pixel place onto transparent pixels, at the scale
  // the text is drawn at: each pixel is then its coverage in all four bytes.
  static GlyphMask make(cairo_scaled_font_t* font, double sx, double sy, unsigned long index) {
    GlyphMask g;
    constexpr int kMargin = 2;
    cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(probe);
    cairo_matrix_t scale;
    cairo_matrix_init_scale(&scale, sx, sy);
    cairo_set_matrix(cr, &scale);
    cairo_set_scaled_font(cr, font);
    cairo_glyph_t glyph{index, 0, 0};
    cairo_text_extents_t e{};
    cairo_glyph_extents(cr, &glyph, 1, &e);
    cairo_destroy(cr);
    cairo_surface_destroy(probe);
    double left = std::floor(e.x_bearing * sx) - kMargin, top = std::floor(e.y_bearing * sy) - kMargin;
    const double right = std::ceil((e.x_bearing + e.width) * sx) + kMargin, bottom = std::ceil((e.y_bearing + e.height) * sy) + kMargin;
    // The glyph's origin on the pixel (-left, -top), exactly: a place a whole number of pixels in.
    double ux = 0, uy = 0;
    if (!wholeOrigin(left, sx, ux) || !wholeOrigin(top, sy, uy)) return g;
    if (!(right - left < 4096 && bottom - top < 4096)) return g;
    const int w = static_cast<int>(right - left), h = static_cast<int>(bottom - top);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cr = cairo_create(surface);
    cairo_set_matrix(cr, &scale);
    cairo_set_scaled_font(cr, font);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    glyph.x = ux, glyph.y = uy;
    cairo_show_glyphs(cr, &glyph, 1);
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    int x0 = w, y0 = h, x1 = 0, y1 = 0;
    bool grey = drawn && data;
    for (int y = 0; grey && y < h; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
      int first = 0, last = w;
      while (first < w && !row[first]) ++first;
      if (first == w) continue;
      while (!row[last - 1]) --last;
      for (int x = first; x < last; ++x) grey = grey && row[x] == (row[x] >> 24) * 0x01010101u;
      x0 = std::min(x0, first), x1 = std::max(x1, last), y0 = std::min(y0, y), y1 = y + 1;
    }
    // Coverage reaching the margin may reach beyond it: not known whole.
    if (grey && x1 > x0 && (x0 == 0 || y0 == 0 || x1 == w || y1 == h)) grey = false;
    if (grey && x1 > x0) {
      g.width = x1 - x0, g.height = y1 - y0;
      g.dx = x0 + static_cast<int>(left), g.dy = y0 + static_cast<int>(top);
      g.stride = (g.width + 15) & ~15;
      g.mask.assign(static_cast<std::size_t>(g.stride) * static_cast<std::size_t>(g.height), 0);
      for (int y = 0; y < g.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y + y0) * stride) + x0;
        std::uint8_t* out = g.mask.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(g.stride);
        for (int x = 0; x < g.width; ++x) out[x] = static_cast<std::uint8_t>(row[x] >> 24);
      }
    }
    g.usable = grey;
    cairo_surface_destroy(surface);
    return g;
  }

  // Moves `edge` (a whole number of pixels, at or before the glyph's own) out by the fewest pixels that
  // put the user place `origin` on its pixel exactly at `scale`: not every whole number is a double's
  // product with the scale (at some steps of a scale animation, 1 is none's).
  static bool wholeOrigin(double& edge, double scale, double& origin) {
    for (int more = 0; more < 8; ++more, --edge) {
      origin = -edge / scale;
      if (origin * scale == -edge) return true;
    }
    return false;
  }

  // Some eight thousand glyphs of the sizes the program shows.
  BoundedCache<Kept> kept_{"glyph images", 4u << 20};
};

GlyphMasks& glyphMasks() {
  static GlyphMasks masks;
  return masks;
}

struct Placed {
  const GlyphMask* glyph;
  int x, y;
  friend bool operator==(const Placed&, const Placed&) = default;
};

// A layout's mask as last made: its glyphs' places from its top left corner. Drawn again with the same
// glyphs at the same places to one another (at the same place, or one its glyphs round alike at), the
// mask is the same.
struct LayoutMask {
  std::uint64_t generation{0};
  std::vector<Placed> glyphs;
  std::vector<std::uint8_t> bytes;
  int width{0}, height{0}, stride{0};
  bool meets{false};  // two of the glyphs cover one pixel: left to cairo
};

// The whole pixel cairo's compositor puts a glyph's origin on: the nearest. None half way between two,
// where another order of the same additions could round the other way.
bool nearestPixel(double v, int& out) {
  const double f = v - std::floor(v);
  if (std::abs(f - 0.5) < 1e-6 || !(std::abs(v) < 1e9)) return false;
  out = static_cast<int>(std::floor(v + 0.5));
  return true;
}

// `in`'s coverage laid into `out`'s, `count` bytes (a multiple of sixteen), sixteen a step; false where
// both cover one pixel.
bool addApart(std::uint8_t* out, const std::uint8_t* in, int count) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (int x = 0; x < count; x += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + x));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
    // A byte where neither is zero.
    if (_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(a, zero), _mm_cmpeq_epi8(b, zero))) != 0xffff) return false;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(a, b));
  }
  return true;
#else
  for (int x = 0; x < count; ++x) {
    if (out[x] && in[x]) return false;
    out[x] = static_cast<std::uint8_t>(out[x] | in[x]);
  }
  return true;
#endif
}

struct LayoutReference {
  void operator()(PangoLayout* l) const { g_object_unref(l); }
};

// What pango's renderer hands over for `layout`: the same runs at every drawing of a layout not changed
// since, which pango tells by its serial. The layouts drawn lately keep theirs, each in a place its address
// picks (a later layout takes over the place), held so that no other layout takes its address while kept:
// pango walks a layout's lines and runs afresh at each drawing.
const Collected& runsOf(PangoLayout* layout) {
  struct Kept {
    std::unique_ptr<PangoLayout, LayoutReference> layout;
    guint serial{0};
    Collected runs;
  };
  // Some thousand layouts, each counted with a kilobyte for the layout it holds.
  constexpr std::size_t kLayoutBytes = 1024;
  static BoundedCache<Kept> kept("text runs", 1300 * (sizeof(Kept) + kLayoutBytes));
  const guint serial = pango_layout_get_serial(layout);
  const auto address = reinterpret_cast<std::uintptr_t>(layout);
  const std::uint64_t hash = (address >> 4) * 0x9e3779b97f4a7c15ull;
  Kept* k = kept.find(hash, [&](const Kept& k) { return k.layout.get() == layout; });
  if (k && k->serial == serial) return k->runs;
  Kept fresh;
  fresh.layout.reset(static_cast<PangoLayout*>(g_object_ref(layout)));
  if (!k) k = kept.keep(hash, std::move(fresh), sizeof(Kept) + kLayoutBytes);
  k->serial = serial;
  k->runs.clear();
  static PangoRenderer* const renderer = static_cast<PangoRenderer*>(g_object_new(collectorType(), nullptr));
  reinterpret_cast<GlyphCollector*>(renderer)->collected = &k->runs;
  pango_renderer_draw_layout(renderer, layout, 0, 0);
  reinterpret_cast<GlyphCollector*>(renderer)->collected = nullptr;
  return k->runs;
}

// Each glyph cairo would draw for `layout` at the current point of `cr`, with its mask at the whole
// pixel it lands on (device pixels of the group target, whose offset is `offset`); false where that
// is not sure. With `preparing`, only the masks are made, of every glyph whatever its place.
bool placeGlyphs(cairo_t* cr, PangoLayout* layout, std::vector<Placed>& placed, int offset[2], bool preparing = false) {
  cairo_surface_t* target = cairo_get_group_target(cr);
  double ox = 0, oy = 0, dsx = 1, dsy = 1;
  cairo_surface_get_device_offset(target, &ox, &oy);
  cairo_surface_get_device_scale(target, &dsx, &dsy);
  if (dsx != 1 || dsy != 1 || ox != std::round(ox) || oy != std::round(oy)) return false;
  offset[0] = static_cast<int>(ox), offset[1] = static_cast<int>(oy);
  cairo_matrix_t ctm;
  cairo_get_matrix(cr, &ctm);
  if (ctm.xy != 0 || ctm.yx != 0 || !(ctm.xx > 0) || !(ctm.yy > 0)) return false;

  const Collected& collected = runsOf(layout);
  if (collected.refused) return false;

  // Where pango's cairo renderer starts: the current point as cairo gives it back.
  double baseX = 0, baseY = 0;
  cairo_get_current_point(cr, &baseX, &baseY);
  cairo_matrix_t device;
  cairo_matrix_init_translate(&device, ox, oy);
  const bool translation = ctm.xx == 1 && ctm.yy == 1;

  GlyphMasks& masks = glyphMasks();
  // A mask placed stays where it is while none leaves the cache.
  const std::uint64_t generation = masks.generation();
  for (std::size_t r = 0; r < collected.count; ++r) {
    const Run& run = collected.at(r);
    if (!PANGO_IS_CAIRO_FONT(run.font)) return false;
    cairo_scaled_font_t* font = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run.font));
    if (!font || cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS) return false;
    cairo_matrix_t fontMatrix;
    cairo_scaled_font_get_font_matrix(font, &fontMatrix);
    // A glyph's mask is made with its origin on a whole pixel, which a font matrix's offset would move.
    if (fontMatrix.x0 != 0 || fontMatrix.y0 != 0) return false;
    // Glyphs to the device as cairo takes them: added to the translations, or through their product.
    cairo_matrix_t aggregate;
    cairo_matrix_init_translate(&aggregate, fontMatrix.x0, fontMatrix.y0);
    cairo_matrix_multiply(&aggregate, &aggregate, &ctm);
    cairo_matrix_multiply(&aggregate, &aggregate, &device);
    const double tx = fontMatrix.x0 + ctm.x0 + device.x0, ty = fontMatrix.y0 + ctm.y0 + device.y0;
    const double runX = baseX + static_cast<double>(run.x) / PANGO_SCALE, runY = baseY + static_cast<double>(run.y) / PANGO_SCALE;
    int position = 0;
    for (int i = 0; i < run.glyphs->num_glyphs; ++i) {
      const PangoGlyphInfo& gi = run.glyphs->glyphs[i];
      const int advance = gi.geometry.width;
      if (gi.glyph == PANGO_GLYPH_EMPTY || gi.glyph == (0x20 | PANGO_GLYPH_UNKNOWN_FLAG)) {
        position += advance;
        continue;
      }
      if (gi.glyph & PANGO_GLYPH_UNKNOWN_FLAG) {
        if (!preparing) return false;
        position += advance;
        continue;
      }
      if (preparing) {
        masks.find(font, ctm.xx, ctm.yy, gi.glyph);
        position += advance;
        continue;
      }
      double x = runX + static_cast<double>(position + gi.geometry.x_offset) / PANGO_SCALE;
      double y = gi.geometry.y_offset == 0 ? runY : runY + static_cast<double>(gi.geometry.y_offset) / PANGO_SCALE;
      position += advance;
      if (translation) {
        x += tx, y += ty;
      } else {
        cairo_matrix_transform_point(&aggregate, &x, &y);
      }
      int px = 0, py = 0;
      if (!nearestPixel(x, px) || !nearestPixel(y, py)) return false;
      const GlyphMask* g = masks.find(font, ctm.xx, ctm.yy, gi.glyph);
      if (!g->usable) return false;
      if (g->width > 0) placed.push_back(Placed{g, px + g->dx, py + g->dy});
    }
  }

  // A mask made for a later glyph may have pushed out one placed before it.
  return masks.generation() == generation;
}

}  // namespace

void prepareLayoutGlyphs(cairo_t* cr, PangoLayout* layout) {
  std::vector<Placed> placed;
  int offset[2];
  placeGlyphs(cr, layout, placed, offset, true);
}

bool showLayoutOnPixels(cairo_t* cr, PangoLayout* layout) {
  if (!composesOnPixels() || cairo_get_operator(cr) != CAIRO_OPERATOR_OVER) return false;
  if (cairo_pattern_get_type(cairo_get_source(cr)) != CAIRO_PATTERN_TYPE_SOLID) return false;
  static std::vector<Placed> placed;
  placed.clear();
  int offset[2];
  if (!placeGlyphs(cr, layout, placed, offset)) return false;
  // The glyphs of every run in one mask and composed once, where no two cover one pixel: each is then
  // composed over pixels the others leave as they are, whether cairo composes a run's glyphs one by one
  // or through one mask, and one run over another. Glyphs that meet (a pair of crossed letters) are left
  // to cairo, which composes them one over another or through one mask as their boxes tell.
  if (placed.empty()) return true;
  int left = placed[0].x, top = placed[0].y, right = left, bottom = top;
  for (const Placed& p : placed) {
    left = std::min(left, p.x), top = std::min(top, p.y);
    right = std::max(right, p.x + p.glyph->width), bottom = std::max(bottom, p.y + p.glyph->height);
  }
  for (Placed& p : placed) p.x -= left, p.y -= top;
  struct Made {
    const void* layout;
    LayoutMask mask;
    std::size_t bytes() const { return sizeof(Made) + mask.bytes.capacity() + mask.glyphs.capacity() * sizeof(Placed); }
  };
  // Some five hundred texts' masks.
  static BoundedCache<Made> made("text masks", 2u << 20);
  const auto address = reinterpret_cast<std::uintptr_t>(layout);
  const std::uint64_t hash = (address >> 4) * 0x9e3779b97f4a7c15ull;
  Made* kept = made.find(hash, [&](const Made& k) { return k.layout == layout; });
  const std::uint64_t generation = glyphMasks().generation();
  if (!kept || kept->mask.generation != generation || kept->mask.glyphs != placed) {
    Made fresh{layout, {}};
    LayoutMask& m = fresh.mask;
    m.generation = generation;
    m.glyphs = placed;
    m.meets = false;
    m.width = right - left, m.height = bottom - top;
    // Room for a glyph's padded row at the end of each.
    m.stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, m.width + 16);
    m.bytes.assign(static_cast<std::size_t>(m.stride) * static_cast<std::size_t>(m.height), 0);
    for (std::size_t i = 0; i < placed.size() && !m.meets; ++i) {
      const GlyphMask& g = *placed[i].glyph;
      for (int y = 0; y < g.height && !m.meets; ++y) {
        std::uint8_t* out = m.bytes.data() + static_cast<std::ptrdiff_t>(placed[i].y + y) * m.stride + placed[i].x;
        m.meets = !addApart(out, g.mask.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(g.stride), g.stride);
      }
    }
    // Kept even where two glyphs meet, so that the text is left to cairo at once the next time.
    if (m.meets) m.bytes = {};
    const std::size_t bytes = fresh.bytes();
    if (kept) {
      *kept = std::move(fresh);
      made.rekeep(kept, hash, bytes);
    } else if (!(kept = made.keep(hash, std::move(fresh), bytes))) {
      return false;
    }
  }
  LayoutMask& m = kept->mask;
  if (m.meets) return false;
  cairo_surface_t* mask = cairo_image_surface_create_for_data(m.bytes.data(), CAIRO_FORMAT_A8, m.width, m.height, m.stride);
  cairo_save(cr);
  cairo_identity_matrix(cr);
  const bool drawn = maskSolidOnPixels(cr, mask, left - offset[0], top - offset[1]);
  cairo_restore(cr);
  cairo_surface_destroy(mask);
  return drawn;
}

}  // namespace quillmere::platform::ui
