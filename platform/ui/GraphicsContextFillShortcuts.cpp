// The byte-exact shortcuts of GraphicsContext's fills and strokes, with the covers and pieces they keep: each
// sets the pixels cairo would compose, byte for byte (checked against plain cairo by the tests of
// tests/platform/ui), where cairo's own drawing costs a frame more than a repeat opening can spend.
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/PixelCompositor.h"
#include "platform/ui/internal/GraphicsContextParts.h"
#include "platform/ui/internal/FillShortcuts.h"
#include "platform/ui/BoundedCache.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/PixelMemoryPool.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>


namespace quillmere::platform::ui {

// The rectangle a path of one closed subpath of four upright edges outlines, if it is one.
std::optional<Rect> uprightRectangle(const Path& p) {
  const auto& e = p.elements();
  using Kind = Path::Element::Kind;
  if (e.size() < 5 || e.size() > 6 || e.front().kind != Kind::move || e.back().kind != Kind::close) return std::nullopt;
  std::vector<Point> corners;
  for (std::size_t i = 0; i + 1 < e.size(); ++i) {
    if (i > 0 && e[i].kind != Kind::line) return std::nullopt;
    corners.push_back(e[i].points[0]);
  }
  // A fifth point may only close the outline where it began.
  if (corners.size() == 5) {
    if (!(corners[4].x == corners[0].x && corners[4].y == corners[0].y)) return std::nullopt;
    corners.pop_back();
  }
  for (std::size_t i = 0; i < 4; ++i) {
    const Point a = corners[i], b = corners[(i + 1) % 4];
    if ((a.x == b.x) == (a.y == b.y)) return std::nullopt;  // each edge upright, and of some length
  }
  // Alternate edges run the same way: four upright edges that close are a rectangle.
  if ((corners[0].x == corners[1].x) != (corners[2].x == corners[3].x)) return std::nullopt;
  const double x0 = std::min({corners[0].x, corners[1].x, corners[2].x}), x1 = std::max({corners[0].x, corners[1].x, corners[2].x});
  const double y0 = std::min({corners[0].y, corners[1].y, corners[2].y}), y1 = std::max({corners[0].y, corners[1].y, corners[2].y});
  return Rect{x0, y0, x1 - x0, y1 - y0};
}

// The device boxes (left, top, right, bottom, in whole pixels) that a rounded rectangle on whole device
// pixels covers fully: the band between its corners across its whole width, and the strips between
// its top corners and its bottom ones. A square corner (an edge running straight into the next) is a
// corner of no size. None for any other path, or where the transform is not upright.
std::optional<std::array<std::array<int, 4>, 3>> roundedRectInterior(const Path& p, const cairo_matrix_t& m) {
  using Kind = Path::Element::Kind;
  const auto& e = p.elements();
  // A move, then four edges each followed by its corner's curve or by none (at least one curve), then the close.
  if (e.size() < 7 || e.size() > 10 || e.front().kind != Kind::move || e.back().kind != Kind::close) return std::nullopt;
  if (m.xy != 0 || m.yx != 0 || m.xx <= 0 || m.yy <= 0) return std::nullopt;
  const auto device = [&](Point q) {
    double x = q.x, y = q.y;
    cairo_matrix_transform_point(&m, &x, &y);
    return Point{x, y};
  };
  Point at = device(e[0].points[0]);
  std::array<std::array<Point, 2>, 4> edges{};
  std::array<std::array<Point, 4>, 4> corners{};
  std::size_t i = 1;
  for (std::size_t k = 0; k < 4; ++k) {
    if (i + 1 >= e.size() || e[i].kind != Kind::line) return std::nullopt;
    const Point end = device(e[i++].points[0]);
    edges[k] = {at, end};
    if (e[i].kind == Kind::cubic) {
      const auto& c = e[i++].points;
      corners[k] = {end, device(c[0]), device(c[1]), device(c[2])};
    } else {
      corners[k] = {end, end, end, end};
    }
    at = corners[k][3];
  }
  if (i + 1 != e.size()) return std::nullopt;
  double x0 = at.x, y0 = at.y, x1 = at.x, y1 = at.y;
  for (const auto& corner : corners)
    for (const Point& q : corner) x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
  const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-9; };
  if (!whole(x0) || !whole(y0) || !whole(x1) || !whole(y1)) return std::nullopt;
  const auto near = [](double a, double b) { return std::abs(a - b) < 1e-9; };
  // Each edge runs along a side of its own; each curve stays in the box of a corner of its own, from
  // where the edge before it ends to where the edge after it starts.
  const auto sideOf = [&](const std::array<Point, 2>& s) -> int {
    if (near(s[0].y, s[1].y) && near(s[0].y, y0)) return 0;
    if (near(s[0].x, s[1].x) && near(s[0].x, x1)) return 1;
    if (near(s[0].y, s[1].y) && near(s[0].y, y1)) return 2;
    if (near(s[0].x, s[1].x) && near(s[0].x, x0)) return 3;
    return -1;
  };
  // Corner boxes grown to whole pixels: top-leading, top-trailing, bottom-trailing, bottom-leading.
  std::array<std::array<double, 4>, 4> box{};
  std::array<bool, 4> seenSide{}, seenCorner{};
  for (std::size_t k = 0; k < 4; ++k) {
    const int side = sideOf(edges[k]);
    if (side < 0 || seenSide[static_cast<std::size_t>(side)]) return std::nullopt;
    seenSide[static_cast<std::size_t>(side)] = true;
    if (k > 0 && !(near(edges[k][0].x, corners[k - 1][3].x) && near(edges[k][0].y, corners[k - 1][3].y))) return std::nullopt;
    double bx0 = corners[k][0].x, by0 = corners[k][0].y, bx1 = bx0, by1 = by0;
    for (const Point& q : corners[k]) bx0 = std::min(bx0, q.x), by0 = std::min(by0, q.y), bx1 = std::max(bx1, q.x), by1 = std::max(by1, q.y);
    const bool left = near(bx0, x0), right = near(bx1, x1), top = near(by0, y0), bottom = near(by1, y1);
    if (left == right || top == bottom) return std::nullopt;
    const std::size_t which = top ? (left ? 0 : 1) : (right ? 2 : 3);
    if (seenCorner[which]) return std::nullopt;
    seenCorner[which] = true;
    box[which] = {std::floor(bx0), std::floor(by0), std::ceil(bx1), std::ceil(by1)};
  }
  // The last corner closes the outline where the first edge starts.
  if (!near(corners[3][3].x, edges[0][0].x) || !near(corners[3][3].y, edges[0][0].y)) return std::nullopt;
  const double topY = std::max(box[0][3], box[1][3]), bottomY = std::min(box[3][1], box[2][1]);
  const double topLeft = box[0][2], topRight = box[1][0], bottomLeft = box[3][2], bottomRight = box[2][0];
  if (topY > bottomY || topLeft > topRight || bottomLeft > bottomRight) return std::nullopt;
  const auto pixels = [](double l, double t, double r, double b) {
    return std::array<int, 4>{static_cast<int>(std::lround(l)), static_cast<int>(std::lround(t)), static_cast<int>(std::lround(r)),
                              static_cast<int>(std::lround(b))};
  };
  return std::array<std::array<int, 4>, 3>{pixels(x0, topY, x1, bottomY), pixels(topLeft, y0, topRight, topY),
                                           pixels(bottomLeft, bottomY, bottomRight, y1)};
}

namespace {

// A box of whole pixels of the target, from (x0, y0) up to (x1, y1).
struct PixelBox {
  int x0{0}, y0{0}, x1{0}, y1{0};
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  PixelBox meet(const PixelBox& o) const { return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)}; }
  friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

// How an upright user space lies on a target's pixels: the matrix, the target's device scale and offset,
// and the user-to-pixel scale and offset they make together.
struct UprightPlacement {
  cairo_matrix_t m{};
  double sx{1}, sy{1}, ox{0}, oy{0};
  double kx{1}, ky{1}, tx{0}, ty{0};

  // The pixels a user-space box grown by `reach` covers any of.
  PixelBox touched(const Rect& r, double reach) const {
    return {static_cast<int>(std::floor(kx * (r.minX() - reach) + tx)), static_cast<int>(std::floor(ky * (r.minY() - reach) + ty)),
            static_cast<int>(std::ceil(kx * (r.maxX() + reach) + tx)), static_cast<int>(std::ceil(ky * (r.maxY() + reach) + ty))};
  }
  // The whole pixels of a clip (in the target's space before the matrix) that lie in a target of that size.
  PixelBox wholeIn(const Rect& clip, int width, int height) const {
    return PixelBox{static_cast<int>(std::ceil(sx * clip.minX() + ox)), static_cast<int>(std::ceil(sy * clip.minY() + oy)),
                    static_cast<int>(std::floor(sx * clip.maxX() + ox)), static_cast<int>(std::floor(sy * clip.maxY() + oy))}
        .meet({0, 0, width, height});
  }
};

// Where cr's matrix is upright with positive scales on the image `target`, how it lies on its pixels.
std::optional<UprightPlacement> uprightPlacement(cairo_t* cr, cairo_surface_t* target) {
  UprightPlacement p;
  cairo_get_matrix(cr, &p.m);
  if (p.m.xy != 0 || p.m.yx != 0) return std::nullopt;
  cairo_surface_get_device_scale(target, &p.sx, &p.sy);
  cairo_surface_get_device_offset(target, &p.ox, &p.oy);
  p.kx = p.sx * p.m.xx, p.ky = p.sy * p.m.yy, p.tx = p.sx * p.m.x0 + p.ox, p.ty = p.sy * p.m.y0 + p.oy;
  if (!(p.kx > 0) || !(p.ky > 0) || !(p.sx > 0) || !(p.sy > 0)) return std::nullopt;
  return p;
}

// Whether the ARGB image `target` holds only transparent pixels in `box`.
bool transparentIn(cairo_surface_t* target, const PixelBox& box) {
  cairo_surface_flush(target);
  const int stride = cairo_image_surface_get_stride(target);
  const unsigned char* data = cairo_image_surface_get_data(target);
  if (!data) return false;
  for (int row = box.y0; row < box.y1; ++row) {
    const auto* p = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(row) * stride) + box.x0;
    if (!PixelMemoryPool::wordsAre(p, static_cast<std::size_t>(box.x1 - box.x0), 0)) return false;
  }
  return true;
}

// Runs `draw` under the user matrix `m`, clipped to a box of whole pixels of a target of device scale
// (sx, sy) and offset (ox, oy).
void drawInPixelBox(cairo_t* cr, const PixelBox& b, const cairo_matrix_t& m, double sx, double sy, double ox, double oy,
                    const std::function<void()>& draw) {
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_rectangle(cr, (b.x0 - ox) / sx, (b.y0 - oy) / sy, (b.x1 - b.x0) / sx, (b.y1 - b.y0) / sy);
  cairo_clip(cr);
  clipChangedThroughCairo(cr);
  cairo_set_matrix(cr, &m);
  draw();
  cairo_restore(cr);
  clipChangedThroughCairo(cr);
}

