#include "platform/ui/GraphicsContext.h"

#include "platform/ui/KeptLayerCache.h"
#include "platform/ui/ShadowMaskCache.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace quillmere::platform::ui {

namespace {

void blurChannel(uint8_t* data, int w, int h, int stride, int bpp, int channel, double sigma) {
  // Three box passes of width w ≈ sqrt(12 sigma^2 / 3 + 1).
  const int r = std::max(0, static_cast<int>(std::floor(std::sqrt(4.0 * sigma * sigma + 1) / 2.0)));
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
  std::vector<uint8_t> quotient(static_cast<size_t>(255 * window + 1));
  for (size_t sum = 0; sum < quotient.size(); ++sum)
    quotient[sum] = static_cast<uint8_t>((static_cast<int>(sum) + window / 2) / window);
  // (n + half) / window as a multiply and shift, exact for every n up to 255 x window.
  const uint32_t half = static_cast<uint32_t>(window / 2);
  const uint64_t reciprocal = ((uint64_t{1} << 32) + static_cast<uint64_t>(window) - 1) / static_cast<uint64_t>(window);
  std::vector<uint8_t> plane(static_cast<size_t>(w) * static_cast<size_t>(h));
  std::vector<uint32_t> sums(static_cast<size_t>(w));
  for (int pass = 0; pass < 3; ++pass) {
    for (int y0 = 0; y0 < h; y0 += kRows) {
      const int rows = std::min(kRows, h - y0);
      // Each row sits between r zeros on each side, so the window slides without edge tests.
      for (int k = 0; k < rows; ++k) {
        const uint8_t* row = data + (y0 + k) * stride + channel;
        uint8_t* padded = a.data() + span * k;
        for (int x = 0; x < w; ++x) padded[r + x] = row[x * bpp];
      }
      // The rows' results go to the plane the column pass reads.
      uint8_t* out = plane.data() + static_cast<size_t>(y0) * w;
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
    std::fill(sums.begin(), sums.end(), 0);
    for (int i = 0; i <= r && i < h; ++i) {
      const uint8_t* src = plane.data() + static_cast<size_t>(i) * w;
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
        const uint8_t* src = plane.data() + static_cast<size_t>(leaving) * w;
        for (int x = 0; x < w; ++x) sums[x] -= src[x];
      }
      if (const int entering = y + r + 1; entering < h) {
        const uint8_t* src = plane.data() + static_cast<size_t>(entering) * w;
        for (int x = 0; x < w; ++x) sums[x] += src[x];
      }
    }
  }
}

cairo_line_cap_t capOf(LineCap c) {
  switch (c) {
    case LineCap::butt: return CAIRO_LINE_CAP_BUTT;
    case LineCap::round: return CAIRO_LINE_CAP_ROUND;
    case LineCap::square: return CAIRO_LINE_CAP_SQUARE;
  }
  return CAIRO_LINE_CAP_BUTT;
}

cairo_line_join_t joinOf(LineJoin j) {
  switch (j) {
    case LineJoin::miter: return CAIRO_LINE_JOIN_MITER;
    case LineJoin::round: return CAIRO_LINE_JOIN_ROUND;
    case LineJoin::bevel: return CAIRO_LINE_JOIN_BEVEL;
  }
  return CAIRO_LINE_JOIN_MITER;
}

void addStops(cairo_pattern_t* pat, const Gradient& g, Appearance ap, double alpha = 1) {
  for (const auto& s : g.stops) {
    const RGBA c = s.color.resolve(ap);
    cairo_pattern_add_color_stop_rgba(pat, std::clamp(s.location, 0.0, 1.0), c.red, c.green, c.blue, c.alpha * alpha);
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

namespace {

// The memory of the unblurred shadow masks, kept from one shadow to the next: a fresh surface for each
// costs page faults on memory the last one just gave back. A nested use gets a surface of its own.
class MaskScratch {
 public:
  MaskScratch(int w, int h) {
    thread_local std::vector<uint8_t> buffer;
    thread_local bool busy = false;
    if (busy) {
      surface_ = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
      return;
    }
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, w);
    const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(h);
    if (buffer.size() < bytes) buffer.resize(bytes);
    std::memset(buffer.data(), 0, bytes);
    surface_ = cairo_image_surface_create_for_data(buffer.data(), CAIRO_FORMAT_A8, w, h, stride);
    busy_ = &busy;
    busy = true;
  }
  ~MaskScratch() {
    cairo_surface_finish(surface_);
    cairo_surface_destroy(surface_);
    if (busy_) *busy_ = false;
  }
  MaskScratch(const MaskScratch&) = delete;
  MaskScratch& operator=(const MaskScratch&) = delete;
  cairo_surface_t* get() const { return surface_; }
  // A surface of its own with the same pixels, for keeping beyond this scratch's life.
  cairo_surface_t* copy() const {
    cairo_surface_flush(surface_);
    const int w = cairo_image_surface_get_width(surface_), h = cairo_image_surface_get_height(surface_);
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    const int from = cairo_image_surface_get_stride(surface_), to = cairo_image_surface_get_stride(out);
    const uint8_t* src = cairo_image_surface_get_data(surface_);
    uint8_t* dst = cairo_image_surface_get_data(out);
    for (int y = 0; y < h; ++y) std::memcpy(dst + static_cast<std::ptrdiff_t>(y) * to, src + static_cast<std::ptrdiff_t>(y) * from, w);
    cairo_surface_mark_dirty(out);
    return out;
  }

 private:
  cairo_surface_t* surface_{nullptr};
  bool* busy_{nullptr};
};

// The A8 surface `small` scaled up by `factor` to w x h with bilinear sampling at pixel centres. Each
// source row is widened once (kept in 8.8 fixed point) and every output row blends two widened rows.
cairo_surface_t* upsampled(cairo_surface_t* small, int factor, int w, int h) {
  cairo_surface_flush(small);
  const uint8_t* src = cairo_image_surface_get_data(small);
  const int sw = cairo_image_surface_get_width(small), sh = cairo_image_surface_get_height(small);
  const int sstride = cairo_image_surface_get_stride(small);
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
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
  std::vector<uint16_t> wideA(w), wideB(w);
  int rowA = -1, rowB = -1;
  auto widen = [&](int row, std::vector<uint16_t>& into) {
    const uint8_t* r = src + row * sstride;
    for (int x = 0; x < w; ++x)
      into[x] = static_cast<uint16_t>(r[col0[x]] * (256 - colWeight[x]) + r[col1[x]] * colWeight[x]);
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
    uint8_t* row = dst + y * stride;
    for (int x = 0; x < w; ++x)
      row[x] = static_cast<uint8_t>((wideA[x] * (256 - rowWeight) + wideB[x] * rowWeight + (1 << 15)) >> 16);
  }
  cairo_surface_mark_dirty(out);
  return out;
}

}  // namespace

namespace {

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

}  // namespace

GraphicsContext::GraphicsContext(cairo_t* cr, double scale, Appearance appearance)
    : cr_(cr), scale_(scale), appearance_(appearance) {
  // Whatever clip the context came with is not known here: nothing is left out under it.
  noteClip({ClipRecord::Kind::opaque, {}, {}});
}

GraphicsContext::GraphicsContext(Bitmap& target, Appearance appearance)
    : scale_(target.scale()), appearance_(appearance) {
  owned_ = cairo_create(target.surface());
  cr_ = owned_;
  cairo_scale(cr_, scale_, scale_);
}

GraphicsContext::~GraphicsContext() {
  while (!layers_.empty()) endTransparencyLayer();
  if (owned_) cairo_destroy(owned_);
}

void GraphicsContext::saveGState() {
  stack_.push_back(gs_);
  cairo_save(cr_);
}

void GraphicsContext::restoreGState() {
  if (stack_.empty()) return;
  gs_ = stack_.back();
  stack_.pop_back();
  cairo_restore(cr_);
  if (clips_.size() > gs_.clips) clips_.resize(gs_.clips);
}

void GraphicsContext::noteClip(ClipRecord record) {
  clips_.resize(gs_.clips);
  clips_.push_back(std::move(record));
  gs_.clips = clips_.size();
}

std::optional<Rect> GraphicsContext::deviceRect(const Rect& r) const {
  cairo_matrix_t m;
  cairo_get_matrix(cr_, &m);
  if (m.xy != 0 || m.yx != 0) return std::nullopt;
  double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
  cairo_matrix_transform_point(&m, &x0, &y0);
  cairo_matrix_transform_point(&m, &x1, &y1);
  return Rect{std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0)};
}

void GraphicsContext::noteRectClip(const Rect& userRect) {
  const std::optional<Rect> device = deviceRect(userRect);
  noteClip(device ? ClipRecord{ClipRecord::Kind::rect, *device, {}} : ClipRecord{ClipRecord::Kind::opaque, {}, {}});
}

bool GraphicsContext::beginClipElision(const Rect& userBounds, bool withShadow) {
  if (gs_.compositing != CompositingOperation::sourceOver || (gs_.shadowColor && !withShadow)) return false;
  const std::optional<std::size_t> start = elidableClipsStart();
  if (!start) return false;
  const std::size_t first = *start;
  std::optional<Rect> box = deviceRect(userBounds);
  if (!box) return false;
  if (withShadow && gs_.shadowColor) {
    const ShadowFrame frame = shadowFrame(userBounds);
    if (!frame.valid) return false;
    double dx = gs_.shadowOffset.width, dy = gs_.shadowOffset.height;
    cairo_user_to_device_distance(cr_, &dx, &dy);
    const Rect mask{frame.x0 + dx, frame.y0 + dy, static_cast<double>(frame.fullWidth), static_cast<double>(frame.fullHeight)};
    box = box->unionWith(mask);
  }
  // Every pixel the drawing may touch, with one more for its antialiasing.
  auto edges = [](double x0, double y0, double x1, double y1) { return Rect{x0, y0, x1 - x0, y1 - y0}; };
  const Rect pixels = edges(std::floor(box->minX()) - 1, std::floor(box->minY()) - 1, std::ceil(box->maxX()) + 1,
                            std::ceil(box->maxY()) + 1);
  std::optional<Rect> kept;
  for (std::size_t i = first; i < gs_.clips; ++i) {
    const ClipRecord& c = clips_[i];
    if (c.kind == ClipRecord::Kind::rect) {
      kept = kept ? kept->intersection(c.device) : c.device;
    } else if (c.kind == ClipRecord::Kind::shaped) {
      // Only whole pixels inside an interior rectangle are surely covered fully.
      bool inside = false;
      for (const Rect& r : c.interior) {
        const Rect whole = edges(std::ceil(r.minX()), std::ceil(r.minY()), std::floor(r.maxX()), std::floor(r.maxY()));
        if (whole.width() > 0 && whole.height() > 0 && whole.contains(pixels)) inside = true;
      }
      if (!inside) return false;
    }
  }
  cairo_save(cr_);
  cairo_reset_clip(cr_);
  if (kept) {
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    cairo_identity_matrix(cr_);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, kept->minX(), kept->minY(), std::max(0.0, kept->width()), std::max(0.0, kept->height()));
    cairo_clip(cr_);
    cairo_set_matrix(cr_, &m);
  }
  return true;
}

