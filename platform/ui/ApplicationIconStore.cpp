// The kept application icons: drawn once per application, side and scale where they first show.
#include "platform/ui/ApplicationIconStore.h"

#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/appkit/ApplicationColour.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/KeptLayerCache.h"
#include "platform/ui/PixelMemoryPool.h"
#include "platform/ui/TextEngine.h"
#include "platform/ui/Path.h"

namespace quillmere::platform::ui {

namespace {

std::size_t bytesOf(const Bitmap& b) { return static_cast<std::size_t>(b.pixelWidth()) * b.pixelHeight() * 4; }
// An icon's pixels with room for its last composition (the backdrop under it and what it gave).
std::size_t keptBytes(const KeptApplicationIcon& icon) { return 3 * bytesOf(icon.pixels); }
// Icons and shadings of one side and scale are told apart first by them.
std::uint64_t sizeHash(double side, double scale) {
  CacheHash h;
  h.mixBits(side);
  h.mixBits(scale);
  return h.value;
}

// The box of the pixels that are not fully transparent, copied out (the bitmap itself when that is all
// of it); `left` and `top` say where the box starts. An empty drawing keeps one transparent pixel.
Bitmap croppedToDrawnPixels(const Bitmap& drawn, int& left, int& top) {
  cairo_surface_t* surface = drawn.surface();
  const int width = drawn.pixelWidth(), height = drawn.pixelHeight();
  const auto [x0, y0, right, bottom] = measureLayerPixels(surface).content;
  const int x1 = std::max(x0, right - 1), y1 = std::max(y0, bottom - 1);
  left = x0, top = y0;
  if (x0 == 0 && y0 == 0 && x1 == width - 1 && y1 == height - 1) return drawn;
  Bitmap box = Bitmap::withPixels(x1 + 1 - x0, y1 + 1 - y0, drawn.scale());
  cairo_t* cr = cairo_create(box.surface());
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, surface, -x0, -y0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(box.surface());
  return box;
}

// The tile and its shadow.
void drawTile(GraphicsContext& ctx, const Rect& rect, const RGBA& colour) {
  const double s = std::min(rect.width(), rect.height());
  const Rect tile{rect.midX() - s * 0.45, rect.midY() - s * 0.45, s * 0.9, s * 0.9};
  ctx.saveGState();
  ctx.setShadow({0, s * 0.02}, s * 0.06, RGBA{0, 0, 0, 0.3});
  ctx.fill(Path::roundedRect(tile, s * 0.2), colour, FillRule::nonZero);
  ctx.restoreGState();
}

// The name's initial over the tile, laid out, and where it goes: at the centre of the rectangle.
struct Initial {
  std::string text;
  TextAttributes attributes;
  TextLayout layout;
  Point origin;
};

Initial initialOf(const std::string& name, const Rect& rect) {
  const double s = std::min(rect.width(), rect.height());
  const std::string last = name.substr(name.rfind('.') == std::string::npos ? 0 : name.rfind('.') + 1);
  Initial i;
  i.attributes.font = ApplicationIconStore::initialFont(s);
  i.attributes.lineLimit = 1;
  i.text = last.empty() ? "?" : std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(last[0]))));
  i.layout = pangoTextEngine().layout(i.text, i.attributes, std::nullopt, std::nullopt);
  i.origin = {rect.midX() - i.layout.size.width / 2, rect.midY() - i.layout.size.height / 2};
  return i;
}

void drawInitial(GraphicsContext& ctx, const Initial& i) {
  pangoTextEngine().draw(ctx, i.layout, i.text, i.attributes, i.origin, RGBA{1, 1, 1, 0.95});
}

void drawInitial(GraphicsContext& ctx, const std::string& name, const Rect& rect) { drawInitial(ctx, initialOf(name, rect)); }

RGBA tileColour(const std::string& name) {
  const ApplicationColour c = applicationColour(name);
  return RGBA{c.red, c.green, c.blue, 1};
}

// x * a / 255 as cairo's spans of an opaque colour work it out (a rounding a little below a half's).
inline std::uint32_t times(std::uint32_t x, std::uint32_t a) {
  const std::uint32_t t = x * a + 0x7f;
  return (t + (t >> 8)) >> 8;
}

// The opaque `colour` (0xffRRGGBB) over a pixel of the white tile's shading: its cover is in each colour
// channel and the shadow under it is black, so the colour goes in by the cover and the alpha stays.
inline std::uint32_t tinted(std::uint32_t shaded, std::uint32_t colour) {
  const std::uint32_t cover = (shaded >> 16) & 0xff;
  return (shaded & 0xff000000u) | times((colour >> 16) & 0xff, cover) << 16 | times((colour >> 8) & 0xff, cover) << 8 |
         times(colour & 0xff, cover);
}