// The bytes of an A8 mask's columns `from` to `from + count` in each of its first `height` rows, row after
// row: a cover as the kept covers hold it.
std::vector<unsigned char> maskColumns(cairo_surface_t* mask, std::size_t from, std::size_t count, int height) {
  const unsigned char* data = cairo_image_surface_get_data(mask);
  const int stride = cairo_image_surface_get_stride(mask);
  std::vector<unsigned char> bytes;
  bytes.reserve(count * static_cast<std::size_t>(std::max(height, 0)));
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride + from;
    bytes.insert(bytes.end(), row, row + count);
  }
  return bytes;
}

// `path` stroked onto `onto` with the line `cr` is set for: a stroke's cover drawn on a mask's context.
void strokeAsOn(cairo_t* onto, cairo_t* cr, const Path& path) {
  setCairoPath(onto, path);
  cairo_set_line_width(onto, cairo_get_line_width(cr));
  cairo_set_line_cap(onto, cairo_get_line_cap(cr));
  cairo_set_line_join(onto, cairo_get_line_join(cr));
  cairo_set_miter_limit(onto, cairo_get_miter_limit(cr));
  cairo_stroke(onto);
}

// The cover that `cover` gives each pixel of the box `b` of whole pixels of a target of device scale (sx,
// sy) and offset (ox, oy), drawing a path in opaque black onto a context under the user matrix `m` and the
// tolerance and antialiasing of `cr`: an A8 mask of the box's size, placed on the target's pixels.
cairo_surface_t* coverMask(cairo_t* cr, const PixelBox& b, const cairo_matrix_t& m, double sx, double sy, double ox, double oy,
                           const std::function<void(cairo_t*)>& cover) {
  cairo_surface_t* mask = PixelMemoryPool::shared().makeScratchA8Surface(b.x1 - b.x0, b.y1 - b.y0, true);
  // The mask's pixels are the target's, moved by whole pixels: the outline lands on the same grid.
  cairo_surface_set_device_scale(mask, sx, sy);
  cairo_surface_set_device_offset(mask, ox - b.x0, oy - b.y0);
  cairo_t* onto = cairo_create(mask);
  cairo_set_matrix(onto, &m);
  cairo_set_tolerance(onto, cairo_get_tolerance(cr));
  cairo_set_antialias(onto, cairo_get_antialias(cr));
  cairo_set_source_rgba(onto, 0, 0, 0, 1);
  cover(onto);
  cairo_destroy(onto);
  cairo_surface_flush(mask);
  return mask;
}

// The current source composed over the box `b` through the cover mask made for it (which it destroys).
void composeThroughMask(cairo_t* cr, const PixelBox& b, double sx, double sy, double ox, double oy, cairo_surface_t* mask) {
  // A colour through it on pixels one to one is composed straight onto them, and within the clips in
  // effect that cairo gives as rectangles it needs no clip of its box: the mask covers the box alone.
  const bool onPixels = sx == 1 && sy == 1 && ox == std::round(ox) && oy == std::round(oy);
  const auto composedOnPixels = [&] {
    cairo_surface_set_device_offset(mask, 0, 0);
    const bool composed = maskSolidOnPixels(cr, mask, b.x0 - static_cast<int>(ox), b.y0 - static_cast<int>(oy));
    if (!composed) cairo_surface_set_device_offset(mask, ox - b.x0, oy - b.y0);
    return composed;
  };
  if (onPixels) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    cairo_identity_matrix(cr);
    const bool composed = composedOnPixels();
    cairo_set_matrix(cr, &m);
    if (composed) {
      cairo_surface_destroy(mask);
      return;
    }
  }
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_rectangle(cr, (b.x0 - ox) / sx, (b.y0 - oy) / sy, (b.x1 - b.x0) / sx, (b.y1 - b.y0) / sy);
  cairo_clip(cr);
  clipChangedThroughCairo(cr);
  // Unclipped before, the context's clip is now the box, which cairo gives as one.
  if (!(onPixels && composedOnPixels())) cairo_mask_surface(cr, mask, 0, 0);
  cairo_restore(cr);
  clipChangedThroughCairo(cr);
  cairo_surface_destroy(mask);
}

// The current source composed over the box `b` of whole pixels through the cover that `cover` gives each
// of its pixels (as coverMask makes it).
void composeThroughCover(cairo_t* cr, const PixelBox& b, const cairo_matrix_t& m, double sx, double sy, double ox, double oy,
                         const std::function<void(cairo_t*)>& cover) {
  composeThroughMask(cr, b, sx, sy, ox, oy, coverMask(cr, b, m, sx, sy, ox, oy, cover));
}