void GraphicsContext::endClipElision() { cairo_restore(cr_); }

std::optional<std::size_t> GraphicsContext::elidableClipsStart() const {
  bool shaped = false;
  for (std::size_t i = gs_.clips; i > 0; --i) {
    const ClipRecord::Kind k = clips_[i - 1].kind;
    if (k == ClipRecord::Kind::opaque) return std::nullopt;
    if (k == ClipRecord::Kind::restart) return shaped ? std::optional<std::size_t>(i) : std::nullopt;
    shaped = shaped || k == ClipRecord::Kind::shaped;
  }
  return shaped ? std::optional<std::size_t>(0) : std::nullopt;
}

namespace {
cairo_operator_t cairoOperator(CompositingOperation op) {
  switch (op) {
    case CompositingOperation::clear: return CAIRO_OPERATOR_CLEAR;
    case CompositingOperation::copy: return CAIRO_OPERATOR_SOURCE;
    case CompositingOperation::sourceOver: return CAIRO_OPERATOR_OVER;
    case CompositingOperation::sourceIn: return CAIRO_OPERATOR_IN;
    case CompositingOperation::sourceOut: return CAIRO_OPERATOR_OUT;
    case CompositingOperation::sourceAtop: return CAIRO_OPERATOR_ATOP;
    case CompositingOperation::destinationOver: return CAIRO_OPERATOR_DEST_OVER;
    case CompositingOperation::destinationIn: return CAIRO_OPERATOR_DEST_IN;
    case CompositingOperation::destinationOut: return CAIRO_OPERATOR_DEST_OUT;
    case CompositingOperation::destinationAtop: return CAIRO_OPERATOR_DEST_ATOP;
    case CompositingOperation::plusLighter: return CAIRO_OPERATOR_ADD;
  }
  return CAIRO_OPERATOR_OVER;
}
}  // namespace

void GraphicsContext::setCompositingOperation(CompositingOperation op) {
  gs_.compositing = op;
  cairo_set_operator(cr_, cairoOperator(op));
}

void GraphicsContext::translateBy(double x, double y) { cairo_translate(cr_, x, y); }
void GraphicsContext::scaleBy(double sx, double sy) {
  if (sx != 0 && sy != 0) cairo_scale(cr_, sx, sy);
}
void GraphicsContext::rotateBy(double radians) { cairo_rotate(cr_, radians); }
void GraphicsContext::concatenate(const AffineTransform& t) {
  cairo_matrix_t m;
  cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
  if (cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS) return;  // singular: cairo would enter an error state
  cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
  cairo_transform(cr_, &m);
}

AffineTransform GraphicsContext::ctm() const {
  cairo_matrix_t m;
  cairo_get_matrix(cr_, &m);
  return {m.xx / scale_, m.yx / scale_, m.xy / scale_, m.yy / scale_, m.x0 / scale_, m.y0 / scale_};
}

void GraphicsContext::setFillColor(const RGBA& c) { gs_.fill = c; }
void GraphicsContext::setStrokeColor(const RGBA& c) { gs_.stroke = c; }
void GraphicsContext::setLineWidth(double w) { gs_.line.lineWidth = std::max(0.0, w); }
void GraphicsContext::setLineCap(LineCap cap) { gs_.line.lineCap = cap; }
void GraphicsContext::setLineJoin(LineJoin join) { gs_.line.lineJoin = join; }
void GraphicsContext::setMiterLimit(double limit) { gs_.line.miterLimit = limit; }
void GraphicsContext::setLineDash(double phase, std::vector<double> lengths) {
  gs_.line.dashPhase = phase;
  gs_.line.dash = std::move(lengths);
}
void GraphicsContext::setStrokeStyle(const StrokeStyle& style) { gs_.line = style; }
void GraphicsContext::setAlpha(double alpha) { gs_.alpha = std::clamp(alpha, 0.0, 1.0); }
double GraphicsContext::alpha() const { return gs_.alpha; }