// Whether a pixel of the white tile's shading holds one value in its colour channels, as its cover does.
inline bool grey(std::uint32_t p) { return ((p >> 16) & 0xff) == ((p >> 8) & 0xff) && ((p >> 8) & 0xff) == (p & 0xff); }

}  // namespace

Font ApplicationIconStore::initialFont(double side) { return Font::system(side * 0.45, FontWeight::semibold); }

void ApplicationIconStore::drawShapes(GraphicsContext& ctx, const std::string& name, const Rect& rect) {
  drawTile(ctx, rect, tileColour(name));
  drawInitial(ctx, name, rect);
}

ApplicationIconStore::Shading* ApplicationIconStore::shading(double side, double scale, double margin, int pixels) {
  const std::uint64_t hash = sizeHash(side, scale);
  Shading* found = shadings_.find(hash, [&](const Shading& s) { return s.side == side && s.scale == scale; });
  if (found) {
    if (found->made) return found->rows.empty() ? nullptr : found;
  } else {
    // Large icons are few and far between: not worth the memory.
    if (pixels > kLargestShadedPixels) return nullptr;
    // Its pixels and the drawing it lends, of this many pixels a side.
    const std::size_t bytes = 8 * static_cast<std::size_t>(pixels) * static_cast<std::size_t>(pixels);
    Shading fresh;
    fresh.side = side;
    fresh.scale = scale;
    Shading* s = shadings_.keep(hash, std::move(fresh), bytes);
    if (!s) return nullptr;
    // The shading pays from an icon's second application on: a side that shows one application's icon
    // alone (a preview's title) draws its first icon at a scale from its shapes, one where several show
    // (a grid of them) their shading at once.
    const std::string* other = nullptr;
    bool several = false;
    icons_.forEach([&](const KeptApplicationIcon& icon) {
      if (icon.side == side && !several) {
        if (!other) other = &icon.name;
        else several = *other != icon.name;
      }
    });
    if (!several) return nullptr;
    found = s;
  }
  Shading& s = *found;
  s.made = true;
  s.pixels = Bitmap::withPixels(pixels, pixels, scale);
  const Rect rect{margin, margin, side, side};
  {
    GraphicsContext drawing(s.pixels);
    drawTile(drawing, rect, RGBA{1, 1, 1, 1});
  }
  cairo_surface_t* surface = s.pixels.surface();
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const auto refuse = [&s]() -> Shading* {
    s.pixels = Bitmap();
    return nullptr;
  };
  if (!data || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return refuse();
  const auto [x0, y0, x1, y1] = measureLayerPixels(surface).content;
  // The tile's fill reaches no pixel beyond its outline's box: the rows are read there alone.
  const double reach = side * 0.45;
  const int left = std::clamp(static_cast<int>(std::floor((rect.midX() - reach) * scale)) - 1, 0, pixels);
  const int right = std::clamp(static_cast<int>(std::ceil((rect.midX() + reach) * scale)) + 1, left, pixels);
  const int top = std::clamp(static_cast<int>(std::floor((rect.midY() - reach) * scale)) - 1, 0, pixels);
  const int bottom = std::clamp(static_cast<int>(std::ceil((rect.midY() + reach) * scale)) + 1, top, pixels);
  std::vector<Shading::Row> rows(static_cast<std::size_t>(pixels));
  const auto red = [](std::uint32_t p) { return (p >> 16) & 0xff; };
  for (int y = top; y < bottom; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    int begin = left;
    while (begin < right && !red(row[begin])) ++begin;
    if (begin == right) continue;
    int end = right;
    while (!red(row[end - 1])) --end;
    int opaqueBegin = begin;
    while (opaqueBegin < end && row[opaqueBegin] != 0xffffffffu) ++opaqueBegin;
    int opaqueEnd = end;
    while (opaqueEnd > opaqueBegin && row[opaqueEnd - 1] != 0xffffffffu) --opaqueEnd;
    if (opaqueEnd > opaqueBegin &&
        !PixelMemoryPool::wordsAre(row + opaqueBegin, static_cast<std::size_t>(opaqueEnd - opaqueBegin), 0xffffffffu))
      opaqueBegin = opaqueEnd = end;
    if (opaqueEnd == opaqueBegin) opaqueBegin = opaqueEnd = end;
    // A pixel whose colour channels differ is not a white tile's cover over black: no shading then.
    for (int x = begin; x < opaqueBegin; ++x)
      if (!grey(row[x])) return refuse();
    for (int x = opaqueEnd; x < end; ++x)
      if (!grey(row[x])) return refuse();
    rows[static_cast<std::size_t>(y)] = {begin, end, opaqueBegin, opaqueEnd};
  }
  s.rows = std::move(rows);
  s.box[0] = x0, s.box[1] = y0, s.box[2] = std::max(x0, x1), s.box[3] = std::max(y0, y1);
  return &s;
}

void ApplicationIconStore::tint(const Shading& shading, std::uint32_t colour, Bitmap& drawing, int left, int top) {
  cairo_surface_t* from = shading.pixels.surface();
  cairo_surface_t* to = drawing.surface();
  cairo_surface_flush(to);
  const unsigned char* in = cairo_image_surface_get_data(from);
  unsigned char* out = cairo_image_surface_get_data(to);
  const int stride = cairo_image_surface_get_stride(from), outStride = cairo_image_surface_get_stride(to);
  const int x0 = shading.box[0], x1 = shading.box[2];
  // Both rows are read from the box's left column, the shading's at `left` in the drawing's.
  const auto copy = [](std::uint32_t* d, const std::uint32_t* s, int from, int to) {
    if (to > from) std::memcpy(d + from, s + from, static_cast<std::size_t>(to - from) * sizeof(std::uint32_t));
  };
  for (int y = shading.box[1]; y < shading.box[3]; ++y) {
    const auto* s = reinterpret_cast<const std::uint32_t*>(in + static_cast<std::ptrdiff_t>(y) * stride) + x0;
    auto* d = reinterpret_cast<std::uint32_t*>(out + static_cast<std::ptrdiff_t>(y - top) * outStride) + (x0 - left);
    const Shading::Row& r = shading.rows[static_cast<std::size_t>(y)];
    if (r.end <= r.begin) {
      copy(d, s, 0, x1 - x0);
      continue;
    }
    const int begin = r.begin - x0, opaqueBegin = r.opaqueBegin - x0, opaqueEnd = r.opaqueEnd - x0, end = r.end - x0;
    copy(d, s, 0, begin);
    for (int x = begin; x < opaqueBegin; ++x) d[x] = tinted(s[x], colour);
    if (opaqueEnd > opaqueBegin) PixelMemoryPool::fillWords(d + opaqueBegin, static_cast<std::size_t>(opaqueEnd - opaqueBegin), colour);
    for (int x = opaqueEnd; x < end; ++x) d[x] = tinted(s[x], colour);
    copy(d, s, end, x1 - x0);
  }
  cairo_surface_mark_dirty(to);
}

bool ApplicationIconStore::overOpaqueTile(const Shading& shading, const std::optional<Rect>& reach) {
  if (!reach) return false;
  const double scale = shading.scale;
  const double x0 = std::floor(reach->minX() * scale), x1 = std::ceil(reach->maxX() * scale);
  const double y0 = std::floor(reach->minY() * scale), y1 = std::ceil(reach->maxY() * scale);
  if (!(y0 >= 0 && y1 <= static_cast<double>(shading.rows.size()) && y0 < y1 && x0 < x1)) return false;
  for (int y = static_cast<int>(y0); y < static_cast<int>(y1); ++y) {
    const Shading::Row& r = shading.rows[static_cast<std::size_t>(y)];
    if (!(r.opaqueBegin < r.opaqueEnd && r.opaqueBegin <= x0 && x1 <= r.opaqueEnd)) return false;
  }
  return true;
}

const std::vector<std::array<int, 4>>& ApplicationIconStore::boxRows(Shading& shading) {
  if (shading.boxRows.empty()) {
    cairo_surface_t* from = shading.pixels.surface();
    cairo_surface_flush(from);
    const int stride = cairo_image_surface_get_stride(from);
    unsigned char* corner = cairo_image_surface_get_data(from) + static_cast<std::ptrdiff_t>(shading.box[1]) * stride +
                            static_cast<std::ptrdiff_t>(shading.box[0]) * 4;
    cairo_surface_t* box = cairo_image_surface_create_for_data(corner, CAIRO_FORMAT_ARGB32, shading.box[2] - shading.box[0],
                                                               shading.box[3] - shading.box[1], stride);
    shading.boxRows = PictureRows::of(box).rows;
    cairo_surface_destroy(box);
  }
  return shading.boxRows;
}

ApplicationIconStore& ApplicationIconStore::shared() {
  thread_local ApplicationIconStore store;
  return store;
}

KeptApplicationIcon* ApplicationIconStore::find(const std::string& name, double side, double scale) {
  CacheHash h;
  h.mix(std::hash<std::string>{}(name));
  h.mix(sizeHash(side, scale));
  return icons_.find(h.value, [&](const KeptApplicationIcon& icon) { return icon.side == side && icon.scale == scale && icon.name == name; });
}

KeptApplicationIcon ApplicationIconStore::draw(const std::string& name, double side, double scale) {
  KeptApplicationIcon icon;
  icon.name = name;
  icon.side = side;
  icon.scale = scale;
  // The shadow reaches three deviations (1.5 blur radii) and its offset past the tile: 0.06 of the side
  // past the square, well inside the margin.
  icon.margin = std::ceil(side * 0.15 * scale) / scale;
  const double extent = side + 2 * icon.margin;
  const int pixels = static_cast<int>(std::ceil(extent * scale - 1e-9));
  const Rect rect{icon.margin, icon.margin, side, side};
  if (Shading* s = shading(side, scale, icon.margin, pixels)) {
    const Initial initial = initialOf(name, rect);
    if (overOpaqueTile(*s, pangoTextEngine().reach(initial.layout, initial.origin))) {
      // Every pixel keeps the shading's alpha: the icon's pixels are the shading's box and their rows the
      // box's rows, and the tile is worked out and the initial drawn straight into them (the box's pixels
      // moved to its corner by whole pixels), with no drawing of the whole size to measure and copy out.
      const int x0 = s->box[0], y0 = s->box[1];
      icon.pixels = Bitmap::withPixels(s->box[2] - x0, s->box[3] - y0, scale);
      tint(*s, Bitmap::filledPixel(tileColour(name)), icon.pixels, x0, y0);
      cairo_surface_set_device_offset(icon.pixels.surface(), -x0, -y0);
      {
        GraphicsContext drawing(icon.pixels);
        drawInitial(drawing, initial);
      }
      cairo_surface_flush(icon.pixels.surface());
      cairo_surface_set_device_offset(icon.pixels.surface(), 0, 0);
      icon.left = x0, icon.top = y0;
      icon.rows.rows = boxRows(*s);
      ++drawn_;
      return icon;
    }
    // The tile worked out from the shading onto the drawing it lends, the initial drawn over it.
    if (s->drawing.isEmpty()) s->drawing = Bitmap::withPixels(pixels, pixels, scale);
    tint(*s, Bitmap::filledPixel(tileColour(name)), s->drawing, 0, 0);
    {
      GraphicsContext drawing(s->drawing);
      drawInitial(drawing, initial);
    }
    icon.pixels = croppedToDrawnPixels(s->drawing, icon.left, icon.top);
    // The drawing stays transparent outside the shading's box for the next icon: one the initial reached
    // past it, or one given whole, is made anew.
    const bool within = icon.left >= s->box[0] && icon.top >= s->box[1] && icon.left + icon.pixels.pixelWidth() <= s->box[2] &&
                        icon.top + icon.pixels.pixelHeight() <= s->box[3];
    if (!within || icon.pixels.surface() == s->drawing.surface()) s->drawing = Bitmap();
  } else {
    Bitmap drawn = Bitmap::withPixels(pixels, pixels, scale);
    {
      GraphicsContext drawing(drawn);
      drawShapes(drawing, name, rect);
    }
    icon.pixels = croppedToDrawnPixels(drawn, icon.left, icon.top);
  }
  icon.rows = PictureRows::of(icon.pixels.surface());
  ++drawn_;
  return icon;
}

KeptApplicationIcon& ApplicationIconStore::keep(KeptApplicationIcon icon) {
  const std::size_t bytes = keptBytes(icon);
  if (bytes > icons_.byteBound()) {
    // Larger than the whole bound: held until the next icon is drawn.
    uncached_ = std::move(icon);
    return uncached_;
  }
  CacheHash h;
  h.mix(std::hash<std::string>{}(icon.name));
  h.mix(sizeHash(icon.side, icon.scale));
  return *icons_.keep(h.value, std::move(icon), bytes);
}

KeptApplicationIcon& ApplicationIconStore::icon(const std::string& name, double side, double scale) {
  if (KeptApplicationIcon* kept = find(name, side, scale)) return *kept;
  return keep(draw(name, side, scale));
}

ApplicationIconStatistics ApplicationIconStore::statistics() const {
  return {icons_.count(), icons_.bytes(), kByteLimit, drawn_};
}

}  // namespace quillmere::platform::ui