// The cover mask of the box `b` that `path` filled with `rule` gives.
cairo_surface_t* fillCoverMask(cairo_t* cr, const PixelBox& b, const cairo_matrix_t& m, double sx, double sy, double ox, double oy,
                               const Path& path, FillRule rule) {
  return coverMask(cr, b, m, sx, sy, ox, oy, [&](cairo_t* onto) {
    setCairoPath(onto, path);
    cairo_set_fill_rule(onto, rule == FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_fill(onto);
  });
}

// A colour composed over the box `b` through the cover `cover` draws there: one composition of the box
// through the mask, where cairo's own drawing composes each row's runs apart, the same bytes.
void composeColourThroughCover(cairo_t* cr, const PixelBox& b, const cairo_matrix_t& m, double sx, double sy, double ox, double oy,
                               const RGBA& color, const std::function<void(cairo_t*)>& cover) {
  cairo_save(cr);
  cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
  composeThroughCover(cr, b, m, sx, sy, ox, oy, cover);
  cairo_restore(cr);
}

// Covers of outlines over boxes of whole pixels, as coverMask works them out: a cover follows from the
// outline's place in its box, the drawing's settings (the scale, the transform's, the line's) and the
// tolerance and antialiasing alone, not from the colour drawn through it nor from the pixels under it, and
// cairo works it out alike wherever the box lies on whole pixels. Equal outlines drawn again (a row of
// equal windows' outlines, the borders of equal cards in other colours) are composed through the kept
// cover instead of being scanned anew.
class KeptCovers {
 public:
  struct Key {
    int width{0}, height{0};
    int antialias{0};
    double tolerance{0};
    std::vector<double> settings;
    // The outline relative to the box's top-left device pixel: each element's kind, then its points.
    std::vector<double> shape;
    friend bool operator==(const Key&, const Key&) = default;
  };
  static std::uint64_t hashOf(const Key& key) {
    CacheHash h;
    h.mix(static_cast<std::uint64_t>(key.width) << 32 | static_cast<std::uint32_t>(key.height));
    h.mix(static_cast<std::uint64_t>(key.antialias));
    h.mixBits(key.tolerance);
    for (const double v : key.settings) h.mixBits(v);
    for (const double v : key.shape) h.mixBits(v);
    return h.value;
  }
  static KeptCovers& shared() {
    thread_local KeptCovers covers;
    return covers;
  }
  // The cover's bytes, a row of `width` after another, if kept.
  const std::vector<unsigned char>* find(const Key& key, std::uint64_t hash) {
    const Entry* e = kept_.find(hash, [&](const Entry& k) { return k.key == key; });
    return e ? &e->cover : nullptr;
  }
  void keep(Key key, std::uint64_t hash, std::vector<unsigned char> cover) {
    const std::size_t bytes = sizeof(Entry) + cover.size() + sizeof(double) * (key.settings.size() + key.shape.size());
    kept_.keep(hash, Entry{std::move(key), std::move(cover)}, bytes);
  }

 private:
  struct Entry {
    Key key;
    std::vector<unsigned char> cover;
  };
  // A few windows' worth of outlines, keys included.
  BoundedCache<Entry> kept_{"fill covers", 3u << 20};
};

// The key of the cover of `path` over the box `b` under the user matrix `m` on a target of device scale
// (sx, sy) and offset (ox, oy), drawn with `settings`.
KeptCovers::Key coverKey(cairo_t* cr, const PixelBox& b, const cairo_matrix_t& m, double sx, double sy, double ox, double oy,
                         const Path& path, std::vector<double> settings) {
  KeptCovers::Key key;
  key.width = b.x1 - b.x0, key.height = b.y1 - b.y0;
  key.antialias = static_cast<int>(cairo_get_antialias(cr));
  key.tolerance = cairo_get_tolerance(cr);
  settings.insert(settings.end(), {sx, sy, m.xx, m.xy, m.yx, m.yy});
  key.settings = std::move(settings);
  const auto pointCount = [](Path::Element::Kind kind) {
    return kind == Path::Element::Kind::close ? 0 : kind == Path::Element::Kind::quad ? 2 : kind == Path::Element::Kind::cubic ? 3 : 1;
  };
  key.shape.reserve(7 * path.elements().size());
  for (const Path::Element& e : path.elements()) {
    key.shape.push_back(static_cast<double>(e.kind));
    for (int i = 0; i < pointCount(e.kind); ++i) {
      double x = e.points[static_cast<std::size_t>(i)].x, y = e.points[static_cast<std::size_t>(i)].y;
      cairo_matrix_transform_point(&m, &x, &y);
      key.shape.insert(key.shape.end(), {sx * x + ox - b.x0, sy * y + oy - b.y0});
    }
  }
  return key;
}

// A colour composed over the box `b` through the cover `cover` draws there, as composeColourThroughCover
// composes it, the cover kept under `key` or taken from an equal one kept before.
void composeColourThroughKeptCover(cairo_t* cr, const PixelBox& b, const cairo_matrix_t& m, double sx, double sy, double ox, double oy,
                                   const RGBA& color, KeptCovers::Key key, const std::function<void(cairo_t*)>& cover) {
  const std::uint64_t hash = KeptCovers::hashOf(key);
  const std::size_t width = static_cast<std::size_t>(b.x1 - b.x0);
  cairo_surface_t* mask = nullptr;
  if (const std::vector<unsigned char>* kept = KeptCovers::shared().find(key, hash)) {
    mask = PixelMemoryPool::shared().makeScratchA8Surface(b.x1 - b.x0, b.y1 - b.y0, false);
    cairo_surface_flush(mask);
    unsigned char* data = cairo_image_surface_get_data(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    for (int y = 0; y < b.y1 - b.y0; ++y)
      std::memcpy(data + static_cast<std::ptrdiff_t>(y) * stride, kept->data() + static_cast<std::size_t>(y) * width, width);
    cairo_surface_mark_dirty(mask);
    cairo_surface_set_device_scale(mask, sx, sy);
    cairo_surface_set_device_offset(mask, ox - b.x0, oy - b.y0);
  } else {
    mask = coverMask(cr, b, m, sx, sy, ox, oy, cover);
    KeptCovers::shared().keep(std::move(key), hash, maskColumns(mask, 0, width, b.y1 - b.y0));
  }
  cairo_save(cr);
  cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
  composeThroughMask(cr, b, sx, sy, ox, oy, mask);
  cairo_restore(cr);
}

// A band's cover in three pieces, where the band's rows hold between the outline's parts at its two ends
// only level straight edges (a rounded rectangle's top or bottom side between its corners): the scan
// gives each pixel the cover of the edges on its rows up to it, accumulated from the left, so every column
// between the ends is covered alike, the left piece follows from the outline's parts in it alone, and the
// right piece from its own parts and what the scan carries across the middle, which the left piece's
// parts give. Each piece is kept under a key of those parts alone, placed relative to its own box on
// cairo's fixed-point grid (in 256ths of a pixel, as cairo rounds every point it is given), so the ends of
// an outline of another width (a canvas's blocks, its cards' borders) are found and the band is copied
// together instead of scanned anew.
struct BandPieces {
  int middle{0}, right{0};  // the middle columns [middle, right) of the box, relative to its left
  KeptCovers::Key leftKey, rightKey;
};

// The pieces of the cover of `path` over the box `b` (drawn with `settings`, reaching `reach` device
// pixels from its segments), as coverMask places it, if the band splits so.
std::optional<BandPieces> bandPieces(cairo_t* cr, const PixelBox& b, const cairo_matrix_t& m, double sx, double sy, double ox, double oy,
                                     const Path& path, const std::vector<double>& settings, double reach) {
  using Kind = Path::Element::Kind;
  const int width = b.x1 - b.x0, height = b.y1 - b.y0;
  if (width < 4 || height < 1 || m.xy != 0 || m.yx != 0) return std::nullopt;
  // A point as the mask's cairo context takes it: the user matrix, then the mask's device scale and
  // offset, rounded to the fixed-point grid.
  const double mx = ox - b.x0, my = oy - b.y0;
  const auto place = [&](Point q) {
    double x = q.x, y = q.y;
    cairo_matrix_transform_point(&m, &x, &y);
    return Point{std::nearbyint((sx * x + mx) * 256), std::nearbyint((sy * y + my) * 256)};
  };
  struct Segment {
    int kind;
    std::array<Point, 4> points;  // from, then the element's own
    int count;
    double x0, x1;
    bool level, upright;
  };
  // Scratch kept from call to call: a panel's bands ask for these by the hundred.
  thread_local std::vector<Segment> segments;
  thread_local std::vector<std::pair<double, double>> spans;
  segments.clear(), spans.clear();
  const double margin = (reach + 1) * 256, bottom = static_cast<double>(height) * 256;
  Point at{}, start{};
  for (const Path::Element& e : path.elements()) {
    Segment s{static_cast<int>(e.kind), {at}, 1, 0, 0, false, false};
    switch (e.kind) {
      case Kind::move: at = start = place(e.points[0]); continue;
      case Kind::line: s.points[s.count++] = place(e.points[0]); break;
      case Kind::quad: s.points[s.count++] = place(e.points[0]), s.points[s.count++] = place(e.points[1]); break;
      case Kind::cubic:
        for (std::size_t i = 0; i < 3; ++i) s.points[s.count++] = place(e.points[i]);
        break;
      case Kind::close: s.points[s.count++] = start; break;
    }
    at = s.points[static_cast<std::size_t>(s.count - 1)];
    double y0 = s.points[0].y, y1 = y0;
    s.x0 = s.x1 = s.points[0].x;
    for (int i = 1; i < s.count; ++i) {
      const Point& q = s.points[static_cast<std::size_t>(i)];
      s.x0 = std::min(s.x0, q.x), s.x1 = std::max(s.x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
    }
    // Only what reaches the band's rows draws in them.
    if (y1 + margin <= 0 || y0 - margin >= bottom) continue;
    s.level = (e.kind == Kind::line || e.kind == Kind::close) && y0 == y1;
    s.upright = (e.kind == Kind::line || e.kind == Kind::close) && s.x0 == s.x1;
    segments.push_back(s);
  }
  // What each segment touches across the rows: a level edge only about its ends.
  for (const Segment& s : segments) {
    if (s.level) {
      for (const Point& q : {s.points[0], s.points[1]}) spans.emplace_back(q.x - margin, q.x + margin);
    } else {
      spans.emplace_back(s.x0 - margin, s.x1 + margin);
    }
  }
  if (spans.size() < 2) return std::nullopt;
  std::sort(spans.begin(), spans.end());
  // The widest gap between what the ends touch.
  double reached = spans.front().second, gapStart = 0, gapEnd = 0;
  for (std::size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].first > reached && spans[i].first - reached > gapEnd - gapStart) gapStart = reached, gapEnd = spans[i].first;
    reached = std::max(reached, spans[i].second);
  }
  BandPieces pieces;
  pieces.middle = static_cast<int>(std::ceil(gapStart / 256));
  pieces.right = static_cast<int>(std::floor(gapEnd / 256));
  if (pieces.middle < 1 || pieces.right > width - 1 || pieces.right - pieces.middle < 2) return std::nullopt;
  // Each piece's parts, relative to its own box; a level edge across the middle by its near end alone.
  std::vector<double> left, right;
  left.reserve(8 * segments.size()), right.reserve(8 * segments.size());
  // An upright edge's end beyond the rows and what they reach is no part of them either.
  const auto put = [&](std::vector<double>& to, const Segment& s, double dx, int from, int count) {
    to.push_back(static_cast<double>(s.kind + (count < s.count ? 16 : 0)));
    for (int i = from; i < from + count; ++i) {
      const Point& q = s.points[static_cast<std::size_t>(i)];
      const double y = !s.upright ? q.y : q.y < -margin ? -1e9 : q.y > bottom + margin ? 1e9 : q.y;
      to.insert(to.end(), {q.x - dx, y});
    }
  };
  const double rightX = static_cast<double>(pieces.right) * 256;
  for (const Segment& s : segments) {
    if (s.level) {
      const bool fromLeft = s.points[0].x < gapStart, toLeft = s.points[1].x < gapStart;
      if (fromLeft && toLeft) put(left, s, 0, 0, 2);
      else if (!fromLeft && !toLeft) put(right, s, rightX, 0, 2);
      else put(left, s, 0, fromLeft ? 0 : 1, 1), put(right, s, rightX, fromLeft ? 1 : 0, 1);
    } else if (s.x1 + margin <= gapStart) {
      put(left, s, 0, 0, s.count);
    } else {
      put(right, s, rightX, 0, s.count);
    }
  }
  KeptCovers::Key key;
  key.height = height;
  key.antialias = static_cast<int>(cairo_get_antialias(cr));
  key.tolerance = cairo_get_tolerance(cr);
  key.settings = settings;
  key.settings.insert(key.settings.end(), {sx, sy, m.xx, m.xy, m.yx, m.yy, -1});
  pieces.leftKey = key;
  pieces.leftKey.width = pieces.middle + 1;
  pieces.leftKey.shape = left;
  pieces.rightKey = std::move(key);
  pieces.rightKey.settings.back() = -2;
  pieces.rightKey.width = width - pieces.right;
  // What the scan carries into the right piece follows from the left one's parts.
  left.push_back(-3);
  left.insert(left.end(), right.begin(), right.end());
  pieces.rightKey.shape = std::move(left);
  return pieces;
}

// A colour composed over the box `b` through the cover `cover` draws there, as composeColourThroughCover
// composes it, the cover copied from kept pieces of a band of the same ends or worked out and its pieces
// kept. Where the band does not split so, its cover is kept whole under `whole`'s key if it is given, or
// worked out anew.
void composeColourThroughBandCover(cairo_t* cr, const PixelBox& b, const cairo_matrix_t& m, double sx, double sy, double ox, double oy,
                                   const RGBA& color, const Path& path, const std::vector<double>& settings, double reach,
                                   bool keepsWhole, const std::function<void(cairo_t*)>& cover) {
  const std::optional<BandPieces> pieces = bandPieces(cr, b, m, sx, sy, ox, oy, path, settings, reach);
  if (!pieces) {
    if (keepsWhole) return composeColourThroughKeptCover(cr, b, m, sx, sy, ox, oy, color, coverKey(cr, b, m, sx, sy, ox, oy, path, settings), cover);
    return composeColourThroughCover(cr, b, m, sx, sy, ox, oy, color, cover);
  }
  const int width = b.x1 - b.x0, height = b.y1 - b.y0;
  const std::size_t leftWidth = static_cast<std::size_t>(pieces->middle + 1), rightWidth = static_cast<std::size_t>(width - pieces->right);
  const std::size_t middle = static_cast<std::size_t>(pieces->middle), right = static_cast<std::size_t>(pieces->right);
  const std::uint64_t leftHash = KeptCovers::hashOf(pieces->leftKey), rightHash = KeptCovers::hashOf(pieces->rightKey);
  const std::vector<unsigned char>* left = KeptCovers::shared().find(pieces->leftKey, leftHash);
  const std::vector<unsigned char>* rightPiece = left ? KeptCovers::shared().find(pieces->rightKey, rightHash) : nullptr;
  cairo_surface_t* mask = nullptr;
  if (left && rightPiece) {
    mask = PixelMemoryPool::shared().makeScratchA8Surface(width, height, false);
    cairo_surface_flush(mask);
    unsigned char* data = cairo_image_surface_get_data(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    for (int y = 0; y < height; ++y) {
      unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
      const unsigned char* l = left->data() + static_cast<std::size_t>(y) * leftWidth;
      std::memcpy(row, l, leftWidth);
      std::memset(row + leftWidth, l[middle], right - leftWidth);
      std::memcpy(row + right, rightPiece->data() + static_cast<std::size_t>(y) * rightWidth, rightWidth);
    }
    cairo_surface_mark_dirty(mask);
    cairo_surface_set_device_scale(mask, sx, sy);
    cairo_surface_set_device_offset(mask, ox - b.x0, oy - b.y0);
  } else {
    mask = coverMask(cr, b, m, sx, sy, ox, oy, cover);
    const unsigned char* data = cairo_image_surface_get_data(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    // Kept only where the middle is covered alike, as it must be.
    bool alike = true;
    for (int y = 0; alike && y < height; ++y) {
      const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
      // Each byte the one before it: the run compared with itself one along.
      alike = std::memcmp(row + middle, row + middle + 1, right - middle - 1) == 0;
    }
    if (alike) {
      if (!left) KeptCovers::shared().keep(pieces->leftKey, leftHash, maskColumns(mask, 0, leftWidth, height));
      KeptCovers::shared().keep(pieces->rightKey, rightHash, maskColumns(mask, right, rightWidth, height));
    }
  }
  cairo_save(cr);
  cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
  composeThroughMask(cr, b, sx, sy, ox, oy, mask);
  cairo_restore(cr);
}

// The premultiplied pixel `p` scaled by the 8-bit `cover`, each channel rounded as the pixel library
// scales a source by its mask.
std::uint32_t scaledByCover(std::uint32_t p, std::uint32_t cover) {
  if (cover == 0) return 0;
  if (cover == 0xff) return p;
  std::uint32_t lo = (p & 0x00ff00ffu) * cover + 0x00800080u, hi = ((p >> 8) & 0x00ff00ffu) * cover + 0x00800080u;
  lo = ((lo + ((lo >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
  hi = ((hi + ((hi >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
  return lo | hi << 8;
}

// The gradient's fill of fillAroundInterior below over a target that holds something there (a card's wash
// filled straight onto the card): the boxes the shape covers whole get the gradient composed over them as
// cairo composes a picture at full strength (at full cover the fill composes its source so), a band of
// rows at a time worked out into an image of the band; and the fill itself composes the boxes around
// them, each under a clip of it alone with an image of its own pixels as the source, as it composes them
// unclipped. False, having drawn nothing, where the target's pixels are not the device's own, or for an
// upright rectangle, whose edges cairo composes otherwise under such a clip than without it.
bool fillOverBackdropAroundInterior(cairo_t* cr, const ConcentricGradientPixels& pixels, const Path& path, FillRule rule,
                                    const std::vector<PixelBox>& around, const std::vector<PixelBox>& held, const cairo_matrix_t& m,
                                    double sx, double sy, double ox, double oy) {
  if (sx != 1 || sy != 1 || !composesOnPixels() || uprightRectangle(path)) return false;
  // The device's pixel (x, y) lies on the target's (x + ox, y + oy).
  const int dx = static_cast<int>(std::lround(ox)), dy = static_cast<int>(std::lround(oy));
  // A box refused (for what holds for them all, so the first band, before anything is drawn) is the fill's.
  std::vector<PixelBox> filled = around;
  // Bands of some 64 KB: worked out and composed while they are in the processor's cache.
  constexpr int kBandPixels = 16384;
  std::vector<std::uint32_t> band;
  for (const PixelBox& b : held) {
    const int width = b.x1 - b.x0, rows = std::max(1, kBandPixels / std::max(width, 1));
    band.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(std::min(rows, b.y1 - b.y0)));
    for (int y = b.y0; y < b.y1; y += rows) {
      const PixelBox part{b.x0, y, b.x1, std::min(y + rows, b.y1)};
      pixels.write({part.x0, part.y0, part.x1, part.y1}, band.data(), width);
      cairo_surface_t* image = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(band.data()), CAIRO_FORMAT_ARGB32,
                                                                   width, part.y1 - part.y0, width * 4);
      // The band's pixel (x, y) lies on the device's (x + part.x0 - dx, y + part.y0 - dy).
      const int shift[2] = {dx - part.x0, dy - part.y0};
      const bool composed = composeWithAlphaOnPixels(cr, image, shift, {part.x0 - dx, part.y0 - dy, part.x1 - dx, part.y1 - dy}, 1);
      cairo_surface_destroy(image);
      if (!composed) {
        if (&b == &held.front() && y == b.y0) return false;
        filled.push_back({b.x0, y, b.x1, b.y1});
        break;
      }
    }
  }
  // A box at a time: under a clip of them all, cairo composes every row of their extent.
  cairo_set_fill_rule(cr, rule == FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  for (const PixelBox& b : filled) {
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, b.x0 - dx, b.y0 - dy, b.x1 - b.x0, b.y1 - b.y0);
    cairo_clip(cr);
    cairo_set_matrix(cr, &m);
    // The box with a pixel more about it, as the gradient's extent has about the fill's reach.
    if (pixels.setSource(cr, std::array<int, 4>{b.x0 - 1, b.y0 - 1, b.x1 + 1, b.y1 + 1})) {
      setCairoPath(cr, path);
      cairo_fill(cr);
    }
    cairo_restore(cr);
  }
  return true;
}

}  // namespace

// A gradient's fill over a target that holds nothing where its pixels lie, under a clip of one rectangle
// of whole pixels: the pixels the shape covers whole get the gradient's own pixels (composed over nothing
// at full cover, a pixel is its source's), written in; the fill composes only the pixels around them, as
// it would have composed them, its edges with the same cover. Those covered whole are most of a card's
// wash. Over a target that holds something there, the gradient is composed over those pixels instead
// (above). No image of the whole gradient is made: its pixels go straight where they are drawn.
// False, having drawn nothing, where it does not apply.
// Given `uncleared` (the target, a fresh group not cleared yet), it clears only the pixels the gradient's
// own are not written into, instead of the whole group being cleared and then looked over for nothing.
bool fillAroundInterior(cairo_t* cr, const ConcentricGradientPixels& pixels, const Path& path, FillRule rule, const std::vector<Rect>& interior,
                        cairo_surface_t* uncleared) {
  const Rect pathBounds = path.controlPointBounds();
  if (interior.empty() || cairo_get_operator(cr) != CAIRO_OPERATOR_OVER) return false;
  cairo_surface_t* target = cairo_get_group_target(cr);
  if (uncleared && uncleared != target) return false;
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE || cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32)
    return false;
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  double sx = 1, sy = 1, ox = 0, oy = 0;
  cairo_surface_get_device_scale(target, &sx, &sy);
  cairo_surface_get_device_offset(target, &ox, &oy);
  const double kx = sx * m.xx, ky = sy * m.yy, tx = sx * m.x0 + ox, ty = sy * m.y0 + oy;
  // The clip: one rectangle, on whole pixels.
  cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
  const bool one = list->status == CAIRO_STATUS_SUCCESS && list->num_rectangles == 1;
  double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
  if (one) {
    const cairo_rectangle_t& c = list->rectangles[0];
    cx0 = kx * c.x + tx, cy0 = ky * c.y + ty, cx1 = kx * (c.x + c.width) + tx, cy1 = ky * (c.y + c.height) + ty;
  }
  cairo_rectangle_list_destroy(list);
  const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
  if (!one || !whole(cx0) || !whole(cy0) || !whole(cx1) || !whole(cy1) || m.xy != 0 || m.yx != 0 || !(kx > 0) || !(ky > 0))
    return false;
  const std::array<int, 4> extent = pixels.extent();
  const PixelBox reach = PixelBox{extent[0], extent[1], extent[2], extent[3]}
                             .meet({0, 0, cairo_image_surface_get_width(target), cairo_image_surface_get_height(target)})
                             .meet({static_cast<int>(std::lround(cx0)), static_cast<int>(std::lround(cy0)), static_cast<int>(std::lround(cx1)),
                                    static_cast<int>(std::lround(cy1))});
  // No pixel beyond the path's bounds is drawn.
  const PixelBox drawn = reach.meet({static_cast<int>(std::floor(kx * pathBounds.minX() + tx)), static_cast<int>(std::floor(ky * pathBounds.minY() + ty)),
                                     static_cast<int>(std::ceil(kx * pathBounds.maxX() + tx)), static_cast<int>(std::ceil(ky * pathBounds.maxY() + ty))});
  if (drawn.empty()) return false;
  // The pixels each interior rectangle holds whole.
  std::vector<PixelBox> inside;
  for (const Rect& r : interior) {
    const PixelBox b = PixelBox{static_cast<int>(std::ceil(kx * r.minX() + tx - 1e-9)), static_cast<int>(std::ceil(ky * r.minY() + ty - 1e-9)),
                                static_cast<int>(std::floor(kx * r.maxX() + tx + 1e-9)), static_cast<int>(std::floor(ky * r.maxY() + ty + 1e-9))}
                           .meet(drawn);
    if (!b.empty()) inside.push_back(b);
  }
  if (inside.empty()) return false;
  // The rest of what is drawn, as the cells of the grid the boxes' edges make that no box holds.
  std::vector<int> xs{drawn.x0, drawn.x1}, ys{drawn.y0, drawn.y1};
  for (const PixelBox& b : inside) xs.insert(xs.end(), {b.x0, b.x1}), ys.insert(ys.end(), {b.y0, b.y1});
  for (std::vector<int>* v : {&xs, &ys}) {
    std::sort(v->begin(), v->end());
    v->erase(std::unique(v->begin(), v->end()), v->end());
  }
  // The boxes held whole overlap (a rounded rectangle's two bands cross): their cells, each copied once.
  std::vector<PixelBox> around, held;
  const auto add = [](std::vector<PixelBox>& boxes, const PixelBox& cell) {
    if (!boxes.empty() && boxes.back().y0 == cell.y0 && boxes.back().x1 == cell.x0) boxes.back().x1 = cell.x1;
    else boxes.push_back(cell);
  };
  for (std::size_t j = 0; j + 1 < ys.size(); ++j)
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
      const PixelBox cell{xs[i], ys[j], xs[i + 1], ys[j + 1]};
      const bool whole = std::any_of(inside.begin(), inside.end(), [&](const PixelBox& b) { return !b.meet(cell).empty(); });
      add(whole ? held : around, cell);
    }
  if (around.empty()) return false;
  if (uncleared) {
    // Row by row, every pixel but those of the boxes held whole.
    cairo_surface_flush(target);
    unsigned char* data = cairo_image_surface_get_data(target);
    const int stride = cairo_image_surface_get_stride(target), width = cairo_image_surface_get_width(target);
    std::vector<std::pair<int, int>> spans;
    for (int y = 0, height = cairo_image_surface_get_height(target); y < height; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
      spans.clear();
      for (const PixelBox& b : held)
        if (b.y0 <= y && y < b.y1) spans.emplace_back(b.x0, b.x1);
      std::sort(spans.begin(), spans.end());
      int x = 0;
      for (const auto& [from, to] : spans) {
        if (from > x) PixelMemoryPool::fillWords(row + x, static_cast<std::size_t>(from - x), 0);
        x = std::max(x, to);
      }
      if (x < width) PixelMemoryPool::fillWords(row + x, static_cast<std::size_t>(width - x), 0);
    }
    cairo_surface_mark_dirty(target);
  } else if (!transparentIn(target, reach)) {
    return fillOverBackdropAroundInterior(cr, pixels, path, rule, around, held, m, sx, sy, ox, oy);
  }

  // The edges first, as the fill would compose them over this target, a box at a time: the path's cover
  // of the box alone is worked out into a mask, by the same scan of the same outline on the same pixel
  // grid (an opaque fill over nothing leaves each pixel its cover). Over pixels that hold nothing, the
  // gradient composed through it is each of its pixels scaled by its cover as the pixel library scales a
  // source by its mask, the bytes the fill composes row by row with a call of the library for each.
  cairo_surface_flush(target);
  unsigned char* to = cairo_image_surface_get_data(target);
  const int toStride = cairo_image_surface_get_stride(target);
  std::vector<std::uint32_t> gradient;
  for (const PixelBox& b : around) {
    const int width = b.x1 - b.x0;
    gradient.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(b.y1 - b.y0));
    pixels.write({b.x0, b.y0, b.x1, b.y1}, gradient.data(), width);
    cairo_surface_t* mask = fillCoverMask(cr, b, m, sx, sy, ox, oy, path, rule);
    const unsigned char* cover = cairo_image_surface_get_data(mask);
    const int coverStride = cairo_image_surface_get_stride(mask);
    for (int row = b.y0; row < b.y1; ++row) {
      auto* d = reinterpret_cast<std::uint32_t*>(to + static_cast<std::ptrdiff_t>(row) * toStride) + b.x0;
      const std::uint32_t* src = gradient.data() + static_cast<std::ptrdiff_t>(row - b.y0) * width;
      const unsigned char* c = cover + static_cast<std::ptrdiff_t>(row - b.y0) * coverStride;
      for (int i = 0; i < width; ++i) d[i] = scaledByCover(src[i], c[i]);
    }
    cairo_surface_destroy(mask);
  }
  // Then the pixels held whole, which the edges' clip kept the fill from, written in place.
  for (const PixelBox& b : held)
    pixels.write({b.x0, b.y0, b.x1, b.y1}, reinterpret_cast<std::uint32_t*>(to + static_cast<std::ptrdiff_t>(b.y0) * toStride) + b.x0,
                 toStride / 4);
  cairo_surface_mark_dirty(target);
  return true;
}

namespace {

// What cairo makes of an opaque colour at full cover over any pixel.
std::uint32_t opaquePixel(const RGBA& color) {
  struct Made {
    RGBA color;
    std::uint32_t pixel;
  };
  // A window's few colours: asked at every opaque fill, made through cairo.
  thread_local BoundedCache<Made> made("opaque pixels", 16 * sizeof(Made));
  CacheHash h;
  for (const double c : {color.red, color.green, color.blue, color.alpha}) h.mixBits(c);
  const auto same = [&](const Made& m) {
    return m.color.red == color.red && m.color.green == color.green && m.color.blue == color.blue && m.color.alpha == color.alpha;
  };
  if (const Made* m = made.find(h.value, same)) return m->pixel;
  const std::uint32_t pixel = Bitmap::filledPixel(color);
  made.keep(h.value, Made{color, pixel}, sizeof(Made));
  return pixel;
}

// Pieces of solid fills as cairo composed them over the pixels they were drawn over: the corners of
// opaque rounded rectangles and small fills whole. A piece's pixels follow from its outline's place in its
// box, the colour, the fill's settings and those pixels alone (a corner's box holds its curve, and the
// rest of the outline only adds whole cover on its rows), and cairo works them out alike wherever the box
// lies on whole pixels: a card's corners or a tag's tint drawn over the same pixels again are copied back
// instead of worked out anew, in another window too.
class KeptFillPieces {
 public:
  struct Key {
    int width{0}, height{0};
    std::array<double, 4> color{};
    int rule{0}, antialias{0};
    double tolerance{0};
    // The outline drawn in the box, relative to its top-left device pixel: a corner's cubic, or a whole
    // path's elements (each kind, then its points).
    std::vector<double> shape;
    friend bool operator==(const Key&, const Key&) = default;
  };
  // Told apart first by a hash: many pieces of one size and colour (a row of dots) differ in their
  // outline's place alone.
  static std::uint64_t hashOf(const Key& key) {
    CacheHash h;
    h.mix(static_cast<std::uint64_t>(key.width) << 32 | static_cast<std::uint32_t>(key.height));
    for (const double c : key.color) h.mixBits(c);
    h.mix(static_cast<std::uint64_t>(key.rule) << 32 | static_cast<std::uint32_t>(key.antialias));
    h.mixBits(key.tolerance);
    for (const double v : key.shape) h.mixBits(v);
    return h.value;
  }
  static KeptFillPieces& shared() {
    thread_local KeptFillPieces pieces;
    return pieces;
  }
  // What the piece drew over the pixels its box holds now on the target (`data`, `stride`), if kept.
  const std::vector<std::uint32_t>* find(const Key& key, const unsigned char* data, int stride, int x, int y) {
    const std::size_t row = static_cast<std::size_t>(key.width) * 4;
    const auto over = [&](const std::vector<std::uint32_t>& under) {
      for (int j = 0; j < key.height; ++j)
        if (std::memcmp(data + static_cast<std::ptrdiff_t>(y + j) * stride + static_cast<std::ptrdiff_t>(x) * 4,
                        under.data() + static_cast<std::size_t>(j) * static_cast<std::size_t>(key.width), row) != 0)
          return false;
      return true;
    };
    const Entry* e = kept_.find(hashOf(key), [&](const Entry& k) { return k.key == key && over(k.under); });
    return e ? &e->drawn : nullptr;
  }
  void keep(Key key, std::vector<std::uint32_t> under, std::vector<std::uint32_t> drawn) {
    const std::size_t bytes = sizeof(Entry) + sizeof(std::uint32_t) * (under.size() + drawn.size()) + sizeof(double) * key.shape.size();
    const std::uint64_t hash = hashOf(key);
    kept_.keep(hash, Entry{std::move(key), std::move(under), std::move(drawn)}, bytes);
  }

 private:
  struct Entry {
    Key key;
    std::vector<std::uint32_t> under;
    std::vector<std::uint32_t> drawn;
  };
  // A few windows' worth of small pieces, each kept twice: what lay under it and what it drew.
  BoundedCache<Entry> kept_{"fill pieces", 5u << 20};
};

std::vector<std::uint32_t> pixelsIn(const unsigned char* data, int stride, const PixelBox& b) {
  std::vector<std::uint32_t> out;
  const std::size_t row = static_cast<std::size_t>(b.x1 - b.x0);
  out.reserve(row * static_cast<std::size_t>(b.y1 - b.y0));
  // Row by row onto the end: no zeros set first only to be written over.
  for (int y = b.y0; y < b.y1; ++y) {
    const auto* from = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride) + b.x0;
    out.insert(out.end(), from, from + row);
  }
  return out;
}

void putPixels(cairo_surface_t* target, unsigned char* data, int stride, const PixelBox& b, const std::vector<std::uint32_t>& pixels) {
  const std::size_t row = static_cast<std::size_t>(b.x1 - b.x0);
  for (int y = b.y0; y < b.y1; ++y)
    std::memcpy(data + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(b.x0) * 4,
                pixels.data() + static_cast<std::size_t>(y - b.y0) * row, row * 4);
  cairo_surface_mark_dirty_rectangle(target, b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
}

// The settings a kept piece of a fill in the device box `b` is found by, but its outline.
KeptFillPieces::Key keptKey(cairo_t* cr, const PixelBox& b, const RGBA& color, FillRule rule) {
  KeptFillPieces::Key key;
  key.width = b.x1 - b.x0, key.height = b.y1 - b.y0;
  key.color = {color.red, color.green, color.blue, color.alpha};
  key.rule = static_cast<int>(rule);
  key.antialias = static_cast<int>(cairo_get_antialias(cr));
  key.tolerance = cairo_get_tolerance(cr);
  return key;
}

// The target of `cr` as pixels to read and write: an ARGB32 image on whole device pixels.
struct TargetPixels {
  cairo_surface_t* surface{nullptr};
  unsigned char* data{nullptr};
  int stride{0}, width{0}, height{0};
  double ox{0}, oy{0};
};
std::optional<TargetPixels> targetPixelsOf(cairo_t* cr) {
  if (cairo_get_operator(cr) != CAIRO_OPERATOR_OVER) return std::nullopt;
  const std::optional<DeviceTarget> target = deviceTarget(cr);
  if (!target) return std::nullopt;
  cairo_surface_flush(target->surface);
  unsigned char* data = cairo_image_surface_get_data(target->surface);
  if (!data) return std::nullopt;
  return TargetPixels{target->surface, data, cairo_image_surface_get_stride(target->surface), cairo_image_surface_get_width(target->surface),
                      cairo_image_surface_get_height(target->surface), static_cast<double>(target->dx), static_cast<double>(target->dy)};
}

// The clip of `cr` as one rectangle of whole target pixels, if it is one.
std::optional<PixelBox> wholePixelClip(cairo_t* cr, const cairo_matrix_t& m, const TargetPixels& to) {
  if (m.xy != 0 || m.yx != 0) return std::nullopt;
  if (m.xx > 0 && m.yy > 0) {
    DeviceClip scratch;
    const DeviceClip& clip = deviceClip(cr, scratch);
    if (!clip.whole || clip.boxes.size() != 1) return std::nullopt;
    const std::array<int, 4>& c = clip.boxes[0];
    const int ox = static_cast<int>(to.ox), oy = static_cast<int>(to.oy);
    return PixelBox{c[0] + ox, c[1] + oy, c[2] + ox, c[3] + oy}.meet({0, 0, to.width, to.height});
  }
  cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
  const bool one = list->status == CAIRO_STATUS_SUCCESS && list->num_rectangles == 1;
  double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
  if (one) {
    const cairo_rectangle_t& c = list->rectangles[0];
    cx0 = m.xx * c.x + m.x0 + to.ox, cy0 = m.yy * c.y + m.y0 + to.oy;
    cx1 = m.xx * (c.x + c.width) + m.x0 + to.ox, cy1 = m.yy * (c.y + c.height) + m.y0 + to.oy;
  }
  cairo_rectangle_list_destroy(list);
  const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
  if (!one || m.xy != 0 || m.yx != 0 || !whole(cx0) || !whole(cy0) || !whole(cx1) || !whole(cy1)) return std::nullopt;
  return PixelBox{static_cast<int>(std::lround(cx0)), static_cast<int>(std::lround(cy0)), static_cast<int>(std::lround(cx1)),
                  static_cast<int>(std::lround(cy1))}
      .meet({0, 0, to.width, to.height});
}

}  // namespace

// A solid colour's fill of a path that lies, with every pixel it may reach, inside the clip (one
// rectangle of whole pixels) and the target: what cairo composes there follows from the outline's place
// on the pixel grid, the colour, the settings and the pixels under it alone. Drawn once, it is kept with
// those pixels and copied back where an equal fill goes over the very same pixels again (a tag's tint,
// a field's wash, a window button's dot off the grid while a panel scales in, in a panel opened anew).
// False, having drawn nothing, where it does not apply.
constexpr long kLargestKeptFill = 128L * 128L;

bool fillKeptOverBackdrop(cairo_t* cr, const Path& path, const RGBA& color, FillRule rule, const std::function<void()>& fill) {
  // An opaque upright rectangle's pixels are set at less cost than kept ones are compared and copied.
  if (!(color.alpha < 1) && uprightRectangle(path)) return false;
  const auto to = targetPixelsOf(cr);
  if (!to) return false;
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  const auto clip = wholePixelClip(cr, m, *to);
  if (!clip) return false;
  double l = INFINITY, t = INFINITY, r = -INFINITY, b = -INFINITY;
  const auto device = [&](Point q) {
    double x = q.x, y = q.y;
    cairo_matrix_transform_point(&m, &x, &y);
    x += to->ox, y += to->oy;
    l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
    return Point{x, y};
  };
  const auto pointCount = [](Path::Element::Kind kind) {
    return kind == Path::Element::Kind::close ? 0 : kind == Path::Element::Kind::quad ? 2 : kind == Path::Element::Kind::cubic ? 3 : 1;
  };
  std::vector<Point> placed;
  placed.reserve(3 * path.elements().size());
  for (const Path::Element& e : path.elements())
    for (int i = 0; i < pointCount(e.kind); ++i) placed.push_back(device(e.points[static_cast<std::size_t>(i)]));
  if (!(l <= r && t <= b)) return false;
  // Every pixel the fill may reach (its outline's box on whole pixels), inside the clip.
  const PixelBox box{static_cast<int>(std::floor(l)), static_cast<int>(std::floor(t)), static_cast<int>(std::ceil(r)), static_cast<int>(std::ceil(b))};
  if (!(box.meet(*clip) == box)) return false;
  if (static_cast<long>(box.x1 - box.x0) * (box.y1 - box.y0) > kLargestKeptFill) return false;
  KeptFillPieces::Key key = keptKey(cr, box, color, rule);
  // Each element's kind, then its points relative to the box: the same outline anywhere on the grid has
  // the same key.
  key.shape.reserve(path.elements().size() + 2 * placed.size());
  std::size_t p = 0;
  for (const Path::Element& e : path.elements()) {
    key.shape.push_back(static_cast<double>(e.kind));
    for (int k = 0; k < pointCount(e.kind); ++k, ++p) key.shape.insert(key.shape.end(), {placed[p].x - box.x0, placed[p].y - box.y0});
  }
  if (const std::vector<std::uint32_t>* drawn = KeptFillPieces::shared().find(key, to->data, to->stride, box.x0, box.y0)) {
    putPixels(to->surface, to->data, to->stride, box, *drawn);
    return true;
  }
  std::vector<std::uint32_t> under = pixelsIn(to->data, to->stride, box);
  fill();
  cairo_surface_flush(to->surface);
  KeptFillPieces::shared().keep(std::move(key), std::move(under), pixelsIn(to->data, to->stride, box));
  return true;
}


// What cairo makes of a translucent colour at full cover over a pixel holding `under`: worked out on that
// one pixel.
std::uint32_t composedOver(std::uint32_t under, const RGBA& color) {
  std::uint32_t pixel = under;
  cairo_surface_t* one = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(&pixel), CAIRO_FORMAT_ARGB32, 1, 1, 4);
  cairo_t* cr = cairo_create(one);
  cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(one);
  cairo_surface_destroy(one);
  return pixel;
}

// The device box (left, top, right, bottom) between the straight upright sides of one closed outline
// whose other segments all lie above or below it (a rounded rectangle's band between its corners): every
// point of it is inside the outline. None for any other outline.
std::optional<std::array<double, 4>> uprightBand(const Path& path, const cairo_matrix_t& m) {
  using Kind = Path::Element::Kind;
  const auto& e = path.elements();
  if (e.size() < 5 || e.front().kind != Kind::move || e.back().kind != Kind::close) return std::nullopt;
  const auto device = [&](Point q) {
    double x = q.x, y = q.y;
    cairo_matrix_transform_point(&m, &x, &y);
    return Point{x, y};
  };
  struct Segment {
    double x0, y0, x1, y1;  // its points' box
    bool upright;
  };
  std::vector<Segment> segments;
  const Point first = device(e.front().points[0]);
  Point at = first;
  double left = at.x, right = at.x, top = at.y, bottom = at.y;
  for (std::size_t i = 1; i < e.size(); ++i) {
    Segment s{at.x, at.y, at.x, at.y, false};
    const auto take = [&](Point q) {
      s.x0 = std::min(s.x0, q.x), s.y0 = std::min(s.y0, q.y), s.x1 = std::max(s.x1, q.x), s.y1 = std::max(s.y1, q.y);
      left = std::min(left, q.x), top = std::min(top, q.y), right = std::max(right, q.x), bottom = std::max(bottom, q.y);
    };
    Point to = at;
    switch (e[i].kind) {
      case Kind::move: return std::nullopt;
      case Kind::line: to = device(e[i].points[0]), s.upright = to.x == at.x, take(to); break;
      case Kind::quad: take(device(e[i].points[0])), to = device(e[i].points[1]), take(to); break;
      case Kind::cubic: take(device(e[i].points[0])), take(device(e[i].points[1])), to = device(e[i].points[2]), take(to); break;
      case Kind::close: to = first, s.upright = to.x == at.x, take(to); break;
    }
    if (s.x0 != s.x1 || s.y0 != s.y1) segments.push_back(s);
    at = to;
  }
  // The rows no segment but an upright one reaches: from the lowest bottom of those reaching the top to
  // the highest top of those reaching the bottom, where every other segment lies in one of the two.
  double bandTop = top, bandBottom = bottom;
  for (const Segment& s : segments)
    if (!s.upright) {
      if (s.y0 == top) bandTop = std::max(bandTop, s.y1);
      else if (s.y1 == bottom) bandBottom = std::min(bandBottom, s.y0);
      else return std::nullopt;
    }
  if (!(bandTop < bandBottom)) return std::nullopt;
  int leftSides = 0, rightSides = 0;
  for (const Segment& s : segments) {
    if (s.upright) {
      if (s.y1 <= bandTop || s.y0 >= bandBottom) continue;
      // Across the band's rows: one at each side, spanning them.
      if (s.y0 > bandTop || s.y1 < bandBottom) return std::nullopt;
      if (s.x0 == left) ++leftSides;
      else if (s.x0 == right) ++rightSides;
      else return std::nullopt;
    } else if (s.y0 < bandBottom && s.y1 > bandTop) {
      return std::nullopt;
    }
  }
  if (leftSides != 1 || rightSides != 1) return std::nullopt;
  return std::array<double, 4>{left, bandTop, right, bandBottom};
}

namespace {

}  // namespace

// A translucent colour's fill of an outline whose band between its upright sides holds many whole pixels
// (a placeholder's rounded rectangle), plainly over what is there under a clip of one rectangle of whole
// pixels, or under a shaped clip where it covers those pixels whole (a rounded section's own outline
// filled within its clip): at full cover each pixel of the band becomes the colour composed over what it
// held, which follows from that alone, so it is worked out once per value under it (a row of a plain
// backdrop holds one) and set along, or, over a backdrop of many values, composed pixel by pixel as cairo
// composes it where the wide steps do. Cairo composes the rest, the four boxes around the band, each
// clipped to its whole pixels, with the cover it would have given them. False, having drawn nothing,
// where it does not apply.
constexpr long kSmallestMixedBand = 256L * 256L;

bool fillTranslucentAroundInterior(cairo_t* cr, const Path& path, const RGBA& color, FillRule rule, const std::function<void()>& fill,
                                   const std::vector<std::array<int, 4>>& covered, long smallestBand) {
  if (!(color.alpha < 1)) return false;
  const auto to = targetPixelsOf(cr);
  if (!to) return false;
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  if (m.xy != 0 || m.yx != 0) return false;
  const std::optional<std::array<double, 4>> band = uprightBand(path, m);
  if (!band) return false;
  const PixelBox target{0, 0, to->width, to->height};
  // The boxes of pixels every clip covers whole: the one rectangle of whole pixels, else those a shaped
  // clip's interior gives, inside the clip's extent.
  std::vector<PixelBox> shapes;
  const std::optional<PixelBox> rectangle = wholePixelClip(cr, m, *to);
  const bool shaped = !rectangle;
  if (!rectangle) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    cairo_user_to_device(cr, &x0, &y0);
    cairo_user_to_device(cr, &x1, &y1);
    const int dx = static_cast<int>(to->ox), dy = static_cast<int>(to->oy);
    const PixelBox extent = PixelBox{static_cast<int>(std::ceil(std::min(x0, x1) + dx - 1e-9)), static_cast<int>(std::ceil(std::min(y0, y1) + dy - 1e-9)),
                                     static_cast<int>(std::floor(std::max(x0, x1) + dx + 1e-9)), static_cast<int>(std::floor(std::max(y0, y1) + dy + 1e-9))}
                                .meet(target);
    for (const std::array<int, 4>& c : covered) shapes.push_back(PixelBox{c[0] + dx, c[1] + dy, c[2] + dx, c[3] + dy}.meet(extent));
  }
  const std::span<const PixelBox> clips = rectangle ? std::span<const PixelBox>(&*rectangle, 1) : std::span<const PixelBox>(shapes);
  if (clips.empty()) return false;
  const Rect bounds = path.controlPointBounds();
  double l = bounds.minX(), t = bounds.minY(), r = bounds.maxX(), b = bounds.maxY();
  cairo_matrix_transform_point(&m, &l, &t);
  cairo_matrix_transform_point(&m, &r, &b);
  const PixelBox reach = PixelBox{static_cast<int>(std::floor(std::min(l, r) + to->ox)), static_cast<int>(std::floor(std::min(t, b) + to->oy)),
                                  static_cast<int>(std::ceil(std::max(l, r) + to->ox)), static_cast<int>(std::ceil(std::max(t, b) + to->oy))}
                             .meet(shaped ? target : clips.front());
  // The largest part of `box` inside one of the clips' boxes.
  const auto within = [&](const PixelBox& box) {
    PixelBox best{};
    for (const PixelBox& c : clips)
      if (const PixelBox in = box.meet(c); !in.empty() && (best.empty() || static_cast<long>(in.x1 - in.x0) * (in.y1 - in.y0) >
                                                                              static_cast<long>(best.x1 - best.x0) * (best.y1 - best.y0)))
        best = in;
    return best;
  };
  const PixelBox inside = within(PixelBox{static_cast<int>(std::ceil((*band)[0] + to->ox)), static_cast<int>(std::ceil((*band)[1] + to->oy)),
                                          static_cast<int>(std::floor((*band)[2] + to->ox)), static_cast<int>(std::floor((*band)[3] + to->oy))}
                                     .meet(reach));
  if (inside.empty() || static_cast<long>(inside.x1 - inside.x0) * (inside.y1 - inside.y0) < smallestBand) return false;
  // Each row of the band holds one value, of a few, composed once each; else each pixel is composed
  // with the colour as cairo composes it, where the wide steps do that, and cairo composes it all where
  // they do not.
  constexpr std::size_t kMostValues = 4;
  const std::size_t width = static_cast<std::size_t>(inside.x1 - inside.x0);
  const auto rowAt = [&](int y) { return reinterpret_cast<std::uint32_t*>(to->data + static_cast<std::ptrdiff_t>(y) * to->stride); };
  std::vector<std::pair<std::uint32_t, std::uint32_t>> composed;  // under, over
  bool mixed = false;
  for (int y = inside.y0; y < inside.y1 && !mixed; ++y) {
    const std::uint32_t* row = rowAt(y) + inside.x0;
    if (!PixelMemoryPool::wordsAre(row, width, row[0])) mixed = true;
    else if (std::none_of(composed.begin(), composed.end(), [&](const auto& c) { return c.first == row[0]; })) {
      if (composed.size() == kMostValues) mixed = true;
      else composed.emplace_back(row[0], 0);
    }
  }
  // Over many values, the colour as cairo composes it, where the wide steps give what cairo gives the
  // pixels tried.
  std::uint32_t colour = 0;
  if (mixed) {
    // A small band over many values costs cairo less drawn whole than in five pieces.
    if (!composesOnPixels() || static_cast<long>(width) * (inside.y1 - inside.y0) < kSmallestMixedBand) return false;
    colour = composedOver(0, color);
    const std::uint32_t* first = rowAt(inside.y0) + inside.x0;
    for (const std::uint32_t probe : {first[0], first[width - 1], rowAt(inside.y1 - 1)[inside.x1 - 1], 0xffffffffu, 0xff000000u, 0x80402010u}) {
      std::uint32_t mine = probe;
      if (!composeColourOverPixels(&mine, 1, colour) || mine != composedOver(probe, color)) return false;
    }
  }
  for (auto& c : composed) c.second = composedOver(c.first, color);
  // The boxes around it composed through the cover the fill gives them; under a shaped clip, which cuts
  // that cover, cairo fills them.
  const auto cover = [&](cairo_t* onto) {
    setCairoPath(onto, path);
    cairo_set_fill_rule(onto, rule == FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_fill(onto);
  };
  // Their ends' covers are kept where the outline lies on whole pixels, where equal ends recur (a
  // canvas's blocks); off them (a panel growing in) they hardly ever do.
  const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
  const bool keepsEnds = whole(l + to->ox) && whole(t + to->oy) && whole(r + to->ox) && whole(b + to->oy);
  const auto composeAround = [&](const PixelBox& box) {
    if (shaped) drawInPixelBox(cr, box, m, 1, 1, to->ox, to->oy, fill);
    else if (keepsEnds) composeColourThroughBandCover(cr, box, m, 1, 1, to->ox, to->oy, color, path, {-1, static_cast<double>(rule)}, 0, false, cover);
    else composeColourThroughCover(cr, box, m, 1, 1, to->ox, to->oy, color, cover);
  };
  const auto overOf = [&](std::uint32_t under) {
    return std::find_if(composed.begin(), composed.end(), [&](const auto& c) { return c.first == under; })->second;
  };
  const auto composeBand = [&](std::uint32_t* row, std::uint32_t under) {
    if (mixed) composeColourOverPixels(row, static_cast<int>(width), colour);
    else PixelMemoryPool::fillWords(row, width, overOf(under));
  };
  // Beside the band only its straight upright sides reach, and cairo gives each of those rows the same
  // cover: where every row there holds what the first one holds, the first is drawn with the rows above
  // it and copied down the rest, the band's own pixels set along, and cairo composes the rows below.
  // (A shaped clip may cut those rows each its own way: there cairo composes them, unless none lie beside.)
  const auto at = [&](int x, int y) { return to->data + static_cast<std::ptrdiff_t>(y) * to->stride + static_cast<std::ptrdiff_t>(x) * 4; };
  const std::size_t left = static_cast<std::size_t>(inside.x0 - reach.x0) * 4, right = static_cast<std::size_t>(reach.x1 - inside.x1) * 4;
  bool alike = !shaped || (left == 0 && right == 0);
  for (int y = inside.y0 + 1; alike && y < inside.y1; ++y)
    alike = std::memcmp(at(reach.x0, y), at(reach.x0, inside.y0), left) == 0 && std::memcmp(at(inside.x1, y), at(inside.x1, inside.y0), right) == 0;
  if (alike) {
    std::vector<std::uint32_t> unders(static_cast<std::size_t>(inside.y1 - inside.y0));
    for (int y = inside.y0; y < inside.y1; ++y) unders[static_cast<std::size_t>(y - inside.y0)] = rowAt(y)[inside.x0];
    composeAround({reach.x0, reach.y0, reach.x1, inside.y0 + 1});
    composeAround({reach.x0, inside.y1, reach.x1, reach.y1});
    cairo_surface_flush(to->surface);
    for (int y = inside.y0 + 1; y < inside.y1; ++y) {
      std::memcpy(at(reach.x0, y), at(reach.x0, inside.y0), left);
      composeBand(rowAt(y) + inside.x0, unders[static_cast<std::size_t>(y - inside.y0)]);
      std::memcpy(at(inside.x1, y), at(inside.x1, inside.y0), right);
    }
    cairo_surface_mark_dirty_rectangle(to->surface, reach.x0, inside.y0 + 1, reach.x1 - reach.x0, inside.y1 - inside.y0 - 1);
    return true;
  }
  const PixelBox around[] = {{reach.x0, reach.y0, reach.x1, inside.y0},
                             {reach.x0, inside.y1, reach.x1, reach.y1},
                             {reach.x0, inside.y0, inside.x0, inside.y1},
                             {inside.x1, inside.y0, reach.x1, inside.y1}};
  for (const PixelBox& box : around)
    if (!box.empty()) composeAround(box);
  cairo_surface_flush(to->surface);
  for (int y = inside.y0; y < inside.y1; ++y) {
    std::uint32_t* row = rowAt(y) + inside.x0;
    composeBand(row, row[0]);
  }
  cairo_surface_mark_dirty_rectangle(to->surface, inside.x0, inside.y0, inside.x1 - inside.x0, inside.y1 - inside.y0);
  return true;
}

namespace {

}  // namespace

// An opaque colour's fill of a rounded rectangle on whole pixels, plainly over what is there, under a
// clip of one rectangle of whole pixels: the pixels the shape covers whole get its colour, whatever lay
// under them (cairo composes them at full cover), set directly; cairo composes only the corners' boxes,
// each clipped to its box, with the cover it would have given them, or a corner kept from an equal one
// over the same pixels is copied in. False, having drawn nothing, where it does not apply.
// How many times the pixels of its corners not kept a shape's box holds for cairo to compose only those.
constexpr long kLeastShapeOverMissingCorners = 64;

bool fillOpaqueAroundInterior(cairo_t* cr, const Path& path, const RGBA& color, FillRule rule, const std::function<void()>& fill) {
  if (color.alpha < 1) return false;
  const auto to = targetPixelsOf(cr);
  if (!to) return false;
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  const auto interior = roundedRectInterior(path, m);
  if (!interior) return false;
  const auto clipped = wholePixelClip(cr, m, *to);
  if (!clipped) return false;
  const PixelBox clip = *clipped;
  cairo_surface_t* target = to->surface;
  unsigned char* data = to->data;
  const int stride = to->stride;
  const double ox = to->ox, oy = to->oy;
  const int dx = static_cast<int>(ox), dy = static_cast<int>(oy);
  // The band across the whole width, the strip between the top corners and the one between the bottom
  // ones; the corners' boxes are what they leave of the shape's box.
  const auto at = [&](const std::array<int, 4>& b) { return PixelBox{b[0] + dx, b[1] + dy, b[2] + dx, b[3] + dy}; };
  const PixelBox band = at((*interior)[0]), top = at((*interior)[1]), bottom = at((*interior)[2]);
  // Between two square corners a strip has no rows, and nothing to fill.
  const auto none = [](const PixelBox& b) { return b.empty() && b.y1 != b.y0; };
  if (band.empty() || none(top) || none(bottom)) return false;
  const std::array<PixelBox, 4> corners{PixelBox{band.x0, top.y0, top.x0, band.y0}, PixelBox{top.x1, top.y0, band.x1, band.y0},
                                        PixelBox{bottom.x1, band.y1, band.x1, bottom.y1}, PixelBox{band.x0, band.y1, bottom.x0, bottom.y1}};
  // Nothing of a shape wholly outside the clip shows (a card scrolled away).
  if (PixelBox{band.x0, top.y0, band.x1, bottom.y1}.meet(clip).empty()) return true;
  // Each corner's curve on the device, to tell the corners apart by their boxes.
  using Kind = Path::Element::Kind;
  const auto device = [&](Point q) {
    double x = q.x, y = q.y;
    cairo_matrix_transform_point(&m, &x, &y);
    return Point{x + ox, y + oy};
  };
  std::array<std::optional<std::array<Point, 4>>, 4> curves{};
  Point from = device(path.elements()[0].points[0]);
  for (const Path::Element& e : path.elements()) {
    if (e.kind == Kind::line) from = device(e.points[0]);
    if (e.kind != Kind::cubic) continue;
    const std::array<Point, 4> c{from, device(e.points[0]), device(e.points[1]), device(e.points[2])};
    from = c[3];
    double l = c[0].x, t = c[0].y;
    for (const Point& q : c) l = std::min(l, q.x), t = std::min(t, q.y);
    for (std::size_t k = 0; k < 4; ++k)
      if (std::floor(l) >= corners[k].x0 && std::floor(t) >= corners[k].y0 && std::floor(l) < corners[k].x1 && std::floor(t) < corners[k].y1)
        curves[k] = c;
  }
  const std::uint32_t pixel = opaquePixel(color);
  // The corners kept over the pixels under them now; where one is not, the whole shape is drawn as
  // before, and the corners it drew whole are kept.
  std::array<const std::vector<std::uint32_t>*, 4> found{};
  std::array<std::optional<KeptFillPieces::Key>, 4> keys{};
  bool all = true;
  for (std::size_t k = 0; k < 4; ++k) {
    const PixelBox cell = corners[k].meet(clip);
    if (cell.empty()) continue;
    // A corner cut by the clip, or one of no curve found, is not kept.
    const bool whole = curves[k] && cell == corners[k];
    if (!whole) {
      all = false;
      continue;
    }
    KeptFillPieces::Key key = keptKey(cr, cell, color, rule);
    key.shape.push_back(-1);
    // On cairo's fixed-point grid, as it takes the points: corners placed alike up to the last bits of
    // their place (two cards' at other offsets) are the same corner.
    for (const Point& q : *curves[k])
      key.shape.insert(key.shape.end(), {std::nearbyint(q.x * 256) - 256.0 * cell.x0, std::nearbyint(q.y * 256) - 256.0 * cell.y0});
    found[k] = KeptFillPieces::shared().find(key, data, stride, cell.x0, cell.y0);
    all = all && found[k];
    keys[k] = std::move(key);
  }
  // Of a shape large beside the corners not kept (a card, a section), cairo composes each of those
  // clipped to its box (kept when whole) and the others are copied; a smaller one costs cairo less
  // filled whole than cut into clipped corners, and the corners it drew whole are kept.
  long missing = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    const PixelBox cell = corners[k].meet(clip);
    if (!cell.empty() && !found[k]) missing += static_cast<long>(cell.x1 - cell.x0) * (cell.y1 - cell.y0);
  }
  const long shape = static_cast<long>(band.x1 - band.x0) * (bottom.y1 - top.y0);
  if (!all && shape < kLeastShapeOverMissingCorners * missing) {
    std::array<std::vector<std::uint32_t>, 4> under;
    for (std::size_t k = 0; k < 4; ++k)
      if (keys[k] && !found[k]) under[k] = pixelsIn(data, stride, corners[k]);
    fill();
    cairo_surface_flush(target);
    for (std::size_t k = 0; k < 4; ++k)
      if (keys[k] && !found[k]) KeptFillPieces::shared().keep(*keys[k], std::move(under[k]), pixelsIn(data, stride, corners[k]));
    return true;
  }
  // Kept only once the corners found are copied: a piece kept may push out one found.
  std::array<std::vector<std::uint32_t>, 4> under, drawn;
  for (std::size_t k = 0; k < 4 && !all; ++k) {
    const PixelBox cell = corners[k].meet(clip);
    if (cell.empty() || found[k]) continue;
    if (keys[k]) under[k] = pixelsIn(data, stride, corners[k]);
    drawInPixelBox(cr, cell, m, 1, 1, ox, oy, fill);
    cairo_surface_flush(target);
    if (keys[k]) drawn[k] = pixelsIn(data, stride, corners[k]);
  }
  for (std::size_t k = 0; k < 4; ++k)
    if (found[k]) putPixels(target, data, stride, corners[k], *found[k]);
  for (std::size_t k = 0; k < 4; ++k)
    if (!drawn[k].empty()) KeptFillPieces::shared().keep(*keys[k], std::move(under[k]), std::move(drawn[k]));
  for (const PixelBox& b : {band, top, bottom}) {
    const PixelBox in = b.meet(clip);
    if (in.empty()) continue;
    for (int y = in.y0; y < in.y1; ++y)
      PixelMemoryPool::fillWords(reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride) + in.x0,
                                 static_cast<std::size_t>(in.x1 - in.x0), pixel);
    cairo_surface_mark_dirty_rectangle(target, in.x0, in.y0, in.x1 - in.x0, in.y1 - in.y0);
  }
  return true;
}

namespace {

// A stroke lies within `reach` of its path's segments. Of a large closed curved outline (a panel's
// border) it leaves the inside untouched, yet cairo composes the inside's pixels at no cover, row by row,
// when a run of cover before it is short. Plainly over what is there, with every clip in effect (`clip`,
// in device space) a rectangle holding the whole stroke, the stroke is drawn instead once in each band
// around the largest inside it misses, clipped to the band's whole pixels: the rows above and below the
// inside, whole, and beside it the rows that only straight upright edges reach, where cairo works the
// cover out the same whichever edges a band leaves out. Each band's pixels get the cover they would have
// got, and the inside's none, as before. False, having drawn nothing, where it does not apply.
// Where the rows beside the inside lie over alike pixels, any inside of some rows (a card's) is left out
// so, the stroke drawn in two bands and the rest of those rows copied; else only a large inside (a
// panel's) is drawn around: the four bands make the outline into edges four times over, which costs more
// than a card's inside takes to compose.
constexpr int kSmallestInsideSide = 256;
// Rows beside the inside enough to be worth copying rather than composing.
constexpr int kSmallestCopiedRows = 16;
constexpr long kSmallestInsideArea = 512L * 512L;

// A join that turns by no more than this (the sine of its angle) has its miter's tip within a millionth
// more than the line's half width of the join.
constexpr double kSmoothTurn = 1e-3;
constexpr double kSmoothMiterReach = 1 + 1e-6;

// Whether every join of `path` carries on the way the path came, near enough that a miter there reaches no
// further than half the line's width (a rounded rectangle's or a circle's outline, whose segments meet
// along one tangent): the joins within a curve are cairo's own, and round.
bool joinsAreSmooth(const Path& path) {
  using Kind = Path::Element::Kind;
  struct Along {
    double x, y;
  };
  const auto smooth = [](Along in, Along out) {
    const double dot = in.x * out.x + in.y * out.y, cross = in.x * out.y - in.y * out.x;
    return dot > 0 && cross * cross <= kSmoothTurn * kSmoothTurn * (in.x * in.x + in.y * in.y) * (out.x * out.x + out.y * out.y);
  };
  const auto towards = [](Point from, Point to) { return Along{to.x - from.x, to.y - from.y}; };
  const auto still = [](Along a) { return a.x == 0 && a.y == 0; };
  Point start{}, current{};
  std::optional<Along> first, last;
  for (const Path::Element& e : path.elements()) {
    // The directions a segment leaves its start and reaches its end in, past control points on them.
    std::array<Point, 4> p{current, current, current, current};
    std::size_t count = 0;
    switch (e.kind) {
      case Kind::move:
        start = current = e.points[0], first.reset(), last.reset();
        continue;
      case Kind::line: p[1] = e.points[0], count = 2; break;
      case Kind::quad: p[1] = e.points[0], p[2] = e.points[1], count = 3; break;
      case Kind::cubic: p[1] = e.points[0], p[2] = e.points[1], p[3] = e.points[2], count = 4; break;
      case Kind::close: p[1] = start, count = 2; break;
    }
    Along out{0, 0}, in{0, 0};
    for (std::size_t k = 1; k < count && still(out); ++k) out = towards(p[0], p[k]);
    for (std::size_t k = count - 1; k-- > 0 && still(in);) in = towards(p[k], p[count - 1]);
    if (!still(out)) {
      if (last && !smooth(*last, out)) return false;
      if (!first) first = out;
      last = in;
    }
    current = p[count - 1];
    if (e.kind == Kind::close) {
      if (first && !smooth(*last, *first)) return false;
      current = start, first.reset(), last.reset();
    }
  }
  return true;
}

}  // namespace

// How far a stroke of `path` reaches from it: half its width, with round or bevelled joins (or miters
// where no join turns more than a hair) and butt or round caps; a miter or a square cap's corners further, taken as up to
// the miter limit's reach.
double strokeReach(const StrokeStyle& style, const Path& path) {
  const double miter = style.lineWidth * std::max(1.0, style.miterLimit / 2);
  if (style.lineCap == LineCap::square) return miter;
  if (style.lineJoin == LineJoin::miter) return joinsAreSmooth(path) ? style.lineWidth / 2 * kSmoothMiterReach : miter;
  return style.lineWidth / 2;
}


bool strokeAroundInside(cairo_t* cr, const Path& path, double reach, bool dashed, const std::optional<Rect>& clip,
                        const RGBA* colour, const std::function<void()>& stroke) {
  const bool oneColour = colour != nullptr;
  using Kind = Path::Element::Kind;
  const auto& elements = path.elements();
  // The ends of an open outline or of dashes may be round anywhere.
  if (!clip || dashed || elements.empty() || elements.back().kind != Kind::close || cairo_get_operator(cr) != CAIRO_OPERATOR_OVER)
    return false;
  cairo_surface_t* target = cairo_get_group_target(cr);
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return false;
  const std::optional<UprightPlacement> placement = uprightPlacement(cr, target);
  if (!placement) return false;
  // Copied out, not bound: the lambdas below capture them.
  const cairo_matrix_t m = placement->m;
  const double sx = placement->sx, sy = placement->sy, ox = placement->ox, oy = placement->oy;
  const double kx = placement->kx, ky = placement->ky, tx = placement->tx, ty = placement->ty;
  const Rect bounds = path.controlPointBounds();
  if ((bounds.width() - 2 * reach) * kx < 1 || (bounds.height() - 2 * reach) * ky < kSmallestCopiedRows) return false;
  // A stroke of straight edges alone (a rectangle's) is drawn as boxes, never over its inside.
  if (std::none_of(elements.begin(), elements.end(), [](const Path::Element& e) { return e.kind == Kind::quad || e.kind == Kind::cubic; }))
    return false;
  for (std::size_t i = 1; i < elements.size(); ++i)
    if (elements[i].kind == Kind::move && elements[i - 1].kind != Kind::close) return false;
  // The pixels the stroke covers any of lie inside the clip's whole pixels and the target: the bands are
  // then the only clips that cut it. They are worked on with one more pixel around, within the clip.
  const PixelBox covered = placement->touched(bounds, reach);
  const PixelBox clipped = placement->wholeIn(*clip, cairo_image_surface_get_width(target), cairo_image_surface_get_height(target));
  if (covered.meet(clipped) != covered) return false;
  const PixelBox reached = PixelBox{covered.x0 - 1, covered.y0 - 1, covered.x1 + 1, covered.y1 + 1}.meet(clipped);

  // The inside: the path's bounds less its reach, cut back from each segment's reach (its points' and
  // control points' box grown by it): an upright straight edge's from the side, keeping the most; any
  // other's from above or below, so that its rows lie outside the inside's.
  double l = bounds.minX() + reach, t = bounds.minY() + reach, r = bounds.maxX() - reach, b = bounds.maxY() - reach;
  Point current{}, start{};
  for (const Path::Element& e : elements) {
    double x0 = current.x, y0 = current.y, x1 = current.x, y1 = current.y;
    const auto take = [&](Point p) { x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y); };
    bool upright = false;
    switch (e.kind) {
      case Kind::move: current = start = e.points[0]; continue;
      case Kind::line: upright = e.points[0].x == current.x, take(e.points[0]), current = e.points[0]; break;
      case Kind::quad: take(e.points[0]), take(e.points[1]), current = e.points[1]; break;
      case Kind::cubic: take(e.points[0]), take(e.points[1]), take(e.points[2]), current = e.points[2]; break;
      case Kind::close: upright = start.x == current.x, take(start), current = start; break;
    }
    x0 -= reach, y0 -= reach, x1 += reach, y1 += reach;
    if (l >= r || t >= b) return false;
    if (y1 <= t || y0 >= b) continue;
    if (upright) {
      if (x1 <= l || x0 >= r) continue;
      if (r - x1 >= x0 - l) l = x1;
      else r = x0;
    } else if (b - y1 >= y0 - t) {
      t = y1;
    } else {
      b = y0;
    }
  }
  // The inside's whole pixels.
  const PixelBox inside = PixelBox{static_cast<int>(std::ceil(kx * l + tx)), static_cast<int>(std::ceil(ky * t + ty)),
                                   static_cast<int>(std::floor(kx * r + tx)), static_cast<int>(std::floor(ky * b + ty))}
                              .meet(reached);
  if (inside.x1 - inside.x0 < 1 || inside.y1 - inside.y0 < kSmallestCopiedRows) return false;
  // On the rows beside the inside only the straight upright edges reach, and cairo gives each of them the
  // same cover, so each such row whose pixels beside the inside held what the first one's held ends as the
  // first one does: the stroke is drawn above and below them and on their first row, and that row's
  // pixels beside the inside are copied down the rest (a card's outline, whatever its inside). Not for a
  // gradient, whose colour may change from row to row.
  cairo_surface_flush(target);
  if (unsigned char* data = oneColour ? cairo_image_surface_get_data(target) : nullptr) {
    const int stride = cairo_image_surface_get_stride(target);
    const auto at = [&](int x, int y) { return data + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(x) * 4; };
    const std::size_t left = static_cast<std::size_t>(inside.x0 - reached.x0) * 4, right = static_cast<std::size_t>(reached.x1 - inside.x1) * 4;
    bool alike = true;
    for (int y = inside.y0 + 1; alike && y < inside.y1; ++y)
      alike = std::memcmp(at(reached.x0, y), at(reached.x0, inside.y0), left) == 0 &&
              std::memcmp(at(inside.x1, y), at(inside.x1, inside.y0), right) == 0;
    if (alike) {
      // A translucent colour is composed through the stroke's cover of each band, kept for an equal
      // outline drawn again in any colour (cairo composes such a colour through its cover alike); an
      // opaque one is left to cairo's stroke. The line's settings are cr's, set for the stroke.
      const auto band = [&](const PixelBox& b) {
        if (!(colour && colour->alpha < 1)) return drawInPixelBox(cr, b, m, sx, sy, ox, oy, stroke);
        const std::vector<double> line{cairo_get_line_width(cr), static_cast<double>(cairo_get_line_cap(cr)),
                                       static_cast<double>(cairo_get_line_join(cr)), cairo_get_miter_limit(cr)};
        composeColourThroughBandCover(cr, b, m, sx, sy, ox, oy, *colour, path, line, reach * std::max(kx, ky), true, [&](cairo_t* onto) {
          strokeAsOn(onto, cr, path);
        });
      };
      band({reached.x0, reached.y0, reached.x1, inside.y0 + 1});
      band({reached.x0, inside.y1, reached.x1, reached.y1});
      cairo_surface_flush(target);
      for (int y = inside.y0 + 1; y < inside.y1; ++y) {
        std::memcpy(at(reached.x0, y), at(reached.x0, inside.y0), left);
        std::memcpy(at(inside.x1, y), at(inside.x1, inside.y0), right);
      }
      cairo_surface_mark_dirty_rectangle(target, reached.x0, inside.y0 + 1, reached.x1 - reached.x0, inside.y1 - inside.y0 - 1);
      return true;
    }
  }
  if (inside.x1 - inside.x0 < kSmallestInsideSide || inside.y1 - inside.y0 < kSmallestInsideSide ||
      static_cast<long>(inside.x1 - inside.x0) * (inside.y1 - inside.y0) < kSmallestInsideArea)
    return false;
  const PixelBox bands[] = {{reached.x0, reached.y0, reached.x1, inside.y0},
                            {reached.x0, inside.y1, reached.x1, reached.y1},
                            {reached.x0, inside.y0, inside.x0, inside.y1},
                            {inside.x1, inside.y0, reached.x1, inside.y1}};
  for (const PixelBox& band : bands) {
    if (!band.empty()) drawInPixelBox(cr, band, m, sx, sy, ox, oy, stroke);
  }
  return true;
}

}  // namespace quillmere::platform::ui