void GraphicsContext::setShadow(Size offset, double blur, std::optional<RGBA> color) {
  gs_.shadowOffset = offset;
  gs_.shadowBlur = std::max(0.0, blur);
  gs_.shadowColor = color && color->alpha > 0 ? color : std::nullopt;
}

bool GraphicsContext::hasShadow() const { return gs_.shadowColor.has_value(); }

double GraphicsContext::userSpaceMagnification() const {
  cairo_matrix_t m;
  cairo_get_matrix(cr_, &m);
  const double pixels = std::sqrt(std::abs(m.xx * m.yy - m.xy * m.yx));
  return scale_ > 0 && pixels > 0 ? pixels / scale_ : 1;
}

void GraphicsContext::beginPath() { path_ = Path(); }
void GraphicsContext::addPath(const Path& p) { path_.addPath(p); }
void GraphicsContext::addRect(const Rect& r) { path_.addRect(r); }
void GraphicsContext::addEllipse(const Rect& r) { path_.addEllipse(r); }
void GraphicsContext::move(Point p) { path_.move(p); }
void GraphicsContext::addLine(Point p) { path_.addLine(p); }
void GraphicsContext::closePath() { path_.closeSubpath(); }

void GraphicsContext::fillPath(FillRule rule) {
  fill(path_, gs_.fill, rule);
  path_ = Path();
}

void GraphicsContext::strokePath() {
  stroke(path_, gs_.stroke, gs_.line);
  path_ = Path();
}

void GraphicsContext::clip(FillRule rule) {
  clip(path_, rule);
  path_ = Path();
}

void GraphicsContext::setPath(const Path& p) const {
  cairo_new_path(cr_);
  using K = Path::Element::Kind;
  Point cur{};
  for (const auto& e : p.elements()) {
    switch (e.kind) {
      case K::move: cairo_move_to(cr_, e.points[0].x, e.points[0].y); cur = e.points[0]; break;
      case K::line: cairo_line_to(cr_, e.points[0].x, e.points[0].y); cur = e.points[0]; break;
      case K::quad: {
        const Point c = e.points[0], to = e.points[1];
        cairo_curve_to(cr_, cur.x + 2.0 / 3 * (c.x - cur.x), cur.y + 2.0 / 3 * (c.y - cur.y),
                       to.x + 2.0 / 3 * (c.x - to.x), to.y + 2.0 / 3 * (c.y - to.y), to.x, to.y);
        cur = to;
        break;
      }
      case K::cubic:
        cairo_curve_to(cr_, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x, e.points[2].y);
        cur = e.points[2];
        break;
      case K::close: {
        cairo_close_path(cr_);
        double x, y;
        cairo_get_current_point(cr_, &x, &y);
        cur = {x, y};
        break;
      }
    }
  }
}

void GraphicsContext::applyLine() const {
  cairo_set_line_width(cr_, gs_.line.lineWidth);
  cairo_set_line_cap(cr_, capOf(gs_.line.lineCap));
  cairo_set_line_join(cr_, joinOf(gs_.line.lineJoin));
  cairo_set_miter_limit(cr_, gs_.line.miterLimit);
  std::vector<double> dash;
  for (double d : gs_.line.dash)
    if (d >= 0) dash.push_back(d);
  bool allZero = std::all_of(dash.begin(), dash.end(), [](double d) { return d == 0; });
  if (dash.empty() || allZero)
    cairo_set_dash(cr_, nullptr, 0, 0);
  else
    cairo_set_dash(cr_, dash.data(), static_cast<int>(dash.size()), gs_.line.dashPhase);
}

namespace {

bool clipCutsWholePixels(cairo_t* cr);

// mask(x, y) = the alpha of `argb` at (x + dx, y + dy), transparent outside it; the mask starts transparent.
void copyAlpha(cairo_surface_t* argb, cairo_surface_t* mask, int dx, int dy) {
  cairo_surface_flush(argb);
  cairo_surface_flush(mask);
  const int sw = cairo_image_surface_get_width(argb), sh = cairo_image_surface_get_height(argb);
  const int mw = cairo_image_surface_get_width(mask), mh = cairo_image_surface_get_height(mask);
  const int sstride = cairo_image_surface_get_stride(argb), mstride = cairo_image_surface_get_stride(mask);
  const unsigned char* src = cairo_image_surface_get_data(argb);
  unsigned char* dst = cairo_image_surface_get_data(mask);
  const int x0 = std::max(0, -dx), x1 = std::min(mw, sw - dx), y0 = std::max(0, -dy), y1 = std::min(mh, sh - dy);
  for (int y = y0; y < y1; ++y) {
    const auto* from = reinterpret_cast<const uint32_t*>(src + static_cast<std::ptrdiff_t>(y + dy) * sstride) + dx;
    unsigned char* to = dst + static_cast<std::ptrdiff_t>(y) * mstride;
    for (int x = x0; x < x1; ++x) to[x] = static_cast<unsigned char>(from[x] >> 24);
  }
  cairo_surface_mark_dirty(mask);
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
}

}  // namespace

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

template <class Bounds, class Draw>
void GraphicsContext::drawWithEffects(Bounds&& bounds, Draw&& draw, const KeptSource* kept, const GroupPixels* group) {
  const bool fade = gs_.alpha < 1;
  if (gs_.alpha <= 0) return;
  if (gs_.shadowColor) {
    const ShadowFrame frame = shadowFrame(bounds());
    const double x0 = frame.x0, y0 = frame.y0, sigma = frame.sigma;
    const int factor = frame.factor, w = frame.width, h = frame.height;
    if (frame.valid) {
      cairo_matrix_t ctm;
      cairo_get_matrix(cr_, &ctm);
      const int fullWidth = frame.fullWidth, fullHeight = frame.fullHeight;
      // A kept layer composed again at the same place casts the mask it cast before.
      CastShadowGeometry geometry;
      std::shared_ptr<cairo_surface_t> shadow;
      if (kept) {
        geometry = castGeometry(ctm, kept->pattern, x0, y0, w, h, fullWidth, fullHeight, factor, sigma);
        shadow = kept->layer->shadow(geometry);
      }
      if (!shadow) {
        const MaskScratch scratch(w, h);
        cairo_surface_t* mask = scratch.get();
        if (group && factor == 1) {
          // Painted over nothing, a group on whole pixels leaves its own alpha in the mask.
          copyAlpha(group->surface, mask, static_cast<int>(x0) + group->shift[0], static_cast<int>(y0) + group->shift[1]);
        } else {
          cairo_t* m = cairo_create(mask);
          cairo_scale(m, 1.0 / factor, 1.0 / factor);
          cairo_translate(m, -x0, -y0);
          cairo_transform(m, &ctm);
          std::swap(cr_, m);
          draw();
          std::swap(cr_, m);
          cairo_destroy(m);
        }
        // Like drawings (a grid of cards, the next show of a panel) cast like shadows: the finished mask
        // is looked up by the drawing's own pixels before it is blurred.
        shadow = ShadowMaskCache::current().mask(
            {mask, sigma / factor, factor, fullWidth, fullHeight}, [&](cairo_surface_t* source) {
              blurSurface(source, sigma / factor);
              return factor > 1 ? upsampled(source, factor, fullWidth, fullHeight) : scratch.copy();
            });
        if (kept) KeptLayerCache::current().rememberShadow(kept->layer, geometry, shadow);
      }
      double dx = gs_.shadowOffset.width, dy = gs_.shadowOffset.height;
      cairo_user_to_device_distance(cr_, &dx, &dy);
      cairo_save(cr_);
      cairo_identity_matrix(cr_);
      const RGBA c = *gs_.shadowColor;
      cairo_set_source_rgba(cr_, c.red, c.green, c.blue, c.alpha * gs_.alpha);
      // Whole device pixels: a blurred mask moved by less than half a pixel looks the same, and an
      // aligned mask is composed without resampling.
      const int maskX = static_cast<int>(x0 + std::round(dx)), maskY = static_cast<int>(y0 + std::round(dy));
      // A group composed plainly at full strength replaces what lies under its opaque pixels: the shadow
      // there is never seen, and a clip of whole pixels lets it be left out exactly.
      if (group && !fade && gs_.compositing == CompositingOperation::sourceOver && clipCutsWholePixels(cr_))
        clipOutside(cr_, group->opaque, maskX, maskY, fullWidth, fullHeight);
      cairo_mask_surface(cr_, shadow.get(), maskX, maskY);
      cairo_restore(cr_);
    }
  }
  if (fade) {
    // The faded drawing is made plainly in its group; the operation applies when the group is composed.
    cairo_push_group(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
    draw();
    cairo_pop_group_to_source(cr_);
    cairo_paint_with_alpha(cr_, gs_.alpha);
  } else {
    draw();
  }
}

void GraphicsContext::fill(const Path& p, const RGBA& color, FillRule rule) {
  if (p.isEmpty() || color.alpha <= 0) return;
  drawWithin(p.controlPointBounds(), [&] {
    drawWithEffects([&] { return p.boundingRect(); }, [&] {
      setPath(p);
      cairo_set_fill_rule(cr_, rule == FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
      cairo_set_source_rgba(cr_, color.red, color.green, color.blue, color.alpha);
      cairo_fill(cr_);
    });
  });
}

void GraphicsContext::setSource(const ShapeStyle& style, const Rect& b) const {
  struct V {
    const GraphicsContext& g;
    const Rect& b;
    cairo_t* cr;
    void set(const RGBA& c) const { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha); }
    void operator()(const Color& c) const { set(c.resolve(g.appearance_)); }
    void operator()(const LinearGradient& lg) const {
      const Point s = lg.startPoint.in(b), e = lg.endPoint.in(b);
      cairo_pattern_t* pat = cairo_pattern_create_linear(s.x, s.y, e.x, e.y);
      addStops(pat, lg.gradient, g.appearance_);
      cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
      cairo_set_source(cr, pat);
      cairo_pattern_destroy(pat);
    }
    void operator()(const RadialGradient& rg) const {
      const Point c = rg.center.in(b);
      cairo_pattern_t* pat = cairo_pattern_create_radial(c.x, c.y, rg.startRadius, c.x, c.y, std::max(rg.endRadius, 1e-6));
      addStops(pat, rg.gradient, g.appearance_);
      cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
      cairo_set_source(cr, pat);
      cairo_pattern_destroy(pat);
    }
    void operator()(const EllipticalGradient& eg) const {
      // A circular gradient in a unit square, stretched to the bounds by the pattern matrix.
      const Point c = eg.center.in(b);
      cairo_pattern_t* pat = cairo_pattern_create_radial(0, 0, eg.startRadiusFraction * 2, 0, 0,
                                                         std::max(eg.endRadiusFraction * 2, 1e-6));
      addStops(pat, eg.gradient, g.appearance_);
      cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
      cairo_matrix_t m;
      const double sx = std::max(b.width() / 2, 1e-6), sy = std::max(b.height() / 2, 1e-6);
      cairo_matrix_init(&m, sx, 0, 0, sy, c.x, c.y);
      cairo_matrix_invert(&m);
      cairo_pattern_set_matrix(pat, &m);
      cairo_set_source(cr, pat);
      cairo_pattern_destroy(pat);
    }
    void operator()(const MaterialStyle& m) const { set(materialFill(m.material, g.appearance_)); }
    void operator()(const GlassStyle& gl) const { set(glassFill(gl, g.appearance_)); }
  };
  std::visit(V{*this, b, cr_}, style.value());
}

void GraphicsContext::fill(const Path& p, const ShapeStyle& style, const Rect& bounds, FillRule rule) {
  if (p.isEmpty()) return;
  if (const Color* c = style.color()) return fill(p, c->resolve(appearance_), rule);
  drawWithin(p.controlPointBounds(), [&] {
    drawWithEffects([&] { return p.boundingRect(); }, [&] {
      setPath(p);
      cairo_set_fill_rule(cr_, rule == FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
      setSource(style, bounds);
      cairo_fill(cr_);
    });
  });
}

void GraphicsContext::stroke(const Path& p, const RGBA& color, const StrokeStyle& style) {
  if (p.isEmpty() || color.alpha <= 0 || style.lineWidth <= 0) return;
  const GState saved = gs_;
  gs_.line = style;
  const double grow = style.lineWidth * std::max(1.0, style.miterLimit / 2);
  drawWithin(p.controlPointBounds().insetBy(-grow, -grow), [&] {
    drawWithEffects([&] { return p.boundingRect().insetBy(-grow, -grow); }, [&] {
      setPath(p);
      applyLine();
      cairo_set_source_rgba(cr_, color.red, color.green, color.blue, color.alpha);
      cairo_stroke(cr_);
    });
  });
  gs_ = saved;
}

void GraphicsContext::stroke(const Path& p, const ShapeStyle& style, const StrokeStyle& stroke, const Rect& bounds) {
  if (const Color* c = style.color()) return this->stroke(p, c->resolve(appearance_), stroke);
  if (p.isEmpty() || stroke.lineWidth <= 0) return;
  const GState saved = gs_;
  gs_.line = stroke;
  const double grow = stroke.lineWidth * std::max(1.0, stroke.miterLimit / 2);
  drawWithin(p.controlPointBounds().insetBy(-grow, -grow), [&] {
    drawWithEffects([&] { return p.boundingRect().insetBy(-stroke.lineWidth, -stroke.lineWidth); }, [&] {
      setPath(p);
      applyLine();
      setSource(style, bounds);
      cairo_stroke(cr_);
    });
  });
  gs_ = saved;
}

void GraphicsContext::clip(const Path& p, FillRule rule) { clip(p, rule, {}); }

void GraphicsContext::clip(const Path& p, FillRule rule, const std::vector<Rect>& interior) {
  setPath(p);
  cairo_set_fill_rule(cr_, rule == FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  cairo_clip(cr_);
  // A lone rectangle is what it says; any other path is a shape, known inside only by its interior.
  const auto& e = p.elements();
  using K = Path::Element::Kind;
  const bool rectangle = e.size() == 5 && e[0].kind == K::move && e[1].kind == K::line && e[2].kind == K::line &&
                         e[3].kind == K::line && e[4].kind == K::close &&
                         ((e[0].points[0].x == e[1].points[0].x && e[1].points[0].y == e[2].points[0].y &&
                           e[2].points[0].x == e[3].points[0].x && e[3].points[0].y == e[0].points[0].y) ||
                          (e[0].points[0].y == e[1].points[0].y && e[1].points[0].x == e[2].points[0].x &&
                           e[2].points[0].y == e[3].points[0].y && e[3].points[0].x == e[0].points[0].x));
  if (rectangle) return noteRectClip(p.controlPointBounds());
  ClipRecord record{ClipRecord::Kind::shaped, {}, {}};
  for (const Rect& r : interior) {
    const std::optional<Rect> device = deviceRect(r);
    if (!device) return noteClip({ClipRecord::Kind::opaque, {}, {}});
    record.interior.push_back(*device);
  }
  noteClip(std::move(record));
}

void GraphicsContext::clipToRect(const Rect& r) { clip(Path(r)); }

Rect GraphicsContext::clipBoundingBox() const {
  double x0, y0, x1, y1;
  cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
  return {x0, y0, x1 - x0, y1 - y0};
}

void GraphicsContext::drawLinearGradient(const Gradient& g, Point start, Point end, unsigned options) {
  const Rect box = clipBoundingBox();
  drawWithEffects([&] { return box; }, [&] {
    cairo_pattern_t* pat = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
    addStops(pat, g, appearance_);
    // Without the extend options nothing is drawn beyond the ends, as Core Graphics does.
    const bool extend = (options & (kDrawsBeforeStart | kDrawsAfterEnd)) != 0;
    cairo_pattern_set_extend(pat, extend ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    cairo_set_source(cr_, pat);
    cairo_paint(cr_);
    cairo_pattern_destroy(pat);
  });
}

void GraphicsContext::drawRadialGradient(const Gradient& g, Point c0, double r0, Point c1, double r1,
                                         unsigned options) {
  const Rect box = clipBoundingBox();
  drawWithEffects([&] { return box; }, [&] {
    cairo_pattern_t* pat = cairo_pattern_create_radial(c0.x, c0.y, r0, c1.x, c1.y, r1);
    addStops(pat, g, appearance_);
    const bool extend = (options & (kDrawsBeforeStart | kDrawsAfterEnd)) != 0;
    cairo_pattern_set_extend(pat, extend ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    cairo_set_source(cr_, pat);
    cairo_paint(cr_);
    cairo_pattern_destroy(pat);
  });
}

void GraphicsContext::drawImage(const Bitmap& image, const Rect& into, double opacity) {
  if (image.isEmpty() || into.isEmpty()) return;
  drawWithin(into, [&] { paintImage(image, into, opacity); });
}

void GraphicsContext::paintImage(const Bitmap& image, const Rect& into, double opacity) {
  drawWithEffects([&] { return into; }, [&] {
    cairo_save(cr_);
    cairo_rectangle(cr_, into.minX(), into.minY(), into.width(), into.height());
    cairo_clip(cr_);
    cairo_translate(cr_, into.minX(), into.minY());
    cairo_scale(cr_, into.width() / image.pixelWidth(), into.height() / image.pixelHeight());
    cairo_set_source_surface(cr_, image.surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
    cairo_paint_with_alpha(cr_, opacity);
    cairo_restore(cr_);
  });
}

void GraphicsContext::drawTemplateImage(const Bitmap& image, const Rect& into, const RGBA& color) {
  if (image.isEmpty() || into.isEmpty()) return;
  drawWithin(into, [&] { paintTemplateImage(image, into, color); });
}

void GraphicsContext::paintTemplateImage(const Bitmap& image, const Rect& into, const RGBA& color) {
  drawWithEffects([&] { return into; }, [&] {
    cairo_save(cr_);
    cairo_rectangle(cr_, into.minX(), into.minY(), into.width(), into.height());
    cairo_clip(cr_);
    cairo_translate(cr_, into.minX(), into.minY());
    cairo_scale(cr_, into.width() / image.pixelWidth(), into.height() / image.pixelHeight());
    cairo_set_source_rgba(cr_, color.red, color.green, color.blue, color.alpha);
    cairo_mask_surface(cr_, image.surface(), 0, 0);
    cairo_restore(cr_);
  });
}

void GraphicsContext::beginTransparencyLayer(std::optional<Rect> bounds) {
  layers_.push_back({gs_, bounds, nullptr, nullptr, nullptr, nullptr, true, {0, 0}});
  saveGState();
  if (bounds) {
    cairo_rectangle(cr_, bounds->minX(), bounds->minY(), bounds->width(), bounds->height());
    cairo_clip(cr_);
    noteRectClip(*bounds);
  }
  cairo_push_group(cr_);
  // Inside the layer, drawing is plain: alpha, shadow and the compositing operation apply to the
  // finished layer.
  gs_.alpha = 1;
  gs_.shadowColor.reset();
  setCompositingOperation(CompositingOperation::sourceOver);
}

namespace {

// Whether the clip leaves what is drawn inside `r` to depend on where `r` lies on the pixel grid alone:
// one rectangle of the clip holds all of `r`, or the clip is one rectangle on whole device pixels (such
// as the edge of the target), which cuts the layer's group at its own pixel edges.
bool clipKeepsLayerWhole(cairo_t* cr, const Rect& r) {
  cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
  bool holds = false;
  if (list->status == CAIRO_STATUS_SUCCESS) {
    for (int i = 0; i < list->num_rectangles && !holds; ++i) {
      const cairo_rectangle_t& c = list->rectangles[i];
      holds = c.x <= r.minX() && c.y <= r.minY() && c.x + c.width >= r.maxX() && c.y + c.height >= r.maxY();
    }
    if (!holds && list->num_rectangles == 1) {
      const cairo_rectangle_t& c = list->rectangles[0];
      double xs[2] = {c.x, c.x + c.width}, ys[2] = {c.y, c.y + c.height};
      auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
      holds = true;
      for (int i = 0; i < 2; ++i) {
        cairo_user_to_device(cr, &xs[i], &ys[i]);
        holds = holds && whole(xs[i]) && whole(ys[i]);
      }
      // An axis-aligned transform keeps the rectangle a device rectangle.
      cairo_matrix_t m;
      cairo_get_matrix(cr, &m);
      holds = holds && m.xy == 0 && m.yx == 0;
    }
  }
  cairo_rectangle_list_destroy(list);
  return holds;
}

// Whether the clip is rectangles on whole device pixels (the target's edge, a window's bounds), so that
// every pixel is wholly inside or outside it.
bool clipCutsWholePixels(cairo_t* cr) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  if (m.xy != 0 || m.yx != 0) return false;
  cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
  bool whole = list->status == CAIRO_STATUS_SUCCESS;
  auto integral = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
  for (int i = 0; whole && i < list->num_rectangles; ++i) {
    const cairo_rectangle_t& c = list->rectangles[i];
    double xs[2] = {c.x, c.x + c.width}, ys[2] = {c.y, c.y + c.height};
    for (int k = 0; k < 2; ++k) {
      cairo_user_to_device(cr, &xs[k], &ys[k]);
      whole = whole && integral(xs[k]) && integral(ys[k]);
    }
  }
  cairo_rectangle_list_destroy(list);
  return whole;
}

}  // namespace

std::optional<GraphicsContext::LayerKey> GraphicsContext::setLayerKey(std::optional<LayerKey> key) {
  std::swap(key, layerKey_);
  return key;
}

bool GraphicsContext::beginReusableTransparencyLayer(const Rect& bounds) {
  std::optional<LayerKey> key;
  std::swap(key, layerKey_);
  // Under a clip that cuts the layer on other than its group's pixel edges (a rounded section, a clip
  // off the pixel grid) the layer's content is drawn unclipped within its group, so that its pixels follow
  // from its bounds and its group's place alone; the clip applies once, when the group is composed.
  cairo_matrix_t ctm;
  cairo_get_matrix(cr_, &ctm);
  const bool whole = clipKeepsLayerWhole(cr_, bounds);
  const bool reusable = key && key->equal && (whole || (ctm.xy == 0 && ctm.yx == 0));
  // A shadow drawn at full strength, plainly over what is there, under a clip of whole pixels is composed
  // with its layer into one picture once the layer is drawn again.
  std::shared_ptr<ComposedShadowKey> compose;
  if (reusable && gs_.shadowColor && gs_.alpha >= 1 && gs_.compositing == CompositingOperation::sourceOver &&
      clipCutsWholePixels(cr_)) {
    compose = std::make_shared<ComposedShadowKey>();
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    const double ctm[6] = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
    std::copy(ctm, ctm + 6, compose->ctm);
    compose->offset[0] = gs_.shadowOffset.width, compose->offset[1] = gs_.shadowOffset.height;
    compose->blur = gs_.shadowBlur;
    compose->color = *gs_.shadowColor;
    compose->scale = scale_;
  }
  if (!reusable) {
    beginTransparencyLayer(bounds);
    return true;
  }
  auto placement = std::make_shared<LayerPlacement>();
  placement->key = std::move(*key);
  placement->appearance = appearance_;
  placement->bounds = bounds;
  double ox = 0, oy = 0, ux = 1, uy = 0, vx = 0, vy = 1;
  cairo_user_to_device(cr_, &ox, &oy);
  cairo_user_to_device_distance(cr_, &ux, &uy);
  cairo_user_to_device_distance(cr_, &vx, &vy);
  auto place = [&](double gx, double gy, double sx, double sy, int width, int height) {
    placement->origin[0] = ox * sx + gx, placement->origin[1] = oy * sy + gy;
    placement->axes[0] = ux * sx, placement->axes[1] = uy * sy, placement->axes[2] = vx * sx, placement->axes[3] = vy * sy;
    placement->width = width;
    placement->height = height;
  };
  // A layer found kept needs no group: the place the group would get is worked out from the clip, and a
  // panel-sized group is neither made nor cleared. The layer's bounds cut the clip as the group's would.
  layers_.push_back({gs_, bounds, nullptr, nullptr, nullptr, nullptr, true, {0, 0}});
  saveGState();
  cairo_rectangle(cr_, bounds.minX(), bounds.minY(), bounds.width(), bounds.height());
  cairo_clip(cr_);
  noteRectClip(bounds);
  auto pushGroup = [&] {
    cairo_push_group(cr_);
    if (!whole) {
      cairo_reset_clip(cr_);
      cairo_rectangle(cr_, bounds.minX(), bounds.minY(), bounds.width(), bounds.height());
      cairo_clip(cr_);
      noteClip({ClipRecord::Kind::restart, {}, {}});
      noteRectClip(bounds);
    }
    gs_.alpha = 1;
    gs_.shadowColor.reset();
    setCompositingOperation(CompositingOperation::sourceOver);
  };
  // The target is looked at for the composed picture only before a group is pushed over it.
  auto takeFound = [&](std::shared_ptr<KeptLayer> found, bool beforePush) {
    // The same content at the same place on the grid: its kept pixels (or the picture of them over their
    // shadow) are composed in the group's place when the layer ends.
    const ComposedShadow* composed = compose ? found->composed(*compose) : nullptr;
    if (composed && beforePush && targetClearUnder(composed->x, composed->y, cairo_image_surface_get_width(composed->picture.get()),
                                     cairo_image_surface_get_height(composed->picture.get()))) {
      layers_.back().composed = composed;
      layers_.back().reused = std::move(found);
      return true;
    }
    if (found->pixels()) {
      layers_.back().reused = std::move(found);
      layers_.back().compose = std::move(compose);
      return true;
    }
    // Composed for another shadow or place: drawn anew, and kept in its stead.
    return false;
  };
  if (const std::optional<GroupPlace> predicted = predictedGroup()) {
    place(predicted->offset[0], predicted->offset[1], 1, 1, predicted->width, predicted->height);
    if (auto found = KeptLayerCache::current().find(*placement); found && takeFound(std::move(found), true)) {
      layers_.back().pushed = false;
      layers_.back().groupOffset[0] = predicted->offset[0], layers_.back().groupOffset[1] = predicted->offset[1];
      gs_.alpha = 1;
      gs_.shadowColor.reset();
      return false;
    }
    pushGroup();
    // Kept only where the group lies where it was foreseen, so that a later draw finds it.
    cairo_surface_t* target = cairo_get_group_target(cr_);
    double gx = 0, gy = 0;
    cairo_surface_get_device_offset(target, &gx, &gy);
    const bool foreseen = cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE &&
                          cairo_image_surface_get_format(target) == CAIRO_FORMAT_ARGB32 &&
                          cairo_image_surface_get_width(target) == predicted->width &&
                          cairo_image_surface_get_height(target) == predicted->height && gx == predicted->offset[0] &&
                          gy == predicted->offset[1];
    if (foreseen) layers_.back().keep = std::move(placement);
    return true;
  }
  pushGroup();
  cairo_surface_t* target = cairo_get_group_target(cr_);
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32)
    return true;
  // The group's pixels are the device's under its device scale and offset, which also say where the clip
  // cut the group.
  double gx = 0, gy = 0, sx = 1, sy = 1;
  cairo_surface_get_device_offset(target, &gx, &gy);
  cairo_surface_get_device_scale(target, &sx, &sy);
  place(gx, gy, sx, sy, cairo_image_surface_get_width(target), cairo_image_surface_get_height(target));
  if (sx != 1 || sy != 1) compose.reset();
  if (auto found = KeptLayerCache::current().find(*placement); found && takeFound(std::move(found), false)) return false;
  layers_.back().keep = std::move(placement);
  return true;
}

std::optional<GraphicsContext::GroupPlace> GraphicsContext::predictedGroup() const {
  // A group is the target's extent cut by the clip's, in the target's pixels, and lies at that place.
  cairo_surface_t* parent = cairo_get_group_target(cr_);
  if (cairo_surface_get_type(parent) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(parent) != CAIRO_FORMAT_ARGB32)
    return std::nullopt;
  double psx = 1, psy = 1, pox = 0, poy = 0;
  cairo_surface_get_device_scale(parent, &psx, &psy);
  cairo_surface_get_device_offset(parent, &pox, &poy);
  cairo_matrix_t m;
  cairo_get_matrix(cr_, &m);
  if (psx != 1 || psy != 1 || m.xy != 0 || m.yx != 0) return std::nullopt;
  double x0, y0, x1, y1;
  cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
  cairo_user_to_device(cr_, &x0, &y0);
  cairo_user_to_device(cr_, &x1, &y1);
  // The clip's extent is whole pixels of the target; user space only carries it there and back.
  const auto pixel = [](double v, double& out) {
    out = std::round(v);
    return std::abs(v - out) < 1e-4;
  };
  double l, t, r, b;
  if (!pixel(std::min(x0, x1) + pox, l) || !pixel(std::min(y0, y1) + poy, t) || !pixel(std::max(x0, x1) + pox, r) ||
      !pixel(std::max(y0, y1) + poy, b))
    return std::nullopt;
  l = std::max(l, 0.0), t = std::max(t, 0.0);
  r = std::min(r, static_cast<double>(cairo_image_surface_get_width(parent)));
  b = std::min(b, static_cast<double>(cairo_image_surface_get_height(parent)));
  if (r <= l || b <= t) return std::nullopt;
  GroupPlace g;
  g.x = static_cast<int>(l), g.y = static_cast<int>(t);
  g.width = static_cast<int>(r - l), g.height = static_cast<int>(b - t);
  g.offset[0] = pox - l, g.offset[1] = poy - t;
  return g;
}

void GraphicsContext::endTransparencyLayer() {
  if (layers_.empty()) return;
  const bool pushed = layers_.back().pushed;
  cairo_pattern_t* group = nullptr;
  if (pushed) {
    group = cairo_pop_group(cr_);
  } else {
    // The kept pixels' pattern in place of a group that was never pushed: a group's pattern carries the
    // transform it was pushed under, and its surface the offset foreseen for it.
    cairo_surface_t* pixels = layers_.back().reused ? layers_.back().reused->pixels() : nullptr;
    if (pixels) {
      cairo_surface_set_device_scale(pixels, 1, 1);
      cairo_surface_set_device_offset(pixels, layers_.back().groupOffset[0], layers_.back().groupOffset[1]);
      group = cairo_pattern_create_for_surface(pixels);
      cairo_matrix_t matrix;
      cairo_get_matrix(cr_, &matrix);
      cairo_pattern_set_matrix(group, &matrix);
    }
  }
  if (const ComposedShadow* composed = layers_.back().composed) {
    // The kept picture of the layer over its shadow stands for both; the group stayed empty.
    if (group) cairo_pattern_destroy(group);
    restoreGState();
    const Layer layer = layers_.back();
    layers_.pop_back();
    const GState current = gs_;
    gs_ = layer.stateAtBegin;
    paintComposed(*composed);
    gs_ = current;
    return;
  }
  std::optional<KeptSource> kept;
  const bool reusedPixels = layers_.back().reused != nullptr;
  if (!pushed) {
    kept = KeptSource{std::move(layers_.back().reused), group};
  } else if (auto& reused = layers_.back().reused) {
    // The kept pixels take the group's place: its device offset and scale, the pattern's matrix.
    cairo_surface_t* pushed = nullptr;
    cairo_pattern_get_surface(group, &pushed);
    double ox = 0, oy = 0, sx = 1, sy = 1;
    cairo_surface_get_device_offset(pushed, &ox, &oy);
    cairo_surface_get_device_scale(pushed, &sx, &sy);
    cairo_surface_t* pixels = reused->pixels();
    cairo_surface_set_device_scale(pixels, sx, sy);
    cairo_surface_set_device_offset(pixels, ox, oy);
    cairo_matrix_t matrix;
    cairo_pattern_get_matrix(group, &matrix);
    cairo_pattern_destroy(group);
    group = cairo_pattern_create_for_surface(pixels);
    cairo_pattern_set_matrix(group, &matrix);
    kept = KeptSource{std::move(reused), group};
  } else if (const auto& keep = layers_.back().keep) {
    cairo_surface_t* pixels = nullptr;
    if (cairo_pattern_get_surface(group, &pixels) == CAIRO_STATUS_SUCCESS &&
        cairo_surface_get_type(pixels) == CAIRO_SURFACE_TYPE_IMAGE && cairo_image_surface_get_width(pixels) == keep->width &&
        cairo_image_surface_get_height(pixels) == keep->height)
      if (auto layer = KeptLayerCache::current().keep(*keep, pixels)) kept = KeptSource{std::move(layer), group};
  }
  restoreGState();
  const Layer layer = layers_.back();
  layers_.pop_back();
  const GState current = gs_;
  gs_ = layer.stateAtBegin;
  Rect extent;
  if (layer.bounds) {
    extent = *layer.bounds;
  } else {
    double x0, y0, x1, y1;
    cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
    extent = Rect{x0, y0, x1 - x0, y1 - y0};
  }
  // A layer (and its shadow) inside a shaped clip's interior is painted without that clip's mask.
  struct ElisionEnd {
    GraphicsContext& context;
    bool elided;
    ~ElisionEnd() {
      if (elided) context.endClipElision();
    }
  } elision{*this, layer.bounds && beginClipElision(extent, true)};
  // The group is painted where it was drawn (a plain copy, which no filter changes) or into a coarser
  // shadow mask, where any filtering costs far more than the blur that follows needs: filtered, a panel's
  // group took longer to sample than to draw. The nearest pixel is what a blur of three or more mask
  // pixels cannot tell from an average.
  cairo_pattern_set_filter(group, CAIRO_FILTER_NEAREST);
  // A kept layer composed plainly is painted over only the box of its pixels that are not transparent:
  // over the rest it would leave every pixel as it is. A group cast a shadow from its pixels when they
  // lie on whole device pixels.
  std::optional<GroupPixels> pixels;
  const LayerPixelBoxes* boxes = kept && reusedPixels ? kept->layer->boxes() : nullptr;
  if (boxes || gs_.shadowColor) pixels = groupPixels(group);
  if (pixels && (boxes || gs_.shadowColor)) {
    const std::array<int, 4> opaque =
        boxes ? boxes->opaque
              : opaqueBoxAround(pixels->surface, cairo_image_surface_get_width(pixels->surface) / 2,
                                cairo_image_surface_get_height(pixels->surface) / 2);
    pixels->opaque = {opaque[0] - pixels->shift[0], opaque[1] - pixels->shift[1], opaque[2] - pixels->shift[0],
                      opaque[3] - pixels->shift[1]};
  }
  std::optional<std::array<int, 4>> paintBox;
  if (pixels && boxes && gs_.compositing == CompositingOperation::sourceOver)
    paintBox = std::array<int, 4>{boxes->content[0] - pixels->shift[0], boxes->content[1] - pixels->shift[1],
                                  boxes->content[2] - pixels->shift[0], boxes->content[3] - pixels->shift[1]};
  if (!gs_.shadowColor && gs_.alpha > 0 && gs_.alpha < 1) {
    // A faded layer without a shadow is composed at once with its alpha: the group lies on the device's
    // pixels, so the second, clip-sized group a fade of other drawing takes would only copy it.
    cairo_set_source(cr_, group);
    cairo_paint_with_alpha(cr_, gs_.alpha);
    gs_ = current;
    cairo_pattern_destroy(group);
    return;
  }
  if (kept && reusedPixels && layer.compose && composeWithShadow(*kept, extent, *layer.compose)) {
    gs_ = current;
    cairo_pattern_destroy(group);
    return;
  }
  cairo_t* const target = cr_;
  drawWithEffects(
      [&] { return extent; },
      [&] {
        cairo_set_source(cr_, group);
        // Under a clip of whole pixels, at full strength, the opaque box is copied: over what is there
        // its pixels would replace it.
        const bool copies = pixels && cr_ == target && gs_.alpha >= 1 && gs_.compositing == CompositingOperation::sourceOver &&
                            pixels->opaque[2] > pixels->opaque[0] && pixels->opaque[3] > pixels->opaque[1] &&
                            clipCutsWholePixels(cr_);
        if (copies) {
          const std::array<int, 4>& o = pixels->opaque;
          cairo_save(cr_);
          cairo_identity_matrix(cr_);
          cairo_new_path(cr_);
          // Clipped to the box and painted: a copy filled as a shape would clear the rest of the clip.
          cairo_save(cr_);
          cairo_rectangle(cr_, o[0], o[1], o[2] - o[0], o[3] - o[1]);
          cairo_clip(cr_);
          cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
          cairo_paint(cr_);
          cairo_restore(cr_);
          int frame[4];
          if (paintBox) {
            frame[0] = (*paintBox)[0], frame[1] = (*paintBox)[1], frame[2] = (*paintBox)[2], frame[3] = (*paintBox)[3];
          } else {
            double x0, y0, x1, y1;
            cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
            frame[0] = static_cast<int>(std::floor(x0)), frame[1] = static_cast<int>(std::floor(y0));
            frame[2] = static_cast<int>(std::ceil(x1)), frame[3] = static_cast<int>(std::ceil(y1));
          }
          clipOutside(cr_, o, frame[0], frame[1], frame[2] - frame[0], frame[3] - frame[1]);
          cairo_paint(cr_);
          cairo_restore(cr_);
        } else if (paintBox && cr_ == target) {
          const std::array<int, 4>& b = *paintBox;
          cairo_save(cr_);
          cairo_identity_matrix(cr_);
          cairo_new_path(cr_);
          cairo_rectangle(cr_, b[0], b[1], std::max(0, b[2] - b[0]), std::max(0, b[3] - b[1]));
          cairo_restore(cr_);
          cairo_fill(cr_);
        } else {
          cairo_paint(cr_);
        }
      },
      kept ? &*kept : nullptr, pixels ? &*pixels : nullptr);
  gs_ = current;
  cairo_pattern_destroy(group);
}

std::optional<GraphicsContext::GroupPixels> GraphicsContext::groupPixels(cairo_pattern_t* pattern) const {
  cairo_surface_t* surface = nullptr;
  if (cairo_pattern_get_surface(pattern, &surface) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32 || cairo_pattern_get_extend(pattern) != CAIRO_EXTEND_NONE)
    return std::nullopt;
  // Device to pattern space (the inverse transform, then the pattern's matrix), then to the surface's
  // pixels by its device scale and offset.
  cairo_matrix_t toUser;
  cairo_get_matrix(cr_, &toUser);
  if (cairo_matrix_invert(&toUser) != CAIRO_STATUS_SUCCESS) return std::nullopt;
  cairo_matrix_t patternMatrix, m;
  cairo_pattern_get_matrix(pattern, &patternMatrix);
  cairo_matrix_multiply(&m, &toUser, &patternMatrix);
  double ox = 0, oy = 0, sx = 1, sy = 1;
  cairo_surface_get_device_offset(surface, &ox, &oy);
  cairo_surface_get_device_scale(surface, &sx, &sy);
  const double xx = m.xx * sx, yx = m.yx * sy, xy = m.xy * sx, yy = m.yy * sy;
  const double tx = m.x0 * sx + ox, ty = m.y0 * sy + oy;
  constexpr double kSlack = 1e-9;
  auto near = [](double v, double to) { return std::abs(v - to) < kSlack; };
  if (!near(xx, 1) || !near(yy, 1) || !near(xy, 0) || !near(yx, 0) || !near(tx, std::round(tx)) || !near(ty, std::round(ty)))
    return std::nullopt;
  GroupPixels pixels;
  pixels.surface = surface;
  pixels.shift[0] = static_cast<int>(std::round(tx)), pixels.shift[1] = static_cast<int>(std::round(ty));
  return pixels;
}

bool GraphicsContext::composeWithShadow(const KeptSource& kept, const Rect& extent, const ComposedShadowKey& key) {
  const ShadowFrame frame = shadowFrame(extent);
  if (!frame.valid) return false;
  cairo_matrix_t ctm;
  cairo_get_matrix(cr_, &ctm);
  const CastShadowGeometry geometry = castGeometry(ctm, kept.pattern, frame.x0, frame.y0, frame.width, frame.height,
                                                   frame.fullWidth, frame.fullHeight, frame.factor, frame.sigma);
  const std::shared_ptr<cairo_surface_t> mask = kept.layer->shadow(geometry);
  if (!mask) return false;
  double dx = gs_.shadowOffset.width, dy = gs_.shadowOffset.height;
  cairo_user_to_device_distance(cr_, &dx, &dy);
  // The same numbers the plain road draws with: the mask on whole device pixels, the layer through its
  // pattern under the drawing's transform.
  const int maskX = static_cast<int>(frame.x0 + std::round(dx)), maskY = static_cast<int>(frame.y0 + std::round(dy));
  const int x = std::min(static_cast<int>(frame.x0), maskX), y = std::min(static_cast<int>(frame.y0), maskY);
  const int right = std::max(static_cast<int>(frame.x0), maskX) + frame.fullWidth;
  const int bottom = std::max(static_cast<int>(frame.y0), maskY) + frame.fullHeight;
  if (!targetClearUnder(x, y, right - x, bottom - y)) return false;
  cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, right - x, bottom - y);
  if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(picture);
    return false;
  }
  cairo_t* c = cairo_create(picture);
  cairo_translate(c, -x, -y);
  const RGBA color = key.color;
  cairo_set_source_rgba(c, color.red, color.green, color.blue, color.alpha);
  cairo_mask_surface(c, mask.get(), maskX, maskY);
  cairo_transform(c, &ctm);
  cairo_set_source(c, kept.pattern);
  cairo_paint(c);
  cairo_destroy(c);
  ComposedShadow composed{key, std::shared_ptr<cairo_surface_t>(picture, cairo_surface_destroy), x, y};
  paintComposed(composed);
  KeptLayerCache::current().rememberComposed(kept.layer, std::move(composed));
  return true;
}

bool GraphicsContext::targetClearUnder(int x, int y, int width, int height) const {
  cairo_surface_t* target = cairo_get_group_target(cr_);
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32)
    return false;
  double ox = 0, oy = 0, sx = 1, sy = 1;
  cairo_surface_get_device_offset(target, &ox, &oy);
  cairo_surface_get_device_scale(target, &sx, &sy);
  if (sx != 1 || sy != 1 || ox != std::round(ox) || oy != std::round(oy)) return false;
  cairo_surface_flush(target);
  const int tw = cairo_image_surface_get_width(target), th = cairo_image_surface_get_height(target);
  const int left = std::max(0, x + static_cast<int>(ox)), top = std::max(0, y + static_cast<int>(oy));
  const int right = std::min(tw, x + static_cast<int>(ox) + width), bottom = std::min(th, y + static_cast<int>(oy) + height);
  const int stride = cairo_image_surface_get_stride(target);
  const unsigned char* data = cairo_image_surface_get_data(target);
  for (int row = top; row < bottom; ++row) {
    const unsigned char* p = data + static_cast<std::ptrdiff_t>(row) * stride + static_cast<std::ptrdiff_t>(left) * 4;
    const std::size_t bytes = static_cast<std::size_t>(std::max(0, right - left)) * 4;
    // The first byte is zero and every byte equals the one before it: the whole row is zero.
    if (bytes && (p[0] != 0 || std::memcmp(p, p + 1, bytes - 1) != 0)) return false;
  }
  return true;
}

void GraphicsContext::paintComposed(const ComposedShadow& composed) {
  // Over a target that holds nothing there, the picture is copied: the same bytes as composing it over,
  // without reading what it covers.
  cairo_save(cr_);
  cairo_identity_matrix(cr_);
  cairo_set_source_surface(cr_, composed.picture.get(), composed.x, composed.y);
  cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
  cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
  cairo_rectangle(cr_, composed.x, composed.y, cairo_image_surface_get_width(composed.picture.get()),
                  cairo_image_surface_get_height(composed.picture.get()));
  cairo_fill(cr_);
  cairo_restore(cr_);
}

}  // namespace quillmere::platform::ui
